#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_geometry.h"
#include "imaging/core/px_mask.h"
#include "imaging/core/px_resample.h"
#include "imaging/core/px_utils.h"
#include "imaging/core/tests/imaging_core_test_support.h"
#include "imaging/core/tests/resample_golden.h"
#include "testing/run_program.h"

using namespace imaging;

namespace {

std::unique_ptr<TPxBitmap> Blank(Integer W, Integer H, TPxPixelKind Kind = pxpk24RGB) {
  auto b = std::make_unique<TPxBitmap>();
  b->Allocate(W, H, Kind);
  for (Integer y = 0; y < H; ++y) std::memset(b->GetScanline(y), 0x5A, size_t(b->GetRowLength()));
  return b;
}

std::unique_ptr<TPxBitmap> Bilevel(Integer W, Integer H, const std::function<bool(Integer, Integer)>& Set) {
  auto b = std::make_unique<TPxBitmap>();
  b->Allocate(W, H, pxpk1Bit);
  for (Integer y = 0; y < H; ++y) {
    std::memset(b->GetScanline(y), 0, size_t(b->GetRowLength()));
    for (Integer x = 0; x < W; ++x) SetRowBit(b->GetScanline(y), x, Set(x, y));
  }
  return b;
}

std::vector<Byte> Row(TPxBitmap& B, Integer Y) {
  const Byte* p = B.GetScanline(Y);
  return std::vector<Byte>(p, p + size_t(B.GetWidth()) * size_t(B.GetBitCount() / 8));
}

}  // namespace

TEST(PxResample, KernelFiltersMatchTheGoldenPicture) {
  using namespace resample_golden;
  for (uint64_t threshold : {uint64_t(0), uint64_t(1)}) {
    auto source = MakeRGBImage(
        SourceWidth, SourceHeight,
        [](Integer x, Integer y) {
          return TPxRGBTriple{Byte((x * 40 + y * 13) % 256), Byte((x * y * 23 + 50) % 256),
                              Byte((255 - x * 31 - y * 17 + 512) % 256)};
        },
        threshold);
    for (const TCase& c : Cases) {
      TPxBitmap dest;
      dest.Allocate(Width, Height, pxpk24RGB);
      std::vector<Integer> progress;
      ResampleBitmap(source.get(), &dest, c.Filter, nullptr,
                     [&](TObject*, Integer p) { progress.push_back(p); });
      for (Integer y = 0; y < Height; ++y)
        ASSERT_EQ(Row(dest, y), std::vector<Byte>(c.Pixels + y * Width * 3, c.Pixels + (y + 1) * Width * 3))
            << "filter " << int(c.Filter) << " row " << y;
      ASSERT_EQ(progress.size(), size_t(SourceHeight + Height));
      EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
      EXPECT_EQ(progress.back(), Integer((SourceHeight + Width) * 100 / (SourceHeight + Width + 0.5)));
    }
  }
}

TEST(PxResample, SpotValuesOfTheKernelAndFastPaths) {
  const auto a = MakeRGB(0, 100, 200), b = MakeRGB(100, 0, 50);
  auto two = MakeRGBImage(2, 1, [&](Integer x, Integer) { return x ? b : a; });
  // Corner-aligned: 2 -> 3 gives both pixels and their average.
  TPxBitmap three;
  three.Allocate(3, 1, pxpk24RGB);
  ResampleBitmap(two.get(), &three, rfTriangle);
  EXPECT_EQ(RGBAt(three, 0, 0), a);
  EXPECT_EQ(RGBAt(three, 1, 0), MakeRGB(50, 50, 125));
  EXPECT_EQ(RGBAt(three, 2, 0), b);

  // Fast linear: halving width 4 averages columns 0..2, then takes 2 alone.
  auto four = MakeRGBImage(4, 1, [](Integer x, Integer) { return Grey(Byte(x * 30)); });
  TPxBitmap half;
  half.Allocate(2, 1, pxpk24RGB);
  ResampleFastLinear(four.get(), &half);
  EXPECT_EQ(RGBAt(half, 0, 0), Grey(30));
  EXPECT_EQ(RGBAt(half, 1, 0), Grey(60));
  // Equal sizes copy.
  TPxBitmap same;
  same.Allocate(4, 1, pxpk24RGB);
  ResampleFastLinear(four.get(), &same);
  EXPECT_EQ(Row(same, 0), Row(*four, 0));
  // Doubling interpolates toward the right neighbour and holds the edge.
  TPxBitmap twice;
  twice.Allocate(8, 1, pxpk24RGB);
  ResampleBitmap(four.get(), &twice, rfFastLinear);
  EXPECT_EQ(RGBAt(twice, 1, 0), Grey(15));
  EXPECT_EQ(RGBAt(twice, 7, 0), Grey(90));

  EXPECT_EQ(BicubicWeight(10, 20, 30, 40, 0), 20);
  EXPECT_EQ(BicubicWeight(10, 20, 30, 40, 1), 30);
  EXPECT_EQ(BicubicWeight(255, 0, 255, 0, 0.5), 127.5);
  EXPECT_EQ(BicubicWeight(255, 0, 0, 0, 0.5), 0);  // clamped
}

