// Icons and cursors: masks, drawing through the mask, copies at other
// sizes, and the standard cursors' pictures and hot spots.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/tests/gdi_test_support.h"

namespace plat {
namespace {

using test::TDibDC;

// A 4x4 icon: red where the mask is clear, the destination where it is set
// (the right column and the bottom row).
struct TTestIcon {
  TTestIcon() {
    const uint8_t maskBits[] = {0x10, 0, 0x10, 0, 0x10, 0, 0xF0, 0};  // rows padded to 16 bits
    Mask = CreateBitmap(4, 4, 1, 1, maskBits);
    std::vector<uint32_t> px(16, 0);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) px[size_t(y * 4 + x)] = 0xFF0000;
    Color = CreateBitmap(4, 4, 1, 32, px.data());
    ICONINFO info{1, 1, 2, Mask, Color};
    Icon = CreateIconIndirect(&info);
  }
  ~TTestIcon() {
    DestroyIcon(Icon);
    DeleteObject(Mask);
    DeleteObject(Color);
  }
  HBITMAP Mask, Color;
  HICON Icon;
};

TEST(Icons, MaskInfoAndDrawing) {
  TTestIcon t;
  ASSERT_NE(t.Icon, nullptr);
  EXPECT_EQ(GetObjectType(t.Icon), 0u);
  EXPECT_FALSE(DeleteObject(t.Icon));  // icons go through DestroyIcon

  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(t.Icon, &info));
  EXPECT_TRUE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 1u);
  EXPECT_EQ(info.yHotspot, 2u);
  ASSERT_NE(info.hbmMask, t.Mask);  // a copy the caller owns
  const std::vector<COLORREF> mask = test::ReadColors(info.hbmMask, 4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(mask[size_t(y * 4 + x)], (x == 3 || y == 3) ? RGB(255, 255, 255) : RGB(0, 0, 0));
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);

  // Drawn at its size and stretched twice as large on blue.
  for (int scale : {1, 2}) {
    TDibDC dc(12, 12);
    dc.Fill(RGB(0, 0, 255));
    SetTextColor(dc.DC, RGB(1, 2, 3));
    ASSERT_TRUE(DrawIconEx(dc.DC, 2, 2, t.Icon, 4 * scale, 4 * scale, 0, nullptr, DI_NORMAL));
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 12; ++x) {
        const int ix = (x - 2) / scale, iy = (y - 2) / scale;
        const bool ink = x >= 2 && y >= 2 && ix < 3 && iy < 3;
        EXPECT_EQ(dc.Color(x, y), ink ? RGB(255, 0, 0) : RGB(0, 0, 255)) << x << "," << y;
      }
    EXPECT_EQ(GetTextColor(dc.DC), RGB(1, 2, 3));  // the DC's colours come back
  }
}

TEST(Icons, CopyImageTo16) {
  TTestIcon t;
  HICON small = static_cast<HICON>(CopyImage(t.Icon, IMAGE_ICON, 16, 16, 0));
  ASSERT_NE(small, nullptr);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(small, &info));
  BITMAP bm{};
  GetObject(info.hbmMask, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 16);
  EXPECT_EQ(bm.bmHeight, 16);
  EXPECT_EQ(info.xHotspot, 4u);
  EXPECT_EQ(info.yHotspot, 8u);
  DeleteObject(info.hbmMask);
  DeleteObject(info.hbmColor);
  TDibDC dc(16, 16);
  dc.Fill(RGB(0, 0, 255));
  DrawIcon(dc.DC, 0, 0, small);
  EXPECT_EQ(dc.Color(11, 11), RGB(255, 0, 0));
  EXPECT_EQ(dc.Color(12, 11), RGB(0, 0, 255));
  EXPECT_TRUE(DestroyIcon(small));
  EXPECT_FALSE(DestroyIcon(small));
  // A copy asked from the resource comes from the icon as made, not from
  // the small copy: a 16-pixel copy of a 2-pixel copy is blurred, a copy
  // from the resource keeps the red square.
  HICON tiny = static_cast<HICON>(CopyImage(t.Icon, IMAGE_ICON, 2, 2, 0));
  for (UINT flags : {UINT(0), LR_COPYFROMRESOURCE}) {
    SCOPED_TRACE(flags);
    HICON again = static_cast<HICON>(CopyImage(tiny, IMAGE_ICON, 16, 16, flags));
    ASSERT_NE(again, nullptr);
    TDibDC back(16, 16);
    back.Fill(RGB(0, 0, 255));
    DrawIcon(back.DC, 0, 0, again);
    EXPECT_EQ(back.Color(11, 11) == RGB(255, 0, 0) && back.Color(12, 11) == RGB(0, 0, 255),
              flags == LR_COPYFROMRESOURCE);
    DestroyIcon(again);
  }
  // The resource outlives the icon it came with.
  EXPECT_TRUE(DestroyIcon(t.Icon));
  t.Icon = static_cast<HICON>(CopyImage(tiny, IMAGE_ICON, 4, 4, LR_COPYFROMRESOURCE));
  ASSERT_NE(t.Icon, nullptr);
  DestroyIcon(tiny);
  // Bitmaps copy too.
  HBITMAP big = static_cast<HBITMAP>(CopyImage(t.Color, IMAGE_BITMAP, 8, 8, 0));
  const std::vector<COLORREF> px = test::ReadColors(big, 8, 8);
  EXPECT_EQ(px[5 * 8 + 5], RGB(255, 0, 0));
  EXPECT_EQ(px[7 * 8 + 7], RGB(0, 0, 0));
  DeleteObject(big);
}

