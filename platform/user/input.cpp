// Input: delivery of backend events into the queues, key state and
// translation, focus, activation, capture, mouse tracking and hooks.
#include "platform/user/input.h"
#include "platform/rtl/never_destroyed.h"

#include <array>
#include <map>
#include <mutex>

#include "platform/rtl/clock.h"
#include "platform/rtl/syserror.h"
#include "platform/rtl/thread.h"
#include "platform/user/backend.h"
#include "platform/user/internal/window.h"
#include "platform/user/metrics.h"
#include "platform/user/queue.h"

namespace plat::user {

namespace {

// Process-wide input state, guarded by its recursive Lock. Async tracks key and button state as
// events arrive, unlike the per-thread tKeys.
struct TInput {
  std::recursive_mutex Lock;
  TPoint Cursor{0, 0};
  // Per key, bit 0x80 means down and bit 1 is the toggle flipped by SetKey.
  std::array<BYTE, 256> Async{};
  HWND Capture = nullptr;
  HWND Focus = nullptr;
  HWND Active = nullptr;
  HWND Tracking = nullptr;  // TrackMouseEvent(TME_LEAVE)
  // Milliseconds. SetDoubleClickTime(0) restores this default.
  UINT DoubleClickTime = 500;
  // The last button press, for double clicks.
  HWND LastWnd = nullptr;
  UINT LastMsg = 0;
  uint64_t LastTime = 0;
  TPoint LastPt;
};

TInput& In() {
  static TNeverDestroyed<TInput> i;
  return *i;
}

// Per-thread key state, updated by MessageTaken as messages are retrieved. GetKeyState therefore
// reflects the keys as of the message being handled, not as of the latest event.
thread_local std::array<BYTE, 256> tKeys{};

// Dead is set on unhook so that a chain walk already holding this hook skips it.
struct THook {
  int Id;
  HOOKPROC Proc;
  DWORD Thread;
  bool Dead = false;
};
TNeverDestroyed<std::mutex> gHookLockHeld;
std::mutex& gHookLock = *gHookLockHeld;
// Newest first, because SetWindowsHookEx inserts at the front.
std::vector<std::shared_ptr<THook>>& Hooks() {  // newest first
  static TNeverDestroyed<std::vector<std::shared_ptr<THook>>> v;
  return *v;
}

// Returns the first live hook with this id and thread that comes after `after`, or from the head
// when `after` is null. If `after` is no longer in the list, passed never becomes true and the
// result is null. The shared_ptr keeps a hook alive while its procedure runs, even if it is
// unhooked meanwhile.
std::shared_ptr<THook> NextHook(int id, DWORD thread, const THook* after) {
  std::lock_guard lock(gHookLock);
  bool passed = after == nullptr;
  for (auto& h : Hooks()) {
    if (!passed) {
      passed = h.get() == after;
      continue;
    }
    if (!h->Dead && h->Id == id && h->Thread == thread) return h;
  }
  return nullptr;
}

LRESULT CallHooks(int id, int code, WPARAM w, LPARAM l) {
  auto h = NextHook(id, GetCurrentThreadId(), nullptr);
  // With no hook installed, the result is 0, which callers read as "not eaten".
  return h ? h->Proc(code, w, l) : 0;
}

bool Down(const std::array<BYTE, 256>& keys, int vk) { return keys[size_t(vk & 0xFF)] & 0x80; }

WPARAM MouseFlags(const std::array<BYTE, 256>& k) {
  WPARAM f = 0;
  if (Down(k, VK_LBUTTON)) f |= MK_LBUTTON;
  if (Down(k, VK_RBUTTON)) f |= MK_RBUTTON;
  if (Down(k, VK_MBUTTON)) f |= MK_MBUTTON;
  if (Down(k, VK_SHIFT)) f |= MK_SHIFT;
  if (Down(k, VK_CONTROL)) f |= MK_CONTROL;
  return f;
}

void SetKey(std::array<BYTE, 256>& k, int vk, bool down) {
  BYTE& b = k[size_t(vk & 0xFF)];
  // The toggle flips only on an up-to-down transition. From 0x00 a press gives 0x01 and then 0x81.
  // A repeated press keeps 0x81, and the release leaves 0x01.
  if (down && !(b & 0x80)) b ^= 1;  // each press toggles
  b = down ? BYTE(b | 0x80) : BYTE(b & ~0x80);
  // The side keys move the generic ones.
  int generic = vk == VK_LSHIFT || vk == VK_RSHIFT       ? VK_SHIFT
                : vk == VK_LCONTROL || vk == VK_RCONTROL ? VK_CONTROL
                : vk == VK_LMENU || vk == VK_RMENU       ? VK_MENU
                                                         : 0;
  if (generic) k[size_t(generic)] = down ? BYTE(k[size_t(generic)] | 0x80) : BYTE(k[size_t(generic)] & ~0x80);
}

bool IsDisabledLocked(HWND h) {
  // Walks up the parents until the desktop. Any disabled ancestor makes the window count as
  // disabled.
  for (TWnd* w = FindWndLocked(h); w && w != DesktopLocked(); w = FindWndLocked(w->Parent))
    if (w->Style & WS_DISABLED) return true;
  return false;
}

TPoint ScreenToClientOf(HWND h, TPoint p) {
  ScreenToClient(h, &p);
  return p;
}

void PostInput(HWND h, UINT msg, WPARAM w, LPARAM l) { PostMessage(h, msg, w, l); }

// The window under a screen point for mouse input (hidden windows skipped;
// a disabled child yields its parent), in the top-level window the desktop
// named when it did.
HWND MouseTarget(TPoint p, HWND top) { return WindowFromPointIn(top, p); }

// kind is 0 for down, 1 for up and 2 for double. button is clamped, but kind is used unchecked.
UINT ButtonMsg(int button, int kind) {  // kind 0 down, 1 up, 2 double
  static const UINT table[3][3] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
                                   {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
                                   {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK}};
  return table[std::clamp(button, 0, 2)][kind];
}

// Any button number other than 1 or 2 maps to the left button.
int ButtonVk(int button) { return button == 1 ? VK_RBUTTON : button == 2 ? VK_MBUTTON : VK_LBUTTON; }

// Runs the mouse hooks of the target's thread (when it is this thread).
bool MouseHookEats(HWND target, UINT msg, TPoint pt, int hit) {
  if (!target) return false;
  DWORD thread = GetWindowThreadProcessId(target, nullptr);
  // Hooks run inline only for targets on this thread; for other threads no hook is called.
  if (thread != GetCurrentThreadId()) return false;
  MOUSEHOOKSTRUCT mh{pt, target, UINT(hit), 0};
  return CallHooks(WH_MOUSE, HC_ACTION, msg, reinterpret_cast<LPARAM>(&mh)) != 0;
}

// Posts one WM_MOUSELEAVE when the tracked window is no longer `under`. Tracking is cleared under
// the lock before posting, so the leave fires once.
void CheckTrackingLeave(HWND under) {
  HWND tracked;
  {
    std::lock_guard lock(In().Lock);
    tracked = In().Tracking;
    if (!tracked || tracked == under) return;
    In().Tracking = nullptr;
  }
  PostMessage(tracked, WM_MOUSELEAVE, 0, 0);
}

void Activate(HWND h, WPARAM how);

void DeliverMouse(const TInputEvent& e) {
  TInput& in = In();
  int button = e.Button;
  // Swapping exchanges buttons 0 and 1; the middle button is unchanged.
  if (GetSystemMetrics(SM_SWAPBUTTON) && button < 2) button = 1 - button;
  HWND capture;
  {
    std::lock_guard lock(in.Lock);
    if (e.Kind == TInputKind::MouseMove) in.Cursor = e.Pt;
    if (e.Kind == TInputKind::ButtonDown || e.Kind == TInputKind::ButtonUp)
      SetKey(in.Async, ButtonVk(button), e.Kind == TInputKind::ButtonDown);
    capture = in.Capture;
  }
  // Only move events carry a point. Presses, releases and wheel use the last stored cursor
  // position.
  TPoint pt = e.Kind == TInputKind::MouseMove ? e.Pt : CursorPos();
  // Capture takes every mouse event. Without it, an event marked Outside has no target and only
  // ends leave tracking.
  HWND target = capture ? capture : e.Outside ? nullptr : MouseTarget(pt, e.Window);
  if (!target) {
    CheckTrackingLeave(nullptr);
    return;
  }
  int hit = HTCLIENT;
  bool disabled;
  {
    std::lock_guard lock(TreeLock());
    // The capture holder gets input even when disabled.
    disabled = !capture && IsDisabledLocked(target);
  }
  if (disabled) hit = HTERROR;
  else if (!capture) {
    // Hit testing happens only without capture.
    hit = int(SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(pt.X, pt.Y)));
    // A transparent window passes the point to the window under it.
    while (hit == HTTRANSPARENT) {
      HWND below = WindowBelow(target, pt);
      if (!below) break;
      target = below;
      hit = int(SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(pt.X, pt.Y)));
    }
  }
  if (e.Kind == TInputKind::Wheel) {
    // The window under the pointer turns (the capture holder while one has
    // it), as on every desktop; a disabled one takes nothing.
    if (disabled) return;
    HWND to = target;
    std::array<BYTE, 256> keys;
    {
      std::lock_guard lock(in.Lock);
      keys = in.Async;
    }
    if (MouseHookEats(to, WM_MOUSEWHEEL, pt, hit)) return;
    PostInput(to, WM_MOUSEWHEEL, MAKEWPARAM(int(MouseFlags(keys)), e.WheelDelta),
              MAKELPARAM(pt.X, pt.Y));
    return;
  }
  // Under capture every mouse message is a client message.
  bool client = capture || hit == HTCLIENT;
  UINT msg = e.Kind == TInputKind::MouseMove ? WM_MOUSEMOVE
             : ButtonMsg(button, e.Kind == TInputKind::ButtonDown ? 0 : 1);
  // WM_SETCURSOR is sent, not posted, with the hit code and the mouse message packed in lParam.
  if (!capture) SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, int(msg)));
  // A disabled target is shown to the mouse hooks with HTERROR, but no message is posted to it.
  if (disabled) {
    MouseHookEats(target, msg, pt, HTERROR);
    return;
  }
  // Over the non-client area, under is null, so a tracked window gets its leave even when the
  // pointer is over its own frame.
  CheckTrackingLeave(client ? target : nullptr);
  if (e.Kind == TInputKind::ButtonDown && !capture) {
    // Activation by click, as the window allows it.
    HWND top = GetAncestor(target, GA_ROOT);
    if (top && top != GetActiveWindow()) {
      LRESULT r = SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                              MAKELPARAM(hit, int(msg)));
      // A return of 0 counts as activate. Either eat result stops the click here, whether or not
      // activation happened.
      if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT || r == 0) Activate(top, WA_CLICKACTIVE);
      if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return;
    }
  }
  if (e.Kind == TInputKind::ButtonDown) {
    // A second press of the button close enough in time and place is a
    // double click for classes that ask for them; a third starts anew.
    std::lock_guard lock(in.Lock);
    uint64_t now = GetTickCount64();
    // A double click needs the same window and button, the interval, half the double-click box
    // each way, and CS_DBLCLKS. With 500 ms and SM_CXDOUBLECLK 4, the second press must come
    // within 500 ms and 2 pixels horizontally.
    bool dbl = in.LastWnd == target && in.LastMsg == msg &&
               now - in.LastTime <= in.DoubleClickTime &&
               std::abs(pt.X - in.LastPt.X) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
               std::abs(pt.Y - in.LastPt.Y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2 &&
               (GetClassLongPtr(target, GCL_STYLE) & CS_DBLCLKS);
    if (dbl) {
      msg = ButtonMsg(button, 2);
      // Clearing LastWnd makes the next press a fresh single click rather than a second double.
      in.LastWnd = nullptr;
    } else {
      in.LastWnd = target;
      in.LastMsg = msg;
      in.LastTime = now;
      in.LastPt = pt;
    }
  }
  // Mouse messages and their non-client forms differ by one fixed offset, so WM_LBUTTONDOWN
  // becomes WM_NCLBUTTONDOWN.
  if (!client) msg += WM_NCMOUSEMOVE - WM_MOUSEMOVE;  // the non-client forms
  if (MouseHookEats(target, msg, pt, hit)) return;
  std::array<BYTE, 256> keys;
  {
    std::lock_guard lock(in.Lock);
    keys = in.Async;
  }
  // Client messages carry the key flags and client coordinates. Non-client messages carry the hit
  // code and screen coordinates.
  if (client) {
    TPoint c = ScreenToClientOf(target, pt);
    PostInput(target, msg, MouseFlags(keys), MAKELPARAM(c.X, c.Y));
  } else {
    PostInput(target, msg, WPARAM(hit), MAKELPARAM(pt.X, pt.Y));
  }
}

