/*
 * Tests the resampling routines on 24-bit, 1-bit, mask and alpha images. Blank fills every row
 * byte with 0x5A so untouched pixels stay visible, Bilevel sets bits from a predicate, and Row
 * copies a row's pixel bytes without padding. The tests compare kernel filters to golden pixels
 * and check spot values of the kernel and fast paths, box averaging on halving, and empty or
 * one-pixel sides. When ImageMagick is installed, they also compare resizes and quarter turns
 * against its convert tool, exchanging pictures as binary PPM files.
 */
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
  // The whole row length is filled, padding included.
  for (Integer y = 0; y < H; ++y) std::memset(b->GetScanline(y), 0x5A, size_t(b->GetRowLength()));
  return b;
}

// Each row is zeroed before its bits are set, so padding bits and unset pixels read 0.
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
  // GetBitCount() / 8 bytes per pixel, so this is only meaningful for byte-sized pixel kinds such
  // as 24-bit RGB.
  return std::vector<Byte>(p, p + size_t(B.GetWidth()) * size_t(B.GetBitCount() / 8));
}

}  // namespace

TEST(PxResample, KernelFiltersMatchTheGoldenPicture) {
  using namespace resample_golden;
  // The whole golden table runs twice, once for each Threshold passed to MakeRGBImage, and both
  // runs must give the same pixels.
  for (uint64_t Threshold : {uint64_t(0), uint64_t(1)}) {
    auto Source = MakeRGBImage(
        SourceWidth, SourceHeight,
        [](Integer x, Integer y) {
          // Adding 512 keeps the blue term positive before % while x*31 + y*17 stays under 768.
          return TPxRGBTriple{Byte((x * 40 + y * 13) % 256), Byte((x * y * 23 + 50) % 256),
                              Byte((255 - x * 31 - y * 17 + 512) % 256)};
        },
        Threshold);
    for (const TCase& c : Cases) {
      TPxBitmap Dest;
      Dest.Allocate(Width, Height, pxpk24RGB);
      std::vector<Integer> Progress;
      ResampleBitmap(Source.get(), &Dest, c.Filter, nullptr,
                     [&](TObject*, Integer p) { Progress.push_back(p); });
      for (Integer y = 0; y < Height; ++y)
        ASSERT_EQ(Row(Dest, y), std::vector<Byte>(c.Pixels + y * Width * 3, c.Pixels + (y + 1) * Width * 3))
            << "filter " << int(c.Filter) << " row " << y;
      // One report per source row plus one per destination row.
      ASSERT_EQ(Progress.size(), size_t(SourceHeight + Height));
      EXPECT_TRUE(std::is_sorted(Progress.begin(), Progress.end()));
      // The last value is truncated. For example, a sum of 99 gives 9900 / 99.5 = 99.497, so 99.
      EXPECT_EQ(Progress.back(), Integer((SourceHeight + Width) * 100 / (SourceHeight + Width + 0.5)));
    }
  }
}

