// The framed edit: its colours by state, the non-client frame (normal,
// hot, styled), the frame controller and what is stored under it, Enter
// as Tab, the input-error hook, window recreation, and the drop button of
// a small descendant that shows it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/edit.h"
#include "platform/forms/forms.h"
#include "platform/forms/forms_messages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/streams.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/modules.h"
#include "testing/golden.h"
#include "testing/ui/ui_test_kit.h"
#include "widgets/tests/fake_style_library.h"
#include "widgets/tests/widgets_test_support.h"
#include "widgets/ws_edit.h"
#include "widgets/ws_frame_controller.h"
#include "widgets/ws_spin_edit.h"

namespace widgetstest {
namespace {

// A framed edit that refuses the text "bad" and may show its drop button.
class TDropEdit : public TWsCustomEdit {
 public:
  using TWsCustomEdit::TWsCustomEdit;
  using TWsCustomEdit::SetDropButtonVisible;
  // Raises through ValidateError only when the text is exactly "bad", which is what the
  // input-error test relies on.
  void ValidateEdit() override {
    if (GetText() == "bad") ValidateError();
  }
};

// Resolves system colours through ColorToRGB and packs the result as 0xRRGGBB, the form the
// screenshot pixels are compared in.
uint32_t Rgb32(TColor Color) {
  const COLORREF c = COLORREF(ColorToRGB(Color));
  return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

// A pixel of the control's window, frame included.
uint32_t WindowPixel(TWinControl* Control, Integer X, Integer Y) {
  // Captures the whole window rather than the client area, so (0,0) is the outer pixel of the
  // frame. EXPECT_TRUE is used because ASSERT cannot return from a function that returns a value.
  headless::TScreenshot Shot;
  EXPECT_TRUE(headless::CaptureWindow(Control->GetHandle(), Shot));
  return Shot.At(X, Y);
}

// Each test gets a 240×160 form coloured clBtnFace and a beep counter. TearDown undoes SetUp in
// reverse order, and deleting the form frees any edits a test did not delete itself.
class EditTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    // The previous sink is kept so TearDown can restore it. The lambda counts every beep into this
    // fixture's FBeeps.
    FOldSink = SetMessageBeepSink([this](UINT) { ++FBeeps; });
    FForm = new TForm(Application);
    FForm->SetBounds(0, 0, 240, 160);
    FForm->SetColor(clBtnFace);
  }
  void TearDown() override {
    TUITest::ReleaseAll();
    delete FForm;
    SetMessageBeepSink(FOldSink);
    WidgetsTest::TearDown();
  }
  // Every edit is 80×21, and later width checks such as 80 − 4 − button depend on that size.
  TDropEdit* Add(Integer Left = 10, Integer Top = 10) {
    auto* Edit = new TDropEdit(FForm);
    Edit->SetParent(FForm);
    Edit->SetBounds(Left, Top, 80, 21);
    return Edit;
  }
  void Show() {
    FForm->Show();
    TUITest::RunUntilIdle();
  }
  // Returns an empty string on success or the reader's exception message, so ASSERT_EQ against ""
  // shows what went wrong.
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
  // Returns the whole stream buffer as text, which the controller test then searches by property
  // name.
  static std::string Write(TComponent* Root) {
    TMemoryStream Stream;
    WriteComponentToStream(&Stream, Root);
    return std::string(static_cast<const char*>(Stream.GetMemory()), size_t(Stream.GetSize()));
  }

