// The view's selection: rectangles and polygons, the selection stream
// and its refusals, the selection-undo stack, grips, moving, the magic
// wand, the marching ants on the timer, and the processing component's
// selection-aware operations and undo seen from the view.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/pictor_proc.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/view/pictor_view.h"
#include "imaging/view/tests/imaging_view_test_support.h"
#include "platform/forms/controls.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/streams.h"
#include "platform/user/backends/headless/headless.h"
#include "testing/byte_writer.h"
#include "testing/golden.h"

using namespace imaging;

namespace {

// Each test gets a fresh 200 x 150 form from SetUp, and views are placed on it. TearDown releases
// the form before the base fixture's own teardown runs.
class SelectionTest : public viewtest::TViewFixture {
 protected:
  void SetUp() override {
    TViewFixture::SetUp();
    FForm = MakeForm(200, 150);
  }
  void TearDown() override {
    FForm.reset();
    TViewFixture::TearDown();
  }
  // A view of a client of Width x Height showing its image from the
  // client's top-left corner, selections counted in image pixels.
  TPictorView* ViewWithImage(Integer Width, Integer Height, Integer ImageWidth,
                             Integer ImageHeight) {
    auto* View = PlaceView(FForm.get(), Width, Height);
    View->SetCenter(false);
    View->SetSelectionBase(pxsbBitmap);
    viewtest::FillGradient(*View->GetPxBitmap(), ImageWidth, ImageHeight);
    View->Update();
    return View;
  }
  // The view's selection as its stream.
  static std::string Saved(TPictorView* View) {
    TMemoryStream Stream;
    View->SaveSelectionToStream(&Stream);
    // The stream's bytes come back as a string, so two selections can be compared byte for byte,
    // such as before and after a refused load.
    return std::string(static_cast<const char*>(Stream.GetMemory()), size_t(Stream.GetSize()));
  }
  static bool Load(TPictorView* View, const std::string& Bytes, int64_t* Consumed = nullptr) {
    TMemoryStream Stream;
    // Empty input writes nothing, so the "empty" case loads from a zero-length stream.
    if (!Bytes.empty()) Stream.WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
    // Writing leaves the position at the end, so the stream is rewound or the load would start
    // past its data.
    Stream.SetPosition(0);
    const bool Result = View->LoadSelectionFromStream(&Stream);
    // Consumed reports how far the load read. A stream for another image size is expected to stop
    // after its 8 bytes of width and height.
    if (Consumed != nullptr) *Consumed = Stream.GetPosition();
    return Result;
  }
  static std::vector<TPoint> Points(TPictorView* View) {
    // A null point array comes back as an empty vector, so a view without a selection compares
    // equal to {}.
    const TPoint* P = View->GetSelectionPoints();
    return P == nullptr ? std::vector<TPoint>()
                        : std::vector<TPoint>(P, P + View->GetSelectionPointCount());
  }
  static TRect OutlineBox(TPictorView* View) {
    const TPxSelectionOutline* O = View->GetCurrentOutline();
    // The outline box ends one past its last pixel, while the mask box is inclusive: Select(5, 5,
    // 2, 2, 0) gives outline {2, 2, 6, 6} and mask {2, 2, 5, 5}.
    return TRect{O->X1, O->Y1, O->X2, O->Y2};
  }
  static TRect MaskBox(TPictorView* View) {
    const TPxMask* M = View->GetSelectionMask();
    return TRect{M->FX1, M->FY1, M->FX2, M->FY2};
  }
  void Show() {
    FForm->Show();
    Pump();
  }
  // One call advances the test clock by 210 ms and pumps messages. The tests expect exactly one
  // ants step per call.
  static void Tick() {
    AdvanceTestClock(210);
    Pump();
  }

  std::unique_ptr<TForm> FForm;
};

// Le32 encodes a value as the four little-endian bytes the selection stream uses for its integer
// fields, so Le32(10) gives 0A 00 00 00 and Le32(-1) gives FF FF FF FF.
std::string Le32(Integer V) {
  const auto U = static_cast<uint32_t>(V);
  return std::string{char(U), char(U >> 8), char(U >> 16), char(U >> 24)};
}

}  // namespace

