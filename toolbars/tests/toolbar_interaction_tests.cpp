// The toolbar window's own interaction: the floating close button's
// capture loop, the mark's states and leave timer, floating bars kept on
// the work area, which mouse moves a docked bar ignores and the clicks it
// still runs while another form is active, where a
// customising drop lands, and keyboard mode over plain commands.
#include <climits>
#include <string>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"
#include "testing/ui/ui_test_kit.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_system.h"
#include "toolbars/tests/toolbar_layout_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

// Tests the toolbar window's own mouse, keyboard and positioning behaviour by sending it messages
// directly and reading its state. Floating adds a bar at a fixed floating place with the given
// boxes and drains the queue so its window exists before the test uses it. ClientParam turns an
// offset inside the window rectangle into the client-coordinate lParam that mouse messages carry.
// The close-button test posts its mouse messages first and only then sends the message that starts
// the modal loop, so the loop finds them already queued.
class ToolbarInteractionTest : public TToolbarLayoutFixture {
 protected:
  TcbBar* Floating(const std::vector<TBox>& Items, Integer ClientWidth = 200) {
    TcbBar* Bar = FManager->GetBars()->Add();
    Bar->SetCaption("Float");
    AddBoxes(Bar->GetItemLinks(), Items);
    // Placed at 300, 200 with the given client width and no docking, so the bar shows as a
    // floating window.
    Bar->SetFloatLeft(300);
    Bar->SetFloatTop(200);
    Bar->SetFloatClientWidth(ClientWidth);
    Bar->SetDockingStyle(dsNone);
    Bar->SetVisible(true);
    TUITest::RunUntilIdle();
    return Bar;
  }
  // A client point of Window for a point of its window rectangle.
  static LPARAM ClientParam(TcbBarControl* Window, TPoint InWindow) {
    TRect W;
    GetWindowRect(Window->GetHandle(), &W);
    // The window rectangle is in screen coordinates, so adding the offset gives a screen point
    // that ScreenToClient then converts.
    POINT P{W.Left + InWindow.X, W.Top + InWindow.Y};
    ScreenToClient(Window->GetHandle(), &P);
    // MAKELPARAM packs X in the low word and Y in the high word, each cut to 16 bits.
    return MAKELPARAM(P.X, P.Y);
  }
};