// Scan codes of the fixed layout, enough for KeyData. Never destroyed:
// input may come from another thread while the process exits.
WORD ScanCode(WORD vk) {
  static const TNeverDestroyed<std::map<WORD, WORD>> scans{
      {VK_ESCAPE, 0x01},  {VK_BACK, 0x0E},   {VK_TAB, 0x0F},   {VK_RETURN, 0x1C},
      {VK_CONTROL, 0x1D}, {VK_SHIFT, 0x2A},  {VK_MENU, 0x38},  {VK_SPACE, 0x39},
      {VK_CAPITAL, 0x3A}, {VK_HOME, 0x47},   {VK_UP, 0x48},    {VK_PRIOR, 0x49},
      {VK_LEFT, 0x4B},    {VK_RIGHT, 0x4D},  {VK_END, 0x4F},   {VK_DOWN, 0x50},
      {VK_NEXT, 0x51},    {VK_INSERT, 0x52}, {VK_DELETE, 0x53}};
  if (auto it = scans->find(vk); it != scans->end()) return it->second;
  // F1 through F10 have consecutive scan codes from 0x3B.
  if (vk >= VK_F1 && vk <= VK_F1 + 9) return WORD(0x3B + (vk - VK_F1));
  if (vk >= 'A' && vk <= 'Z') {
    // A letter's index in this string plus 0x10 is its code. The zero bytes pad the positions
    // between rows, so 'Q' gives 0x10 and 'A' at index 14 gives 0x1E.
    static const char* rows = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";
    for (int i = 0; i < 40; ++i)
      if (rows[i] == char(vk)) return WORD(0x10 + i);
  }
  // '1' gives 0x02, '9' gives 0x0A, and '0' follows at 0x0B.
  if (vk >= '1' && vk <= '9') return WORD(0x02 + (vk - '1'));
  if (vk == '0') return 0x0B;
  // Unmapped keys get scan code 0.
  return 0;
}

