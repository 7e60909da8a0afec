// Keys through the framework's keyboard hook on the editor-like form: a lone
// Alt or F10 opens the menu bar in keyboard mode, Alt accelerators open
// menus or run commands (cycling between equal ones), shortcuts run their
// command in the bars' order and never reach the focused control (unless
// the command is disabled or the program refuses the shortcut), keys of an
// open menu go to it with their releases, and a modal form without a
// manager silences the main form's keys.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/forms/std_edits.h"
#include "platform/user/input.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_hooks.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/tests/toolbar_layout_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

constexpr TShortCut kCtrl = 0x4000;

class KeyboardHookTest : public TToolbarLayoutFixture {
 protected:
  // The editor-like form with an edit holding the focus; every command
  // button counts its runs, and the edit logs the keys it sees.
  void OpenEditor(bool AsMainForm = false) {
    if (AsMainForm) {
      Application->CreateForm(FEditor);
      FEditor->Show();
      TUITest::RunUntilIdle();
    } else {
      FEditor = MakeEditorForm();
    }
    FEditorManager = GetBarManagerByForm(FEditor);
    FMain = FEditorManager->BarByCaption("Main")->GetControl();
    for (Integer i = 0; i < FEditorManager->GetItemCount(); ++i)
      if (auto* Button = dynamic_cast<TcbBarButton*>(FEditorManager->GetItem(i))) {
        const std::string Name = Button->GetName();
        Button->OnClick = [this, Name](TObject*) { FRuns.push_back(Name); };
      }
    FEdit = new TEdit(FEditor);
    FEdit->SetParent(FEditor);
    FEdit->SetBounds(20, 300, 120, 21);
    FEdit->SetText("abc");
    TWndMethod Old = FEdit->GetWindowProc();
    FEdit->SetWindowProc([this, Old](TMessage& Message) {
      if (Message.Msg >= WM_KEYFIRST && Message.Msg <= WM_KEYLAST && Message.Msg != WM_CHAR)
        FEditKeys.push_back(Message.Msg == WM_KEYDOWN || Message.Msg == WM_SYSKEYDOWN ? "down " : "up ");
      if (!FEditKeys.empty() && Message.Msg >= WM_KEYFIRST && Message.Msg <= WM_KEYLAST && Message.Msg != WM_CHAR)
        FEditKeys.back() += std::to_string(Message.WParam);
      Old(Message);
    });
    FEdit->SetFocus();
    TUITest::RunUntilIdle();
  }
  TcbBarButton* Button(const char* Name) const { return dynamic_cast<TcbBarButton*>(TUITest::Find(FEditor, Name)); }
  TcbBarSubItem* SubItem(const char* Name) const { return dynamic_cast<TcbBarSubItem*>(TUITest::Find(FEditor, Name)); }
  TcbBarSubMenuControl* MenuOf(const char* Name) const {
    return dynamic_cast<TcbBarSubMenuControl*>(SubItem(Name)->GetItemLinks()->GetBarControl());
  }
  static std::string Selected(TCustomcbBarControl* Window) {
    TcbBarItemControl* Control = Window != nullptr ? Window->GetSelectedControl() : nullptr;
    return Control != nullptr && Control->GetItem() != nullptr ? Control->GetItem()->GetCaption() : "";
  }
  bool InKeyboardMode() const { return FEditorManager->GetKeyboardBarControl() == FMain; }
  bool EditSaw(const std::string& Entry) const {
    return std::find(FEditKeys.begin(), FEditKeys.end(), Entry) != FEditKeys.end();
  }
  static void Press(Word Key, TShiftState Shift = TShiftState{}) { TUITest::PressKey(Key, Shift); }

  TEditorBarsForm* FEditor = nullptr;
  TcbBarManager* FEditorManager = nullptr;
  TcbBarControl* FMain = nullptr;
  TEdit* FEdit = nullptr;
  std::vector<std::string> FRuns;
  std::vector<std::string> FEditKeys;
};

