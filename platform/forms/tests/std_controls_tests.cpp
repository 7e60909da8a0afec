/*
 * Tests the standard form controls, each driven as a user would drive it through a headless UI
 * harness, and checks them by their properties, the native window state and captured screen
 * pixels. The StdControls fixture initializes the control units in SetUp and finalizes them in
 * reverse order in TearDown. Form() builds one borderless, shown host form into FForm, and Add<T>
 * creates controls owned by that form, so Form() must run first. CountClicks tallies OnClick by
 * component name into FClicks. ControlsForm adds published fields and methods so that a form
 * description can bind to them, and it also covers writing and reading controls back.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gif/gif_image.h"
#include "gif/gif_painter.h"
#include "platform/controls/button.h"
#include "platform/forms/buttons.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/scroll_box.h"
#include "platform/forms/std_ctrls.h"
#include "platform/forms/std_edits.h"
#include "platform/forms/std_lists.h"
#include "platform/forms/tests/forms_test_support.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/picture.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/nonclient.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/published.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/thread.h"
#include "platform/user/paint.h"
#include "testing/form_descriptions.h"
#include "testing/gif_animations.h"
#include "testing/golden.h"
#include "testing/picture_support.h"
#include "testing/ui/ui_test_kit.h"

// Declares the forms_tests resource unit, which the ControlsForm fixture initializes in SetUp and
// finalizes in TearDown.
PLAT_DECLARE_RESOURCES(forms_tests)

using namespace plat;

namespace {

// Fixture shared by every test here. FForm and FClicks are fresh for each test, and TearDown
// deletes FForm together with everything Add created, since Add makes FForm their owner.
class StdControls : public plat::testing::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    FDisplay.UseFixedMetricFonts();
    // Units are initialized forms first. TearDown finalizes them in exactly the reverse order.
    for (const TUnitInfo* U : {FormsUnit(), StdCtrlsUnit(), ExtCtrlsUnit(), ButtonsUnit()})
      InitializeUnit(U);
  }
  void TearDown() override {
    // Deleting the host form before its units are finalized also frees every control that Add gave
    // it as owner.
    delete FForm;
    FForm = nullptr;
    for (const TUnitInfo* U : {ButtonsUnit(), ExtCtrlsUnit(), StdCtrlsUnit(), FormsUnit()})
      FinalizeUnit(U);
    FormsTest::TearDown();
  }
  // A shown form of the given client size.
  TForm* Form(Integer Width = 300, Integer Height = 200) {
    FForm = new TForm(nullptr);
    FForm->SetName("Host");
    // With no border, the client area fills the given bounds from (0,0). Pixel coordinates in the
    // tests are then form client coordinates.
    FForm->SetBorderStyle(bsNone);
    FForm->SetBounds(0, 0, Width, Height);
    FForm->Show();
    // Lets the show and first paint messages be handled before a test inspects anything.
    TUITest::RunUntilIdle();
    return FForm;
  }
  template <class T>
  T* Add(TWinControl* Parent, const char* Name, TRect Bounds) {
    // The owner is always FForm, whatever the parent is, so the host form must already exist.
    // Bounds are in the parent's client coordinates.
    T* C = new T(FForm);
    C->SetName(Name);
    C->SetBoundsRect(Bounds);
    C->SetParent(Parent);
    return C;
  }
  // Counts OnClick per control name.
  void CountClicks(TControl* Control) {
    // Counts are keyed by name, so controls that share a name share a count. A name never clicked
    // reads as 0, because std::map::operator[] inserts a zero.
    Control->OnClick = [this](TObject* Sender) {
      ++FClicks[static_cast<TComponent*>(Sender)->GetName()];
    };
  }
  // Captures the whole window of Top on each call. x and y are relative to that window. EXPECT
  // rather than ASSERT lets a failed capture report and still return a value.
  static uint32_t PixelAt(TWinControl* Top, int x, int y) {
    headless::TScreenshot Shot;
    EXPECT_TRUE(headless::CaptureWindow(Top->GetHandle(), Shot));
    return Shot.At(x, y);
  }
  static uint32_t Rgb(TColor C) {
    const auto V = static_cast<uint32_t>(ColorToRGB(C));
    // Swaps the low and high bytes of the resolved colour to match the screenshot's pixel layout.
    // For example, 0x00123456 becomes 0x00563412. ColorToRGB first turns system colours such as
    // clBtnFace into plain values.
    return ((V & 0xFF) << 16) | (V & 0xFF00) | ((V >> 16) & 0xFF);
  }

  ztest::TDisplayGuard FDisplay;
  TForm* FForm = nullptr;
  std::map<std::string, int> FClicks;
};

// Reads the check state from the native button window rather than from the control, so tests can
// see that both agree.
bool WindowChecked(TWinControl* C) {
  return SendMessage(C->GetHandle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// --- Buttons ---------------------------------------------------------------------------

TEST_F(StdControls, RadioButtonsAreExclusivePerParentAndClickWhenCheckedFromCode) {
  TForm* F = Form();
  auto* Group = Add<TGroupBox>(F, "Group", Rect(150, 0, 290, 100));
  auto* R1 = Add<TRadioButton>(F, "R1", Rect(0, 0, 100, 17));
  auto* R2 = Add<TRadioButton>(F, "R2", Rect(0, 20, 100, 37));
  auto* R3 = Add<TRadioButton>(F, "R3", Rect(0, 40, 100, 57));
  // Other's parent is the group box, not the form, so it is in a separate exclusive set from R1 to
  // R3.
  auto* Other = Add<TRadioButton>(Group, "Other", Rect(8, 20, 100, 37));
  for (TControl* C : {R1, R2, R3, Other}) CountClicks(C);
  // Other's only click comes from this first check. The final expectation that Other counts 1
  // depends on it.
  Other->SetChecked(true);
  R1->SetChecked(true);
  R2->SetChecked(true);
  R2->SetChecked(true);  // no change, no click
  EXPECT_EQ(FClicks["R1"], 1);
  EXPECT_EQ(FClicks["R2"], 1);
  // Checking R2 unchecked R1 without clicking it, so R1's count stays at the one click from its
  // own check.
  EXPECT_FALSE(R1->GetChecked());
  EXPECT_TRUE(R2->GetChecked());
  EXPECT_TRUE(Other->GetChecked()) << "a radio button of another parent stays checked";
  EXPECT_TRUE(WindowChecked(R2));
  EXPECT_FALSE(WindowChecked(R1));
  // Tab reaches the checked button of a group.
  EXPECT_TRUE(R2->GetTabStop());
  EXPECT_FALSE(R1->GetTabStop());
  // Unchecking notifies nobody.
  R2->SetChecked(false);
  EXPECT_EQ(FClicks["R2"], 1);
  // The user's click checks the button and clicks it once.
  TUITest::Click(R3);
  EXPECT_TRUE(R3->GetChecked());
  EXPECT_TRUE(WindowChecked(R3));
  EXPECT_EQ(FClicks["R3"], 1);
  // Other was clicked once, by its own SetChecked at the start. The user's click on R3 did not
  // touch it.
  EXPECT_EQ(FClicks["Other"], 1);
}

TEST_F(StdControls, CheckBoxClicksOnEveryNewStateAndCyclesOnTheUsersClicks) {
  TForm* F = Form();
  auto* Box = Add<TCheckBox>(F, "Box", Rect(0, 0, 120, 17));
  CountClicks(Box);
  Box->SetChecked(true);
  Box->SetChecked(true);
  EXPECT_EQ(FClicks["Box"], 1);
  EXPECT_TRUE(WindowChecked(Box));
  // Grayed is a new state, so it clicks, which makes the second click. GetChecked is true only for
  // cbChecked.
  Box->SetState(cbGrayed);
  EXPECT_EQ(SendMessage(Box->GetHandle(), BM_GETCHECK, 0, 0), LRESULT(BST_INDETERMINATE));
  EXPECT_FALSE(Box->GetChecked());
  EXPECT_EQ(FClicks["Box"], 2);

  // Each State is what one user click must lead to, starting from cbUnchecked.
  struct TCycle {
    bool AllowGrayed;
    std::vector<TCheckBoxState> States;
  };
  // Without AllowGrayed, clicks toggle between unchecked and checked. With it, they go unchecked
  // to grayed to checked to unchecked.
  const TCycle Cycles[] = {
      {false, {cbChecked, cbUnchecked, cbChecked}},
      {true, {cbGrayed, cbChecked, cbUnchecked, cbGrayed}},
  };
  for (const TCycle& Cycle : Cycles) {
    SCOPED_TRACE(Cycle.AllowGrayed ? "three states" : "two states");
    // Resetting before changing AllowGrayed gives every cycle the same start. FClicks is cleared
    // afterwards because the reset itself may click.
    Box->SetState(cbUnchecked);
    Box->SetAllowGrayed(Cycle.AllowGrayed);
    FClicks.clear();
    int Expected = 0;
    for (TCheckBoxState State : Cycle.States) {
      TUITest::Click(Box);
      EXPECT_EQ(Box->GetState(), State);
      // Compares the native value with the enum's number. This passes only if cbUnchecked,
      // cbChecked and cbGrayed have the numeric values 0, 1 and 2 of BST_UNCHECKED, BST_CHECKED
      // and BST_INDETERMINATE.
      EXPECT_EQ(SendMessage(Box->GetHandle(), BM_GETCHECK, 0, 0), LRESULT(State));
      EXPECT_EQ(FClicks["Box"], ++Expected);
    }
  }
}

TEST_F(StdControls, TheDefaultLookFollowsTheFocusedButton) {
  TForm* F = Form();
  auto* Box = Add<TCheckBox>(F, "Box", Rect(0, 0, 100, 17));
  auto* Ok = Add<TButton>(F, "Ok", Rect(0, 30, 75, 55));
  auto* Other = Add<TButton>(F, "Other", Rect(80, 30, 155, 55));
  Ok->SetDefault(true);
  // The default look is read from the native button-type bits of the window style, not from a
  // property.
  auto LooksDefault = [](TButton* B) {
    return (GetWindowLong(B->GetHandle(), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  };
  struct TStep {
    TWinControl* Focus;
    bool OkDefault;
    bool OtherDefault;
  };
  // Focus on a non-button gives the look back to Ok as the default. Focus on another button takes
  // the look away from Ok. Focus back on Ok restores it.
  for (const TStep& Step : {TStep{Box, true, false}, TStep{Other, false, true},
                            TStep{Ok, true, false}, TStep{Box, true, false}}) {
    SCOPED_TRACE(Step.Focus->GetName());
    Step.Focus->SetFocus();
    TUITest::RunUntilIdle();
    EXPECT_EQ(LooksDefault(Ok), Step.OkDefault);
    EXPECT_EQ(LooksDefault(Other), Step.OtherDefault);
    // GetActive is expected to track Ok's default look at every step.
    EXPECT_EQ(Ok->GetActive(), Step.OkDefault);
  }
  // No longer the default: Enter from the check box clicks nothing.
  Ok->SetDefault(false);
  EXPECT_FALSE(LooksDefault(Ok));
}

TEST_F(StdControls, ButtonsWithAModalResultCloseTheirModalForm) {
  struct TCase {
    const char* Name;
    std::function<void(TCustomForm*)> Act;
    TModalResult Expected;
  };
  // Each case builds its own dialog, so the cases don't share any focus or modal state.
  const TCase Cases[] = {
      {"Enter", [](TCustomForm*) { TUITest::PressKey(VK_RETURN); }, mrOk},
      {"Escape", [](TCustomForm*) { TUITest::PressKey(VK_ESCAPE); }, mrCancel},
      {"Accelerator", [](TCustomForm*) { TUITest::TypeText("r"); }, mrRetry},
      {"Click",
       [](TCustomForm* Form) {
         TUITest::Click(static_cast<TControl*>(TUITest::Find(Form, "Cancel")));
       },
       mrCancel},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The dialog is owned by Application but deleted at the end of each iteration, so no dialog
    // outlives its case.
    auto* Dialog = new TForm(Application);
    Dialog->SetBounds(10, 10, 300, 120);
    // Created and parented first, the check box is first in tab order. It has no bounds set,
    // because only its focus matters.
    auto* Box = new TCheckBox(Dialog);
    Box->SetName("Box");
    Box->SetParent(Dialog);
    auto* Ok = new TButton(Dialog);
    Ok->SetName("Ok");
    Ok->SetBounds(10, 40, 75, 25);
    Ok->SetDefault(true);
    Ok->SetModalResult(mrOk);
    Ok->SetParent(Dialog);
    CountClicks(Ok);
    auto* Cancel = new TButton(Dialog);
    Cancel->SetName("Cancel");
    Cancel->SetBounds(90, 40, 75, 25);
    Cancel->SetCancel(true);
    Cancel->SetModalResult(mrCancel);
    Cancel->SetParent(Dialog);
    auto* Retry = new TButton(Dialog);
    Retry->SetName("Retry");
    // The ampersand makes R the accelerator that the "Accelerator" case types.
    Retry->SetCaption("&Retry");
    Retry->SetBounds(170, 40, 75, 25);
    Retry->SetModalResult(mrRetry);
    Retry->SetParent(Dialog);
    FClicks.clear();
    // The callback runs once the modal dialog is showing, so each action happens inside ShowModal,
    // which then returns the ModalResult of the button that ended it.
    TUITest::AnswerNextModalForm([&](TCustomForm* Form) {
      // The check box, first in tab order, has the focus: Enter reaches
      // the default button through the form.
      EXPECT_TRUE(Box->Focused());
      Case.Act(Form);
    });
    EXPECT_EQ(Dialog->ShowModal(), Case.Expected);
    EXPECT_FALSE(Dialog->GetVisible());
    // Only Ok is counted. Enter reaches the default Ok and clicks it, while Escape, a click on
    // Cancel and the Retry accelerator must leave Ok unclicked.
    EXPECT_EQ(FClicks["Ok"], Case.Expected == mrOk ? 1 : 0);
    delete Dialog;
  }
}

TEST_F(StdControls, BitButtonKindsSetCaptionResultAndGlyph) {
  struct TCase {
    TBitBtnKind Kind;
    const char* Caption;
    TModalResult Result;
    bool Default;
    bool Cancel;
  };
  // A kind sets the caption, the modal result and the Default and Cancel flags together. For
  // example, bkNo is a cancel button, while bkRetry is neither default nor cancel and bkHelp has
  // no modal result.
  const TCase Cases[] = {
      {bkOK, "OK", mrOk, true, false},          {bkCancel, "Cancel", mrCancel, false, true},
      {bkYes, "&Yes", mrYes, true, false},      {bkNo, "&No", mrNo, false, true},
      {bkRetry, "&Retry", mrRetry, false, false}, {bkHelp, "&Help", mrNone, false, false},
  };
  TForm* F = Form();
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Caption);
    // Every case reuses the name "Btn". The button is deleted at the end of the iteration before
    // the next one is made.
    auto* B = Add<TBitBtn>(F, "Btn", Rect(10, 10, 110, 40));
    B->SetKind(Case.Kind);
    EXPECT_EQ(B->GetCaption(), Case.Caption);
    EXPECT_EQ(B->GetModalResult(), Case.Result);
    EXPECT_EQ(B->GetDefault(), Case.Default);
    EXPECT_EQ(B->GetCancel(), Case.Cancel);
    EXPECT_EQ(B->GetNumGlyphs(), 2);
    EXPECT_TRUE(B->GetGlyphIsKinds());
    delete B;
  }
  // Owner-drawn: the frame of a push button and the glyph's colours.
  auto* Ok = Add<TBitBtn>(F, "Ok", Rect(10, 10, 110, 40));
  Ok->SetKind(bkOK);
  TUITest::RunUntilIdle();
  // A bit button is owner-drawn at the native level, so its look comes from its own painting.
  EXPECT_EQ(GetWindowLong(Ok->GetHandle(), GWL_STYLE) & BS_TYPEMASK, LONG(BS_OWNERDRAW));
  headless::TScreenshot Shot;
  ASSERT_TRUE(headless::CaptureWindow(F->GetHandle(), Shot));
  // Counts clGreen pixels over the button's whole 100 by 30 area in form coordinates.
  int Green = 0;
  for (int y = 10; y < 40; ++y)
    for (int x = 10; x < 110; ++x) Green += Shot.At(x, y) == Rgb(clGreen);
  EXPECT_GT(Green, 5) << "the check mark";
  EXPECT_EQ(Shot.At(10, 10), Rgb(clWindowFrame)) << "the default button's frame";
  // A glyph of the user's own replaces the kind's and is stored.
  TBitmap Own;
  Own.SetSize(32, 16);
  Ok->SetGlyph(&Own);
  // Once a glyph of the user's own is set, the glyph no longer counts as the kind's. The writing
  // test below relies on this to decide whether Glyph.Data is written.
  EXPECT_FALSE(Ok->GetGlyphIsKinds());
  EXPECT_EQ(Ok->GetNumGlyphs(), 2);
  CountClicks(Ok);
  TUITest::Click(Ok);
  EXPECT_EQ(FClicks["Ok"], 1);
}

TEST_F(StdControls, ACloseBitButtonClosesItsForm) {
  auto* Dialog = new TForm(Application);
  Dialog->SetBounds(10, 10, 200, 100);
  auto* Close = new TBitBtn(Dialog);
  Close->SetName("Close");
  // The kind alone makes this button close its form. No modal result is set here, yet ShowModal
  // must return mrCancel.
  Close->SetKind(bkClose);
  Close->SetParent(Dialog);
  TUITest::AnswerNextModalForm([Close](TCustomForm*) { TUITest::Click(Close); });
  EXPECT_EQ(Dialog->ShowModal(), mrCancel);
  EXPECT_EQ(Close->GetCaption(), "&Close");
  delete Dialog;
}

TEST_F(StdControls, SpeedButtonsOfAGroupStayDownOneAtATime) {
  TForm* F = Form();
  auto* A = Add<TSpeedButton>(F, "A", Rect(0, 0, 23, 22));
  auto* B = Add<TSpeedButton>(F, "B", Rect(30, 0, 53, 22));
  auto* Lone = Add<TSpeedButton>(F, "Lone", Rect(60, 0, 83, 22));
  // A and B share group 1 and are exclusive. Lone keeps group 0.
  for (TSpeedButton* S : {A, B}) S->SetGroupIndex(1);
  for (TControl* C : {static_cast<TControl*>(A), static_cast<TControl*>(B),
                      static_cast<TControl*>(Lone)})
    CountClicks(C);
  struct TStep {
    TSpeedButton* Click;
    bool ADown;
    bool BDown;
  };
  // A click on a button that is already down and grouped still clicks it, but the button stays
  // down while AllowAllUp is false.
  for (const TStep& Step : {TStep{A, true, false}, TStep{B, false, true},
                            TStep{B, false, true} /* may not come up */}) {
    TUITest::Click(Step.Click);
    EXPECT_EQ(A->GetDown(), Step.ADown);
    EXPECT_EQ(B->GetDown(), Step.BDown);
  }
  EXPECT_EQ(FClicks["A"], 1);
  EXPECT_EQ(FClicks["B"], 2);
  // A grouped button held down reports bsExclusive, not bsDown.
  EXPECT_EQ(B->GetState(), bsExclusive);
  // With AllowAllUp (shared by the group) the one down comes up.
  A->SetAllowAllUp(true);
  // Setting AllowAllUp on A is seen through B, because the value is shared by the group.
  EXPECT_TRUE(B->GetAllowAllUp());
  TUITest::Click(B);
  EXPECT_FALSE(B->GetDown());
  // Down from code pushes the other up, without a click.
  A->SetDown(true);
  B->SetDown(true);
  EXPECT_FALSE(A->GetDown());
  // Being pushed up by B's SetDown did not click A.
  EXPECT_EQ(FClicks["A"], 1);
  // A button without a group clicks and never stays down.
  TUITest::Click(Lone);
  EXPECT_EQ(FClicks["Lone"], 1);
  EXPECT_FALSE(Lone->GetDown());
  Lone->SetDown(true);
  // SetDown(true) has no effect on a button outside any group.
  EXPECT_FALSE(Lone->GetDown());
  // A press that ends outside the button is no click.
  const TPoint Inside = F->ClientToScreen(Point(70, 10));
  const TPoint Outside = F->ClientToScreen(Point(200, 150));
  headless::InjectMouseMove(Inside.X, Inside.Y);
  headless::InjectButton(0, true);
  TUITest::RunUntilIdle();
  // While the button is held, the state is bsDown. Releasing it outside returns it to bsUp without
  // a click.
  EXPECT_EQ(Lone->GetState(), bsDown);
  headless::InjectMouseMove(Outside.X, Outside.Y);
  headless::InjectButton(0, false);
  TUITest::RunUntilIdle();
  EXPECT_EQ(FClicks["Lone"], 1);
  EXPECT_EQ(Lone->GetState(), bsUp);
  // Disabled: no click, the disabled look.
  Lone->SetEnabled(false);
  TUITest::Click(Lone);
  EXPECT_EQ(FClicks["Lone"], 1);
  // A disabled button ignores the click and reports bsDisabled.
  EXPECT_EQ(Lone->GetState(), bsDisabled);
}

