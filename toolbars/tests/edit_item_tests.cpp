// The edit item and its in-place window on a docked toolbar: the stored
// width and length, typing (OnCurChange) and Enter (OnChange, a use, the
// chain closed), Escape, saving on focus loss, key handlers that drop keys,
// a long text read whole, the caption part of an active field, the focus
// given back, Shift+F10, a lone Alt or F10 opening the main menu, and
// pictures of the field inactive, active and in a menu.
#include <string>
#include <vector>

#include "platform/forms/clipbrd.h"
#include "platform/forms/std_edits.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "testing/golden.h"
#include "testing/ui/ui_test_kit.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_edit.h"
#include "toolbars/tests/menu_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

// Fixture for the edit item tests: a docked top bar holding a "&Go" command and then the edit
// item, with both change events recorded in order in FEvents, so a test can compare the whole
// sequence it expects.
class EditItemTest : public TMenuFixture {
 protected:
  void SetUp() override {
    TMenuFixture::SetUp();
    FEdit = new TcbBarEdit(FForm);
    FEdit->SetCaption("&Name");
    FEdit->SetShowCaption(true);
    FEdit->SetText("old");
    // OnChange logs the stored text and OnCurChange logs the text being typed, so the log shows
    // when each of the two values moves.
    FEdit->OnChange = [this](TObject*) { FEvents.push_back("change " + FEdit->GetText()); };
    FEdit->OnCurChange = [this](TObject*) { FEvents.push_back("cur " + FEdit->CurText()); };
    FBar = FManager->GetBars()->Add();
    FBar->SetCaption("Bar");
    FBar->SetShowMark(false);
    AddCommand(FBar->GetItemLinks(), "&Go");
    FBar->GetItemLinks()->Add()->SetItem(FEdit);
    FBar->SetDockingStyle(dsTop);
    FBar->SetVisible(true);
    // Lets the messages from docking and showing the bar run before any test reads item rectangles
    // or clicks.
    TUITest::RunUntilIdle();
  }
  // Index 1 because the "&Go" command was added to the bar before the edit item.
  TcbBarItemLink* Link() const { return FBar->GetItemLinks()->GetItem(1); }
  // Null when the link's control is not an edit control, which Editing() checks before using it.
  TcbBarEditControl* Control() const { return dynamic_cast<TcbBarEditControl*>(Link()->GetControl()); }
  TcbBarControl* Window() const { return FBar->GetControl(); }
  // A click in the middle of the field's editor part.
  void Activate() {
    const TRect R = Link()->GetItemRect();
    const Integer Caption = Control()->GetCaptionWidth();
    // The x point is the middle of the part after the caption: with R.Left 100, width 120 and
    // caption 40 it is 100 + 40 + 40 = 180.
    TUITest::ClickAt(Window(), R.Left + Caption + (R.Width() - Caption) / 2, (R.Top + R.Bottom) / 2);
    TUITest::RunUntilIdle();
  }
  // True only while the edit control exists and holds the focus.
  bool Editing() const { return Control() != nullptr && Control()->GetFocused(); }

  TcbBarEdit* FEdit = nullptr;
  TcbBar* FBar = nullptr;
  std::vector<std::string> FEvents;
};

TEST_F(EditItemTest, WidthAndMaxLengthAreKeptInRange) {
  const struct {
    Integer Width, StoredWidth;
  } Widths[] = {{10, 20}, {20, 20}, {150, 150}, {600, 600}, {700, 600}};
  for (const auto& w : Widths) {
    FEdit->SetWidth(w.Width);
    EXPECT_EQ(FEdit->GetWidth(), w.StoredWidth) << w.Width;
  }
  const struct {
    Integer Length, Stored;
  } Lengths[] = {{-5, 0}, {0, 0}, {7, 7}};
  for (const auto& l : Lengths) {
    FEdit->SetMaxLength(l.Length);
    EXPECT_EQ(FEdit->GetMaxLength(), l.Stored) << l.Length;
  }
}

TEST_F(EditItemTest, TypingChangesTheCurrentTextAndEnterStoresIt) {
  // Taken before the edit so the single use that Enter adds can be checked as Uses + 1.
  const Integer Uses = Link()->GetUseCount();
  Activate();
  ASSERT_TRUE(Editing());
  EXPECT_EQ(GetFocus(), Control()->GetWindow());
  // Activation selects the whole text: typing replaces it.
  TUITest::TypeText("ab");
  // Each typed character fires OnCurChange, while the stored text stays "old" until Enter.
  EXPECT_EQ(FEvents, (std::vector<std::string>{"cur a", "cur ab"}));
  EXPECT_EQ(FEdit->GetText(), "old");
  TUITest::PressKey(VK_RETURN);
  EXPECT_EQ(FEvents, (std::vector<std::string>{"cur a", "cur ab", "change ab"}));
  EXPECT_EQ(FEdit->GetText(), "ab");
  EXPECT_EQ(Link()->GetUseCount(), Uses + 1);
  EXPECT_FALSE(Editing());
  EXPECT_FALSE(IsWindowVisible(Control()->GetWindow()));
  // After Enter the bar is no longer active and the focus is back on the form.
  EXPECT_FALSE(Window()->GetIsActive());
  EXPECT_EQ(GetFocus(), FForm->GetHandle());
}

