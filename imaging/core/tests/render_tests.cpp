/*
 * Tests TPxBitmap::RenderToTBitmap, which draws a source rectangle of an in-memory image into a
 * 24-bit screen bitmap. ScreenBitmap makes a destination filled with one byte value, At reads back
 * one pixel, and Draw maps the whole image onto the whole destination with null pointer arguments
 * for maps and clip. That way each test only varies transparency, alpha use, filter and row reuse.
 * The checks cover exact copies, nearest-pixel zoom, the rounded blend table, alpha channels,
 * 1-bit sources, filtered zoom against ResampleBitmap, and clipping to a rectangle and to the
 * destination edges.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_resample.h"
#include "imaging/core/tests/imaging_core_test_support.h"
#include "platform/graphics/bitmap.h"

using namespace imaging;

namespace {

// Sets every pixel byte of each row to Value, so every channel starts at Value. Only W * 3 bytes
// per row are written. Tests pick backgrounds such as 9 or 7 to show which pixels the render
// wrote.
std::unique_ptr<TBitmap> ScreenBitmap(Integer W, Integer H, Byte Value) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(W, H);
  for (Integer y = 0; y < H; ++y) std::memset(b->GetScanLine(y), Value, size_t(W) * 3);
  return b;
}

// Treats the scan line as packed 3-byte triples and indexes pixel X with no bounds check, so X and
// Y must lie inside B.
TPxRGBTriple At(TBitmap& B, Integer X, Integer Y) {
  return static_cast<const TPxRGBTriple*>(B.GetScanLine(Y))[X];
}

// Draws the whole image into the whole screen.
void Draw(TPxBitmap& Image, TBitmap& Dest, Integer Transparency = 255, bool UseAlpha = false,
          TResampleFilter Filter = rfNone, bool ReuseRows = false) {
  // The destination rectangle is (0, 0, Dest width, Dest height) and the source rectangle is (0,
  // 0, image width, image height). The trailing arguments run UseAlpha, ReuseRows, Transparency,
  // Filter.
  Image.RenderToTBitmap(&Dest, nullptr, nullptr, nullptr, nullptr, 0, 0, Dest.GetWidth(),
                        Dest.GetHeight(), 0, 0, Image.GetWidth(), Image.GetHeight(), UseAlpha,
                        ReuseRows, Transparency, Filter);
}

// Red fixes x and green fixes y, so every pixel with coordinates 0 to 12 gets its own colour and a
// wrong source pixel shows. For example, (3, 2) gives red 60, green 40, blue 6.
auto Pattern = [](Integer x, Integer y) { return MakeRGB(Byte(x * 20), Byte(y * 20), Byte(x * y)); };

}  // namespace

TEST(PxRender, CopiesZoomsAndBlends) {
  auto Image = MakeRGBImage(10, 10, Pattern);
  // Equal rectangles, opaque: an exact copy.
  auto Target = ScreenBitmap(10, 10, 0);
  Draw(*Image, *Target);
  for (Integer y = 0; y < 10; ++y)
    for (Integer x = 0; x < 10; ++x) ASSERT_EQ(At(*Target, x, y), Pattern(x, y));
  // 10 -> 20 without a filter: 2 x 2 blocks, the same with reused rows.
  for (bool Reuse : {false, true}) {
    // Each pass gets a fresh destination, so the reused-rows pass cannot inherit the first pass's
    // pixels.
    auto Big = ScreenBitmap(20, 20, 0);
    // Destination pixel (x, y) must equal source pixel (x / 2, y / 2); destination column 5, for
    // instance, reads source column 2.
    Draw(*Image, *Big, 255, false, rfNone, Reuse);
    for (Integer y = 0; y < 20; ++y)
      for (Integer x = 0; x < 20; ++x) ASSERT_EQ(At(*Big, x, y), Pattern(x / 2, y / 2)) << Reuse;
  }
  // Blending divides by 255, rounded: opaque gives the source exactly, fully
  // transparent the background, and 128 of 255 lies a little past half.
  struct {
    Integer Transparency;
    Byte Source, Dest;
    Byte Result;
  } Blends[] = {{128, 255, 0, 128},   {128, 0, 255, 127},   {128, 200, 100, 150},
                {254, 200, 0, 199},   {254, 0, 200, 1},     {1, 255, 0, 1},
                {0, 200, 100, 100},   {255, 200, 100, 200}, {255, 1, 254, 1}};
  // Traced: 200 over 100 at 128 gives (200*128 + 100*127) / 255 = 150.2, so 150. Also 0 over 200
  // at 254 gives 200*1/255 = 0.78, which must round up to 1, not truncate to 0.
  for (const auto& b : Blends) {
    // Each case reads only the centre pixel of a flat 3 x 3 image, away from any edge.
    auto Flat = MakeRGBImage(3, 3, [&](Integer, Integer) { return Grey(b.Source); });
    auto Under = ScreenBitmap(3, 3, b.Dest);
    Draw(*Flat, *Under, b.Transparency);
    EXPECT_EQ(At(*Under, 1, 1), Grey(b.Result))
        << b.Transparency << ": " << int(b.Source) << " over " << int(b.Dest);
  }
}

TEST(PxRender, AlphaChannelBlendsUnlessFull) {
  auto Image = MakeRGBImage(4, 1, [](Integer, Integer) { return Grey(255); });
  // Writes per-pixel alpha 0, 64, 128 and 255 into the channel's single row. With white over
  // black, each destination pixel then equals its alpha.
  TPxBitmap* Alpha = Image->GetAlphaChannel();
  const Byte Values[4] = {0, 64, 128, 255};
  std::memcpy(Alpha->GetScanline(0), Values, 4);
  // The channel is marked not full so rendering with UseAlpha consults it; SetFull(true) further
  // down makes the same values ignored.
  Alpha->SetFull(false);
  auto Target = ScreenBitmap(4, 1, 0);
  Draw(*Image, *Target, 255, true);
  EXPECT_EQ(At(*Target, 0, 0), Grey(0));
  EXPECT_EQ(At(*Target, 1, 0), Grey(64));
  EXPECT_EQ(At(*Target, 2, 0), Grey(128));
  EXPECT_EQ(At(*Target, 3, 0), Grey(255));
  // Transparency caps the alpha value.
  Target = ScreenBitmap(4, 1, 0);
  // The pixel with alpha 255 drawn at transparency 64 comes out 64, so the smaller of the two
  // governs.
  Draw(*Image, *Target, 64, true);
  EXPECT_EQ(At(*Target, 3, 0), Grey(64));
  // Without UseAlpha, or with a Full channel, the alpha plays no part.
  Target = ScreenBitmap(4, 1, 0);
  Draw(*Image, *Target, 255, false);
  EXPECT_EQ(At(*Target, 0, 0), Grey(255));
  Alpha->SetFull(true);
  Target = ScreenBitmap(4, 1, 0);
  Draw(*Image, *Target, 255, true);
  EXPECT_EQ(At(*Target, 0, 0), Grey(255));
}

TEST(PxRender, BilevelAndOtherKinds) {
  TPxBitmap Bits;
  Bits.Allocate(2, 1, pxpk1Bit);
  // 0x80 sets the most significant bit, which is pixel 0, so pixel 0 is white and pixel 1 black.
  Bits.GetScanline(0)[0] = 0x80;
  // A background of 9 proves that the black pixel is written too, not skipped.
  auto Target = ScreenBitmap(2, 1, 9);
  Draw(Bits, *Target);
  EXPECT_EQ(At(*Target, 0, 0), Grey(255));
  EXPECT_EQ(At(*Target, 1, 0), Grey(0));
  Target = ScreenBitmap(2, 1, 0);
  // A white bit at transparency 128 over black gives 128, as in the blend table.
  Draw(Bits, *Target, 128);
  EXPECT_EQ(At(*Target, 0, 0), Grey(128));
  // A 1-bit image narrowed with a filter: box averages to grey.
  TPxBitmap Checker;
  Checker.Allocate(4, 2, pxpk1Bit);
  // 0xA0 and 0x50 put 1010 over 0101, a checkerboard in which each 2 x 2 block is half white.
  Checker.GetScanline(0)[0] = 0xA0;
  Checker.GetScanline(1)[0] = 0x50;
  Target = ScreenBitmap(2, 1, 9);
  // Shrinks 4 x 2 to 2 x 1 through the filtered path; the half-white block comes out 127.
  Draw(Checker, *Target, 255, false, rfTriangle);
  EXPECT_EQ(At(*Target, 0, 0), Grey(127));
  // Grey and palette kinds draw nothing.
  TPxBitmap GreyImage;
  GreyImage.Allocate(2, 1, pxpk8Gray);
  GreyImage.Fill(200);
  // The 9 background must survive, showing that an 8-bit grey source writes nothing.
  Target = ScreenBitmap(2, 1, 9);
  Draw(GreyImage, *Target);
  EXPECT_EQ(At(*Target, 0, 0), Grey(9));
}

// The filtered render must equal, pixel for pixel, ResampleBitmap of the same image into a 12 x 9
// bitmap, for every filter listed.
TEST(PxRender, FilteredZoomIsTheResampledImage) {
  auto Image = MakeRGBImage(5, 4, Pattern);
  for (TResampleFilter Filter : {rfTriangle, rfMitchell, rfFastLinear, rfBilinear, rfBicubic}) {
    TPxBitmap Expected;
    Expected.Allocate(12, 9, pxpk24RGB);
    ResampleBitmap(Image.get(), &Expected, Filter);
    auto Target = ScreenBitmap(12, 9, 0);
    Draw(*Image, *Target, 255, false, Filter);
    for (Integer y = 0; y < 9; ++y)
      for (Integer x = 0; x < 12; ++x) ASSERT_EQ(At(*Target, x, y), RGBAt(Expected, x, y)) << int(Filter);
  }
  // A single pixel zoomed with a filter keeps its colour.
  auto Dot = MakeRGBImage(1, 1, [](Integer, Integer) { return MakeRGB(9, 99, 199); });
  auto Target = ScreenBitmap(3, 3, 0);
  // A 1 x 1 source zoomed to 3 x 3 with Lanczos keeps its exact colour, checked at the far corner.
  Draw(*Dot, *Target, 255, false, rfLanczos3);
  EXPECT_EQ(At(*Target, 2, 2), MakeRGB(9, 99, 199));
}

TEST(PxRender, ClipsToTheRectangleAndTheDestination) {
  auto Image = MakeRGBImage(10, 10, Pattern);
  struct {
    Integer DstX, DstY;
    bool Clip;
  } Cases[] = {{-3, -2, false}, {6, 7, false}, {-3, -2, true}, {0, 0, true}};
  // Covers an offset hanging off the top left, one running past the bottom right of the 8 x 8
  // destination, each with and without the clip rectangle, at zoom 1 and 2.
  for (const auto& c : Cases)
    for (Integer Zoom : {1, 2}) {
      auto Target = ScreenBitmap(8, 8, 7);
      // The corners are inclusive, so x runs 1 to 5 and y runs 1 to 6.
      TRect Clip{1, 1, 5, 6};  // inclusive
      Image->RenderToTBitmap(Target.get(), nullptr, nullptr, nullptr, c.Clip ? &Clip : nullptr,
                             c.DstX, c.DstY, 10 * Zoom, 10 * Zoom, 0, 0, 10, 10, false, false, 255,
                             rfNone);
      for (Integer y = 0; y < 8; ++y)
        for (Integer x = 0; x < 8; ++x) {
          // A pixel is drawn when it lies in the placed rectangle and, if clipping, in the clip.
          // Its source is ((x - DstX) / Zoom, (y - DstY) / Zoom); for DstX -3 at zoom 2, column 0
          // reads source column 1.
          bool Inside = x >= c.DstX && y >= c.DstY && x < c.DstX + 10 * Zoom && y < c.DstY + 10 * Zoom;
          if (c.Clip) Inside = Inside && x >= 1 && x <= 5 && y >= 1 && y <= 6;
          TPxRGBTriple Expected = Inside ? Pattern((x - c.DstX) / Zoom, (y - c.DstY) / Zoom) : Grey(7);
          ASSERT_EQ(At(*Target, x, y), Expected) << c.DstX << "," << c.DstY << " zoom " << Zoom;
        }
    }
  // Maps given by the caller are used, and a source rectangle reaching past
  // the image never reads outside it.
  auto Target = ScreenBitmap(3, 1, 0);
  // Xmap lists the source column for each destination column in order. Column 0 reads column 9
  // although the source rectangle is only 6 wide, so the map overrides the rectangle's own
  // mapping.
  const Integer Xmap[3] = {9, 0, 4}, Ymap[1] = {2};
  Image->RenderToTBitmap(Target.get(), nullptr, Xmap, Ymap, nullptr, 0, 0, 3, 1, 0, 0, 6, 2, false,
                         false, 255, rfNone);
  EXPECT_EQ(At(*Target, 0, 0), Pattern(9, 2));
  EXPECT_EQ(At(*Target, 2, 0), Pattern(4, 2));
  Target = ScreenBitmap(4, 4, 0);
  // The 4 x 4 source rectangle starts at (8, 8) of a 10 x 10 image and is drawn unzoomed; only
  // pixels backed by columns and rows 8 and 9 are checked.
  Image->RenderToTBitmap(Target.get(), nullptr, nullptr, nullptr, nullptr, 0, 0, 4, 4, 8, 8, 4, 4,
                         false, false, 255, rfNone);
  EXPECT_EQ(At(*Target, 0, 0), Pattern(8, 8));
  EXPECT_EQ(At(*Target, 1, 1), Pattern(9, 9));
}