bool Extended(WORD vk) {
  return (vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT || vk == VK_DELETE ||
         vk == VK_RCONTROL || vk == VK_RMENU || vk == VK_DIVIDE;
}

void DeliverKey(const TInputEvent& e) {
  TInput& in = In();
  bool down = e.Kind == TInputKind::KeyDown;
  bool wasDown, alt, ctrl;
  {
    std::lock_guard lock(in.Lock);
    // Read before SetKey, so it tells whether this press is a repeat.
    wasDown = Down(in.Async, e.Vk);
    SetKey(in.Async, e.Vk, down);
    alt = Down(in.Async, VK_MENU);
    ctrl = Down(in.Async, VK_CONTROL);
  }
  HWND focus = GetFocus();
  // With no focus window, the active window gets the key, and the sys test below turns it into a
  // system key.
  HWND target = focus ? focus : GetActiveWindow();
  if (!target) return;
  // Alt without Ctrl, or keys with no focus window, are system keys.
  bool sys = (alt && !ctrl) || e.Vk == VK_MENU || e.Vk == VK_F10 || !focus;
  UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
  // Repeat count 1 goes in the low word and the scan code in bits 16 to 23. Bit 24 marks extended
  // keys, 29 marks Alt, 30 the previous down state and 31 a release. A fresh 'A' press gives
  // 0x001E0001.
  LPARAM data = 1 | (LPARAM(ScanCode(e.Vk)) << 16);
  if (Extended(e.Vk)) data |= LPARAM(1) << 24;
  if (alt && e.Vk != VK_MENU) data |= LPARAM(1) << 29;
  if (e.Vk == VK_MENU && !down) data |= LPARAM(1) << 29;
  if (wasDown || !down) data |= LPARAM(1) << 30;
  if (!down) data |= LPARAM(1) << 31;
  // Truncated to 32 bits, so bit 31 sets the sign of a 32-bit lParam.
  PostInput(target, msg, e.Vk, LPARAM(uint32_t(data)));
}

void DeliverText(const TInputEvent& e) {
  HWND focus = GetFocus();
  if (!focus) return;
  // One WM_CHAR per character, its code point in wParam.
  const std::string& s = e.Text;
  // Decodes UTF-8 by the lead byte's length. A sequence cut off by the end of the string, or a
  // lone byte that is not a valid lead, is posted as its own byte value. "é" (C3 A9) gives (0x03
  // << 6) | 0x29 = 0xE9.
  for (size_t i = 0; i < s.size();) {
    uint8_t b = uint8_t(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    if (i + size_t(len) > s.size()) len = 1;
    uint32_t u = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    for (int k = 1; k < len; ++k) u = (u << 6) | (uint8_t(s[i + size_t(k)]) & 0x3F);
    // lParam 1 is a repeat count of one.
    PostInput(focus, WM_CHAR, u, 1);
    i += size_t(len);
  }
}

void SendActivation(HWND h, bool active, HWND other, WPARAM how) {
  // WM_NCACTIVATE first, then WM_ACTIVATE naming the window on the other side of the switch.
  SendMessage(h, WM_NCACTIVATE, active, 0);
  SendMessage(h, WM_ACTIVATE, active ? how : WA_INACTIVE, reinterpret_cast<LPARAM>(other));
}

void BroadcastActivateApp(bool active) {
  std::vector<HWND> list;
  {
    std::lock_guard lock(TreeLock());
    // Only top-level windows are notified. The list is copied so the sends run without TreeLock.
    list = DesktopLocked()->Children;
  }
  for (HWND h : list) SendMessage(h, WM_ACTIVATEAPP, active, 0);
}

void Activate(HWND h, WPARAM how) {
  HWND old;
  {
    std::lock_guard lock(TreeLock());
    if (h) {
      TWnd* w = FindWndLocked(h);
      // Windows with WS_EX_NOACTIVATE, child windows and unknown handles are never activated. A
      // null h means deactivate everything.
      if (!w || (w->ExStyle & WS_EX_NOACTIVATE) || (w->Style & WS_CHILD)) return;
    }
  }
  {
    std::lock_guard lock(In().Lock);
    old = In().Active;
    if (old == h) return;
    In().Active = h;
  }
  // The old window hears of the loss before the new one is raised and told.
  if (old && IsWindow(old)) SendActivation(old, false, h, how);
  // Going from no active window to one marks the whole application active.
  if (!old && h) BroadcastActivateApp(true);
  if (!h) {
    BroadcastActivateApp(false);
    SetFocus(nullptr);
    return;
  }
  if (GetTopWindow(nullptr) != h)
    SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SendActivation(h, true, old, how);
}

}  // namespace

TPoint CursorPos() {
  std::lock_guard lock(In().Lock);
  return In().Cursor;
}

void CallHooksForSent(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, bool otherThread) {
  // With no hook for this thread, nothing is built or called.
  if (!NextHook(WH_CALLWNDPROC, GetCurrentThreadId(), nullptr)) return;
  CWPSTRUCT cwp{lParam, wParam, msg, hWnd};
  // wParam of the hook call is 1 when the message was sent from this thread and 0 when it came
  // from another.
  CallHooks(WH_CALLWNDPROC, HC_ACTION, otherThread ? 0 : 1, reinterpret_cast<LPARAM>(&cwp));
}

bool FilterInputMessage(const MSG& msg) {
  // Keyboard hooks see key messages but not WM_CHAR or WM_SYSCHAR. A nonzero hook result drops the
  // message, so this returns false.
  if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST && msg.message != WM_CHAR &&
      msg.message != WM_SYSCHAR)
    return CallHooks(WH_KEYBOARD, HC_ACTION, msg.wParam, msg.lParam) == 0;
  return true;
}

