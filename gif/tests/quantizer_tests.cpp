// The octree quantiser and the reduction of bitmaps to 8-bit bitmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "gif/gif_color_lookup.h"
#include "gif/gif_dib.h"
#include "gif/gif_dither.h"
#include "gif/gif_messages.h"
#include "gif/gif_quantizer.h"
#include "gif/gif_records.h"
#include "gif/tests/dither_golden.h"
#include "gif/tests/gif_test_support.h"
#include "gif/tests/reduce_test_support.h"
#include "platform/graphics/bitmap.h"
#include "testing/picture_support.h"

namespace giftest {
namespace {

using ztest::ColorTable;
using ztest::MakePalette;
using ztest::PaletteColors;
using ztest::Pixel24;
using ztest::SetPixel24;

std::vector<COLORREF> TableColors(const std::vector<TGIFColor>& Table) {
  std::vector<COLORREF> Out;
  for (const TGIFColor& c : Table) Out.push_back(RGB(c.Red, c.Green, c.Blue));
  return Out;
}

// A 24-bit bitmap of one row of the given colours.
void MakeRow(TBitmap& B, const std::vector<COLORREF>& Colors) {
  ztest::MakeBitmap24(B, static_cast<int>(Colors.size()), 1);
  for (size_t x = 0; x < Colors.size(); ++x) SetPixel24(B, int(x), 0, TColor(Colors[x]));
}

template <int H, int W>
void MakePicture(TBitmap& B, const int (&Table)[H][W][3]) {
  ztest::MakeBitmap24(B, W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      SetPixel24(B, x, y, TColor(RGB(Table[y][x][0], Table[y][x][1], Table[y][x][2])));
}

std::vector<std::vector<int>> Indexes(TBitmap& B) {
  std::vector<std::vector<int>> Out;
  for (int y = 0; y < B.GetHeight(); ++y) {
    const auto* Row = static_cast<const Byte*>(B.GetScanLine(y));
    Out.emplace_back(Row, Row + B.GetWidth());
  }
  return Out;
}

TEST(Octree, FewColoursGiveExactLeavesInTreeOrderThenBlack) {
  TBitmap B;
  MakeRow(B, {RGB(200, 10, 10), RGB(5, 6, 7), RGB(200, 10, 10), RGB(5, 6, 250)});
  TDIBReader Reader(&B, pf24bit);
  TColorQuantizer Q(8, 8);
  Q.ProcessImage(&Reader);
  EXPECT_EQ(Q.GetLeaves(), 3);
  // Depth first by the high bits: blue's top bit sorts (5,6,250) before red.
  EXPECT_EQ(TableColors(Q.GetColorTable()),
            (std::vector<COLORREF>{RGB(5, 6, 7), RGB(5, 6, 250), RGB(200, 10, 10)}));
  // The palette keeps its eight places; those after the leaves are black.
  HPALETTE Pal = CreateOctreePalette(&Reader, 8, 8, false);
  EXPECT_EQ(PaletteColors(Pal),
            (std::vector<COLORREF>{RGB(5, 6, 7), RGB(5, 6, 250), RGB(200, 10, 10), 0, 0, 0, 0, 0}));
  DeleteObject(Pal);
}

TEST(Octree, NinthColourMergesTheNodeCreatedLastOnTheDeepestLevel) {
  // Two pairs differ only in their lowest bit, so each pair shares a node on
  // the deepest inner level. The ninth colour forces a merge: the single-
  // child nodes made after the second pair go first (merging them removes
  // no leaf), then the second pair's node, made after the first pair's.
  const std::vector<COLORREF> Colors = {
      RGB(0, 0, 0),       RGB(0, 0, 1),                            // first pair
      RGB(100, 100, 100), RGB(101, 100, 100), RGB(101, 100, 100),  // second pair
      RGB(255, 0, 0),     RGB(0, 255, 0),     RGB(0, 0, 255),
      RGB(255, 255, 255), RGB(60, 200, 30)};
  TBitmap B;
  MakeRow(B, Colors);
  TDIBReader Reader(&B, pf24bit);
  TColorQuantizer Q(8, 8);
  Q.ProcessImage(&Reader);
  EXPECT_EQ(Q.GetLeaves(), 8);
  EXPECT_EQ(TableColors(Q.GetColorTable()),
            (std::vector<COLORREF>{RGB(0, 0, 0), RGB(0, 0, 1), RGB(100, 100, 100), RGB(0, 0, 255),
                                   RGB(0, 255, 0), RGB(60, 200, 30), RGB(255, 0, 0),
                                   RGB(255, 255, 255)}));
  // The second pair became its average, (100 + 2 x 101) div 3 = 100 in red;
  // the first pair stays apart.
}

TEST(Octree, SumsDoNotOverflowOnBigLeaves) {
  // More full-intensity pixels than even an unsigned 32-bit sum can hold
  // (one level keeps the descent short).
  TColorQuantizer Q(1, 1);
  for (int i = 0; i < 17000000; ++i) Q.AddColor(255, 255, 255);
  EXPECT_EQ(TableColors(Q.GetColorTable()), (std::vector<COLORREF>{RGB(255, 255, 255)}));
  // A limit of one merges up to the root.
  Q.AddColor(0, 0, 0);
  EXPECT_EQ(Q.GetLeaves(), 1);
  EXPECT_EQ(TableColors(Q.GetColorTable()), (std::vector<COLORREF>{RGB(254, 254, 254)}));
}

TEST(Octree, OptimizedPaletteWithStaticColours) {
  TBitmap B;
  MakeRow(B, {RGB(1, 2, 3), RGB(90, 80, 70)});
  HPALETTE Pal = MakeOptimizedPalette(&B, 256, 8, true);
  EXPECT_EQ(B.GetPixelFormat(), pf24bit);
  const auto Colors = PaletteColors(Pal);
  const auto Statics = PaletteColors(DefaultStaticPalette());
  ASSERT_EQ(Colors.size(), 256u);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(Colors[i], Statics[i]);
    EXPECT_EQ(Colors[246 + i], Statics[10 + i]);
  }
  EXPECT_EQ(Colors[10], RGB(1, 2, 3));
  EXPECT_EQ(Colors[11], RGB(90, 80, 70));
  EXPECT_EQ(Colors[12], RGB(0, 0, 0));
  EXPECT_EQ(Colors[245], RGB(0, 0, 0));
  DeleteObject(Pal);
}

TEST(Reduce, WebCubeNearestOnAFixture) {
  TBitmap B;
  MakePicture(B, golden::Blobs);
  auto R = ReduceBitmapColors(&B, crWebCube, dtNearest, 8, nullptr);
  ASSERT_EQ(R->GetPixelFormat(), pf8bit);
  EXPECT_EQ(Indexes(*R), Rows(golden::BlobsWebNearest));
  const auto Table = ColorTable(R->GetHandle());
  EXPECT_EQ(Table[0], RGB(0, 0, 0));
  EXPECT_EQ(Table[43], RGB(51, 51, 51));
  EXPECT_EQ(Table[215], RGB(255, 255, 255));
  EXPECT_EQ(Table[216], RGB(0, 0, 0));
}

TEST(Reduce, OctreeFloydSteinbergOnAFixture) {
  TBitmap B;
  MakePicture(B, golden::Blobs);
  auto R = ReduceBitmapColors(&B, crOctree, dtFloydSteinberg, 3, nullptr);
  ASSERT_EQ(R->GetPixelFormat(), pf8bit);
  const auto Table = ColorTable(R->GetHandle());
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(Table[i], RGB(golden::BlobsOctree8[i][0], golden::BlobsOctree8[i][1],
                            golden::BlobsOctree8[i][2]))
        << i;
  EXPECT_EQ(Indexes(*R), Rows(golden::BlobsOctree8FS));
}

TEST(Reduce, EveryMethodGivesItsPalette) {
  struct TCase {
    TReductionMethod Method;
    std::vector<COLORREF> Palette;  // empty: the first entries are not checked
    size_t Count;
  };
  HPALETTE Custom = MakePalette({RGB(9, 9, 9), RGB(250, 0, 0), RGB(0, 0, 250)});
  const TCase Cases[] = {
      {crWindows20, PaletteColors(DefaultStaticPalette()), 20},
      {crWindowsHalftone, {RGB(0, 0, 0), RGB(128, 0, 0)}, 256},
      {crWindowsGray,
       {RGB(0, 0, 0), RGB(128, 128, 128), RGB(192, 192, 192), RGB(255, 255, 255)},
       4},
      {crMonochrome, {RGB(0, 0, 0), RGB(255, 255, 255)}, 2},
      {crGrayScale, {RGB(0, 0, 0), RGB(1, 1, 1)}, 256},
      {crWebCube, {RGB(0, 0, 0), RGB(0, 0, 51)}, 216},
      {crOctree, {RGB(9, 9, 9), RGB(0, 0, 250), RGB(250, 0, 0)}, 8},
      {crCustomPalette, {RGB(9, 9, 9), RGB(250, 0, 0), RGB(0, 0, 250)}, 3},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(::testing::Message() << "method " << int(c.Method));
    TBitmap B;
    MakeRow(B, {RGB(9, 9, 9), RGB(250, 0, 0), RGB(0, 0, 250), RGB(9, 9, 9)});
    B.SetPixelFormat(pf32bit);
    auto R = ReduceBitmapColors(&B, c.Method, dtNearest, 3, Custom);
    EXPECT_EQ(B.GetPixelFormat(), pf24bit);  // converted in place
    ASSERT_EQ(R->GetPixelFormat(), pf8bit);
    const auto Table = ColorTable(R->GetHandle());
    ASSERT_EQ(Table.size(), 256u);
    for (size_t i = 0; i < c.Palette.size(); ++i) EXPECT_EQ(Table[i], c.Palette[i]) << i;
    for (size_t i = c.Count; i < 256; ++i) EXPECT_EQ(Table[i], RGB(0, 0, 0)) << i;
    // Each pixel is the entry nearest its colour (the pixels 0 and 3 agree).
    const auto Ix = Indexes(*R)[0];
    EXPECT_EQ(Ix[0], Ix[3]);
    if (c.Method == crCustomPalette) {
      EXPECT_EQ(Ix, (std::vector<int>{0, 1, 2, 0}));
    }
  }
  DeleteObject(Custom);
}

TEST(Reduce, BitmapOptimizedKeepsTheStaticColours) {
  TBitmap B;
  MakePicture(B, golden::Blobs);
  auto R = ReduceBitmapColors(&B, crBitmapOptimized, dtNearest, 8, nullptr);
  const auto Table = ColorTable(R->GetHandle());
  const auto Statics = PaletteColors(DefaultStaticPalette());
  ASSERT_EQ(Table.size(), 256u);
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(Table[i], Statics[i]);
    EXPECT_EQ(Table[246 + i], Statics[10 + i]);
  }
  // The fixture's 48 colours all get places; a pixel gets its own colour or
  // the entry that first took its cache key (same five high bits).
  auto Key = [](COLORREF c) { return c & 0xF8F8F8; };
  for (int y = 0; y < R->GetHeight(); ++y)
    for (int x = 0; x < R->GetWidth(); ++x) {
      const COLORREF Want = COLORREF(Pixel24(B, x, y));
      EXPECT_NE(std::find(Table.begin() + 10, Table.begin() + 58, Want), Table.begin() + 58);
      const int i = static_cast<const Byte*>(R->GetScanLine(y))[x];
      EXPECT_EQ(Key(Table[i]), Key(Want)) << x << "," << y;
    }
  EXPECT_EQ(Table[58], RGB(0, 0, 0));
}

TEST(Reduce, NoneCopiesAndEmptyPalettesGiveNothing) {
  TBitmap B;
  HPALETTE Pal = MakePalette({RGB(1, 2, 3), RGB(4, 5, 6)});
  B.SetPixelFormat(pf8bit);
  B.SetPalette(Pal);
  B.SetSize(3, 2);
  static_cast<Byte*>(B.GetScanLine(1))[2] = 1;
  static_cast<Byte*>(B.GetScanLine(0))[0] = 0;
  auto Copy = ReduceBitmapColors(&B, crNone, dtNearest, 8, nullptr);
  EXPECT_EQ(B.GetPixelFormat(), pf8bit);  // the source is untouched
  EXPECT_EQ(Copy->GetPixelFormat(), pf24bit);
  EXPECT_EQ(Pixel24(*Copy, 2, 1), TColor(RGB(4, 5, 6)));
  EXPECT_EQ(Pixel24(*Copy, 0, 0), TColor(RGB(1, 2, 3)));

  auto None = ReduceBitmapColors(&B, crCustomPalette, dtFloydSteinberg, 8, nullptr);
  EXPECT_TRUE(None->GetEmpty());
  HPALETTE Empty = MakePalette({});
  auto AlsoNone = ReduceBitmapColors(&B, crCustomPalette, dtNearest, 8, Empty);
  EXPECT_TRUE(AlsoNone->GetEmpty());
  DeleteObject(Empty);
}

TEST(Reduce, OutOfRangeArgumentsRaise) {
  TBitmap B;
  MakeRow(B, {RGB(1, 2, 3)});
  B.SetPixelFormat(pf32bit);
  EXPECT_EQ(GIFError([&] {
              ReduceBitmapColors(&B, static_cast<TReductionMethod>(10), dtNearest, 8, nullptr);
            }),
            sInvalidReductionMethod);
  EXPECT_EQ(GIFError([&] {
              ReduceBitmapColors(&B, crWebCube, static_cast<TDitherMethod>(7), 8, nullptr);
            }),
            sInvalidDitherMethod);
  for (Integer Bits : {0, 9})
    EXPECT_EQ(GIFError([&] { ReduceBitmapColors(&B, crOctree, dtNearest, Bits, nullptr); }),
              sInvalidBitsPerPixel);
  // Nothing was converted.
  EXPECT_EQ(B.GetPixelFormat(), pf32bit);
  // An empty picture has no dimensions to write.
  TBitmap Empty;
  EXPECT_EQ(GIFError([&] { ReduceBitmapColors(&Empty, crWebCube, dtNearest, 8, nullptr); }),
            sInvalidImageDimensions);
}

TEST(ThreadsReduce, ReductionsOnWorkerThreadsMatchTheMainThread) {
  // Painter threads render frames while the main thread imports pictures:
  // palettes, lookups, ditherers and bitmaps are made on every thread.
  const std::pair<TReductionMethod, TDitherMethod> Jobs[] = {{crWebCube, dtFloydSteinberg},
                                                             {crOctree, dtStucki},
                                                             {crBitmapOptimized, dtNearest},
                                                             {crWindows20, dtBurkes}};
  auto Run = [](TReductionMethod Method, TDitherMethod Dither) {
    TBitmap B;
    MakePicture(B, golden::Blobs);
    std::vector<std::vector<int>> Out;
    for (int i = 0; i < 20; ++i) Out = Indexes(*ReduceBitmapColors(&B, Method, Dither, 4, nullptr));
    return Out;
  };
  std::vector<std::vector<std::vector<int>>> Results(std::size(Jobs));
  std::vector<std::thread> Threads;
  for (size_t i = 0; i < std::size(Jobs); ++i)
    Threads.emplace_back([&, i] { Results[i] = Run(Jobs[i].first, Jobs[i].second); });
  for (std::thread& t : Threads) t.join();
  for (size_t i = 0; i < std::size(Jobs); ++i)
    EXPECT_EQ(Results[i], Run(Jobs[i].first, Jobs[i].second)) << i;
}

}  // namespace
}  // namespace giftest
