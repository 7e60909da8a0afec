// Painting the view: the background styles around a small centred image,
// the selection's fill, the pixel grid, the delayed zoom filter, what is
// rendered and what is only copied, and what is never drawn. Golden
// pictures are our own drawing, compared pixel-exact.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/view/pictor_view.h"
#include "imaging/view/tests/imaging_view_test_support.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/debug_output.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/paint.h"
#include "testing/golden.h"

using namespace imaging;

namespace {

// A painting failure is swallowed by the view but reported: here it fails
// the test.
class PaintTest : public viewtest::TViewFixture {
 protected:
  void SetUp() override {
    TViewFixture::SetUp();
    FOldSink = SetDebugOutputSink([](const std::string& Text) { ADD_FAILURE() << Text; });
    FForm = MakeForm(200, 150);
  }
  void TearDown() override {
    FForm.reset();
    SetDebugOutputSink(FOldSink);
    TViewFixture::TearDown();
  }
  // A view whose client is Width x Height holding an image whose pixels
  // name their own coordinates.
  template <class T = TPictorView>
  T* ViewWithImage(Integer Width, Integer Height, Integer ImageWidth, Integer ImageHeight) {
    T* View = PlaceView<T>(FForm.get(), Width, Height);
    Coordinates(*View->GetPxBitmap(), ImageWidth, ImageHeight);
    View->Update();
    return View;
  }
  static void Coordinates(TPxBitmap& Image, Integer Width, Integer Height) {
    Image.Allocate(Width, Height, pxpk24RGB);
    for (Integer y = 0; y < Height; ++y) {
      auto* P = reinterpret_cast<TPxRGBTriple*>(Image.GetScanline(y));
      for (Integer x = 0; x < Width; ++x)
        P[x] = TPxRGBTriple{Byte(40 + 6 * ((x + y) % 4)), Byte(20 + y * 13), Byte(30 + x * 11)};
    }
  }
  // The client as the window shows it, rgb32.
  static ztest::TPicturePixels Shown(TPictorView* View) {
    ztest::TPicturePixels Shot;
    EXPECT_TRUE(headless::CaptureWindow(View->GetHandle(), Shot));
    return Shot;
  }
  static uint32_t Rgb32(TPxRGBTriple P) {
    return uint32_t(P.Red) << 16 | uint32_t(P.Green) << 8 | P.Blue;
  }
  static uint32_t Rgb32(TColor C) {
    const TColor R = ColorToRGB(C);
    return (R & 0xFF) << 16 | (R & 0xFF00) | (R >> 16 & 0xFF);
  }
  void ShowAndPaint(TPictorView* View) {
    FForm->Show();
    View->Update();
    Pump();
  }

  TDebugOutputSink FOldSink;
  std::unique_ptr<TForm> FForm;
};

// Counts the renderings.
class TCountingPaintView : public TPictorView {
 public:
  using TPictorView::TPictorView;
  void PaintTo(TBitmap* Dest, Byte* const* RowTable, const TRect* ClipRect) override {
    ++FRenders;
    TPictorView::PaintTo(Dest, RowTable, ClipRect);
  }
  Integer FRenders = 0;
};

}  // namespace