// Alt pressed and released alone, Alt with a letter between, F10 with and
// without its option, and Shift+F10.
TEST_F(KeyboardHookTest, ALoneAltOrF10OpensTheMenuBarInKeyboardMode) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<Word, bool>> Keys;  // key, down
    bool UseF10;
    bool KeyboardMode;
  };
  const TCase Cases[] = {
      {"lone alt", {{VK_MENU, true}, {VK_MENU, false}}, true, true},
      {"alt with a letter", {{VK_MENU, true}, {'Q', true}, {'Q', false}, {VK_MENU, false}}, true, false},
      {"a letter let go while alt is held", {{'Q', true}, {VK_MENU, true}, {'Q', false}, {VK_MENU, false}}, true, false},
      {"alt with ctrl", {{VK_MENU, true}, {VK_CONTROL, true}, {VK_MENU, false}, {VK_CONTROL, false}}, true, false},
      {"f10", {{VK_F10, true}, {VK_F10, false}}, true, true},
      {"f10 without the option", {{VK_F10, true}, {VK_F10, false}}, false, false},
      {"shift f10", {{VK_SHIFT, true}, {VK_F10, true}, {VK_F10, false}, {VK_SHIFT, false}}, true, false},
  };
  OpenEditor();
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    FEditorManager->SetUseF10ForMenu(Case.UseF10);
    FEditKeys.clear();
    for (const auto& [Key, Down] : Case.Keys) Down ? TUITest::KeyDown(Key) : TUITest::KeyUp(Key);
    EXPECT_EQ(InKeyboardMode(), Case.KeyboardMode);
    if (Case.KeyboardMode) {
      EXPECT_EQ(Selected(FMain), "&File");
      EXPECT_EQ(MenuOf("subFile"), nullptr);
      // The release that opened the bar never reaches the edit.
      EXPECT_FALSE(EditSaw("up " + std::to_string(Case.Keys.back().first)));
      EXPECT_EQ(GetFocus(), FEdit->GetHandle());
      Press(VK_ESCAPE);
      Press(VK_ESCAPE);
      EXPECT_FALSE(InKeyboardMode());
    }
    EXPECT_TRUE(FRuns.empty());
  }
  // After all that Alt is up again: shortcuts still read no Alt.
  Press('O', TShiftState{ssCtrl});
  EXPECT_EQ(FRuns, std::vector<std::string>{"btnOpen"});
}

TEST_F(KeyboardHookTest, MenusOpenAndRunFromTheKeyboard) {
  OpenEditor();
  // Alt+F, then O.
  TUITest::KeyDown(VK_MENU);
  Press('F');
  TUITest::KeyUp(VK_MENU);
  TcbBarSubMenuControl* File = MenuOf("subFile");
  ASSERT_NE(File, nullptr);
  EXPECT_EQ(ActiveBarControl(), File);
  EXPECT_EQ(Selected(File), "&New");
  Press('O');
  EXPECT_EQ(FRuns, std::vector<std::string>{"btnOpen"});
  EXPECT_EQ(ActiveBarControl(), nullptr);
  EXPECT_FALSE(InKeyboardMode());

  // Alt, Down, Enter.
  FRuns.clear();
  Press(VK_MENU);
  EXPECT_TRUE(InKeyboardMode());
  Press(VK_DOWN);
  ASSERT_NE(MenuOf("subFile"), nullptr);
  Press(VK_RETURN);
  EXPECT_EQ(FRuns, std::vector<std::string>{"btnNew"});
  EXPECT_EQ(ActiveBarControl(), nullptr);
  EXPECT_EQ(GetFocus(), FEdit->GetHandle());
  // No key of all these reached the edit but the Alt press itself.
  for (const std::string& Entry : FEditKeys)
    EXPECT_TRUE(Entry.rfind("down", 0) != 0 || Entry == "down " + std::to_string(VK_MENU)) << Entry;
}

