// The spin edit: values read from and written to its text, the range, the
// key filter, stepping by keys, buttons and wheel, loading from a form
// description with a frame controller, the editor's own set-up driven
// through the UI test kit, and golden pictures of its looks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/controls/edit.h"
#include "platform/forms/clipbrd.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/streams.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "platform/user/modules.h"
#include "testing/golden.h"
#include "testing/ui/ui_test_kit.h"
#include "widgets/tests/widgets_test_support.h"
#include "widgets/ws_frame_controller.h"
#include "widgets/ws_spin_edit.h"

namespace widgetstest {
namespace {

// Each test gets a fresh 240 by 160 form that owns every edit made with Add. Beeps are counted in
// FBeeps rather than sounded, so tests can assert how many keys were refused.
class SpinEditTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    // The previous sink is kept in FOldSink so TearDown can put it back, letting the next test
    // start with the sink it had before.
    FOldSink = SetMessageBeepSink([this](UINT) { ++FBeeps; });
    FForm = new TForm(Application);
    FForm->SetBounds(0, 0, 240, 160);
    FForm->SetColor(clBtnFace);
  }
  void TearDown() override {
    // The form, and with it any edit a test did not delete itself, is freed before the beep sink
    // is restored.
    TUITest::ReleaseAll();
    delete FForm;
    SetMessageBeepSink(FOldSink);
    WidgetsTest::TearDown();
  }
  // The edit is owned by the form and parented to it, so it gets a window once the form is shown.
  // Table-driven tests delete each edit after use, because every edit lands at the same default
  // place.
  TWsSpinEdit* Add(Integer Left = 10, Integer Top = 10) {
    auto* Edit = new TWsSpinEdit(FForm);
    Edit->SetParent(FForm);
    Edit->SetLeft(Left);
    Edit->SetTop(Top);
    return Edit;
  }
  // Running until idle lets the form and its edits get their handles and handle pending messages
  // before a test reads text or pixels.
  void Show() {
    FForm->Show();
    TUITest::RunUntilIdle();
  }
  // Focuses Edit and types Keys, then Tab away to the next control.
  void TypeAndLeave(TWsSpinEdit* Edit, const std::string& Keys) {
    Edit->SetFocus();
    TUITest::RunUntilIdle();
    // Selecting everything first makes the typed keys replace the old text instead of being
    // inserted at the caret.
    Edit->SelectAll();
    TUITest::TypeText(Keys);
    // Leaving by Tab is where a typed value is clamped: in the editor test "150" becomes "100"
    // only after this.
    TUITest::PressKey(VK_TAB);
    TUITest::RunUntilIdle();
  }
  // Returns an empty string on success and the exception's message otherwise, so ASSERT_EQ(...,
  // "") shows the reason when a description fails to load.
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
  // The whole stream is returned as a string so tests can search it for property names.
  static std::string Write(TComponent* Root) {
    TMemoryStream Stream;
    WriteComponentToStream(&Stream, Root);
    return std::string(static_cast<const char*>(Stream.GetMemory()), size_t(Stream.GetSize()));
  }

  TForm* FForm = nullptr;
  // Tests reset this to zero just before the steps whose beeps they count.
  Integer FBeeps = 0;
  TBeepSink FOldSink;
};

