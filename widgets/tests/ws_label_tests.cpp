// The styled label and the link label: angle and rotation rules, the
// border allowance, auto-sizing turned captions, curved captions, blinking
// and fly-by colours, their looks, and an About box of link labels opening
// their addresses through a test opener.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "platform/user/backends/headless/headless.h"
#include "platform/media/shell_open.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/streams.h"
#include "testing/golden.h"
#include "testing/temp_folder.h"
#include "testing/ui/ui_test_kit.h"
#include "widgets/tests/widgets_test_support.h"
#include "widgets/ws_blink_list.h"
#include "widgets/ws_label.h"

namespace widgetstest {

namespace {

// Each test gets a 400x300 form in clBtnFace. Every label made by AddLabel is owned by that form,
// so deleting the form in TearDown frees any label a test did not delete itself.
class LabelTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    // Switched on before the form and any label exist, so every caption in the test is measured
    // with the guard's fixed-metric fonts.
    FDisplay.UseFixedMetricFonts();
    FForm = new TForm(Application);
    FForm->SetBounds(0, 0, 400, 300);
    FForm->SetColor(clBtnFace);
  }
  void TearDown() override {
    // The test kit is released first, while the form and its labels still exist; only then is the
    // form deleted.
    TUITest::ReleaseAll();
    delete FForm;
    WidgetsTest::TearDown();
  }
  // The label is owned by the form and parented to it before the caption is set, so the caption is
  // measured inside the form. The returned pointer stays owned by the form even when a test
  // deletes the label early.
  template <class T = TWsLabel>
  T* AddLabel(Integer Left, Integer Top, const std::string& Caption) {
    auto* Label = new T(FForm);
    Label->SetParent(FForm);
    Label->SetLeft(Left);
    Label->SetTop(Top);
    Label->SetCaption(Caption);
    return Label;
  }
  // Runs until idle so the first paint has finished before any screenshot or ink measurement.
  void Show() {
    FForm->Show();
    TUITest::RunUntilIdle();
  }
  // The box of the caption's ink (whatever is not the label's white) in
  // the form's picture, in the label's client coordinates.
  TRect Ink(TWsLabel* Label) {
    // The whole form window is captured. Its window rectangle gives the screen position of the
    // capture's origin, so a label pixel maps to the shot by subtracting that origin.
    headless::TScreenshot Shot;
    EXPECT_TRUE(headless::CaptureWindow(FForm->GetHandle(), Shot));
    RECT Window;
    GetWindowRect(FForm->GetHandle(), &Window);
    const TPoint Origin = Label->ClientToScreen(TPoint{0, 0});
    // The box starts inverted so the first ink pixel sets all four sides. With no ink at all,
    // Right stays -1, which tests check as Box.Right > 0.
    TRect Box{1 << 30, 1 << 30, -1, -1};
    for (Integer y = 0; y < Label->GetHeight(); ++y)
      for (Integer x = 0; x < Label->GetWidth(); ++x) {
        const uint32_t P = Shot.At(Origin.X - Window.Left + x, Origin.Y - Window.Top + y);
        // The top byte is masked off. Only pure white is skipped, so any other colour counts as
        // ink, including the edges of smoothed glyphs.
        if ((P & 0xFFFFFF) == 0xFFFFFF) continue;
        // For example, ink at (3,5) and (7,9) gives the box {3,5,8,10}: Right and Bottom are
        // exclusive.
        Box = {std::min(Box.Left, x), std::min(Box.Top, y), std::max(Box.Right, x + 1),
               std::max(Box.Bottom, y + 1)};
      }
    return Box;
  }
  // As a fixture member, the guard lives through SetUp, the test body and TearDown.
  ztest::TDisplayGuard FDisplay;
  TForm* FForm = nullptr;
};

// --- Angle and rotation ---------------------------------------------------------------