void MessageTaken(const MSG& msg) {
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      SetKey(tKeys, int(msg.wParam), true);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      SetKey(tKeys, int(msg.wParam), false);
      break;
    default:
      // Mouse messages carry button, Shift and Ctrl flags in wParam, so those keys are refreshed
      // from them. Wheel messages are skipped.
      if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST &&
          msg.message != WM_MOUSEWHEEL) {
        WPARAM f = msg.wParam;
        for (auto [flag, vk] : {std::pair{MK_LBUTTON, VK_LBUTTON}, {MK_RBUTTON, VK_RBUTTON},
                                {MK_MBUTTON, VK_MBUTTON}, {MK_SHIFT, VK_SHIFT},
                                {MK_CONTROL, VK_CONTROL}})
          tKeys[vk] = (f & flag) ? BYTE(tKeys[vk] | 0x80) : BYTE(tKeys[vk] & ~0x80);
      }
  }
}

// Clears every reference to a dying window without sending any messages.
void InputWindowGone(HWND hWnd) {
  std::lock_guard lock(In().Lock);
  TInput& in = In();
  if (in.Capture == hWnd) in.Capture = nullptr;
  if (in.Focus == hWnd) in.Focus = nullptr;
  if (in.Active == hWnd) in.Active = nullptr;
  if (in.Tracking == hWnd) in.Tracking = nullptr;
  if (in.LastWnd == hWnd) in.LastWnd = nullptr;
}