// With a menu open every press goes to the innermost menu window, and its
// release is swallowed too, also when the press closed the menu.
TEST_F(KeyboardHookTest, KeysOfAnOpenMenuGoToItWithTheirReleases) {
  OpenEditor();
  TUITest::KeyDown(VK_MENU);
  Press('E');
  TUITest::KeyUp(VK_MENU);
  TcbBarSubMenuControl* Edit = MenuOf("subEdit");
  ASSERT_NE(Edit, nullptr);
  FEditKeys.clear();
  TUITest::KeyDown(VK_DOWN);
  TUITest::KeyUp(VK_DOWN);
  EXPECT_EQ(Selected(Edit), "&Insert Frame...");
  TUITest::KeyDown(VK_RETURN);
  EXPECT_EQ(FRuns, std::vector<std::string>{"btnInsertFrame"});
  EXPECT_EQ(ActiveBarControl(), nullptr);
  TUITest::KeyUp(VK_RETURN);
  EXPECT_TRUE(FEditKeys.empty());
  // Keys are the edit's again.
  Press('X');
  EXPECT_TRUE(EditSaw("down " + std::to_string('X')));
}

TEST_F(KeyboardHookTest, AltAcceleratorsRunUniqueOnesAndCycleEqualOnes) {
  OpenEditor();
  // "&Extra" shares E with "&Edit".
  SubItem("subView")->SetCaption("&Extra");
  TUITest::RunUntilIdle();
  TUITest::KeyDown(VK_MENU);
  Press('E');
  EXPECT_TRUE(InKeyboardMode());
  EXPECT_EQ(Selected(FMain), "&Edit");
  EXPECT_EQ(MenuOf("subEdit"), nullptr);
  Press('E');
  EXPECT_EQ(Selected(FMain), "&Extra");
  Press('E');
  EXPECT_EQ(Selected(FMain), "&Edit");
  TUITest::KeyUp(VK_MENU);
  Press(VK_ESCAPE);
  EXPECT_FALSE(InKeyboardMode());
  // A unique one opens its menu; on a command it runs it.
  TUITest::KeyDown(VK_MENU);
  Press('H');
  TUITest::KeyUp(VK_MENU);
  EXPECT_NE(MenuOf("subHelp"), nullptr);
  EXPECT_TRUE(FRuns.empty());
}

