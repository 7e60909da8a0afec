// Transition effects: what each effect draws at a given progress, on
// pictures whose every pixel tells where it came from; the random effects
// repeated from one seed; the clock-driven steps; and stopping on resize.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "imaging/view/pictor_view.h"
#include "imaging/view/px_transition_effects.h"
#include "imaging/view/tests/imaging_view_test_support.h"
#include "imaging/view/thumbnail_view.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/numeric.h"
#include "testing/picture_support.h"
#include "testing/ui/ui_test_kit.h"

using namespace imaging;

namespace {

// 16 x 12 makes each expected edge a whole pixel: progress runs 0 to 1024, so 512 splits the width
// at 8 and the height at 6, and 256 leaves 4 columns (16 - 12) or 3 rows for the target to cover.
constexpr Integer kW = 16;
constexpr Integer kH = 12;
// The fade cases expect this colour wherever neither picture shows, so Place gives every view it.
const TColor kBackground = RGB(40, 80, 120);

// Each pixel's red and green record its own x and y (at most 120 and 88 here), so a moved pixel
// shows where it came from; the target's blue of 200 against the source's 40 makes every pixel of
// one differ from every pixel of the other.
TColor SourceAt(Integer x, Integer y) { return RGB(x * 8, y * 8, 40); }
TColor TargetAt(Integer x, Integer y) { return RGB(255 - x * 8, 255 - y * 8, 200); }

// Fills a 24-bit bitmap one scanline at a time, writing each pixel as blue, green, red, the byte
// order of the platform's 24-bit rows.
std::unique_ptr<TBitmap> Picture(Integer W, Integer H, TColor (*At)(Integer, Integer)) {
  auto B = std::make_unique<TBitmap>();
  B->SetPixelFormat(pf24bit);
  B->SetSize(W, H);
  for (Integer y = 0; y < H; ++y) {
    auto* Row = static_cast<Byte*>(B->GetScanLine(y));
    for (Integer x = 0; x < W; ++x) {
      TColor C = At(x, y);
      Row[x * 3] = Byte(C >> 16), Row[x * 3 + 1] = Byte(C >> 8), Row[x * 3 + 2] = Byte(C);
    }
  }
  return B;
}

// (A * Wa + B * Wb) shr 10 per channel.
TColor Mix(TColor A, Integer Wa, TColor B, Integer Wb) {
  // Ch(0) is red, Ch(8) green, Ch(16) blue. The weights sum to 1024, so 512 and 512 is the
  // average: SourceAt(0,0) red 0 and TargetAt(0,0) red 255 give (0 * 512 + 255 * 512) >> 10 = 127.
  auto Ch = [&](Integer Shift) {
    return (((A >> Shift) & 0xFF) * Wa + ((B >> Shift) & 0xFF) * Wb) >> 10;
  };
  return TColor(Ch(0) | Ch(8) << 8 | Ch(16) << 16);
}

// The 200 x 150 form made in SetUp hosts each view; TearDown frees it before the base fixture
// tears down.
class TransitionTest : public viewtest::TViewFixture {
 protected:
  void SetUp() override {
    TViewFixture::SetUp();
    FForm = MakeForm(200, 150);
  }
  void TearDown() override {
    FForm.reset();
    TViewFixture::TearDown();
  }
  // No scroll bars, and the background the fade cases expect.
  TPictorView* Place(Integer W, Integer H) {
    auto* View = PlaceView(FForm.get(), W, H);
    View->SetScrollBars(ssNone);
    View->SetBackground(kBackground);
    return View;
  }
  // Reads the effect's work bitmap, the frame it last rendered.
  static TColor WorkAt(TPxTransitionEffects* T, Integer x, Integer y) {
    return ztest::Pixel24(*T->GetWorkBitmap(), x, y);
  }
  std::unique_ptr<TForm> FForm;
};

TEST_F(TransitionTest, EachEffectDrawsItsFormulaAndEndsOnTheTarget) {
  TPictorView* View = Place(kW, kH);
  TPxTransitionEffects* T = View->GetTransitionEffects();
  auto Source = Picture(kW, kH, SourceAt);
  auto Target = Picture(kW, kH, TargetAt);
  using TExpect = std::function<TColor(Integer x, Integer y)>;
  const TColor Red = RGB(255, 0, 0);
  // One effect at one fixed progress. FadeOutIn spends its first half fading out, so 256 looks
  // like FadeOut at 512, and 512 is all background. The "2" wipes draw a red column or row on the
  // moving edge. FromUpLeft at 512 shows the target's lower right quarter, shifted by 8 and 6, in
  // the upper left; FromBottomRight at 768 has 4 columns and 3 rows still to come.
  struct TCase {
    TPxTransitionType Kind;
    // Out of 1024, the same scale RenderAt and GetProgress use.
    Integer Progress;
    // The colour wanted at each pixel. The Move "1" kinds shift both pictures, the "2" kinds shift
    // only one; Center1 grows an 8 x 6 target rectangle from (4,3) and Center2 is its inverse.
    TExpect Expected;
  } const Cases[] = {
      {pxttCrossDissolve, 512, [](Integer x, Integer y) { return Mix(SourceAt(x, y), 512, TargetAt(x, y), 512); }},
      {pxttCrossDissolve, 256, [](Integer x, Integer y) { return Mix(SourceAt(x, y), 768, TargetAt(x, y), 256); }},
      {pxttFadeOut, 512, [](Integer x, Integer y) { return Mix(kBackground, 512, SourceAt(x, y), 512); }},
      {pxttFadeIn, 256, [](Integer x, Integer y) { return Mix(kBackground, 768, TargetAt(x, y), 256); }},
      {pxttFadeOutIn, 256, [](Integer x, Integer y) { return Mix(kBackground, 512, SourceAt(x, y), 512); }},
      {pxttFadeOutIn, 512, [](Integer, Integer) { return kBackground; }},
      {pxttLeftRight1, 512, [](Integer x, Integer y) { return x < 8 ? TargetAt(x, y) : SourceAt(x, y); }},
      {pxttLeftRight2, 512, [&](Integer x, Integer y) { return x < 8 ? TargetAt(x, y) : x == 8 ? Red : SourceAt(x, y); }},
      {pxttRightLeft1, 256, [](Integer x, Integer y) { return x >= 12 ? TargetAt(x, y) : SourceAt(x, y); }},
      {pxttRightLeft2, 256, [&](Integer x, Integer y) { return x == 12 ? Red : x > 12 ? TargetAt(x, y) : SourceAt(x, y); }},
      {pxttUpDown1, 512, [](Integer x, Integer y) { return y < 6 ? TargetAt(x, y) : SourceAt(x, y); }},
      {pxttUpDown2, 512, [&](Integer x, Integer y) { return y < 6 ? TargetAt(x, y) : y == 6 ? Red : SourceAt(x, y); }},
      {pxttDownUp1, 256, [](Integer x, Integer y) { return y >= 9 ? TargetAt(x, y) : SourceAt(x, y); }},
      {pxttFromUpLeft, 512, [](Integer x, Integer y) { return x < 8 && y < 6 ? TargetAt(x + 8, y + 6) : SourceAt(x, y); }},
      {pxttFromUpRight, 512, [](Integer x, Integer y) { return x >= 8 && y < 6 ? TargetAt(x - 8, y + 6) : SourceAt(x, y); }},
      {pxttFromBottomRight, 768, [](Integer x, Integer y) { return x >= 4 && y >= 3 ? TargetAt(x - 4, y - 3) : SourceAt(x, y); }},
      {pxttMoveLeftRight1, 512, [](Integer x, Integer y) { return x < 8 ? TargetAt(x + 8, y) : SourceAt(x - 8, y); }},
      {pxttMoveLeftRight2, 256, [](Integer x, Integer y) { return x < 4 ? TargetAt(x, y) : SourceAt(x - 4, y); }},
      {pxttMoveRightLeft1, 256, [](Integer x, Integer y) { return x < 12 ? SourceAt(x + 4, y) : TargetAt(x - 12, y); }},
      {pxttMoveRightLeft2, 256, [](Integer x, Integer y) { return x < 12 ? SourceAt(x, y) : TargetAt(x - 12, y); }},
      {pxttMoveUpDown1, 512, [](Integer x, Integer y) { return y < 6 ? TargetAt(x, y + 6) : SourceAt(x, y - 6); }},
      {pxttMoveUpDown2, 256, [](Integer x, Integer y) { return y < 3 ? TargetAt(x, y) : SourceAt(x, y - 3); }},
      {pxttMoveDownUp1, 256, [](Integer x, Integer y) { return y < 9 ? SourceAt(x, y + 3) : TargetAt(x, y - 9); }},
      {pxttMoveDownUp2, 256, [](Integer x, Integer y) { return y < 9 ? SourceAt(x, y + 3) : TargetAt(x, y); }},
      {pxttCenter1, 512, [](Integer x, Integer y) { return x >= 4 && x < 12 && y >= 3 && y < 9 ? TargetAt(x, y) : SourceAt(x, y); }},
      {pxttCenter2, 512, [](Integer x, Integer y) { return x >= 4 && x < 12 && y >= 3 && y < 9 ? SourceAt(x, y) : TargetAt(x, y); }},
  };
  // Run then RenderAt draws one chosen progress without waiting on the timer; Stop ends each run
  // before the next Run.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "kind " << Integer(C.Kind) << " at " << C.Progress);
    T->Run(Source.get(), Target.get(), C.Kind, 1000);
    T->RenderAt(C.Progress);
    // Every mismatch counts, but only the first is reported, so one wrong case does not flood the
    // log.
    Integer Wrong = 0;
    for (Integer y = 0; y < kH; ++y)
      for (Integer x = 0; x < kW; ++x)
        if (WorkAt(T, x, y) != C.Expected(x, y) && Wrong++ == 0)
          ADD_FAILURE() << "first difference at " << x << "," << y;
    T->Stop();
  }
  // Every effect starts on the source (fading in starts on the background)
  // and ends on the target.
  for (Integer K = pxttCrossDissolve; K <= pxttCenterZoom2; ++K) {
    // Walks every kind from the first to the last, which takes the kinds to be numbered without
    // gaps.
    SCOPED_TRACE(testing::Message() << "kind " << K);
    for (Integer P : {0, 1024}) {
      T->Run(Source.get(), Target.get(), TPxTransitionType(K), 1000);
      T->RenderAt(P);
      bool Same = true;
      for (Integer y = 0; y < kH; ++y)
        for (Integer x = 0; x < kW; ++x) {
          // The wanted frame at 0 is the source, except FadeIn's, which starts on the background;
          // at 1024 it is always the target.
          TColor Want = P == 1024 ? TargetAt(x, y) : K == pxttFadeIn ? kBackground : SourceAt(x, y);
          Same = Same && WorkAt(T, x, y) == Want;
        }
      EXPECT_TRUE(Same) << "at " << P;
      T->Stop();
    }
  }
}

