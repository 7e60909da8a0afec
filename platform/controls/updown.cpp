// The UPDOWN window class.
#include "platform/controls/updown.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "platform/controls/internal/control_util.h"
#include "platform/rtl/never_destroyed.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"

namespace plat::controls {

namespace {

// Id of the timer that repeats a held arrow: the press arms it with kUpDownFirstDelay, and each
// tick re-arms it with kUpDownRepeat.
constexpr UINT kRepeatTimer = 1;
// Private message that BuddyProc sends to the up-down, with wParam VK_UP or VK_DOWN; lParam 0
// means key down and makes a step, and 1 means key up and reports SB_ENDSCROLL.
constexpr UINT kBuddyKey = 0x0400 + 0x3F10;  // the buddy hands an arrow key over

// Buddies whose arrow keys step their up-down (UDS_ARROWKEYS): the up-down
// and the buddy's own procedure.
struct TBuddyLink {
  HWND UpDown;
  WNDPROC Previous;
};
// gBuddyLock guards gBuddies, which maps each subclassed buddy to its up-down and the procedure it
// had before; BuddyProc, Unhook and SetBuddy touch the map only while holding it.
TNeverDestroyed<std::mutex> gBuddyLockHeld;
std::mutex& gBuddyLock = *gBuddyLockHeld;
TNeverDestroyed<std::map<HWND, TBuddyLink>> gBuddiesHeld;
std::map<HWND, TBuddyLink>& gBuddies = *gBuddiesHeld;

// Copies the link under the lock and calls out only after releasing it, because the up-down's
// handler or the previous procedure may reach Unhook or SetBuddy, and std::mutex is not recursive.
// An unknown window goes to DefWindowProc. On WM_NCDESTROY the entry is erased before the previous
// procedure sees the message, so the map keeps no destroyed handle.
LRESULT BuddyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TBuddyLink link{};
  {
    std::lock_guard guard(gBuddyLock);
    auto it = gBuddies.find(hwnd);
    if (it == gBuddies.end()) return DefWindowProc(hwnd, msg, wParam, lParam);
    link = it->second;
    if (msg == WM_NCDESTROY) gBuddies.erase(it);
  }
  // Up and down arrows are swallowed here, so the buddy's own procedure never sees them; IsWindow
  // skips the hand-over once the up-down is gone.
  if (msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && IsWindow(link.UpDown)) {
    SendMessage(link.UpDown, kBuddyKey, wParam, 0);
    return 0;
  }
  if (msg == WM_KEYUP && (wParam == VK_UP || wParam == VK_DOWN) && IsWindow(link.UpDown)) {
    SendMessage(link.UpDown, kBuddyKey, wParam, 1);
    return 0;
  }
  return CallWindowProc(link.Previous, hwnd, msg, wParam, lParam);
}

void Unhook(HWND buddy) {
  std::lock_guard guard(gBuddyLock);
  auto it = gBuddies.find(buddy);
  if (it == gBuddies.end()) return;
  // Writes the previous procedure back only while BuddyProc is still the buddy's procedure, so a
  // procedure installed over it later is not dropped; the map entry goes in both cases.
  if (GetWindowLongPtr(buddy, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&BuddyProc))
    SetWindowLongPtr(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.Previous));
  gBuddies.erase(it);
}

// State of one up-down window. FMin and FMax may come in either order: Low and High give the
// ordered bounds, and "up" always moves toward FMax.
class TUpDown {
 public:
  explicit TUpDown(HWND hwnd) : FHandle(hwnd) {}
  LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  DWORD Style() const { return DWORD(GetWindowLongPtr(FHandle, GWL_STYLE)); }
  bool Horizontal() const { return Style() & UDS_HORZ; }
  int Low() const { return std::min(FMin, FMax); }
  int High() const { return std::max(FMin, FMax); }
  HWND SetBuddy(HWND buddy);
  bool ReadBuddy();
  void WriteBuddy();
  void Step(bool up);
  int ArrowAt(POINT pt) const;  // 1 up (right), 0 down (left), -1 none
  void Paint(HDC dc);

  HWND FHandle;
  HWND FBuddy = nullptr;
  int FMin = 100;  // the classic default range runs from 100 down to 0
  int FMax = 0;
  int FPos = 0;
  // Only 10 or 16; UDM_SETBASE refuses any other base.
  int FBase = 10;
  // The arrow held with the mouse (1 up or right, 0 down or left, -1 none). FPressedIn tells
  // whether the cursor is still over that arrow, and both the pushed look and the timer's steps
  // depend on it.
  int FPressed = -1;
  bool FPressedIn = false;
};