TEST_F(SpinEditTest, ValuesAreClampedAndWrittenWithTheirDecimals) {
  struct Case {
    double Min, Max;
    bool CheckRange;
    Byte Decimals;
    double Set;
    const char* Text;
    double Read;
  };
  // Worked rows: with range 0 to 100, 150 shows "100" and -3 shows "0". NAN falls back to Min, and
  // INFINITY to Max. With 2 decimals, 9999.999 rounds up to "10000.00".
  const Case Cases[] = {
      {0, 100, false, 0, 150, "100", 100},
      {0, 100, false, 0, -3, "0", 0},
      {0, 100, false, 0, 42, "42", 42},
      {5, 5, false, 0, 7, "7", 7},  // one-point range without CheckRange: not clamped
      {5, 5, true, 0, 7, "5", 5},
      {0, 100, false, 2, 0.1, "0.10", 0.1},
      {0, 100, false, 2, 0.125, "0.13", 0.13},  // halves away from zero
      {0, 100, false, 0, 2.5, "3", 3},
      {0, 10000, false, 2, 9999.999, "10000.00", 10000},
      // Past 18 digits: exponent form, 18 digits of the stored value.
      {-1e300, 1e300, false, 0, 1e200, "9.9999999999999997E199", 1e200},
      {0, 100, false, 0, NAN, "0", 0},                   // no number is written as Min
      {0, 100, false, 0, INFINITY, "100", 100},
      {5, 5, false, 0, -INFINITY, "5", 5},
  };
  // The setters run in a fixed order, range and CheckRange before Decimals and Value, so each
  // Value is clamped against its own row's settings.
  for (const Case& c : Cases) {
    auto* Edit = Add();
    Edit->SetMin(c.Min);
    Edit->SetMax(c.Max);
    Edit->SetCheckRange(c.CheckRange);
    Edit->SetDecimals(c.Decimals);
    Edit->SetValue(c.Set);
    EXPECT_EQ(Edit->GetText(), c.Text) << c.Set;
    EXPECT_DOUBLE_EQ(Edit->GetValue(), c.Read) << c.Set;
    delete Edit;
  }
}

// Each step writes a value after something else changed the text or the decimals. The expected
// text shows that writing the same value again still rewrites the text: after typing "7", writing
// 1.5 shows "1.50" again.
TEST_F(SpinEditTest, AValueWrittenAgainShowsAsWrittenWhateverCameBetween) {
  // One edit through a sequence: the text typed between and the decimals
  // changed between, each followed by a value written before.
  auto* Edit = Add();
  Edit->SetIntegersOnly(false);
  Edit->SetMin(-10);
  Edit->SetMax(10);
  Edit->SetDecimals(2);
  struct Step {
    const char* Typed;  // set as text first, when not null
    int Decimals;       // set first, when not negative
    double Value;
    const char* Shown;
  };
  const Step Steps[] = {
      {nullptr, -1, 1.5, "1.50"}, {"7", -1, 1.5, "1.50"},     {nullptr, 1, 1.5, "1.5"},
      {nullptr, 2, 1.5, "1.50"},  {nullptr, -1, -2.25, "-2.25"}, {"-2.5", -1, -2.25, "-2.25"},
      {"", -1, 1.5, "1.50"},
  };
  for (const Step& s : Steps) {
    // Typed text and decimals are applied before the value, so the written value is always the
    // last thing that touches the text.
    if (s.Typed != nullptr) Edit->SetText(s.Typed);
    if (s.Decimals >= 0) Edit->SetDecimals(Byte(s.Decimals));
    Edit->SetValue(s.Value);
    EXPECT_EQ(Edit->GetText(), s.Shown) << s.Value;
  }
}

// Min is 3 here, so every unreadable text, including the overflowing "1e999" and five thousand
// nines, is expected to read as 3.
TEST_F(SpinEditTest, TextThatIsNoNumberReadsAsMin) {
  const std::vector<std::string> Texts = {"1-2", "abc",   "inf", "nan", "0x10", "1e999",
                                          "1.2.3", "--1", "+",   "",    std::string(5000, '9')};
  auto* Edit = Add();
  Edit->SetMin(3);
  for (const std::string& Text : Texts) {
    Edit->SetText(Text);
    EXPECT_EQ(Edit->GetValue(), 3) << Text;
  }
  // Exponent form and long texts that are numbers read as themselves.
  Edit->SetMax(1e300);
  for (auto [Text, Value] : std::vector<std::pair<std::string, double>>{
           {"1E200", 1e200}, {"12.5", 12.5}, {"0000000000000000000000042", 42}}) {
    Edit->SetText(Text);
    EXPECT_EQ(Edit->GetValue(), Value) << Text;
  }
}

