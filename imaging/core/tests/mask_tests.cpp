/*
 * Checks the selection mask at 1-bit and 8-bit depth: single-pixel writes and the bounding box
 * FX1, FY1, FX2, FY2 they grow, the full flag, span and polygon fills, translation, copying a
 * bitmap through the mask, and drawing the selection on a canvas. CountSet and Box read a mask
 * back as a number of set pixels and as its box fields, so each case is checked in numbers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "platform/graphics/bitmap.h"

using namespace imaging;

namespace {

int CountSet(const TPxMask& M) {
  int n = 0;
  for (Integer y = 0; y < M.GetHeight(); ++y)
    for (Integer x = 0; x < M.GetWidth(); ++x) n += M.IsPixelSet(x, y);
  return n;
}

std::vector<Integer> Box(const TPxMask& M) { return {M.FX1, M.FY1, M.FX2, M.FY2}; }

}  // namespace

TEST(PxMask, PixelsGrowTheBox) {
  for (Integer Bits : {1, 8}) {
    TPxMask m;
    m.Allocate(10, 10, Bits);
    EXPECT_TRUE(m.IsEmpty());
    // A 0 write to an empty mask is expected to leave it empty.
    m.SetPixel(3, 4, 0);
    EXPECT_TRUE(m.IsEmpty());
    m.SetPixel(3, 4, 255);
    EXPECT_EQ(Box(m), (std::vector<Integer>{3, 4, 3, 4}));
    // Column -1 and row 10 are outside the 10 x 10 mask, so these writes are expected to change
    // nothing.
    m.SetPixel(-1, 4, 255);
    m.SetPixel(3, 10, 255);
    EXPECT_EQ(Box(m), (std::vector<Integer>{3, 4, 3, 4}));
    // A 1-bit mask reads a 255 write back as 1.
    EXPECT_EQ(m.GetPixel(3, 4), Bits == 1 ? 1 : 255);
    EXPECT_EQ(m.GetPixel(99, 4), 0);
    m.SetPixel(3, 4, 0);
    EXPECT_FALSE(m.IsEmpty());  // a 0 write never shrinks the box
    m.Clear();
    EXPECT_TRUE(m.IsEmpty());
  }
}

TEST(PxMask, FullMeansEveryPixelAtItsLargest) {
  struct {
    Integer Bits, Fill, Write;
    bool AfterFill, AfterWrite;
  } Cases[] = {
      {1, 0, 1, false, false},  // an empty 1-bit mask is not full
      {1, 255, 1, true, true},
      {1, 255, 0, true, false},  // clearing a bit ends it
      {8, 255, 255, true, true},
      {8, 255, 200, true, false},
      {8, 0, 255, false, false},
  };
  for (auto& c : Cases) {
    TPxMask m;
    m.Allocate(4, 4, c.Bits);
    m.Fill(c.Fill);
    EXPECT_EQ(m.GetFull(), c.AfterFill) << c.Bits << " " << c.Fill;
    m.SetPixel(0, 0, c.Write);
    EXPECT_EQ(m.GetFull(), c.AfterWrite) << c.Bits << " " << c.Fill << " " << c.Write;
  }
}

TEST(PxMask, SpansClipAndSkipRowsOutside) {
  TPxMask m;
  m.Allocate(8, 4, 8);
  // FillSpan takes value, first column, last column and row, and returns the count painted. -4 to
  // 2 is clipped to columns 0 to 2, giving 3.
  EXPECT_EQ(m.FillSpan(9, -4, 2, 1), 3);
  EXPECT_EQ(m.GetPixel(2, 1), 9);
  EXPECT_EQ(m.GetPixel(3, 1), 0);
  EXPECT_EQ(m.FillSpan(9, 0, 7, -1), 0);  // not painted onto row 0
  EXPECT_EQ(m.FillSpan(9, 0, 7, 4), 0);
  EXPECT_EQ(CountSet(m), 3);
  TPxMask Bits;
  Bits.Allocate(8, 1, 1);
  Bits.FillSpan(1, 0, 7, 0);
  EXPECT_EQ(Bits.FillSpan(0, 2, 3, 0), 2);  // 0 clears
  EXPECT_EQ(CountSet(Bits), 6);
}

TEST(PxMask, PolygonsFillByTheEvenOddRule) {
  const TPoint Square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  const TPoint u[] = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
  const TPoint Star[] = {{50, 0}, {79, 90}, {2, 34}, {97, 34}, {21, 90}};
  struct {
    const TPoint* Points;
    Integer Count;
    int Pixels;
  } Cases[] = {{Square, 4, 100}, {u, 8, 700}};
  for (auto& c : Cases) {
    TPxMask m;
    m.Allocate(100, 100, 1);
    m.FillPolygon(1, c.Points, c.Count);
    EXPECT_EQ(CountSet(m), c.Pixels);
  }
  TPxMask m;
  m.Allocate(100, 100, 8);
  m.FillPolygon(255, Square, 4);
  EXPECT_EQ(Box(m), (std::vector<Integer>{10, 10, 19, 19}));
  EXPECT_TRUE(m.IsPixelSet(19, 19));
  EXPECT_FALSE(m.IsPixelSet(20, 19));
  EXPECT_FALSE(m.IsPixelSet(19, 20));

  TPxMask s;
  s.Allocate(100, 100, 1);
  s.FillPolygon(1, Star, 5);
  EXPECT_TRUE(s.IsPixelSet(50, 10));   // a point of the star
  EXPECT_FALSE(s.IsPixelSet(50, 50));  // the centre, crossed twice

  // Two squares in one list; a trailing separator fills nothing and keeps
  // the box.
  const TPoint Two[] = {{0, 0}, {5, 0}, {5, 5}, {0, 5}, {PolygonSeparator, 0},
                        {10, 10}, {15, 10}, {15, 15}, {10, 15}, {PolygonSeparator, 0}};
  TPxMask t;
  t.Allocate(20, 20, 1);
  // Two 5 x 5 squares give 50 pixels, and the box spans both of them.
  t.FillPolygons(1, Two, 10);
  EXPECT_EQ(CountSet(t), 50);
  EXPECT_EQ(Box(t), (std::vector<Integer>{0, 0, 14, 14}));

  // A polygon above the mask paints nothing.
  const TPoint Above[] = {{0, -10}, {10, -10}, {10, -2}, {0, -2}};
  TPxMask a;
  a.Allocate(20, 20, 1);
  a.FillPolygon(1, Above, 4);
  EXPECT_EQ(CountSet(a), 0);
  EXPECT_TRUE(a.IsEmpty());
}

TEST(PxMask, TranslateReducesOrCuts) {
  for (Integer Bits : {1, 8}) {
    for (bool Cut : {false, true}) {
      TPxMask m;
      m.Allocate(20, 5, Bits);
      for (Integer x = 3; x <= 6; ++x) m.SetPixel(x, 2, 255);
      m.SetPixel(5, 4, 0);
      Integer Dx = -5, Dy = 0;
      // Without cutting, the shift is expected to shrink to fit the box, so -5 becomes -3, moving
      // column 3 to 0. With cutting, -5 stands, columns 3 and 4 fall off, and 5 and 6 land at 0
      // and 1.
      m.Translate(Dx, Dy, Cut);
      EXPECT_EQ(Dx, Cut ? -5 : -3) << Bits;
      if (Cut) {
        EXPECT_EQ(Box(m), (std::vector<Integer>{0, 2, 1, 2})) << Bits;
        EXPECT_EQ(CountSet(m), 2) << Bits;  // columns 3 and 4 are gone
      } else {
        EXPECT_EQ(Box(m), (std::vector<Integer>{0, 2, 3, 2})) << Bits;
        EXPECT_EQ(CountSet(m), 4) << Bits;
        EXPECT_TRUE(m.IsPixelSet(0, 2));
        EXPECT_FALSE(m.IsPixelSet(4, 2));
      }
    }
  }
  TPxMask Empty;
  Empty.Allocate(4, 4, 1);
  Integer Dx = 1, Dy = 1;
  Empty.Translate(Dx, Dy, false);
  EXPECT_TRUE(Empty.IsEmpty());
}

TEST(PxMask, CopyThroughMaskSelectsOrBlends) {
  TPxBitmap Src, Dst;
  Src.Allocate(2, 1, pxpk24RGB);
  Src.Fill(clWhite);
  Src.FillRect(1, 0, 1, 0, clBlack);
  Dst.Allocate(6, 6, pxpk24RGB);
  Dst.Fill(clBlack);
  Dst.FillRect(3, 3, 3, 3, clWhite);
  TPxMask m;
  m.Allocate(6, 6, 8);
  m.SetPixel(2, 3, 128);
  m.SetPixel(3, 3, 128);
  // Source holds just the box (2, 3)-(3, 3).
  m.CopyBitmapThroughMask(&Dst, &Src, false, true);
  EXPECT_EQ(Dst.GetPixelRGB(2, 3), MakeRGB(127, 127, 127));  // 0 + floor(128 * 255 / 256)
  EXPECT_EQ(Dst.GetPixelRGB(3, 3), MakeRGB(127, 127, 127));  // 255 + floor(128 * -255 / 256)
  EXPECT_EQ(Dst.GetPixelRGB(1, 3), MakeRGB(0, 0, 0));

  TPxMask Sel;
  Sel.Allocate(6, 6, 1);
  Sel.SetPixel(4, 4, 1);
  TPxBitmap Bsrc, Bdst;
  Bsrc.Allocate(6, 6, pxpk1Bit);
  Bsrc.Fill(1);
  Bdst.Allocate(1, 1, pxpk1Bit);
  Bdst.Fill(0);
  // With the flags the other way round, only the selected pixel (4, 4) of the source is expected
  // to reach the destination, landing at (0, 0) of a 1 x 1 bitmap the size of the box.
  Sel.CopyBitmapThroughMask(&Bdst, &Bsrc, true, false);
  EXPECT_TRUE(GetRowBit(Bdst.GetScanline(0), 0));
}

namespace {

// A 24-bit platform bitmap of one colour.
std::unique_ptr<TBitmap> Canvas24(Integer W, Integer H, TColor Colour) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(W, H);
  b->GetCanvas()->GetBrush()->SetColor(Colour);
  b->GetCanvas()->FillRect(TRect{0, 0, W, H});
  return b;
}

// Only the low 24 bits hold the colour.
TColor PixelAt(TBitmap& B, Integer X, Integer Y) { return B.GetCanvas()->GetPixel(X, Y) & 0xFFFFFF; }

}  // namespace

TEST(PxMask, DrawingTheSelection) {
  TPxMask Line;
  Line.Allocate(20, 20, 1);
  for (Integer x = 3; x <= 12; ++x) Line.SetPixel(x, 5, 1);

  auto Outline = Canvas24(20, 20, clWhite);
  Line.DrawOutline(Outline->GetCanvas(), 0, 0, 20, 20, 0, 0, 20, 20, 0, clRed, clBlue);
  for (Integer y = 0; y < 20; ++y)
    for (Integer x = 0; x < 20; ++x) {
      TColor c = PixelAt(*Outline, x, y);
      // The dash colour follows (x + y) & 4. On row 5, x 3 to 6 give sums 8 to 11 (blue), x 7 to
      // 10 give 12 to 15 (red), and x 11 and 12 give 16 and 17 (blue).
      if (y == 5 && x >= 3 && x <= 12)
        EXPECT_EQ(c, (x + y) & 4 ? clRed : clBlue) << x;  // every pixel of a thin line
      else
        ASSERT_EQ(c, clWhite) << x << "," << y;
    }

  auto Inverted = Canvas24(20, 20, clBlack);
  Line.DrawInverted(Inverted->GetCanvas(), 0, 0, 20, 20, 0, 0, 20, 20);
  for (Integer y = 0; y < 20; ++y)
    for (Integer x = 0; x < 20; ++x)
      ASSERT_EQ(PixelAt(*Inverted, x, y), Line.IsPixelSet(x, y) ? clWhite : clBlack) << x << "," << y;

  TPxMask Block;
  Block.Allocate(10, 10, 1);
  const TPoint Square[] = {{4, 4}, {8, 4}, {8, 8}, {4, 8}};
  Block.FillPolygon(1, Square, 4);
  auto Marked = Canvas24(10, 10, clBlack);
  // Outside the selection, pixels with x + y even are expected to turn white: (0, 0), (8, 8) and
  // (2, 6) become white, while (1, 0) and (2, 3) stay black. Pixels inside the square, such as (4,
  // 4), stay black.
  Block.DrawMarkOuter(Marked.get(), 0, 0, 10, 10, 0, 0, 10, 10);
  struct {
    Integer X, Y;
    TColor Colour;
  } Dots[] = {{0, 0, clWhite}, {1, 0, clBlack}, {2, 3, clBlack}, {8, 8, clWhite},
              {4, 4, clBlack}, {6, 6, clBlack}, {2, 6, clWhite}};
  for (auto& d : Dots) EXPECT_EQ(PixelAt(*Marked, d.X, d.Y), d.Colour) << d.X << "," << d.Y;
}