void ShowActivation(HWND hWnd, bool shown, UINT flags) {
  bool topLevel, canActivate;
  {
    std::lock_guard lock(TreeLock());
    TWnd* w = FindWndLocked(hWnd);
    if (!w) return;
    topLevel = w->Parent == DesktopLocked()->Handle;
    canActivate = !(w->ExStyle & WS_EX_NOACTIVATE);
  }
  // Only top-level windows affect activation.
  if (!topLevel) return;
  // Showing activates unless SWP_NOACTIVATE or WS_EX_NOACTIVATE says otherwise. Hiding the active
  // window hands activation to the owner, else to the first visible, enabled, activatable window
  // in z order, else to none.
  if (shown && !(flags & SWP_NOACTIVATE) && canActivate) {
    Activate(hWnd, WA_ACTIVE);
  } else if (!shown && GetActiveWindow() == hWnd) {
    // The owner, else the highest visible top-level window, takes over.
    HWND next = GetWindow(hWnd, GW_OWNER);
    if (!next || !IsWindowVisible(next)) {
      next = nullptr;
      for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
        if (h != hWnd && IsWindowVisible(h) &&
            !(GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_NOACTIVATE) && IsWindowEnabled(h)) {
          next = h;
          break;
        }
    }
    Activate(next, WA_ACTIVE);
  }
}

}  // namespace plat::user