TEST_F(LabelTest, AngleAndRotationKeepEachOtherConsistent) {
  auto* Label = AddLabel(10, 10, "Turn");
  // An outline face is chosen first, so turning the label does not also replace the font.
  Label->GetFont()->SetName("Verdana");
  struct Step {
    const char* Name;
    std::function<void()> Act;
    Integer Angle;
    TRotation Rotation;
  };
  // The steps run in order on one label, each starting from the state the last one left. Angles
  // fold into 0..359: -90 becomes 270, 450 becomes 90, and -450 becomes -90 and then 270. roNone
  // forces angle 0. A non-zero angle on an unrotated label switches it to roFlat. Choosing roFlat
  // again zeroes the angle. roCurve keeps the angle it is given.
  const Step Steps[] = {
      {"-90", [&] { Label->SetAngle(-90); }, 270, roFlat},
      {"450", [&] { Label->SetAngle(450); }, 90, roFlat},
      {"-450: whole turns go too", [&] { Label->SetAngle(-450); }, 270, roFlat},
      {"no rotation", [&] { Label->SetRotation(roNone); }, 0, roNone},
      {"45 turns an unrotated label flat", [&] { Label->SetAngle(45); }, 45, roFlat},
      {"roFlat again resets the angle", [&] { Label->SetRotation(roFlat); }, 0, roFlat},
      {"curved keeps its angle", [&] {
         Label->SetRotation(roCurve);
         Label->SetAngle(30);
       }, 30, roCurve},
  };
  for (const Step& S : Steps) {
    S.Act();
    EXPECT_EQ(Label->GetAngle(), S.Angle) << S.Name;
    EXPECT_EQ(Label->GetRotation(), S.Rotation) << S.Name;
  }
  // Choosing roFlat brings the centre point back to cpCenter, even though cpUpperLeft was set just
  // before.
  Label->SetCenterPoint(cpUpperLeft);
  Label->SetRotation(roFlat);
  EXPECT_EQ(Label->GetCenterPoint(), cpCenter);
}

TEST_F(LabelTest, TurningABitmapFontSwitchesToAnOutlineFace) {
  auto* Label = AddLabel(10, 10, "Turn");
  Label->GetFont()->SetName(kFixedMetricFace);
  // A precondition: the fixed-metric face must be a bitmap face, or the switch below proves
  // nothing.
  ASSERT_FALSE(FontIsTrueType(Label->GetFont()));
  // Turning a bitmap face replaces it with Verdana and keeps the requested angle.
  Label->SetAngle(90);
  EXPECT_EQ(Label->GetFont()->GetName(), "Verdana");
  EXPECT_EQ(Label->GetAngle(), 90);
  // A bitmap font chosen later cannot be turned: the angle goes.
  Label->GetFont()->SetName(kFixedMetricFace);
  EXPECT_EQ(Label->GetAngle(), 0);
  // Curving asks for the outline face too.
  Label->SetRotation(roCurve);
  EXPECT_EQ(Label->GetFont()->GetName(), "Verdana");
}

// --- Borders and sizes ------------------------------------------------------------------

TEST_F(LabelTest, BorderStylesTakeTheirWidths) {
  auto* Label = AddLabel(10, 10, "x");
  struct Case {
    TFrameStyleEx Outer;
    TFrameStyleEx Inner;
    Integer Bevel;
    Integer BorderWidth;
    TSides Sides;
    TRect Inside;  // of 0,0,100,50
  };
  // The expected insides of a 100x50 box. A flat frame takes 1 pixel a side, raised over lowered
  // with bevel 1 takes 4, and the ButtonUp/ButtonDown pair limited to left and bottom moves only
  // those two sides by 4.
  const Case Cases[] = {
      {fsNone, fsNone, 1, 0, kAllSides, {0, 0, 100, 50}},
      {fsFlat, fsNone, 1, 0, kAllSides, {1, 1, 99, 49}},
      {fsRaised, fsLowered, 1, 0, kAllSides, {4, 4, 96, 46}},
      {fsStatus, fsPopup, 3, 0, kAllSides, {6, 6, 94, 44}},
      {fsGroove, fsBump, 1, 2, kAllSides, {6, 6, 94, 44}},
      {fsButtonUp, fsButtonDown, 1, 0, TSides{sdLeft, sdBottom}, {4, 0, 100, 46}},
      {fsFlatBold, fsFlatRounded, 1, 1, kAllSides, {1, 1, 99, 49}},
  };
  for (const Case& C : Cases) {
    Label->SetBorderOuter(C.Outer);
    Label->SetBorderInner(C.Inner);
    Label->SetBevelWidth(C.Bevel);
    Label->SetBorderWidth(C.BorderWidth);
    Label->SetBorderSides(C.Sides);
    TRect R{0, 0, 100, 50};
    Label->ShrinkForBorders(R, true);
    EXPECT_EQ(R, C.Inside) << int(C.Outer) << "/" << int(C.Inner);
    // Growing the inside back gives the whole size again.
    TRect Back{0, 0, R.Width(), R.Height()};
    Label->GrowForBorders(Back);
    EXPECT_EQ(Back, (TRect{0, 0, 100, 50})) << int(C.Outer) << "/" << int(C.Inner);
  }
}

