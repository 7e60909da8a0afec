#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "imaging/core/px_trained_quantizers.h"
#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_color_ops.h"
#include "imaging/core/px_quantizer.h"
#include "imaging/core/tests/imaging_core_test_support.h"
#include "testing/run_program.h"
#include "quantizer_golden.h"

using namespace imaging;

namespace {

// A 24-bit image from a function of (x, y) giving a TPxRGBTriple.
template <class F>
std::unique_ptr<TPxBitmap> MakeImage(Integer W, Integer H, F Colour) {
  auto b = std::make_unique<TPxBitmap>();
  b->Allocate(W, H, pxpk24RGB);
  for (Integer y = 0; y < H; ++y) {
    auto* Row = reinterpret_cast<TPxRGBTriple*>(b->GetScanline(y));
    for (Integer x = 0; x < W; ++x) Row[x] = Colour(x, y);
  }
  return b;
}

// The golden picture: the same formula as the script that made the goldens.
std::unique_ptr<TPxBitmap> GoldenPicture() {
  return MakeImage(coretest::golden::Width, coretest::golden::Height, [](int x, int y) {
    return MakeRGB(Byte((x * 6 + y * 2) % 256), Byte((y * 8 + (x * y) % 17) % 256),
                   Byte((255 - x * 5 + y * 3) % 256));
  });
}

template <size_t N, class TLookup>
void ExpectGolden(TPxBitmap& Image, const TLookup& Lookup, const TPxRGBTriple* Palette,
                  const int (&GoldenPalette)[N][3], const int (&GoldenIndex)[30][40]) {
  for (size_t i = 0; i < N; ++i)
    ASSERT_EQ(Palette[i], MakeRGB(Byte(GoldenPalette[i][0]), Byte(GoldenPalette[i][1]),
                                  Byte(GoldenPalette[i][2])))
        << "entry " << i;
  for (Integer y = 0; y < Image.GetHeight(); ++y)
    for (Integer x = 0; x < Image.GetWidth(); ++x)
      ASSERT_EQ(Lookup(Image.GetPixelRGB(x, y)), GoldenIndex[y][x]) << x << "," << y;
}

}  // namespace

TEST(PxQuantizer, ChoosesTheMethodFromImageAndColourCount) {
  auto Grey = MakeImage(16, 16, [](int x, int y) { return MakeRGB(Byte(x * 16 + y), Byte(x * 16 + y), Byte(x * 16 + y)); });
  auto Many = GoldenPicture();
  auto Five = MakeImage(10, 10, [](int x, int y) { return MakeRGB(Byte((x + y) % 5 * 40), 7, 9); });
  struct {
    TPxBitmap* Image;
    Integer NColors, Method;
    bool Grey, Exact;
    Integer ExpectedMethod;
  } Cases[] = {
      {Grey.get(), 256, 0, true, false, 0},
      {Grey.get(), 255, 0, false, false, 0},  // 256 greys, room for 255: the neural net
      {Many.get(), 127, 0, false, false, 1},
      {Many.get(), 128, 0, false, false, 0},
      {Many.get(), 256, 1, false, false, 0},  // the Method argument is not consulted
      {Five.get(), 5, 0, false, true, 0},
      {Five.get(), 4, 0, false, false, 1},
  };
  for (auto& c : Cases) {
    std::vector<TPxRGBTriple> Palette(256);
    TPxQuantizer q(c.Image, Palette.data(), c.NColors, -1, c.Method);
    EXPECT_EQ(q.GetGrayIdentity(), c.Grey) << c.NColors;
    EXPECT_EQ(q.HasExactPalette(), c.Exact) << c.NColors;
    if (!c.Grey && !c.Exact) {
      EXPECT_EQ(q.GetMethod(), c.ExpectedMethod) << c.NColors;
    }
  }

  std::vector<TPxRGBTriple> Palette(256, MakeRGB(1, 2, 3));
  TPxQuantizer g(Grey.get(), Palette.data(), 256, -1, 0);
  EXPECT_EQ(Palette[200], MakeRGB(200, 200, 200));
  EXPECT_EQ(g.ColorIndex(MakeRGB(77, 77, 77)), 77);
}