// Rounding halves to even: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Values outside 32 bits are
// expected to saturate at the Integer limits.
TEST_F(SpinEditTest, IntegerValueRoundsHalvesToEven) {
  auto* Edit = Add();
  Edit->SetIntegersOnly(false);
  Edit->SetDecimals(1);
  Edit->SetMin(-1e12);
  Edit->SetMax(1e12);
  const std::pair<double, Integer> Cases[] = {
      {2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.6, 3}, {1e11, 2147483647}, {-1e11, -2147483647 - 1}};
  for (auto [Value, Expected] : Cases) {
    Edit->SetValue(Value);
    EXPECT_EQ(Edit->GetIntegerValue(), Expected) << Value;
  }
  // Decimals is still 1, so an integer written this way still shows one decimal.
  Edit->SetIntegerValue(7);
  EXPECT_EQ(Edit->GetText(), "7.0");
}

// The text is traced through each step: 50 is raised to 60 by Min, then Min 200 drags Max up to
// 200. The one-point range leaves 60 until CheckRange clamps it to 200. Max -5 then drags Min down
// and clamps the text to "-5".
TEST_F(SpinEditTest, MinAndMaxMoveEachOtherAndClampTheValue) {
  auto* Edit = Add();
  Edit->SetValue(50);
  Edit->SetMin(60);
  EXPECT_EQ(Edit->GetText(), "60");
  // Min above Max raises Max; a one-point range clamps only with CheckRange.
  Edit->SetMin(200);
  EXPECT_EQ(Edit->GetMax(), 200);
  EXPECT_EQ(Edit->GetText(), "60");
  Edit->SetCheckRange(true);
  EXPECT_EQ(Edit->GetText(), "200");
  Edit->SetMax(-5);
  EXPECT_EQ(Edit->GetMin(), -5);
  EXPECT_EQ(Edit->GetText(), "-5");
  Edit->SetCheckRange(false);
  // IntegersOnly takes the decimals away and rounds the value.
  Edit->SetMax(100);
  Edit->SetIntegersOnly(false);
  Edit->SetDecimals(2);
  Edit->SetValue(2.4);
  EXPECT_EQ(Edit->GetText(), "2.40");
  Edit->SetIntegersOnly(true);
  EXPECT_EQ(Edit->GetDecimals(), 0);
  EXPECT_EQ(Edit->GetText(), "2");
}

// With Min 4, the empty text fires OnChange once, and reading Value there writes "4" and fires it
// once more. Exactly two entries show that this second change does not loop again.
TEST_F(SpinEditTest, AnEmptyTextReadsAsMinOnceWithoutRecursion) {
  auto* Edit = Add();
  Edit->SetMin(4);
  Show();
  std::vector<double> Seen;
  Edit->OnChange = TNotifyEvent([&](TObject*) { Seen.push_back(Edit->GetValue()); });
  Edit->SetText("");
  // The empty text's change reads Value, which writes "4" and changes again.
  EXPECT_EQ(Seen, (std::vector<double>{4, 4}));
  EXPECT_EQ(Edit->GetText(), "4");
  // AllowBlank: the empty text stays and reads as BlankValue.
  Seen.clear();
  // AllowBlank is set before BlankValue and the text, so the single change reads -1 and the empty
  // text stays.
  Edit->SetAllowBlank(true);
  Edit->SetBlankValue(-1);
  Edit->SetText("");
  EXPECT_EQ(Seen, (std::vector<double>{-1}));
  EXPECT_EQ(Edit->GetText(), "");
}

TEST_F(SpinEditTest, ValueSetFromCodeFiresOnChange) {
  auto* Edit = Add();
  // The form is shown before the handler is attached, so changes made while creating and showing
  // the edit are not counted.
  Show();
  Integer Changes = 0;
  Edit->OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  Edit->SetValue(12);
  EXPECT_EQ(Changes, 1);
  Edit->SetValue(12);  // the same text: no change
  EXPECT_EQ(Changes, 1);
  // 12 lies above the new Max, so the clamp rewrites the text and fires one more change.
  Edit->SetMax(10);  // clamped from code
  EXPECT_EQ(Changes, 2);
}