TEST_F(LabelTest, AutoSizeCountsBordersShadowAndTheTurn) {
  auto* Label = AddLabel(10, 10, "Frame 12");
  Label->GetFont()->SetName("Verdana");
  Label->SetBorderOuter(fsRaised);
  // W and H are the auto-sized extent of the caption with a raised outer frame at angle 0.
  const Integer W = Label->GetWidth();
  const Integer H = Label->GetHeight();
  ASSERT_GT(W, H);
  // At 45 degrees both sides become (W+H)·√½, rounded. For W=80 and H=20 that is round(100 ×
  // 0.7071) = 71.
  const auto Diagonal = Integer(std::lround((W + H) * std::sqrt(0.5)));
  struct Case {
    Integer Angle;
    Integer Width;
    Integer Height;
  };
  // Right angles swap width and height. The final 0 checks that turning back restores the original
  // size exactly.
  const Case Cases[] = {
      {0, W, H}, {90, H, W}, {180, W, H}, {270, H, W}, {45, Diagonal, Diagonal}, {0, W, H},
  };
  for (const Case& C : Cases) {
    Label->SetAngle(C.Angle);
    EXPECT_EQ(Label->GetWidth(), C.Width) << C.Angle;
    EXPECT_EQ(Label->GetHeight(), C.Height) << C.Angle;
  }
  // The drop shadow adds its depth, unturned.
  Label->SetTextStyle(tsShadow);
  Label->SetShadowDepth(3);
  EXPECT_EQ(Label->GetWidth(), W + 3);
  EXPECT_EQ(Label->GetHeight(), H + 3);
}

TEST_F(LabelTest, TurnedCaptionsAreDrawnTurned) {
  FForm->SetBounds(0, 0, 400, 400);
  Show();
  // The ink: wider than high unturned, higher than wide on its side.
  for (Integer Angle : {0, 90, 180, 270}) {
    auto* Label = AddLabel(20, 20, "MMMMMMMMMM");
    Label->GetFont()->SetName("Verdana");
    Label->GetFont()->SetSize(14);
    // A white background means Ink sees only the caption's pixels.
    Label->SetColor(clWhite);
    Label->SetAngle(Angle);
    TUITest::RunUntilIdle();
    const TRect Box = Ink(Label);
    ASSERT_GT(Box.Right, 0) << Angle;  // something was drawn
    // Ten M's are far wider than high, so a factor of 2 separates flat ink from ink on its side.
    if (Angle % 180 == 0)
      EXPECT_GT(Box.Width(), 2 * Box.Height()) << Angle;
    else
      EXPECT_GT(Box.Height(), 2 * Box.Width()) << Angle;
    delete Label;
  }
}

TEST_F(LabelTest, LayoutPlacesTheCaptionInsideTheBorders) {
  Show();
  struct Case {
    TTextLayout Layout;
    TTextStyle Style;
    // The shadow case below expects 2 extra rows of ink and a rise of 2 when the caption sits at
    // the bottom.
    Integer Top;  // the ink's top row in a 60-pixel label with a 3-pixel BorderWidth; -1: free
  };
  // An unbordered auto-sized label gives the caption's own top offset and ink height. Every
  // bordered case is measured against these.
  auto* Probe = AddLabel(10, 10, "Frame");
  Probe->SetColor(clWhite);
  TUITest::RunUntilIdle();
  const TRect Natural = Ink(Probe);  // the ink of an unbordered label at the top
  delete Probe;
  const Integer InkHeight = Natural.Height();
  // Only tlTop has a fixed expectation: the 3-pixel border plus the natural top offset. The
  // centred and bottom tops are collected and checked against each other afterwards.
  const Case Cases[] = {
      {tlTop, tsNormal, 3 + Natural.Top},
      {tlCenter, tsNormal, -1},
      {tlBottom, tsNormal, -1},
      {tlBottom, tsShadow, -1},
  };
  Integer CentreTop = 0;
  Integer BottomTop = 0;
  // Order matters here: the plain bottom case must run before the shadowed one, because the
  // shadowed case compares against BottomTop.
  for (const Case& C : Cases) {
    auto* Label = AddLabel(10, 10, "Frame");
    Label->SetAutoSize(false);
    Label->SetBounds(10, 10, 80, 60);
    Label->SetBorderWidth(3);
    // A white border keeps the border out of Ink, so the box is the caption alone.
    Label->SetBorderColor(clWhite);
    Label->SetColor(clWhite);
    Label->SetLayout(C.Layout);
    Label->SetTextStyle(C.Style);
    TUITest::RunUntilIdle();
    const TRect Box = Ink(Label);
    // A shadow adds 2 rows to the ink, matching the 2-row rise checked below for a shadowed
    // caption at the bottom.
    EXPECT_EQ(Box.Height(), C.Style == tsShadow ? InkHeight + 2 : InkHeight);
    if (C.Top >= 0) {
      EXPECT_EQ(Box.Top, C.Top);
    }
    if (C.Layout == tlCenter) CentreTop = Box.Top;
    if (C.Layout == tlBottom && C.Style == tsNormal) BottomTop = Box.Top;
    // A shadowed caption at the bottom moves up by the shadow's depth.
    if (C.Layout == tlBottom && C.Style == tsShadow) {
      EXPECT_EQ(Box.Top, BottomTop - 2);
    }
    delete Label;
  }
  // Centred halfway between the top and bottom placements.
  EXPECT_NEAR(CentreTop, (3 + Natural.Top + BottomTop) / 2, 1);
  // In a 60-pixel label, a bottom-placed caption must start below row 30, not merely below the top
  // placement.
  EXPECT_GT(BottomTop, 30);
}

