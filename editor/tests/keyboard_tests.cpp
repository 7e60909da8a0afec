// The main window's menus and commands reached from the keyboard, as a user
// reaches them: Alt+F opens the File menu, a letter there runs its command,
// a lone Alt enters the menu bar, and Ctrl+N and Ctrl+O run their commands.
#include <string>
#include <vector>

#include "editor/tests/main_form_support.h"
#include "platform/forms/list_view.h"
#include "platform/forms/menus.h"
#include "platform/user/input.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_item_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"

namespace editortest {
namespace {

TEST_F(MainFormTest, AltFOpensTheFileMenuAndShortcutsRunTheirCommands) {
  TRecordingMain* Form = MakeForm();
  auto FileMenu = [Form] {
    return dynamic_cast<toolbars::TcbBarSubMenuControl*>(Form->mnuFile->GetItemLinks()->GetBarControl());
  };
  struct TStep {
    Word Key;
    bool Down;
  };
  struct TCase {
    const char* Name;
    std::vector<TStep> Keys;
    bool FileOpen;
    std::vector<Integer> Commands;
  };
  const TCase Cases[] = {
      {"alt f", {{VK_MENU, true}, {'F', true}, {'F', false}, {VK_MENU, false}}, true, {}},
      {"alt f then n", {{VK_MENU, true}, {'F', true}, {'F', false}, {VK_MENU, false}, {'N', true}, {'N', false}},
       false, {cmdNew}},
      {"alt down", {{VK_MENU, true}, {VK_MENU, false}, {VK_DOWN, true}, {VK_DOWN, false}}, true, {}},
      {"ctrl n", {{VK_CONTROL, true}, {'N', true}, {'N', false}, {VK_CONTROL, false}}, false, {cmdNew}},
      {"ctrl o", {{VK_CONTROL, true}, {'O', true}, {'O', false}, {VK_CONTROL, false}}, false, {cmdOpen}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Form->Commands.clear();
    for (const TStep& Step : Case.Keys) Step.Down ? TUITest::KeyDown(Step.Key) : TUITest::KeyUp(Step.Key);
    TUITest::RunUntilIdle();
    toolbars::TcbBarSubMenuControl* File = FileMenu();
    EXPECT_EQ(File != nullptr, Case.FileOpen);
    if (File != nullptr) {
      EXPECT_EQ(toolbars::ActiveBarControl(), File);
      ASSERT_NE(File->GetSelectedControl(), nullptr);
      EXPECT_EQ(File->GetSelectedControl()->GetItem(), static_cast<toolbars::TcbBarItem*>(Form->btnNew));
    }
    EXPECT_EQ(Form->Commands, Case.Commands);
    // Escape twice leaves the menu and the menu bar.
    TUITest::PressKey(VK_ESCAPE);
    TUITest::PressKey(VK_ESCAPE);
    EXPECT_EQ(FileMenu(), nullptr);
    EXPECT_EQ(toolbars::ActiveBarControl(), nullptr);
  }
}

// In a text box the keys it acts on itself are its own: Ctrl+A selects
// its text, Ctrl+X cuts, Delete deletes; elsewhere they run the window's
// commands, and the window's other shortcuts run from a text box too.
TEST_F(MainFormTest, ATextBoxTakesItsOwnKeysBeforeTheShortcuts) {
  TRecordingMain* Form = MakeForm();
  Form->HasDocument = true;
  for (Integer i = 0; i < 3; ++i) {
    TListItem* Item = Form->lvFiles->GetItems()->Add();
    Item->SetCaption("Frame " + std::to_string(i + 1) + " - a.gif");
    Item->GetSubItems()->Add("8 x 6");
  }
  Form->lvFiles->GetItems()->GetItem(0)->SetSelected(true);
  Form->Playing = true;  // so that Ctrl+X has a command to run
  Form->UpdateCommandStates();
  TUITest::RunUntilIdle();
  struct TCase {
    TWinControl* Focus;
    Word Key;
    bool Ctrl;
    std::vector<Integer> Commands;
  };
  const TCase Cases[] = {
      {Form->spinDelay, 'A', true, {}},
      {Form->spinDelay, 'X', true, {}},
      {Form->spinDelay, VK_DELETE, false, {}},
      {Form->spinDelay, 'O', true, {cmdOpen}},
      {Form->spinDelay, 'S', true, {cmdSave}},
      {Form->lvFiles, 'A', true, {cmdSelectAllFrames}},
      {Form->lvFiles, 'X', true, {cmdPauseAnimation}},
      {Form->lvFiles, VK_DELETE, false, {cmdRemoveFrame}},
      // Delete means frames only in the frame list; the other shortcuts
      // still run from any control.
      {Form->cboDisposal, VK_DELETE, false, {}},
      {Form->optLoopForever, VK_DELETE, false, {}},
      {Form->chkAnimationTrans, VK_DELETE, false, {}},
      {Form->pcPreview, VK_DELETE, false, {}},
      {Form->optLoopForever, 'A', true, {cmdSelectAllFrames}},
  };
  for (const TCase& Case : Cases) {
    const TShiftState Shift = Case.Ctrl ? TShiftState{ssCtrl} : TShiftState{};
    SCOPED_TRACE(Case.Focus->GetName() + " " + ShortCutToText(ShortCut(Case.Key, Shift)));
    Form->SetActiveControl(Case.Focus);
    Form->spinDelay->SetText("0.25");
    Form->spinDelay->SetSelStart(0);
    Form->spinDelay->SetSelLength(0);
    TUITest::RunUntilIdle();
    Form->Commands.clear();
    TUITest::PressKey(Case.Key, Shift);
    TUITest::RunUntilIdle();
    EXPECT_EQ(Form->Commands, Case.Commands);
    if (Case.Focus == Form->spinDelay && Case.Key == 'A') {
      EXPECT_EQ(Form->spinDelay->GetSelLength(), 4);
    }
    if (Case.Focus == Form->spinDelay && Case.Key == VK_DELETE) {
      EXPECT_EQ(Form->spinDelay->GetText(), ".25");
    }
  }
  // The Edit menu removes frames wherever the focus is.
  Form->SetActiveControl(Form->optLoopForever);
  TUITest::RunUntilIdle();
  Form->Commands.clear();
  TUITest::PressKey('E', TShiftState{ssAlt});
  TUITest::PressKey('R');
  TUITest::RunUntilIdle();
  EXPECT_EQ(Form->Commands, std::vector<Integer>{cmdRemoveFrame});
}

}  // namespace
}  // namespace editortest