namespace plat {

using namespace user;

void DeliverInput(const TInputEvent& e) {
  switch (e.Kind) {
    case TInputKind::MouseMove:
    case TInputKind::ButtonDown:
    case TInputKind::ButtonUp:
    case TInputKind::Wheel:
      DeliverMouse(e);
      break;
    case TInputKind::KeyDown:
    case TInputKind::KeyUp:
      DeliverKey(e);
      break;
    case TInputKind::Text:
      DeliverText(e);
      break;
  }
}

// The down bit becomes 0x8000, making the short negative, and the toggle becomes bit 0. Caps Lock
// toggled but not held gives 1.
short GetKeyState(int nVirtKey) { return short((tKeys[size_t(nVirtKey & 0xFF)] & 0x80 ? 0x8000 : 0) |
                                               (tKeys[size_t(nVirtKey & 0xFF)] & 1)); }

short GetAsyncKeyState(int vKey) {
  std::lock_guard lock(In().Lock);
  // Reports only the down state from the event-time table, never the toggle.
  return short(Down(In().Async, vKey) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* lpKeyState) {
  if (!lpKeyState) return FALSE;
  std::copy(tKeys.begin(), tKeys.end(), lpKeyState);
  return TRUE;
}

BOOL SetKeyboardState(const BYTE* lpKeyState) {
  if (!lpKeyState) return FALSE;
  // Copies exactly 256 bytes, so the caller's buffer must hold that many.
  std::copy(lpKeyState, lpKeyState + 256, tKeys.begin());
  return TRUE;
}

namespace {
// The US layout: unshifted and shifted characters of the keys that type.
struct TKeyChars {
  WORD Vk;
  char Plain, Shifted;
};
constexpr TKeyChars kLayout[] = {
    {'1', '1', '!'}, {'2', '2', '@'}, {'3', '3', '#'}, {'4', '4', '$'}, {'5', '5', '%'},
    {'6', '6', '^'}, {'7', '7', '&'}, {'8', '8', '*'}, {'9', '9', '('}, {'0', '0', ')'},
    {VK_OEM_1, ';', ':'}, {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'},
    {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},
    {VK_OEM_3, '`', '~'}, {VK_OEM_4, '[', '{'}, {VK_OEM_5, '\\', '|'}, {VK_OEM_6, ']', '}'},
    {VK_OEM_7, '\'', '"'}, {VK_SPACE, ' ', ' '}, {VK_RETURN, '\r', '\r'}, {VK_TAB, '\t', '\t'},
    {VK_BACK, '\b', '\b'}, {VK_ESCAPE, '\x1B', '\x1B'},
};

// The character a key gives with the thread's key state; 0 for none.
UINT CharOf(WORD vk) {
  // Caps Lock affects only letters. Shift XOR Caps picks the case, and Ctrl without Alt gives
  // control codes 1 to 26, so Ctrl+C gives 3.
  bool shift = tKeys[VK_SHIFT] & 0x80, caps = tKeys[VK_CAPITAL] & 1;
  bool ctrl = tKeys[VK_CONTROL] & 0x80, alt = tKeys[VK_MENU] & 0x80;
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl && !alt) return UINT(vk - 'A' + 1);
    return (shift != caps) ? vk : UINT(vk - 'A' + 'a');
  }
  // Numpad digits are produced whatever the Shift state.
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return UINT('0' + (vk - VK_NUMPAD0));
  for (const auto& k : kLayout)
    if (k.Vk == vk) return UINT(uint8_t(shift ? k.Shifted : k.Plain));
  return 0;
}
}  // namespace

BOOL TranslateMessage(const MSG* lpMsg) {
  // Only key-down messages produce characters. The character message reuses the key's lParam.
  if (!lpMsg || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN)) return FALSE;
  WORD vk = WORD(lpMsg->wParam);
  if (vk == VK_PROCESSKEY) return FALSE;  // the input method has it
  UINT ch = CharOf(vk);
  if (!ch) return FALSE;
  UINT msg = lpMsg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  PostFront(lpMsg->hwnd, msg, ch, lpMsg->lParam);
  return TRUE;
}

