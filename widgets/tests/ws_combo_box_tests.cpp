// The combo box: the drop-down lists' typed search on the test clock, the
// drop-down style's completion, AllowEdit, ReadOnly, OnNotInList, the
// wheel, choices by mouse and keys in the editor's disposal combo read
// from a form description, and golden pictures of its closed looks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/combobox.h"
#include "platform/forms/clipbrd.h"
#include "platform/forms/forms.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/streams.h"
#include "platform/user/input.h"
#include "platform/user/modules.h"
#include "testing/golden.h"
#include "testing/ui/ui_test_kit.h"
#include "widgets/tests/fake_style_library.h"
#include "widgets/tests/widgets_test_support.h"
#include "widgets/ws_combo_box.h"
#include "widgets/ws_frame_controller.h"

namespace widgetstest {
namespace {

// The order gives the prefix matches the cases trace: "1" finds "128" at 1, "16" finds 4, and "6"
// alone finds "64" at 2.
const std::vector<std::string> kCounts = {"256", "128", "64", "32", "16", "8"};
// "b" completes to "Background" at 2, "pr" to "Previous" at 3, and "n" to "None" at 0.
const std::vector<std::string> kDisposals = {"None", "Don't Remove", "Background", "Previous"};

// Beeps go to a counting sink instead of sounding; the previous sink is kept and put back in
// TearDown.
class ComboTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    FOldSink = SetMessageBeepSink([this](UINT) { ++FBeeps; });
    FForm = new TForm(Application);
    FForm->SetBounds(0, 0, 240, 200);
    FForm->SetColor(clBtnFace);
  }
  void TearDown() override {
    TUITest::ReleaseAll();
    delete FForm;
    SetMessageBeepSink(FOldSink);
    WidgetsTest::TearDown();
  }
  // Each box is 120x21 at x = 10, and its changes count into FChanges.
  TWsComboBox* Add(TComboBoxStyle Style, const std::vector<std::string>& Items,
                   Integer Top = 10) {
    auto* Box = new TWsComboBox(FForm);
    Box->SetParent(FForm);
    Box->SetBounds(10, Top, 120, 21);
    Box->SetStyle(Style);
    for (const std::string& Item : Items) Box->GetItems()->Add(Item);
    Box->OnChange = TNotifyEvent([this](TObject*) { ++FChanges; });
    return Box;
  }
  // The counters are zeroed after showing and focusing, so only what the test itself does is
  // counted.
  void ShowFocused(TWinControl* Control) {
    FForm->Show();
    TUITest::RunUntilIdle();
    Control->SetFocus();
    TUITest::RunUntilIdle();
    FBeeps = 0;
    FChanges = 0;
  }
  // Moves the test clock on by Ms in steps of 100, handling what comes due.
  static void Wait(uint64_t Ms) {
    for (uint64_t i = 0; i < Ms; i += 100) {
      AdvanceTestClock(100);
      TUITest::RunUntilIdle();
    }
  }
  // Returns "" on success or else the exception's message, so a failing ASSERT_EQ shows the
  // reader's error.
  static std::string Read(const std::string& Text, TComponent* Root) {
    TMemoryStream Stream;
    Stream.WriteBuffer(Text.data(), int32_t(Text.size()));
    Stream.SetPosition(0);
    try {
      ReadComponentFromStream(&Stream, Root);
      return "";
    } catch (const Exception& E) {
      return E.Message;
    }
  }

  TForm* FForm = nullptr;
  Integer FBeeps = 0;
  Integer FChanges = 0;
  TBeepSink FOldSink;
};

// Steps of a key table: a typed text, a key, or a wait on the clock.
struct TStep {
  const char* Type = nullptr;
  Word Key = 0;
  uint64_t WaitMs = 0;
};
TStep Type(const char* Text) { return TStep{Text, 0, 0}; }
TStep Key(Word K) { return TStep{nullptr, K, 0}; }
TStep WaitFor(uint64_t Ms) { return TStep{nullptr, 0, Ms}; }