TEST(PxQuantizer, ExactPaletteInFirstSeenOrder) {
  auto Five = MakeImage(10, 10, [](int x, int y) { return MakeRGB(Byte((x + 2 * y) % 5 * 40), 7, 9); });
  std::vector<TPxRGBTriple> Palette(256, MakeRGB(1, 2, 3));
  TPxQuantizer q(Five.get(), Palette.data(), 256, -1, 0);
  for (Integer i = 0; i < 5; ++i) EXPECT_EQ(Palette[size_t(i)], MakeRGB(Byte(i * 40), 7, 9));
  EXPECT_EQ(Palette[5], MakeRGB(1, 2, 3));  // beyond the colours found: untouched
  EXPECT_EQ(q.ColorIndex(MakeRGB(120, 7, 9)), 3);
  // A colour the image lacks gets its nearest entry, never -1.
  EXPECT_EQ(q.ColorIndex(MakeRGB(125, 7, 9)), 3);
  EXPECT_EQ(q.ColorIndex(MakeRGB(255, 255, 255)), 4);

  // Not a 24-bit image: nothing is read, every colour maps to 0.
  TPxBitmap Grey8;
  Grey8.Allocate(4, 4, pxpk8Gray);
  TPxQuantizer None(&Grey8, Palette.data(), 16, -1, 0);
  EXPECT_EQ(None.ColorIndex(MakeRGB(9, 9, 9)), 0);
  EXPECT_EQ(Palette[0], MakeRGB(0, 7, 9));
}

// An exact palette of thousands of colours (past the first size of its
// index), each seen twice, finds every colour at its place, and every colour it lacks at the
// nearest entry by the channels' differences, the first of equals, asked
// once or again.
TEST(PxQuantizer, LargeExactPaletteFindsEveryColour) {
  const auto Colour = [](int x, int y) { return MakeRGB(Byte(x * 4), Byte(y * 8), Byte(x + y)); };
  // Each colour twice: the second half of the rows repeats the first.
  auto Many = MakeImage(64, 64, [&](int x, int y) { return Colour(x, y % 32); });
  std::vector<TPxRGBTriple> Palette(2048);
  TPxQuantizer q(Many.get(), Palette.data(), 2048, -1, 0);
  ASSERT_TRUE(q.HasExactPalette());
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(q.ColorIndex(Colour(x, y)), y * 64 + x) << x << "," << y;
  std::mt19937 Random(7);
  for (int i = 0; i < 2000; ++i) {
    const TPxRGBTriple Missing =
        MakeRGB(Byte(Random() % 256), Byte(Random() % 256 | 1), Byte(Random() % 256));
    Integer Nearest = 0, Best = INT32_MAX;
    for (Integer k = 0; k < 2048; ++k) {
      const TPxRGBTriple& p = Palette[size_t(k)];
      const Integer d = std::abs(p.Red - Missing.Red) + std::abs(p.Green - Missing.Green) +
                        std::abs(p.Blue - Missing.Blue);
      if (d < Best) {
        Best = d;
        Nearest = k;
      }
    }
    ASSERT_EQ(q.ColorIndex(Missing), Nearest) << i;
    ASSERT_EQ(q.ColorIndex(Missing), Nearest) << i;
  }
}

TEST(PxQuantizer, VarianceQuantizerBoxes) {
  // One colour: one box, components cut to multiples of 8.
  auto One = MakeImage(8, 8, [](int, int) { return MakeRGB(100, 13, 255); });
  TPxRGBTriple Palette[16] = {};
  TVarianceQuantizer Single(One.get(), Palette, 16);
  EXPECT_EQ(Single.GetBoxCount(), 1);
  EXPECT_EQ(Palette[0], MakeRGB(96, 8, 248));

  // A spread in blue alone is cut along blue.
  auto Blues = MakeImage(64, 1, [](int x, int) { return MakeRGB(40, 40, Byte(x * 4)); });
  TVarianceQuantizer Split(Blues.get(), Palette, 2);
  ASSERT_EQ(Split.GetBoxCount(), 2);
  const auto& a = Split.GetBox(0);
  const auto& b = Split.GetBox(1);
  EXPECT_EQ(a.Lo[0], b.Lo[0]);
  EXPECT_EQ(a.Lo[1], b.Lo[1]);
  EXPECT_EQ(a.Hi[2], b.Lo[2]);
  // Absent colours go to 0; colours differing below bit 3 share a cell.
  EXPECT_EQ(Split.ColorIndex(MakeRGB(200, 0, 0)), 0);
  EXPECT_EQ(Split.ColorIndex(MakeRGB(40, 40, 250)), Split.ColorIndex(MakeRGB(47, 47, 248)));

  // Many colours, few boxes.
  auto Many = MakeImage(40, 25, [](int x, int y) { return MakeRGB(Byte(x * 6), Byte(y * 10), Byte(x * y)); });
  TVarianceQuantizer Sixteen(Many.get(), Palette, 16);
  EXPECT_LE(Sixteen.GetBoxCount(), 16);
  EXPECT_GT(Sixteen.GetBoxCount(), 8);
}