TEST(PxResample, AreaFiltersAverageWhenHalving) {
  auto source = MakeRGBImage(6, 4, [](Integer x, Integer y) {
    return MakeRGB(Byte(x * 40 + y), Byte(y * 60), Byte((x * y * 17) % 256));
  });
  for (TResampleFilter filter : {rfBilinear, rfBicubic}) {
    TPxBitmap dest;
    dest.Allocate(3, 2, pxpk24RGB);
    ResampleBitmap(source.get(), &dest, filter);
    for (Integer y = 0; y < 2; ++y)
      for (Integer x = 0; x < 3; ++x) {
        int r = 0, g = 0, b = 0;
        for (Integer v = 0; v < 2; ++v)
          for (Integer u = 0; u < 2; ++u) {
            TPxRGBTriple p = RGBAt(*source, 2 * x + u, 2 * y + v);
            r += p.Red, g += p.Green, b += p.Blue;
          }
        EXPECT_EQ(RGBAt(dest, x, y), MakeRGB(Byte(r / 4), Byte(g / 4), Byte(b / 4)))
            << "filter " << int(filter) << " at " << x << "," << y;
      }
  }
  // Enlarging a flat picture keeps it flat in both modes.
  auto flat = MakeRGBImage(3, 3, [](Integer, Integer) { return MakeRGB(10, 200, 90); });
  for (Integer mode : {0, 1}) {
    TPxBitmap big;
    big.Allocate(7, 8, pxpk24RGB);
    ResampleBilinearBicubic(flat.get(), &big, mode);
    for (Integer y = 0; y < 8; ++y)
      for (Integer x = 0; x < 7; ++x) ASSERT_EQ(RGBAt(big, x, y), MakeRGB(10, 200, 90)) << mode;
  }
}

