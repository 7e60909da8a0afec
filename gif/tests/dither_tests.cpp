// Ditherers: golden outputs from gif/tests/tools/dither_golden.py, the
// serpentine walk, clamping and the rounding of negative error sums.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <vector>

#include "gif/gif_dither.h"
#include "gif/gif_messages.h"
#include "gif/tests/dither_golden.h"
#include "gif/tests/gif_test_support.h"
#include "gif/tests/reduce_test_support.h"

namespace giftest {
namespace {

using TRgb = std::array<int, 3>;
using TPixelFn = std::function<TRgb(int X, int Y)>;

constexpr TDitherMethod AllMethods[] = {dtNearest,           dtFloydSteinberg, dtStucki, dtSierra,
                                        dtJarvisJudiceNinke, dtStevensonArce,  dtBurkes};

// The row walk of the colour reduction: each row from the ditherer's
// position in its direction, then the turn.
std::vector<std::vector<int>> Walk(TDitherEngine& D, int Width, int Height, const TPixelFn& Pixel) {
  std::vector<std::vector<int>> Out(Height, std::vector<int>(Width, -1));
  for (int y = 0; y < Height; ++y) {
    while (D.GetPosition() >= 0 && D.GetPosition() < Width) {
      const int x = D.GetPosition();
      const TRgb p = Pixel(x, y);
      Byte r, g, b;
      Out[y][x] = D.DitherPixel(Byte(p[0]), Byte(p[1]), Byte(p[2]), r, g, b);
    }
    D.StartNextRow();
  }
  return Out;
}

template <int H, int W>
TPixelFn PixelsOf(const int (&Table)[H][W][3]) {
  return [&Table](int X, int Y) { return TRgb{Table[Y][X][0], Table[Y][X][1], Table[Y][X][2]}; };
}

TEST(Dither, GoldenOutputsOnTheWebCube) {
  for (TDitherMethod Method : AllMethods) {
    SCOPED_TRACE(::testing::Message() << "method " << int(Method));
    TNetscapeColorLookup Lookup;
    auto Wide = CreateDitherer(Method, 7, &Lookup);
    EXPECT_EQ(Walk(*Wide, 7, 4, PixelsOf(golden::Gradient)), Rows(golden::GradientWeb[Method]));
    // One pixel wide: weights beyond the row land in the spare entries.
    auto Narrow = CreateDitherer(Method, 1, &Lookup);
    EXPECT_EQ(Walk(*Narrow, 1, 6, PixelsOf(golden::Column)), Rows(golden::ColumnWeb[Method]));
  }
}

TEST(Dither, KindsAndInvalidMethod) {
  TNetscapeColorLookup Lookup;
  const TClass Expected[] = {TDitherEngine::StaticClass(),   TFloydSteinbergDitherer::StaticClass(),
                             TStuckiDitherer::StaticClass(), TSierraDitherer::StaticClass(),
                             TJaJuNiDitherer::StaticClass(), TSteveArcheDitherer::StaticClass(),
                             TBurkesDitherer::StaticClass()};
  for (TDitherMethod Method : AllMethods)
    EXPECT_EQ(CreateDitherer(Method, 4, &Lookup)->ClassType(), Expected[Method]);
  EXPECT_EQ(GIFError([&] { CreateDitherer(static_cast<TDitherMethod>(7), 4, &Lookup); }),
            sInvalidDitherMethod);
}

TEST(Dither, ExactPaletteColoursPassNoError) {
  std::mt19937 Rng(7);
  constexpr int W = 9, H = 5;
  std::vector<TRgb> Levels(W * H);
  for (TRgb& l : Levels) l = {int(Rng() % 6), int(Rng() % 6), int(Rng() % 6)};
  auto Pixel = [&](int X, int Y) {
    const TRgb& l = Levels[Y * W + X];
    return TRgb{l[0] * 51, l[1] * 51, l[2] * 51};
  };
  for (TDitherMethod Method : AllMethods) {
    TNetscapeColorLookup Lookup;
    auto D = CreateDitherer(Method, W, &Lookup);
    const auto Out = Walk(*D, W, H, Pixel);
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const TRgb& l = Levels[y * W + x];
        EXPECT_EQ(Out[y][x], 36 * l[0] + 6 * l[1] + l[2]) << int(Method) << ": " << x << "," << y;
      }
  }
}

// Answers every colour with index 0 and a colour of its own making, and
// records the (red) values asked for.
class TScriptedLookup : public TColorLookup {
 public:
  // Chosen(red value asked) -> the entry colour (grey).
  explicit TScriptedLookup(std::function<int(int)> AChosen)
      : TColorLookup(1), Chosen(std::move(AChosen)) {}
  Byte FindIndex(Byte Red, Byte, Byte, Byte& R, Byte& G, Byte& B) override {
    Asked.push_back(Red);
    R = G = B = Byte(Chosen(Red));
    return 0;
  }
  std::function<int(int)> Chosen;
  std::vector<int> Asked;
};

TPixelFn Greys(std::vector<std::vector<int>> Rows) {
  return [Rows](int X, int Y) { return TRgb{Rows[Y][X], Rows[Y][X], Rows[Y][X]}; };
}

TEST(Dither, SerpentineSecondRowSpreadsToTheLeft) {
  // Everything maps to black; on the second row (right to left) only the
  // rightmost pixel is lit, so the weights at places +1 and +2 of this row
  // land on its left neighbours.
  struct TCase {
    TDitherMethod Method;
    std::vector<int> SecondRow;  // values asked, in visiting order
  };
  const TCase Cases[] = {
      {dtNearest, {100, 0, 0}},
      {dtFloydSteinberg, {100, (700 + 8) / 16, (7 * 44 + 8) / 16}},
      {dtBurkes, {100, (800 + 16) / 32, (400 + 200 + 16) / 32}},
      {dtStucki, {100, (800 + 21) / 42, (400 + 8 * 19 + 21) / 42}},
      {dtStevensonArce, {100, 0, (3200 + 100) / 200}},
  };
  for (const TCase& c : Cases) {
    TScriptedLookup Lookup([](int) { return 0; });
    auto D = CreateDitherer(c.Method, 3, &Lookup);
    Walk(*D, 3, 2, Greys({{0, 0, 0}, {0, 0, 100}}));
    ASSERT_EQ(Lookup.Asked.size(), 6u);
    EXPECT_EQ(std::vector<int>(Lookup.Asked.begin() + 3, Lookup.Asked.end()), c.SecondRow)
        << int(c.Method);
  }
}

TEST(Dither, ErrorIsMeasuredFromTheClampedValue) {
  // Mid-grey for everything: the second pixel is pushed past 255 and
  // clamped, and passes on 255 - 128, not its unclamped error.
  struct TCase {
    TDitherMethod Method;
    int Third;
  };
  const TCase Cases[] = {
      {dtFloydSteinberg, (7 * 127 + 8) / 16},     // 56; unclamped 77
      {dtBurkes, (4 * 122 + 8 * 127 + 16) / 32},  // 47; unclamped 54
      {dtSierra, (3 * 122 + 5 * 127 + 16) / 32},  // 31
      {dtStucki, (4 * 122 + 8 * 127 + 21) / 42},  // 36
  };
  for (const TCase& c : Cases) {
    TScriptedLookup Lookup([](int) { return 128; });
    auto D = CreateDitherer(c.Method, 3, &Lookup);
    Walk(*D, 3, 1, Greys({{250, 250, 0}}));
    EXPECT_EQ(Lookup.Asked, (std::vector<int>{250, 255, c.Third})) << int(c.Method);
  }
}

TEST(Dither, FloydSteinbergNegativeSumsTruncateTowardZero) {
  // The lookup answers value - error from a script, so each pixel's error
  // is chosen: the first row leaves its sum for the lower-left pixel in
  // entry 2, and the second row's first pixel carries 7 x its error to it.
  struct TCase {
    std::vector<int> Errors;  // row 0 left to right, then row 1's first pixel
    int Asked;                // row 1's last pixel: 128 + (sum + 8) / 16
  };
  const TCase Cases[] = {
      {{0, 1, -4, 0}, 128},  // sum 5 - 28 = -23 gives 0
      {{1, 2, -5, 0}, 127},  // sum 11 - 35 = -24 gives -1
  };
  for (const TCase& c : Cases) {
    size_t Next = 0;
    TScriptedLookup Lookup([&](int Value) { return Value - c.Errors[Next++]; });
    TFloydSteinbergDitherer D(2, &Lookup);
    Walk(D, 2, 2, Greys({{128, 128}, {128, 128}}));
    ASSERT_EQ(Lookup.Asked.size(), 4u);
    EXPECT_EQ(Lookup.Asked[3], c.Asked);
  }
}

TEST(Dither, ASkippedPixelPassesNoError) {
  TScriptedLookup Lookup([](int) { return 0; });
  TFloydSteinbergDitherer D(3, &Lookup);
  Byte r, g, b;
  D.DitherPixel(64, 64, 64, r, g, b);
  D.SkipPixel();
  EXPECT_EQ(D.GetPosition(), 2);
  // The first pixel's error went ahead to the skipped one, which took it
  // and passed none on.
  D.DitherPixel(0, 0, 0, r, g, b);
  EXPECT_EQ(Lookup.Asked, (std::vector<int>{64, 0}));
  D.StartNextRow();
  EXPECT_EQ(D.GetStep(), -1);
  EXPECT_EQ(D.GetPosition(), 2);
}

// Skipping pixels in the middle of rows (transparent ones) keeps every
// later pixel on its own error entries: the walk asks what it asks when
// those pixels are dithered and met exactly.
TEST(Dither, SkippedPixelsKeepTheErrorRowsInStep) {
  const int W = 6, H = 4;
  auto Hidden = [](int x, int y) { return (x == 2 || x == 3) && y != 3; };
  for (TDitherMethod Method : AllMethods) {
    SCOPED_TRACE(::testing::Message() << "method " << int(Method));
    std::vector<int> Expected, Actual;
    for (bool Skip : {false, true}) {
      bool Exact = false;
      // Visible pixels are met 10 below; hidden ones exactly.
      TScriptedLookup Lookup([&](int Value) { return Exact ? Value : std::max(Value - 10, 0); });
      auto D = CreateDitherer(Method, W, &Lookup);
      std::vector<int> Asked;
      for (int y = 0; y < H; ++y) {
        while (D->GetPosition() >= 0 && D->GetPosition() < W) {
          const int x = D->GetPosition();
          const Byte v = Byte(60 + 20 * x + 7 * y);
          Byte r, g, b;
          Exact = Hidden(x, y);
          if (Exact && Skip) {
            D->SkipPixel();
          } else {
            D->DitherPixel(v, v, v, r, g, b);
            if (!Exact) Asked.push_back(Lookup.Asked.back());
          }
        }
        D->StartNextRow();
      }
      (Skip ? Actual : Expected) = Asked;
    }
    EXPECT_EQ(Actual, Expected);
  }
}

}  // namespace
}  // namespace giftest
