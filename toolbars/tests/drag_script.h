// Shared by the tests of the framework's drag and menu loops: a script of
// steps run one after the other from inside whatever loop takes the
// messages, a press that runs one, and the main menu's first menu opened
// with the cursor on its caption (where a detachable menu is torn off).
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"
#include "testing/ui/ui_test_kit.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_sub_item.h"

namespace toolbars::testing {

// Each step's input lands in the queue before the next step, which
// therefore sees what the loop made of it. A step that returns a rest moves
// the test clock that far before the next one.
class TDragScript {
 public:
  using TStep = std::function<plat::DWORD()>;

  explicit TDragScript(std::vector<TStep> Steps) : FSteps(std::move(Steps)) {
    plat::WNDCLASS Class{};
    Class.lpfnWndProc = &Proc;
    Class.lpszClassName = "ZTestDragScript";
    plat::RegisterClass(&Class);
    FWnd = plat::CreateWindowEx(0, "ZTestDragScript", "", plat::WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                nullptr);
    plat::SetWindowLongPtr(FWnd, plat::GWLP_USERDATA, reinterpret_cast<plat::LONG_PTR>(this));
  }
  ~TDragScript() { plat::DestroyWindow(FWnd); }
  TDragScript(const TDragScript&) = delete;
  TDragScript& operator=(const TDragScript&) = delete;
  // The first step runs when the loop takes its first message.
  void Start() { plat::PostMessage(FWnd, kScriptStep, 0, 0); }
  size_t StepsRun() const { return FNext; }

 private:
  static constexpr plat::UINT kScriptStep = plat::WM_APP + 7;
  static constexpr plat::UINT_PTR kRestTimer = 1;

  static plat::LRESULT Proc(plat::HWND Wnd, plat::UINT Msg, plat::WPARAM WParam, plat::LPARAM LParam) {
    auto* Self = reinterpret_cast<TDragScript*>(plat::GetWindowLongPtr(Wnd, plat::GWLP_USERDATA));
    if (Self != nullptr && (Msg == kScriptStep || (Msg == plat::WM_TIMER && WParam == kRestTimer))) {
      if (Msg == plat::WM_TIMER) plat::KillTimer(Wnd, kRestTimer);
      Self->RunStep();
      return 0;
    }
    return plat::DefWindowProc(Wnd, Msg, WParam, LParam);
  }
  void RunStep() {
    if (FNext >= FSteps.size()) return;
    const plat::DWORD Rest = FSteps[FNext++]();
    if (FNext >= FSteps.size()) return;
    if (Rest == 0) {
      plat::PostMessage(FWnd, kScriptStep, 0, 0);
      return;
    }
    // Timers due together fire earliest first: whatever the rest lets
    // come due runs before the next step.
    plat::SetTimer(FWnd, kRestTimer, Rest, nullptr);
    plat::AdvanceTestClock(Rest);
  }

  std::vector<TStep> FSteps;
  size_t FNext = 0;
  plat::HWND FWnd = nullptr;
};

// Presses the left button at At (a screen point) and runs Script inside the
// loop the press starts; the button comes up afterwards if no step let it.
inline void PressAndRun(TPoint At, TDragScript& Script) {
  plat::headless::InjectMouseMove(At.X, At.Y);
  plat::TUITest::RunUntilIdle();
  plat::headless::InjectButton(0, true);
  Script.Start();
  plat::TUITest::RunUntilIdle();
  if (plat::GetAsyncKeyState(plat::VK_LBUTTON) < 0) {
    plat::headless::InjectButton(0, false);
    plat::TUITest::RunUntilIdle();
  }
}

// A step that moves the cursor to P (a screen point).
inline TDragScript::TStep MoveTo(TPoint P) {
  return [P] {
    plat::headless::InjectMouseMove(P.X, P.Y);
    return plat::DWORD(0);
  };
}

struct TOpenedMenu {
  TcbBarSubItemControl* Opener = nullptr;
  TcbBarSubMenuControl* Menu = nullptr;
  TPoint Caption{};
};

// Opens the first menu of MenuBar with a click on its title and rests the
// cursor on the menu's caption.
inline TOpenedMenu OpenFirstMenuAtItsCaption(TcbBarControl* MenuBar) {
  TOpenedMenu Opened;
  TcbBarItemLink* Title = MenuBar->GetItemLinks()->ShownItems(0);
  Opened.Opener = dynamic_cast<TcbBarSubItemControl*>(Title->GetControl());
  if (Opened.Opener == nullptr) return Opened;
  const TRect R = Title->GetItemRect();
  plat::TUITest::ClickAt(MenuBar, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  Opened.Menu = Opened.Opener->GetSubMenuControl();
  if (Opened.Menu == nullptr) return Opened;
  TRect M;
  plat::GetWindowRect(Opened.Menu->GetHandle(), &M);
  Opened.Caption = TPoint{M.Left + M.Width() / 2, M.Top + 4};
  plat::headless::InjectMouseMove(Opened.Caption.X, Opened.Caption.Y);
  plat::TUITest::RunUntilIdle();
  return Opened;
}

}  // namespace toolbars::testing