TEST_F(SelectionTest, RectanglesFromAnyCornerAndAddedRectanglesMakeOneOutline) {
  auto* View = ViewWithImage(100, 80, 40, 30);
  // Corners with equal X select nothing here, even though other corners one pixel apart still
  // select inclusively.
  View->Select(10, 10, 10, 50, 0);
  EXPECT_FALSE(View->HasSelection());
  EXPECT_TRUE(View->GetSelectionMask()->IsEmpty());

  // Corners given bottom-right first are sorted. The points start at the top-left (2, 2) and run
  // clockwise, and GetSelectionRight answers the last pixel, 5.
  View->Select(5, 5, 2, 2, 0);
  EXPECT_EQ(Points(View), (std::vector<TPoint>{{2, 2}, {6, 2}, {6, 6}, {2, 6}}));
  EXPECT_EQ(OutlineBox(View), (TRect{2, 2, 6, 6}));
  EXPECT_EQ(MaskBox(View), (TRect{2, 2, 5, 5}));
  EXPECT_TRUE(View->GetCurrentOutline()->IsRectangle());
  EXPECT_EQ(View->GetSelectionRight(), 5);

  // The last argument 1 adds the rectangle. Its four points follow a separator, giving 4 + 1 + 4 =
  // 9 points. The mask box spans both rectangles, but (10, 3), between them, stays unset.
  View->Select(20, 10, 24, 12, 1);
  const std::vector<TPoint> Both = Points(View);
  ASSERT_EQ(Both.size(), 9u);
  EXPECT_EQ(Both[4], (TPoint{PolygonSeparator, PolygonSeparator}));
  EXPECT_FALSE(View->GetCurrentOutline()->IsRectangle());
  EXPECT_EQ(MaskBox(View), (TRect{2, 2, 24, 12}));
  EXPECT_TRUE(View->GetSelectionMask()->IsPixelSet(3, 3));
  EXPECT_TRUE(View->GetSelectionMask()->IsPixelSet(24, 12));
  EXPECT_FALSE(View->GetSelectionMask()->IsPixelSet(10, 3));

  // Polygon points: the mask follows from the third point on.
  View->Deselect();
  // The polygon's mask appears only with the third point. The triangle (0, 0), (10, 0), (0, 10)
  // holds (1, 1), but (8, 8) lies beyond its long side.
  View->AddSelPoint(0, 0);
  View->AddSelPoint(10, 0);
  EXPECT_TRUE(View->GetSelectionMask()->IsEmpty());
  View->AddSelPoint(0, 10);
  EXPECT_TRUE(View->GetSelectionMask()->IsPixelSet(1, 1));
  EXPECT_FALSE(View->GetSelectionMask()->IsPixelSet(8, 8));
  View->AddSeparator();
  View->AddPoint(30, 20);
  View->AddPoint(35, 20);
  // Removing the last polygon also drops its separator, so the count returns to the triangle's 3.
  View->RemoveLastPolygon();
  EXPECT_EQ(View->GetSelectionPointCount(), 3);
  // The last point goes with the separator it leaves at the end.
  View->AddSeparator();
  View->AddPoint(5, 5);
  // Dropping the lone trailing point also removes the separator, leaving the 3 triangle points.
  View->DropTrailingPoints();
  EXPECT_EQ(View->GetSelectionPointCount(), 3);
}

