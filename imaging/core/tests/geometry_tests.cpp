/*
 * Checks image geometry: flips, quarter-turn rotations, the bilevel rotation routine,
 * nearest-neighbour resampling and expanding 1-bit platform bitmaps to 24-bit. Write fills each
 * pixel with Value of its coordinates and kind, and Read gets it back with the same byte layout.
 * So every check compares a result pixel with the Value of the source coordinates it should come
 * from. AddAlpha tags each alpha entry with its coordinates in the same way, so alpha can be
 * followed through each transform.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_color_ops.h"
#include "imaging/core/px_geometry.h"
#include "imaging/core/tests/imaging_core_test_support.h"
#include "platform/graphics/bitmap.h"

using namespace imaging;

namespace {

// A distinct value per pixel for every kind (bits alternate irregularly).
uint32_t Value(TPxPixelKind Kind, Integer x, Integer y) {
  // Neighbouring pixels get different v because x and y are weighted differently. Each kind then
  // keeps only its own width: 1, 16, 24 or 8 bits. For 1-bit, taking a bit of a product keeps the
  // bits from simply alternating.
  uint32_t v = uint32_t(x * 37 + y * 101 + 7);
  switch (Kind) {
    case pxpk1Bit: return (v * 2654435761u >> 13) & 1;
    case pxpk16Gray: return v * 251 & 0xFFFF;
    case pxpk24RGB: return v * 40503 & 0xFFFFFF;
    default: return v & 0xFF;
  }
}

// Multi-byte kinds are read low byte first, the layout Write uses, so a written value reads back
// unchanged.
uint32_t Read(TPxBitmap& B, Integer x, Integer y) {
  const Byte* Row = B.GetScanline(y);
  switch (B.GetPixelFormat()) {
    case pxpk1Bit: return GetRowBit(Row, x);
    case pxpk16Gray: return Row[2 * x] | Row[2 * x + 1] << 8;
    case pxpk24RGB: return Row[3 * x] | Row[3 * x + 1] << 8 | Row[3 * x + 2] << 16;
    default: return Row[x];
  }
}

void Write(TPxBitmap& B, Integer x, Integer y, uint32_t v) {
  Byte* Row = B.GetScanline(y);
  switch (B.GetPixelFormat()) {
    case pxpk1Bit: SetRowBit(Row, x, v != 0); break;
    case pxpk16Gray: Row[2 * x] = Byte(v), Row[2 * x + 1] = Byte(v >> 8); break;
    case pxpk24RGB: Row[3 * x] = Byte(v), Row[3 * x + 1] = Byte(v >> 8), Row[3 * x + 2] = Byte(v >> 16); break;
    default: Row[x] = Byte(v);
  }
}

// A nonzero Threshold is set before Allocate so that it can decide storage. The tests use 1 as
// their "file" case.
std::unique_ptr<TPxBitmap> Pattern(TPxPixelKind Kind, Integer W, Integer H, uint64_t Threshold = 0) {
  auto b = std::make_unique<TPxBitmap>();
  if (Threshold) b->SetMemoryThreshold(Threshold);
  b->Allocate(W, H, Kind);
  for (Integer y = 0; y < H; ++y)
    for (Integer x = 0; x < W; ++x) Write(*b, x, y, Value(Kind, x, y));
  return b;
}

// An alpha channel whose value is x + 10 y.
void AddAlpha(TPxBitmap& B) {
  TPxBitmap* a = B.GetAlphaChannel();
  for (Integer y = 0; y < B.GetHeight(); ++y)
    for (Integer x = 0; x < B.GetWidth(); ++x) a->GetScanline(y)[x] = Byte(x + 10 * y);
}

}  // namespace

TEST(PxGeometry, FlipMirrorsImageAndAlpha) {
  for (TPxPixelKind Kind : {pxpk1Bit, pxpk24RGB})
    for (Integer w : {8, 10, 13})
      for (Byte Dir : {0, 1}) {
        auto b = Pattern(Kind, w, 5);
        AddAlpha(*b);
        // Dir 0 mirrors left to right and Dir 1 top to bottom, as the expected source coordinates
        // below show.
        FlipBitmap(b.get(), Dir);
        ASSERT_EQ(b->GetWidth(), w);
        for (Integer y = 0; y < 5; ++y)
          for (Integer x = 0; x < w; ++x) {
            Integer Sx = Dir == 0 ? w - 1 - x : x, Sy = Dir == 1 ? 4 - y : y;
            ASSERT_EQ(Read(*b, x, y), Value(Kind, Sx, Sy)) << Kind << " w" << w << " dir" << int(Dir);
            ASSERT_EQ(b->GetAlphaChannel()->GetScanline(y)[x], Byte(Sx + 10 * Sy));
          }
      }
  // Width 10: pixel 0 and pixel 9 trade places, nothing else is set.
  TPxBitmap b;
  b.Allocate(10, 1, pxpk1Bit);
  std::memset(b.GetScanline(0), 0, 4);
  SetRowBit(b.GetScanline(0), 0, true);
  // With rows packed high bit first, pixel 0 moves to pixel 9: byte 1, second bit from the top,
  // 0x40. Byte 0 ends up clear.
  FlipBitmap(&b, 0);
  EXPECT_EQ(b.GetScanline(0)[0], 0);
  EXPECT_EQ(b.GetScanline(0)[1], 0x40);
  // Other kinds are left alone.
  auto Grey = Pattern(pxpk8Gray, 4, 2);
  // An 8-bit grey image is expected to keep pixel (0, 0) unchanged.
  FlipBitmap(Grey.get(), 0);
  EXPECT_EQ(Read(*Grey, 0, 0), Value(pxpk8Gray, 0, 0));
}

TEST(PxGeometry, QuarterTurnsOfEveryKindAndPlace) {
  // +90 turns counter-clockwise: source (x, y) lands at (y, w - 1 - x).
  struct {
    double Angle;
    Integer Turns;  // counter-clockwise
  } Angles[] = {{90, 1}, {-90, 3}, {180, 2}, {270, 3}, {-270, 1}, {450, 1}, {0, 0}, {30, 0}};
  for (TPxPixelKind Kind : {pxpk1Bit, pxpk8Palette, pxpk8Gray, pxpk16Gray, pxpk24RGB})
    for (uint64_t Threshold : {uint64_t(0), uint64_t(1)})
      for (auto a : Angles) {
        const Integer w = 11, h = 6;
        auto b = Pattern(Kind, w, h, Threshold);
        // Setting a palette entry lets the check at the end show that rotation keeps the palette.
        if (Kind == pxpk8Palette) b->SetPaletteEntry(3, MakeRGB(1, 2, 3));
        AddAlpha(*b);
        RotateBitmap(b.get(), 0, nullptr, {}, TPxRGBTriple{}, a.Angle);
        SCOPED_TRACE(testing::Message() << "kind " << Kind << " angle " << a.Angle << " file " << Threshold);
        bool Odd = a.Turns % 2 == 1;
        ASSERT_EQ(b->GetWidth(), Odd ? h : w);
        ASSERT_EQ(b->GetPixelFormat(), Kind);
        ASSERT_TRUE(b->HasAlphaChannel());
        for (Integer y = 0; y < b->GetHeight(); ++y)
          for (Integer x = 0; x < b->GetWidth(); ++x) {
            Integer Sx = x, Sy = y;  // the source pixel shown at (x, y)
            // One counter-clockwise turn: with w = 11, result (0, 0) comes from source (10, 0), so
            // the top-right corner moves to the top-left.
            if (a.Turns == 1) Sx = w - 1 - y, Sy = x;
            if (a.Turns == 2) Sx = w - 1 - x, Sy = h - 1 - y;
            if (a.Turns == 3) Sx = y, Sy = h - 1 - x;
            ASSERT_EQ(Read(*b, x, y), Value(Kind, Sx, Sy)) << x << "," << y;
            ASSERT_EQ(b->GetAlphaChannel()->GetScanline(y)[x], Byte(Sx + 10 * Sy));
          }
        if (Kind == pxpk8Palette) {
          EXPECT_EQ(b->GetPaletteEntry(3), MakeRGB(1, 2, 3));
        }
      }
}

TEST(PxGeometry, SmallTurnsAndTheBilevelRoutine) {
  // 3 x 2: -90 puts the top-left at the top-right, +90 at the bottom-left.
  const auto Red = MakeRGB(255, 0, 0);
  for (double Angle : {-90.0, 90.0}) {
    auto b = MakeRGBImage(3, 2, [&](Integer x, Integer y) { return x == 0 && y == 0 ? Red : TPxRGBTriple{}; });
    RotateBitmap(b.get(), 0, nullptr, {}, TPxRGBTriple{}, Angle);
    ASSERT_EQ(b->GetWidth(), 2);
    ASSERT_EQ(b->GetHeight(), 3);
    if (Angle < 0)
      EXPECT_EQ(RGBAt(*b, 1, 0), Red);
    else
      EXPECT_EQ(RGBAt(*b, 0, 2), Red);
  }
  // The bilevel routine turns only quarter turns of 1-bit images.
  auto Bits = Pattern(pxpk1Bit, 9, 4);
  // The test expects a 180 request to leave pixel (2, 1) where it was, while the 270 request below
  // turns the image.
  RotateBilevel(Bits.get(), false, nullptr, {}, 180);
  EXPECT_EQ(Bits->GetWidth(), 9);
  EXPECT_EQ(Read(*Bits, 2, 1), Value(pxpk1Bit, 2, 1));
  std::vector<Integer> Progress;
  RotateBilevel(Bits.get(), false, nullptr, [&](TObject*, Integer p) { Progress.push_back(p); }, 270);
  EXPECT_EQ(Bits->GetWidth(), 4);
  // 270 turns clockwise: result (x, y) comes from source (y, h - 1 - x). With h = 4, result (2, 2)
  // comes from source (2, 1).
  EXPECT_EQ(Read(*Bits, 3 - 1, 2), Value(pxpk1Bit, 2, 1));
  ASSERT_FALSE(Progress.empty());
  EXPECT_LE(Progress.back(), 100);
}

TEST(PxGeometry, NearestSamplesFromTheTopLeft) {
  struct {
    Integer From, To;
    std::vector<Integer> Columns;
  } Cases[] = {{4, 2, {0, 2}}, {2, 4, {0, 0, 1, 1}}, {3, 3, {0, 1, 2}}, {5, 2, {0, 2}}};
  for (TPxPixelKind Kind : {pxpk1Bit, pxpk8Gray, pxpk16Gray, pxpk24RGB})
    for (const auto& c : Cases) {
      auto Source = Pattern(Kind, c.From, c.From);
      TPxBitmap Dest;
      Dest.Allocate(c.To, c.To, Kind);
      ResampleNearest(Source.get(), &Dest);
      for (Integer y = 0; y < c.To; ++y)
        for (Integer x = 0; x < c.To; ++x)
          ASSERT_EQ(Read(Dest, x, y), Value(Kind, c.Columns[x], c.Columns[y])) << Kind;
    }
  // A destination of another kind or no size is left as it is.
  auto Source = Pattern(pxpk24RGB, 4, 4);
  TPxBitmap Grey, Empty;
  Grey.Allocate(2, 2, pxpk8Gray);
  Grey.Fill(9);
  ResampleNearest(Source.get(), &Grey);
  ResampleNearest(Source.get(), &Empty);
  EXPECT_EQ(Read(Grey, 1, 1), 9u);
}

TEST(PxGeometry, ExpandsBilevelBitmapsToRGB) {
  TBitmap Bits, Rgb;
  Bits.SetPixelFormat(pf1bit);
  Bits.SetSize(9, 1);
  auto* Row = static_cast<Byte*>(Bits.GetScanLine(0));
  // Bits are packed high bit first, so 0x80 in bytes 0 and 1 sets pixels 0 and 8. Set bits should
  // come out white and clear bits black.
  Row[0] = 0x80;
  Row[1] = 0x80;
  Expand1BitTo24Bit(&Bits, &Rgb);
  ASSERT_EQ(Rgb.GetPixelFormat(), pf24bit);
  const auto* Out = static_cast<const TPxRGBTriple*>(Rgb.GetScanLine(0));
  EXPECT_EQ(Out[0], MakeRGB(255, 255, 255));
  for (int x = 1; x < 8; ++x) EXPECT_EQ(Out[x], TPxRGBTriple{}) << x;
  EXPECT_EQ(Out[8], MakeRGB(255, 255, 255));
}