// The two trained quantisers that choose the first palette.
TEST(PxQuantizer, GoldenPalettesAndIndexes) {
  auto Image = GoldenPicture();
  {
    TPxRGBTriple Palette[256] = {};
    TVarianceQuantizer q(Image.get(), Palette, 16);
    ExpectGolden(*Image, [&](const TPxRGBTriple& c) { return q.ColorIndex(c); }, Palette,
                 coretest::golden::Variance16Palette, coretest::golden::Variance16Index);
  }
  for (const auto& [Colours, Quality] : {std::pair{256, -1}, std::pair{128, 50}}) {
    TPxRGBTriple Palette[256] = {};
    TNeuralNet Net(Image.get(), Quality, Colours);
    Net.Learn();
    Net.Unbias();
    Net.WritePalette(Palette);
    Net.BuildIndex();
    const auto Lookup = [&](const TPxRGBTriple& c) { return Net.Search(c.Blue, c.Green, c.Red); };
    if (Colours == 256)
      ExpectGolden(*Image, Lookup, Palette, coretest::golden::Neural256Palette,
                   coretest::golden::Neural256Index);
    else
      ExpectGolden(*Image, Lookup, Palette, coretest::golden::Neural128Palette,
                   coretest::golden::Neural128Index);
  }
}

// The palette a trained quantiser chose is refined, and every colour then
// takes its nearest entry: no entry is closer to any pixel than the one
// its index names.
TEST(PxQuantizer, TrainedPalettesGiveTheNearestEntry) {
  auto Image = GoldenPicture();
  for (const Integer Colours : {16, 200}) {
    TPxRGBTriple Palette[256] = {};
    TPxQuantizer q(Image.get(), Palette, Colours, -1, 0);
    ASSERT_FALSE(q.HasExactPalette());
    for (Integer y = 0; y < Image->GetHeight(); ++y)
      for (Integer x = 0; x < Image->GetWidth(); ++x) {
        const TPxRGBTriple c = Image->GetPixelRGB(x, y);
        const auto Distance = [&](const TPxRGBTriple& p) {
          return (p.Red - c.Red) * (p.Red - c.Red) + (p.Green - c.Green) * (p.Green - c.Green) +
                 (p.Blue - c.Blue) * (p.Blue - c.Blue);
        };
        const Integer Index = q.ColorIndex(c);
        ASSERT_GE(Index, 0);
        ASSERT_LT(Index, Colours);
        for (Integer k = 0; k < Colours; ++k)
          ASSERT_LE(Distance(Palette[Index]), Distance(Palette[k])) << x << "," << y;
        // Asked again (through the cache), the same answer.
        ASSERT_EQ(q.ColorIndex(c), Index);
      }
  }
}