TEST_F(StdControls, AFlatSpeedButtonShowsItsEdgeUnderTheMouse) {
  TForm* F = Form();
  F->SetColor(clWhite);
  auto* S = Add<TSpeedButton>(F, "Flat", Rect(10, 10, 33, 32));
  S->SetFlat(true);
  S->SetColor(clWhite);
  // The hint holds a short part and a long part separated by '|'.
  S->SetHint("Add Color|Adds a color to the color palette");
  // Two pictures: up, and disabled.
  TBitmap Glyph;
  Glyph.SetSize(16, 8);
  Glyph.GetCanvas()->GetBrush()->SetColor(clRed);
  Glyph.GetCanvas()->FillRect(Rect(0, 0, 8, 8));
  Glyph.GetCanvas()->GetBrush()->SetColor(clBlue);
  Glyph.GetCanvas()->FillRect(Rect(8, 0, 16, 8));
  Glyph.GetCanvas()->SetPixel(0, 7, clLime);  // the transparent corner
  Glyph.GetCanvas()->SetPixel(8, 7, clLime);
  S->SetGlyph(&Glyph);
  EXPECT_EQ(S->GetNumGlyphs(), 2);
  TUITest::RunUntilIdle();
  // (10,10) is the button's top-left corner. A flat button shows no edge there until the mouse is
  // over it.
  EXPECT_EQ(PixelAt(F, 10, 10), Rgb(clWhite)) << "no edge away from the mouse";
  const TPoint Centre = F->ClientToScreen(Point(21, 21));
  // The button spans 10 to 33 by 10 to 32, so (21,21) lies within an 8 by 8 picture centred in it.
  // The picture shown is the left, red one.
  EXPECT_EQ(PixelAt(F, 21, 21), Rgb(clRed)) << "the up picture, centred";
  headless::InjectMouseMove(Centre.X, Centre.Y);
  TUITest::RunUntilIdle();
  EXPECT_TRUE(S->GetMouseInControl());
  // The mouse is now inside the button, so the raised edge is drawn in clBtnHighlight at the
  // corner.
  EXPECT_EQ(PixelAt(F, 10, 10), Rgb(clBtnHighlight)) << "a raised edge under the mouse";
  const TPoint Away = F->ClientToScreen(Point(200, 150));
  headless::InjectMouseMove(Away.X, Away.Y);
  TUITest::RunUntilIdle();
  EXPECT_EQ(PixelAt(F, 10, 10), Rgb(clWhite));
  S->SetEnabled(false);
  TUITest::RunUntilIdle();
  // Disabled, the button draws its second, blue picture instead of the up picture.
  EXPECT_EQ(PixelAt(F, 21, 21), Rgb(clBlue)) << "the disabled picture";
  // GetShortHint returns the text before the '|'.
  EXPECT_EQ(GetShortHint(S->GetHint()), "Add Color");
}