TEST_F(ToolbarInteractionTest, CloseButtonClosesOnlyWhenReleasedOverIt) {
  std::vector<std::string> Closed;
  FManager->OnBarClose = [&](TObject*, TcbBar* Bar) { Closed.push_back(Bar->GetCaption()); };
  const struct {
    const char* Name;
    std::vector<bool> Moves;  // over the button or not, in turn
    bool Closes;
  } Cases[] = {
      {"press, release", {}, true},
      {"press, out, release", {false}, false},
      {"press, out, back, release", {false, true}, true},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Closed.clear();
    TcbBar* Bar = Floating({{22, 22}, {22, 22}});
    TcbBarControl* Window = Bar->GetControl();
    ASSERT_TRUE(Window->CloseButtonShown());
    const TRect Close = Window->GetCloseButtonRect();
    const TPoint Over{(Close.Left + Close.Right) / 2, (Close.Top + Close.Bottom) / 2};
    // Twenty pixels left of the button and ten below it, so outside.
    const TPoint Away{Close.Left - 20, Close.Bottom + 10};
    // Queued before the press: the close button's loop, started by the send below, reads the moves
    // in order and ends at this button-up.
    for (bool In : Case.Moves)
      PostMessage(Window->GetHandle(), WM_MOUSEMOVE, 0, ClientParam(Window, In ? Over : Away));
    PostMessage(Window->GetHandle(), WM_LBUTTONUP, 0, ClientParam(Window, Over));
    TRect W;
    GetWindowRect(Window->GetHandle(), &W);
    // Sent, not posted, so the loop has run and returned before the checks; this lParam is in
    // screen coordinates, as for non-client messages.
    SendMessage(Window->GetHandle(), WM_NCLBUTTONDOWN, HTCLOSE, MAKELPARAM(W.Left + Over.X, W.Top + Over.Y));
    // However the loop ends, capture is released and the button state is back to 0.
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Bar->GetVisible(), !Case.Closes);
    EXPECT_EQ(Closed, Case.Closes ? std::vector<std::string>{"Float"} : std::vector<std::string>{});
    if (Bar->GetControl() != nullptr) {
      EXPECT_EQ(Bar->GetControl()->GetCloseButtonState(), 0);
    }
    delete Bar;
  }
  // A quit asked for inside the loop ends it and is asked for again.
  TcbBar* Bar = Floating({{22, 22}});
  TcbBarControl* Window = Bar->GetControl();
  // The quit is queued before the loop starts; the loop takes it, stops without closing the bar
  // and posts it again with the same code, which the peek below finds.
  PostQuitMessage(7);
  SendMessage(Window->GetHandle(), WM_NCLBUTTONDOWN, HTCLOSE, 0);
  EXPECT_TRUE(Bar->GetVisible());
  EXPECT_EQ(GetCapture(), nullptr);
  MSG Msg;
  ASSERT_TRUE(PeekMessage(&Msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(Msg.wParam, 7u);
}

TEST_F(ToolbarInteractionTest, MarkTurnsHotDropsAndCoolsWhenLeft) {
  FManager->SetStyle(bmsEnhanced);
  TcbBar* Bar = DockBar(dsTop, {{22, 22}, {22, 22}}, 0);
  Bar->SetShowMark(true);
  TUITest::RunUntilIdle();
  TcbBarControl* Window = Bar->GetControl();
  ASSERT_TRUE(Window->MarkExists());
  const TRect Mark = Window->GetMarkRect();
  const TPoint OnMark{(Mark.Left + Mark.Right) / 2, (Mark.Top + Mark.Bottom) / 2};
  TUITest::MouseMove(Window, OnMark.X, OnMark.Y);
  // Hovering makes the mark hot (1); moving to 5, 5, off the mark, returns it to 0.
  EXPECT_EQ(Window->GetMarkState(), 1);
  TUITest::MouseMove(Window, 5, 5);
  EXPECT_EQ(Window->GetMarkState(), 0);
  // A press drops it; a second press makes it hot again.
  Window->CheckMarkClick(OnMark);
  EXPECT_EQ(Window->GetMarkState(), 2);
  Window->CheckMarkClick(OnMark);
  EXPECT_EQ(Window->GetMarkState(), 1);
  Window->SetMarkState(0);
  // The standard look's mark is no button.
  FManager->SetStyle(bmsStandard);
  Window->CheckMarkClick(OnMark);
  EXPECT_EQ(Window->GetMarkState(), 0);
  delete Bar;

  // A floating bar's hot mark cools 50 ms after the cursor leaves it.
  FManager->SetStyle(bmsEnhanced);
  TcbBar* Float = Floating({{22, 22}, {22, 22}});
  TcbBarControl* FloatWindow = Float->GetControl();
  FloatWindow->SetMarkState(1);
  EXPECT_EQ(FloatWindow->GetMarkState(), 1);
  // The cursor is put far from the bar and the clock moved 60 ms, past the 50 ms the leave timer
  // waits.
  SetCursorPos(10, 10);
  AdvanceTestClock(60);
  TUITest::RunUntilIdle();
  EXPECT_EQ(FloatWindow->GetMarkState(), 0);
}

TEST_F(ToolbarInteractionTest, FloatingBarsComeBackToTheWorkArea) {
  TcbBar* Bar = Floating({{22, 22}, {22, 22}});
  TcbBarControl* Window = Bar->GetControl();
  // The cursor is set and the work area read at the same point, giving the rectangle the expected
  // positions are built on.
  SetCursorPos(400, 300);
  const TRect Area = GetWorkAreaAt(TPoint{400, 300});
  const Integer W = Window->GetWidth(), H = Window->GetHeight();
  const struct {
    const char* Name;
    TPoint To, Expected;
  } Cases[] = {
      {"inside", {100, 100}, {100, 100}},
      {"half past the left", {Area.Left - W / 2, 100}, {Area.Left - W / 2, 100}},
      {"past the left", {Area.Left - W - 5, 100}, {Area.Left, 100}},
      {"past the top", {100, Area.Top - H - 5}, {100, Area.Top}},
      {"past the right", {Area.Right + 5, 100}, {Area.Right - W, 100}},
      {"past the bottom", {100, Area.Bottom + 3}, {100, Area.Bottom - H}},
      {"past two edges", {Area.Left - W - 5, Area.Bottom + 3}, {Area.Left, Area.Bottom - H}},
      {"at the largest place", {INT_MAX, INT_MAX}, {Area.Right - W, Area.Bottom - H}},
      {"at the smallest place", {INT_MIN, INT_MIN}, {Area.Left, Area.Top}},
  };
  // A bar may hang half off an edge, but moved wholly past one it is put back flush: W + 5 left of
  // Area.Left lands at Area.Left, past the right lands at Area.Right - W. INT_MAX and INT_MIN
  // clamp to the far and near corners.
  for (const auto& Case : Cases) {
    // SWP_NOSIZE keeps the size, so only the position the bar ends up at is compared.
    SetWindowPos(Window->GetHandle(), nullptr, Case.To.X, Case.To.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    TRect R;
    GetWindowRect(Window->GetHandle(), &R);
    EXPECT_EQ((TPoint{R.Left, R.Top}), Case.Expected) << Case.Name;
  }
}

TEST_F(ToolbarInteractionTest, DockedBarIgnoresMovesWhileItsFormIsInactive) {
  TcbBar* Docked = DockBar(dsTop, {{22, 22}}, 0);
  TcbBar* Float = Floating({{22, 22}});
  TcbBarControl* Window = Docked->GetControl();
  const TPoint Somewhere{1, 1};
  SetActiveWindow(FForm->GetHandle());
  // With the bar's own form active, moves are tracked.
  EXPECT_FALSE(Window->IgnoreMouseMove(Somewhere));
  // The active window is a bar of the same manager.
  SetActiveWindow(Float->GetControl()->GetHandle());
  EXPECT_FALSE(Window->IgnoreMouseMove(Somewhere));
  // Another form.
  TForm* Other = MakeForm("Other");
  Other->Show();
  SetActiveWindow(Other->GetHandle());
  // With an unrelated form active the docked bar ignores moves, while the floating bar still
  // tracks them.
  EXPECT_TRUE(Window->IgnoreMouseMove(Somewhere));
  EXPECT_FALSE(Float->GetControl()->IgnoreMouseMove(Somewhere));
}

TEST_F(ToolbarInteractionTest, DockedBarRunsEveryClickWhileAnotherFormIsActive) {
  auto* Button = new TcbBarButton(FForm);
  Button->SetCaption("Go");
  int Runs = 0;
  Button->OnClick = [&Runs](TObject*) { ++Runs; };
  TcbBar* Docked = FManager->GetBars()->Add();
  Docked->GetItemLinks()->Add()->SetItem(Button);
  Docked->SetDockingStyle(dsTop);
  Docked->SetVisible(true);
  TUITest::RunUntilIdle();
  TcbBarControl* Window = Docked->GetControl();
  TcbBarItemControl* Control = Docked->GetItemLinks()->GetItem(0)->GetControl();
  ASSERT_NE(Control, nullptr);
  const TRect R = Window->GetItemRect(Control);
  ASSERT_GT(R.Width(), 0);
  const Integer X = (R.Left + R.Right) / 2, Y = (R.Top + R.Bottom) / 2;
  TForm* Other = MakeForm("Other");
  // Placed away from the bar so activating it cannot cover the clicks.
  Other->SetBounds(500, 400, 100, 100);
  Other->Show();
  SetActiveWindow(Other->GetHandle());
  TUITest::RunUntilIdle();
  ASSERT_EQ(GetActiveWindow(), Other->GetHandle());
  // Two clicks in quick succession: the second comes as a double click
  // while the bar, tracking no moves for an inactive form, has nothing
  // selected.
  TUITest::MouseMove(Window, X, Y);
  TUITest::ClickAt(Window, X, Y);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Runs, 1);
  TUITest::ClickAt(Window, X, Y);
  TUITest::RunUntilIdle();
  // The second click, arriving as a double click, still runs the command, making 2.
  EXPECT_EQ(Runs, 2);
  // The toolbar does not take activation from the other form.
  EXPECT_EQ(GetActiveWindow(), Other->GetHandle());
}

TEST_F(ToolbarInteractionTest, DropPlaceIsTheLineEndFound) {
  FManager->SetCustomizing(true);
  const struct {
    const char* Name;
    std::vector<TBox> Items;
    TPoint At;
    Integer Found;  // shown index, -1 for none
    bool BeforeHalf;
  } Cases[] = {
      // [A] then [B C]: above C, right of A.
      {"above a line end", {{30, 22}, {40, 22, true}, {40, 22}}, {60, 10}, 2, true},
      {"over an item's first half", {{30, 22}, {40, 22, true}, {40, 22}}, {10, 10}, 0, true},
      {"one link, beside it", {{30, 22}}, {45, 10}, -1, false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TcbBar* Bar = Floating(Case.Items, 80);
    TcbBarControl* Window = Bar->GetControl();
    Window->SetClientWidth(80);
    Window->SetClientHeight(50);
    TPoint Size{0, 0};
    // CalcWrap lays the boxes out in lines at width 80 before ItemAtPosEx is asked.
    Window->CalcWrap(false, 80, Size);
    bool Outside = false, Vertical = false, Before = false;
    // At 60, 10 the point is on the first line right of A, which is 30 wide, and over C on the
    // line below, so C, shown index 2, is found with Before set; a lone link with the point beside
    // it finds nothing and leaves Before false.
    TcbBarItemControl* Found = Window->ItemAtPosEx(Case.At, Outside, Vertical, Before);
    TcbBarItemLinks* Links = Window->GetItemLinks();
    EXPECT_EQ(Found, Case.Found < 0 ? nullptr : Links->ShownItems(Case.Found)->GetControl());
    EXPECT_EQ(Before, Case.BeforeHalf);
    delete Bar;
  }
  // Switched off again so the manager leaves the test in its normal mode.
  FManager->SetCustomizing(false);
}

TEST_F(ToolbarInteractionTest, KeyboardModeSelectsTheFirstCommandAndEscapeLeavesIt) {
  TcbBar* Bar = DockBar(dsTop, {{22, 22}, {22, 22}}, 0);
  TcbBarControl* Window = Bar->GetControl();
  // The focused form's handle is kept so the end can check that Escape gives focus back to it.
  HWND Saved = FForm->GetHandle();
  ::plat::SetFocus(Saved);
  // With null, keyboard mode starts with the first command selected and this bar registered as the
  // manager's keyboard bar.
  Window->BeginKeyboardMode(nullptr);
  EXPECT_EQ(FManager->GetKeyboardBarControl(), Window);
  EXPECT_TRUE(Window->GetIsActive());
  ASSERT_NE(Window->GetSelectedControl(), nullptr);
  EXPECT_EQ(Window->GetSelectedControl()->GetLink(), Window->GetItemLinks()->GetItem(0));
  // The right arrow moves the selection to the next command.
  SendMessage(Window->GetHandle(), WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(Window->GetSelectedControl()->GetLink(), Window->GetItemLinks()->GetItem(1));
  // Escape ends the mode: the manager forgets the bar, nothing stays selected and focus returns to
  // the saved handle.
  SendMessage(Window->GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(FManager->GetKeyboardBarControl(), nullptr);
  EXPECT_FALSE(Window->GetIsActive());
  EXPECT_EQ(Window->GetSelectedControl(), nullptr);
  EXPECT_EQ(GetFocus(), Saved);
}

}  // namespace
}  // namespace toolbars::testing