TEST_F(SpinEditTest, KeysStepTypeAndBeepAsTheFlagsSay) {
  struct Case {
    bool AllowKeyEdit, ReadOnly, Veto;
    std::vector<Word> Keys;
    const char* Typed;
    const char* Text;
    Integer Beeps;
    Integer Clicks;
  };
  // Every row starts from 10 with range 0 to 100. Up steps by 1; Prior (PageUp) steps up by 10, so
  // Prior then Down gives 19. Two Next (PageDown) presses go 10, 0, 0, clamped at Min, yet count
  // two button clicks. With AllowKeyEdit, End then "5" gives "105": the typed text is not clamped
  // while focused.
  const Case Cases[] = {
      {false, false, false, {VK_UP, VK_UP}, "", "12", 0, 2},
      {false, false, false, {VK_PRIOR, VK_DOWN}, "", "19", 0, 2},
      {false, false, false, {VK_NEXT, VK_NEXT}, "", "0", 0, 2},
      {false, false, false, {}, "7", "10", 1, 0},  // typing refused
      {false, false, false, {VK_DELETE}, "", "10", 1, 0},
      {false, true, false, {VK_UP, VK_DOWN}, "", "10", 2, 0},  // read-only beeps
      {false, false, true, {VK_UP, VK_PRIOR}, "", "10", 0, 0},  // OnChanging vetoes
      {true, false, false, {VK_END}, "5", "105", 0, 0},
      {true, false, false, {VK_HOME}, "-", "-10", 0, 0},
      {true, false, false, {VK_END}, "-", "10", 1, 0},  // a sign only at the start
      {true, false, false, {VK_END}, "x", "10", 1, 0},
      {true, false, false, {VK_END}, "\r", "10", 1, 0},  // Enter without TabOnEnter
      {true, false, false, {VK_HOME, VK_DELETE}, "", "0", 0, 0},
  };
  for (const Case& c : Cases) {
    auto* Edit = Add();
    Edit->SetValue(10);
    Edit->SetAllowKeyEdit(c.AllowKeyEdit);
    Edit->SetReadOnly(c.ReadOnly);
    // The veto refuses every step: the text stays "10", and neither a beep nor a button click is
    // counted.
    if (c.Veto) Edit->OnChanging = TSpinChangingEvent([](TObject*, bool& Allow) { Allow = false; });
    Integer Clicks = 0;
    Edit->OnButtonClick = TSpinButtonEvent([&](TObject*, TSpinButtonType) { ++Clicks; });
    Show();
    Edit->SetFocus();
    TUITest::RunUntilIdle();
    // Beeps caused by showing and focusing are dropped, so only the row's keys are counted.
    FBeeps = 0;
    for (Word Key : c.Keys) TUITest::PressKey(Key);
    TUITest::TypeText(c.Typed);
    TUITest::RunUntilIdle();
    EXPECT_EQ(Edit->GetText(), c.Text) << c.Typed << " " << c.Keys.size();
    EXPECT_EQ(FBeeps, c.Beeps) << c.Typed << " " << c.Keys.size();
    EXPECT_EQ(Clicks, c.Clicks) << c.Typed << " " << c.Keys.size();
    delete Edit;
  }
}

TEST_F(SpinEditTest, TheDecimalSeparatorIsTypedOnce) {
  auto* Edit = Add();
  Edit->SetIntegersOnly(false);
  Edit->SetAllowKeyEdit(true);
  Edit->SetDecimals(2);
  Show();
  Edit->SetFocus();
  TUITest::RunUntilIdle();
  Edit->SelectAll();
  FBeeps = 0;
  // The second separator is refused with one beep, and the "5" typed after it is kept, giving
  // "1.25".
  TUITest::TypeText("1.2.5");
  EXPECT_EQ(Edit->GetText(), "1.25");
  EXPECT_EQ(FBeeps, 1);
  // Over a selection holding the separator it may be typed again.
  Edit->SetSelStart(1);
  Edit->SetSelLength(2);
  TUITest::TypeText(".");
  EXPECT_EQ(Edit->GetText(), "1.5");
  EXPECT_EQ(FBeeps, 1);
  // Integers only: no separator at all.
  Edit->SetIntegersOnly(true);
  Edit->SelectAll();
  // With IntegersOnly the "." beeps and is dropped, bringing the count to 2.
  TUITest::TypeText("3.");
  EXPECT_EQ(Edit->GetText(), "3");
  EXPECT_EQ(FBeeps, 2);
}