TEST_F(LabelTest, CondensingEndsALongCaptionWithAnEllipsis) {
  FForm->SetBounds(0, 0, 130, 90);
  Show();
  auto* Plain = AddLabel(10, 10, "A caption far too long for its label");
  auto* Condensed = AddLabel(10, 40, "A caption far too long for its label");
  for (TWsLabel* L : {Plain, Condensed}) {
    L->SetAutoSize(true);
    L->SetColor(clWhite);
  }
  // Turning condensing on switches auto size off, so the label cannot grow to fit the whole
  // caption.
  Condensed->SetCondenseCaption(ccAtEnd);
  EXPECT_FALSE(Condensed->GetAutoSize());
  for (TWsLabel* L : {Plain, Condensed}) {
    // Both labels get width 100, narrower than their caption. The golden shows one caption clipped
    // and the other ending in an ellipsis.
    L->SetAutoSize(false);
    L->SetWidth(100);
  }
  TUITest::RunUntilIdle();
  EXPECT_TRUE(ztest::MatchesGolden(FForm->GetHandle(), "golden/label_condensed.png"));
}

// --- Curved captions ----------------------------------------------------------------------

TEST_F(LabelTest, CurvedCharactersStayInsideAndFollowTheEllipse) {
  struct Case {
    TCenterPoint Centre;
    Integer Angle;
    Integer BorderWidth;
  };
  const Case Cases[] = {
      {cpCenter, 90, 0}, {cpCenter, 0, 4}, {cpLowerCenter, 80, 0}, {cpUpperLeft, 270, 2},
  };
  for (const Case& C : Cases) {
    // Each case's centre and angle are added to every failure message inside the loop.
    SCOPED_TRACE(std::to_string(C.Centre) + " at " + std::to_string(C.Angle));
    auto* Label = AddLabel(10, 10, "Curved caption");
    Label->SetAutoSize(false);
    Label->SetBounds(10, 10, 220, 160);
    Label->SetRotation(roCurve);
    Label->SetCenterPoint(C.Centre);
    Label->SetAngle(C.Angle);
    Label->SetBorderWidth(C.BorderWidth);
    const std::vector<TWsCurvedChar> Chars = Label->CurvedLayout();
    // CurvedLayout gives one entry per character, and "Curved caption" has 14 characters, the
    // space included.
    ASSERT_EQ(Chars.size(), 14u);
    // The start value is large enough that the first character passes the strictly-decreasing
    // check.
    Integer Previous = 1 << 30;
    for (const TWsCurvedChar& Char : Chars) {
      EXPECT_GE(Char.At.X, 0);
      EXPECT_LT(Char.At.X, 220);
      EXPECT_GE(Char.At.Y, 0);
      EXPECT_LT(Char.At.Y, 160);
      // Clockwise: every character turned further than the one before.
      EXPECT_LT(Char.Escapement, Previous);
      Previous = Char.Escapement;
    }
    // The first character's escapement is the angle in tenths of a degree: 90 gives 900, 270 gives
    // 2700.
    EXPECT_EQ(Chars[0].Escapement, C.Angle * 10);
    delete Label;
  }
}

TEST_F(LabelTest, ALabelTooSmallForItsEllipseDrawsNoCurve) {
  Show();
  struct Case {
    Integer Width;
    Integer BorderWidth;
    bool Curve;
  };
  // The ellipse's horizontal radius is Width div 2 less twice BorderWidth.
  const Case Cases[] = {{12, 3, false}, {8, 2, false}, {0, 0, false}, {14, 3, true}};
  // Traced with the rule above: 12/2 − 6 = 0 and 8/2 − 4 = 0 give no curve, and 14/2 − 6 = 1 gives
  // one.
  for (const Case& C : Cases) {
    auto* Label = AddLabel(10, 10, "abc");
    Label->SetAutoSize(false);
    Label->SetBounds(10, 10, C.Width, 40);
    Label->SetBorderWidth(C.BorderWidth);
    Label->SetRotation(roCurve);
    EXPECT_EQ(!Label->CurvedLayout().empty(), C.Curve) << C.Width << "/" << C.BorderWidth;
    Label->Repaint();  // nothing divided by the radius
    TUITest::RunUntilIdle();
    delete Label;
  }
}