TEST_F(EditItemTest, EscapeKeepsTheTextAndTheFieldSelected) {
  Activate();
  TUITest::TypeText("new");
  // The typing events are dropped so that only what Escape fires is checked, and Escape is
  // expected to fire nothing.
  FEvents.clear();
  TUITest::PressKey(VK_ESCAPE);
  EXPECT_EQ(FEdit->GetText(), "old");
  EXPECT_TRUE(FEvents.empty());
  EXPECT_FALSE(Editing());
  EXPECT_EQ(Window()->GetSelectedControl(), Control());
}

TEST_F(EditItemTest, LosingTheFocusSavesTheTextOnlyWhenAskedAndNotWithEscapeDown) {
  // A second edit on the form that takes the focus away from the field.
  auto* Other = new TEdit(FForm);
  Other->SetParent(FForm);
  Other->SetBounds(20, 150, 100, 24);
  const struct {
    const char* Name;
    bool AlwaysSaveText, EscapeDown;
    std::string Text;
  } Cases[] = {
      {"not asked", false, false, "old"},
      {"asked", true, false, "typed"},
      {"asked, Escape down", true, true, "old"},
  };
  for (const auto& c : Cases) {
    // Each case starts again from "old", because the previous case may have saved "typed".
    FEdit->SetText("old");
    FManager->SetAlwaysSaveText(c.AlwaysSaveText);
    Activate();
    TUITest::TypeText("typed");
    // Escape is held down while the focus moves, then released so the key state is clean for the
    // next case.
    if (c.EscapeDown) headless::InjectKey(VK_ESCAPE, true);
    Other->SetFocus();
    TUITest::RunUntilIdle();
    if (c.EscapeDown) headless::InjectKey(VK_ESCAPE, false);
    TUITest::RunUntilIdle();
    EXPECT_FALSE(Editing()) << c.Name;
    EXPECT_EQ(FEdit->GetText(), c.Text) << c.Name;
  }
}

TEST_F(EditItemTest, KeyHandlersCanDropKeysAndCharacters) {
  // Setting Key to 0 drops the key: Home never reaches the edit, and 'b' never reaches it as a
  // character.
  FEdit->OnKeyDown = [](TObject*, Word& Key, TShiftState) {
    if (Key == VK_HOME) Key = 0;
  };
  FEdit->OnKeyPress = [](TObject*, char& Key) {
    if (Key == 'b') Key = 0;
  };
  Activate();
  TUITest::TypeText("abc");
  TUITest::PressKey(VK_HOME);  // the edit never sees it: the caret stays at the end
  TUITest::TypeText("d");
  TUITest::PressKey(VK_RETURN);
  // "abc" without the 'b' gives "ac", and with Home dropped the 'd' is added at the end, giving
  // "acd".
  EXPECT_EQ(FEdit->GetText(), "acd");
}

TEST_F(EditItemTest, ALongTextIsStoredWhole) {
  Activate();
  TUITest::TypeText(std::string(600, 'a'));
  // The pasted text has a line break. Only the first 1000 characters are compared, and the checks
  // below require that no CR or LF is kept.
  Clipboard()->SetAsText(std::string(400, 'b') + "\r\nc");
  TUITest::PressKey('V', TShiftState{ssCtrl});
  TUITest::PressKey(VK_RETURN);
  const std::string Text = FEdit->GetText();
  EXPECT_EQ(Text.substr(0, 1000), std::string(600, 'a') + std::string(400, 'b'));
  EXPECT_EQ(Text.find('\n'), std::string::npos);
  EXPECT_EQ(Text.find('\r'), std::string::npos);
}

TEST_F(EditItemTest, AClickOnTheCaptionOfAnActiveFieldDoesNothing) {
  Activate();
  TUITest::TypeText("xy");
  const TRect R = Link()->GetItemRect();
  // Three pixels in from the item's left edge is inside the caption part, because the caption is
  // shown.
  TUITest::ClickAt(Window(), R.Left + 3, (R.Top + R.Bottom) / 2);
  EXPECT_TRUE(Editing());
  EXPECT_EQ(FEdit->CurText(), "xy");
  TUITest::PressKey(VK_ESCAPE);
}

TEST_F(EditItemTest, TheFocusGoesBackWhereItWas) {
  auto* Other = new TEdit(FForm);
  Other->SetParent(FForm);
  Other->SetBounds(20, 150, 100, 24);
  Other->SetFocus();
  TUITest::RunUntilIdle();
  // Both keys are tried in turn, and each one must give the focus back to the other edit.
  for (Word Key : {Word(VK_RETURN), Word(VK_ESCAPE)}) {
    Activate();
    ASSERT_TRUE(Editing());
    TUITest::PressKey(Key);
    EXPECT_EQ(GetFocus(), Other->GetHandle()) << Key;
  }
}