TEST_F(SpinEditTest, ClipboardKeysFollowAllowKeyEdit) {
  struct Case {
    bool AllowKeyEdit;
    const char* Text;
    const char* Clipboard;
  };
  // Ctrl+A selects all, Ctrl+X cuts it, Ctrl+V pastes "77" back: only when
  // the text may be edited.
  const Case Cases[] = {{true, "77", "42"}, {false, "42", "seed"}};
  for (const Case& c : Cases) {
    auto* Edit = Add();
    Edit->SetValue(42);
    Edit->SetAllowKeyEdit(c.AllowKeyEdit);
    Show();
    Edit->SetFocus();
    TUITest::RunUntilIdle();
    // The clipboard is seeded so that a clipboard left untouched can be told apart from one that
    // received the cut.
    Clipboard()->SetAsText("seed");
    TUITest::PressKey('A', TShiftState{ssCtrl});
    TUITest::PressKey('X', TShiftState{ssCtrl});
    EXPECT_EQ(Clipboard()->GetAsText(), c.Clipboard);
    Clipboard()->SetAsText("77");
    TUITest::PressKey('V', TShiftState{ssCtrl});
    TUITest::RunUntilIdle();
    EXPECT_EQ(Edit->GetText(), c.Text) << c.AllowKeyEdit;
    delete Edit;
  }
}

TEST_F(SpinEditTest, ButtonsAndWheelStep) {
  auto* Edit = Add();
  Edit->SetValue(50);
  Show();
  // Button 0 steps up and button 1 steps down: 50, then 51, then 49 after two presses down.
  TUITest::Click(Edit->ButtonOf(0));
  EXPECT_EQ(Edit->GetText(), "51");
  TUITest::Click(Edit->ButtonOf(1));
  TUITest::Click(Edit->ButtonOf(1));
  EXPECT_EQ(Edit->GetText(), "49");
  // The press gave the edit the focus.
  EXPECT_TRUE(Edit->Focused());
  // One wheel notch steps by 1, and with Ctrl by 10: 49 goes up to 59 and back down to 49.
  TUITest::MouseWheel(Edit, 5, 5, 1);
  EXPECT_EQ(Edit->GetText(), "50");
  TUITest::MouseWheel(Edit, 5, 5, -1);
  EXPECT_EQ(Edit->GetText(), "49");
  TUITest::MouseWheel(Edit, 5, 5, 1, TShiftState{ssCtrl});
  EXPECT_EQ(Edit->GetText(), "59");
  TUITest::MouseWheel(Edit, 5, 5, -1, TShiftState{ssCtrl});
  EXPECT_EQ(Edit->GetText(), "49");
}

TEST_F(SpinEditTest, ButtonsSitAtTheRightEdgeAndTheTextKeepsOffThem) {
  auto* Edit = Add();
  Show();
  TWsSpinButtons* Buttons = Edit->GetButtons();
  const Integer W = Edit->GetWidth(), H = Edit->GetHeight();
  // With the default button width of 17, the buttons sit 4 pixels in from the right edge. The
  // edit's right margin of 19 (17 + 2) keeps the text clear of them.
  EXPECT_EQ(Buttons->GetLeft(), W - 17 - 4);
  EXPECT_EQ(Buttons->GetTop(), 0);
  EXPECT_EQ(Buttons->GetHeight(), H - 3);
  const LRESULT Margins = SendMessage(Edit->GetHandle(), EM_GETMARGINS, 0, 0);
  EXPECT_EQ(HIWORD(uint32_t(Margins)), 17 + 2);
  EXPECT_EQ(Edit->GetEditArea().Right, Edit->GetClientRect().Right - 19);
  Edit->SetButtonWidth(13);
  EXPECT_EQ(Buttons->GetLeft(), W - 13 - 4);
  // Too low for the font: the edit grows to the font's text height.
  Edit->SetAutoSize(false);
  Edit->SetHeight(4);
  EXPECT_EQ(Edit->GetHeight(), FontTextHeight(Edit->GetFont()));
}