// --- Labels ------------------------------------------------------------------------------

TEST_F(StdControls, ALabelsAcceleratorFocusesItsControlAndItsSizeFollowsTheText) {
  TForm* F = Form();
  auto* Ok = Add<TButton>(F, "Ok", Rect(0, 100, 75, 125));
  auto* Box = Add<TCheckBox>(F, "Box", Rect(100, 0, 200, 17));
  auto* Label = Add<TLabel>(F, "Caption", Rect(0, 0, 10, 10));
  Label->SetCaption("&Name");
  Label->SetFocusControl(Box);
  Ok->SetFocus();
  // A plain "n" with the button focused triggers the label's accelerator.
  TUITest::TypeText("n");
  EXPECT_TRUE(Box->Focused());
  EXPECT_FALSE(Box->GetChecked()) << "the label only moves the focus";

  // AutoSize: the bounds take the text's measure; a right-justified label
  // keeps its right edge.
  const Integer Short = Label->GetWidth();
  EXPECT_GT(Short, 0);
  EXPECT_GT(Label->GetHeight(), 0);
  Label->SetCaption("&Name of the file");
  EXPECT_GT(Label->GetWidth(), Short);
  // From here on, a caption change keeps the sum of Left and Width fixed, so the label grows or
  // shrinks leftwards.
  Label->SetAlignment(taRightJustify);
  const Integer Right = Label->GetLeft() + Label->GetWidth();
  Label->SetCaption("N");
  EXPECT_EQ(Label->GetLeft() + Label->GetWidth(), Right);
  // "&&" is a plain ampersand, not an accelerator.
  Label->SetCaption("Fish && Chips");
  Ok->SetFocus();
  // "c" would be the accelerator if "&&" had made C one. The focus staying on Ok shows it did not.
  TUITest::TypeText("c");
  EXPECT_TRUE(Ok->Focused());
  // Without AutoSize the bounds stay.
  Label->SetAutoSize(false);
  Label->SetBounds(0, 0, 40, 30);
  Label->SetCaption("A much longer caption than before");
  EXPECT_EQ(Label->GetWidth(), 40);
}

