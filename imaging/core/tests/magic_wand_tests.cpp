#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_magic_wand.h"
#include "imaging/core/px_mask.h"
#include "imaging/core/tests/imaging_core_test_support.h"

using namespace imaging;

namespace {

// A picture drawn from rows of characters: '#' dark red, '+' nearly dark
// red (off by 3), '.' white.
std::unique_ptr<TPxBitmap> Picture(const std::vector<std::string>& Rows) {
  return MakeRGBImage(Integer(Rows[0].size()), Integer(Rows.size()), [&](Integer x, Integer y) {
    char c = Rows[size_t(y)][size_t(x)];
    return c == '#' ? MakeRGB(120, 10, 10) : c == '+' ? MakeRGB(123, 12, 9) : MakeRGB(255, 255, 255);
  });
}

std::vector<std::string> Selected(TPxMask& M) {
  std::vector<std::string> rows;
  for (Integer y = 0; y < M.GetHeight(); ++y) {
    rows.emplace_back();
    for (Integer x = 0; x < M.GetWidth(); ++x) rows.back() += M.IsPixelSet(x, y) ? 'x' : '.';
  }
  return rows;
}

std::set<std::pair<Integer, Integer>> Corners(const std::vector<TPoint>& Points) {
  std::set<std::pair<Integer, Integer>> s;
  for (const TPoint& p : Points) s.insert({p.X, p.Y});
  return s;
}

const std::vector<std::string> Scene = {
    "......",
    ".##...",
    ".#+..#",
    "......",
};

}  // namespace

TEST(PxMagicWand, FillGlobalAndDilate) {
  auto image = Picture(Scene);
  struct {
    bool Global;
    Integer Tolerance;
    bool Dilate;
    std::vector<std::string> Expected;
  } cases[] = {
      {false, 0, false, {"......", ".xx...", ".x....", "......"}},
      {false, 3, false, {"......", ".xx...", ".xx...", "......"}},
      {true, 0, false, {"......", ".xx...", ".x...x", "......"}},
      {false, 0, true, {"xxxx..", "xxxx..", "xxxx..", "xxx..."}},
  };
  for (const auto& c : cases) {
    TPxMask mask;
    mask.Allocate(6, 4, 1);
    if (c.Global)
      MagicWandGlobal(image.get(), 1, 1, &mask, c.Tolerance);
    else
      MagicWandFill(image.get(), 1, 1, &mask, c.Tolerance, c.Dilate);
    EXPECT_EQ(Selected(mask), c.Expected) << c.Global << " " << c.Tolerance << " " << c.Dilate;
  }
  // A seed outside the image, or an image not 24-bit, selects nothing.
  for (auto [x, y] : {std::pair{-1, 0}, std::pair{6, 0}, std::pair{0, 4}}) {
    TPxMask mask;
    mask.Allocate(6, 4, 1);
    MagicWandFill(image.get(), x, y, &mask, 10, true);
    MagicWandGlobal(image.get(), x, y, &mask, 10);
    EXPECT_TRUE(mask.IsEmpty());
    EXPECT_TRUE(MagicWandOutline(image.get(), x, y, 10, false).empty());
  }
  TPxBitmap grey;
  grey.Allocate(2, 2, pxpk8Gray);
  TPxMask mask;
  mask.Allocate(2, 2, 1);
  MagicWandFill(&grey, 0, 0, &mask, 0, false);
  EXPECT_TRUE(mask.IsEmpty());
}

TEST(PxMagicWand, FillFollowsWindingRegions) {
  // A spiral: the fill must come back along rows it has left.
  const std::vector<std::string> spiral = {
      "#########",
      "........#",
      "#######.#",
      "#.....#.#",
      "#.###.#.#",
      "#.#...#.#",
      "#.#####.#",
      "#.......#",
      "#########",
  };
  auto image = Picture(spiral);
  TPxMask mask;
  mask.Allocate(9, 9, 1);
  MagicWandFill(image.get(), 0, 0, &mask, 0, false);
  for (Integer y = 0; y < 9; ++y)
    for (Integer x = 0; x < 9; ++x)
      ASSERT_EQ(mask.IsPixelSet(x, y), spiral[size_t(y)][size_t(x)] == '#') << x << "," << y;
}

TEST(PxMagicWand, OutlinesAreCornerPolygons) {
  struct {
    std::vector<std::string> Rows;
    Integer SeedX, SeedY;
    std::set<std::pair<Integer, Integer>> Corners;
  } cases[] = {
      // One pixel: a small square around it.
      {{"...", ".#.", "..."}, 1, 1, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}},
      // A rectangle: its four corners.
      {{".....", ".###.", ".###.", "....."}, 2, 1, {{1, 1}, {4, 1}, {4, 3}, {1, 3}}},
      // An L: six vertices.
      {{"#...", "#...", "###."}, 0, 0, {{0, 0}, {1, 0}, {1, 2}, {3, 2}, {3, 3}, {0, 3}}},
  };
  for (const auto& c : cases) {
    auto image = Picture(c.Rows);
    std::vector<TPoint> points = MagicWandOutline(image.get(), c.SeedX, c.SeedY, 0, false);
    EXPECT_EQ(Corners(points), c.Corners);
    // The polygon fills the region back.
    TPxMask mask;
    mask.Allocate(image->GetWidth(), image->GetHeight(), 1);
    mask.FillPolygon(1, points.data(), Integer(points.size()));
    for (Integer y = 0; y < image->GetHeight(); ++y)
      for (Integer x = 0; x < image->GetWidth(); ++x)
        EXPECT_EQ(mask.IsPixelSet(x, y), c.Rows[size_t(y)][size_t(x)] == '#') << x << "," << y;
  }
}