// --- Blinking and fly-by -------------------------------------------------------------------

TEST_F(LabelTest, BlinkPhasesFollowTheSharedIntervals) {
  Show();
  auto* Blinker = AddLabel(10, 10, "Blink");
  auto* Steady = AddLabel(10, 40, "Steady");
  Blinker->GetFont()->SetColor(clBlack);
  Blinker->SetBlinkColor(clRed);
  Blinker->SetBlinking(true);
  // Set on one label, the interval is every label's.
  Steady->SetBlinkIntervalOn(200);
  EXPECT_EQ(Blinker->GetBlinkIntervalOn(), 200);
  // Advances add up: the checks fall at 499, 500, 1000, 1199, 1200, 1700 and 1900. Red runs from
  // 1000 to 1200, which is the 200-millisecond on interval. Black then lasts the 500 until 1700,
  // and red again lasts until 1900.
  struct Step {
    uint64_t Advance;
    TColor Blinker;
  };
  const Step Steps[] = {{499, clBlack}, {1, clBlack}, {500, clRed}, {199, clRed},
                        {1, clBlack},   {500, clRed}, {200, clBlack}};
  for (const Step& S : Steps) {
    AdvanceTestClock(S.Advance);
    TUITest::RunUntilIdle();
    EXPECT_EQ(Blinker->GetDisplayColor(), S.Blinker);
    // Without blinking, the display colour is simply the font colour at every tick.
    EXPECT_EQ(Steady->GetDisplayColor(), Steady->GetFont()->GetColor());
  }
  // Stopping shows the font colour again, and the ticks leave it alone.
  AdvanceTestClock(500);
  TUITest::RunUntilIdle();
  ASSERT_EQ(Blinker->GetDisplayColor(), clRed);
  Blinker->SetBlinking(false);
  EXPECT_EQ(Blinker->GetDisplayColor(), clBlack);
  AdvanceTestClock(1000);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Blinker->GetDisplayColor(), clBlack);
}

TEST_F(LabelTest, TheFlyByColourLastsWhileTheMouseIsOver) {
  Show();
  auto* Label = AddLabel(10, 10, "Hover");
  auto* Away = AddLabel(10, 80, "Away");
  Label->GetFont()->SetColor(clNavy);
  Label->SetFlyByEnabled(true);
  Label->SetFlyByColor(clRed);
  std::string Events;
  Label->OnMouseEnter = [&](TObject*) { Events += "enter "; };
  Label->OnMouseLeave = [&](TObject*) { Events += "leave "; };
  TUITest::MouseMove(Label, 3, 3);
  TUITest::RunUntilIdle();
  // Fly-by changes the font colour itself, not only the colour used for display.
  EXPECT_EQ(Label->GetFont()->GetColor(), clRed);
  EXPECT_EQ(Label->GetDisplayColor(), clRed);
  TUITest::MouseMove(Away, 3, 3);
  TUITest::RunUntilIdle();
  // Leaving restores the font's own navy. Each event must have fired exactly once.
  EXPECT_EQ(Label->GetFont()->GetColor(), clNavy);
  EXPECT_EQ(Events, "enter leave ");
}

// --- Looks ------------------------------------------------------------------------------------

TEST_F(LabelTest, TextStylesAndBorders) {
  FForm->SetBounds(0, 0, 330, 190);
  Show();
  struct Look {
    TTextStyle Style;
    bool Light;
    TFrameStyleEx Outer;
    TFrameStyleEx Inner;
  };
  const Look Looks[] = {
      {tsNormal, false, fsNone, fsNone},   {tsRaised, false, fsFlat, fsNone},
      {tsRecessed, false, fsRaised, fsLowered}, {tsShadow, false, fsGroove, fsNone},
      {tsRaised, true, fsStatus, fsNone},  {tsRecessed, true, fsBump, fsFlat},
  };
  // Six looks in rows 26 pixels apart. Column 0 is enabled and column 1 disabled, so the golden
  // holds each look in both states.
  for (Integer Row = 0; Row < 6; ++Row) {
    for (Integer Col = 0; Col < 2; ++Col) {
      auto* Label = AddLabel(8 + Col * 160, 6 + Row * 26, "Frame 12");
      Label->SetColor(clWhite);
      Label->GetFont()->SetColor(clNavy);
      Label->SetTextStyle(Looks[Row].Style);
      Label->SetLightTextStyle(Looks[Row].Light);
      Label->SetShadowDepth(2);
      Label->SetBorderOuter(Looks[Row].Outer);
      Label->SetBorderInner(Looks[Row].Inner);
      Label->SetBorderWidth(1);
      Label->SetEnabled(Col == 0);
    }
  }
  TUITest::RunUntilIdle();
  EXPECT_TRUE(ztest::MatchesGolden(FForm->GetHandle(), "golden/label_styles.png"));
}