TEST_F(SpinEditTest, ValueIsAppliedAfterTheRangeWhateverItsPlace) {
  // Value comes before Max and Decimals in the description. The expected "500.00" shows it was
  // neither clamped to the starting Max nor shown without decimals, so it was applied after the
  // range.
  const char* Text =
      "object Host: TForm\n"
      "  object Delay: TWsSpinEdit\n"
      "    Value = 500\n"
      "    Decimals = 2\n"
      "    Max = 10000\n"
      "    IntegersOnly = False\n"
      "  end\n"
      "end\n";
  std::unique_ptr<TForm> Host(new TForm(nullptr));
  ASSERT_EQ(Read(Text, Host.get()), "");
  auto* Delay = dynamic_cast<TWsSpinEdit*>(Host->FindComponent("Delay"));
  ASSERT_NE(Delay, nullptr);
  EXPECT_EQ(Delay->GetText(), "500.00");
  // Written back, it reads the same; the text itself is not stored.
  const std::string Out = Write(Host.get());
  // Only the properties are written back, so reading the output again rebuilds "500.00" from
  // Value, Decimals and Max.
  EXPECT_EQ(Out.find("Text ="), std::string::npos) << Out;
  std::unique_ptr<TForm> Again(new TForm(nullptr));
  ASSERT_EQ(Read(Out, Again.get()), "");
  EXPECT_EQ(dynamic_cast<TWsSpinEdit*>(Again->FindComponent("Delay"))->GetText(), "500.00");
}

// The editor's four spin edits under a frame controller, as its main
// window describes them.
const char* kEditorForm =
    "object Main: TForm\n"
    "  Left = 0\n"
    "  Top = 0\n"
    "  Width = 300\n"
    "  Height = 200\n"
    "  object Frames: TWsFrameController\n"
    "    FrameVisible = True\n"
    "    FrameHotTrack = True\n"
    "  end\n"
    "  object Delay: TWsSpinEdit\n"
    "    Left = 10\n"
    "    Top = 10\n"
    "    Width = 60\n"
    "    FrameController = Frames\n"
    "    AllowKeyEdit = True\n"
    "    Decimals = 2\n"
    "    Increment = 0.1\n"
    "    IntegersOnly = False\n"
    "    Max = 10000\n"
    "    Value = 0.1\n"
    "  end\n"
    "  object PlayCount: TWsSpinEdit\n"
    "    Left = 10\n"
    "    Top = 40\n"
    "    FrameController = Frames\n"
    "    AllowKeyEdit = True\n"
    "  end\n"
    "  object FrameWidth: TWsSpinEdit\n"
    "    Left = 10\n"
    "    Top = 70\n"
    "    FrameController = Frames\n"
    "    AllowKeyEdit = True\n"
    "    Min = 1\n"
    "    Max = 65535\n"
    "    Value = 1\n"
    "  end\n"
    "  object FrameHeight: TWsSpinEdit\n"
    "    Left = 10\n"
    "    Top = 100\n"
    "    FrameController = Frames\n"
    "    AllowKeyEdit = True\n"
    "    Min = 1\n"
    "    Max = 65535\n"
    "    Value = 1\n"
    "  end\n"
    "end\n";

