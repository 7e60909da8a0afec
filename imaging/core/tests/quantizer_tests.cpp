#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imaging/core/px_trained_quantizers.h"
#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_quantizer.h"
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

template <size_t N>
void ExpectGolden(TPxBitmap& Image, const TPxQuantizer& Q, const TPxRGBTriple* Palette,
                  const int (&GoldenPalette)[N][3], const int (&GoldenIndex)[30][40]) {
  for (size_t i = 0; i < N; ++i)
    ASSERT_EQ(Palette[i], MakeRGB(Byte(GoldenPalette[i][0]), Byte(GoldenPalette[i][1]),
                                  Byte(GoldenPalette[i][2])))
        << "entry " << i;
  for (Integer y = 0; y < Image.GetHeight(); ++y)
    for (Integer x = 0; x < Image.GetWidth(); ++x)
      ASSERT_EQ(Q.ColorIndex(Image.GetPixelRGB(x, y)), GoldenIndex[y][x]) << x << "," << y;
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
    if (!c.Grey && !c.Exact) EXPECT_EQ(q.GetMethod(), c.ExpectedMethod) << c.NColors;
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

TEST(PxQuantizer, GoldenPalettesAndIndexes) {
  auto Image = GoldenPicture();
  {
    TPxRGBTriple Palette[256] = {};
    TPxQuantizer q(Image.get(), Palette, 16, -1, 0);
    ASSERT_EQ(q.GetMethod(), 1);
    ExpectGolden(*Image, q, Palette, coretest::golden::Variance16Palette,
                 coretest::golden::Variance16Index);
  }
  {
    TPxRGBTriple Palette[256] = {};
    TPxQuantizer q(Image.get(), Palette, 256, -1, 0);
    ASSERT_FALSE(q.HasExactPalette());
    ExpectGolden(*Image, q, Palette, coretest::golden::Neural256Palette,
                 coretest::golden::Neural256Index);
  }
  {
    TPxRGBTriple Palette[256] = {};
    TPxQuantizer q(Image.get(), Palette, 128, 50, 0);
    ExpectGolden(*Image, q, Palette, coretest::golden::Neural128Palette,
                 coretest::golden::Neural128Index);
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

  auto Image = MakeImage(50, 40, [](int x, int y) { return MakeRGB(Byte(x * 5), Byte(y * 6), Byte(x * y)); });
  TNeuralNet Net(Image.get(), -1, 256);
  EXPECT_EQ(Net.GetSampleFactor(), 2);  // 2000 pixels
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