TEST_F(ComboTest, DropDownListsSearchWhatIsTypedUntilThePauseForgetsIt) {
  struct Case {
    const char* Name;
    Integer Start;
    std::vector<TStep> Steps;
    Integer Index;
    const char* Search;
    Integer Beeps;
  };
  // After 1000 ms the search is still "1" and "6" extends it to "16" (index 4); after 1600 ms it
  // is forgotten and "6" alone picks "64" (index 2); a character with no match beeps and keeps the
  // search as it was.
  const Case Cases[] = {
      {"1 then 6", -1, {Type("1"), WaitFor(1000), Type("6")}, 4, "16", 0},
      {"1, pause, 6", -1, {Type("1"), WaitFor(1600), Type("6")}, 2, "6", 0},
      {"no match", -1, {Type("1"), Type("x")}, 1, "1", 1},
      {"backspace", -1, {Type("16"), Key(VK_BACK)}, 1, "1", 0},
      {"backspace to empty", 3, {Type("3"), Key(VK_BACK)}, 0, "", 0},
      {"backspace on nothing", 3, {Key(VK_BACK)}, 3, "", 2},
      {"escape when closed", 3, {Key(VK_ESCAPE)}, 0, "", 0},
      {"escape closing the list", 3, {Key(VK_F4), Key(VK_ESCAPE)}, 3, "", 0},
      {"arrows forget the search", -1, {Type("1"), Key(VK_DOWN), Type("6")}, 2, "6", 0},
  };
  for (const Case& c : Cases) {
    auto* Box = Add(csDropDownList, kCounts);
    Box->SetItemIndex(c.Start);
    ShowFocused(Box);
    for (const TStep& s : c.Steps) {
      if (s.Type) TUITest::TypeText(s.Type);
      if (s.Key) TUITest::PressKey(s.Key);
      if (s.WaitMs) Wait(s.WaitMs);
    }
    TUITest::RunUntilIdle();
    EXPECT_EQ(Box->GetItemIndex(), c.Index) << c.Name;
    EXPECT_EQ(Box->GetSearchText(), c.Search) << c.Name;
    EXPECT_EQ(FBeeps, c.Beeps) << c.Name;
    // Every case must end with the list closed.
    EXPECT_FALSE(Box->GetDroppedDown()) << c.Name;
    delete Box;
  }
}

// With no items, Escape, Backspace and both wheel directions leave no selection and fire no
// change.
TEST_F(ComboTest, AnEmptyListIgnoresEscapeBackspaceAndTheWheel) {
  auto* Box = Add(csDropDownList, {});
  ShowFocused(Box);
  TUITest::PressKey(VK_ESCAPE);
  TUITest::PressKey(VK_BACK);
  TUITest::MouseWheel(Box, 5, 5, 1);
  TUITest::MouseWheel(Box, 5, 5, -1);
  EXPECT_EQ(Box->GetItemIndex(), -1);
  EXPECT_EQ(FChanges, 0);
}