short VkKeyScan(char ch) {
  // The high byte 1 means Shift is needed: 'a' gives 0x41, 'A' gives 0x141 and '!' gives 0x131. A
  // character with no key gives -1.
  if (ch >= 'a' && ch <= 'z') return short(ch - 'a' + 'A');
  if (ch >= 'A' && ch <= 'Z') return short(0x100 | ch);
  for (const auto& k : kLayout) {
    if (k.Plain == ch) return short(k.Vk);
    if (k.Shifted == ch) return short(0x100 | k.Vk);
  }
  return -1;
}

UINT MapVirtualKey(UINT uCode, UINT uMapType) {
  if (uMapType == MAPVK_VK_TO_CHAR) {
    // Gives the unshifted character, with letters in upper case.
    if (uCode >= 'A' && uCode <= 'Z') return uCode;
    for (const auto& k : kLayout)
      if (k.Vk == uCode) return UINT(uint8_t(k.Plain));
    return 0;
  }
  if (uMapType == MAPVK_VK_TO_VSC) return ScanCode(WORD(uCode));
  return 0;
}

BOOL GetCursorPos(POINT* lpPoint) {
  if (!lpPoint) return FALSE;
  *lpPoint = CursorPos();
  return TRUE;
}

BOOL SetCursorPos(int X, int Y) {
  TInputEvent e;
  e.Kind = TInputKind::MouseMove;
  e.Pt = {X, Y};
  // A synthesized move, so hit testing, WM_MOUSEMOVE posting and leave tracking all run as for
  // real movement.
  DeliverInput(e);
  return TRUE;
}

UINT GetDoubleClickTime() {
  std::lock_guard lock(In().Lock);
  return In().DoubleClickTime;
}

BOOL SetDoubleClickTime(UINT uInterval) {
  std::lock_guard lock(In().Lock);
  In().DoubleClickTime = uInterval ? uInterval : 500;
  return TRUE;
}

HWND SetCapture(HWND hWnd) {
  // An invalid window leaves the capture as it was and returns null.
  if (!IsWindow(hWnd)) return nullptr;
  HWND old;
  {
    std::lock_guard lock(In().Lock);
    old = In().Capture;
    In().Capture = hWnd;
  }
  // Only a different previous holder is told it lost the mouse.
  if (old && old != hWnd) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
  return old;
}

BOOL ReleaseCapture() {
  HWND old;
  {
    std::lock_guard lock(In().Lock);
    old = In().Capture;
    In().Capture = nullptr;
  }
  if (old) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  std::lock_guard lock(In().Lock);
  return In().Capture;
}

