// Sub-menu items and their control on a test menu bar and in menus:
// pressing an open title, keyboard opening with the first command
// selected, the 400 ms hover in menus, sizes on toolbars and the main-menu
// bar, and the detaching bar's index. The editor's own bars are in
// main_menu_tests.cpp.
#include <string>
#include <vector>

#include "platform/rtl/clock.h"
#include "toolbars/bar.h"
#include "toolbars/tests/bar_window_support.h"
#include "toolbars/tests/menu_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

// Tests sub-menu items on a test menu bar and in plain menus, driving them through their controls
// and a test clock rather than real time. MakeMenuBar builds a fresh main-menu bar on the
// fixture's manager, records the titles' events into FEvents and lays the window out before
// returning it. MenuOf reports an open sub-menu by its window and gives null when it is closed.
// Wait advances the test clock and then drains the queue, so timers that fell due have run before
// the next check.
class SubItemTest : public TMenuFixture {
 protected:
  // The main-menu bar of the form: "&File" and "&Edit" titles, laid out by
  // their own sizes, the window in drop-down mode.
  TTestToolbar* MakeMenuBar() {
    // Each call adds a new bar, so the loop in the first test gets one per style.
    FBar = FManager->GetBars()->Add();
    FBar->SetIsMainMenu(true);
    FFile = MakeSubItem("&File", {"&Open...", "&Save"});
    FFile->GetItemLinks()->GetItem(0)->GetItem()->SetTag(102);
    FEdit = MakeSubItem("&Edit", {"&Undo", "&Copy"});
    for (TcbBarSubItem* Item : {FFile, FEdit}) {
      FBar->GetItemLinks()->Add()->SetItem(Item);
      const std::string Name = Item->GetCaption();
      Item->OnPopup = [this, Name](TObject*) { FEvents.push_back("popup " + Name); };
      Item->OnClick = [this, Name](TObject*) { FEvents.push_back("click " + Name); };
      Item->OnCloseUp = [this, Name](TObject*) { FEvents.push_back("closeup " + Name); };
    }
    FManager->OnClickItem = [this](TcbBarManager*, TcbBarItem* Item) {
      FEvents.push_back("clickitem " + Item->GetCaption());
    };
    auto* Toolbar = new TTestToolbar(FManager, FBar);
    Toolbar->SetItemLinks(FBar->GetItemLinks());
    FBar->GetItemLinks()->SetBarControl(Toolbar);
    Toolbar->SetParent(FForm);
    Toolbar->SetBounds(0, 0, 300, 24);
    Toolbar->SetVisible(true);
    Toolbar->HandleNeeded();
    Toolbar->Measured = true;
    Toolbar->RecalcBar();
    // Drains the queue so whatever the setup posted has run before the caller looks at the bar.
    TUITest::RunUntilIdle();
    return Toolbar;
  }
  static TPoint CentreOf(TcbBarItemLinks* Links, Integer Index) {
    const TRect R = RectOf(Links, Index);
    // Integer midpoint: a rectangle 10..50 by 4..20 gives (30, 12).
    return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
  }
  static TcbBarSubMenuControl* MenuOf(TcbBarSubItem* Item) {
    // dynamic_cast gives null when the links have no bar control or one that is not a sub-menu
    // window, which the tests read as the menu being closed.
    return dynamic_cast<TcbBarSubMenuControl*>(Item->GetItemLinks()->GetBarControl());
  }
  static void Wait(uint64_t Milliseconds) {
    AdvanceTestClock(Milliseconds);
    TUITest::RunUntilIdle();
  }

  TcbBar* FBar = nullptr;
  TcbBarSubItem* FFile = nullptr;
  TcbBarSubItem* FEdit = nullptr;
  std::vector<std::string> FEvents;
};

TEST_F(SubItemTest, PressingAnOpenTitleClosesItsMenuOnlyInTheStandardStyle) {
  for (TcbBarManagerStyle Style : {bmsEnhanced, bmsStandard}) {
    FManager->SetStyle(Style);
    TTestToolbar* Toolbar = MakeMenuBar();
    TcbBarItemControl* Title = FBar->GetItemLinks()->GetItem(0)->GetControl();
    // The bar is made active, with the title key-selected and in drop-down mode, before either
    // press.
    Toolbar->SetIsActive(true);
    Toolbar->SetKeySelectedItem(Title);
    Toolbar->SetDropDownMode(true);
    Title->ControlPress(true);
    ASSERT_NE(MenuOf(FFile), nullptr);
    Title->ControlPress(true);
    // A second press on an already open title closes its menu in bmsStandard and leaves it open in
    // bmsEnhanced.
    EXPECT_EQ(MenuOf(FFile) == nullptr, Style == bmsStandard) << int(Style);
    Toolbar->HideAll();
    EXPECT_EQ(MenuOf(FFile), nullptr);
    // Deleted so the next style starts from a new bar and window.
    delete Toolbar;
  }
}

TEST_F(SubItemTest, TheKeyboardOpensAMenuWithItsFirstCommandSelectedEvenWhenDisabled) {
  TTestToolbar* Toolbar = MakeMenuBar();
  FFile->GetItemLinks()->GetItem(0)->GetItem()->SetEnabled(false);
  Toolbar->SetIsActive(true);
  Toolbar->SetDropDownMode(true);
  TcbBarItemControl* Title = FBar->GetItemLinks()->GetItem(0)->GetControl();
  Toolbar->SetKeySelectedItem(Title);
  // A key click rather than a press, so the selection that follows is not marked as made by the
  // mouse.
  Title->KeyClick(false);
  TcbBarSubMenuControl* File = MenuOf(FFile);
  ASSERT_NE(File, nullptr);
  EXPECT_EQ(Selected(File), "&Open...");
  EXPECT_FALSE(File->GetSelectedControl()->GetSelectedByMouse());
  EXPECT_TRUE(File->GetSelectedControl()->IsSelected());  // drawn selected though disabled
  Toolbar->HideAll();
}

