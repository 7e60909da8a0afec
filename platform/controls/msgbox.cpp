// The message box: layout, its modal loop and its dialog keys.
#include "platform/controls/msgbox.h"

#include <algorithm>
#include <vector>

#include "platform/controls/button.h"
#include "platform/controls/controls_messages.h"
#include "platform/controls/internal/control_util.h"
#include "platform/controls/static_text.h"
#include "platform/rtl/syserror.h"
#include "platform/rtl/thread.h"
#include "platform/user/input.h"
#include "platform/user/settings.h"

namespace plat::controls {

namespace {

// Class name under which RegisterMessageBoxClass registers BoxProc and with which ShowBox creates
// each box.
constexpr const char* kBoxClass = "#32770";
constexpr int kTextId = 0xFFFF;
constexpr int kIconId = 20;
constexpr int kMargin = 11;
constexpr int kMessageIconGap = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
// Vertical space between the text and icon block and the row of buttons.
constexpr int kRowGap = 15;
// Beside the caption's text: the title bar's icon and its buttons (a window
// manager may show three) with their gaps.
constexpr int kCaptionRoom = 96;

// One button as ShowBox lays it out: the id the box returns when it is chosen, and the caption
// that is measured and shown.
struct TBoxButton {
  int Id;
  const char* Text;
};

// Lives on ShowBox's stack for one box; its address is kept in the box's window extra bytes at
// offset 0, so BoxProc finds it through StateOf.
struct TBoxState {
  // In creation order; Tab and the arrows cycle through this order, and a letter key picks the
  // first match in it.
  std::vector<HWND> Buttons;
  int CancelId = 0;  // what Esc and the close box choose; 0: they do nothing
  // Set once by EndBox; stays 0 when the loop ends without a choice.
  int Result = 0;
  // Passed by reference to NextModalMessage, so setting it ends the modal loop.
  bool Done = false;
  HWND Owner = nullptr;
  // The button that keeps the default look; focus returns to it on activation, and Enter clicks it
  // when focus is on no button.
  HWND Focus = nullptr;
};

// One hook per thread; each box on that thread hands it to NextModalMessage.
thread_local TMessageBoxHook gHook;

// Null before ShowBox stores the state and after it clears the slot, which is why BoxProc checks
// the pointer.
TBoxState* StateOf(HWND box) { return reinterpret_cast<TBoxState*>(GetWindowLongPtr(box, 0)); }

// The first choice wins: a later click or Esc in the same loop leaves Result unchanged.
void EndBox(TBoxState& s, int id) {
  if (s.Done) return;
  s.Done = true;
  s.Result = id;
}

LRESULT BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  TBoxState* s = StateOf(hwnd);
  switch (msg) {
    case WM_COMMAND:
      // Only button clicks count; every WM_COMMAND is answered with 0.
      if (s && HIWORD(uint32_t(wParam)) == BN_CLICKED) {
        int id = LOWORD(uint32_t(wParam));
        // Help does not end the box; it sends WM_HELP with both parameters 0 to the owner, and
        // does nothing without one.
        if (id == IDHELP) {
          if (s->Owner) SendMessage(s->Owner, WM_HELP, 0, 0);
        } else {
          EndBox(*s, id);
        }
      }
      return 0;
    case WM_CLOSE:
      // Not passed on to DefWindowProc, so the box is never destroyed here; with CancelId 0 the
      // close box does nothing.
      if (s && s->CancelId) EndBox(*s, s->CancelId);
      return 0;
    case WM_ACTIVATE:
      // On activation, focus goes back to the remembered button instead of the default handling.
      if (s && LOWORD(uint32_t(wParam)) != WA_INACTIVE && s->Focus && IsWindow(s->Focus)) {
        SetFocus(s->Focus);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Maps the low four type bits to the standard button lists, for example MB_YESNOCANCEL to Yes, No,
// Cancel; an unknown type gives an empty list, which MessageBox rejects.
std::vector<TBoxButton> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK:
      return {{IDOK, sMsgBoxOK}};
    case MB_OKCANCEL:
      return {{IDOK, sMsgBoxOK}, {IDCANCEL, sMsgBoxCancel}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, sMsgBoxAbort}, {IDRETRY, sMsgBoxRetry}, {IDIGNORE, sMsgBoxIgnore}};
    case MB_YESNOCANCEL:
      return {{IDYES, sMsgBoxYes}, {IDNO, sMsgBoxNo}, {IDCANCEL, sMsgBoxCancel}};
    case MB_YESNO:
      return {{IDYES, sMsgBoxYes}, {IDNO, sMsgBoxNo}};
    case MB_RETRYCANCEL:
      return {{IDRETRY, sMsgBoxRetry}, {IDCANCEL, sMsgBoxCancel}};
    default:
      return {};
  }
}

// 0 means no icon, and ShowBox then leaves out the icon and the space kept for it.
int IconIdOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
      return IDI_HAND;
    case MB_ICONQUESTION:
      return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
      return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
      return IDI_ASTERISK;
    default:
      return 0;
  }
}

