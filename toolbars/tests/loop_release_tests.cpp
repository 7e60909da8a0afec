// The framework's drag and menu loops (moving a bar, tearing a menu off,
// dragging a command while customising, a floating bar's close button and
// a popup menu) with the form that holds them released from inside the
// loop: the loop ends, touches nothing of what went (the sanitizer build
// proves it), gives the capture back and leaves the other forms working.
// The bar of a dragged command deleted during the drag, and a closed bar
// whose OnBarVisibleChange frees it or its form.
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"
#include "testing/ui/ui_test_kit.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_popup_menu.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/tests/drag_script.h"
#include "toolbars/tests/toolbar_layout_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

class LoopReleaseTest : public TToolbarLayoutFixture {
 protected:
  void TearDown() override {
    if (GetAsyncKeyState(VK_LBUTTON) < 0) headless::InjectButton(0, false);
    ReleaseCapture();
    TToolbarLayoutFixture::TearDown();
  }

  static TRect ScreenRect(TWinControl* Control) {
    TRect R;
    GetWindowRect(Control->GetHandle(), &R);
    return R;
  }
};

TEST_F(LoopReleaseTest, ReleasingTheFormFromInsideEachLoopEndsItTouchingNothingThatWent) {
  enum TLoop { lpMove, lpDetach, lpCustomize, lpCloseButton, lpPopup };
  const struct {
    const char* Name;
    TLoop Loop;
  } Cases[] = {
      {"moving a bar", lpMove},
      {"tearing a menu off", lpDetach},
      {"dragging a command while customising", lpCustomize},
      {"a floating bar's close button", lpCloseButton},
      {"a popup menu", lpPopup},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Apart from the press before: no double click.
    AdvanceTestClock(1000);
    TEditorBarsForm* Form = MakeEditorForm();
    ForgetForm(Form);  // the release frees it
    TcbBarManager* Manager = GetBarManagerByForm(Form);
    ASSERT_NE(Manager, nullptr);
    TcbBar* Tool = Manager->BarByCaption("Toolbar");
    ASSERT_NE(Tool, nullptr);
    const Integer Managers = BarManagers->GetCount();
    bool InLoop = false;
    auto Release = [&](std::function<bool()> Running) -> TDragScript::TStep {
      return [&, Running] {
        InLoop = Running();
        Form->Release();
        return DWORD(0);
      };
    };
    const TPoint Away = Form->ClientToScreen(TPoint{260, 220});
    switch (Case.Loop) {
      case lpMove: {
        const TRect W = ScreenRect(Tool->GetControl());
        TDragScript Script({MoveTo(Away), Release([&] { return Manager->GetBars()->GetMoving(); })});
        PressAndRun(TPoint{W.Left + 3, W.Top + W.Height() / 2}, Script);
        break;
      }
      case lpDetach: {
        auto* File = dynamic_cast<TcbBarSubItem*>(Manager->ItemByName("subFile"));
        ASSERT_NE(File, nullptr);
        File->SetDetachable(true);
        File->SetDetachingBar(Tool->GetIndex());
        const TOpenedMenu Opened = OpenFirstMenuAtItsCaption(Manager->GetMainMenuBar()->GetControl());
        ASSERT_NE(Opened.Menu, nullptr);
        TDragScript Script({MoveTo(Away), Release([&] { return Manager->GetDetaching() && Tool->GetVisible(); })});
        PressAndRun(Opened.Caption, Script);
        break;
      }
      case lpCustomize: {
        Manager->SetCanCustomize(true);
        Tool->SetAllowCustomizing(true);
        Manager->SetCustomizing(true);
        TUITest::RunUntilIdle();
        TcbBarItemLink* Link = Tool->GetItemLinks()->ShownItems(0);
        const TRect R = Link->GetItemRect();
        const TPoint At = Tool->GetControl()->ClientToScreen(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
        TDragScript Script({MoveTo(TPoint{At.X + 30, At.Y + 40}), MoveTo(Away),
                            Release([&] { return Manager->GetDragging(); })});
        PressAndRun(At, Script);
        break;
      }
      case lpCloseButton: {
        Tool->SetAllowClose(true);
        Tool->SetDockingStyle(dsNone);
        TUITest::RunUntilIdle();
        TcbBarControl* Window = Tool->GetControl();
        ASSERT_NE(Window, nullptr);
        ASSERT_TRUE(Window->CloseButtonShown());
        TDragScript Script({Release([&] { return Window->GetCloseButtonState() == 2; })});
        Script.Start();
        SendMessage(Window->GetHandle(), WM_NCLBUTTONDOWN, HTCLOSE, 0);
        TUITest::RunUntilIdle();
        break;
      }
      case lpPopup: {
        auto* Popup = new TcbBarPopupMenu(Form);
        Popup->GetItemLinks()->Add()->SetItem(Manager->ItemByName("btnNew"));
        TDragScript Script({Release([&] { return Popup->GetSubMenuControl() != nullptr; })});
        Script.Start();
        Popup->Popup(Away.X, Away.Y);
        TUITest::RunUntilIdle();
        break;
      }
    }
    EXPECT_TRUE(InLoop);
    EXPECT_EQ(BarManagers->GetCount(), Managers - 1);  // the form went with its manager
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(ActiveBarControl(), nullptr);
    if (HasFailure()) break;
  }
  // The fixture's own form still works: its manager made a bar.
  EXPECT_NE(FManager->GetBars()->Add(), nullptr);
}

// A bar deleted while one of its commands, from its middle and after a
// separator, is dragged while customising: the links go without reading
// the ones already freed, the drag goes on with the command (which still
// lives) to the button's release, and the form and its manager go on.
TEST_F(LoopReleaseTest, DeletingTheBarOfADraggedCommandTouchesNothingThatWent) {
  TEditorBarsForm* Form = MakeEditorForm();
  TcbBarManager* Manager = GetBarManagerByForm(Form);
  ASSERT_NE(Manager, nullptr);
  TcbBar* Tool = Manager->BarByCaption("Toolbar");
  ASSERT_NE(Tool, nullptr);
  ASSERT_GE(Tool->GetItemLinks()->VisibleItemCount(), 3);
  const Integer Bars = Manager->GetBars()->GetCount();
  Manager->SetCanCustomize(true);
  Tool->SetAllowCustomizing(true);
  Manager->SetCustomizing(true);
  TUITest::RunUntilIdle();
  TcbBarItemLink* Link = Tool->GetItemLinks()->ShownItems(1);
  Link->SetBeginGroup(true);
  TUITest::RunUntilIdle();
  const TRect R = Link->GetItemRect();
  const TPoint At = Tool->GetControl()->ClientToScreen(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2});
  bool InDrag = false;
  TDragScript Script({MoveTo(TPoint{At.X + 30, At.Y + 40}), MoveTo(Form->ClientToScreen(TPoint{260, 220})),
                      [&] {
                        InDrag = Manager->GetDragging() && Manager->GetDraggingItemLink() == Link;
                        delete Tool;
                        return DWORD(0);
                      },
                      [] {
                        headless::InjectButton(0, false);
                        return DWORD(0);
                      }});
  PressAndRun(At, Script);
  EXPECT_TRUE(InDrag);
  EXPECT_FALSE(Manager->GetDragging());
  EXPECT_EQ(Manager->GetDraggingItemLink(), nullptr);
  EXPECT_EQ(Manager->GetBars()->GetCount(), Bars - 1);
  EXPECT_EQ(GetCapture(), nullptr);
  Manager->SetCustomizing(false);
  EXPECT_EQ(ActiveBarControl(), nullptr);
  // The manager goes on: a new bar shows.
  TcbBar* Made = Manager->GetBars()->Add();
  Made->SetVisible(true);
  TUITest::RunUntilIdle();
  EXPECT_NE(Made->GetControl(), nullptr);
}