TEST_F(PaintTest, EveryBackgroundStyleAroundASmallCentredImage) {
  // A 48 x 36 client around a 16 x 12 image: it starts at (16, 12).
  auto* View = ViewWithImage(48, 36, 16, 12);
  View->SetBackground(TColor(0x00C08040));
  ASSERT_EQ(View->GetOffsetX(), 16);
  ASSERT_EQ(View->GetOffsetY(), 12);
  TBitmap Strip;
  ztest::MakeBitmap24(Strip, 48 * 11, 36, clBlack);
  for (Integer Style = pxbsSolid; Style <= pxbsCropShadow; ++Style) {
    View->SetBackgroundStyle(TPxBackgroundStyle(Style));
    TBitmap Tile;
    ztest::MakeBitmap24(Tile, 48, 36, clBlack);
    View->PaintTo(&Tile, nullptr, nullptr);
    Strip.GetCanvas()->Draw(48 * Style, 0, &Tile);
    // The image itself is the same on every background.
    EXPECT_EQ(ztest::Pixel24(Tile, 16, 12), TColor(0x0028141E)) << Style;
  }
  EXPECT_TRUE(ztest::MatchesGolden(Strip.GetHandle(), "golden/backgrounds.png"));

  // The chessboard: 16-pixel squares, the first of even rows in the
  // inverted colour.
  auto At = [&](Integer Style, Integer X, Integer Y) {
    return ztest::Pixel24(Strip, 48 * Style + X, Y);
  };
  EXPECT_EQ(At(pxbsChessboard, 0, 0), TColor(0x003F7FBF));
  EXPECT_EQ(At(pxbsChessboard, 15, 15), TColor(0x003F7FBF));
  EXPECT_EQ(At(pxbsChessboard, 47, 0), TColor(0x003F7FBF));
  EXPECT_EQ(At(pxbsChessboard, 16, 0), TColor(0x00C08040));
  EXPECT_EQ(At(pxbsChessboard, 0, 16), TColor(0x00C08040));
  // The sunken edge two pixels outside the image, the shadow right of and
  // below it.
  EXPECT_EQ(At(pxbsCropped, 0, 0), ColorToRGB(clBtnFace));
  EXPECT_NE(At(pxbsCropped, 16 - ViewEdgeX(), 20), ColorToRGB(clBtnFace));
  EXPECT_NE(At(pxbsCropped, 32 + ViewEdgeX() - 1, 20), ColorToRGB(clBtnFace));
  EXPECT_EQ(At(pxbsCropped, 16 - ViewEdgeX() - 1, 20), ColorToRGB(clBtnFace));
  EXPECT_NE(At(pxbsCropShadow, 33, 20), ColorToRGB(clBtnFace));
  EXPECT_NE(At(pxbsCropShadow, 24, 25), ColorToRGB(clBtnFace));
  EXPECT_EQ(At(pxbsCropShadow, 24, 31), ColorToRGB(clBtnFace));
  EXPECT_EQ(At(pxbsCropShadow, 15, 20), ColorToRGB(clBtnFace));
}

TEST_F(PaintTest, InvertedBackgroundsOfASystemColourAreRealColours) {
  auto* View = ViewWithImage(48, 36, 16, 12);
  const TColor Face = ColorToRGB(clBtnFace);
  for (TPxBackgroundStyle Style : {pxbsChessboard, pxbsDiagonals}) {
    View->SetBackgroundStyle(Style);
    TBitmap Tile;
    ztest::MakeBitmap24(Tile, 48, 36, clBlack);
    View->PaintTo(&Tile, nullptr, nullptr);
    EXPECT_EQ(ztest::Pixel24(Tile, 0, 0), Face ^ 0xFFFFFF) << Style;
  }
}

TEST_F(PaintTest, AnOpaqueImageOverTheWholeClientHidesTheBackground) {
  // The background style leaves its brush on the canvas; a sentinel colour
  // there shows whether it was drawn.
  const TColor Sentinel = TColor(0x00123456);
  struct {
    Integer Width, Height;
    bool Background;
  } const Cases[] = {{48, 36, false}, {60, 50, false}, {47, 36, true}, {16, 12, true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Width) + " x " + std::to_string(C.Height));
    auto* View = ViewWithImage(48, 36, C.Width, C.Height);
    const Integer Width = View->GetClientWidth(), Height = View->GetClientHeight();
    TBitmap Tile;
    ztest::MakeBitmap24(Tile, Width, Height, clBlack);
    Tile.GetCanvas()->GetBrush()->SetColor(Sentinel);
    View->PaintTo(&Tile, nullptr, nullptr);
    EXPECT_EQ(Tile.GetCanvas()->GetBrush()->GetColor() != Sentinel, C.Background);
    if (C.Background) {
      EXPECT_EQ(ztest::Pixel24(Tile, Width - 1, 0), ColorToRGB(View->GetBackground()));
    }
    delete View;
  }
}