TEST_F(ComboTest, TheDropDownStyleCompletesWhatIsTyped) {
  struct Case {
    const char* Name;
    bool AllowEdit;
    std::vector<TStep> Steps;
    const char* Text;
    Integer Index;
    Integer SelStart, SelLength;
    Integer Beeps;
  };
  // The completed tail is selected: "b" gives "Background" with 9 characters selected from 1;
  // Backspace after "b" removes the completion, and free text has nothing selected; SelStart
  // counts bytes, so the five-byte text ends at 5.
  const Case Cases[] = {
      {"b", true, {Type("b")}, "Background", 2, 1, 9, 0},
      {"pr", true, {Type("pr")}, "Previous", 3, 2, 6, 0},
      {"b, backspace", true, {Type("b"), Key(VK_BACK)}, "", -1, 0, 0, 0},
      {"ba, backspace", true, {Type("ba"), Key(VK_BACK)}, "Background", 2, 1, 9, 0},
      {"free text", true, {Type("bx")}, "bx", -1, 2, 0, 0},
      {"free text goes on", true, {Type("bxy")}, "bxy", -1, 3, 0, 0},
      {"not allowed", false, {Type("bx")}, "Background", 2, 1, 9, 1},
      {"escape", true, {Type("n"), Key(VK_ESCAPE)}, "", -1, 0, 0, 0},
      {"multi-byte", true, {Type("\xC3\xA9t\xC3\xA9")}, "\xC3\xA9t\xC3\xA9", -1, 5, 0, 0},
  };
  for (const Case& c : Cases) {
    auto* Box = Add(csDropDown, kDisposals);
    Box->SetAllowEdit(c.AllowEdit);
    ShowFocused(Box);
    for (const TStep& s : c.Steps) {
      if (s.Type) TUITest::TypeText(s.Type);
      if (s.Key) TUITest::PressKey(s.Key);
    }
    TUITest::RunUntilIdle();
    EXPECT_EQ(Box->GetText(), c.Text) << c.Name;
    EXPECT_EQ(Box->GetItemIndex(), c.Index) << c.Name;
    EXPECT_EQ(Box->GetSelStart(), c.SelStart) << c.Name;
    EXPECT_EQ(Box->GetSelLength(), c.SelLength) << c.Name;
    EXPECT_EQ(FBeeps, c.Beeps) << c.Name;
    delete Box;
  }
}

// The typed letters keep their case and only the tail comes from the item; OnMatch fires once for
// each of the three characters.
TEST_F(ComboTest, KeepSearchCaseKeepsTheTypedLetters) {
  auto* Box = Add(csDropDown, kDisposals);
  Box->SetKeepSearchCase(true);
  Integer Matches = 0;
  Box->OnMatch = TNotifyEvent([&](TObject*) { ++Matches; });
  ShowFocused(Box);
  TUITest::TypeText("bAC");
  EXPECT_EQ(Box->GetText(), "bACkground");
  EXPECT_EQ(Box->GetSelStart(), 3);
  EXPECT_EQ(Box->GetSelLength(), 7);
  EXPECT_EQ(Matches, 3);
}

// Without AllowEdit, partial deletes, paste and cut are refused, and the refused cut leaves the
// clipboard as it was.
TEST_F(ComboTest, WithoutAllowEditDeleteAndPasteAreRefused) {
  auto* Box = Add(csDropDown, kDisposals);
  Box->SetAllowEdit(false);
  ShowFocused(Box);
  TUITest::TypeText("b");
  ASSERT_EQ(Box->GetText(), "Background");
  Box->SetSelStart(3);
  TUITest::PressKey(VK_DELETE);
  EXPECT_EQ(Box->GetText(), "Background");
  Clipboard()->SetAsText("Anything");
  Box->SelectAll();
  TUITest::PressKey('V', TShiftState{ssCtrl});
  TUITest::PressKey('X', TShiftState{ssCtrl});
  EXPECT_EQ(Box->GetText(), "Background");
  EXPECT_EQ(Clipboard()->GetAsText(), "Anything");
  // Deleting the whole text is allowed.
  Box->SelectAll();
  TUITest::PressKey(VK_DELETE);
  EXPECT_EQ(Box->GetText(), "");
}

// A pasted "Prev" completes like typing does, leaving the tail of 4 characters selected from 4.
TEST_F(ComboTest, APasteCompletesLikeTyping) {
  auto* Box = Add(csDropDown, kDisposals);
  ShowFocused(Box);
  Clipboard()->SetAsText("Prev");
  TUITest::PressKey('V', TShiftState{ssCtrl});
  EXPECT_EQ(Box->GetText(), "Previous");
  EXPECT_EQ(Box->GetSelStart(), 4);
  EXPECT_EQ(Box->GetSelLength(), 4);
}