TEST_F(SelectionTest, TheStreamIsByteExactAndReadsBackIntoAViewOfTheSameSize) {
  auto* View = ViewWithImage(100, 80, 10, 3);
  // On a 10 x 3 image this gives points (1, 0), (3, 0), (3, 2), (1, 2), outline box 1, 0, 3, 2 and
  // mask box 1, 0, 2, 1.
  View->Select(1, 0, 2, 1, 0);
  // Width 10, height 3, four points, the outline box, the flag, 1 bit per
  // pixel, the mask box, not full, then the rows bottom-up, 4 bytes each.
  std::string Expected = Le32(10) + Le32(3) + Le32(4);
  for (Integer V : {1, 0, 3, 0, 3, 2, 1, 2}) Expected += Le32(V);
  for (Integer V : {1, 0, 3, 2}) Expected += Le32(V);
  Expected += '\x01';
  Expected += Le32(1);
  for (Integer V : {1, 0, 2, 1}) Expected += Le32(V);
  Expected += '\x00';
  // Row 2 is empty. Rows 1 and 0 carry 0x60, whose second and third bits from the top mark columns
  // 1 and 2. The 10 one-bit pixels fit in 2 bytes, and each row fills 4.
  Expected += std::string("\x00\x00\x00\x00", 4) + std::string("\x60\x00\x00\x00", 4) +
              std::string("\x60\x00\x00\x00", 4);
  EXPECT_EQ(Saved(View), Expected);

  auto* Other = ViewWithImage(100, 80, 10, 3);
  ASSERT_TRUE(Load(Other, Expected));
  EXPECT_TRUE(Other->HasSelection());
  EXPECT_EQ(Points(Other), Points(View));
  EXPECT_EQ(MaskBox(Other), (TRect{1, 0, 2, 1}));
  // The loaded mask keeps (2, 1), the inclusive bottom-right pixel, while (2, 2) lies below it.
  EXPECT_TRUE(Other->GetSelectionMask()->IsPixelSet(2, 1));
  EXPECT_FALSE(Other->GetSelectionMask()->IsPixelSet(2, 2));
  EXPECT_EQ(Saved(Other), Expected);

  // The undo stack: empty answers False; a push comes back after a change.
  EXPECT_FALSE(Other->PopSelection());
  // A pushed selection comes back byte-identical after Deselect, and popping it empties the undo
  // stack again.
  Other->PushSelection();
  Other->Deselect();
  EXPECT_FALSE(Other->HasSelection());
  EXPECT_TRUE(Other->PopSelection());
  EXPECT_EQ(Saved(Other), Expected);
  EXPECT_EQ(Other->GetSelectionUndoCount(), 0);
}

TEST_F(SelectionTest, ARefusedStreamLeavesTheSelectionAsItWas) {
  auto* Source = ViewWithImage(100, 80, 10, 3);
  Source->Select(1, 0, 2, 1, 0);
  const std::string Good = Saved(Source);
  auto* View = ViewWithImage(100, 80, 10, 3);
  View->Select(4, 1, 8, 2, 0);
  const std::string Before = Saved(View);

  // Offsets: 8 the count, 12 the points, 44 the box, 60 the flag, 61 the
  // bits per pixel, 65 the mask box, 81 the full flag, 82 the rows.
  const auto Patched = [&](size_t At, const std::string& Bytes) {
    // Each patch changes one field of a copy of Good, so only that field is wrong.
    std::string S = Good;
    S.replace(At, Bytes.size(), Bytes);
    return S;
  };
  struct {
    const char* What;
    std::string Bytes;
  } const Cases[] = {
      {"empty", ""},
      {"cut in the size", Good.substr(0, 6)},
      {"cut in the points", Good.substr(0, 30)},
      {"cut in the rows", Good.substr(0, Good.size() - 1)},
      {"negative count", Patched(8, Le32(-1))},
      {"count past the end", Patched(8, Le32(0x10000000))},
      {"point far outside", Patched(12, Le32(0x7FFFFFFF))},
      {"flag of 2", Patched(60, "\x02")},
      {"4 bits per pixel", Patched(61, Le32(4))},
      {"8 bits per pixel without the rows", Patched(61, Le32(8))},
      {"mask box outside", Patched(73, Le32(10))},
      {"mask box inverted", Patched(65, Le32(5))},
  };
  // Every refusal must leave View's stream byte-identical to Before, with the selection still
  // present.
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_FALSE(Load(View, C.Bytes));
    EXPECT_EQ(Saved(View), Before);
    EXPECT_TRUE(View->HasSelection());
  }

  // A stream of another image size is refused after its size.
  auto* Wide = ViewWithImage(100, 80, 20, 3);
  int64_t Consumed = 0;
  EXPECT_FALSE(Load(Wide, Good, &Consumed));
  EXPECT_EQ(Consumed, 8);
  EXPECT_FALSE(Wide->HasSelection());
}