// A 1-bit colour image keeps its two colours in every copy an icon makes
// (its information, a copy at another size, drawing it, a bitmap copy),
// made from bitmaps or from an icon resource; its mask stays monochrome.
TEST(Icons, AOneBitColourImageKeepsItsTwoColours) {
  // Bits 0110 on each row; the mask clears the top-left place.
  const uint8_t colorRows[] = {0x60, 0, 0, 0, 0x60, 0, 0, 0, 0x60, 0, 0, 0, 0x60, 0, 0, 0};
  const uint8_t maskRows[] = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::pair<COLORREF, COLORREF> pairs[] = {{RGB(255, 165, 0), RGB(0, 0, 0)},
                                                 {RGB(0, 0, 255), RGB(255, 255, 0)},
                                                 {RGB(255, 255, 255), RGB(0, 0, 0)},
                                                 {RGB(0, 0, 0), RGB(255, 255, 255)}};
  for (const auto& pair : pairs)
    for (const bool fromResource : {false, true}) {
      const COLORREF first = pair.first, second = pair.second;
      SCOPED_TRACE(std::to_string(first) + "/" + std::to_string(second) +
                   (fromResource ? ", from a resource" : ", from bitmaps"));
      const auto expected = [&](int x) { return x == 1 || x == 2 ? second : first; };
      HICON icon = nullptr;
      test::TInfo info = test::MakeInfo(4, 4, 1, {first, second});
      if (fromResource) {
        // The header (height doubled), the table, the colour rows and the
        // mask rows, bottom up.
        info.Header.biHeight = 8;
        std::vector<BYTE> resource(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD));
        std::memcpy(resource.data(), &info, resource.size());
        resource.insert(resource.end(), std::begin(colorRows), std::end(colorRows));
        for (int y = 3; y >= 0; --y)
          resource.insert(resource.end(), maskRows + 4 * y, maskRows + 4 * y + 4);
        icon = CreateIconFromResourceEx(resource.data(), DWORD(resource.size()), TRUE, 0x30000, 4,
                                        4, 0);
      } else {
        void* bits = nullptr;
        HBITMAP color = CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(color, nullptr);
        std::memcpy(bits, colorRows, sizeof colorRows);
        const uint8_t maskWords[] = {0x80, 0, 0, 0, 0, 0, 0, 0};  // rows padded to 16 bits
        HBITMAP mask = CreateBitmap(4, 4, 1, 1, maskWords);
        ICONINFO parts{TRUE, 0, 0, mask, color};
        icon = CreateIconIndirect(&parts);
        DeleteObject(mask);
        DeleteObject(color);
      }
      ASSERT_NE(icon, nullptr);
      ICONINFO got{};
      ASSERT_TRUE(GetIconInfo(icon, &got));
      const std::vector<COLORREF> colors = test::ReadColors(got.hbmColor, 4, 4);
      for (int i = 0; i < 16; ++i) EXPECT_EQ(colors[size_t(i)], expected(i % 4)) << i;
      BITMAP bm{};
      GetObject(got.hbmMask, sizeof bm, &bm);
      EXPECT_EQ(bm.bmBitsPixel, 1);
      const std::vector<COLORREF> mask = test::ReadColors(got.hbmMask, 4, 4);
      for (int i = 0; i < 16; ++i)
        EXPECT_EQ(mask[size_t(i)], i == 0 ? RGB(255, 255, 255) : RGB(0, 0, 0)) << i;
      // A bitmap copy twice as large.
      HBITMAP big = static_cast<HBITMAP>(CopyImage(got.hbmColor, IMAGE_BITMAP, 8, 8, 0));
      const std::vector<COLORREF> px = test::ReadColors(big, 8, 8);
      for (int i = 0; i < 64; ++i) EXPECT_EQ(px[size_t(i)], expected(i % 8 / 2)) << i;
      DeleteObject(big);
      DeleteObject(got.hbmMask);
      DeleteObject(got.hbmColor);
      // Drawn at its size and twice as large, and a copy twice as large
      // drawn: the colours where the mask is clear.
      HICON copy = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, 8, 8, 0));
      struct TDrawing {
        HICON Icon;
        int Asked, Size;
      };
      for (const TDrawing& d : {TDrawing{icon, 0, 4}, TDrawing{icon, 8, 8}, TDrawing{copy, 0, 8}}) {
        test::TDibDC dc(8, 8);
        dc.Fill(RGB(0, 128, 0));
        ASSERT_TRUE(DrawIconEx(dc.DC, 0, 0, d.Icon, d.Asked, d.Asked, 0, nullptr, DI_NORMAL));
        const int step = d.Size / 4;
        for (int y = 0; y < d.Size; ++y)
          for (int x = 0; x < d.Size; ++x)
            if (x >= step || y >= step) {
              EXPECT_EQ(dc.Color(x, y), expected(x / step)) << x << "," << y << " of " << d.Size;
            }
      }
      DestroyIcon(copy);
      DestroyIcon(icon);
    }
}