TEST_F(ComboTest, ReadOnlyTakesNoClicksAndOnlyCopies) {
  for (TComboBoxStyle Style : {csDropDown, csDropDownList}) {
    auto* Box = Add(Style, kDisposals);
    Box->SetItemIndex(1);
    Box->SetReadOnly(true);
    ShowFocused(Box);
    // This spot is near the right edge, where the drop-down button lies.
    TUITest::ClickAt(Box, Box->GetWidth() - 8, 8);  // the button's place
    EXPECT_FALSE(Box->GetDroppedDown());
    TUITest::PressKey(VK_F4);
    TUITest::PressKey(VK_DOWN, TShiftState{ssAlt});
    TUITest::PressKey(VK_DOWN);
    TUITest::TypeText("p");
    TUITest::MouseWheel(Box, 5, 5, -1);
    EXPECT_FALSE(Box->GetDroppedDown());
    EXPECT_EQ(Box->GetItemIndex(), 1) << Style;
    EXPECT_EQ(Box->GetText(), "Don't Remove") << Style;
    EXPECT_EQ(FChanges, 0) << Style;
    // The copy is checked for the drop-down style only.
    if (Style == csDropDown) {
      Box->SelectAll();
      TUITest::PressKey('C', TShiftState{ssCtrl});
      EXPECT_EQ(Clipboard()->GetAsText(), "Don't Remove");
    }
    delete Box;
  }
}

TEST_F(ComboTest, LeavingWithTextNotInTheListTellsOnNotInList) {
  struct Case {
    const char* Typed;
    Integer Told;
  };
  // "zz" is not an item, so leaving tells once; an empty text does not tell; "n" completes to
  // "None", which is in the list.
  const Case Cases[] = {{"zz", 1}, {"", 0}, {"n", 0}};
  for (const Case& c : Cases) {
    auto* Box = Add(csDropDown, kDisposals);
    auto* Other = Add(csDropDown, {}, 60);
    Integer Told = 0;
    Box->OnNotInList = TNotifyEvent([&](TObject*) { ++Told; });
    ShowFocused(Box);
    TUITest::TypeText(c.Typed);
    Other->SetFocus();
    TUITest::RunUntilIdle();
    EXPECT_EQ(Told, c.Told) << c.Typed;
    delete Box;
    delete Other;
  }
}

TEST_F(ComboTest, TheWheelStepsThroughTheItems) {
  struct Case {
    Integer Start;
    Integer Notches;
    Integer Index;
    Integer Changes;
  };
  // A positive notch moves up (lower index) and a negative one moves down; with no selection,
  // either direction picks the first item.
  const Case Cases[] = {
      {5, -1, 5, 0},  // down on the last item stays
      {0, 1, 0, 0},   // up on the first fires nothing
      {-1, 1, 0, 1},  // up with no selection chooses the first
      {-1, -1, 0, 1},
      {2, -1, 3, 1},
      {2, 1, 1, 1},
  };
  for (const Case& c : Cases) {
    auto* Box = Add(csDropDownList, kCounts);
    Box->SetItemIndex(c.Start);
    ShowFocused(Box);
    TUITest::MouseWheel(Box, 5, 5, c.Notches);
    EXPECT_EQ(Box->GetItemIndex(), c.Index) << c.Start << " " << c.Notches;
    EXPECT_EQ(FChanges, c.Changes) << c.Start << " " << c.Notches;
    delete Box;
  }
}

// The plain list ignores a new item height and keeps its window handle; the owner-drawn style
// accepts it.
TEST_F(ComboTest, ItemHeightBelongsToOwnerDrawnStylesOnly) {
  auto* Plain = Add(csDropDownList, kCounts);
  auto* Drawn = Add(csOwnerDrawFixed, kCounts, 60);
  FForm->Show();
  TUITest::RunUntilIdle();
  const Integer Before = Plain->GetItemHeight();
  HWND Handle = Plain->GetHandle();
  Plain->SetItemHeight(Before + 9);
  EXPECT_EQ(Plain->GetItemHeight(), Before);
  EXPECT_EQ(Plain->GetHandle(), Handle);
  Drawn->SetItemHeight(25);
  EXPECT_EQ(Drawn->GetItemHeight(), 25);
}

TEST_F(ComboTest, TheDropDownWidthOutlivesANewWindow) {
  auto* Box = Add(csDropDownList, kCounts);
  FForm->Show();
  TUITest::RunUntilIdle();
  Box->SetDropDownWidth(300);
  Box->SetSorted(true);  // a new window
  TUITest::RunUntilIdle();
  // The width set before the window was made anew must be found on the new window.
  EXPECT_EQ(SendMessage(Box->GetHandle(), CB_GETDROPPEDWIDTH, 0, 0), 300);
}