// Shortcuts: the main-menu bar first (its sub-menus included), then the
// other visible bars in order; disabled commands run nothing and leave the
// key to the edit.
TEST_F(KeyboardHookTest, ShortcutsRunTheirCommandAndNeverReachTheEdit) {
  OpenEditor();
  // Ctrl+K on the toolbar and, later in the test, in the Help menu too.
  auto* OnToolbar = new TcbBarButton(FEditor);
  OnToolbar->SetBarManager(FEditorManager);
  OnToolbar->SetName("btnOnToolbar");
  OnToolbar->SetShortCut(kCtrl | 'K');
  OnToolbar->OnClick = [this](TObject*) { FRuns.push_back("btnOnToolbar"); };
  FEditorManager->BarByCaption("Toolbar")->GetItemLinks()->Add()->SetItem(OnToolbar);
  auto* InMenu = new TcbBarButton(FEditor);
  InMenu->SetBarManager(FEditorManager);
  InMenu->SetShortCut(kCtrl | 'K');
  InMenu->OnClick = [this](TObject*) { FRuns.push_back("inHelpMenu"); };
  TUITest::RunUntilIdle();

  struct TCase {
    const char* Name;
    Word Key;
    std::function<void()> Before;
    std::vector<std::string> Runs;
    bool EditSees;
  };
  const TCase Cases[] = {
      {"save", 'S', [] {}, {"btnSave"}, false},
      {"save disabled", 'S', [this] { Button("btnSave")->SetEnabled(false); }, {}, true},
      {"on the toolbar", 'K', [] {}, {"btnOnToolbar"}, false},
      {"main menu first", 'K', [this, InMenu] { SubItem("subHelp")->GetItemLinks()->Add()->SetItem(InMenu); },
       {"inHelpMenu"}, false},
      {"disabled in the menu", 'K', [InMenu] { InMenu->SetEnabled(false); }, {"btnOnToolbar"}, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Case.Before();
    TUITest::RunUntilIdle();
    FRuns.clear();
    FEditKeys.clear();
    Press(Case.Key, TShiftState{ssCtrl});
    EXPECT_EQ(FRuns, Case.Runs);
    EXPECT_EQ(EditSaw("down " + std::to_string(Case.Key)), Case.EditSees);
  }
}

// A program that keeps plain keys and editing shortcuts for a focused edit.
TEST_F(KeyboardHookTest, AProgramMayRefuseAShortcutToTheFocusedEdit) {
  OpenEditor();
  struct TCase {
    Word Key;
    TShiftState Shift;
    const char* Runs;  // with the handler
  };
  const TCase Cases[] = {
      {VK_DELETE, {}, nullptr},
      {'A', TShiftState{ssCtrl}, nullptr},
      {VK_F1, {}, "btnHelpContents"},
      {'O', TShiftState{ssCtrl}, "btnOpen"},
  };
  std::vector<TShortCut> Asked;
  FEditorManager->OnBeforeShortCut = [this, &Asked](TcbBarManager*, TShortCut ShortCut, bool& Allow) {
    Asked.push_back(ShortCut);
    if (GetFocus() == FEdit->GetHandle() && (ShortCut == VK_DELETE || ShortCut == (kCtrl | 'A'))) Allow = false;
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Key);
    FRuns.clear();
    FEdit->SetSelStart(0);
    FEdit->SetSelLength(0);
    Press(Case.Key, Case.Shift);
    EXPECT_EQ(FRuns, Case.Runs ? std::vector<std::string>{Case.Runs} : std::vector<std::string>{});
  }
  EXPECT_EQ(FEdit->GetText(), "bc");
  for (TShortCut ShortCut : {TShortCut(VK_DELETE), TShortCut(kCtrl | 'A'), TShortCut(VK_F1), TShortCut(kCtrl | 'O')})
    EXPECT_NE(std::find(Asked.begin(), Asked.end(), ShortCut), Asked.end()) << ShortCut;
  // Ctrl+A reached the edit, which selects its text.
  FEdit->SetSelStart(0);
  Press('A', TShiftState{ssCtrl});
  EXPECT_EQ(FEdit->GetSelLength(), 2);

  // Without a handler the commands run.
  FEditorManager->OnBeforeShortCut = nullptr;
  FRuns.clear();
  Press(VK_DELETE);
  Press('A', TShiftState{ssCtrl});
  EXPECT_EQ(FRuns, (std::vector<std::string>{"btnRemoveFrame", "btnSelectAll"}));
  EXPECT_EQ(FEdit->GetText(), "bc");
}

// Another form of the program is served by the main form's manager when it
// allows it, but a modal form disables the main form: nothing runs.
TEST_F(KeyboardHookTest, AModalFormSilencesTheMainFormsKeys) {
  OpenEditor(true);
  FEditorManager->SetAllowCallFromAnotherForm(true);
  TForm* Other = MakeForm("Other");
  Other->SetBounds(100, 100, 200, 100);
  Other->Show();
  TUITest::RunUntilIdle();
  ASSERT_EQ(GetActiveWindow(), Other->GetHandle());
  Press('O', TShiftState{ssCtrl});
  EXPECT_EQ(FRuns, std::vector<std::string>{"btnOpen"});
  Other->Hide();

  FRuns.clear();
  bool Modal = false;
  TUITest::AnswerNextModalForm([&](TCustomForm* Form) {
    Modal = true;
    Press('O', TShiftState{ssCtrl});
    Press(VK_MENU);
    EXPECT_FALSE(InKeyboardMode());
    Form->SetModalResult(mrCancel);
  });
  TForm* Dialog = MakeForm("Dialog");
  Dialog->SetBounds(100, 100, 200, 100);
  Dialog->ShowModal();
  EXPECT_TRUE(Modal);
  EXPECT_TRUE(FRuns.empty());
  FEditor->SetFocus();
  TUITest::RunUntilIdle();
  Press('O', TShiftState{ssCtrl});
  EXPECT_EQ(FRuns, std::vector<std::string>{"btnOpen"});
  Press(VK_MENU);
  EXPECT_TRUE(InKeyboardMode());
  Press(VK_ESCAPE);
}

}  // namespace
}  // namespace toolbars::testing