// Unhooks the old buddy first and returns it. A null or dead handle leaves no buddy. Subclassing
// happens only if UDS_ARROWKEYS is set at the time of this call.
HWND TUpDown::SetBuddy(HWND buddy) {
  HWND old = FBuddy;
  if (old) Unhook(old);
  FBuddy = buddy && IsWindow(buddy) ? buddy : nullptr;
  if (!FBuddy) return old;
  DWORD style = Style();
  if (style & UDS_ARROWKEYS) {
    std::lock_guard guard(gBuddyLock);
    auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(FBuddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&BuddyProc)));
    gBuddies[FBuddy] = TBuddyLink{FHandle, previous};
  }
  // For example, with a buddy 120 wide and an up-down 16 wide under UDS_ALIGNRIGHT, the buddy
  // shrinks to 104 and the up-down sits at tl.X + 104, both at the buddy's height; std::max keeps
  // the width at 0 or more when the up-down is the wider one.
  if (style & (UDS_ALIGNLEFT | UDS_ALIGNRIGHT)) {
    // The up-down takes its place at the buddy's edge, inside its old width.
    HWND parent = GetParent(FBuddy);
    RECT br, mine;
    GetWindowRect(FBuddy, &br);
    GetWindowRect(FHandle, &mine);
    POINT tl{br.Left, br.Top};
    ScreenToClient(parent, &tl);
    int width = mine.Width();
    int buddyWidth = std::max(0, int(br.Width()) - width);
    if (style & UDS_ALIGNRIGHT) {
      SetWindowPos(FBuddy, nullptr, tl.X, tl.Y, buddyWidth, br.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
      SetWindowPos(FHandle, nullptr, tl.X + buddyWidth, tl.Y, width, br.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      SetWindowPos(FHandle, nullptr, tl.X, tl.Y, width, br.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
      SetWindowPos(FBuddy, nullptr, tl.X + width, tl.Y, buddyWidth, br.Height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  // Shows the current position in the new buddy at once.
  WriteBuddy();
  return old;
}

// Takes the position from the buddy's text; false when it holds no number.
bool TUpDown::ReadBuddy() {
  // With no buddy, or without UDS_SETBUDDYINT, there is nothing to read: the result is true and
  // FPos is unchanged.
  if (!FBuddy || !(Style() & UDS_SETBUDDYINT)) return true;
  char text[64] = {};
  GetWindowText(FBuddy, text, sizeof text);
  std::string digits;
  bool negative = false;
  const char* p = text;
  while (*p == ' ') ++p;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  // A 0x prefix is accepted only in base 16, and only after the sign.
  if (FBase == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  for (; *p; ++p) {
    // Commas are skipped wherever they fall in base 10, so "1,2,3" reads as 123.
    if (*p == ',' && FBase == 10) continue;  // thousands separators
    bool digit = (*p >= '0' && *p <= '9') ||
                 (FBase == 16 && ((*p >= 'a' && *p <= 'f') || (*p >= 'A' && *p <= 'F')));
    if (!digit) break;
    digits += *p;
  }
  while (*p == ' ') ++p;
  // Trailing spaces are allowed, but any other trailing character fails. The 12-digit cap keeps
  // stoll inside int64 (12 hex digits stay below 2^48), and the range check below keeps the cast
  // to int within int. On every false return FPos is unchanged.
  if (digits.empty() || *p || digits.size() > 12) return false;
  int64_t value = std::stoll(digits, nullptr, FBase);
  if (negative) value = -value;
  if (value < Low() || value > High()) return false;
  FPos = int(value);
  return true;
}

void TUpDown::WriteBuddy() {
  if (!FBuddy || !(Style() & UDS_SETBUDDYINT)) return;
  char text[32];
  if (FBase == 16) {
    // Hex shows FPos as unsigned with at least four digits and no sign, so -1 shows as 0xFFFFFFFF.
    std::snprintf(text, sizeof text, "0x%04X", unsigned(FPos));
  } else {
    // Takes the magnitude through int64, so INT_MIN negates without overflow.
    const std::string digits = std::to_string(FPos < 0 ? -int64_t(FPos) : int64_t(FPos));
    std::string grouped;
    for (size_t k = 0; k < digits.size(); ++k) {
      // A comma before each group of three digits from the right.
      if (k > 0 && (digits.size() - k) % 3 == 0 && !(Style() & UDS_NOTHOUSANDS)) grouped += ',';
      grouped += digits[k];
    }
    std::snprintf(text, sizeof text, "%s%s", FPos < 0 ? "-" : "", grouped.c_str());
  }
  SetWindowText(FBuddy, text);
}

// One step toward the maximum (up) or the minimum, asked for first.
void TUpDown::Step(bool up) {
  HWND h = FHandle;
  // Re-reads the buddy so that a value the user typed is the one stepped from; if the text is
  // unreadable, the last position stays.
  ReadBuddy();
  NMUPDOWN nm{};
  nm.iPos = FPos;
  // With the default FMin 100 and FMax 0, up gives -1.
  nm.iDelta = (up == (FMax >= FMin)) ? 1 : -1;
  // A non-zero answer vetoes the step, and so does the parent destroying the up-down. The parent
  // may also rewrite nm.iDelta, which is the value used below.
  if (NotifyParent(h, &nm.hdr, UDN_DELTAPOS) || !IsWindow(h)) return;
  int64_t next = int64_t(FPos) + nm.iDelta;
  // For a range of 0..10, position 10 and delta +1: next is 11, which becomes 0 under UDS_WRAP and
  // 10 otherwise. In the second case it equals FPos, so the step returns with no message.
  if (next > High()) next = (Style() & UDS_WRAP) ? Low() : High();
  if (next < Low()) next = (Style() & UDS_WRAP) ? High() : Low();
  if (next == FPos) return;
  FPos = int(next);
  WriteBuddy();
  // wParam carries only the low 16 bits of the position; the full value comes from UDM_GETPOS32.
  if (HWND parent = GetParent(h))
    SendMessage(parent, Horizontal() ? WM_HSCROLL : WM_VSCROLL,
                MAKEWPARAM(SB_THUMBPOSITION, WORD(FPos)), reinterpret_cast<LPARAM>(h));
}

int TUpDown::ArrowAt(POINT pt) const {
  RECT r;
  GetClientRect(FHandle, &r);
  // Points outside the client area hit no arrow. Horizontally the right half is 1; vertically the
  // upper half is 1.
  if (pt.X < 0 || pt.Y < 0 || pt.X >= r.Right || pt.Y >= r.Bottom) return -1;
  return Horizontal() ? (pt.X >= r.Width() / 2 ? 1 : 0) : (pt.Y < r.Height() / 2 ? 1 : 0);
}

void TUpDown::Paint(HDC dc) {
  RECT r;
  GetClientRect(FHandle, &r);
  bool enabled = IsWindowEnabled(FHandle);
  for (int arrow = 0; arrow < 2; ++arrow) {
    // Splits the client area in two: arrow 1 gets the upper or right half and arrow 0 the other,
    // so together they cover it all, which is why WM_ERASEBKGND is skipped.
    RECT b = r;
    if (Horizontal())
      (arrow == 1 ? b.Left : b.Right) = r.Left + r.Width() / 2;
    else
      (arrow == 1 ? b.Bottom : b.Top) = r.Top + r.Height() / 2;
    UINT kind = Horizontal() ? (arrow == 1 ? DFCS_SCROLLRIGHT : DFCS_SCROLLLEFT)
                             : (arrow == 1 ? DFCS_SCROLLUP : DFCS_SCROLLDOWN);
    if (arrow == FPressed && FPressedIn) kind |= DFCS_PUSHED;
    if (!enabled) kind |= DFCS_INACTIVE;
    DrawFrameControl(dc, &b, DFC_SCROLL, kind);
  }
}

LRESULT TUpDown::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND h = FHandle;
  switch (msg) {
    case WM_CREATE:
      // UDS_AUTOBUDDY takes the previous sibling window as the buddy.
      if (Style() & UDS_AUTOBUDDY) SetBuddy(PrevSibling(h));
      return 0;
    case WM_DESTROY:
      // Restores the buddy's procedure, then lets DefWindowProc finish the destroy.
      if (FBuddy) Unhook(FBuddy);
      FBuddy = nullptr;
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      PaintInto(h, wParam, [this](HDC dc) { Paint(dc); });
      return 0;
    case WM_ENABLE:
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      int arrow = ArrowAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      if (arrow < 0) return 0;
      // Focus moves to the buddy so that its keys and text edits go there.
      if (FBuddy && GetFocus() != FBuddy) SetFocus(FBuddy);
      FPressed = arrow;
      FPressedIn = true;
      SetCapture(h);
      InvalidateRect(h, nullptr, TRUE);
      Step(arrow == 1);
      // Step may destroy the window, or it may end the press when the parent takes the capture
      // (WM_CAPTURECHANGED resets FPressed); in both cases no repeat timer is armed.
      if (IsWindow(h) && FPressed >= 0) SetTimer(h, kRepeatTimer, kUpDownFirstDelay, nullptr);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (FPressed >= 0) {
        bool in = ArrowAt(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) == FPressed;
        if (in != FPressedIn) {
          FPressedIn = in;
          InvalidateRect(h, nullptr, TRUE);
        }
      }
      return 0;
    case WM_TIMER:
      if (wParam == kRepeatTimer && FPressed >= 0) {
        // Re-arming the same id changes the period: the first tick comes after 500 ms, then one
        // every 100 ms.
        SetTimer(h, kRepeatTimer, kUpDownRepeat, nullptr);
        // While the cursor is off the pressed arrow the timer keeps running but does not step, so
        // moving back resumes the repeat.
        if (FPressedIn) Step(FPressed == 1);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      // A release and a lost capture both end the press; ReleaseCapture runs only on button up,
      // since on WM_CAPTURECHANGED the capture is already gone.
      if (FPressed >= 0) {
        FPressed = -1;
        KillTimer(h, kRepeatTimer);
        if (msg == WM_LBUTTONUP && GetCapture() == h) ReleaseCapture();
        InvalidateRect(h, nullptr, TRUE);
        if (HWND parent = GetParent(h))
          SendMessage(parent, Horizontal() ? WM_HSCROLL : WM_VSCROLL,
                      MAKEWPARAM(SB_ENDSCROLL, WORD(FPos)), reinterpret_cast<LPARAM>(h));
      }
      return 0;
    case kBuddyKey:
      if (lParam == 0)
        Step(wParam == VK_UP);
      else if (HWND parent = GetParent(h))
        SendMessage(parent, Horizontal() ? WM_HSCROLL : WM_VSCROLL,
                    MAKEWPARAM(SB_ENDSCROLL, WORD(FPos)), reinterpret_cast<LPARAM>(h));
      return 0;

    case UDM_SETRANGE:
      // The low word is the maximum and the high word the minimum, each sign-extended from 16
      // bits; MAKELONG(0, 100) gives the default. The position is clamped without rewriting the
      // buddy or notifying anyone.
      FMax = int(int16_t(LOWORD(uint32_t(lParam))));
      FMin = int(int16_t(HIWORD(uint32_t(lParam))));
      FPos = std::clamp(FPos, Low(), High());
      return 0;
    case UDM_GETRANGE:
      // Uses the same packing, so 32-bit bounds come back truncated to 16 bits.
      return MAKELONG(WORD(FMax), WORD(FMin));
    case UDM_SETRANGE32:
      FMin = int(wParam);
      FMax = int(lParam);
      FPos = std::clamp(FPos, Low(), High());
      return 0;
    case UDM_GETRANGE32:
      if (auto* lo = reinterpret_cast<int*>(wParam)) *lo = FMin;
      if (auto* hi = reinterpret_cast<int*>(lParam)) *hi = FMax;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = FPos;
      // The 16-bit form sign-extends the low word. The old position is returned, the buddy is
      // rewritten, and nobody is notified.
      int value = msg == UDM_SETPOS ? int(int16_t(LOWORD(uint32_t(lParam)))) : int(lParam);
      FPos = std::clamp(value, Low(), High());
      WriteBuddy();
      return old;
    }
    case UDM_GETPOS: {
      bool ok = ReadBuddy();
      // The low word is the position and the high word is 1 when the buddy text could not be read.
      return MAKELONG(WORD(FPos), WORD(ok ? 0 : 1));
    }
    case UDM_GETPOS32: {
      bool ok = ReadBuddy();
      if (auto* error = reinterpret_cast<BOOL*>(lParam)) *error = ok ? FALSE : TRUE;
      return FPos;
    }
    case UDM_SETBUDDY:
      return reinterpret_cast<LRESULT>(SetBuddy(reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(FBuddy);
    case UDM_SETBASE: {
      // Any base other than 10 or 16 returns 0 and changes nothing; otherwise the old base is
      // returned and the buddy is rewritten in the new one.
      if (wParam != 10 && wParam != 16) return 0;
      int old = FBase;
      FBase = int(wParam);
      WriteBuddy();
      return old;
    }
    case UDM_GETBASE:
      return FBase;
    default:
      break;
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

}  // namespace

// CS_DBLCLKS makes a quick second click arrive as WM_LBUTTONDBLCLK, which steps like a press.
void RegisterUpDownClass() { RegisterStateClass<TUpDown>(UPDOWN_CLASS, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }

}  // namespace plat::controls