TEST_F(SelectionTest, GripsResizeAndFlipAndKeepProportions) {
  // A 21 x 11 rectangle: its box 10 .. 30 by 10 .. 20, one past its last
  // pixel.
  struct {
    Integer Grip, X, Y;
    bool Proportional;
    TRect Box;
    Integer Result;
  } const Cases[] = {
      {0, 5, 6, false, {5, 6, 30, 20}, 0},     {1, 35, 4, false, {10, 4, 36, 20}, 1},
      {2, 25, 30, false, {10, 10, 26, 31}, 2}, {3, 5, 25, false, {5, 10, 30, 26}, 3},
      {4, 12, 99, false, {12, 10, 30, 20}, 4}, {5, 33, 0, false, {10, 10, 34, 20}, 5},
      {6, 0, 15, false, {10, 15, 30, 20}, 6},  {7, 0, 24, false, {10, 10, 30, 25}, 7},
      // Past the opposite corner the grip becomes the mirrored one.
      {2, 5, 5, false, {6, 6, 10, 10}, 0},     {0, 40, 30, false, {30, 20, 40, 30}, 2},
      {1, 5, 30, false, {6, 20, 10, 30}, 3},
      // Proportional: width / height stays 21 / 11, rounded.
      {0, 0, 0, true, {0, 5, 30, 20}, 0},      {1, 40, 0, true, {10, 4, 41, 20}, 1},
      {2, 40, 0, true, {10, 10, 41, 26}, 2},   {3, 0, 0, true, {0, 10, 30, 28}, 3},
      {4, 0, 0, true, {0, 5, 30, 20}, 4},      {5, 40, 0, true, {10, 10, 41, 26}, 5},
      {6, 0, 14, true, {18, 14, 30, 20}, 6},   {7, 0, 25, true, {10, 10, 41, 26}, 7},
  };
  auto* View = ViewWithImage(100, 80, 50, 40);
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << "grip " << C.Grip << " to " << C.X << ", " << C.Y
                                    << (C.Proportional ? " proportional" : ""));
    // The rectangle is reselected for each case because ResizeByGrip changes it.
    View->Select(10, 10, 29, 19, 0);
    EXPECT_EQ(View->ResizeByGrip(C.Grip, C.X, C.Y, C.Proportional), C.Result);
    EXPECT_EQ(OutlineBox(View), C.Box);
    EXPECT_TRUE(View->GetCurrentOutline()->IsRectangle());
  }
}

TEST_F(SelectionTest, GripsAndTheMoveCodeAreFoundUnderTheClientPoint) {
  auto* View = ViewWithImage(100, 80, 50, 40);
  // With a client-area base at zoom 200 from origin 0, client coordinates are twice the image
  // pixels.
  View->SetSelectionBase(pxsbClientArea);
  View->SetZoom(200);
  View->SetViewOrigin(0, 0);
  // Image pixels 5 .. 24 by 5 .. 19: corners on the client at (10, 10)
  // and (50, 40).
  View->Select(10, 10, 49, 39, 0);
  const TShiftState None;
  struct {
    // Grip -1 means no grip is found. By these cases, Move is 0 on or inside the selection and -1
    // elsewhere, including the right and bottom edges at 50 and 40.
    Integer X, Y, Grip, Move;
  } const Cases[] = {
      {10, 10, 0, 0}, {15, 5, 0, -1},  {50, 10, 1, -1}, {50, 40, 2, -1}, {10, 40, 3, -1},
      {12, 25, 4, 0}, {49, 25, 5, 0},  {30, 8, 6, -1},  {30, 41, 7, -1}, {30, 25, -1, 0},
      {80, 70, -1, -1}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.X << ", " << C.Y);
    EXPECT_EQ(View->GetGripAt(C.X, C.Y, None), C.Grip);
    EXPECT_EQ(View->GetMoveCode(C.X, C.Y, None), C.Move);
  }
  // Shift asks for a new selection: neither grips nor moving.
  EXPECT_EQ(View->GetGripAt(10, 10, TShiftState{ssShift}), -1);
  EXPECT_EQ(View->GetMoveCode(30, 25, TShiftState{ssShift}), -1);
  // Without pxsoMoveable, even a point inside the selection gives no move code.
  View->SetSelectionOptions(View->GetSelectionOptions() - TPxSelectionOptions{pxsoMoveable});
  EXPECT_EQ(View->GetMoveCode(30, 25, None), -1);
}