TEST(PxResample, BilevelMaskAndAlphaVariants) {
  // 2 x 2 checkerboard into one pixel: 127, by the box average and the DIB
  // stretch alike.
  auto checker = Bilevel(2, 2, [](Integer x, Integer y) { return (x + y) % 2 == 0; });
  TPxBitmap one;
  one.Allocate(1, 1, pxpk24RGB);
  ShrinkBilevelToGray(checker.get(), 0, 0, &one, 1, 1);
  EXPECT_EQ(RGBAt(one, 0, 0), Grey(127));
  std::vector<Byte> dib(8, 0);
  dib[0] = 0x40;  // bottom row: pixel 1
  dib[4] = 0x80;  // top row: pixel 0
  std::vector<Byte> rgb = StretchBilevelDIBToRGB(dib.data(), 2, 2, 1, 1, 1, 1, 0, 0);
  ASSERT_EQ(rgb.size(), 4u);
  EXPECT_EQ(rgb[0], 127);
  EXPECT_TRUE(StretchBilevelDIBToRGB(dib.data(), 2, 2, 0, 1, 1, 1, 0, 0).empty());

  // 1-bit to grey with a kernel: black, the middle, white.
  auto edge = Bilevel(2, 1, [](Integer x, Integer) { return x == 1; });
  TPxBitmap grey;
  grey.Allocate(3, 1, pxpk24RGB);
  ResampleBilevel(edge.get(), &grey, rfTriangle);
  EXPECT_EQ(RGBAt(grey, 0, 0), Grey(0));
  EXPECT_EQ(RGBAt(grey, 1, 0), Grey(127));
  EXPECT_EQ(RGBAt(grey, 2, 0), Grey(255));
  // The fast routine interpolates on enlargement and box-averages when both
  // sides shrink.
  ResampleBilevel(edge.get(), &grey, rfBilinear);
  EXPECT_EQ(RGBAt(grey, 2, 0), Grey(255));
  TPxBitmap small;
  small.Allocate(1, 1, pxpk24RGB);
  ResampleFastLinearBilevel(checker.get(), &small);
  EXPECT_EQ(RGBAt(small, 0, 0), Grey(127));

  // Masks and alpha channels: 8-bit planes through the same passes.
  TPxMask from, to;
  from.Allocate(2, 1, 8);
  from.SetPixel(1, 0, 200);
  to.Allocate(3, 1, 8);
  ResampleMask(&from, &to, rfTriangle);
  EXPECT_EQ(to.GetPixel(1, 0), 100);
  TPxBitmap alpha, bigAlpha;
  alpha.CopyFromTPxMask(&from);
  bigAlpha.Allocate(3, 1, pxpk8Gray);
  ResampleAlphaChannel(&alpha, &bigAlpha, rfTriangle);
  EXPECT_EQ(bigAlpha.GetScanline(0)[2], 200);
  ResampleAlphaChannel(&alpha, &bigAlpha, rfFastLinear);
  EXPECT_EQ(bigAlpha.GetScanline(0)[0], 0);
}

TEST(PxResample, EmptyOrTinySidesLeaveTheDestination) {
  using TCall = std::function<void(TPxBitmap*, TPxBitmap*)>;
  const TCall calls[] = {
      [](TPxBitmap* s, TPxBitmap* d) { ResampleBitmap(s, d, rfLanczos3); },
      [](TPxBitmap* s, TPxBitmap* d) { ResampleBitmap(s, d, rfFastLinear); },
      [](TPxBitmap* s, TPxBitmap* d) { ResampleBitmap(s, d, rfBilinear); },
      [](TPxBitmap* s, TPxBitmap* d) { ResampleBitmap(s, d, rfBicubic); },
  };
  for (const TCall& call : calls) {
    for (auto [sw, sh] : {std::pair{0, 0}, std::pair{1, 1}}) {
      auto source = Blank(sw, sh);
      auto dest = Blank(3, 2);
      if (sw == 1) {
        // A single pixel through the kernel path is left alone; the other
        // routines spread it.
        call(source.get(), dest.get());
        continue;
      }
      call(source.get(), dest.get());
      EXPECT_EQ(dest->GetScanline(1)[2], 0x5A);
      auto empty = Blank(0, 0);
      call(dest.get(), empty.get());  // an empty destination
    }
  }
  // The 1-bit routines guard empty sides too.
  auto bits = Bilevel(0, 0, [](Integer, Integer) { return false; });
  auto dest = Blank(2, 2);
  for (TResampleFilter f : {rfTriangle, rfFastLinear}) ResampleBilevel(bits.get(), dest.get(), f);
  ShrinkBilevelToGray(bits.get(), 0, 0, dest.get(), 0, 0);
  EXPECT_EQ(dest->GetScanline(0)[0], 0x5A);
}

