/*
 * Tests loading bitmaps from the resources registered by the graphics_tests unit.
 * TBitmap::LoadFromResourceName reads a named 8-bit bitmap and raises EResNotFound for an unknown
 * name. CreateMappedRes returns a new bitmap handle in which each key colour is swapped for its
 * replacement. The fixture starts the resource unit before each test and finalizes it afterwards,
 * and PixelOf reads single pixels back through a memory DC.
 */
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
COLORREF PixelOf(HBITMAP Bmp, int x) {
  HDC Dc = CreateCompatibleDC(nullptr);
  // The old object is put back before DeleteDC so the bitmap is left unselected and the caller can
  // still delete it.
  HGDIOBJ Old = SelectObject(Dc, Bmp);
  COLORREF c = GetPixel(Dc, x, 0);
  SelectObject(Dc, Old);
  DeleteDC(Dc);
  return c;
}

}  // namespace

TEST_F(BitmapResources, LoadFromResourceNameReadsTheEmbeddedBitmap) {
  TBitmap Bmp;
  Bmp.LoadFromResourceName(HInstance, "KEYS8");
  EXPECT_EQ(Bmp.GetWidth(), 5);
  EXPECT_EQ(Bmp.GetHeight(), 1);
  EXPECT_EQ(Bmp.GetPixelFormat(), pf8bit);
  // In the 8-bit scan line, byte 3 is pixel 3's palette index.
  EXPECT_EQ(static_cast<const uint8_t*>(Bmp.GetScanLine(0))[3], 3);
  EXPECT_THROW(Bmp.LoadFromResourceName(HInstance, "NoSuchBitmap"), EResNotFound);
  EXPECT_EQ(Bmp.GetWidth(), 5);  // a failed load leaves the bitmap alone
}

TEST_F(BitmapResources, MappedResourceReplacesKeyColours) {
  const std::vector<TColor> Keys = {clWhite, clGray, clSilver};
  const std::vector<TColor> Repl = {clBtnFace, clBtnShadow, TColor(RGB(1, 2, 3))};
  const COLORREF Face = static_cast<COLORREF>(ColorToRGB(clBtnFace));
  const COLORREF Shadow = static_cast<COLORREF>(ColorToRGB(clBtnShadow));
  // Keys[i] is replaced by Repl[i]. The same pixel colours are expected from both the 8-bit and
  // the 24-bit resource.
  for (const char* Name : {"keys8", "keys24"}) {
    SCOPED_TRACE(Name);
    HBITMAP Mapped = CreateMappedRes(HInstance, Name, Keys, Repl);
    ASSERT_NE(Mapped, nullptr);
    EXPECT_EQ(PixelOf(Mapped, 0), Face);
    EXPECT_EQ(PixelOf(Mapped, 1), RGB(0, 0, 0));  // not a key: kept
    EXPECT_EQ(PixelOf(Mapped, 2), Shadow);
    EXPECT_EQ(PixelOf(Mapped, 3), RGB(1, 2, 3));
    EXPECT_EQ(PixelOf(Mapped, 4), RGB(255, 0, 0));
    DeleteObject(Mapped);
  }
  // A missing resource gives a null handle rather than an exception, unlike LoadFromResourceName.
  EXPECT_EQ(CreateMappedRes(HInstance, "missing", Keys, Repl), nullptr);
}