// TabOnEnter makes Enter move the focus on to Other, AutoDropDown opens the list as soon as
// something is typed, and MaxLength 3 beeps at the fourth character.
TEST_F(ComboTest, EnterTypingAndLengthFollowTheirSwitches) {
  auto* Box = Add(csDropDown, {"alpha", "beta"});
  auto* Other = Add(csDropDown, {}, 60);
  Box->SetTabOnEnter(true);
  Box->SetAutoDropDown(true);
  Box->SetMaxLength(3);
  ShowFocused(Box);
  TUITest::TypeText("x");
  EXPECT_TRUE(Box->GetDroppedDown());  // typing opens the list
  TUITest::PressKey(VK_ESCAPE);
  TUITest::TypeText("yzw");  // the fourth character is one too many
  EXPECT_EQ(Box->GetText(), "xyz");
  EXPECT_EQ(FBeeps, 1);
  // Closes the list if it is open, so that Enter reaches the box.
  if (Box->GetDroppedDown()) TUITest::PressKey(VK_ESCAPE);
  TUITest::PressKey(VK_RETURN);
  EXPECT_TRUE(Other->Focused());
  EXPECT_EQ(Box->GetText(), "xyz");
}

TEST_F(ComboTest, StyledPaintingAsksForTheDropDownButtonPart) {
  TFakeStyleLibrary Fake;
  ASSERT_TRUE(SharedThemeServices()->StylingActive());
  auto* Box = Add(csDropDownList, kCounts);
  Box->SetFlatButtons(true);
  FForm->Show();
  TUITest::RunUntilIdle();
  // Only the calls made after the hover are kept.
  Fake.Calls.clear();
  TUITest::MouseMove(Box, 5, 5);
  TUITest::RunUntilIdle();
  const std::vector<std::string> Paints = Fake.CallsOf("paint combobox");
  ASSERT_FALSE(Paints.empty());
  // The hot drop-down button part, SM_CXVSCROLL wide inside a one-pixel inset.
  const TThemePartDetails Hot = TThemeServices::ResolvePart(teComboBox, 3);
  // The trailing space stops a part or state number from matching a longer one that starts with
  // the same digits.
  const std::string Want = "paint combobox " + std::to_string(Hot.Part) + " " +
                           std::to_string(Hot.State) + " ";
  EXPECT_EQ(Paints.back().substr(0, Want.size()), Want) << Paints.back();
}

// The editor's disposal combo under a frame controller, as its main window
// describes it.
const char* kDisposalForm =
    "object Main: TForm\n"
    "  Left = 0\n"
    "  Top = 0\n"
    "  Width = 240\n"
    "  Height = 200\n"
    "  object Frames: TWsFrameController\n"
    "    FrameVisible = True\n"
    "    FrameHotTrack = True\n"
    "    FlatButtons = True\n"
    "  end\n"
    "  object cboDisposal: TWsComboBox\n"
    "    Left = 10\n"
    "    Top = 10\n"
    "    Width = 120\n"
    "    FrameController = Frames\n"
    "    Items.Strings = (\n"
    "      'None'\n"
    "      'Don''t Remove'\n"
    "      'Background'\n"
    "      'Previous')\n"
    "  end\n"
    "  object Other: TWsComboBox\n"
    "    Left = 10\n"
    "    Top = 60\n"
    "    Style = csDropDownList\n"
    "    FrameController = Frames\n"
    "  end\n"
    "end\n";

