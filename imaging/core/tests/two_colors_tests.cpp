// The exact two-colour reduction of the file writers and the whole-row
// inversion.
#include <gtest/gtest.h>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_color_ops.h"
#include "imaging/core/tests/imaging_core_test_support.h"

using namespace imaging;

// ReduceToTwoColors orders the two colours by luminance, so bit 0 means the darker colour whatever
// order the pixels come in. Here red fills columns 0 to 3 yet gets bit 1.
TEST(TwoColors, DarkerColourIsAlwaysBitZero) {
  TTempFolder Folder;
  const TPxRGBTriple Red = MakeRGB(255, 0, 0), Blue = MakeRGB(0, 0, 255);
  // Red is seen first, yet blue (luminance 20 against 54) becomes colour 0.
  auto Image = MakeRGBImage(9, 3, [&](Integer x, Integer) { return x < 4 ? Red : Blue; });
  TPxRGBTriple C0, C1;
  auto Bits = ReduceToTwoColors(Image.get(), C0, C1);
  ASSERT_NE(Bits, nullptr);
  EXPECT_EQ(C0, Blue);
  EXPECT_EQ(C1, Red);
  ASSERT_EQ(Bits->GetPixelFormat(), pxpk1Bit);
  // Each bit must be set exactly where the image is red.
  for (Integer y = 0; y < 3; ++y)
    for (Integer x = 0; x < 9; ++x) EXPECT_EQ(GetRowBit(Bits->GetScanline(y), x), x < 4);
}

TEST(TwoColors, OneOrThreeColoursGiveNothing) {
  TTempFolder Folder;
  TPxRGBTriple C0, C1;
  auto One = MakeRGBImage(4, 4, [](Integer, Integer) { return Grey(7); });
  EXPECT_EQ(ReduceToTwoColors(One.get(), C0, C1), nullptr);
  // Greys 0 and 1 alternate, plus 9 at (3, 3): three colours, so no result.
  auto Three = MakeRGBImage(4, 4, [](Integer x, Integer y) { return Grey(Byte(x == 3 && y == 3 ? 9 : x % 2)); });
  EXPECT_EQ(ReduceToTwoColors(Three.get(), C0, C1), nullptr);
}

TEST(TwoColors, InvertBitmapFlipsEveryByteOfTheRow) {
  TTempFolder Folder;
  TPxBitmap B;
  B.Allocate(3, 2, pxpk1Bit);
  // Fills the whole row length, padding bytes included, so the check covers every byte
  // InvertBitmap touches.
  for (Integer y = 0; y < 2; ++y) std::fill_n(B.GetScanline(y), B.GetRowLength(), Byte(0x0F));
  InvertBitmap(&B);
  for (Integer y = 0; y < 2; ++y)
    for (Integer i = 0; i < B.GetRowLength(); ++i) EXPECT_EQ(B.GetScanline(y)[i], 0xF0);
}
