#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/units.h"

using namespace plat;

PLAT_DECLARE_RESOURCES(graphics_tests)

namespace {

class BitmapResources : public ::testing::Test {
 protected:
  void SetUp() override { InitializeUnit(res::ResourcesUnit_graphics_tests()); }
  void TearDown() override { FinalizeUnit(res::ResourcesUnit_graphics_tests()); }
};

// The colour of pixel (x, 0) of a bitmap object, read through a memory DC.
COLORREF PixelOf(HBITMAP bmp, int x) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  COLORREF c = GetPixel(dc, x, 0);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

}  // namespace

TEST_F(BitmapResources, LoadFromResourceNameReadsTheEmbeddedBitmap) {
  TBitmap bmp;
  bmp.LoadFromResourceName(HInstance, "KEYS8");
  EXPECT_EQ(bmp.GetWidth(), 5);
  EXPECT_EQ(bmp.GetHeight(), 1);
  EXPECT_EQ(bmp.GetPixelFormat(), pf8bit);
  EXPECT_EQ(static_cast<const uint8_t*>(bmp.GetScanLine(0))[3], 3);
  EXPECT_THROW(bmp.LoadFromResourceName(HInstance, "NoSuchBitmap"), EResNotFound);
  EXPECT_EQ(bmp.GetWidth(), 5);  // a failed load leaves the bitmap alone
}

TEST_F(BitmapResources, MappedResourceReplacesKeyColours) {
  const std::vector<TColor> keys = {clWhite, clGray, clSilver};
  const std::vector<TColor> repl = {clBtnFace, clBtnShadow, TColor(RGB(1, 2, 3))};
  const COLORREF face = static_cast<COLORREF>(ColorToRGB(clBtnFace));
  const COLORREF shadow = static_cast<COLORREF>(ColorToRGB(clBtnShadow));
  for (const char* name : {"keys8", "keys24"}) {
    SCOPED_TRACE(name);
    HBITMAP mapped = CreateMappedRes(HInstance, name, keys, repl);
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(PixelOf(mapped, 0), face);
    EXPECT_EQ(PixelOf(mapped, 1), RGB(0, 0, 0));  // not a key: kept
    EXPECT_EQ(PixelOf(mapped, 2), shadow);
    EXPECT_EQ(PixelOf(mapped, 3), RGB(1, 2, 3));
    EXPECT_EQ(PixelOf(mapped, 4), RGB(255, 0, 0));
    DeleteObject(mapped);
  }
  EXPECT_EQ(CreateMappedRes(HInstance, "missing", keys, repl), nullptr);
}