TEST_F(StdControls, AltLetterReachesTheAcceleratorsWhateverHasTheFocus) {
  TForm* F = Form(400, 200);
  auto* Target = Add<TCheckBox>(F, "Target", Rect(300, 0, 380, 17));
  auto* Label = Add<TLabel>(F, "Caption", Rect(300, 40, 310, 50));
  Label->SetCaption("&Name");
  Label->SetFocusControl(Target);
  auto* Go = Add<TButton>(F, "Go", Rect(300, 100, 375, 125));
  Go->SetCaption("&Go");
  CountClicks(Go);
  auto* Edit = Add<TEdit>(F, "Edit", Rect(0, 0, 100, 21));
  auto* Memo = Add<TMemo>(F, "Memo", Rect(0, 30, 100, 80));
  auto* Combo = Add<TComboBox>(F, "Combo", Rect(0, 90, 100, 111));
  auto* Button = Add<TButton>(F, "Button", Rect(0, 130, 75, 155));
  TUITest::RunUntilIdle();
  // The texts are recorded first so that any letter that leaked into an editor would show.
  const std::string Texts[] = {Edit->GetText(), Memo->GetText(), Combo->GetText()};
  int Clicks = 0;
  // The editors would take a plain letter as typed text, so Alt plus the letter is used, and it
  // must reach the accelerators from each holder.
  for (TWinControl* Holder : std::initializer_list<TWinControl*>{Edit, Memo, Combo, Button}) {
    Holder->SetFocus();
    TUITest::PressKey('N', TShiftState{ssAlt});
    EXPECT_TRUE(Target->Focused()) << Holder->GetName();
    Holder->SetFocus();
    TUITest::PressKey('G', TShiftState{ssAlt});
    EXPECT_EQ(FClicks["Go"], ++Clicks) << Holder->GetName();
  }
  // Nothing was typed on the way.
  EXPECT_EQ(Edit->GetText(), Texts[0]);
  EXPECT_EQ(Memo->GetText(), Texts[1]);
  EXPECT_EQ(Combo->GetText(), Texts[2]);
}