TEST_F(LabelTest, AControllerShowingFramesGivesItsLook) {
  // Two controllers: Frames shows its frames, while Hidden sets only a style. Framed carries an
  // old FrameSides list in parentheses, which the reader must accept.
  const std::string Text =
      "object Main: TForm\n"
      "  object Frames: TWsFrameController\n"
      "    Color = clInfoBk\n"
      "    FrameColor = clNavy\n"
      "    FrameStyle = fsRaised\n"
      "    FrameSides = [sdLeft, sdTop]\n"
      "    FrameVisible = True\n"
      "  end\n"
      "  object Hidden: TWsFrameController\n"
      "    FrameStyle = fsRaised\n"
      "  end\n"
      "  object Framed: TWsLabel\n"
      "    Caption = 'Framed'\n"
      "    FrameController = Frames\n"
      "    FrameSides = (\n"
      "      'sdLeft')\n"
      "  end\n"
      "  object Plain: TWsLabel\n"
      "    Caption = 'Plain'\n"
      "    FrameController = Hidden\n"
      "  end\n"
      "end\n";
  auto* Main = new TForm(Application);
  TMemoryStream Stream;
  Stream.WriteBuffer(Text.data(), int32_t(Text.size()));
  Stream.SetPosition(0);
  ReadComponentFromStream(&Stream, Main);  // the obsolete FrameSides list is read and dropped
  // Each found component is cast to a label. A missing name or wrong type gives null, which the
  // asserts below stop on.
  auto* Framed = dynamic_cast<TWsLabel*>(Main->FindComponent("Framed"));
  auto* Plain = dynamic_cast<TWsLabel*>(Main->FindComponent("Plain"));
  ASSERT_NE(Framed, nullptr);
  ASSERT_NE(Plain, nullptr);
  // The label takes the controller's style and sides, its frame colour as flat colour with
  // adjustment 0, and its colour as background. Highlight and shadow are that colour lightened by
  // 100 and darkened by 50.
  EXPECT_EQ(Framed->GetBorderOuter(), fsRaised);
  EXPECT_EQ(Framed->GetBorderSides(), (TSides{sdLeft, sdTop}));
  EXPECT_EQ(Framed->GetFlatColor(), clNavy);
  EXPECT_EQ(Framed->GetFlatColorAdjustment(), 0);
  EXPECT_EQ(Framed->GetColor(), clInfoBk);
  EXPECT_EQ(Framed->GetBorderHighlight(), LightenColorBy(clInfoBk, 100));
  EXPECT_EQ(Framed->GetBorderShadow(), DarkenColorBy(clInfoBk, 50));
  // A controller that shows no frames leaves the label as it is.
  EXPECT_EQ(Plain->GetBorderOuter(), fsNone);
  // Plain keeps its unchanged flat colour adjustment of 30.
  EXPECT_EQ(Plain->GetFlatColorAdjustment(), 30);
  delete Main;
}

// --- Link labels ------------------------------------------------------------------------------

// An opener program written for the test: it records its one argument a
// line in "opened" beside itself and succeeds, or fails.
class TTestOpener {
 public:
  explicit TTestOpener(bool Succeeds) {
    // The script appends its first argument as one line to "opened" in the same folder, then exits
    // 0 or 1, so Opened() reads every address opened so far, in order.
    const std::string Script = FFolder / "opener";
    ztest::WriteFile(Script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + (FFolder / "opened") +
                                 "'\nexit " + (Succeeds ? "0" : "1") + "\n");
    // Without the owner's execute bit the script could not run as the opener.
    chmod(Script.c_str(), 0700);
    // The previous opener is kept so the destructor can put it back; the new one has a one-minute
    // limit.
    FOld = SetShellOpener({Script, std::chrono::minutes(1)});
  }
  ~TTestOpener() { SetShellOpener(FOld); }
  std::string Opened() const { return ztest::ReadFile(FFolder / "opened"); }
  // A document beside the opener (files are opened only when they exist).
  std::string Document(const std::string& Name) const {
    // The content is just a small file body; only the file's existence matters for an open.
    ztest::WriteFile(FFolder / Name, "GIF89a");
    return FFolder / Name;
  }

