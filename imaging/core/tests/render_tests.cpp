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

std::unique_ptr<TBitmap> Screen(Integer W, Integer H, Byte Value) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(W, H);
  for (Integer y = 0; y < H; ++y) std::memset(b->GetScanLine(y), Value, size_t(W) * 3);
  return b;
}

TPxRGBTriple At(TBitmap& B, Integer X, Integer Y) {
  return static_cast<const TPxRGBTriple*>(B.GetScanLine(Y))[X];
}

// Draws the whole image into the whole screen.
void Draw(TPxBitmap& Image, TBitmap& Dest, Integer Transparency = 255, bool UseAlpha = false,
          TResampleFilter Filter = rfNone, bool ReuseRows = false) {
  Image.RenderToTBitmap(&Dest, nullptr, nullptr, nullptr, nullptr, 0, 0, Dest.GetWidth(),
                        Dest.GetHeight(), 0, 0, Image.GetWidth(), Image.GetHeight(), UseAlpha,
                        ReuseRows, Transparency, Filter);
}

auto Pattern = [](Integer x, Integer y) { return MakeRGB(Byte(x * 20), Byte(y * 20), Byte(x * y)); };

}  // namespace

TEST(PxRender, CopiesZoomsAndBlends) {
  auto image = MakeRGBImage(10, 10, Pattern);
  // Equal rectangles, opaque: an exact copy.
  auto screen = Screen(10, 10, 0);
  Draw(*image, *screen);
  for (Integer y = 0; y < 10; ++y)
    for (Integer x = 0; x < 10; ++x) ASSERT_EQ(At(*screen, x, y), Pattern(x, y));
  // 10 -> 20 without a filter: 2 x 2 blocks, the same with reused rows.
  for (bool reuse : {false, true}) {
    auto big = Screen(20, 20, 0);
    Draw(*image, *big, 255, false, rfNone, reuse);
    for (Integer y = 0; y < 20; ++y)
      for (Integer x = 0; x < 20; ++x) ASSERT_EQ(At(*big, x, y), Pattern(x / 2, y / 2)) << reuse;
  }
  // Half transparent: white over black and black over white both give 127.
  struct {
    Byte Source, Dest;
    Byte Result;
  } blends[] = {{255, 0, 127}, {0, 255, 127}, {200, 100, 150}};
  for (const auto& b : blends) {
    auto flat = MakeRGBImage(3, 3, [&](Integer, Integer) { return Grey(b.Source); });
    auto under = Screen(3, 3, b.Dest);
    Draw(*flat, *under, 128);
    EXPECT_EQ(At(*under, 1, 1), Grey(b.Result));
  }
}

TEST(PxRender, AlphaChannelBlendsUnlessFull) {
  auto image = MakeRGBImage(4, 1, [](Integer, Integer) { return Grey(255); });
  TPxBitmap* alpha = image->GetAlphaChannel();
  const Byte values[4] = {0, 64, 128, 255};
  std::memcpy(alpha->GetScanline(0), values, 4);
  alpha->SetFull(false);
  auto screen = Screen(4, 1, 0);
  Draw(*image, *screen, 255, true);
  EXPECT_EQ(At(*screen, 0, 0), Grey(0));
  EXPECT_EQ(At(*screen, 1, 0), Grey(63));
  EXPECT_EQ(At(*screen, 2, 0), Grey(127));
  EXPECT_EQ(At(*screen, 3, 0), Grey(254));
  // Transparency caps the alpha value.
  screen = Screen(4, 1, 0);
  Draw(*image, *screen, 64, true);
  EXPECT_EQ(At(*screen, 3, 0), Grey(63));
  // Without UseAlpha, or with a Full channel, the alpha plays no part.
  screen = Screen(4, 1, 0);
  Draw(*image, *screen, 255, false);
  EXPECT_EQ(At(*screen, 0, 0), Grey(255));
  alpha->SetFull(true);
  screen = Screen(4, 1, 0);
  Draw(*image, *screen, 255, true);
  EXPECT_EQ(At(*screen, 0, 0), Grey(255));
}

