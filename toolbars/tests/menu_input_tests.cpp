// What a menu window does with the mouse and the keys on its own: the
// scroll arrows of a menu taller than the screen (one command every 80 ms
// while hovered, stopping as soon as the mouse leaves), keyboard selection
// scrolling into view, Enter running the selection, Escape closing a popup
// menu, Right and Left into and out of a sub-menu, and the detach caption's
// hot state.
#include <string>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/user/backends/headless/headless.h"
#include "testing/golden.h"
#include "toolbars/bar_registry.h"
#include "toolbars/tests/menu_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

class MenuInputTest : public TMenuFixture {
 protected:
  static void Wait(uint64_t Milliseconds) {
    AdvanceTestClock(Milliseconds);
    TUITest::RunUntilIdle();
  }
  TcbBarSubMenuControl* OpenTallMenu() {
    EXPECT_TRUE(headless::SetMonitors({{{0, 0, 640, 200}, {0, 0, 640, 200}, true}}));
    std::vector<std::string> Captions;
    for (int i = 0; i < 30; ++i) Captions.push_back("Command " + std::to_string(i));
    FLinks = MakeSubItem("&Long", Captions)->GetItemLinks();
    return Open(FLinks, {100, 10});
  }
  static TPoint Centre(const TRect& R) { return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }

  TcbBarItemLinks* FLinks = nullptr;
};

TEST_F(MenuInputTest, HoveringAnArrowScrollsEvery80MsUntilTheMouseLeavesIt) {
  TcbBarSubMenuControl* Menu = OpenTallMenu();
  ASSERT_TRUE(Menu->HasDownArrow());
  ASSERT_FALSE(Menu->HasUpArrow());
  const Integer Fit = Menu->FittingCount();
  TPoint P = Centre(Menu->GetDownArrowRect());
  TUITest::MouseMove(Menu, P.X, P.Y);
  EXPECT_EQ(Menu->GetScrollOffset(), 0);
  EXPECT_EQ(Selected(Menu), "");
  Wait(79);
  EXPECT_EQ(Menu->GetScrollOffset(), 0);
  Wait(1);
  EXPECT_EQ(Menu->GetScrollOffset(), 1);
  EXPECT_TRUE(Menu->HasUpArrow());  // only after scrolling
  for (int i = 0; i < 3; ++i) Wait(80);
  EXPECT_EQ(Menu->GetScrollOffset(), 4);
  // Off the arrow: it stops at once.
  const TRect Row = FLinks->ShownItems(6)->GetItemRect();
  TUITest::MouseMove(Menu, Row.Left + 5, Row.Top + 2);
  Wait(400);
  EXPECT_EQ(Menu->GetScrollOffset(), 4);
  EXPECT_EQ(Selected(Menu), "Command 6");
  // The up arrow scrolls back.
  P = Centre(Menu->GetUpArrowRect());
  TUITest::MouseMove(Menu, P.X, P.Y);
  Wait(80);
  EXPECT_EQ(Menu->GetScrollOffset(), 3);
  TUITest::MouseMove(Menu, Row.Left + 5, Row.Top + 2);
  // To the end: the down arrow goes once the last command shows.
  P = Centre(Menu->GetDownArrowRect());
  TUITest::MouseMove(Menu, P.X, P.Y);
  for (int i = 0; i < 40 && Menu->HasDownArrow(); ++i) Wait(80);
  EXPECT_FALSE(Menu->HasDownArrow());
  EXPECT_EQ(Menu->GetScrollOffset() + Menu->FittingCount(), 30);
  EXPECT_GT(Fit, 3);
  Menu->CloseMenu();
}

TEST_F(MenuInputTest, KeyboardSelectionScrollsIntoView) {
  TcbBarSubMenuControl* Menu = OpenTallMenu();
  const struct {
    Word Key;
    std::string Selected;
  } Steps[] = {{VK_HOME, "Command 0"}, {VK_END, "Command 29"}, {VK_DOWN, "Command 0"}, {VK_UP, "Command 29"},
               {VK_HOME, "Command 0"}, {VK_UP, "Command 29"}, {VK_UP, "Command 28"}};
  for (const auto& Step : Steps) {
    Key(Menu, Step.Key);
    EXPECT_EQ(Selected(Menu), Step.Selected) << Step.Key;
    // The selection has its row: not under an arrow, inside the window.
    const TRect R = Menu->GetSelectedControl()->GetLink()->GetItemRect();
    EXPECT_GT(R.Height(), 0) << Step.Selected;
    TRect Client;
    GetClientRect(Menu->GetHandle(), &Client);
    EXPECT_LE(R.Bottom, Client.Bottom) << Step.Selected;
  }
  // Walking down one by one scrolls one command at a time.
  Key(Menu, VK_HOME);
  Integer Offset = Menu->GetScrollOffset();
  for (int i = 0; i < 15; ++i) {
    Key(Menu, VK_DOWN);
    EXPECT_LE(Menu->GetScrollOffset() - Offset, 1) << i;
    Offset = Menu->GetScrollOffset();
  }
  EXPECT_GT(Offset, 0);
  Menu->CloseMenu();
}