bool IsPushButton(HWND w) {
  DWORD kind = DWORD(GetWindowLongPtr(w, GWL_STYLE)) & BS_TYPEMASK;
  return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

// The focused button takes the default look, as a dialog gives it.
void FocusButton(TBoxState& s, HWND button) {
  s.Focus = button;
  for (HWND b : s.Buttons)
    SendMessage(b, BM_SETSTYLE, b == button ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  SetFocus(button);
}

// The dialog keys of the box; true when the message was used.
bool BoxKey(HWND box, TBoxState& s, const MSG& m) {
  // Only keys for the box or its children are handled here; others go on to normal dispatch.
  if (m.hwnd != box && !IsChild(box, m.hwnd)) return false;
  // index equals count when the focus is on no button.
  auto index = std::find(s.Buttons.begin(), s.Buttons.end(), GetFocus()) - s.Buttons.begin();
  int count = int(s.Buttons.size());
  if (m.message == WM_KEYDOWN) {
    switch (m.wParam) {
      case VK_RETURN: {
        HWND target = index < count ? s.Buttons[size_t(index)] : s.Focus;
        // BM_CLICK makes the button send BN_CLICKED to the box, so BoxProc ends the box or sends
        // help.
        if (target) SendMessage(target, BM_CLICK, 0, 0);
        return true;
      }
      case VK_ESCAPE:
        // Esc is consumed even when it chooses nothing.
        if (s.CancelId) EndBox(s, s.CancelId);
        return true;
      case VK_TAB:
      case VK_LEFT:
      case VK_UP:
      case VK_RIGHT:
      case VK_DOWN: {
        // With no buttons the keys are swallowed, and the modulo below never divides by zero.
        if (count == 0) return true;
        bool back = m.wParam == VK_LEFT || m.wParam == VK_UP ||
                    (m.wParam == VK_TAB && (GetKeyState(VK_SHIFT) & 0x8000));
        int from = index < count ? int(index) : 0;
        // Adding count - 1 steps back by one; with count 3, back from 0 gives (0 + 2) % 3 = 2, and
        // forward from 2 gives 0.
        int to = (from + (back ? count - 1 : 1)) % count;
        FocusButton(s, s.Buttons[size_t(to)]);
        return true;
      }
      default:
        return false;
    }
  }
  if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
    // Non-ASCII characters pass on.
    if (m.wParam >= 0x80) return false;
    char c = char(m.wParam);
    // Folds ASCII upper case to lower case before comparing with each button's prefix letter.
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    for (HWND b : s.Buttons)
      if (PrefixLetter(GetWindowText(b)) == c) {
        SendMessage(b, BM_CLICK, 0, 0);
        return true;
      }
    // An unmatched Alt+letter is consumed, while a plain character goes on to the focused control.
    return m.message == WM_SYSCHAR;  // no menu to open
  }
  return false;
}

}  // namespace