TEST(PxQuantizer, NeuralNetSamplingAndLookup) {
  struct {
    int64_t Pixels;
    Integer Quality, Factor;
  } Factors[] = {{1999, -1, 1},  {2000, -1, 2},  {10000, -1, 3}, {307200, -1, 29},
                 {400000, -1, 30}, {100, 100, 1}, {100, 50, 15},  {100, 0, 30},
                 {100, 200, 1},  {100, -7, 30}};  // out of range: clamped, never below 1
  for (auto& f : Factors)
    EXPECT_EQ(TNeuralNet::SampleFactor(f.Pixels, f.Quality), f.Factor)
        << f.Pixels << " q" << f.Quality;

  struct {
    int64_t Length;
    Integer Step;
  } Steps[] = {{3 * 1000, 499}, {499 * 3, 491}, {499 * 491 * 3, 487}, {499LL * 491 * 487 * 3, 503}};
  for (auto& s : Steps) EXPECT_EQ(TNeuralNet::PrimeStep(s.Length), s.Step) << s.Length;

  // The network's own factor leaves each neuron enough samples: 2000
  // pixels at 256 colours are all trained on, and a 640 x 480 picture at
  // 256 colours is sampled every tenth pixel, not every 29th; at 16 colours
  // the pixel count's factor stands.
  struct {
    int Width, Height;
    Integer Colours, Factor;
  } const Networks[] = {{50, 40, 256, 1}, {640, 480, 256, 10}, {640, 480, 16, 29}};
  for (const auto& n : Networks) {
    auto Blank = MakeImage(n.Width, n.Height, [](int, int) { return MakeRGB(0, 0, 0); });
    EXPECT_EQ(TNeuralNet(Blank.get(), -1, n.Colours).GetSampleFactor(), n.Factor)
        << n.Width << "x" << n.Height << " at " << n.Colours;
  }

  auto Image = MakeImage(50, 40, [](int x, int y) { return MakeRGB(Byte(x * 5), Byte(y * 6), Byte(x * y)); });
  TNeuralNet Net(Image.get(), -1, 256);
  for (Integer i = 0; i < 256; ++i) {
    EXPECT_EQ(Net.GetNetwork()[size_t(i)].Green, i * 16);
  }
  Net.Learn();
  Net.Unbias();
  TPxRGBTriple Palette[256];
  Net.WritePalette(Palette);
  Net.BuildIndex();
  // Every colour gets an index, and palette entries map to themselves or to
  // an entry of the same colour after the green sort.
  for (Integer v = 0; v < 256; v += 15) {
    Integer i = Net.Search(Byte(v), Byte(255 - v), Byte(v / 2));
    EXPECT_GE(i, 0);
    EXPECT_LT(i, 256);
  }
  for (Integer i = 0; i < 256; ++i) {
    const TPxRGBTriple& p = Palette[i];
    EXPECT_EQ(Palette[Net.Search(p.Blue, p.Green, p.Red)], p) << i;
  }
}