TEST_F(SelectionTest, MovingStopsAtTheBorderOrCutsThere) {
  struct {
    bool TwoRects, Cut;
    TRect Box;     // the outline's afterwards
    TRect Mask;    // the mask's afterwards (rectangles keep theirs until the drag ends)
  } const Cases[] = {
      {false, false, {30, 10, 40, 15}, {20, 10, 29, 14}},
      {false, true, {35, 10, 40, 15}, {20, 10, 29, 14}},
      {true, false, {30, 10, 40, 15}, {30, 10, 39, 14}},
      {true, true, {35, 10, 40, 15}, {35, 10, 39, 14}},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << (C.TwoRects ? "two rectangles" : "a rectangle")
                                    << (C.Cut ? ", cut" : ""));
    auto* View = ViewWithImage(100, 80, 40, 30);
    TPxSelectionOptions Options = View->GetSelectionOptions();
    if (C.Cut) Options.Include(pxsoCutBorders);
    View->SetSelectionOptions(Options);
    if (C.TwoRects) {
      View->Select(20, 10, 24, 14, 0);
      View->Select(25, 10, 29, 14, 1);
    } else {
      View->Select(20, 10, 29, 14, 0);
    }
    // The shift of 15 would carry columns 20 .. 29 past the 40-wide image. Without cutting, the
    // selection stops at the border, at 30 .. 39. With cutting, the part past the border is
    // dropped, leaving 35 .. 39.
    View->MoveSelection(0, 15, 0);
    EXPECT_EQ(OutlineBox(View), C.Box);
    EXPECT_EQ(MaskBox(View), C.Mask);
    // Column 40 lies outside the 40-wide image, so no move may set it.
    EXPECT_FALSE(View->GetSelectionMask()->IsPixelSet(40, 12));
    delete View;
  }
}

TEST_F(SelectionTest, TheMagicWandIgnoresSeedsOutsideTheImage) {
  auto* View = ViewWithImage(100, 80, 20, 10);
  // Left half black, right half white.
  TPxBitmap* Image = View->GetPxBitmap();
  for (Integer y = 0; y < 10; ++y)
    for (Integer x = 0; x < 20; ++x) {
      // Columns 0 .. 9 are black and 10 .. 19 white, so a wand seed in either half selects exactly
      // that half.
      const Byte V = x < 10 ? 0 : 255;
      reinterpret_cast<TPxRGBTriple*>(Image->GetScanline(y))[x] = TPxRGBTriple{V, V, V};
    }
  for (Integer Mode : {0, 1, 2}) {
    SCOPED_TRACE(Mode);
    View->SetMagicWandMode(Mode);
    View->Select(0, 0, 2, 2, 0);
    const std::string Before = Saved(View);
    // (20, 5) and (5, 10) lie one past the right and bottom edges, and (-1, 5) and (5, -1) before
    // the left and top. None may change the stream.
    for (auto [X, Y] : {std::pair{20, 5}, std::pair{5, 10}, std::pair{-1, 5}, std::pair{5, -1}}) {
      View->SelectMagicWand(X, Y, 0);
      EXPECT_EQ(Saved(View), Before) << X << ", " << Y;
    }
    // A seed in the white half selects columns 10 .. 19 over all 10 rows, and not the black column
    // 9.
    View->SelectMagicWand(15, 5, 0);
    ASSERT_TRUE(View->HasSelection());
    EXPECT_EQ(MaskBox(View), (TRect{10, 0, 19, 9}));
    EXPECT_FALSE(View->GetSelectionMask()->IsPixelSet(9, 5));
  }
}

TEST_F(SelectionTest, TheAntsMarchOnTimerTicksOnly) {
  auto* View = ViewWithImage(100, 80, 40, 30);
  Show();
  // The ants timer is off while nothing is selected and starts with the first selection.
  EXPECT_FALSE(View->GetAntsTimer()->GetEnabled());
  View->Select(5, 5, 20, 20, 0);
  EXPECT_TRUE(View->GetAntsTimer()->GetEnabled());
  const Integer Phase = View->GetAntsPhase();
  // Repainting and Update must not advance the phase. Only a timer tick does, and it also moves
  // the outline's own phase to 1.
  View->Invalidate();
  Pump();
  View->Update();
  Pump();
  EXPECT_EQ(View->GetAntsPhase(), Phase);
  Tick();
  EXPECT_EQ(View->GetAntsPhase(), Phase + 1);
  EXPECT_EQ(View->GetCurrentOutline()->Phase, 1);
  // Nothing animated and no countdown: the timer stops with its next step.
  View->SetSelectionOptions(View->GetSelectionOptions() - TPxSelectionOptions{pxsoAnimated});
  // The tick after pxsoAnimated is cleared disables the timer. Later ticks leave the phase where
  // it stopped.
  Tick();
  EXPECT_FALSE(View->GetAntsTimer()->GetEnabled());
  const Integer Stopped = View->GetAntsPhase();
  Tick();
  EXPECT_EQ(View->GetAntsPhase(), Stopped);
}