TEST_F(MenuInputTest, EnterRunsTheSelectionAndEscapeClosesAPopup) {
  TcbBarSubItem* Item = MakeSubItem("&Frame", {"&Insert", "&Delete"});
  TcbBarSubMenuControl* Menu = Open(Item->GetItemLinks(), {100, 100});
  Key(Menu, VK_DOWN);
  Key(Menu, VK_DOWN);
  Key(Menu, VK_RETURN);
  EXPECT_EQ(FClicked, (std::vector<std::string>{"&Delete"}));
  EXPECT_EQ(Item->GetItemLinks()->GetBarControl(), nullptr);
  Menu = Open(Item->GetItemLinks(), {100, 100});
  Key(Menu, VK_ESCAPE);
  EXPECT_EQ(Item->GetItemLinks()->GetBarControl(), nullptr);
  EXPECT_EQ(ActiveBarControl(), nullptr);
  EXPECT_EQ(FClicked.size(), 1u);
}

TEST_F(MenuInputTest, RightOpensASubMenuAndLeftGoesBackOneLevel) {
  TcbBarSubItem* Recent = MakeSubItem("&Recent", {"a.gif", "b.gif"});
  TcbBarSubItem* File = MakeSubItem("&File", {"&Open"});
  File->GetItemLinks()->Add()->SetItem(Recent);
  TcbBarSubMenuControl* Menu = Open(File->GetItemLinks(), {100, 100});
  Key(Menu, VK_END);
  ASSERT_EQ(Selected(Menu), "&Recent");
  Key(Menu, VK_RIGHT);
  auto* Sub = dynamic_cast<TcbBarSubMenuControl*>(Recent->GetItemLinks()->GetBarControl());
  ASSERT_NE(Sub, nullptr);
  EXPECT_EQ(ActiveBarControl(), Sub);
  EXPECT_EQ(Selected(Sub), "a.gif");  // opened from the keyboard
  Key(Sub, VK_LEFT);
  EXPECT_EQ(Recent->GetItemLinks()->GetBarControl(), nullptr);
  EXPECT_EQ(ActiveBarControl(), Menu);
  EXPECT_EQ(Selected(Menu), "&Recent");
  Menu->CloseMenu();
}

TEST_F(MenuInputTest, TheDetachCaptionOfADetachableSubMenuTurnsHotUnderTheMouse) {
  TcbBarSubItem* Recent = MakeSubItem("&Recent", {"a.gif"});
  Recent->SetDetachable(true);
  TcbBarSubItem* File = MakeSubItem("&File", {});
  File->GetItemLinks()->Add()->SetItem(Recent);
  TcbBarSubMenuControl* Menu = Open(File->GetItemLinks(), {100, 100});
  Key(Menu, VK_HOME);
  Key(Menu, VK_RIGHT);
  auto* Sub = dynamic_cast<TcbBarSubMenuControl*>(Recent->GetItemLinks()->GetBarControl());
  ASSERT_NE(Sub, nullptr);
  ASSERT_TRUE(Sub->Detachable());
  // The caption lies above the client area and counts as client.
  TRect Window, Client;
  GetWindowRect(Sub->GetHandle(), &Window);
  GetClientRect(Sub->GetHandle(), &Client);
  EXPECT_EQ(Window.Height() - Client.Height(), 2 + Sub->DetachCaptionHeight());
  TUITest::MouseMove(Sub, 10, -4);
  EXPECT_TRUE(Sub->GetCaptionHot());
  TUITest::MouseMove(Sub, 10, 8);
  EXPECT_FALSE(Sub->GetCaptionHot());
  TUITest::MouseMove(Sub, 10, -4);
  EXPECT_TRUE(Sub->GetCaptionHot());
  TUITest::RunUntilIdle();
  EXPECT_TRUE(ztest::MatchesGolden(Sub->GetHandle(), "golden/menu_detach_caption.png"));
  SendMessage(Sub->GetHandle(), WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(Sub->GetCaptionHot());
  Menu->CloseMenu();
}

}  // namespace
}  // namespace toolbars::testing