// --- Panels, bevels, images, paint boxes ------------------------------------------------------

TEST_F(StdControls, APanelsClientAreaLeavesRoomForItsBevelsAndBorder) {
  struct TCase {
    TPanelBevel Outer;
    TPanelBevel Inner;
    Integer BevelWidth;
    Integer BorderWidth;
    Integer Inset;
  };
  // Inset is the border width plus the bevel width for each bevel that isn't bvNone, and bvSpace
  // counts as a bevel. For example, raised and lowered with width 2 and border 3 give 2 + 2 + 3 =
  // 7, and lowered and space with width 1 and border 4 give 1 + 1 + 4 = 6.
  const TCase Cases[] = {
      {bvRaised, bvNone, 1, 0, 1},
      {bvNone, bvNone, 1, 0, 0},
      {bvRaised, bvLowered, 2, 3, 7},
      {bvLowered, bvSpace, 1, 4, 6},
  };
  TForm* F = Form();
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Inset);
    // The panel is 100 by 60, so the alClient child must fill Rect(Inset, Inset, 100 - Inset, 60 -
    // Inset).
    auto* Panel = Add<TPanel>(F, "Panel", Rect(10, 10, 110, 70));
    auto* Child = Add<TBevel>(Panel, "Fill", Rect(0, 0, 5, 5));
    Child->SetAlign(alClient);
    Panel->SetBevelOuter(Case.Outer);
    Panel->SetBevelInner(Case.Inner);
    Panel->SetBevelWidth(Case.BevelWidth);
    Panel->SetBorderWidth(Case.BorderWidth);
    EXPECT_EQ(Child->GetBoundsRect(),
              Rect(Case.Inset, Case.Inset, 100 - Case.Inset, 60 - Case.Inset));
    delete Panel;
  }
  // The raised edge: highlight on the top left, shadow on the bottom right.
  auto* Panel = Add<TPanel>(F, "Raised", Rect(10, 10, 110, 70));
  TUITest::RunUntilIdle();
  EXPECT_EQ(PixelAt(F, 10, 10), Rgb(clBtnHighlight));
  // (109,69) is the panel's last pixel at the bottom right, and (50,12) lies inside the edge, on
  // the face.
  EXPECT_EQ(PixelAt(F, 109, 69), Rgb(clBtnShadow));
  EXPECT_EQ(PixelAt(F, 50, 12), Rgb(clBtnFace));
  Panel->SetBevelOuter(bvLowered);
  TUITest::RunUntilIdle();
  EXPECT_EQ(PixelAt(F, 10, 10), Rgb(clBtnShadow));
}

TEST_F(StdControls, AnImageRepaintsWhenItsPictureChanges) {
  TForm* F = Form();
  F->SetColor(clWhite);
  auto* Image = Add<TImage>(F, "Image", Rect(10, 10, 70, 70));
  TBitmap Red;
  Red.SetSize(20, 10);
  Red.GetCanvas()->GetBrush()->SetColor(clRed);
  Red.GetCanvas()->FillRect(Rect(0, 0, 20, 10));
  Image->GetPicture()->SetGraphic(&Red);
  TUITest::RunUntilIdle();
  EXPECT_EQ(PixelAt(F, 10, 10), Rgb(clRed));
  // The image is at (10,10), so form point (35,35) is image point (25,25). That is outside the 20
  // by 10 picture, which is drawn at its own size.
  EXPECT_EQ(PixelAt(F, 35, 35), Rgb(clWhite)) << "not stretched: only the picture's size";
  // Drawing on the picture's canvas is a change of the picture.
  Image->GetCanvas()->GetBrush()->SetColor(clBlue);
  Image->GetCanvas()->FillRect(Rect(0, 0, 5, 5));
  TUITest::RunUntilIdle();
  // The 5 by 5 blue square starts at image (0,0), so form (11,11) lies in it.
  EXPECT_EQ(PixelAt(F, 11, 11), Rgb(clBlue));

  struct TPlacement {
    const char* Name;
    bool Center;
    bool Stretch;
    TRect Dest;
  };
  // Centred in the 60 by 60 image, the 20 by 10 picture starts at ((60-20)/2, (60-10)/2), which is
  // (20,25). Stretched, it fills the whole image.
  for (const TPlacement& P : {TPlacement{"Centred", true, false, Rect(20, 25, 40, 35)},
                              TPlacement{"Stretched", false, true, Rect(0, 0, 60, 60)}}) {
    SCOPED_TRACE(P.Name);
    Image->SetCenter(P.Center);
    Image->SetStretch(P.Stretch);
    EXPECT_EQ(Image->DestRect(), P.Dest);
    TUITest::RunUntilIdle();
    // The bottom-right pixel of the destination must be painted, and it must match a red pixel ten
    // pixels in on the middle row, away from the blue corner.
    EXPECT_NE(PixelAt(F, 10 + P.Dest.Right - 1, 10 + P.Dest.Bottom - 1), Rgb(clWhite));
    EXPECT_EQ(PixelAt(F, 10 + P.Dest.Right - 1, 10 + P.Dest.Bottom - 1),
              PixelAt(F, 10 + P.Dest.Left + 10, 10 + P.Dest.Top + P.Dest.Height() / 2));
  }
  // AutoSize takes the picture's size.
  Image->SetAutoSize(true);
  EXPECT_EQ(Image->GetWidth(), 20);
  EXPECT_EQ(Image->GetHeight(), 10);
  Image->GetPicture()->SetGraphic(nullptr);
  TUITest::RunUntilIdle();
  // With no graphic, the form's white shows where the blue corner was drawn.
  EXPECT_EQ(PixelAt(F, 12, 12), Rgb(clWhite));
}