TEST_F(ComboTest, TheEditorsDisposalComboTakesChoicesByMouseAndKeys) {
  std::unique_ptr<TForm> Main(new TForm(nullptr));
  ASSERT_EQ(Read(kDisposalForm, Main.get()), "");
  auto* Box = dynamic_cast<TWsComboBox*>(TUITest::Find(Main.get(), "cboDisposal"));
  ASSERT_NE(Box, nullptr);
  EXPECT_TRUE(Box->GetFrameVisible());
  EXPECT_TRUE(Box->GetFlatButtons());
  std::vector<Integer> Choices;
  Box->OnChange = TNotifyEvent([&](TObject*) { Choices.push_back(Box->GetItemIndex()); });
  Main->Show();
  TUITest::RunUntilIdle();
  // From code: no change reported.
  Box->SetItemIndex(1);
  EXPECT_TRUE(Choices.empty());
  // By mouse: open the list, click its third row.
  TUITest::ClickAt(Box, Box->GetWidth() - 8, Box->GetHeight() / 2);
  ASSERT_TRUE(Box->GetDroppedDown());
  const TPoint Below = Box->ClientToScreen(TPoint{5, Box->GetHeight()});
  const Integer Row = Box->GetItemHeight();
  // Rows are taken to start at the box's bottom edge; the third row's middle is two rows and a
  // half below it, so with 16-pixel rows that is 40 pixels down.
  TUITest::ClickAt(nullptr, Below.X, Below.Y + Row * 2 + Row / 2);
  TUITest::RunUntilIdle();
  EXPECT_FALSE(Box->GetDroppedDown());
  EXPECT_EQ(Box->GetItemIndex(), 2);
  EXPECT_EQ(Choices, (std::vector<Integer>{2}));
  // By keys and the wheel.
  Choices.clear();
  TUITest::PressKey(VK_DOWN);
  TUITest::MouseWheel(Box, 5, 5, 1);
  Box->SelectAll();
  TUITest::TypeText("n");
  EXPECT_EQ(Box->GetText(), "None");
  // From index 2, Down gives 3, one notch up gives 2, and typing "n" over the selected text gives
  // "None" at 0, each change reported once.
  EXPECT_EQ(Choices, (std::vector<Integer>{3, 2, 0}));
}

// The looks with the built-in font, top down: framed, flat buttons at
// rest, under the mouse (with the hot frame) and dropped down (focused),
// read-only, disabled.
TEST_F(ComboTest, ClosedLooksMatchTheirPicture) {
  auto* Frames = new TWsFrameController(FForm);
  Frames->SetFrameVisible(true);
  Frames->SetFrameHotTrack(true);
  Frames->SetFrameHotColor(clNavy);
  Frames->SetFlatButtons(false);
  std::vector<TWsComboBox*> Boxes;
  // Seven boxes 26 pixels apart from y = 8: the last ends at 8 + 6 * 26 + 21 = 185, inside the
  // 230-pixel form; boxes 2 to 4 turn on flat buttons against the controller's setting, box 5 is
  // read-only and box 6 is disabled.
  for (Integer i = 0; i < 7; ++i) {
    auto* Box = Add(csDropDown, kDisposals, 8 + i * 26);
    Box->SetWidth(100);
    Box->SetFrameController(Frames);
    Box->SetItemIndex(i % 4);
    Boxes.push_back(Box);
  }
  for (Integer i = 2; i < 5; ++i) Boxes[size_t(i)]->SetFlatButtons(true);
  Boxes[5]->SetReadOnly(true);
  Boxes[6]->SetEnabled(false);
  FForm->SetBounds(0, 0, 130, 230);
  FForm->Show();
  TUITest::RunUntilIdle();
  // Under the mouse, and focused while dropped down.
  Boxes[4]->SetFocus();
  TUITest::RunUntilIdle();
  // Focusing selects the text; clearing the selection keeps it out of the picture, before box 3 is
  // hovered and box 4 is dropped down.
  Boxes[4]->SetSelLength(0);
  TUITest::MouseMove(Boxes[3], 5, 5);
  Boxes[4]->SetDroppedDown(true);
  TUITest::RunUntilIdle();
  EXPECT_TRUE(ztest::MatchesGolden(FForm->GetHandle(), "golden/combo_looks.png"));
  // The list is closed again after the picture has been compared.
  Boxes[4]->SetDroppedDown(false);
}

}  // namespace
}  // namespace widgetstest
