#include <gtest/gtest.h>

#include <cstring>

#include "imaging/core/px_arith.h"
#include "imaging/core/px_dib.h"
#include "platform/gdi/gdi.h"

using namespace imaging;

TEST(PxDib, AllocationAndRowOrder) {
  TPxDibbitmap dib;
  dib.AllocateDIB(10, 10, 8);
  dib.AllocateDIB(0, 10, 24);
  dib.Allocate(10, 10, pxpk8Gray);
  EXPECT_EQ(dib.GetWidth(), 0);
  EXPECT_EQ(dib.GetBits(), nullptr);
  dib.AllocateDIB(10, 4, 24);
  ASSERT_NE(dib.GetBits(), nullptr);
  EXPECT_EQ(dib.GetRowLength(), 32);
  EXPECT_EQ(dib.GetScanline(0), dib.GetBits() + 3 * 32);  // bottom-up

  TPxWorkBitmap work(10, 4, 24);
  Byte* block = work.GetScanline(3);
  EXPECT_EQ(work.GetScanline(0), block + 3 * 32);
  block[0] = 42;
  work.Allocate(10, 4, 24);
  EXPECT_EQ(work.GetScanline(3), block);
  EXPECT_EQ(block[0], 42);
}

TEST(PxDib, DrawingThroughTheContextReachesTheRows) {
  TPxDibbitmap dib;
  dib.AllocateDIB(8, 4, 24);
  std::memset(dib.GetBits(), 0, size_t(dib.GetRowLength()) * 4);
  RECT r{2, 1, 5, 3};
  HBRUSH brush = CreateSolidBrush(0x0000FF);  // red
  FillRect(dib.GetDC(), &r, brush);
  DeleteObject(brush);
  const Byte* row1 = dib.GetScanline(1);
  EXPECT_EQ(row1[3 * 2 + 2], 255);  // red byte of (2, 1)
  EXPECT_EQ(row1[3 * 5 + 2], 0);
  EXPECT_EQ(dib.GetScanline(0)[3 * 2 + 2], 0);

  // And into an image, in memory and in platform-bitmap storage.
  TPxDibbitmap bits;
  bits.AllocateDIB(12, 3, 1);
  PatBlt(bits.GetDC(), 0, 0, 12, 3, BLACKNESS);
  SetPixel(bits.GetDC(), 9, 2, 0xFFFFFF);
  for (TPxStorageKind place : {iskMemory, iskPlatformBitmap}) {
    TPxBitmap image;
    image.SetLocation(place);
    image.AssignTPxDibbitmap(&bits);
    ASSERT_EQ(image.GetPixelFormat(), pxpk1Bit);
    for (Integer y = 0; y < 3; ++y)
      EXPECT_EQ(std::memcmp(image.GetScanline(y), bits.GetScanline(y), 4), 0) << int(place);
    EXPECT_TRUE(GetRowBit(image.GetScanline(2), 9));
  }
}

TEST(PxDib, DrawDibPutsRowsOnAContext) {
  TPxDibbitmap source, screen;
  source.AllocateDIB(4, 4, 24);
  screen.AllocateDIB(4, 4, 24);
  std::memset(source.GetBits(), 0, size_t(source.GetRowLength()) * 4);
  source.GetScanline(0)[3 * 1 + 1] = 200;  // green at (1, 0)
  HDRAWDIB handle = CallDrawDibOpen();
  // The top-left 2 x 2 of the source, doubled, at (0, 0).
  EXPECT_TRUE(CallDrawDibDraw(handle, screen.GetDC(), 0, 0, 4, 4,
                              &source.GetBitmapInfo()->bmiHeader, source.GetBits(), 0, 0, 2, 2,
                              0));
  EXPECT_EQ(CallDrawDibRealize(handle, screen.GetDC(), 0), 0u);
  EXPECT_TRUE(CallDrawDibClose(handle));
  EXPECT_EQ(screen.GetScanline(0)[3 * 2 + 1], 200);
  EXPECT_EQ(screen.GetScanline(1)[3 * 3 + 1], 200);
  EXPECT_EQ(screen.GetScanline(2)[3 * 2 + 1], 0);
}