TEST_F(EditItemTest, SystemKeysInTheFieldCloseTheChain) {
  const struct {
    const char* Name;
    Word Key;
    TShiftState Shift;
  } Cases[] = {{"Shift+F10", VK_F10, TShiftState{ssShift}}, {"Alt+G", 'G', TShiftState{ssAlt}}};
  for (const auto& c : Cases) {
    Activate();
    ASSERT_TRUE(Editing()) << c.Name;
    TUITest::TypeText("x");
    TUITest::PressKey(c.Key, c.Shift);
    EXPECT_FALSE(Editing()) << c.Name;
    EXPECT_FALSE(Window()->GetIsActive()) << c.Name;
    EXPECT_EQ(FEdit->GetText(), "old") << c.Name;
  }
}

// A lone Alt or F10 typed into the field closes it and puts the main
// menu in keyboard mode, as anywhere else on the form.
TEST_F(EditItemTest, ALoneAltOrF10InTheFieldOpensTheMainMenuFromTheKeyboard) {
  TcbBar* Main = FManager->GetBars()->Add();
  Main->SetCaption("Main");
  Main->SetIsMainMenu(true);
  Main->GetItemLinks()->Add()->SetItem(MakeSubItem("&File", {"&Open"}));
  Main->SetDockingStyle(dsTop);
  Main->SetVisible(true);
  TUITest::RunUntilIdle();
  // For each key the field is left unsaved and the main menu takes keyboard mode; after two
  // Escapes no bar control is in keyboard mode.
  for (Word Key : {Word(VK_MENU), Word(VK_F10)}) {
    SCOPED_TRACE(Key);
    Activate();
    ASSERT_TRUE(Editing());
    TUITest::TypeText("x");
    TUITest::KeyDown(Key);
    TUITest::KeyUp(Key);
    EXPECT_FALSE(Editing());
    EXPECT_EQ(FEdit->GetText(), "old");
    // The bar control in keyboard mode is the main menu's own window.
    EXPECT_EQ(FManager->GetKeyboardBarControl(), Main->GetControl());
    TUITest::PressKey(VK_ESCAPE);
    TUITest::PressKey(VK_ESCAPE);
    EXPECT_EQ(FManager->GetKeyboardBarControl(), nullptr);
  }
}

TEST_F(EditItemTest, InAMenuTheFieldEditsAndEnterClosesTheMenu) {
  TcbBarSubItem* Menu = MakeSubItem("&Tools", {"&Options"});
  Menu->GetItemLinks()->Add()->SetItem(FEdit);
  // The menu is opened at screen point (200, 150). The edit item follows "&Options", so its link
  // is index 1.
  TcbBarSubMenuControl* Window = Open(Menu->GetItemLinks(), {200, 150});
  TcbBarItemLink* InMenu = Menu->GetItemLinks()->GetItem(1);
  auto* Field = dynamic_cast<TcbBarEditControl*>(InMenu->GetControl());
  ASSERT_NE(Field, nullptr);
  const TRect R = InMenu->GetItemRect();
  // Ten pixels in from the right edge lands in the editor part, not the caption.
  TUITest::ClickAt(Window, R.Right - 10, (R.Top + R.Bottom) / 2);
  ASSERT_TRUE(Field->GetFocused());
  TUITest::TypeText("menu");
  TUITest::PressKey(VK_RETURN);
  EXPECT_EQ(FEdit->GetText(), "menu");
  // A null bar control for the menu's links shows that Enter closed the menu.
  EXPECT_EQ(Menu->GetItemLinks()->GetBarControl(), nullptr);  // the menu closed
}

TEST_F(EditItemTest, GoldenFieldsInactiveActiveAndInAMenu) {
  // For each style the bar is compared with a golden picture while inactive, then again while
  // active with "new" typed. Escape and HideAll come before the next style.
  for (TcbBarManagerStyle Style : {bmsEnhanced, bmsFlat}) {
    const std::string Look = Style == bmsFlat ? "flat" : "enhanced";
    FManager->SetStyle(Style);
    TUITest::RunUntilIdle();
    EXPECT_TRUE(ztest::MatchesGolden(Window()->GetHandle(), "golden/edit_item_" + Look + ".png"));
    Activate();
    ASSERT_TRUE(Editing());
    TUITest::TypeText("new");
    EXPECT_TRUE(ztest::MatchesGolden(Window()->GetHandle(), "golden/edit_item_" + Look + "_active.png"));
    TUITest::PressKey(VK_ESCAPE);
    FManager->HideAll();
  }
  // The menu picture is taken in the enhanced style.
  FManager->SetStyle(bmsEnhanced);
  TcbBarSubItem* Menu = MakeSubItem("&Tools", {"&Options"});
  Menu->GetItemLinks()->Add()->SetItem(FEdit);
  TcbBarSubMenuControl* Window = Open(Menu->GetItemLinks(), {200, 150});
  EXPECT_TRUE(ztest::MatchesGolden(Window->GetHandle(), "golden/edit_item_menu.png"));
  Window->CloseMenu();
}

}  // namespace
}  // namespace toolbars::testing
