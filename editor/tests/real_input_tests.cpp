// Commands reached through the mouse on the real toolbar window, as a user
// reaches them, never by calling the items.
#include <string>
#include <vector>

#include "editor/tests/main_form_support.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"

namespace editortest {
namespace {

TEST_F(MainFormTest, AToolbarClickRunsItsCommandOnceAndADisabledOneNothing) {
  TRecordingMain* Form = MakeForm();
  toolbars::TcbBar* Toolbar = Form->cbBarManager1->BarByName("Toolbar");
  ASSERT_NE(Toolbar, nullptr);
  toolbars::TcbBarControl* Window = Toolbar->GetControl();
  ASSERT_NE(Window, nullptr);
  struct TCase {
    Integer Link;
    std::vector<Integer> Commands;  // what reaches RunCommand
  };
  const TCase Cases[] = {
      {0, {cmdNew}},
      {4, {}},  // Remove Frame, disabled without a document
      {3, {cmdInsertFrame}},
  };
  for (const TCase& Case : Cases) {
    Form->Commands.clear();
    toolbars::TcbBarItemLink* Link = Toolbar->GetItemLinks()->GetItem(Case.Link);
    ASSERT_NE(Link->GetControl(), nullptr);
    const TRect R = Window->GetItemRect(Link->GetControl());
    TUITest::ClickAt(Window, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    TUITest::RunUntilIdle();
    EXPECT_EQ(Form->Commands, Case.Commands) << Link->GetItem()->GetCaption();
  }
}

}  // namespace
}  // namespace editortest
