// Internal to the controls library: the per-window state of a control and
// the pieces every control's procedure shares (notifying the parent, the
// colours it asks the parent for, its font, painting into a given DC).
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/button.h"
#include "platform/controls/controls.h"
#include "platform/controls/edit.h"
#include "platform/controls/static_text.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/utf8.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/nonclient.h"
#include "platform/user/paint.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"

namespace plat::controls {

// The state of a control lives in a shared object whose holder sits in the
// window's first extra bytes. Each call of the procedure keeps its own
// reference, so a handler that a notification destroys the window under
// still finds its state alive until it returns.
inline constexpr int kStateBytes = sizeof(void*);
// Lines one notch of the mouse wheel scrolls.
inline constexpr int kWheelLines = 3;

template <class T>
LRESULT StateProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* holder = new std::shared_ptr<T>(std::make_shared<T>(hwnd));
    SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(holder));
  }
  auto* holder = reinterpret_cast<std::shared_ptr<T>*>(GetWindowLongPtr(hwnd, 0));
  if (!holder) return DefWindowProc(hwnd, msg, wParam, lParam);
  std::shared_ptr<T> self = *holder;
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtr(hwnd, 0, 0);
    delete holder;
  }
  return self->WndProc(msg, wParam, lParam);
}

// The window system links a new child at the top of its siblings, so the
// order controls were made in (their tab and group order) runs from the
// bottom of the z-order up.
inline HWND NextSibling(HWND hwnd) { return GetWindow(hwnd, GW_HWNDPREV); }
inline HWND PrevSibling(HWND hwnd) { return GetWindow(hwnd, GW_HWNDNEXT); }

inline HFONT EffectiveFont(HFONT font) {
  return font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// Registers a control class whose windows keep a T as their state.
template <class T>
void RegisterStateClass(const char* name, UINT style) {
  WNDCLASS wc;
  wc.style = style | CS_GLOBALCLASS;
  wc.lpfnWndProc = StateProc<T>;
  wc.cbWndExtra = kStateBytes;
  wc.lpszClassName = name;
  RegisterClass(&wc);
}

// The metrics of the font a control draws with (nil: the default font).
inline TEXTMETRIC ControlFontMetrics(HWND hwnd, HFONT font) {
  TEXTMETRIC tm{};
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, EffectiveFont(font));
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return tm;
}

inline int ControlId(HWND hwnd) { return GetDlgCtrlID(hwnd); }

// WM_COMMAND to the parent with the control's id and the code.
inline void NotifyParent(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(ControlId(hwnd), code),
              reinterpret_cast<LPARAM>(hwnd));
}

// WM_NOTIFY to the parent: fills the record's header and returns the answer.
inline LRESULT NotifyParent(HWND hwnd, NMHDR* nm, UINT code) {
  nm->hwndFrom = hwnd;
  nm->idFrom = UINT_PTR(ControlId(hwnd));
  nm->code = code;
  HWND parent = GetParent(hwnd);
  if (!parent) return 0;
  return SendMessage(parent, WM_NOTIFY, WPARAM(nm->idFrom), reinterpret_cast<LPARAM>(nm));
}

// Copies text into a caller's buffer of cch bytes, zero-terminated, cut
// before a character that does not fit whole; returns the bytes copied.
inline int CopyTextOut(const std::string& text, char* buffer, int cch) {
  if (!buffer || cch <= 0) return 0;
  size_t n = std::min(text.size(), size_t(cch - 1));
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  text.copy(buffer, n);
  buffer[n] = '\0';
  return int(n);
}