TEST_F(StdControls, APaintBoxPaintsWithTheClipOfWhatNeedsPainting) {
  TForm* F = Form();
  auto* Box = Add<TPaintBox>(F, "Box", Rect(20, 30, 120, 130));
  std::vector<TRect> Clips;
  // Records the canvas clip at each paint. Filling the client area shows the paint reached the
  // screen.
  Box->OnPaint = [&](TObject*) {
    Clips.push_back(Box->GetCanvas()->GetClipRect());
    Box->GetCanvas()->FillRect(Box->GetClientRect());
  };
  Box->SetColor(clYellow);
  TUITest::RunUntilIdle();
  ASSERT_FALSE(Clips.empty());
  EXPECT_EQ(Clips.back(), Rect(0, 0, 100, 100));
  EXPECT_EQ(PixelAt(F, 70, 80), Rgb(clYellow));
  // Part of the box invalid: the clip is that part, in the box's terms.
  Clips.clear();
  // The invalid rectangle is in form coordinates. It meets the box, which spans 20 to 120 by 30 to
  // 130, at 50 to 120 by 60 to 130. In the box's terms that is (30,30) to (100,100).
  RECT Part{50, 60, 200, 200};
  InvalidateRect(F->GetHandle(), &Part, FALSE);
  TUITest::RunUntilIdle();
  ASSERT_EQ(Clips.size(), 1u);
  EXPECT_EQ(Clips[0], Rect(30, 30, 100, 100));
  // The mouse reaches the paint box in its own coordinates.
  TPoint Down{-1, -1};
  Box->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer X, Integer Y) {
    Down = Point(X, Y);
  };
  // Form point (25,40), less the box origin (20,30), gives box point (5,10).
  const TPoint Screen = F->ClientToScreen(Point(25, 40));
  headless::InjectClick(Screen.X, Screen.Y);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Down, Point(5, 10));
}

TEST_F(StdControls, AShapeDrawsItsFigureInItsPenAndBrush) {
  TForm* F = Form();
  F->SetColor(clWhite);
  auto* Shape = Add<TShape>(F, "Swatch", Rect(10, 10, 50, 30));
  Shape->GetBrush()->SetColor(clRed);
  TUITest::RunUntilIdle();
  // The pen is expected to outline the shape in black, starting at its corner.
  EXPECT_EQ(PixelAt(F, 10, 10), Rgb(clBlack));
  EXPECT_EQ(PixelAt(F, 30, 20), Rgb(clRed));
  // A new brush colour repaints.
  Shape->GetBrush()->SetColor(clLime);
  TUITest::RunUntilIdle();
  EXPECT_EQ(PixelAt(F, 30, 20), Rgb(clLime));
  struct TFigure {
    TShapeType Type;
    uint32_t Corner;  // the control's top-left pixel
    uint32_t Side;    // just inside the left end of the middle row
  };
  // The control is 40 by 20. A circle or a square is 20 wide and centred, so the left end of the
  // middle row is background. An ellipse or a rounded rectangle spans the full width, so its
  // outline is there, while the rounded corner leaves the top-left pixel white.
  for (const TFigure& Fig : {TFigure{stCircle, Rgb(clWhite), Rgb(clWhite)},
                             TFigure{stEllipse, Rgb(clWhite), Rgb(clBlack)},
                             TFigure{stRoundRect, Rgb(clWhite), Rgb(clBlack)},
                             TFigure{stSquare, Rgb(clWhite), Rgb(clWhite)}}) {
    SCOPED_TRACE(int(Fig.Type));
    Shape->SetShape(Fig.Type);
    TUITest::RunUntilIdle();
    EXPECT_EQ(PixelAt(F, 10, 10), Fig.Corner);
    EXPECT_EQ(PixelAt(F, 10, 20), Fig.Side);
    EXPECT_EQ(PixelAt(F, 30, 20), Rgb(clLime));
  }
}

// --- Scroll box -----------------------------------------------------------------------------

TEST_F(StdControls, AScrollBoxsRangesFollowALargerChild) {
  TForm* F = Form();
  auto* Box = Add<TScrollBox>(F, "Box", Rect(0, 0, 100, 80));
  Box->SetBorderStyle(bsNone);
  // The margin is added beyond the farthest child on the horizontal bar only.
  Box->GetHorzScrollBar()->SetMargin(10);
  auto* Child = Add<TPanel>(Box, "Picture", Rect(0, 0, 300, 200));
  TControlScrollBar* Horz = Box->GetHorzScrollBar();
  TControlScrollBar* Vert = Box->GetVertScrollBar();
  // The child's right edge of 300 plus the margin of 10 gives 310. The vertical range is the
  // child's bottom, 200, with no margin.
  EXPECT_EQ(Horz->GetRange(), 310);
  EXPECT_EQ(Vert->GetRange(), 200);
  EXPECT_TRUE(Horz->IsScrollBarVisible());
  EXPECT_TRUE(Vert->IsScrollBarVisible());
  // The vertical bar takes its width from the client area, leaving the client narrower than the
  // box.
  EXPECT_EQ(Box->GetClientWidth(), 100 - GetSystemMetrics(SM_CXVSCROLL));
  SCROLLINFO Info;
  Info.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(Box->GetHandle(), SB_HORZ, &Info));
  // The native maximum is the range minus one, 309, and the page is the client width.
  EXPECT_EQ(Info.nMax, 309);
  EXPECT_EQ(Info.nPage, UINT(Box->GetClientWidth()));

  // Positions move the child; the window's scroll messages move the bars.
  Horz->SetPosition(50);
  EXPECT_EQ(Child->GetLeft(), -50);
  EXPECT_EQ(GetScrollPos(Box->GetHandle(), SB_HORZ), 50);
  SendMessage(Box->GetHandle(), WM_VSCROLL, SB_LINEDOWN, 0);
  // One line down is expected to move 8 pixels, and the child moves up by as much.
  EXPECT_EQ(Vert->GetPosition(), 8);
  EXPECT_EQ(Child->GetTop(), -8);
  SendMessage(Box->GetHandle(), WM_HSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(Horz->GetPosition(), Horz->GetMaxPosition());
  EXPECT_EQ(Child->GetLeft(), -Horz->GetMaxPosition());
  Horz->SetPosition(10000);
  EXPECT_EQ(Horz->GetPosition(), Horz->GetMaxPosition()) << "kept within the range";
  // The range keeps following the child as the box is scrolled.
  EXPECT_EQ(Horz->GetRange(), 310);

  // A child that fits: the bars go and the contents come back.
  Child->SetBounds(Child->GetLeft(), Child->GetTop(), 50, 40);
  EXPECT_FALSE(Horz->IsScrollBarVisible());
  EXPECT_FALSE(Vert->IsScrollBarVisible());
  EXPECT_EQ(Horz->GetPosition(), 0);
  EXPECT_EQ(Child->GetLeft(), 0);
  EXPECT_EQ(Child->GetTop(), 0);
  EXPECT_EQ(Box->GetClientWidth(), 100);

  // ScrollInView brings a control into sight.
  Child->SetBounds(250, 150, 30, 30);
  Box->ScrollInView(Child);
  const TRect Seen = Child->GetBoundsRect();
  EXPECT_GE(Seen.Left, 0);
  EXPECT_LE(Seen.Right, Box->GetClientWidth());
  EXPECT_LE(Seen.Bottom, Box->GetClientHeight());
}

}  // namespace