TEST(PxResample, SpotValuesOfTheKernelAndFastPaths) {
  const auto a = MakeRGB(0, 100, 200), b = MakeRGB(100, 0, 50);
  auto Two = MakeRGBImage(2, 1, [&](Integer x, Integer) { return x ? b : a; });
  // Centre-aligned: 2 -> 3 gives both pixels and, in the middle, their
  // average.
  TPxBitmap Three;
  Three.Allocate(3, 1, pxpk24RGB);
  // Triangle, centre-aligned: the middle pixel averages a and b channel by channel, giving
  // (0+100)/2 = 50, (100+0)/2 = 50 and (200+50)/2 = 125.
  ResampleBitmap(Two.get(), &Three, rfTriangle);
  EXPECT_EQ(RGBAt(Three, 0, 0), a);
  EXPECT_EQ(RGBAt(Three, 1, 0), MakeRGB(50, 50, 125));
  EXPECT_EQ(RGBAt(Three, 2, 0), b);

  // Fast linear: halving width 4 averages columns 0 and 1, then 2 and 3.
  auto Four = MakeRGBImage(4, 1, [](Integer x, Integer) { return Grey(Byte(x * 30)); });
  TPxBitmap Half;
  Half.Allocate(2, 1, pxpk24RGB);
  // The greys are 0, 30, 60 and 90, so halving gives (0+30)/2 = 15 and (60+90)/2 = 75.
  ResampleFastLinear(Four.get(), &Half);
  EXPECT_EQ(RGBAt(Half, 0, 0), Grey(15));
  EXPECT_EQ(RGBAt(Half, 1, 0), Grey(75));
  // Equal sizes copy.
  TPxBitmap Same;
  Same.Allocate(4, 1, pxpk24RGB);
  ResampleFastLinear(Four.get(), &Same);
  EXPECT_EQ(Row(Same, 0), Row(*Four, 0));
  // Doubling puts each new pixel a quarter of the way toward the neighbour
  // on its side, and holds the edges.
  TPxBitmap Twice;
  Twice.Allocate(8, 1, pxpk24RGB);
  // Traced: pixel 1 is 0 + 30/4 = 7.5, pixel 2 is 30 - 30/4 = 22.5, and both halves round upward
  // to 8 and 23.
  ResampleBitmap(Four.get(), &Twice, rfFastLinear);
  EXPECT_EQ(RGBAt(Twice, 0, 0), Grey(0));
  EXPECT_EQ(RGBAt(Twice, 1, 0), Grey(8));
  EXPECT_EQ(RGBAt(Twice, 2, 0), Grey(23));
  EXPECT_EQ(RGBAt(Twice, 7, 0), Grey(90));

  // t = 0 and t = 1 return the second and third arguments, and the result is not rounded (127.5).
  EXPECT_EQ(BicubicWeight(10, 20, 30, 40, 0), 20);
  EXPECT_EQ(BicubicWeight(10, 20, 30, 40, 1), 30);
  EXPECT_EQ(BicubicWeight(255, 0, 255, 0, 0.5), 127.5);
  EXPECT_EQ(BicubicWeight(255, 0, 0, 0, 0.5), 0);  // clamped
}

TEST(PxResample, BoxFiltersAverageWhenHalving) {
  auto Source = MakeRGBImage(6, 4, [](Integer x, Integer y) {
    return MakeRGB(Byte(x * 40 + y), Byte(y * 60), Byte((x * y * 17) % 256));
  });
  for (TResampleFilter Filter : {rfNearest, rfFastLinear}) {
    TPxBitmap Dest;
    Dest.Allocate(3, 2, pxpk24RGB);
    ResampleBitmap(Source.get(), &Dest, Filter);
    // Pairs across, then pairs of those down, each rounded to nearest with
    // halves to even.
    const auto Mean = [](int a, int b) { return int(std::nearbyint((a + b) / 2.0)); };
    for (Integer y = 0; y < 2; ++y)
      for (Integer x = 0; x < 3; ++x) {
        const auto Channel = [&](Byte TPxRGBTriple::*c) {
          const auto At = [&](Integer u, Integer v) { return int(RGBAt(*Source, 2 * x + u, 2 * y + v).*c); };
          return Byte(Mean(Mean(At(0, 0), At(1, 0)), Mean(At(0, 1), At(1, 1))));
        };
        EXPECT_EQ(RGBAt(Dest, x, y),
                  MakeRGB(Channel(&TPxRGBTriple::Red), Channel(&TPxRGBTriple::Green),
                          Channel(&TPxRGBTriple::Blue)))
            << "filter " << int(Filter) << " at " << x << "," << y;
      }
  }
  // Resizing a flat picture keeps it flat, whatever the filter.
  auto Flat = MakeRGBImage(3, 3, [](Integer, Integer) { return MakeRGB(10, 200, 90); });
  // Walks the enum by integer, so every filter whose value lies between rfTriangle and rfBicubic
  // is covered.
  for (Integer f = rfTriangle; f <= rfBicubic; ++f)
    for (auto [w, h] : {std::pair{7, 8}, std::pair{2, 1}}) {
      TPxBitmap Big;
      Big.Allocate(w, h, pxpk24RGB);
      ResampleBitmap(Flat.get(), &Big, TResampleFilter(f));
      for (Integer y = 0; y < h; ++y)
        for (Integer x = 0; x < w; ++x)
          ASSERT_EQ(RGBAt(Big, x, y), MakeRGB(10, 200, 90)) << f << " " << w;
    }
  for (Integer Mode : {0, 1}) {
    TPxBitmap Big;
    Big.Allocate(7, 8, pxpk24RGB);
    // Calls the routine directly with both Mode values; only the far corner (6, 7) is checked.
    ResampleBilinearBicubic(Flat.get(), &Big, Mode);
    EXPECT_EQ(RGBAt(Big, 6, 7), MakeRGB(10, 200, 90)) << Mode;
  }
}

