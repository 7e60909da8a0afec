// The main window's menus and commands reached from the keyboard, as a user
// reaches them: Alt+F opens the File menu, a letter there runs its command,
// a lone Alt enters the menu bar, and Ctrl+N and Ctrl+O run their commands.
#include <string>
#include <vector>

#include "editor/tests/main_form_support.h"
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

}  // namespace
}  // namespace editortest