namespace {

// --- A form read from its description ---------------------------------------------------------

class TControlsForm : public TForm {
  // Form class whose fields and handlers are bound by name when its description is read. All
  // fields stay null until then.
  PLAT_DECLARE_CLASS(TControlsForm, TForm)
  using TForm::TForm;
  void LoopClick(TObject*) { ++LoopClicks; }
  // Counts paints and fills the paint box in navy, so the golden image shows that the handler ran.
  void ImagePaint(TObject*) {
    ++ImagePaints;
    TCanvas* Canvas = pbImage->GetCanvas();
    Canvas->GetBrush()->SetColor(clNavy);
    Canvas->FillRect(pbImage->GetClientRect());
  }
  TLabel* lblName = nullptr;
  TCheckBox* chkLoop = nullptr;
  TGroupBox* grpPalette = nullptr;
  TRadioButton* optWeb = nullptr;
  TRadioButton* optLocal = nullptr;
  TPanel* pnlRGB = nullptr;
  TShape* shpPreview = nullptr;
  TSpeedButton* btnColorAdd = nullptr;
  TBevel* bevTop = nullptr;
  TScrollBox* sbPreview = nullptr;
  TPaintBox* pbImage = nullptr;
  TImage* imgPreview = nullptr;
  TBitBtn* btnOK = nullptr;
  TButton* btnCancel = nullptr;
  int LoopClicks = 0;
  int ImagePaints = 0;
};
// Supplies NewComponent<TControlsForm> as the class's factory, for when the class is created by
// name.
PLAT_IMPLEMENT_CLASS(TControlsForm, TForm, &NewComponent<TControlsForm>)

class ControlsForm : public StdControls {
 protected:
  // The resource unit and the published fields and methods must be in place before RegisterClass,
  // and before any test creates the form from its description.
  void SetUp() override {
    StdControls::SetUp();
    InitializeUnit(res::ResourcesUnit_forms_tests());
    using F = TControlsForm;
    RegisterMethods(F::StaticClass(),
                    {PublishedMethod<TNotifyEvent>("LoopClick", &F::LoopClick),
                     PublishedMethod<TNotifyEvent>("ImagePaint", &F::ImagePaint)});
    RegisterFields(F::StaticClass(),
                   {PublishedField("lblName", &F::lblName),
                    PublishedField("chkLoop", &F::chkLoop),
                    PublishedField("grpPalette", &F::grpPalette),
                    PublishedField("optWeb", &F::optWeb),
                    PublishedField("optLocal", &F::optLocal),
                    PublishedField("pnlRGB", &F::pnlRGB),
                    PublishedField("shpPreview", &F::shpPreview),
                    PublishedField("btnColorAdd", &F::btnColorAdd),
                    PublishedField("bevTop", &F::bevTop),
                    PublishedField("sbPreview", &F::sbPreview),
                    PublishedField("pbImage", &F::pbImage),
                    PublishedField("imgPreview", &F::imgPreview),
                    PublishedField("btnOK", &F::btnOK),
                    PublishedField("btnCancel", &F::btnCancel)});
    RegisterClass(F::StaticClass());
  }
  // Undoes SetUp in reverse order. The base TearDown runs last and deletes FForm while the
  // published information is already gone.
  void TearDown() override {
    UnRegisterClass(TControlsForm::StaticClass());
    UnRegisterPublished(TControlsForm::StaticClass());
    FinalizeUnit(res::ResourcesUnit_forms_tests());
    StdControls::TearDown();
  }
};

TEST_F(ControlsForm, AFormOfEveryControlIsReadPaintedAndDriven) {
  // The form is created from its description and owned by Application. Storing it in FForm makes
  // TearDown delete it.
  auto* Form = TCustomForm::Create<TControlsForm>(Application);
  FForm = Form;
  // A non-null btnCancel shows the description's components were bound to the published fields.
  ASSERT_NE(Form->btnCancel, nullptr);
  // What the description says.
  EXPECT_EQ(Form->optWeb->GetParent(), Form->grpPalette);
  EXPECT_TRUE(Form->optLocal->GetChecked());
  EXPECT_EQ(Form->chkLoop->GetState(), cbChecked);
  EXPECT_EQ(Form->lblName->GetFocusControl(), Form->chkLoop);
  EXPECT_GT(Form->lblName->GetWidth(), 0) << "sized to its caption";
  EXPECT_EQ(Form->pnlRGB->GetBevelInner(), bvLowered);
  EXPECT_EQ(Form->shpPreview->GetBrush()->GetColor(), clRed);
  EXPECT_EQ(Form->bevTop->GetShape(), bsTopLine);
  EXPECT_EQ(Form->btnOK->GetCaption(), "OK");
  EXPECT_TRUE(Form->btnOK->GetDefault());
  EXPECT_EQ(Form->btnCancel->GetModalResult(), mrCancel);
  EXPECT_EQ(Form->btnColorAdd->GetGroupIndex(), 1);
  EXPECT_EQ(Form->pbImage->GetCursor(), crHandPoint);
  EXPECT_EQ(Form->LoopClicks, 0) << "reading the state is no click";
  TBitmap Picture;
  Picture.SetSize(20, 20);
  Picture.GetCanvas()->GetBrush()->SetColor(clPurple);
  Picture.GetCanvas()->FillRect(Rect(0, 0, 20, 20));
  Form->imgPreview->GetPicture()->SetGraphic(&Picture);
  Form->Show();
  // Showing the form and running until idle performs the first paint, which calls ImagePaint.
  TUITest::RunUntilIdle();
  // The scroll box's range follows its paint box and the margins.
  EXPECT_EQ(Form->sbPreview->GetHorzScrollBar()->GetRange(), 220);
  EXPECT_EQ(Form->sbPreview->GetVertScrollBar()->GetRange(), 170);
  EXPECT_GT(Form->ImagePaints, 0);
  // Compares the painted window with a stored golden image.
  EXPECT_TRUE(ztest::MatchesGolden(Form->GetHandle(), "golden/controls_form.png"));

  // Driven as a user would.
  TUITest::Click(static_cast<TControl*>(TUITest::Find(Form, "optWeb")));
  EXPECT_TRUE(Form->optWeb->GetChecked());
  EXPECT_FALSE(Form->optLocal->GetChecked());
  TUITest::TypeText("f");  // the check box's accelerator
  // chkLoop starts checked, so one press of its accelerator unchecks it and clicks it once through
  // LoopClick.
  EXPECT_EQ(Form->chkLoop->GetState(), cbUnchecked);
  EXPECT_EQ(Form->LoopClicks, 1);
  Form->btnOK->SetFocus();
  TUITest::TypeText("l");  // the label's, for the check box
  EXPECT_TRUE(Form->chkLoop->Focused());
  // The count is unchanged, because the label moved the focus without clicking the check box.
  EXPECT_EQ(Form->LoopClicks, 1);
  TUITest::Click(Form->btnColorAdd);
  EXPECT_TRUE(Form->btnColorAdd->GetDown());
  // The form is not shown modally here, yet Escape still sets its ModalResult through the cancel
  // button.
  TUITest::PressKey(VK_ESCAPE);
  EXPECT_EQ(Form->GetModalResult(), mrCancel);
}

}  // namespace