TEST(PxResample, BilevelMaskAndAlphaVariants) {
  // 2 x 2 checkerboard into one pixel: 127, by the box average and the DIB
  // stretch alike.
  auto Checker = Bilevel(2, 2, [](Integer x, Integer y) { return (x + y) % 2 == 0; });
  TPxBitmap One;
  One.Allocate(1, 1, pxpk24RGB);
  // The checkerboard sets (0, 0) and (1, 1); two of four pixels white gives 127.
  ShrinkBilevelToGray(Checker.get(), 0, 0, &One, 1, 1);
  EXPECT_EQ(RGBAt(One, 0, 0), Grey(127));
  // DIB rows are stored bottom-up on a 4-byte stride, so byte 0 starts the image's last row and
  // byte 4 its first. 0x40 is pixel 1 and 0x80 is pixel 0.
  std::vector<Byte> Dib(8, 0);
  Dib[0] = 0x40;  // bottom row: pixel 1
  Dib[4] = 0x80;  // top row: pixel 0
  std::vector<Byte> Rgb = StretchBilevelDIBToRGB(Dib.data(), 2, 2, 1, 1, 1, 1, 0, 0);
  ASSERT_EQ(Rgb.size(), 4u);
  EXPECT_EQ(Rgb[0], 127);
  // A zero in the fourth argument yields an empty vector instead of pixels.
  EXPECT_TRUE(StretchBilevelDIBToRGB(Dib.data(), 2, 2, 0, 1, 1, 1, 0, 0).empty());

  // 1-bit to grey with a kernel: black, the middle (127.5 to even), white.
  auto Edge = Bilevel(2, 1, [](Integer x, Integer) { return x == 1; });
  TPxBitmap GreyImage;
  GreyImage.Allocate(3, 1, pxpk24RGB);
  // Black then white, stretched 2 to 3, gives 0, 127.5 rounded to 128, and 255.
  ResampleBilevel(Edge.get(), &GreyImage, rfTriangle);
  EXPECT_EQ(RGBAt(GreyImage, 0, 0), Grey(0));
  EXPECT_EQ(RGBAt(GreyImage, 1, 0), Grey(128));
  EXPECT_EQ(RGBAt(GreyImage, 2, 0), Grey(255));
  // The fast routine interpolates on enlargement and box-averages when both
  // sides shrink.
  ResampleBilevel(Edge.get(), &GreyImage, rfFastLinear);
  EXPECT_EQ(RGBAt(GreyImage, 2, 0), Grey(255));
  TPxBitmap Small;
  Small.Allocate(1, 1, pxpk24RGB);
  // Both sides shrink 2 to 1, so the four checkerboard pixels are box-averaged.
  ResampleFastLinearBilevel(Checker.get(), &Small);
  EXPECT_EQ(RGBAt(Small, 0, 0), Grey(127));

  // Masks and alpha channels: 8-bit planes through the same passes.
  TPxMask From, To;
  From.Allocate(2, 1, 8);
  // Pixel 0 keeps its allocated value, which the middle result of 100 shows is 0: (0 + 200) / 2.
  From.SetPixel(1, 0, 200);
  To.Allocate(3, 1, 8);
  ResampleMask(&From, &To, rfTriangle);
  EXPECT_EQ(To.GetPixel(1, 0), 100);
  TPxBitmap Alpha, BigAlpha;
  Alpha.CopyFromTPxMask(&From);
  BigAlpha.Allocate(3, 1, pxpk8Gray);
  // An alpha bitmap copied from the mask goes through the same pass; the right edge holds 200 and
  // the left edge 0.
  ResampleAlphaChannel(&Alpha, &BigAlpha, rfTriangle);
  EXPECT_EQ(BigAlpha.GetScanline(0)[2], 200);
  ResampleAlphaChannel(&Alpha, &BigAlpha, rfFastLinear);
  EXPECT_EQ(BigAlpha.GetScanline(0)[0], 0);
}