// Asks the parent for the brush (and the DC's colours) through the
// WM_CTLCOLOR* message; an unanswered request gets the given system colours.
inline HBRUSH ControlColors(HWND hwnd, HDC dc, UINT msg, int backIndex, int textIndex) {
  SetBkColor(dc, GetSysColor(backIndex));
  SetTextColor(dc, GetSysColor(textIndex));
  HWND parent = GetParent(hwnd);
  HBRUSH brush = nullptr;
  if (parent)
    brush = reinterpret_cast<HBRUSH>(
        SendMessage(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  return brush ? brush : GetSysColorBrush(backIndex);
}

// Runs draw(dc) over the DC of WM_PAINT's wParam, or between BeginPaint and
// EndPaint when there is none.
template <class F>
void PaintInto(HWND hwnd, WPARAM wParam, F draw) {
  if (wParam) {
    draw(reinterpret_cast<HDC>(wParam));
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc) draw(dc);
  EndPaint(hwnd, &ps);
}

// Selects an object for the life of a scope.
class TSelectGuard {
 public:
  TSelectGuard(HDC dc, HGDIOBJ obj) : FDc(dc), FOld(SelectObject(dc, obj)) {}
  ~TSelectGuard() { SelectObject(FDc, FOld); }
  TSelectGuard(const TSelectGuard&) = delete;
  TSelectGuard& operator=(const TSelectGuard&) = delete;

 private:
  HDC FDc;
  HGDIOBJ FOld;
};

// The next message for the modal loop of a dialog. When the queue is empty
// the test hook is called once (with the dialog), then the owner hears
// WM_ENTERIDLE and the thread waits. Returns false when the loop must end:
// done was set meanwhile, or a WM_QUIT came (it is posted again).
template <class THook>
bool NextModalMessage(MSG& m, HWND dlg, HWND owner, const bool& done, bool& hookCalled,
                      const THook& hook) {
  while (!done && IsWindow(dlg)) {
    if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message != WM_QUIT) return true;
      PostQuitMessage(int(m.wParam));
      return false;
    }
    if (!hookCalled) {
      hookCalled = true;
      if (hook) {
        THook copy = hook;  // the hook may replace itself
        copy(dlg);
        continue;
      }
    }
    if (owner) SendMessage(owner, WM_ENTERIDLE, 0, reinterpret_cast<LPARAM>(dlg));
    if (done) break;
    WaitMessage();
  }
  return false;
}

// Registers a common dialog's window class: one pointer of extra bytes
// for its state.
inline void RegisterDialogClass(const char* name, WNDPROC proc) {
  WNDCLASS wc;
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = sizeof(void*);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(COLOR_BTNFACE + 1));
  wc.lpszClassName = name;
  RegisterClass(&wc);
}

// A common dialog's hidden frame with a client area of the given size,
// centred on its owner (on the screen without one).
inline HWND CreateDialogFrame(const char* cls, const char* caption, DWORD style, int clientWidth,
                              int clientHeight, HWND owner) {
  const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;
  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (owner) GetWindowRect(owner, &around);
  int x = around.Left + (around.Width() - frame.Width()) / 2;
  int y = around.Top + (around.Height() - frame.Height()) / 2;
  return CreateWindowEx(exStyle, cls, caption, style, std::max(0, x), std::max(0, y), frame.Width(),
                        frame.Height(), owner, nullptr, nullptr, nullptr);
}

// The letter after a single "&" in a caption, lower-cased ASCII; 0 if none.
inline char PrefixLetter(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '&') {
      if (text[i + 1] == '&') {
        ++i;
        continue;
      }
      char c = text[i + 1];
      return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
  return 0;
}

// Whether w is a push button: the kind Enter presses while it has the focus.
inline bool IsDialogPushButton(HWND w) {
  DWORD kind = DWORD(GetWindowLongPtr(w, GWL_STYLE)) & BS_TYPEMASK;
  return (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON) && GetClassName(w) == WC_BUTTON;
}

// The button a dialog's Enter presses: the focused push button, else its
// default button.
inline HWND DialogEnterButton(HWND dlg, HWND defaultButton) {
  HWND focus = GetFocus();
  return focus && IsChild(dlg, focus) && IsDialogPushButton(focus) ? focus : defaultButton;
}

