// Shared by the controls' tests: a parent window that records the
// notifications its controls send, and the built-in font for stable pixels.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/button.h"
#include "platform/controls/controls.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/clock.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"

namespace plat::testing {

struct TNote {
  UINT Msg;
  int Id;
  int Code;  // the notification code of WM_COMMAND
};

struct TParentLog {
  std::vector<TNote> Notes;
  // Answers WM_CTLCOLOR*, WM_DRAWITEM, ... when set; nullopt-like -1 means
  // "not handled".
  std::function<LRESULT(HWND, UINT, WPARAM, LPARAM, bool&)> Handler;
  size_t Count(int code, int id = -1) const {
    size_t n = 0;
    for (auto& e : Notes) n += e.Msg == WM_COMMAND && e.Code == code && (id < 0 || e.Id == id);
    return n;
  }
};

inline TParentLog& ParentLog() {
  static TParentLog log;
  return log;
}

inline LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  TParentLog& log = ParentLog();
  if (m == WM_COMMAND)
    log.Notes.push_back({m, int(LOWORD(uint32_t(w))), int(HIWORD(uint32_t(w)))});
  if (log.Handler) {
    bool handled = false;
    LRESULT r = log.Handler(h, m, w, l, handled);
    if (handled) return r;
  }
  return DefWindowProc(h, m, w, l);
}

// Alt+letter, as a user presses the underlined letter of a label or button.
inline void PressAlt(char letter) {
  headless::InjectKey(VK_MENU, true);
  headless::InjectKeyPress(uint16_t(letter));
  headless::InjectKey(VK_MENU, false);
}

inline bool IsDefaultButton(HWND dialog, int id) {
  return (GetWindowLongPtr(GetDlgItem(dialog, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

// Keys reach the window focused when they are injected, so a modal dialog is
// driven one step at a time: each step runs when the dialog has handled the
// last one and waits (its owner hears WM_ENTERIDLE). Once the steps run out a
// step went wrong, and the dialog is ended rather than left waiting.
struct TDialogSteps {
  std::vector<std::function<void(HWND)>> Steps;
  size_t Next = 0;
  void Start(std::vector<std::function<void(HWND)>> steps) {
    Steps = std::move(steps);
    Next = 0;
    ParentLog().Handler = [this](HWND, UINT m, WPARAM, LPARAM l, bool&) -> LRESULT {
      if (m != WM_ENTERIDLE) return 0;
      HWND d = reinterpret_cast<HWND>(l);
      if (Next < Steps.size())
        Steps[Next++](d);
      else
        PostMessage(d, WM_CLOSE, 0, 0);
      return 0;
    };
  }
  bool AllRan() const { return Next == Steps.size(); }
};

constexpr const char* kParentClass = "ZTestControlParent";

// The screen, clock and fonts every control test starts from; a visible,
// active top-level parent for the controls.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallTestClock();
    headless::ResetScreen();
    FSavedDisplay = GetDisplaySettings();
    TDisplaySettings fixed = FSavedDisplay;
    fixed.FixedMetricFonts = true;
    SetDisplaySettings(fixed);
    InitControls();
    WNDCLASS wc;
    wc.lpfnWndProc = ParentProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(COLOR_BTNFACE + 1));
    wc.lpszClassName = kParentClass;
    RegisterClass(&wc);
    ParentLog() = TParentLog{};
    FParent = CreateWindowEx(0, kParentClass, "Parent", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300,
                             nullptr, nullptr, nullptr, nullptr);
    SetActiveWindow(FParent);
  }
  void TearDown() override {
    ParentLog().Handler = nullptr;
    if (IsWindow(FParent)) DestroyWindow(FParent);
    Pump();
    ParentLog() = TParentLog{};
    SetDisplaySettings(FSavedDisplay);
    UninstallTestClock();
  }
  static void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  HWND Child(const char* cls, const char* text, DWORD style, TRect r, int id) {
    return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.Left, r.Top, r.Width(),
                          r.Height(), FParent, reinterpret_cast<HMENU>(intptr_t(id)), nullptr,
                          nullptr);
  }
  // Screen coordinates of a point of a window's client area.
  static POINT ScreenOf(HWND h, int x, int y) {
    POINT p{x, y};
    ClientToScreen(h, &p);
    return p;
  }
  static void ClickAt(HWND h, int x, int y) {
    POINT p = ScreenOf(h, x, y);
    headless::InjectClick(p.X, p.Y);
    Pump();
  }
  HWND FParent = nullptr;
  TDisplaySettings FSavedDisplay;
};

}  // namespace plat::testing