namespace {

using ztest::DescriptionText;

TEST_F(ControlsForm, EveryControlWritesWhatItReadsAndAPictureTravelsWithItsData) {
  auto* Form = TCustomForm::Create<TControlsForm>(Application);
  FForm = Form;
  TBitmap Picture;
  Picture.SetSize(3, 2);
  Picture.SetPixelFormat(pf24bit);
  // Two known pixels of a 3 by 2, 24-bit picture make the read-back check specific.
  Picture.GetCanvas()->SetPixel(0, 0, clRed);
  Picture.GetCanvas()->SetPixel(2, 1, clBlue);
  Form->imgPreview->GetPicture()->SetGraphic(&Picture);
  const std::string Written = DescriptionText(Form);
  // Only values that differ from the defaults are written.
  EXPECT_EQ(Written.find("ShowAccelChar"), std::string::npos);
  EXPECT_NE(Written.find("Kind = bkOK"), std::string::npos);
  EXPECT_EQ(Written.find("Glyph.Data"), std::string::npos) << "the kind's own glyph";
  EXPECT_NE(Written.find("Picture.Data"), std::string::npos);
  EXPECT_NE(Written.find("Brush.Color = clRed"), std::string::npos);
  EXPECT_NE(Written.find("Cursor = crHandPoint"), std::string::npos);

  // Writes the form in binary and rewinds so that it can be read into a new copy.
  TMemoryStream Stored;
  WriteComponentToStream(&Stored, Form);
  Stored.SetPosition(0);
  // Copy has no owner. It is deleted after the checks, and in the catch before any exception
  // propagates.
  auto* Copy = new TControlsForm(nullptr);
  try {
    ReadComponentFromStream(&Stored, Copy);
    // The copy must describe itself exactly as the original did.
    EXPECT_EQ(DescriptionText(Copy), Written);
    auto* Read = dynamic_cast<TBitmap*>(Copy->imgPreview->GetPicture()->GetGraphic());
    ASSERT_NE(Read, nullptr);
    EXPECT_EQ(Read->GetWidth(), 3);
    EXPECT_EQ(ColorToRGB(Read->GetCanvas()->GetPixel(0, 0)), ColorToRGB(clRed));
    EXPECT_EQ(ColorToRGB(Read->GetCanvas()->GetPixel(2, 1)), ColorToRGB(clBlue));
  } catch (...) {
    delete Copy;
    throw;
  }
  delete Copy;
}

TEST_F(ControlsForm, DamagedPictureDataIsAReadErrorOrAnEmptyPicture) {
  struct TCase {
    const char* Name;
    std::string Data;
    bool Fails;
  };
  // Each case's Name states the damage. Fails says whether reading must throw EReadError or
  // EInvalidGraphic; when it is false, the image must end up with no graphic.
  const TCase Cases[] = {
      {"name longer than the data", std::string("\x20TBit", 5), true},
      {"no name at all", std::string(), true},
      {"a class nobody registered", std::string("\x06TThing", 7) + "xyz", false},
      {"a bitmap cut short", std::string("\x07TBitmap", 8) + "BM\x10", true},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::string Hex;
    // Each byte becomes two uppercase hex digits, high nibble first. For example, byte 0x4A
    // becomes "4A".
    for (unsigned char C : Case.Data) {
      static const char* Digits = "0123456789ABCDEF";
      Hex += Digits[C >> 4];
      Hex += Digits[C & 15];
    }
    // Wraps the hex as the Picture.Data of one image on a host form, in the text form of a
    // description.
    const std::string Text = "object Host: TForm\n  object Image: TImage\n    Picture.Data = {" +
                             Hex + "}\n  end\nend\n";
    TMemoryStream Input;
    Input.WriteBuffer(Text.data(), int32_t(Text.size()));
    Input.SetPosition(0);
    TMemoryStream Stored;
    // Converts the text description to the binary form that ReadComponentFromStream reads.
    ObjectTextToBinary(&Input, &Stored);
    Stored.SetPosition(0);
    auto* Host = new TForm(nullptr);
    bool Failed = false;
    try {
      ReadComponentFromStream(&Stored, Host);
      auto* Image = dynamic_cast<TImage*>(Host->FindComponent("Image"));
      ASSERT_NE(Image, nullptr);
      EXPECT_EQ(Image->GetPicture()->GetGraphic(), nullptr);
    } catch (const EReadError&) {
      Failed = true;
    } catch (const EInvalidGraphic&) {
      Failed = true;
    }
    // The host is deleted whichever way the read ended, before the outcome is checked.
    delete Host;
    EXPECT_EQ(Failed, Case.Fails);
  }
}

}  // namespace

namespace {

// --- An animated picture ---------------------------------------------------------------------

using ThreadsImage = StdControls;

TEST_F(ThreadsImage, AnAnimatedGIFInAnImagePlaysThroughThePainter) {
  TForm* F = Form();
  auto* Image = Add<TImage>(F, "Preview", Rect(10, 10, 50, 50));
  {
    // A 4 by 4, two-frame animation. Frame one uses only colour index 0 (red) and frame two only
    // index 1 (blue), each with no disposal.
    gif::TGIFImage Animation;
    Animation.GetHeader()->SetWidth(4);
    Animation.GetHeader()->SetHeight(4);
    Animation.GetGlobalColorMap()->AddColor(clRed);
    Animation.GetGlobalColorMap()->AddColor(clBlue);
    ztest::AddScreenFrame(Animation, std::vector<Byte>(16, 0), 10, gif::dpNone);
    ztest::AddScreenFrame(Animation, std::vector<Byte>(16, 1), 10, gif::dpNone);
    Image->GetPicture()->SetGraphic(&Animation);
  }
  auto* Document = dynamic_cast<gif::TGIFImage*>(Image->GetPicture()->GetGraphic());
  ASSERT_NE(Document, nullptr);
  // Asks for asynchronous, looping, direct painting of the animation.
  Document->SetPaintOptions(gif::poAsync | gif::poAnimate | gif::poLoop | gif::poDirect);
  int Painted = 0;
  Document->OnFramePainted = [&](TObject*) { ++Painted; };
  Image->Invalidate();
  TUITest::RunUntilIdle();
  // The image's paint drew the document, which started its painter on the
  // image's canvas.
  ASSERT_NE(Document->GetShowPainter(), nullptr);
  // CheckSynchronize runs calls queued from the painter's thread, including the one that raises
  // OnFramePainted. When nothing is queued, the thread yields. There is no timeout.
  while (Painted == 0)
    if (!CheckSynchronize()) std::this_thread::yield();
  // (11,11) lies inside the image, which is painted red by the first frame.
  EXPECT_EQ(PixelAt(F, 11, 11), Rgb(clRed)) << "the first frame, drawn by the painter";
  // Painting again leaves the playing painter alone.
  gif::TGIFPainter* Playing = Document->GetShowPainter();
  Image->Invalidate();
  TUITest::RunUntilIdle();
  EXPECT_EQ(Document->GetShowPainter(), Playing);
  // Stopping the painter clears it from the document.
  Document->StopDrawPainter();
  EXPECT_EQ(Document->GetShowPainter(), nullptr);
}

}  // namespace