HWND SetFocus(HWND hWnd) {
  if (hWnd && !IsWindow(hWnd)) return nullptr;
  if (hWnd) {
    HWND top = GetAncestor(hWnd, GA_ROOT);
    // Focusing a window first activates its top-level ancestor.
    if (top != GetActiveWindow()) Activate(top, WA_ACTIVE);
  }
  HWND old;
  {
    std::lock_guard lock(In().Lock);
    old = In().Focus;
    if (old == hWnd) return old;
    In().Focus = hWnd;
  }
  if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
  // WM_SETFOCUS is skipped if the WM_KILLFOCUS handler moved focus elsewhere in the meantime.
  if (hWnd && GetFocus() == hWnd)
    SendMessage(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetFocus() {
  std::lock_guard lock(In().Lock);
  return In().Focus;
}

HWND SetActiveWindow(HWND hWnd) {
  HWND old = GetActiveWindow();
  // Activation always goes to the root window of the given one.
  if (hWnd) hWnd = GetAncestor(hWnd, GA_ROOT);
  Activate(hWnd, WA_ACTIVE);
  return old;
}

HWND GetActiveWindow() {
  std::lock_guard lock(In().Lock);
  return In().Active;
}

BOOL SetForegroundWindow(HWND hWnd) {
  if (!IsWindow(hWnd)) return FALSE;
  SetActiveWindow(hWnd);
  return TRUE;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
  LONG_PTR style = GetWindowLongPtr(hWnd, GWL_STYLE);
  if (!IsWindow(hWnd)) return FALSE;
  bool wasDisabled = style & WS_DISABLED;
  // Returns the previous disabled state; when nothing changes, no WM_ENABLE is sent.
  if (wasDisabled == !bEnable) return wasDisabled;
  {
    std::lock_guard lock(TreeLock());
    if (TWnd* w = FindWndLocked(hWnd)) w->Style = bEnable ? w->Style & ~WS_DISABLED : w->Style | WS_DISABLED;
  }
  if (!bEnable) {
    HWND focus = GetFocus();
    // Disabling takes focus away from the window and its descendants.
    if (focus && (focus == hWnd || IsChild(hWnd, focus))) SetFocus(nullptr);
  }
  SendMessage(hWnd, WM_ENABLE, bEnable, 0);
  return wasDisabled;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* t) {
  if (!t || t->cbSize < sizeof(TRACKMOUSEEVENT)) return FALSE;
  TInput& in = In();
  if (t->dwFlags & TME_QUERY) {
    std::lock_guard lock(in.Lock);
    // Only one window is tracked at a time.
    t->dwFlags = in.Tracking ? DWORD(TME_LEAVE) : 0u;
    t->hwndTrack = in.Tracking;
    return TRUE;
  }
  if (!(t->dwFlags & TME_LEAVE)) return TRUE;
  if (t->dwFlags & TME_CANCEL) {
    std::lock_guard lock(in.Lock);
    // Cancelling clears tracking only when it names the tracked window.
    if (in.Tracking == t->hwndTrack) in.Tracking = nullptr;
    return TRUE;
  }
  if (!IsWindow(t->hwndTrack)) return FALSE;
  if (WindowFromPoint(CursorPos()) != t->hwndTrack) {
    // Not under the pointer: the leave is due at once.
    PostMessage(t->hwndTrack, WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  std::lock_guard lock(in.Lock);
  in.Tracking = t->hwndTrack;
  return TRUE;
}

// A modal loop under capture. It returns TRUE once a move exceeds SM_CXDRAG or SM_CYDRAG from pt
// in screen coordinates; with dx 4, a 5-pixel move counts. Other mouse messages are dropped.
// WM_QUIT is posted again for the outer loop, and the previous capture is restored.
BOOL DragDetect(HWND hwnd, POINT pt) {
  int dx = GetSystemMetrics(SM_CXDRAG), dy = GetSystemMetrics(SM_CYDRAG);
  HWND old = SetCapture(hwnd);
  BOOL result = FALSE;
  MSG m;
  for (;;) {
    if (GetMessage(&m, nullptr, 0, 0) <= 0) {
      if (m.message == WM_QUIT) PostQuitMessage(int(m.wParam));
      break;
    }
    if (m.message == WM_MOUSEMOVE) {
      POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      ClientToScreen(m.hwnd, &p);
      if (std::abs(p.X - pt.X) > dx || std::abs(p.Y - pt.Y) > dy) {
        result = TRUE;
        break;
      }
    } else if (m.message == WM_LBUTTONUP || (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE)) {
      break;
    } else if (m.message < WM_MOUSEFIRST || m.message > WM_MOUSELAST) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    if (GetCapture() != hwnd) break;  // someone took the mouse
  }
  if (GetCapture() == hwnd) {
    if (old) SetCapture(old);
    else ReleaseCapture();
  }
  return result;
}

HHOOK SetWindowsHookEx(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId) {
  if (!lpfn || (idHook != WH_KEYBOARD && idHook != WH_MOUSE && idHook != WH_CALLWNDPROC)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The handle is the THook's address. Thread 0 means the calling thread.
  auto h = std::make_shared<THook>(THook{idHook, lpfn, dwThreadId ? dwThreadId : GetCurrentThreadId()});
  std::lock_guard lock(gHookLock);
  // Only WH_KEYBOARD, WH_MOUSE and WH_CALLWNDPROC are accepted.
  Hooks().insert(Hooks().begin(), h);
  return reinterpret_cast<HHOOK>(h.get());
}

BOOL UnhookWindowsHookEx(HHOOK hhk) {
  std::lock_guard lock(gHookLock);
  auto& v = Hooks();
  for (auto it = v.begin(); it != v.end(); ++it)
    if (reinterpret_cast<HHOOK>(it->get()) == hhk) {
      (*it)->Dead = true;  // a chain running through it may still pass it
      v.erase(it);
      return TRUE;
    }
  return FALSE;
}

LRESULT CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam) {
  const THook* current = reinterpret_cast<const THook*>(hhk);
  int id;
  DWORD thread;
  {
    std::lock_guard lock(gHookLock);
    bool found = false;
    for (auto& h : Hooks()) found |= h.get() == current;
    // A hook unhooked while its procedure runs ends the chain here with 0.
    if (!found) return 0;
    id = current->Id;
    thread = current->Thread;
  }
  // Continues after the current hook, for the same id and thread.
  auto next = NextHook(id, thread, current);
  return next ? next->Proc(nCode, wParam, lParam) : 0;
}

}  // namespace plat