 private:
  // Declared before FOld, the folder outlives the restore done in the destructor body.
  ztest::TTempFolder FFolder;
  TShellOpener FOld;
};

// Home has both a URL and a red blink. Mail has no URL, so its caption is the address a click
// opens.
const char* kAboutBox =
    "object About: TForm\n"
    "  Left = 0\n"
    "  Top = 0\n"
    "  Width = 300\n"
    "  Height = 120\n"
    "  Color = clBtnFace\n"
    "  object Home: TWsURLLabel\n"
    "    Left = 16\n"
    "    Top = 16\n"
    "    Caption = 'https://zandrel.example/'\n"
    "    URL = 'https://zandrel.example/'\n"
    "    Blinking = True\n"
    "    BlinkColor = clRed\n"
    "  end\n"
    "  object Mail: TWsURLLabel\n"
    "    Left = 16\n"
    "    Top = 48\n"
    "    Caption = 'mailto:team@zandrel.example'\n"
    "  end\n"
    "end\n";

// Builds the About form from kAboutBox text on top of the LabelTest form and shows it before each
// test.
class AboutBoxTest : public LabelTest {
 protected:
  void SetUp() override {
    LabelTest::SetUp();
    FAbout = new TForm(Application);
    TMemoryStream Stream;
    Stream.WriteBuffer(kAboutBox, int32_t(std::strlen(kAboutBox)));
    Stream.SetPosition(0);
    ReadComponentFromStream(&Stream, FAbout);
    FHome = dynamic_cast<TWsURLLabel*>(TUITest::Find(FAbout, "Home"));
    FMail = dynamic_cast<TWsURLLabel*>(TUITest::Find(FAbout, "Mail"));
    // A failed assert here ends SetUp, so the test body never runs with a null label.
    ASSERT_NE(FHome, nullptr);
    ASSERT_NE(FMail, nullptr);
    FAbout->Show();
    TUITest::RunUntilIdle();
  }
  void TearDown() override {
    // Released before the About form is deleted, as LabelTest does for its own form.
    TUITest::ReleaseAll();
    delete FAbout;
    LabelTest::TearDown();
  }
  TForm* FAbout = nullptr;
  TWsURLLabel* FHome = nullptr;
  TWsURLLabel* FMail = nullptr;
};

TEST_F(AboutBoxTest, LinkLabelsLookLikeLinks) {
  EXPECT_TRUE(FHome->GetFont()->GetStyle().Contains(fsUnderline));
  // An unvisited link displays clHighlight, underlined, with the hand cursor.
  EXPECT_EQ(FHome->GetDisplayColor(), clHighlight);
  EXPECT_EQ(FHome->GetCursor(), crWsHandPoint);
  // crWsHandPoint must resolve to the same cursor as crHandPoint.
  EXPECT_EQ(Screen->GetCursors(crWsHandPoint), Screen->GetCursors(crHandPoint));
  // Visited links display purple, and clearing the flag brings back clHighlight.
  FMail->SetVisited(true);
  EXPECT_EQ(FMail->GetDisplayColor(), clPurple);
  TUITest::RunUntilIdle();
  EXPECT_TRUE(ztest::MatchesGolden(FAbout->GetHandle(), "golden/link_labels.png"));
  FMail->SetVisited(false);
  EXPECT_EQ(FMail->GetDisplayColor(), clHighlight);
}

TEST_F(AboutBoxTest, AClickOpensTheAddressOnceAndMarksItVisited) {
  TTestOpener Opener(true);
  std::string Clicks;
  FMail->OnClick = [&](TObject*) { Clicks += "mail "; };
  // Home opens its URL rather than its caption. Mail's OnClick must not fire from this click.
  TUITest::Click(FHome);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Opener.Opened(), "https://zandrel.example/\n");
  EXPECT_TRUE(FHome->GetVisited());
  // Being visited changes the font colour, not just the display colour.
  EXPECT_EQ(FHome->GetFont()->GetColor(), clPurple);
  EXPECT_FALSE(FMail->GetVisited());
  // Without a URL the caption is the address.
  AdvanceTestClock(1000);
  TUITest::Click(FMail);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Opener.Opened(), "https://zandrel.example/\nmailto:team@zandrel.example\n");
  EXPECT_TRUE(FMail->GetVisited());
  // Mail's OnClick ran once, alongside the open.
  EXPECT_EQ(Clicks, "mail ");
}