TEST(PxResample, EmptyOrTinySidesLeaveTheDestination) {
  using TCall = std::function<void(TPxBitmap*, TPxBitmap*)>;
  const TCall Calls[] = {
      [](TPxBitmap* s, TPxBitmap* d) { ResampleBitmap(s, d, rfLanczos3); },
      [](TPxBitmap* s, TPxBitmap* d) { ResampleBitmap(s, d, rfFastLinear); },
      [](TPxBitmap* s, TPxBitmap* d) { ResampleBitmap(s, d, rfBilinear); },
      [](TPxBitmap* s, TPxBitmap* d) { ResampleBitmap(s, d, rfBicubic); },
  };
  for (const TCall& Call : Calls) {
    // Runs a 0 x 0 and a 1 x 1 source through each routine. The 1 x 1 run has no assertion; it
    // must only return.
    for (auto [sw, sh] : {std::pair{0, 0}, std::pair{1, 1}}) {
      auto Source = Blank(sw, sh);
      auto Dest = Blank(3, 2);
      if (sw == 1) {
        // A single pixel through the kernel path is left alone; the other
        // routines spread it.
        Call(Source.get(), Dest.get());
        continue;
      }
      Call(Source.get(), Dest.get());
      // After an empty source, the destination must still hold its 0x5A fill.
      EXPECT_EQ(Dest->GetScanline(1)[2], 0x5A);
      auto Empty = Blank(0, 0);
      // Reverses the roles: a real 3 x 2 source into an empty destination must also just return.
      Call(Dest.get(), Empty.get());  // an empty destination
    }
  }
  // The 1-bit routines guard empty sides too.
  auto Bits = Bilevel(0, 0, [](Integer, Integer) { return false; });
  auto Dest = Blank(2, 2);
  for (TResampleFilter f : {rfTriangle, rfFastLinear}) ResampleBilevel(Bits.get(), Dest.get(), f);
  // Zero width and height for the shrink as well; the 0x5A fill must survive all three calls.
  ShrinkBilevelToGray(Bits.get(), 0, 0, Dest.get(), 0, 0);
  EXPECT_EQ(Dest->GetScanline(0)[0], 0x5A);
}

namespace {

// A smooth generated picture written to and read from PPM files.
std::unique_ptr<TPxBitmap> SmoothPicture(Integer W, Integer H) {
  // Red and green follow a sine and a cosine, staying within 28 to 228 and 38 to 218, and blue is
  // a ramp. For a 200 x 150 picture, blue tops out at 60 + (199 + 298) / 3 = 225.
  return MakeRGBImage(W, H, [](Integer x, Integer y) {
    return MakeRGB(Byte(128 + 100 * std::sin(x / 20.0)), Byte(128 + 90 * std::cos(y / 16.0)),
                   Byte(60 + (x + 2 * y) / 3));
  });
}

void WritePpm(const std::string& Name, TPxBitmap& B) {
  std::ofstream Out(Name, std::ios::binary);
  // A P6 header gives width, height and maxval 255, followed by raw red, green, blue bytes row by
  // row.
  Out << "P6\n" << B.GetWidth() << " " << B.GetHeight() << "\n255\n";
  for (Integer y = 0; y < B.GetHeight(); ++y)
    for (Integer x = 0; x < B.GetWidth(); ++x) {
      TPxRGBTriple p = RGBAt(B, x, y);
      Out.put(char(p.Red)).put(char(p.Green)).put(char(p.Blue));
    }
}

std::unique_ptr<TPxBitmap> ReadPpm(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  std::string Magic;
  int w = 0, h = 0, Maxval = 0;
  In >> Magic >> w >> h >> Maxval;
  // Skips the single whitespace byte after maxval, which must not be read as pixel data.
  In.get();
  // Returns null for a failed read, a non-P6 magic, a maxval other than 255, or, further down,
  // short pixel data.
  if (!In || Magic != "P6" || Maxval != 255) return nullptr;
  std::vector<char> Px(size_t(w) * size_t(h) * 3);
  In.read(Px.data(), std::streamsize(Px.size()));
  if (!In) return nullptr;
  return MakeRGBImage(w, h, [&](Integer x, Integer y) {
    const char* p = &Px[(size_t(y) * size_t(w) + size_t(x)) * 3];
    return MakeRGB(Byte(p[0]), Byte(p[1]), Byte(p[2]));
  });
}

// Mean absolute channel difference over A's size, so B must be at least as large; 0 means
// identical.
double MeanError(TPxBitmap& A, TPxBitmap& B) {
  double Sum = 0;
  for (Integer y = 0; y < A.GetHeight(); ++y)
    for (Integer x = 0; x < A.GetWidth(); ++x) {
      TPxRGBTriple p = RGBAt(A, x, y), q = RGBAt(B, x, y);
      Sum += std::abs(p.Red - q.Red) + std::abs(p.Green - q.Green) + std::abs(p.Blue - q.Blue);
    }
  return Sum / (3.0 * A.GetWidth() * A.GetHeight());
}

}  // namespace