TEST(Icons, StandardCursors) {
  struct {
    int id;
    DWORD hotX, hotY;
    COLORREF atHot;
  } const cases[] = {
      {IDC_ARROW, 0, 0, RGB(0, 0, 0)},      {IDC_IBEAM, 3, 8, RGB(0, 0, 0)},
      {IDC_WAIT, 5, 7, RGB(0, 0, 0)},       {IDC_CROSS, 10, 10, RGB(0, 0, 0)},
      {IDC_UPARROW, 5, 0, RGB(0, 0, 0)},    {IDC_SIZEWE, 10, 4, RGB(255, 255, 255)},
      {IDC_SIZENS, 4, 10, RGB(255, 255, 255)}, {IDC_SIZENWSE, 7, 7, RGB(255, 255, 255)},
      {IDC_SIZENESW, 7, 7, RGB(0, 0, 0)},   {IDC_SIZEALL, 10, 10, RGB(255, 255, 255)},
      {IDC_NO, 10, 10, RGB(0, 0, 0)},       {IDC_HAND, 5, 0, RGB(0, 0, 0)},
      {kCursorDrag, 0, 0, RGB(0, 0, 0)},    {kCursorHSplit, 10, 4, RGB(255, 255, 255)},
      {kCursorVSplit, 4, 10, RGB(255, 255, 255)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    HCURSOR cursor = CreateStandardCursor(c.id);
    ASSERT_NE(cursor, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, c.hotX);
    EXPECT_EQ(info.yHotspot, c.hotY);
    EXPECT_EQ(info.hbmColor, nullptr);
    BITMAP bm{};
    GetObject(info.hbmMask, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 32);
    EXPECT_EQ(bm.bmHeight, 64);  // AND and XOR planes
    DeleteObject(info.hbmMask);
    TDibDC dc(32, 32);
    dc.Fill(RGB(0, 128, 0));
    DrawIcon(dc.DC, 0, 0, cursor);
    EXPECT_EQ(dc.Color(int(c.hotX), int(c.hotY)), c.atHot);
    EXPECT_EQ(dc.Color(31, 0), RGB(0, 128, 0));  // the corner is transparent
    EXPECT_TRUE(DestroyCursor(cursor));
  }
  EXPECT_EQ(CreateStandardCursor(12345), nullptr);
}

}  // namespace
}  // namespace plat