TEST_F(TransitionTest, RandomEffectsRepeatFromOneSeedAndBoxesStayInside) {
  // 37 x 29: boxes at the right and bottom edges reach past them.
  TPictorView* View = Place(37, 29);
  TPxTransitionEffects* T = View->GetTransitionEffects();
  auto Source = Picture(37, 29, SourceAt);
  auto Target = Picture(37, 29, TargetAt);
  for (TPxTransitionType Kind : {pxttRandomPoints, pxttRandomBoxes}) {
    SCOPED_TRACE(testing::Message() << "kind " << Integer(Kind));
    std::vector<TColor> Runs[2];
    for (auto& Pixels : Runs) {
      // The seed is reset before each of the two runs, so both draw the same random sequence and
      // must leave equal pixels.
      RandSeed = 2024;
      T->Run(Source.get(), Target.get(), Kind, 1000);
      // Renders 0, 64 up to 960 and never 1024, so the run is caught part way and some pixels are
      // still the source's.
      for (Integer P = 0; P < 1024; P += 64) T->RenderAt(P);
      for (Integer y = 0; y < 29; ++y)
        for (Integer x = 0; x < 37; ++x) Pixels.push_back(WorkAt(T, x, y));
      T->Stop();
    }
    EXPECT_EQ(Runs[0], Runs[1]);
    // Each pixel is the source's or the target's, and some are each.
    Integer FromTarget = 0, Other = 0;
    for (Integer y = 0; y < 29; ++y)
      for (Integer x = 0; x < 37; ++x) {
        // Pixels were pushed row by row, so pixel (x,y) sits at y * 37 + x.
        TColor C = Runs[0][size_t(y * 37 + x)];
        FromTarget += C == TargetAt(x, y);
        Other += C != TargetAt(x, y) && C != SourceAt(x, y);
      }
    // No pixel may be another colour, so no box may write outside the picture or mix the two.
    EXPECT_EQ(Other, 0);
    EXPECT_GT(FromTarget, 0);
    EXPECT_LT(FromTarget, 37 * 29);
  }
}