TEST_F(SelectionTest, AntsAndGripsAtTwoZoomsAndTwoTicks) {
  struct {
    double Zoom;
    const char* First;
    const char* Second;
  } const Cases[] = {
      {100, "golden/ants_rect_100_a.png", "golden/ants_rect_100_b.png"},
      {200, "golden/ants_rect_200_a.png", "golden/ants_rect_200_b.png"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Zoom);
    auto* View = ViewWithImage(120, 90, 56, 42);
    Show();
    View->SetZoom(C.Zoom);
    View->SetViewOrigin(0, 0);
    // Each zoom is checked against its golden image twice: once as drawn, and once after one tick
    // has moved the ants.
    View->Select(10, 8, 41, 31, 0);
    Pump();
    EXPECT_TRUE(ztest::MatchesGolden(View->GetHandle(), C.First));
    Tick();
    EXPECT_TRUE(ztest::MatchesGolden(View->GetHandle(), C.Second));
    delete View;
  }

  // A finished polygon shows the outline of its mask.
  auto* View = ViewWithImage(64, 48, 30, 22);
  Show();
  for (auto [X, Y] : {std::pair{4, 3}, std::pair{26, 6}, std::pair{18, 19}, std::pair{6, 15}})
    View->AddSelPoint(X, Y);
  Pump();
  EXPECT_TRUE(ztest::MatchesGolden(View->GetHandle(), "golden/ants_polygon.png"));
}

TEST_F(SelectionTest, TheProcessingComponentWorksInsideTheSelectionAndUndoesIt) {
  auto* View = ViewWithImage(100, 80, 30, 20);
  TPictorProc* Proc = View->GetProc();
  // The triangle (2, 2), (20, 2), (11, 16) becomes the selection through which ConvertToGray is
  // limited.
  for (auto [X, Y] : {std::pair{2, 2}, std::pair{20, 2}, std::pair{11, 16}}) View->AddSelPoint(X, Y);
  ASSERT_TRUE(View->HasSelection());
  TPxBitmap Before;
  // A copy is taken before the gray conversion to check the pixels outside the mask and the result
  // of Undo.
  Before.Assign(View->GetPxBitmap());
  Proc->ConvertToGray();
  TPxBitmap* Image = View->GetPxBitmap();
  const TPxMask* Mask = View->GetSelectionMask();
  for (Integer y = 0; y < 20; ++y)
    for (Integer x = 0; x < 30; ++x) {
      const TPxRGBTriple P = viewtest::PixelOf(*Image, x, y);
      // Inside the mask each pixel must be gray, with equal channels. Outside it each pixel must
      // equal the copy.
      if (Mask->IsPixelSet(x, y))
        EXPECT_TRUE(P.Red == P.Green && P.Green == P.Blue) << x << ", " << y;
      else
        EXPECT_EQ(P, viewtest::PixelOf(Before, x, y)) << x << ", " << y;
    }
  Proc->Undo();
  for (Integer y = 0; y < 20; ++y)
    for (Integer x = 0; x < 30; ++x)
      ASSERT_EQ(viewtest::PixelOf(*View->GetPxBitmap(), x, y), viewtest::PixelOf(Before, x, y));

  // The selection itself through the undo stack.
  const std::string Old = Saved(View);
  const std::vector<TPoint> OldPoints = Points(View);
  // This undo step is what the following Undo uses to bring back the triangle's stream and points
  // after a new rectangle replaces it.
  Proc->SaveUndo(2);
  View->Select(25, 15, 28, 18, 0);
  ASSERT_NE(Saved(View), Old);
  Proc->Undo();
  EXPECT_EQ(Saved(View), Old);
  EXPECT_EQ(Points(View), OldPoints);
  // (11, 8) lies inside the restored triangle, whose sides at row 8 reach from about column 6 to
  // column 16.
  EXPECT_TRUE(View->GetSelectionMask()->IsPixelSet(11, 8));
}