TEST_F(SubItemTest, HoveringInAMenuOpensAndClosesAfterTheDelay) {
  TcbBarSubItem* Recent = MakeSubItem("&Recent", {"a.gif"});
  TcbBarSubItem* Export = MakeSubItem("&Export", {"PNG"});
  TcbBarSubItem* Menu = MakeSubItem("&File", {});
  for (TcbBarItem* Item : std::vector<TcbBarItem*>{Recent, Export}) Menu->GetItemLinks()->Add()->SetItem(Item);
  AddCommand(Menu->GetItemLinks(), "&Close");
  TcbBarItemLinks* Links = Menu->GetItemLinks();
  const struct {
    const char* Name;
    std::vector<std::pair<Integer, uint64_t>> Steps;  // hover a row, then wait
    bool RecentOpen, ExportOpen;
  } Cases[] = {
      {"just short of the delay", {{0, 399}}, false, false},
      {"after the delay", {{0, 400}}, true, false},
      {"moving on within the delay cancels", {{0, 300}, {1, 300}}, false, false},
      {"the second opens after its own delay", {{0, 300}, {1, 400}}, false, true},
      {"leaving an open one closes it after the delay", {{0, 400}, {2, 399}}, true, false},
      {"... and not before", {{0, 400}, {2, 400}}, false, false},
  };
  // Rows 0, 1 and 2 are Recent, Export and Close. The delay counts 400 ms from the last move: 399
  // is one short, and moving to Export after 300 restarts the count, so 300 more opens nothing
  // while 400 opens Export. Leaving an open Recent for Close keeps it for 399 ms and closes it at
  // 400.
  for (const auto& c : Cases) {
    // A new window per case at the same screen point, so the row rectangles match from case to
    // case.
    TcbBarSubMenuControl* Window = Open(Links, {100, 100});
    for (const auto& [Row, Delay] : c.Steps) {
      const TPoint P = CentreOf(Links, Row);
      TUITest::MouseMove(Window, P.X, P.Y);
      Wait(Delay);
    }
    EXPECT_EQ(MenuOf(Recent) != nullptr, c.RecentOpen) << c.Name;
    EXPECT_EQ(MenuOf(Export) != nullptr, c.ExportOpen) << c.Name;
    if (TcbBarSubMenuControl* Sub = MenuOf(Recent)) {
      EXPECT_EQ(Sub->GetParentBar(), Window);
      // The child opens one pixel right of the Recent row's right edge, measured from the parent
      // window's left.
      EXPECT_EQ(WindowRect(Sub).Left, WindowRect(Window).Left + RectOf(Links, 0).Right + 1) << c.Name;
    }
    Window->CloseMenu();
    // Closing the parent also drops any sub-item still waiting for its timer.
    EXPECT_EQ(PendingSubItem(), nullptr) << c.Name;
    EXPECT_EQ(MenuOf(Recent), nullptr) << c.Name;
    Wait(1000);  // a timer aimed at a control that went does nothing
  }
}

TEST_F(SubItemTest, SizesOnToolbarsAndTheMainMenuBar) {
  TTestToolbar* Toolbar = MakeMenuBar();
  TcbBarItemControl* Title = FBar->GetItemLinks()->GetItem(0)->GetControl();
  const Integer Row = Toolbar->GetItemHeight();
  const Integer Button = FManager->GetButtonWidth();
  const Integer Caption = Toolbar->GetCanvas()->TextWidth("File");
  // Negated font height rounded down to even: a height of -13 gives 13 and then 12.
  Integer Pixels = -Toolbar->GetFont()->GetHeight();
  Pixels -= Pixels & 1;
  const struct {
    bool MainMenu, ShowCaption;
    Integer Length;
  } Cases[] = {
      {true, true, Caption + Pixels},
      {true, false, Button},
      {false, true, Caption + Pixels + Row / 2},
      {false, false, Button + Row / 2},
  };
  // On the main-menu bar a captioned title is its caption plus that even pixel count and a bare
  // one the manager's button width; on a toolbar each adds half the row height, e.g. 11 for a
  // 22-pixel row.
  for (const auto& c : Cases) {
    FBar->SetIsMainMenu(c.MainMenu);
    FFile->SetShowCaption(c.ShowCaption);
    Toolbar->UseFont();
    EXPECT_EQ(Title->GetWidth(), c.Length) << c.MainMenu << c.ShowCaption;
  }
}

TEST_F(SubItemTest, DetachingBarIsAnIndexIntoTheBarsOrMinusOne) {
  TcbBars* Bars = FManager->GetBars();
  Bars->Add();
  TcbBar* Second = Bars->Add();
  TcbBarSubItem* Item = MakeSubItem("&Tools", {"&Options"});
  const struct {
    Integer Value, Stored;
  } Cases[] = {{1, 1}, {5, -1}, {-2, -1}, {0, 0}, {2, -1}, {-1, -1}};
  // With two bars only indexes 0 and 1 are kept; anything else, negatives included, is stored as
  // -1.
  for (const auto& c : Cases) {
    Item->SetDetachingBar(c.Value);
    EXPECT_EQ(Item->GetDetachingBar(), c.Stored) << c.Value;
  }
  Item->SetDetachingBar(1);
  // Deleting the bar the item pointed at resets the stored index to -1 instead of leaving it at 1.
  delete Second;
  EXPECT_EQ(Item->GetDetachingBar(), -1);
}

}  // namespace
}  // namespace toolbars::testing