// Every filter resizes a photograph (ImageMagick's own rose, and a seeded
// plasma texture) to within a mean of one level of ImageMagick's filter of
// the same name, enlarging 3x and reducing 2x: the destination pixels'
// centres fall where the peer puts them.
TEST(PxResample, AgreesWithImageMagick) {
  // The comparison needs ImageMagick's convert program, so the test is skipped when it is absent.
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  TTempFolder Dir;
  const std::string In = Dir.Path() + "/in.ppm", Out = Dir.Path() + "/out.ppm";
  struct {
    TResampleFilter Filter;
    const char* Enlarged;  // the peer's filter of the same name
    const char* Reduced;
  } const Filters[] = {
      {rfTriangle, "Triangle", "Triangle"}, {rfHermite, "Hermite", "Hermite"},
      {rfBell, "Quadratic", "Quadratic"},   {rfBSpline, "Spline", "Spline"},
      {rfLanczos3, "Lanczos", "Lanczos"},   {rfMitchell, "Mitchell", "Mitchell"},
      {rfNearest, "Box", "Box"},            {rfLinear, "Triangle", "Triangle"},
      // Interpolation when enlarging, the average of the pixels covered
      // when reducing.
      {rfFastLinear, "Triangle", "Box"},    {rfBilinear, "Triangle", "Triangle"},
      {rfBicubic, "Catrom", "Catrom"},
  };
  for (const char* Photo : {"rose:", "plasma:fractal"}) {
    // The fixed seed makes the plasma reproducible, and the .ppm ending of In selects the PPM
    // format that ReadPpm expects.
    ASSERT_EQ(ztest::RunProgram({"convert", "-seed", "5", "-size", "160x120", Photo, "-depth", "8",
                                 In})
                  .Status,
              0);
    auto Picture = ReadPpm(In);
    ASSERT_TRUE(Picture);
    for (const double Factor : {3.0, 0.5}) {
      // Sizes truncate: a 160 x 120 picture becomes 480 x 360 or 80 x 60. The ! in Size makes
      // convert produce exactly that size.
      const auto w = Integer(Picture->GetWidth() * Factor);
      const auto h = Integer(Picture->GetHeight() * Factor);
      const std::string Size = std::to_string(w) + "x" + std::to_string(h) + "!";
      for (const auto& f : Filters) {
        const char* Peer = Factor > 1 ? f.Enlarged : f.Reduced;
        ASSERT_EQ(ztest::RunProgram({"convert", In, "-filter", Peer, "-resize", Size, "-depth", "8",
                                     Out})
                      .Status,
                  0);
        auto Theirs = ReadPpm(Out);
        ASSERT_TRUE(Theirs);
        TPxBitmap Ours;
        Ours.Allocate(w, h, pxpk24RGB);
        ResampleBitmap(Picture.get(), &Ours, f.Filter);
        // The threshold is a mean of less than one level per channel.
        EXPECT_LT(MeanError(Ours, *Theirs), 1.0) << Photo << " " << Size << " filter "
                                                 << int(f.Filter) << " against " << Peer;
      }
    }
  }

  // Quarter turns equal the peer's exactly (its positive angles turn
  // clockwise, ours counter-clockwise).
  const Integer w = 200, h = 150;
  WritePpm(In, *SmoothPicture(w, h));
  for (double Angle : {90.0, 180.0, 270.0}) {
    ASSERT_EQ(ztest::RunProgram({"convert", In, "-rotate", std::to_string(int(Angle)), Out}).Status, 0);
    auto Peer = ReadPpm(Out);
    ASSERT_TRUE(Peer);
    auto Ours = SmoothPicture(w, h);
    // The angle is negated because convert turns positive angles clockwise.
    RotateBitmap(Ours.get(), 0, nullptr, {}, TPxRGBTriple{}, -Angle);
    // 90 and 270 degrees swap the sides, so a 200 x 150 picture becomes 150 x 200.
    ASSERT_EQ(Ours->GetWidth(), Peer->GetWidth());
    ASSERT_EQ(Ours->GetHeight(), Peer->GetHeight());
    // Quarter turns must match exactly, with no tolerance.
    EXPECT_EQ(MeanError(*Ours, *Peer), 0.0) << Angle;
  }
}
