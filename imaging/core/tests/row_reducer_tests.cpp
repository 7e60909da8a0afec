// TPxRowReducer: the factor for a box, averages over whole and cut cells,
// rows in any order and pixels given every n-th, channels and bits, and
// pixels never given counting as black.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_row_reducer.h"

using namespace imaging;

namespace {

TPxRGBTriple PixelAt(Integer x, Integer y) {
  return TPxRGBTriple{Byte(x * 10 + y), Byte(200 - x - y), Byte(x * y % 256)};
}

// The expected average of the cell (CellX, CellY) of a W x H picture of PixelAt.
TPxRGBTriple CellAverage(Integer W, Integer H, Integer F, Integer CellX, Integer CellY) {
  uint64_t Sum[3] = {}, n = 0;
  for (Integer y = CellY * F; y < std::min(H, (CellY + 1) * F); ++y)
    for (Integer x = CellX * F; x < std::min(W, (CellX + 1) * F); ++x, ++n) {
      const TPxRGBTriple c = PixelAt(x, y);
      Sum[0] += c.Blue, Sum[1] += c.Green, Sum[2] += c.Red;
    }
  return TPxRGBTriple{Byte((Sum[0] + n / 2) / n), Byte((Sum[1] + n / 2) / n),
                      Byte((Sum[2] + n / 2) / n)};
}

}  // namespace

TEST(PxRowReducer, TheFactorsKeepTheFittedSize) {
  struct TCase {
    Integer W, H, BoxW, BoxH, X, Y;
  } Cases[] = {
      {100, 50, 100, 100, 1, 1},  // fits
      {20000, 20000, 100, 100, 200, 200},
      {6000, 4000, 128, 128, 46, 46},  // fitted 128 x 85; one factor keeps the proportions
      // Fitted 100 x 1: one factor (3) would leave 333334 x 1, so each side
      // has its own.
      {1000000, 3, 100, 100, 10000, 3},
      {640, 480, 0, 0, 1, 1},  // no box
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
    const TPxReduction By = TPxReduction::For(c.W, c.H, c.BoxW, c.BoxH);
    EXPECT_EQ(By.X, c.X);
    EXPECT_EQ(By.Y, c.Y);
    if (!By.Reduces()) continue;
    TPxRowReducer R(c.W, c.H, By);
    const double Z = std::min(double(c.BoxW) / c.W, double(c.BoxH) / c.H);
    EXPECT_GE(R.GetWidth(), std::max(1, Integer(c.W * Z)));
    EXPECT_GE(R.GetHeight(), std::max(1, Integer(c.H * Z)));
    EXPECT_LE(int64_t{R.GetWidth()} * R.GetHeight(), int64_t{4} * c.BoxW * c.BoxH);
  }
}

TEST(PxRowReducer, CellsAverageWhatTheyCoverInAnyOrder) {
  // 11 x 7 by 3: the last column and row of cells are cut short.
  constexpr Integer W = 11, H = 7, F = 3;
  const auto Row = [](Integer y) {
    std::vector<TPxRGBTriple> R(W);
    for (Integer x = 0; x < W; ++x) R[size_t(x)] = PixelAt(x, y);
    return R;
  };
  struct TCase {
    const char* Name;
    std::function<void(TPxRowReducer&)> Feed;
  } Cases[] = {
      {"rows top down",
       [&](TPxRowReducer& R) {
         for (Integer y = 0; y < H; ++y) R.AddRow(y, Row(y).data());
       }},
      {"rows bottom up",
       [&](TPxRowReducer& R) {
         for (Integer y = H; y-- > 0;) R.AddRow(y, Row(y).data());
       }},
      {"every other pixel, in two passes",
       [&](TPxRowReducer& R) {
         for (Integer Start : {1, 0})
           for (Integer y = 0; y < H; ++y) {
             std::vector<TPxRGBTriple> Part;
             for (Integer x = Start; x < W; x += 2) Part.push_back(PixelAt(x, y));
             R.Add(y, Start, 2, Integer(Part.size()), Part.data());
           }
       }},
      {"tiles running past the picture",
       [&](TPxRowReducer& R) {
         for (Integer Col = 0; Col < W; Col += 8)
           for (Integer y = 0; y < H + 2; ++y) {
             std::vector<TPxRGBTriple> Tile(8);
             for (Integer x = 0; x < 8; ++x) Tile[size_t(x)] = PixelAt(Col + x, y);
             R.Add(y, Col, 1, 8, Tile.data());
           }
       }},
      {"planes",
       [&](TPxRowReducer& R) {
         for (Integer c = 0; c < 3; ++c)
           for (Integer y = 0; y < H; ++y) {
             std::vector<Byte> Plane(W);
             for (Integer x = 0; x < W; ++x) {
               const TPxRGBTriple p = PixelAt(x, y);
               Plane[size_t(x)] = c == 0 ? p.Blue : c == 1 ? p.Green : p.Red;
             }
             R.AddChannel(y, c, W, Plane.data());
           }
       }},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    TPxRowReducer R(W, H, TPxReduction{F, F});
    c.Feed(R);
    TPxBitmap Out;
    R.Finish(&Out);
    ASSERT_EQ(Out.GetWidth(), 4);
    ASSERT_EQ(Out.GetHeight(), 3);
    for (Integer y = 0; y < 3; ++y)
      for (Integer x = 0; x < 4; ++x)
        EXPECT_EQ(Out.GetPixelRGB(x, y), CellAverage(W, H, F, x, y)) << x << "," << y;
  }
}

TEST(PxRowReducer, BitsAndPixelsNeverGiven) {
  // Two rows of 10 by 2: the top row's bits alternate, the bottom row never
  // comes and counts as black.
  TPxRowReducer R(10, 2, TPxReduction{2, 2});
  const Byte Bits[2] = {0xAA, 0x80};  // 1010101010
  R.AddBits(0, Bits, TPxRGBTriple{0, 0, 200}, TPxRGBTriple{100, 60, 0});
  TPxBitmap Out;
  R.Finish(&Out);
  ASSERT_EQ(Out.GetWidth(), 5);
  ASSERT_EQ(Out.GetHeight(), 1);
  for (Integer x = 0; x < 5; ++x) EXPECT_EQ(Out.GetPixelRGB(x, 0), (TPxRGBTriple{25, 15, 50}));
  EXPECT_GT(TPxRowReducer::Cost(20000, 20000, TPxReduction{200, 200}),
            TPxRowReducer::Cost(2000, 2000, TPxReduction{200, 200}));
}