TEST(PxQuantizer, ConvertPixelRowTable) {
  auto Image = MakeImage(3, 1, [](int x, int) { return MakeRGB(Byte(x * 100), 0, 0); });
  std::vector<TPxRGBTriple> Palette(256);
  TPxQuantizer q(Image.get(), Palette.data(), 16, -1, 0);  // exact: indexes 0, 1, 2
  const Byte Rgb3[9] = {0, 0, 0, 0, 0, 100, 0, 0, 200};
  const TPxRGBTriple Bw[2] = {MakeRGB(0, 0, 0), MakeRGB(255, 255, 255)};
  const Byte Bits10[2] = {0xA0, 0x40};  // pixels 0, 2 and 9 set
  struct {
    const Byte* Src;
    Integer SrcBits, Count, DstBits, Result;
    std::vector<Byte> Expected;
  } Cases[] = {
      {Rgb3, 24, 3, 8, 3, {0, 1, 2}},
      {Rgb3, 24, 3, 4, 2, {0x01, 0x20}},  // third index in a high nibble
      {Bits10, 1, 10, 24, 30, {255, 255, 255, 0, 0, 0, 255, 255, 255}},
      {Bits10, 1, 10, 8, 10, {1, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
      {Bits10, 1, 10, 4, 5, {0x10, 0x10, 0x00, 0x00, 0x01}},
      {Rgb3, 16, 3, 8, 3, {0xEE, 0xEE, 0xEE}},  // unsupported: nothing written
  };
  for (auto& c : Cases) {
    std::vector<Byte> Dst(40, 0);
    if (c.SrcBits == 16) std::fill(Dst.begin(), Dst.end(), 0xEE);
    EXPECT_EQ(ConvertPixelRow(c.Src, Dst.data(), c.SrcBits, &q, Bw, c.Count, c.DstBits), c.Result)
        << c.SrcBits << "->" << c.DstBits;
    EXPECT_EQ(std::vector<Byte>(Dst.begin(), Dst.begin() + c.Expected.size()), c.Expected)
        << c.SrcBits << "->" << c.DstBits;
  }
  const Byte Ones[3] = {1, 0, 1};
  Byte Packed = 0xFF;
  EXPECT_EQ(ConvertPixelRow(Ones, &Packed, 8, &q, Bw, 3, 1), 1);
  EXPECT_EQ(Packed, 0xA0);
}


namespace {

std::unique_ptr<TPxBitmap> ReadP6(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  std::string Magic;
  int w = 0, h = 0, Maxval = 0;
  In >> Magic >> w >> h >> Maxval;
  In.get();
  std::vector<char> Px(size_t(std::max(w, 0)) * size_t(std::max(h, 0)) * 3);
  In.read(Px.data(), std::streamsize(Px.size()));
  if (!In || Magic != "P6" || Maxval != 255) return nullptr;
  return MakeImage(w, h, [&](int x, int y) {
    const char* p = &Px[(size_t(y) * size_t(w) + size_t(x)) * 3];
    return MakeRGB(Byte(p[0]), Byte(p[1]), Byte(p[2]));
  });
}

void WriteP6(const std::string& Name, TPxBitmap& B) {
  std::ofstream Out(Name, std::ios::binary);
  Out << "P6\n" << B.GetWidth() << " " << B.GetHeight() << "\n255\n";
  for (Integer y = 0; y < B.GetHeight(); ++y)
    for (Integer x = 0; x < B.GetWidth(); ++x) {
      const TPxRGBTriple p = B.GetPixelRGB(x, y);
      Out.put(char(p.Red)).put(char(p.Green)).put(char(p.Blue));
    }
}

double Psnr(TPxBitmap& A, TPxBitmap& B) {
  double Sum = 0;
  for (Integer y = 0; y < A.GetHeight(); ++y)
    for (Integer x = 0; x < A.GetWidth(); ++x) {
      const TPxRGBTriple p = A.GetPixelRGB(x, y), q = B.GetPixelRGB(x, y);
      for (const int d : {p.Red - q.Red, p.Green - q.Green, p.Blue - q.Blue}) Sum += double(d) * d;
    }
  return 10 * std::log10(255.0 * 255.0 * 3 * A.GetWidth() * A.GetHeight() / Sum);
}

// A sky of smooth gradients over ground with detail, with a little sensor
// noise.
std::unique_ptr<TPxBitmap> SkyPicture() {
  std::mt19937 Rng(7);
  std::normal_distribution<double> Noise(0, 3);
  return MakeImage(640, 480, [&](int x, int y) {
    const double Fx = x / 640.0, Fy = y / 480.0;
    double r = 40 + 150 * Fy + 30 * Fx, g = 90 + 120 * Fy, b = 230 - 60 * Fy + 20 * std::sin(Fx * 6);
    if (y > 336) {
      r = 70 + 60 * Fx;
      g = 110 + 40 * std::sin(Fx * 20 + y / 7.0);
      b = 40 + 20 * std::cos(x / 5.0);
    }
    const auto c = [&](double v) { return Byte(std::clamp(v + Noise(Rng), 0.0, 255.0)); };
    return MakeRGB(c(r), c(g), c(b));
  });
}

}  // namespace

// Photographs reduced to 256, 64 and 16 colours lose no more than
// ImageMagick's reduction (without dithering) loses: a sky with detail, a
// natural texture and ImageMagick's own photograph.
TEST(PxQuantizer, PhotographsKeepAsMuchAsImageMagickKeeps) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  TTempFolder Dir;
  const std::string Out = Dir.Path() + "/out.ppm";
  WriteP6(Dir.Path() + "/sky.ppm", *SkyPicture());
  ASSERT_EQ(ztest::RunProgram({"convert", "-seed", "3", "-size", "640x480", "plasma:fractal",
                               "-depth", "8", Dir.Path() + "/texture.ppm"})
                .Status,
            0);
  ASSERT_EQ(ztest::RunProgram({"convert", "rose:", "-resize", "400%", "-depth", "8",
                               Dir.Path() + "/photo.ppm"})
                .Status,
            0);
  for (const char* Name : {"sky", "texture", "photo"}) {
    const std::string Source = Dir.Path() + "/" + Name + ".ppm";
    auto Original = ReadP6(Source);
    ASSERT_NE(Original, nullptr);
    for (const Integer Colours : {256, 64, 16}) {
      ASSERT_EQ(ztest::RunProgram({"convert", Source, "-dither", "None", "-colors",
                                   std::to_string(Colours), Out})
                    .Status,
                0);
      auto Theirs = ReadP6(Out);
      ASSERT_NE(Theirs, nullptr);
      TPxBitmap Ours;
      Ours.Assign(Original.get());
      QuantizeBitmap(&Ours, Colours, nullptr, {}, nullptr);
      EXPECT_GE(Psnr(*Original, Ours), Psnr(*Original, *Theirs)) << Name << " " << Colours;
    }
  }
}