TEST_F(PaintTest, NothingIsDrawnForAnEmptyImageOrAMisfitAlphaChannel) {
  auto* View = ViewWithImage(48, 36, 16, 12);
  View->SetLegacyBitmap(false);
  for (int Case = 0; Case < 2; ++Case) {
    if (Case == 0) {
      View->GetPxBitmap()->FreeImage();
    } else {
      Coordinates(*View->GetPxBitmap(), 16, 12);
      View->GetAlphaChannel()->Allocate(3, 3, pxpk8Gray);
    }
    TBitmap Tile;
    ztest::MakeBitmap24(Tile, 48, 36, TColor(0x00123456));
    View->PaintTo(&Tile, nullptr, nullptr);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{20, 15}, std::pair{47, 35}})
      EXPECT_EQ(ztest::Pixel24(Tile, x, y), TColor(0x00123456)) << Case;
  }
}

TEST_F(PaintTest, WithoutAWindowOrAClientNothingPaints) {
  Integer Painted = 0;
  TPictorView Loose(nullptr);
  Coordinates(*Loose.GetPxBitmap(), 8, 8);
  Loose.OnPaint = [&](TObject*) { ++Painted; };
  Loose.Paint();
  auto* Flat = ViewWithImage(0, 30, 8, 8);
  Flat->OnPaint = [&](TObject*) { ++Painted; };
  ShowAndPaint(Flat);
  Flat->Paint();
  EXPECT_EQ(Painted, 0);
}

TEST_F(PaintTest, AnExposureOnlyCopiesTheOffscreenBitmap) {
  auto* View = ViewWithImage<TCountingPaintView>(60, 40, 30, 20);
  Integer Painted = 0;
  View->OnPaint = [&](TObject*) { ++Painted; };
  ShowAndPaint(View);
  ASSERT_GE(Painted, 1);
  const Integer Renders = View->FRenders;
  ASSERT_GE(Renders, 1);
  const ztest::TPicturePixels Before = Shown(View);

  // Part of the window uncovered: copied back, not rendered.
  RECT Part{5, 5, 25, 20};
  InvalidateRect(View->GetHandle(), &Part, TRUE);
  Pump();
  EXPECT_EQ(View->FRenders, Renders);
  EXPECT_GT(Painted, 1);
  EXPECT_EQ(Shown(View).Pixels, Before.Pixels);
  // A refresh rectangle reaching past the client is cut to it.
  View->PaintOffscreen(Rect(-10, -10, 500, 500));
  EXPECT_EQ(View->FRenders, Renders);

  // A change renders again.
  View->Update();
  Pump();
  EXPECT_EQ(View->FRenders, Renders + 1);

  // While locked, nothing is drawn, but OnPaint still runs.
  View->BeginPaintLock();
  const Integer PaintedBefore = Painted;
  View->Paint();
  EXPECT_EQ(View->FRenders, Renders + 1);
  EXPECT_EQ(Painted, PaintedBefore + 1);
  View->EndPaintLockQuiet();
}

TEST_F(PaintTest, TheWindowShowsTheImageAtItsOffsets) {
  auto* View = ViewWithImage(60, 40, 30, 20);
  ShowAndPaint(View);
  const ztest::TPicturePixels Shot = Shown(View);
  EXPECT_EQ(Shot.At(15, 10), Rgb32(viewtest::PixelOf(*View->GetPxBitmap(), 0, 0)));
  EXPECT_EQ(Shot.At(44, 29), Rgb32(viewtest::PixelOf(*View->GetPxBitmap(), 29, 19)));
  EXPECT_EQ(Shot.At(0, 0), Rgb32(clBtnFace));
}