TEST_F(TransitionTest, StepsFollowTheClockAndTheLastShowsTheTarget) {
  TPictorView* View = Place(kW, kH);
  FForm->Show();
  Pump();
  TPxTransitionEffects* T = View->GetTransitionEffects();
  auto Source = Picture(kW, kH, SourceAt);
  auto Target = Picture(kW, kH, TargetAt);
  T->Run(Source.get(), Target.get(), pxttCrossDissolve, 1000);
  // A running transition holds one paint lock on its view.
  EXPECT_EQ(View->GetPaintLockCount(), 1);
  // Half of the 1000 ms duration: 500 / 1000 of 1024 gives progress 512 once the timer fires in
  // RunUntilIdle.
  AdvanceTestClock(500);
  TUITest::RunUntilIdle();
  EXPECT_EQ(T->GetProgress(), 512);
  EXPECT_GE(T->GetStepCount(), 1);
  AdvanceTestClock(500);
  TUITest::RunUntilIdle();
  // After the full duration the effect ends by itself: not running, timer off, lock released, work
  // bitmap shrunk to one pixel wide.
  EXPECT_FALSE(T->GetRunning());
  EXPECT_FALSE(T->GetTimer()->GetEnabled());
  EXPECT_EQ(View->GetPaintLockCount(), 0);
  EXPECT_EQ(T->GetWorkBitmap()->GetWidth(), 1);

  // A duration of 0 is one millisecond, not a division by zero.
  T->Run(Source.get(), Target.get(), pxttFadeOut, 0);
  EXPECT_EQ(T->GetDuration(), 1);
  AdvanceTestClock(10);  // the window system's shortest timer
  TUITest::RunUntilIdle();
  EXPECT_FALSE(T->GetRunning());

  // The view's own transition ends on its picture as painted.
  viewtest::FillGradient(*View->GetPxBitmap(), kW, kH);
  View->Update();
  View->RunTransition(Source.get(), pxttLeftRight1, 100);
  TBitmap Painted;
  Painted.SetPixelFormat(pf24bit);
  Painted.SetSize(kW, kH);
  // Captures the view as it paints itself, for comparison with the final frame at (5,7).
  View->PaintTo(&Painted, nullptr, nullptr);
  T->RenderAt(1024);
  EXPECT_EQ(WorkAt(T, 5, 7), ztest::Pixel24(Painted, 5, 7));
  T->Stop();
}