  TForm* FForm = nullptr;
  Integer FBeeps = 0;
  TBeepSink FOldSink;
};

// The focus colour shows only while the edit is focused and enabled, the disabled colour while
// disabled, and clWindow otherwise. The middle steps disable the edit while it is focused, and
// enabling it again must show clWindow, not the focus colour.
TEST_F(EditTest, ColoursFollowEnablingAndFocus) {
  auto* Edit = Add();
  auto* Other = Add(10, 40);
  Edit->SetFocusColor(clInfoBk);
  Edit->SetDisabledColor(clSilver);
  Show();
  struct Step {
    const char* Do;
    TColor Shown;
  };
  const Step Steps[] = {
      {"focus", clInfoBk}, {"blur", clWindow},   {"disable", clSilver}, {"enable", clWindow},
      {"focus", clInfoBk}, {"disable", clSilver}, {"enable", clWindow},  {"focus", clInfoBk},
  };
  for (const Step& s : Steps) {
    // Each step is matched by name. A name that matches none of the four does nothing before the
    // colour check.
    const std::string Do = s.Do;
    if (Do == "focus") Edit->SetFocus();
    if (Do == "blur") Other->SetFocus();
    if (Do == "disable") Edit->SetEnabled(false);
    if (Do == "enable") Edit->SetEnabled(true);
    TUITest::RunUntilIdle();
    EXPECT_EQ(Edit->GetColor(), s.Shown) << s.Do;
  }
}

// A focus colour equal to the current colour (clWindow) follows SetColor, and a different one is
// kept. The normal colour takes the new colour in both cases.
TEST_F(EditTest, FocusColorFollowsColorOnlyWhileTheyAreEqual) {
  struct Case {
    TColor Focus;
    TColor NewColor;
    TColor FocusAfter;
  };
  const Case Cases[] = {{clWindow, clYellow, clYellow}, {clInfoBk, clYellow, clInfoBk}};
  for (const Case& c : Cases) {
    auto* Edit = Add();
    Edit->SetFocusColor(c.Focus);
    Edit->SetColor(c.NewColor);
    EXPECT_EQ(Edit->GetFocusColor(), c.FocusAfter);
    EXPECT_EQ(Edit->GetNormalColor(), c.NewColor);
    delete Edit;
  }
}

// In code, turning hot tracking on forces the frame visible on all sides and turns on Ctl3D. Read
// from a stream, the stored FrameSides survive alongside FrameHotTrack.
TEST_F(EditTest, FrameHotTrackShowsTheFrameAllRoundExceptWhileLoading) {
  auto* Edit = Add();
  Edit->SetFrameSides(TSides{sdLeft});
  Edit->SetFrameHotTrack(true);
  EXPECT_TRUE(Edit->GetFrameVisible());
  EXPECT_EQ(Edit->GetFrameSides(), kAllSides);
  EXPECT_TRUE(Edit->GetCtl3D());

  const char* Text =
      "object Host: TForm\n"
      "  object Spin: TWsSpinEdit\n"
      "    FrameSides = [sdLeft, sdTop]\n"
      "    FrameHotTrack = True\n"
      "  end\n"
      "end\n";
  std::unique_ptr<TForm> Host(new TForm(nullptr));
  ASSERT_EQ(Read(Text, Host.get()), "");
  auto* Spin = dynamic_cast<TWsSpinEdit*>(Host->FindComponent("Spin"));
  ASSERT_NE(Spin, nullptr);
  EXPECT_TRUE(Spin->GetFrameVisible());
  EXPECT_EQ(Spin->GetFrameSides(), (TSides{sdLeft, sdTop}));
}

// The frame is green at rest and red under the mouse or while focused. Once hot tracking is
// switched off, focus alone no longer makes it red.
TEST_F(EditTest, TheFrameIsPaintedHotUnderTheMouseAndInFocus) {
  auto* Edit = Add();
  auto* Other = Add(10, 60);
  Edit->SetFrameHotTrack(true);
  Edit->SetFrameColor(clGreen);
  Edit->SetFrameHotColor(clRed);
  Edit->SetFrameHotStyle(fsFlat);
  Show();
  Other->SetFocus();
  TUITest::RunUntilIdle();
  EXPECT_EQ(WindowPixel(Edit, 0, 0), Rgb32(clGreen));
  // The bottom-right corner of the 80-pixel-wide window, checked so the whole frame is drawn and
  // not just one edge.
  EXPECT_EQ(WindowPixel(Edit, 79, Edit->GetHeight() - 1), Rgb32(clGreen));
  TUITest::MouseMove(Edit, 5, 5);
  TUITest::RunUntilIdle();
  EXPECT_EQ(WindowPixel(Edit, 0, 0), Rgb32(clRed));
  TUITest::MouseMove(Other, 5, 5);
  TUITest::RunUntilIdle();
  EXPECT_EQ(WindowPixel(Edit, 0, 0), Rgb32(clGreen));
  Edit->SetFocus();
  TUITest::RunUntilIdle();
  EXPECT_EQ(WindowPixel(Edit, 0, 0), Rgb32(clRed));
  // Without FrameHotTrack the focus changes nothing.
  Edit->SetFrameHotTrack(false);
  TUITest::RunUntilIdle();
  EXPECT_EQ(WindowPixel(Edit, 0, 0), Rgb32(clGreen));
}

// While the fake style is active, the style draws the frame and the red frame colour does not
// reach (0,0). Custom framing hands the frame back to the edit.
TEST_F(EditTest, StyledFramingLeavesTheFrameToTheStyle) {
  TFakeStyleLibrary Fake;
  ASSERT_TRUE(SharedThemeServices()->StylingActive());
  auto* Edit = Add();
  Edit->SetFrameVisible(true);
  Edit->SetFrameColor(clRed);
  Show();
  EXPECT_NE(WindowPixel(Edit, 0, 0), Rgb32(clRed));
  Edit->SetFramingPreference(fpCustomFraming);
  TUITest::RunUntilIdle();
  EXPECT_EQ(WindowPixel(Edit, 0, 0), Rgb32(clRed));
}

// The paint calls are cleared after the form is shown, so only paints caused by the hover are
// left.
TEST_F(EditTest, StyledPaintingTakesTheDropButtonPartAndPlacesSpinButtons) {
  TFakeStyleLibrary Fake;
  auto* Edit = Add();
  Edit->SetDropButtonVisible(true);
  auto* Spin = new TWsSpinEdit(FForm);
  Spin->SetParent(FForm);
  Spin->SetBounds(10, 60, 60, 21);
  Show();
  Fake.Calls.clear();
  TUITest::MouseMove(Edit, 5, 5);
  TUITest::RunUntilIdle();
  const TThemePartDetails Hot = TThemeServices::ResolvePart(teComboBox, 3);
  const std::vector<std::string> Paints = Fake.CallsOf("paint combobox");
  ASSERT_FALSE(Paints.empty());
  const std::string Want = "paint combobox " + std::to_string(Hot.Part) + " " +
                           std::to_string(Hot.State) + " ";
  // Only the part and state at the start of the last combobox paint are compared; the rest of the
  // call text is ignored.
  EXPECT_EQ(Paints.back().substr(0, Want.size()), Want) << Paints.back();
  // Styled, the client area gives the button one pixel less.
  EXPECT_EQ(Edit->GetClientWidth(), 80 - 4 - GetSystemMetrics(SM_CXVSCROLL) + 1);
  TWsSpinButtons* Buttons = Spin->GetButtons();
  EXPECT_EQ(Buttons->GetLeft(), Spin->GetWidth() - Buttons->GetWidth() - 3);
  EXPECT_EQ(Buttons->GetTop(), -1);
  EXPECT_EQ(Buttons->GetHeight(), Spin->GetHeight() - 1);
}

// Framed takes its colour and frame settings from the controller and stores none of them. Own sets
// the same values itself and must store them.
TEST_F(EditTest, AControllerStandsForTheFramingProperties) {
  const char* Text =
      "object Host: TForm\n"
      "  object Frames: TWsFrameController\n"
      "    Color = clYellow\n"
      "    FrameColor = clRed\n"
      "    FrameVisible = True\n"
      "  end\n"
      "  object Framed: TWsSpinEdit\n"
      "    FrameController = Frames\n"
      "  end\n"
      "  object Own: TWsSpinEdit\n"
      "    Color = clYellow\n"
      "    FrameColor = clRed\n"
      "    FrameVisible = True\n"
      "  end\n"
      "end\n";
  std::unique_ptr<TForm> Host(new TForm(nullptr));
  ASSERT_EQ(Read(Text, Host.get()), "");
  auto* Framed = dynamic_cast<TWsSpinEdit*>(Host->FindComponent("Framed"));
  ASSERT_NE(Framed, nullptr);
  EXPECT_EQ(Framed->GetColor(), clYellow);
  EXPECT_EQ(Framed->GetFrameColor(), clRed);
  EXPECT_TRUE(Framed->GetFrameVisible());
  const std::string Out = Write(Host.get());
  const size_t FramedAt = Out.find("object Framed");
  const size_t OwnAt = Out.find("object Own");
  ASSERT_NE(OwnAt, std::string::npos);
  // Framed's text runs up to where Own starts, which assumes Framed is written first, as it was
  // read. Own's text ends at the first "\n  end" after it.
  const std::string FramedPart = Out.substr(FramedAt, OwnAt - FramedAt);
  const std::string OwnPart = Out.substr(OwnAt, Out.find("\n  end", OwnAt) - OwnAt);
  // The leading space in " Color =" keeps it from matching inside FrameColor or FocusColor.
  for (const char* Name : {" Color =", "FrameColor", "FrameVisible", "FocusColor"}) {
    EXPECT_EQ(FramedPart.find(Name), std::string::npos) << Name << "\n" << FramedPart;
  }
  for (const char* Name : {"Color = clYellow", "FrameColor = clRed", "FrameVisible = True"}) {
    EXPECT_NE(OwnPart.find(Name), std::string::npos) << Name << "\n" << OwnPart;
  }
  // FocusColor followed Color, so it is not stored either.
  EXPECT_EQ(OwnPart.find("FocusColor"), std::string::npos) << OwnPart;
  // The obsolete FrameFlat still reads.
  std::unique_ptr<TForm> Old(new TForm(nullptr));
  // FrameFlat = True reads as hot tracking with the fsStatus frame style. FlatButtonParentColor
  // must also be accepted without an error.
  ASSERT_EQ(Read("object Host: TForm\n  object Spin: TWsSpinEdit\n    FrameFlat = True\n"
                 "    FlatButtonParentColor = True\n  end\nend\n",
                 Old.get()),
            "");
  auto* Spin = dynamic_cast<TWsSpinEdit*>(Old->FindComponent("Spin"));
  EXPECT_TRUE(Spin->GetFrameHotTrack());
  EXPECT_EQ(Spin->GetFrameStyle(), fsStatus);
}

// Enter moves the focus to the next edit without changing the text and without a beep.
TEST_F(EditTest, TabOnEnterMovesTheFocusAndTypesNothing) {
  auto* Edit = Add();
  auto* Other = Add(10, 40);
  Edit->SetTabOnEnter(true);
  Edit->SetText("abc");
  Show();
  Edit->SetFocus();
  TUITest::RunUntilIdle();
  TUITest::PressKey(VK_RETURN);
  TUITest::RunUntilIdle();
  EXPECT_TRUE(Other->Focused());
  EXPECT_EQ(Edit->GetText(), "abc");
  EXPECT_EQ(FBeeps, 0);
}

// A handler's non-empty message is raised as given. An empty message, or no handler at all, leaves
// sMaskEditErr. Each case beeps exactly once.
TEST_F(EditTest, InputErrorGivesTheMessageOrLeavesThePlatformsOwn) {
  struct Case {
    bool Handler;
    const char* Message;
    std::string Raised;
  };
  const Case Cases[] = {{true, "Use digits", "Use digits"},
                        {true, "", sMaskEditErr},
                        {false, "", sMaskEditErr}};
  for (const Case& c : Cases) {
    auto* Edit = Add();
    Edit->SetText("bad");
    if (c.Handler)
      Edit->OnInputError =
          TWsInputErrorEvent([&c](TObject*, std::string& Message) { Message = c.Message; });
    FBeeps = 0;
    try {
      Edit->ValidateEdit();
      // Reached only if ValidateEdit returns without raising.
      ADD_FAILURE() << "no error";
    } catch (const EDBEditError& E) {
      EXPECT_EQ(E.Message, c.Raised);
    }
    EXPECT_EQ(FBeeps, 1);
    delete Edit;
  }
}

// Changing the alignment and the frame gives the edit a new handle. The typed text, the selection,
// the modified flag and the focus colour must all carry over to it.
TEST_F(EditTest, RecreatingTheWindowKeepsTextSelectionAndState) {
  auto* Edit = Add();
  Edit->SetFocusColor(clInfoBk);
  Show();
  Edit->SetFocus();
  TUITest::RunUntilIdle();
  TUITest::TypeText("hello");
  Edit->SetSelStart(1);
  Edit->SetSelLength(3);
  HWND Before = Edit->GetHandle();
  Edit->SetAlignment(taRightJustify);
  Edit->SetFrameVisible(true);
  TUITest::RunUntilIdle();
  EXPECT_NE(Edit->GetHandle(), Before);
  EXPECT_TRUE(GetWindowLong(Edit->GetHandle(), GWL_STYLE) & ES_RIGHT);
  EXPECT_EQ(Edit->GetText(), "hello");
  EXPECT_EQ(Edit->GetSelStart(), 1);
  EXPECT_EQ(Edit->GetSelLength(), 3);
  EXPECT_TRUE(Edit->GetModified());
  EXPECT_EQ(Edit->GetColor(), clInfoBk);
}

// The client area is 80 − 4 − the scroll-bar width, and the button fills the rest. A click at
// client width + Button/2 lands in the button's middle. OnDropOpen must see the button down with
// the mouse captured, and both are released after the close.
TEST_F(EditTest, TheDropButtonTakesItsPressesAndAltDown) {
  auto* Edit = Add();
  Edit->SetDropButtonVisible(true);
  std::vector<std::string> Log;
  Edit->OnDropOpen = TNotifyEvent([&](TObject*) {
    Log.push_back(std::string("open ") + (Edit->GetButtonState() == dbsDown ? "down" : "up") +
                  (GetCapture() == Edit->GetHandle() ? " captured" : ""));
  });
  Edit->OnDropClose = TNotifyEvent([&](TObject*) { Log.push_back("close"); });
  Show();
  // The client area gives the button its width.
  const Integer Button = GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_EQ(Edit->GetClientWidth(), 80 - 4 - Button);
  // A press on the button: focus, then open and close with it held down.
  TUITest::ClickAt(Edit, Edit->GetClientWidth() + Button / 2, 5);
  EXPECT_TRUE(Edit->Focused());
  EXPECT_EQ(Log, (std::vector<std::string>{"open down captured", "close"}));
  EXPECT_EQ(Edit->GetButtonState(), dbsUp);
  EXPECT_EQ(GetCapture(), nullptr);
  Log.clear();
  TUITest::ClickAt(Edit, 5, 5);  // the text area: no drop
  EXPECT_TRUE(Log.empty());
  TUITest::PressKey(VK_DOWN, TShiftState{ssAlt});
  EXPECT_EQ(Log, (std::vector<std::string>{"open down captured", "close"}));
}

// Edit 0 is classic, edit 1 is classic and pressed by Alt+Down while focused, edit 2 is flat and
// edit 3 is flat under the mouse. The golden image is taken inside OnDropOpen, while edit 1's
// button is still down. Rows are 26 pixels apart, so the 21-pixel edits do not overlap in the
// 100×150 form.
TEST_F(EditTest, DropButtonLooksMatchTheirPicture) {
  // Classic, classic pressed, flat at rest and flat under the mouse.
  std::vector<TDropEdit*> Edits;
  for (Integer i = 0; i < 4; ++i) {
    auto* Edit = Add(8, 8 + i * 26);
    Edit->SetDropButtonVisible(true);
    Edit->SetFlatButtons(i >= 2);
    Edit->SetFrameVisible(true);
    Edit->SetText("drop");
    Edits.push_back(Edit);
  }
  FForm->SetBounds(0, 0, 100, 150);
  Show();
  Edits[1]->OnDropOpen = TNotifyEvent([&](TObject*) {
    EXPECT_TRUE(ztest::MatchesGolden(FForm->GetHandle(), "golden/drop_edits.png"));
  });
  Edits[1]->SetFocus();
  TUITest::RunUntilIdle();
  TUITest::MouseMove(Edits[3], 5, 5);
  TUITest::RunUntilIdle();
  Edits[1]->SetSelStart(0);
  TUITest::PressKey(VK_DOWN, TShiftState{ssAlt});
}

}  // namespace
}  // namespace widgetstest