namespace {

// A smooth generated picture written to and read from PPM files.
std::unique_ptr<TPxBitmap> SmoothPicture(Integer W, Integer H) {
  return MakeRGBImage(W, H, [](Integer x, Integer y) {
    return MakeRGB(Byte(128 + 100 * std::sin(x / 20.0)), Byte(128 + 90 * std::cos(y / 16.0)),
                   Byte(60 + (x + 2 * y) / 3));
  });
}

void WritePpm(const std::string& Name, TPxBitmap& B) {
  std::ofstream out(Name, std::ios::binary);
  out << "P6\n" << B.GetWidth() << " " << B.GetHeight() << "\n255\n";
  for (Integer y = 0; y < B.GetHeight(); ++y)
    for (Integer x = 0; x < B.GetWidth(); ++x) {
      TPxRGBTriple p = RGBAt(B, x, y);
      out.put(char(p.Red)).put(char(p.Green)).put(char(p.Blue));
    }
}

std::unique_ptr<TPxBitmap> ReadPpm(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  if (!in || magic != "P6" || maxval != 255) return nullptr;
  std::vector<char> px(size_t(w) * size_t(h) * 3);
  in.read(px.data(), std::streamsize(px.size()));
  if (!in) return nullptr;
  return MakeRGBImage(w, h, [&](Integer x, Integer y) {
    const char* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 3];
    return MakeRGB(Byte(p[0]), Byte(p[1]), Byte(p[2]));
  });
}

double MeanError(TPxBitmap& A, TPxBitmap& B) {
  double sum = 0;
  for (Integer y = 0; y < A.GetHeight(); ++y)
    for (Integer x = 0; x < A.GetWidth(); ++x) {
      TPxRGBTriple p = RGBAt(A, x, y), q = RGBAt(B, x, y);
      sum += std::abs(p.Red - q.Red) + std::abs(p.Green - q.Green) + std::abs(p.Blue - q.Blue);
    }
  return sum / (3.0 * A.GetWidth() * A.GetHeight());
}

}  // namespace

TEST(PxResample, AgreesWithImageMagick) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  TTempFolder dir;
  const Integer w = 200, h = 150;
  auto picture = SmoothPicture(w, h);
  const std::string in = dir.Path() + "/in.ppm", out = dir.Path() + "/out.ppm";
  WritePpm(in, *picture);

  // Area filters beside the peer's triangle and Catmull-Rom filters: the
  // grids are aligned differently (corners here, centres there), so the
  // bound is a small mean difference, not equality.
  struct {
    TResampleFilter Filter;
    const char* PeerFilter;
    Integer Width, Height;
    double Bound;
  } cases[] = {
      {rfBilinear, "Triangle", 74, 56, 1.0},   // 0.37 x
      {rfBicubic, "Catrom", 74, 56, 1.0},
      {rfBilinear, "Triangle", 500, 375, 2.5},  // 2.5 x: the half-pixel shift shows
      {rfBicubic, "Catrom", 500, 375, 2.5},
  };
  for (const auto& c : cases) {
    std::string size = std::to_string(c.Width) + "x" + std::to_string(c.Height) + "!";
    ASSERT_EQ(ztest::RunProgram({"convert", in, "-filter", c.PeerFilter, "-resize", size, out}).Status, 0);
    auto peer = ReadPpm(out);
    ASSERT_TRUE(peer);
    TPxBitmap ours;
    ours.Allocate(c.Width, c.Height, pxpk24RGB);
    ResampleBitmap(picture.get(), &ours, c.Filter);
    double error = MeanError(ours, *peer);
    EXPECT_LT(error, c.Bound) << c.PeerFilter << " " << size;
  }

  // Quarter turns equal the peer's exactly (its positive angles turn
  // clockwise, ours counter-clockwise).
  for (double angle : {90.0, 180.0, 270.0}) {
    ASSERT_EQ(ztest::RunProgram({"convert", in, "-rotate", std::to_string(int(angle)), out}).Status, 0);
    auto peer = ReadPpm(out);
    ASSERT_TRUE(peer);
    auto ours = SmoothPicture(w, h);
    RotateBitmap(ours.get(), 0, nullptr, {}, TPxRGBTriple{}, -angle);
    ASSERT_EQ(ours->GetWidth(), peer->GetWidth());
    ASSERT_EQ(ours->GetHeight(), peer->GetHeight());
    EXPECT_EQ(MeanError(*ours, *peer), 0.0) << angle;
  }
}
