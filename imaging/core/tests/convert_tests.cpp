/*
 * Tests pixel-kind conversion through SetPixelFormat, conversion from and to platform TBitmaps of
 * several formats, and copies between TPxMask and alpha channels. Image builds a bitmap with every
 * row zeroed and row 0 taken from the given bytes; Row reads the first N bytes of a row back for
 * comparison.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/core/px_utils.h"
#include "platform/graphics/bitmap.h"

using namespace imaging;

namespace {

std::unique_ptr<TPxBitmap> Image(TPxPixelKind Kind, Integer W, Integer H, std::vector<Byte> Row0) {
  auto b = std::make_unique<TPxBitmap>();
  b->Allocate(W, H, Kind);
  // Zeroing first makes padding and unlisted pixels 0, so expected bytes depend only on Row0.
  for (Integer y = 0; y < H; ++y) std::memset(b->GetScanline(y), 0, size_t(b->GetRowLength()));
  std::memcpy(b->GetScanline(0), Row0.data(), Row0.size());
  return b;
}

std::vector<Byte> Row(TPxBitmap& B, Integer Y, size_t N) {
  return std::vector<Byte>(B.GetScanline(Y), B.GetScanline(Y) + N);
}

}  // namespace

TEST(PxConvert, KindToKindSpots) {
  struct {
    TPxPixelKind From;
    std::vector<Byte> Pixels;
    TPxPixelKind To;
    std::vector<Byte> Expected;
  } Cases[] = {
      {pxpk24RGB, {255, 255, 255}, pxpk16Gray, {0x00, 0xFF}},  // 65,280
      {pxpk24RGB, {255, 255, 255}, pxpk8Gray, {255}},
      {pxpk8Gray, {128, 128}, pxpk1Bit, {0x80}},  // (0,0) set, (1,0) clear
      {pxpk1Bit, {0x80}, pxpk8Palette, {1, 0}},
      {pxpk16Gray, {0x34, 0x12}, pxpk24RGB, {0x12, 0x12, 0x12}},
      {pxpk8Gray, {7}, pxpk16Gray, {0, 7}},
      {pxpk1Bit, {0x40}, pxpk24RGB, {0, 0, 0, 255, 255, 255}},
      {pxpk24RGB, {30, 20, 10, 0, 0, 0}, pxpk8Palette, {0, 1}},  // an exact palette
  };
  // Each case converts a 2 x 1 image. Examples: white 24-bit becomes 16-bit grey 65,280 (bytes
  // 0x00, 0xFF); 16-bit 0x1234 becomes grey 0x12 in each channel; 8-bit 7 becomes the word 0x0700;
  // and 1-bit 0x40 gives black then white, blue first.
  for (auto& c : Cases) {
    auto b = Image(c.From, 2, 1, c.Pixels);
    b->SetBWDitherMethod(0);
    b->SetPixelFormat(c.To);
    ASSERT_EQ(b->GetPixelFormat(), c.To);
    EXPECT_EQ(Row(*b, 0, c.Expected.size()), c.Expected) << int(c.From) << "->" << int(c.To);
    if (c.To == pxpk8Palette && c.From == pxpk1Bit) {
      EXPECT_EQ(b->GetPaletteEntry(0), MakeRGB(0, 0, 0));
      EXPECT_EQ(b->GetPaletteEntry(1), MakeRGB(255, 255, 255));
    }
    if (c.To == pxpk8Palette && c.From == pxpk24RGB) {
      // Stored bytes 30, 20, 10 are blue, green, red, so palette entry 0 is RGB 10, 20, 30.
      EXPECT_EQ(b->GetPaletteEntry(0), MakeRGB(10, 20, 30));
    }
  }
}

TEST(PxConvert, ThresholdAtTheMeanAndAlphaKept) {
  TPxBitmap b;
  b.Allocate(8, 2, pxpk24RGB);
  b.Fill(clBlack);
  b.FillRect(4, 0, 7, 1, clWhite);
  b.GetAlphaChannel()->Fill(9);
  b.SetPixelFormat(pxpk1Bit);  // method 1 by default: the mean luminance
  // The left four pixels are black and the right four white, so the mean splits row 1 into bits
  // 00001111.
  EXPECT_EQ(b.GetScanline(1)[0], 0x0F);
  ASSERT_TRUE(b.HasAlphaChannel());
  EXPECT_EQ(b.GetAlphaChannel()->GetScanline(1)[7], 9);
  EXPECT_FALSE(b.GetFull());
}

TEST(PxConvert, PlatformStorageStaysInStepWithItsRows) {
  struct {
    TPxPixelKind To;
    TPixelFormat Format;
  } Cases[] = {{pxpk8Gray, pf8bit}, {pxpk1Bit, pf1bit}, {pxpk8Palette, pf8bit}, {pxpk16Gray, pf8bit}};
  for (auto& c : Cases) {
    TBitmap Platform;
    Platform.SetPixelFormat(pf24bit);
    Platform.SetSize(8, 2);
    TPxBitmap b;
    b.AttachTBitmap(&Platform, true);
    b.Fill(clWhite);
    b.SetBWDitherMethod(0);
    // The attached platform bitmap changes format along with the rows, and the row length matches
    // the kind b ends with.
    b.SetPixelFormat(c.To);
    EXPECT_EQ(Platform.GetPixelFormat(), c.Format) << int(c.To);
    EXPECT_EQ(b.GetTBitmap(), &Platform);
    EXPECT_EQ(b.GetRowLength(), BitmapRowLength(8, PxPixelKindBits[b.GetPixelFormat()]));
    EXPECT_EQ(b.GetPixelRGB(1, 1), MakeRGB(255, 255, 255)) << int(c.To);
    EXPECT_EQ(Platform.GetCanvas()->GetPixel(1, 1) & 0xFFFFFF, clWhite) << int(c.To);
  }
}

TEST(PxConvert, PlatformBitmapsOfEveryFormat) {
  struct {
    TPixelFormat Format;
    std::vector<Byte> Row0;
    TPxPixelKind Kind;
    TPxRGBTriple Pixel1;
  } Cases[] = {
      {pf16bit, {0, 0, 0xFF, 0xFF}, pxpk24RGB, MakeRGB(248, 252, 248)},
      {pf15bit, {0, 0, 0x1F, 0x00}, pxpk24RGB, MakeRGB(0, 0, 248)},
      {pf32bit, {0, 0, 0, 0, 1, 2, 3, 4}, pxpk24RGB, MakeRGB(3, 2, 1)},
      {pf4bit, {0x1F}, pxpk8Palette, {}},  // pixel 1 is the low nibble: index 15
      {pf24bit, {0, 0, 0, 9, 8, 7}, pxpk24RGB, MakeRGB(7, 8, 9)},
  };
  // 16-bit 0xFFFF scales to 248, 252, 248 (31 << 3 and 63 << 2). 15-bit 0x001F gives blue 248. The
  // fourth byte of a 32-bit pixel is dropped. 4-bit 0x1F splits into indexes 1 (high nibble) and
  // 15 (low nibble).
  for (auto& c : Cases) {
    TBitmap Platform;
    Platform.SetPixelFormat(c.Format);
    Platform.SetSize(2, 1);
    std::memcpy(Platform.GetScanLine(0), c.Row0.data(), c.Row0.size());
    TPxBitmap b;
    b.Assign(&Platform);
    ASSERT_EQ(b.GetPixelFormat(), c.Kind) << int(c.Format);
    if (c.Kind == pxpk8Palette) {
      EXPECT_EQ(b.GetScanline(0)[0], 1);
      EXPECT_EQ(b.GetScanline(0)[1], 15);
    } else {
      EXPECT_EQ(b.GetPixelRGB(1, 0), c.Pixel1) << int(c.Format);
    }
  }

  // Two colours other than black and white stay colours.
  TBitmap Pair;
  Pair.SetPixelFormat(pf1bit);
  Pair.SetSize(8, 1);
  const TPxRGBTriple Colours[2] = {MakeRGB(255, 0, 0), MakeRGB(0, 0, 255)};
  SetTBitmapPalette(&Pair, Colours, 2);
  static_cast<Byte*>(Pair.GetScanLine(0))[0] = 0x80;
  TPxBitmap b;
  // The set bit selects palette entry 1 (blue) for pixel 0; pixel 1 uses entry 0 (red).
  b.AssignTBitmap(&Pair);
  ASSERT_EQ(b.GetPixelFormat(), pxpk8Palette);
  EXPECT_EQ(b.GetPixelRGB(0, 0), MakeRGB(0, 0, 255));
  EXPECT_EQ(b.GetPixelRGB(1, 0), MakeRGB(255, 0, 0));

  // A device-format bitmap leaves the image as it was.
  TBitmap Device;
  Device.SetSize(3, 3);
  // The bitmap has no pixel format set, so b keeps its previous 8-pixel width.
  b.AssignTBitmap(&Device);
  EXPECT_EQ(b.GetWidth(), 8);
}

TEST(PxConvert, RoundTripThroughAPlatformBitmap) {
  struct {
    TPxPixelKind Kind;
    TPxPixelKind Back;
    TPixelFormat Format;
  } Cases[] = {{pxpk1Bit, pxpk1Bit, pf1bit},
               {pxpk8Palette, pxpk8Palette, pf8bit},
               {pxpk8Gray, pxpk8Palette, pf8bit},
               {pxpk16Gray, pxpk8Palette, pf8bit},
               {pxpk24RGB, pxpk24RGB, pf24bit}};
  // Grey kinds come back as 8-bit palette images, but every pixel keeps its RGB colour.
  for (auto& c : Cases) {
    TPxBitmap b;
    b.Allocate(5, 3, c.Kind);
    for (Integer y = 0; y < 3; ++y)
      for (Integer x = 0; x < b.GetRowLength(); ++x) b.GetScanline(y)[x] = Byte(x * 37 + y * 11);
    for (Integer i = 0; i < b.GetPaletteCount(); ++i)
      b.SetPaletteEntry(i, MakeRGB(Byte(i), Byte(255 - i), Byte(i / 2)));
    TBitmap Platform;
    b.AssignToTBitmap(&Platform);
    EXPECT_EQ(Platform.GetPixelFormat(), c.Format) << int(c.Kind);
    TPxBitmap Back;
    Back.AssignTBitmap(&Platform);
    ASSERT_EQ(Back.GetPixelFormat(), c.Back) << int(c.Kind);
    for (Integer y = 0; y < 3; ++y)
      for (Integer x = 0; x < 5; ++x)
        ASSERT_EQ(Back.GetPixelRGB(x, y), b.GetPixelRGB(x, y)) << int(c.Kind) << " " << x << "," << y;
  }
}

TEST(PxConvert, MasksAndAlphaChannels) {
  TPxBitmap Image;
  Image.Allocate(4, 4, pxpk24RGB);
  TPxBitmap* Alpha = Image.GetAlphaChannel();
  // A nil mask gives a full alpha channel of 255.
  Alpha->CopyFromTPxMask(nullptr);
  EXPECT_TRUE(Alpha->GetFull());
  EXPECT_EQ(Alpha->GetScanline(3)[3], 255);

  TPxMask Mask;
  Mask.Allocate(4, 4, 8);
  Mask.SetPixel(1, 2, 77);
  Alpha->CopyFromTPxMask(&Mask);
  EXPECT_EQ(Alpha->GetPixelFormat(), pxpk8Gray);
  EXPECT_EQ(Alpha->GetScanline(2)[1], 77);
  EXPECT_FALSE(Alpha->GetFull());

  Alpha->Fill(255);
  TPxMask Out;
  Alpha->CopyToTPxMask(&Out);
  EXPECT_EQ(Out.GetBitsPerPixel(), 8);
  EXPECT_TRUE(Out.GetFull());
  EXPECT_EQ(Out.GetPixel(3, 3), 255);
  // Out still holds the previous full mask, because a 24-bit image writes nothing to it.
  Image.CopyToTPxMask(&Out);  // 24-bit: nothing
  EXPECT_TRUE(Out.GetFull());
}