// The extra window bytes hold one pointer, the TBoxState slot that StateOf reads.
void RegisterMessageBoxClass() {
  WNDCLASS wc;
  wc.style = CS_SAVEBITS;
  wc.lpfnWndProc = BoxProc;
  wc.cbWndExtra = int(sizeof(void*));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(COLOR_BTNFACE + 1));
  wc.lpszClassName = kBoxClass;
  RegisterClass(&wc);
}

}  // namespace plat::controls

namespace plat {

using namespace controls;

// Swaps the current thread's hook and hands back the old one, so a caller can restore it.
TMessageBoxHook SetMessageBoxHook(TMessageBoxHook hook) {
  TMessageBoxHook old = std::move(gHook);
  gHook = std::move(hook);
  return old;
}

int MessageBoxEx(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType,
                 WORD /*wLanguageId*/) {
  // wLanguageId is not used; the box is the same as MessageBox's.
  return MessageBox(hWnd, lpText, lpCaption, uType);
}

namespace {

// The box with the given buttons, the default one's index and the id that
// Esc and the close box choose (0: none).
int ShowBox(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType,
            const std::vector<TBoxButton>& buttons, int defIndex, int cancelId) {
  // An empty button list gives ERROR_INVALID_PARAMETER; an owner handle that is not a window gives
  // ERROR_INVALID_WINDOW_HANDLE.
  if (buttons.empty() || (hWnd && !IsWindow(hWnd))) {
    SetLastError(hWnd && !IsWindow(hWnd) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return 0;
  }
  InitControls();
  std::string text = lpText ? lpText : "";
  std::string caption = lpCaption ? lpCaption : sMsgBoxDefaultCaption;
  // A child handle is replaced by its top-level window, which is then disabled and centred on.
  HWND owner = hWnd ? GetAncestor(hWnd, GA_ROOT) : nullptr;

  // The work area the box must fit in: the owner's monitor, or the primary.
  MONITORINFO mi;
  HMONITOR mon = owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST)
                       : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  RECT work{0, 0, 1024, 768};
  if (GetMonitorInfo(mon, &mi)) work = mi.rcWork;

  // Measure the text in the box's font.
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HDC screen = GetDC(nullptr);
  HGDIOBJ oldFont = SelectObject(screen, font);
  const UINT textFormat = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
  // Wraps at 5/8 of the work area's width, at least 100; on a 1920-wide area that is 1200, and
  // DT_CALCRECT sets the height the wrapped text needs.
  RECT textRect{0, 0, std::max(100, work.Width() * 5 / 8), 0};
  DrawText(screen, text.c_str(), int(text.size()), &textRect, textFormat | DT_CALCRECT);
  // The caption is measured in the larger of the box's font and the bold
  // caption font, since the title bar may be drawn in either.
  SIZE captionSize{};
  GetTextExtentPoint32(screen, caption.c_str(), int(caption.size()), &captionSize);
  NONCLIENTMETRICS metrics{};
  metrics.cbSize = sizeof metrics;
  // If the metrics query fails, only the measure in the box's font counts.
  if (SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    HFONT captionFont = CreateFontIndirect(&metrics.lfCaptionFont);
    SelectObject(screen, captionFont);
    SIZE bold{};
    GetTextExtentPoint32(screen, caption.c_str(), int(caption.size()), &bold);
    captionSize.cx = std::max(captionSize.cx, bold.cx);
    SelectObject(screen, font);
    DeleteObject(captionFont);
  }
  // Each button is the same width: at least 75, or its widest caption plus 16, so a 70-pixel
  // caption makes all buttons 86 wide.
  int buttonWidth = kButtonWidth;
  for (const TBoxButton& b : buttons) {
    RECT r{0, 0, 0, 0};
    DrawText(screen, b.Text, -1, &r, DT_CALCRECT | DT_SINGLELINE);
    buttonWidth = std::max(buttonWidth, int(r.Width()) + 16);
  }
  SelectObject(screen, oldFont);
  ReleaseDC(nullptr, screen);

  int iconId = IconIdOf(uType);
  HICON icon = iconId ? LoadStandardIcon(iconId) : nullptr;
  int iconSpace = icon ? 32 + kMessageIconGap : 0;
  int textLeft = kMargin + iconSpace;
  int blockHeight = std::max(textRect.Height(), icon ? 32 : 0);
  // Centres the text against the icon: with text 13 high, blockHeight is 32 and textTop is 11 + 9
  // = 20.
  int textTop = kMargin + (blockHeight - textRect.Height()) / 2;
  int count = int(buttons.size());
  // Three buttons 75 wide give 3 * 75 + 2 * 6 = 237.
  int rowWidth = count * buttonWidth + (count - 1) * kButtonGap;
  // The widest of the text with the icon, the button row with its margins, and the caption with
  // kCaptionRoom.
  int clientWidth = std::max(
      {textLeft + textRect.Width() + kMargin, rowWidth + 2 * kMargin, int(captionSize.cx) + kCaptionRoom});
  int rowTop = kMargin + blockHeight + kRowGap;
  int clientHeight = rowTop + kButtonHeight + kMargin;

  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT |
                        ((uType & (MB_TOPMOST | MB_SYSTEMMODAL)) ? DWORD(WS_EX_TOPMOST) : 0U);
  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  int width = frame.Width(), height = frame.Height();
  RECT around = work;
  if (owner) GetWindowRect(owner, &around);
  // Centred on the owner's window, or on the work area, then clamped into the work area; a box
  // larger than the work area is placed at the area's left and top edges.
  int x = around.Left + (around.Width() - width) / 2;
  int y = around.Top + (around.Height() - height) / 2;
  x = std::max(work.Left, std::min(x, work.Right - width));
  y = std::max(work.Top, std::min(y, work.Bottom - height));

  HWND box = CreateWindowEx(exStyle, kBoxClass, caption.c_str(), style, x, y, width, height, owner,
                            nullptr, nullptr, nullptr);
  // Returns before anything is disabled.
  if (!box) return 0;
  TBoxState state;
  state.Owner = owner;
  SetWindowLongPtr(box, 0, reinterpret_cast<LONG_PTR>(&state));

  // Each child takes the box's font, and its id goes in the menu argument.
  auto child = [&](const char* cls, const char* title, DWORD childStyle, RECT r, int id) {
    HWND c =
        CreateWindowEx(0, cls, title, WS_CHILD | WS_VISIBLE | childStyle, r.Left, r.Top, r.Width(),
                       r.Height(), box, reinterpret_cast<HMENU>(intptr_t(id)), nullptr, nullptr);
    if (c) SendMessage(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return c;
  };
  if (icon) {
    HWND i = child(WC_STATIC, "", SS_ICON, Bounds(kMargin, kMargin, 32, 32), kIconId);
    SendMessage(i, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  }
  child(WC_STATIC, text.c_str(), SS_LEFT | SS_NOPREFIX,
        Bounds(textLeft, textTop, textRect.Width(), textRect.Height()), kTextId);
  // An out-of-range default falls back to the first button; MB_DEFBUTTON3 with two buttons gives
  // index 2, which becomes 0.
  if (defIndex < 0 || defIndex >= count) defIndex = 0;
  int bx = (clientWidth - rowWidth) / 2;
  for (int i = 0; i < count; ++i) {
    const TBoxButton& b = buttons[size_t(i)];
    // Every button is a tab stop; the first starts the group.
    DWORD bs = DWORD(WS_TABSTOP) | DWORD(i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
               (i == 0 ? DWORD(WS_GROUP) : 0U);
    state.Buttons.push_back(
        child(WC_BUTTON, b.Text, bs, Bounds(bx, rowTop, buttonWidth, kButtonHeight), b.Id));
    bx += buttonWidth + kButtonGap;
  }
  state.CancelId = cancelId;
  state.Focus = state.Buttons[size_t(defIndex)];

  // Modal: the owner takes no input while the box runs; its focus comes
  // back afterwards.
  HWND oldFocus = GetFocus();
  // Only an owner that was enabled is disabled, so only that owner is enabled again afterwards.
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  // Task-modal without an owner: every other window of the thread waits.
  std::vector<HWND> disabled;
  // Collects the thread's enabled top-level windows other than the box, and disables them for the
  // run.
  if (!owner && (uType & MB_TASKMODAL)) {
    struct TCollect {
      HWND Box;
      std::vector<HWND>* Out;
    } collect{box, &disabled};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM data) -> BOOL {
          auto* c = reinterpret_cast<TCollect*>(data);
          if (w != c->Box && IsWindowEnabled(w)) c->Out->push_back(w);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&collect));
    for (HWND w : disabled) EnableWindow(w, FALSE);
  }
  // The beep follows the icon bits of uType.
  MessageBeep(uType & MB_ICONMASK);
  ShowWindow(box, SW_SHOW);
  SetActiveWindow(box);
  FocusButton(state, state.Focus);
  UpdateWindow(box);

  bool hookCalled = false;
  HWND lastFocus = GetFocus();
  MSG m;
  while (NextModalMessage(m, box, owner, state.Done, hookCalled, gHook)) {
    // Dialog keys are handled before translation, so they never reach the buttons themselves.
    if (BoxKey(box, state, m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
    // A click moved the focus: the new button takes the default look.
    HWND focus = GetFocus();
    // A dispatched message may have destroyed the box, so the box is checked before any restyling.
    if (focus != lastFocus && IsWindow(box)) {
      lastFocus = focus;
      // Only this box's push buttons that are not already the default one are restyled.
      if (std::find(state.Buttons.begin(), state.Buttons.end(), focus) != state.Buttons.end() &&
          IsPushButton(focus) && focus != state.Focus)
        FocusButton(state, focus);
    }
  }

  // The owner comes back before the box goes, so that it takes the
  // activation.
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  // A window destroyed meanwhile is skipped.
  for (HWND w : disabled)
    if (IsWindow(w)) EnableWindow(w, TRUE);
  if (IsWindow(box)) {
    // Clearing the slot first makes messages during destruction see no state, since the state is
    // about to leave scope.
    SetWindowLongPtr(box, 0, 0);
    if (owner && GetActiveWindow() == box) SetActiveWindow(owner);
    DestroyWindow(box);
  }
  // Focus is restored only when it belonged to the owner and the owner is active again.
  if (oldFocus && IsWindow(oldFocus) && owner && (oldFocus == owner || IsChild(owner, oldFocus)) &&
      GetActiveWindow() == owner)
    SetFocus(oldFocus);
  return state.Result;
}

}  // namespace

// Esc and the close box choose Cancel where there is one, or OK for a box with only OK; MB_YESNO
// therefore gives them no choice.
int MessageBox(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType) {
  std::vector<TBoxButton> buttons = ButtonsOf(uType);
  if (buttons.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int cancelId = 0;
  for (const TBoxButton& b : buttons)
    if (b.Id == IDCANCEL) cancelId = IDCANCEL;
  if (!cancelId && (uType & MB_TYPEMASK) == MB_OK) cancelId = IDOK;
  // Help goes last, so it never shifts the default index: MB_DEFBUTTON2 shifted right by 8 gives
  // index 1.
  if (uType & MB_HELP) buttons.push_back({IDHELP, sMsgBoxHelp});
  return ShowBox(hWnd, lpText, lpCaption, uType, buttons, int((uType & MB_DEFMASK) >> 8), cancelId);
}

// The caller's ids, default and cancel id go to ShowBox unchanged; a null caption becomes an empty
// one.
int MessageBoxWithButtons(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType,
                          const TMsgBoxButton* buttons, int count, int defaultIndex, int cancelId) {
  if (!buttons || count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::vector<TBoxButton> list;
  for (int i = 0; i < count; ++i)
    list.push_back({buttons[i].Id, buttons[i].Text ? buttons[i].Text : ""});
  return ShowBox(hWnd, lpText, lpCaption, uType, list, defaultIndex, cancelId);
}

}  // namespace plat