TEST_F(PaintTest, ThePixelGridStartsAtZoom400) {
  auto* View = ViewWithImage(40, 30, 5, 4);
  View->SetPixelGrid(true);
  View->SetCenter(false);
  for (double Zoom : {399.0, 400.0}) {
    View->SetZoom(Zoom);
    ShowAndPaint(View);
    const ztest::TPicturePixels Shot = Shown(View);
    const uint32_t Inside = Rgb32(viewtest::PixelOf(*View->GetPxBitmap(), 1, 1));
    // Column 4 begins image column 1 at zoom 400: a grid line there.
    const uint32_t Line = Shot.At(View->ImageToScreenX(1), 5);
    if (Zoom < 400)
      EXPECT_EQ(Line, Inside);
    else
      EXPECT_EQ(Line, ~Inside & 0xFFFFFF);
    EXPECT_EQ(Shot.At(View->ImageToScreenX(1) + 1, View->ImageToScreenY(1) + 1), Inside);
  }
  EXPECT_TRUE(ztest::MatchesGolden(View->GetHandle(), "golden/pixel_grid_400.png"));
}

TEST_F(PaintTest, AFilledSelectionShowsInvertedAndAnOuterMarkWhitensOutside) {
  struct {
    TPxSelectionOption Option;
    const char* Golden;
  } const Cases[] = {{pxsoFilled, "golden/selection_filled.png"},
                     {pxsoMarkOuter, "golden/selection_mark_outer.png"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Golden);
    auto* View = ViewWithImage(40, 30, 40, 30);
    View->SetSelectionBase(pxsbBitmap);
    View->SetSelectionOptions(View->GetSelectionOptions() + TPxSelectionOptions{C.Option});
    View->Select(10, 8, 19, 15, 0);
    ASSERT_TRUE(View->HasSelection());
    ShowAndPaint(View);
    const ztest::TPicturePixels Shot = Shown(View);
    const auto Image = [&](Integer X, Integer Y) {
      return Rgb32(viewtest::PixelOf(*View->GetPxBitmap(), X, Y));
    };
    if (C.Option == pxsoFilled) {
      EXPECT_EQ(Shot.At(12, 10), ~Image(12, 10) & 0xFFFFFF);
      EXPECT_EQ(Shot.At(2, 2), Image(2, 2));
    } else {
      EXPECT_EQ(Shot.At(12, 10), Image(12, 10));
      EXPECT_EQ(Shot.At(2, 2), 0xFFFFFFu);
      EXPECT_EQ(Shot.At(3, 3), Image(3, 3));
    }
    EXPECT_TRUE(ztest::MatchesGolden(View->GetHandle(), C.Golden));
    delete View;
  }
}

TEST_F(PaintTest, TheDelayedZoomFilterFollowsOnceTheViewSettles) {
  auto* View = ViewWithImage(60, 40, 10, 8);
  View->SetZoomFilter(rfBilinear);
  View->SetDelayZoomFilter(true);
  View->SetCenter(false);
  // Filtering waits only when the zoom left is not 100.
  View->SetZoom(200);
  EXPECT_EQ(View->GetDelayedFilterCount(), 0);
  ShowAndPaint(View);
  View->SetZoom(300);
  // Unfiltered first: whole image pixels, three screen pixels each.
  ASSERT_GT(View->GetDelayedFilterCount(), 0);
  {
    TBitmap Tile;
    ztest::MakeBitmap24(Tile, 60, 40, clBlack);
    View->PaintTo(&Tile, nullptr, nullptr);
    // Screen columns and rows 4 to 6 show image pixel 1 (14-bit steps).
    EXPECT_EQ(ztest::Pixel24(Tile, 4, 4), ztest::Pixel24(Tile, 6, 6));
  }
  const ztest::TPicturePixels Early = Shown(View);
  // The ants timer counts down; its end renders again, filtered.
  for (int i = 0; i < 4; ++i) {
    AdvanceTestClock(210);
    Pump();
  }
  EXPECT_EQ(View->GetDelayedFilterCount(), 0);
  const ztest::TPicturePixels Late = Shown(View);
  EXPECT_NE(Early.Pixels, Late.Pixels);
  TBitmap Filtered;
  ztest::MakeBitmap24(Filtered, 60, 40, clBlack);
  View->PaintTo(&Filtered, nullptr, nullptr);
  EXPECT_NE(ztest::Pixel24(Filtered, 4, 4), ztest::Pixel24(Filtered, 6, 6));
  EXPECT_EQ(Late.At(6, 6), Rgb32(ztest::Pixel24(Filtered, 6, 6)));
}
