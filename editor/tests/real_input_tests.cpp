// Commands reached through the mouse on the real toolbar window, as a user
// reaches them, never by calling the items.
#include <string>
#include <vector>

#include "editor/tests/main_form_support.h"
#include "platform/rtl/clock.h"
#include "testing/golden.h"
#include "testing/picture_support.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_sub_item.h"

namespace editortest {
namespace {

// Each click goes to the centre of a link's rectangle on the live toolbar window, so it travels
// through the bar's own mouse handling before any command runs.
TEST_F(MainFormTest, AToolbarClickRunsItsCommandOnceAndADisabledOneNothing) {
  TRecordingMain* Form = MakeForm();
  toolbars::TcbBar* Toolbar = Form->cbBarManager1->BarByName("Toolbar");
  ASSERT_NE(Toolbar, nullptr);
  toolbars::TcbBarControl* Window = Toolbar->GetControl();
  ASSERT_NE(Window, nullptr);
  struct TCase {
    Integer Link;
    // An empty list means the click must reach RunCommand not at all.
    std::vector<Integer> Commands;  // what reaches RunCommand
  };
  const TCase Cases[] = {
      {0, {cmdNew}},
      {4, {}},  // Remove Frame, disabled without a document
      {3, {cmdInsertFrame}},
  };
  for (const TCase& Case : Cases) {
    // Cleared for each case, so cmdNew from the first click cannot count toward the next case.
    Form->Commands.clear();
    toolbars::TcbBarItemLink* Link = Toolbar->GetItemLinks()->GetItem(Case.Link);
    ASSERT_NE(Link->GetControl(), nullptr);
    const TRect R = Window->GetItemRect(Link->GetControl());
    // With an item rectangle of 10..30 by 2..22, the click lands at (20, 12).
    TUITest::ClickAt(Window, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    // Lets the click's handling and any command it posts finish before the check.
    TUITest::RunUntilIdle();
    EXPECT_EQ(Form->Commands, Case.Commands) << Link->GetItem()->GetCaption();
  }
}

// Integer division rounds the midpoint down, so a width of 21 from 0 gives 10.
TPoint CentreOf(toolbars::TcbBarItemLinks* Links, Integer Index) {
  const TRect R = Links->GetItem(Index)->GetItemRect();
  return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
}

TEST_F(MainFormTest, TheFileMenuOpensUnderItsTitleAndNewRunsOnce) {
  ztest::TDisplayGuard Display;
  Display.UseFixedMetricFonts();
  TRecordingMain* Form = MakeForm();
  toolbars::TcbBar* Main = Form->cbBarManager1->BarByName("Main");
  ASSERT_NE(Main, nullptr);
  toolbars::TcbBarControl* Bar = Main->GetControl();
  ASSERT_NE(Bar, nullptr);
  AdvanceTestClock(1000);  // not the second press of a double click
  TPoint P = CentreOf(Main->GetItemLinks(), 0);
  TUITest::ClickAt(Bar, P.X, P.Y);
  // This control exists only while the click has the menu open; the cast gives null if the bar
  // control is of another kind.
  auto* File =
      dynamic_cast<toolbars::TcbBarSubMenuControl*>(Form->mnuFile->GetItemLinks()->GetBarControl());
  ASSERT_NE(File, nullptr);
  TUITest::RunUntilIdle();
  // The fixed-metric fonts set above keep text widths steady, so the image can match the stored
  // one.
  EXPECT_TRUE(ztest::MatchesGolden(File->GetHandle(), "golden/main_window_file_menu.png"));
  Form->Commands.clear();
  // Taken from the menu's own links, so the point is in the menu window's coordinates, not the
  // main bar's.
  P = CentreOf(Form->mnuFile->GetItemLinks(), 0);
  TUITest::ClickAt(File, P.X, P.Y);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Form->Commands, (std::vector<Integer>{cmdNew}));
  EXPECT_EQ(Form->mnuFile->GetItemLinks()->GetBarControl(), nullptr);  // the menu closed
}

}  // namespace
}  // namespace editortest