// Gives the default look to the button Enter presses, and only to it, when
// the focus has moved since lastFocus.
inline void ShowDialogDefault(HWND dlg, HWND defaultButton, HWND& lastFocus) {
  HWND focus = GetFocus();
  if (focus == lastFocus) return;
  lastFocus = focus;
  HWND enter = DialogEnterButton(dlg, defaultButton);
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsDialogPushButton(c)) continue;
    bool isDefault = (GetWindowLongPtr(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    if (isDefault != (c == enter))
      SendMessage(c, BM_SETSTYLE, c == enter ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
}

// A dialog's frame takes no keys itself: the control that had the focus
// when the dialog was deactivated (another window activated, or the
// dialog hidden with its owner) takes it again when the dialog is
// activated. Called with each message; true when it handled one.
inline bool KeepDialogFocus(HWND dlg, UINT msg, WPARAM wParam, HWND& saved) {
  if (msg != WM_ACTIVATE) return false;
  if (LOWORD(uint32_t(wParam)) == WA_INACTIVE) {
    HWND focus = GetFocus();
    if (focus && IsChild(dlg, focus)) saved = focus;
    return false;
  }
  if (!saved || !IsChild(dlg, saved) || !IsWindowVisible(saved) || !IsWindowEnabled(saved) ||
      IsIconic(dlg))
    return false;
  SetFocus(saved);
  return true;
}

// Alt+letter in a dialog: the control whose caption underlines the letter
// acts as a dialog box has it act. A push button is pressed, a check box or
// radio button takes the focus and is clicked, a label (or group box) hands
// the focus to the first control made after it that takes the focus. True
// when a caption had the letter.
inline bool DialogMnemonic(HWND dlg, const MSG& m) {
  if (m.message != WM_SYSCHAR || m.wParam >= 0x80 || (m.hwnd != dlg && !IsChild(dlg, m.hwnd)))
    return false;
  char letter = char(m.wParam);
  if (letter >= 'A' && letter <= 'Z') letter = char(letter - 'A' + 'a');
  // The order the controls were made in: the sibling order from the bottom.
  std::vector<HWND> made;
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) made.push_back(c);
  std::reverse(made.begin(), made.end());
  auto usable = [](HWND w) { return IsWindowVisible(w) && IsWindowEnabled(w); };
  for (size_t i = 0; i < made.size(); ++i) {
    HWND w = made[i];
    std::string cls = GetClassName(w);
    DWORD style = DWORD(GetWindowLongPtr(w, GWL_STYLE));
    if (!usable(w) || (cls == WC_STATIC && (style & SS_NOPREFIX)) ||
        PrefixLetter(GetWindowText(w)) != letter)
      continue;
    DWORD kind = style & BS_TYPEMASK;
    if (cls == WC_BUTTON && kind != BS_GROUPBOX) {
      if (!IsDialogPushButton(w)) SetFocus(w);
      SendMessage(w, BM_CLICK, 0, 0);
      return true;
    }
    for (size_t j = i + 1; j < made.size(); ++j)
      if (usable(made[j]) && (GetWindowLongPtr(made[j], GWL_STYLE) & WS_TABSTOP)) {
        SetFocus(made[j]);
        if (GetClassName(made[j]) == WC_EDIT) SendMessage(made[j], EM_SETSEL, 0, -1);
        break;
      }
    return true;
  }
  return false;
}

// Runs a common dialog modally over its owner: the owner takes no input
// meanwhile, the dialog is shown and active with the focus on focus, each
// message goes to key first (true: used), and at the end the owner comes
// back before the dialog is destroyed (so it takes the activation) and gets
// its focus back. The focused push button, else defaultButton, has the
// default look.
template <class THook, class TKey>
void RunModalDialog(HWND dlg, HWND owner, HWND focus, HWND defaultButton, const bool& done,
                    const THook& hook, TKey key) {
  HWND oldFocus = GetFocus();
  bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  ShowWindow(dlg, SW_SHOW);
  SetActiveWindow(dlg);
  SetFocus(focus);
  UpdateWindow(dlg);
  bool hookCalled = false;
  HWND shownFocus = nullptr;
  ShowDialogDefault(dlg, defaultButton, shownFocus);
  MSG m;
  while (NextModalMessage(m, dlg, owner, done, hookCalled, hook)) {
    if (!key(m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    if (IsWindow(dlg)) ShowDialogDefault(dlg, defaultButton, shownFocus);
  }
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  if (IsWindow(dlg)) {
    SetWindowLongPtr(dlg, 0, 0);
    if (owner && GetActiveWindow() == dlg) SetActiveWindow(owner);
    DestroyWindow(dlg);
  }
  if (oldFocus && IsWindow(oldFocus) && owner && GetActiveWindow() == owner) SetFocus(oldFocus);
}

// Draws text grey and etched, the look of a disabled control's caption.
inline void DrawDisabledText(HDC dc, const std::string& text, RECT r, UINT format) {
  int oldMode = SetBkMode(dc, TRANSPARENT);
  COLORREF old = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
  RECT shifted{r.Left + 1, r.Top + 1, r.Right + 1, r.Bottom + 1};
  DrawText(dc, text.c_str(), int(text.size()), &shifted, format);
  SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  DrawText(dc, text.c_str(), int(text.size()), &r, format);
  SetTextColor(dc, old);
  SetBkMode(dc, oldMode);
}

}  // namespace plat::controls

namespace plat {
// Registration of each class, called by InitControls.
namespace controls {
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterMessageBoxClass();
void RegisterEditClass();
}  // namespace controls
}  // namespace plat

namespace plat::controls {
void RegisterListBoxClasses();
void RegisterComboBoxClass();
void RegisterHeaderClass();
void RegisterListViewClass();
void RegisterStatusBarClass();
void RegisterProgressClass();
void RegisterTrackBarClass();
void RegisterUpDownClass();
void RegisterTabControlClass();
void RegisterColorDialogClass();
void RegisterFileDialogClass();

// Between a combo box and its list: the list tells the combo box that the
// user chose item wParam (or cancelled) with the mouse.
enum : UINT {
  kComboListChoose = 0x0400 + 0x3F00,
  kComboListCancel = kComboListChoose + 1,
};
}  // namespace plat::controls