// Loads the editor's four edits from the description and drives Delay and PlayCount with keys and
// the wheel.
TEST_F(SpinEditTest, TheEditorsSpinEditsWorkFromItsFormDescription) {
  std::unique_ptr<TForm> Main(new TForm(nullptr));
  ASSERT_EQ(Read(kEditorForm, Main.get()), "");
  auto* Delay = dynamic_cast<TWsSpinEdit*>(TUITest::Find(Main.get(), "Delay"));
  auto* PlayCount = dynamic_cast<TWsSpinEdit*>(TUITest::Find(Main.get(), "PlayCount"));
  ASSERT_NE(Delay, nullptr);
  ASSERT_NE(PlayCount, nullptr);
  EXPECT_TRUE(Delay->GetFrameVisible());
  EXPECT_TRUE(Delay->GetFrameHotTrack());
  Main->Show();
  TUITest::RunUntilIdle();
  std::vector<std::string> Values;
  Delay->OnChange = TNotifyEvent([&](TObject*) { Values.push_back(Delay->GetText()); });

  // Tab moves the focus on to PlayCount, the next control, and the typed "2.5" is shown with
  // Delay's two decimals.
  TypeAndLeave(Delay, "2.5");
  EXPECT_EQ(Delay->GetValue(), 2.5);
  EXPECT_EQ(Delay->GetText(), "2.50");
  EXPECT_TRUE(PlayCount->Focused());

  Delay->SetValue(0.1);
  Delay->SetFocus();
  TUITest::RunUntilIdle();
  Values.clear();
  // Each Up press adds the Increment of 0.1. The handler records "0.20", "0.30" and "0.40", each
  // written with two decimals.
  for (int i = 0; i < 3; ++i) TUITest::PressKey(VK_UP);
  EXPECT_EQ(Values, (std::vector<std::string>{"0.20", "0.30", "0.40"}));
  // Thirty presses down from 0.40 end clamped at Min, shown as "0.00".
  for (int i = 0; i < 30; ++i) TUITest::PressKey(VK_DOWN);
  EXPECT_EQ(Delay->GetText(), "0.00");

  TUITest::MouseWheel(Delay, 5, 5, 1);
  EXPECT_EQ(Delay->GetText(), "0.10");
  // Although the Increment is 0.1, the Ctrl step adds 10 here: 0.10 goes to 10.10.
  TUITest::MouseWheel(Delay, 5, 5, 1, TShiftState{ssCtrl});
  EXPECT_EQ(Delay->GetText(), "10.10");

  // PlayCount sets no Max, so the typed 150 is clamped on leaving to the Max it starts with, 100.
  TypeAndLeave(PlayCount, "150");
  EXPECT_EQ(PlayCount->GetText(), "100");
  EXPECT_EQ(PlayCount->GetValue(), 100);
}

// The looks of a framed spin edit with the built-in font: normal, under
// the mouse, focused, disabled, and with flat buttons under the mouse.
TEST_F(SpinEditTest, FramedLooksMatchTheirPictures) {
  // The controller gives each edit a frame, a navy frame under the mouse, non-flat buttons and a
  // focus colour.
  auto* Frames = new TWsFrameController(FForm);
  Frames->SetFrameVisible(true);
  Frames->SetFrameHotTrack(true);
  Frames->SetFrameHotColor(clNavy);
  Frames->SetFlatButtons(false);
  Frames->SetFocusColor(clInfoBk);
  std::vector<TWsSpinEdit*> Edits;
  for (Integer i = 0; i < 5; ++i) {
    auto* Edit = Add(8, 8 + i * 28);
    Edit->SetFrameController(Frames);
    Edit->SetValue(10 + i);
    Edits.push_back(Edit);
  }
  FForm->SetBounds(0, 0, 80, 180);
  // These are set per edit after the controller is attached: the last edit gets flat buttons and
  // the fourth is disabled.
  Edits[4]->SetFlatButtons(true);
  Edits[3]->SetEnabled(false);
  Show();
  // Clicking focuses the third edit so that it shows the focus colour in both pictures.
  TUITest::ClickAt(Edits[2], 3, 3);
  Edits[2]->SetSelStart(0);  // no selection shown
  // The mouse rests over the flat-button edit for the first picture, then moves to the second edit
  // for the second.
  TUITest::MouseMove(Edits[4], 3, 3);
  TUITest::RunUntilIdle();
  EXPECT_TRUE(ztest::MatchesGolden(FForm->GetHandle(), "golden/spin_edit_flat_hot.png"));
  TUITest::MouseMove(Edits[1], 3, 3);
  TUITest::RunUntilIdle();
  // Only the focused edit takes the focus colour; the disabled one keeps the form's clBtnFace.
  EXPECT_EQ(Edits[2]->GetColor(), clInfoBk);
  EXPECT_EQ(Edits[3]->GetColor(), clBtnFace);
  EXPECT_TRUE(ztest::MatchesGolden(FForm->GetHandle(), "golden/spin_edit_looks.png"));
}

}  // namespace
}  // namespace widgetstest
