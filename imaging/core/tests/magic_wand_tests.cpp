/*
 * Checks the magic wand on 24-bit images drawn from character rows: a flood fill from a seed
 * within a colour tolerance, a global pick of every matching pixel, an optional dilation, and the
 * outline of the filled region as a polygon of pixel corners. Picture builds the image. Selected
 * turns a mask back into rows. Corners turns an outline into a set, so the start point and order
 * of the vertices do not matter.
 */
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
    // '+' is off from '#' by 3, 2 and 1 in its channels. In the cases below, tolerance 0 leaves it
    // out and tolerance 3 takes it in.
    return c == '#' ? MakeRGB(120, 10, 10) : c == '+' ? MakeRGB(123, 12, 9) : MakeRGB(255, 255, 255);
  });
}

std::vector<std::string> Selected(TPxMask& M) {
  std::vector<std::string> Rows;
  for (Integer y = 0; y < M.GetHeight(); ++y) {
    Rows.emplace_back();
    for (Integer x = 0; x < M.GetWidth(); ++x) Rows.back() += M.IsPixelSet(x, y) ? 'x' : '.';
  }
  return Rows;
}

// A set drops order and duplicate points, so only which corners appear is compared.
std::set<std::pair<Integer, Integer>> Corners(const std::vector<TPoint>& Points) {
  std::set<std::pair<Integer, Integer>> s;
  for (const TPoint& p : Points) s.insert({p.X, p.Y});
  return s;
}

// The seed's region is (1, 1), (2, 1) and (1, 2). '+' sits at (2, 2), and the '#' at (5, 2)
// touches nothing.
const std::vector<std::string> Scene = {
    "......",
    ".##...",
    ".#+..#",
    "......",
};

}  // namespace

TEST(PxMagicWand, FillGlobalAndDilate) {
  auto Image = Picture(Scene);
  struct {
    bool Global;
    Integer Tolerance;
    bool Dilate;
    std::vector<std::string> Expected;
  } Cases[] = {
      {false, 0, false, {"......", ".xx...", ".x....", "......"}},
      {false, 3, false, {"......", ".xx...", ".xx...", "......"}},
      {true, 0, false, {"......", ".xx...", ".x...x", "......"}},
      {false, 0, true, {"xxxx..", "xxxx..", "xxxx..", "xxx..."}},
  };
  for (const auto& c : Cases) {
    TPxMask Mask;
    Mask.Allocate(6, 4, 1);
    if (c.Global)
      MagicWandGlobal(Image.get(), 1, 1, &Mask, c.Tolerance);
    else
      MagicWandFill(Image.get(), 1, 1, &Mask, c.Tolerance, c.Dilate);
    EXPECT_EQ(Selected(Mask), c.Expected) << c.Global << " " << c.Tolerance << " " << c.Dilate;
  }
  // A seed outside the image, or an image not 24-bit, selects nothing.
  for (auto [x, y] : {std::pair{-1, 0}, std::pair{6, 0}, std::pair{0, 4}}) {
    TPxMask Mask;
    Mask.Allocate(6, 4, 1);
    MagicWandFill(Image.get(), x, y, &Mask, 10, true);
    MagicWandGlobal(Image.get(), x, y, &Mask, 10);
    EXPECT_TRUE(Mask.IsEmpty());
    EXPECT_TRUE(MagicWandOutline(Image.get(), x, y, 10, false).empty());
  }
  TPxBitmap Grey;
  Grey.Allocate(2, 2, pxpk8Gray);
  TPxMask Mask;
  Mask.Allocate(2, 2, 1);
  MagicWandFill(&Grey, 0, 0, &Mask, 0, false);
  EXPECT_TRUE(Mask.IsEmpty());
}

TEST(PxMagicWand, FillFollowsWindingRegions) {
  // A spiral: the fill must come back along rows it has left.
  const std::vector<std::string> Spiral = {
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
  auto Image = Picture(Spiral);
  TPxMask Mask;
  Mask.Allocate(9, 9, 1);
  MagicWandFill(Image.get(), 0, 0, &Mask, 0, false);
  for (Integer y = 0; y < 9; ++y)
    for (Integer x = 0; x < 9; ++x)
      ASSERT_EQ(Mask.IsPixelSet(x, y), Spiral[size_t(y)][size_t(x)] == '#') << x << "," << y;
}

TEST(PxMagicWand, OutlinesAreCornerPolygons) {
  struct {
    std::vector<std::string> Rows;
    Integer SeedX, SeedY;
    std::set<std::pair<Integer, Integer>> Corners;
  } Cases[] = {
      // One pixel: a small square around it.
      {{"...", ".#.", "..."}, 1, 1, {{1, 1}, {2, 1}, {2, 2}, {1, 2}}},
      // A rectangle: its four corners.
      {{".....", ".###.", ".###.", "....."}, 2, 1, {{1, 1}, {4, 1}, {4, 3}, {1, 3}}},
      // An L: six vertices.
      {{"#...", "#...", "###."}, 0, 0, {{0, 0}, {1, 0}, {1, 2}, {3, 2}, {3, 3}, {0, 3}}},
  };
  for (const auto& c : Cases) {
    auto Image = Picture(c.Rows);
    // A pixel (x, y) spans corners (x, y) to (x + 1, y + 1), so the single pixel at (1, 1) gives
    // the square (1, 1) to (2, 2).
    std::vector<TPoint> Points = MagicWandOutline(Image.get(), c.SeedX, c.SeedY, 0, false);
    EXPECT_EQ(Corners(Points), c.Corners);
    // The polygon fills the region back.
    TPxMask Mask;
    Mask.Allocate(Image->GetWidth(), Image->GetHeight(), 1);
    // Filling the outline must give back exactly the '#' pixels. This ties the outline's corners
    // to the fill's rule of leaving out the right and bottom edges.
    Mask.FillPolygon(1, Points.data(), Integer(Points.size()));
    for (Integer y = 0; y < Image->GetHeight(); ++y)
      for (Integer x = 0; x < Image->GetWidth(); ++x)
        EXPECT_EQ(Mask.IsPixelSet(x, y), c.Rows[size_t(y)][size_t(x)] == '#') << x << "," << y;
  }
}