TEST(PxRender, BilevelAndOtherKinds) {
  TPxBitmap bits;
  bits.Allocate(2, 1, pxpk1Bit);
  bits.GetScanline(0)[0] = 0x80;
  auto screen = Screen(2, 1, 9);
  Draw(bits, *screen);
  EXPECT_EQ(At(*screen, 0, 0), Grey(255));
  EXPECT_EQ(At(*screen, 1, 0), Grey(0));
  screen = Screen(2, 1, 0);
  Draw(bits, *screen, 128);
  EXPECT_EQ(At(*screen, 0, 0), Grey(127));
  // A 1-bit image narrowed with a filter: box averages to grey.
  TPxBitmap checker;
  checker.Allocate(4, 2, pxpk1Bit);
  checker.GetScanline(0)[0] = 0xA0;
  checker.GetScanline(1)[0] = 0x50;
  screen = Screen(2, 1, 9);
  Draw(checker, *screen, 255, false, rfTriangle);
  EXPECT_EQ(At(*screen, 0, 0), Grey(127));
  // Grey and palette kinds draw nothing.
  TPxBitmap grey;
  grey.Allocate(2, 1, pxpk8Gray);
  grey.Fill(200);
  screen = Screen(2, 1, 9);
  Draw(grey, *screen);
  EXPECT_EQ(At(*screen, 0, 0), Grey(9));
}

TEST(PxRender, FilteredZoomIsTheResampledImage) {
  auto image = MakeRGBImage(5, 4, Pattern);
  for (TResampleFilter filter : {rfTriangle, rfMitchell, rfFastLinear, rfBilinear, rfBicubic}) {
    TPxBitmap expected;
    expected.Allocate(12, 9, pxpk24RGB);
    ResampleBitmap(image.get(), &expected, filter);
    auto screen = Screen(12, 9, 0);
    Draw(*image, *screen, 255, false, filter);
    for (Integer y = 0; y < 9; ++y)
      for (Integer x = 0; x < 12; ++x) ASSERT_EQ(At(*screen, x, y), RGBAt(expected, x, y)) << int(filter);
  }
  // A single pixel zoomed with a filter keeps its colour.
  auto dot = MakeRGBImage(1, 1, [](Integer, Integer) { return MakeRGB(9, 99, 199); });
  auto screen = Screen(3, 3, 0);
  Draw(*dot, *screen, 255, false, rfLanczos3);
  EXPECT_EQ(At(*screen, 2, 2), MakeRGB(9, 99, 199));
}

TEST(PxRender, ClipsToTheRectangleAndTheDestination) {
  auto image = MakeRGBImage(10, 10, Pattern);
  struct {
    Integer DstX, DstY;
    bool Clip;
  } cases[] = {{-3, -2, false}, {6, 7, false}, {-3, -2, true}, {0, 0, true}};
  for (const auto& c : cases)
    for (Integer zoom : {1, 2}) {
      auto screen = Screen(8, 8, 7);
      TRect clip{1, 1, 5, 6};  // inclusive
      image->RenderToTBitmap(screen.get(), nullptr, nullptr, nullptr, c.Clip ? &clip : nullptr,
                             c.DstX, c.DstY, 10 * zoom, 10 * zoom, 0, 0, 10, 10, false, false, 255,
                             rfNone);
      for (Integer y = 0; y < 8; ++y)
        for (Integer x = 0; x < 8; ++x) {
          bool inside = x >= c.DstX && y >= c.DstY && x < c.DstX + 10 * zoom && y < c.DstY + 10 * zoom;
          if (c.Clip) inside = inside && x >= 1 && x <= 5 && y >= 1 && y <= 6;
          TPxRGBTriple expected = inside ? Pattern((x - c.DstX) / zoom, (y - c.DstY) / zoom) : Grey(7);
          ASSERT_EQ(At(*screen, x, y), expected) << c.DstX << "," << c.DstY << " zoom " << zoom;
        }
    }
  // Maps given by the caller are used, and a source rectangle reaching past
  // the image never reads outside it.
  auto screen = Screen(3, 1, 0);
  const Integer xmap[3] = {9, 0, 4}, ymap[1] = {2};
  image->RenderToTBitmap(screen.get(), nullptr, xmap, ymap, nullptr, 0, 0, 3, 1, 0, 0, 6, 2, false,
                         false, 255, rfNone);
  EXPECT_EQ(At(*screen, 0, 0), Pattern(9, 2));
  EXPECT_EQ(At(*screen, 2, 0), Pattern(4, 2));
  screen = Screen(4, 4, 0);
  image->RenderToTBitmap(screen.get(), nullptr, nullptr, nullptr, nullptr, 0, 0, 4, 4, 8, 8, 4, 4,
                         false, false, 255, rfNone);
  EXPECT_EQ(At(*screen, 0, 0), Pattern(8, 8));
  EXPECT_EQ(At(*screen, 1, 1), Pattern(9, 9));
}