TEST_F(AboutBoxTest, WhatIsOpened) {
  TTestOpener Opener(true);
  // The document must exist for a caption naming a file to be opened.
  const std::string Doc = Opener.Document("caption.gif");
  struct Case {
    std::string Caption;
    std::string URL;
    std::string Opened;  // "" when nothing is
  };
  // A blank URL counts as none, so the caption is opened. A real URL wins over the caption. An
  // empty or blank caption with no URL opens nothing and leaves the label unvisited.
  const Case Cases[] = {
      {Doc, "", Doc + "\n"},
      {Doc, "   ", Doc + "\n"},
      {Doc, "https://a.example/", "https://a.example/\n"},
      {"", "", ""},
      {"  ", " ", ""},
  };
  // The opener's log only grows, so the expectation is built up case by case.
  std::string All;
  for (const Case& C : Cases) {
    AdvanceTestClock(1000);  // each click a click of its own
    FMail->SetVisited(false);
    FMail->SetCaption(C.Caption);
    FMail->SetURL(C.URL);
    // Fixed bounds give even an empty caption a 120x20 area to click.
    FMail->SetAutoSize(false);
    FMail->SetBounds(16, 48, 120, 20);
    Integer Clicks = 0;
    FMail->OnClick = [&](TObject*) { ++Clicks; };
    TUITest::Click(FMail);
    TUITest::RunUntilIdle();
    All += C.Opened;
    EXPECT_EQ(Opener.Opened(), All) << "'" << C.Caption << "' '" << C.URL << "'";
    EXPECT_EQ(FMail->GetVisited(), !C.Opened.empty()) << "'" << C.Caption << "'";
    // OnClick fires once in every case, even when nothing is opened.
    EXPECT_EQ(Clicks, 1);
  }
}

TEST_F(AboutBoxTest, AFailingOpenerChangesNothing) {
  TTestOpener Opener(false);
  std::string All;
  for (const char* Target : {"https://zandrel.example/", "https://zandrel.example/page.htm",
                             "https://zandrel.example/PAGE.HTM",
                             "https://zandrel.example/page.html"}) {
    AdvanceTestClock(1000);
    // Each target is a new URL on the same label. The opener fails for each one.
    FMail->SetURL(Target);
    TUITest::Click(FMail);
    TUITest::RunUntilIdle();
    // Only the opener ran, once: nothing else is started for any type.
    All += std::string(Target) + "\n";
    EXPECT_EQ(Opener.Opened(), All);
    // A failed open leaves the label unvisited and its font at clHighlight.
    EXPECT_FALSE(FMail->GetVisited()) << Target;
    EXPECT_EQ(FMail->GetFont()->GetColor(), clHighlight) << Target;
  }
}

TEST_F(AboutBoxTest, LeavingAfterAVisitShowsTheVisitedColour) {
  TTestOpener Opener(true);
  // With blinking off, the display colour depends only on fly-by and the visited state.
  FHome->SetBlinking(false);
  FHome->SetFlyByEnabled(true);
  FHome->SetFlyByColor(clRed);
  TUITest::MouseMove(FHome, 3, 3);
  TUITest::RunUntilIdle();
  EXPECT_EQ(FHome->GetDisplayColor(), clRed);
  TUITest::Click(FHome);
  TUITest::RunUntilIdle();
  ASSERT_TRUE(FHome->GetVisited());
  EXPECT_EQ(FHome->GetDisplayColor(), clRed);  // still under the mouse
  TUITest::MouseMove(FMail, 3, 3);
  TUITest::RunUntilIdle();
  // Only after the mouse leaves does the visited purple show.
  EXPECT_EQ(FHome->GetDisplayColor(), clPurple);
  FHome->SetVisited(false);
  EXPECT_EQ(FHome->GetDisplayColor(), clHighlight);
}

TEST_F(AboutBoxTest, TheBlinkingLinkFollowsTheTestClock) {
  // kAboutBox turns blinking on for Home.
  ASSERT_TRUE(FHome->GetBlinking());
  std::string Phases;
  // Each step advances 500 milliseconds; the phases must alternate off and on, starting off.
  for (int i = 0; i < 4; ++i) {
    AdvanceTestClock(500);
    TUITest::RunUntilIdle();
    Phases += FHome->GetDisplayColor() == clRed ? "on " : "off ";
    // Mail does not blink, so it keeps clHighlight throughout.
    EXPECT_EQ(FMail->GetDisplayColor(), clHighlight);
  }
  EXPECT_EQ(Phases, "off on off on ");
}

}  // namespace

}  // namespace widgetstest
