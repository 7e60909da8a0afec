/*
 * Checks the device-independent bitmap wrapper: how allocation treats a zero size and lays rows
 * out bottom-up, that drawing through its device context lands in its rows and copies into an
 * image in both storage places, and that the DrawDib wrappers stretch part of a source onto a
 * context. Each test writes through GDI calls or raw bytes and reads the result back by scanline.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_dib.h"
#include "platform/gdi/gdi.h"

using namespace imaging;

TEST(PxDib, AllocationAndRowOrder) {
  TPxDibbitmap Dib;
  Dib.AllocateDIB(10, 10, 8);
  Dib.AllocateDIB(0, 10, 24);
  Dib.Allocate(10, 10, pxpk8Gray);
  // After the zero-width call, the pixel-kind Allocate is expected to leave the bitmap without
  // width or bits.
  EXPECT_EQ(Dib.GetWidth(), 0);
  EXPECT_EQ(Dib.GetBits(), nullptr);
  Dib.AllocateDIB(10, 4, 24);
  ASSERT_NE(Dib.GetBits(), nullptr);
  // A 24-bit row of 10 pixels is 30 bytes, rounded up to a multiple of 4, giving 32.
  EXPECT_EQ(Dib.GetRowLength(), 32);
  EXPECT_EQ(Dib.GetScanline(0), Dib.GetBits() + 3 * 32);  // bottom-up

  TPxWorkBitmap Work(10, 4, 24);
  Byte* Block = Work.GetScanline(3);
  EXPECT_EQ(Work.GetScanline(0), Block + 3 * 32);
  Block[0] = 42;
  Work.Allocate(10, 4, 24);
  // Reallocating at the same size is expected to keep the same block and what was written into it.
  EXPECT_EQ(Work.GetScanline(3), Block);
  EXPECT_EQ(Block[0], 42);
}

TEST(PxDib, DrawingThroughTheContextReachesTheRows) {
  TPxDibbitmap Dib;
  Dib.AllocateDIB(8, 4, 24);
  std::memset(Dib.GetBits(), 0, size_t(Dib.GetRowLength()) * 4);
  RECT r{2, 1, 5, 3};
  HBRUSH Brush = CreateSolidBrush(0x0000FF);  // red
  FillRect(Dib.GetDC(), &r, Brush);
  DeleteObject(Brush);
  const Byte* Row1 = Dib.GetScanline(1);
  // Rows hold blue, green, red, so the red byte of pixel x is at 3x + 2. The fill covers columns 2
  // to 4 of rows 1 and 2, so column 5 and row 0 stay 0.
  EXPECT_EQ(Row1[3 * 2 + 2], 255);  // red byte of (2, 1)
  EXPECT_EQ(Row1[3 * 5 + 2], 0);
  EXPECT_EQ(Dib.GetScanline(0)[3 * 2 + 2], 0);

  // And into an image, in memory and in platform-bitmap storage.
  TPxDibbitmap Bits;
  // Twelve 1-bit pixels take 2 bytes, padded to a 4-byte row, which is the width the row
  // comparison below covers.
  Bits.AllocateDIB(12, 3, 1);
  PatBlt(Bits.GetDC(), 0, 0, 12, 3, BLACKNESS);
  SetPixel(Bits.GetDC(), 9, 2, 0xFFFFFF);
  for (TPxStorageKind Place : {iskMemory, iskPlatformBitmap}) {
    TPxBitmap Image;
    Image.SetLocation(Place);
    Image.AssignTPxDibbitmap(&Bits);
    ASSERT_EQ(Image.GetPixelFormat(), pxpk1Bit);
    for (Integer y = 0; y < 3; ++y)
      EXPECT_EQ(std::memcmp(Image.GetScanline(y), Bits.GetScanline(y), 4), 0) << int(Place);
    EXPECT_TRUE(GetRowBit(Image.GetScanline(2), 9));
  }
}

TEST(PxDib, DrawDibPutsRowsOnAContext) {
  TPxDibbitmap Source, Screen;
  Source.AllocateDIB(4, 4, 24);
  Screen.AllocateDIB(4, 4, 24);
  std::memset(Source.GetBits(), 0, size_t(Source.GetRowLength()) * 4);
  Source.GetScanline(0)[3 * 1 + 1] = 200;  // green at (1, 0)
  HDRAWDIB Handle = CallDrawDibOpen();
  // The top-left 2 x 2 of the source, doubled, at (0, 0).
  EXPECT_TRUE(CallDrawDibDraw(Handle, Screen.GetDC(), 0, 0, 4, 4,
                              &Source.GetBitmapInfo()->bmiHeader, Source.GetBits(), 0, 0, 2, 2,
                              0));
  EXPECT_EQ(CallDrawDibRealize(Handle, Screen.GetDC(), 0), 0u);
  EXPECT_TRUE(CallDrawDibClose(Handle));
  // Source pixel (1, 0) doubles to columns 2 and 3 of rows 0 and 1. Row 2 comes from source row 1,
  // which is all zero.
  EXPECT_EQ(Screen.GetScanline(0)[3 * 2 + 1], 200);
  EXPECT_EQ(Screen.GetScanline(1)[3 * 3 + 1], 200);
  EXPECT_EQ(Screen.GetScanline(2)[3 * 2 + 1], 0);
}