TEST_F(TransitionTest, AResizeStopsARunningTransitionOfAnyKind) {
  auto Source = Picture(kW, kH, SourceAt);
  TPictorView* View = Place(kW, kH);
  auto* Thumbs = PlaceView<TPictorMView>(FForm.get(), 60, 40);
  FForm->Show();
  Pump();
  TPxTransitionEffects* T = View->GetTransitionEffects();
  // Idle, Stop does nothing: the view's lock is not touched.
  View->BeginPaintLock();
  T->Stop();
  EXPECT_EQ(View->GetPaintLockCount(), 1);
  View->EndPaintLockQuiet();
  // Even pxttNone counts as running, so the resize must stop it like any other kind.
  for (TPxTransitionType Kind : {pxttNone, pxttCenterZoom1}) {
    SCOPED_TRACE(testing::Message() << "kind " << Integer(Kind));
    T->Run(Source.get(), Source.get(), Kind, 1000);
    ASSERT_TRUE(T->GetRunning());
    // Widening by 10 pixels stops the effect, turns its timer off and releases the view's lock.
    View->SetBounds(0, 0, kW + 10, kH);
    EXPECT_FALSE(T->GetRunning());
    EXPECT_FALSE(T->GetTimer()->GetEnabled());
    EXPECT_EQ(View->GetPaintLockCount(), 0);
    // Restores the size so the next kind starts on the same view.
    View->SetBounds(0, 0, kW, kH);
  }
  // The thumbnail view stops its own too.
  TPxTransitionEffects* M = Thumbs->GetTransitionEffects();
  // Widening the thumbnail view from 60 to 70 must stop its effect.
  M->Run(Source.get(), Source.get(), pxttFadeIn, 1000);
  Thumbs->SetBounds(0, 0, 70, 40);
  EXPECT_FALSE(M->GetRunning());
}

}  // namespace