// A floating bar closed by its close button, whose OnBarVisibleChange frees
// the bar or the whole form: the closing goes no further (OnBarClose is not
// told of a bar already freed) and nothing that went is touched.
TEST_F(LoopReleaseTest, AnOnBarVisibleChangeThatFreesTheClosedBarOrTheFormEndsTheClosing) {
  for (bool FreeForm : {false, true}) {
    SCOPED_TRACE(FreeForm ? "the form" : "the bar");
    AdvanceTestClock(1000);
    TEditorBarsForm* Form = MakeEditorForm();
    TcbBarManager* Manager = GetBarManagerByForm(Form);
    TcbBar* Tool = Manager->BarByCaption("Toolbar");
    ASSERT_NE(Tool, nullptr);
    Tool->SetAllowClose(true);
    Tool->SetDockingStyle(dsNone);
    TUITest::RunUntilIdle();
    TcbBarControl* Window = Tool->GetControl();
    ASSERT_NE(Window, nullptr);
    ASSERT_TRUE(Window->CloseButtonShown());
    std::vector<std::string> Told;
    Manager->OnBarVisibleChange = [&, Form, Tool](TcbBarManager*, TcbBar*) {
      Told.push_back("visible");
      if (FreeForm) {
        ForgetForm(Form);
        delete Form;
      } else {
        delete Tool;
      }
    };
    Manager->OnBarClose = [&](TcbBarManager*, TcbBar*) { Told.push_back("close"); };
    TDragScript Script({[] {
      headless::InjectButton(0, false);
      return DWORD(0);
    }});
    Script.Start();
    SendMessage(Window->GetHandle(), WM_NCLBUTTONDOWN, HTCLOSE, 0);
    TUITest::RunUntilIdle();
    EXPECT_EQ(Told, std::vector<std::string>{"visible"});
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(ActiveBarControl(), nullptr);
    if (!FreeForm) {
      EXPECT_EQ(Manager->BarByCaption("Toolbar"), nullptr);
      Manager->OnBarVisibleChange = nullptr;
    }
  }
}

}  // namespace
}  // namespace toolbars::testing
