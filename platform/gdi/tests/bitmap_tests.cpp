// DIB sections, device bitmaps and the DIB transfer functions.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/gdi/internal/dib_desc.h"
#include "platform/gdi/tests/gdi_test_support.h"

namespace plat {
namespace {

using test::MakeInfo;
using test::TDibDC;
using test::TInfo;

// One DIB format to exercise. The stride is the padded row size for a 5-pixel row. The raw values
// are what a pure red or pure green pixel must store: a table index for indexed formats, or the
// masked bits otherwise.
struct TLayoutCase {
  const char* name;
  int bpp;
  DWORD compression;
  DWORD masks[3];
  std::vector<COLORREF> table;
  int stride;         // for width 5
  uint32_t redRaw;    // pure red as stored
  uint32_t greenRaw;  // pure green as stored
};

// For each format and orientation, this builds a 5x3 DIB section, checks what GetObject reports,
// paints two single pixels and then checks every byte of the bits.
TEST(GdiDib, LayoutTable) {
  const std::vector<COLORREF> bw{RGB(0, 0, 0), RGB(255, 0, 0)};
  std::vector<COLORREF> big(200, RGB(9, 9, 9));
  // Every other entry is RGB(9, 9, 9), so entries 150 and 3 are the only exact matches for red and
  // green.
  big[150] = RGB(255, 0, 0);
  big[3] = RGB(0, 255, 0);
  // Expected strides for width 5: 5 bits and 20 bits pad to 4 bytes, 5 bytes to 8, 10 bytes to 12,
  // 15 bytes to 16, and 20 bytes stay 20. At 1 bpp, green is index 0, so its pixel sets no bits.
  const TLayoutCase cases[] = {
      {"1 bpp", 1, BI_RGB, {}, {RGB(0, 255, 0), RGB(255, 0, 0)}, 4, 1, 0},
      {"4 bpp", 4, BI_RGB, {}, {RGB(0, 0, 0), RGB(0, 255, 0), RGB(255, 0, 0)}, 4, 2, 1},
      {"8 bpp, 200 colours", 8, BI_RGB, {}, big, 8, 150, 3},
      {"16 bpp 5-5-5", 16, BI_RGB, {}, {}, 12, 0x7C00, 0x03E0},
      {"16 bpp 5-6-5 fields", 16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, {}, 12, 0xF800, 0x07E0},
      {"24 bpp", 24, BI_RGB, {}, {}, 16, 0xFF0000, 0x00FF00},
      {"32 bpp", 32, BI_RGB, {}, {}, 20, 0xFF0000, 0x00FF00},
      {"32 bpp swapped fields", 32, BI_BITFIELDS, {0xFF, 0xFF00, 0xFF0000}, {}, 20, 0xFF, 0xFF00},
  };
  const int width = 5, height = 3;
  for (const auto& c : cases) {
    for (bool topDown : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (topDown ? ", top-down" : ", bottom-up"));
      // A negative height asks for a top-down DIB.
      TInfo info = MakeInfo(width, topDown ? -height : height, c.bpp, c.table);
      info.Header.biCompression = c.compression;
      // With BI_BITFIELDS, the three masks take the place where the colour table would start.
      if (c.compression == BI_BITFIELDS) std::memcpy(info.Colors, c.masks, sizeof c.masks);
      void* bits = nullptr;
      HDC dc = CreateCompatibleDC(nullptr);
      HBITMAP bmp = CreateDIBSection(dc, info.Get(), DIB_RGB_COLORS, &bits, nullptr, 0);
      ASSERT_NE(bmp, nullptr);
      ASSERT_NE(bits, nullptr);

      DIBSECTION ds{};
      ASSERT_EQ(GetObject(bmp, sizeof ds, &ds), int(sizeof ds));
      EXPECT_EQ(ds.dsBm.bmWidthBytes, c.stride);
      EXPECT_EQ(ds.dsBm.bmBits, bits);
      // bmHeight is always positive, while dsBmih.biHeight keeps the sign given in the request.
      EXPECT_EQ(ds.dsBm.bmHeight, height);
      EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bpp);
      EXPECT_EQ(ds.dsBmih.biSizeImage, DWORD(c.stride * height));
      EXPECT_EQ(ds.dsBmih.biHeight, topDown ? -height : height);
      if (c.compression == BI_BITFIELDS) {
        EXPECT_EQ(std::memcmp(ds.dsBitfields, c.masks, sizeof c.masks), 0);
      }

      // Red at (3, 1) and green at (4, 2), the last pixel before the padding.
      HGDIOBJ old = SelectObject(dc, bmp);
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
      HGDIOBJ oldBrush = SelectObject(dc, red);
      EXPECT_TRUE(PatBlt(dc, 3, 1, 1, 1, PATCOPY));
      SelectObject(dc, green);
      EXPECT_TRUE(PatBlt(dc, 4, 2, 1, 1, PATCOPY));
      SelectObject(dc, oldBrush);

      // Where each pixel must sit in the bits.
      EXPECT_EQ(test::RawPixel(bits, c.stride, height, topDown, c.bpp, 3, 1), c.redRaw);
      EXPECT_EQ(test::RawPixel(bits, c.stride, height, topDown, c.bpp, 4, 2), c.greenRaw);
      int setBits = 0;
      // Padding bytes are counted too. With all bits starting at zero, the total must equal the
      // bits set by the two painted pixels alone.
      for (int i = 0; i < c.stride * height; ++i)
        setBits += std::popcount(static_cast<uint8_t*>(bits)[i]);
      EXPECT_EQ(setBits, std::popcount(c.redRaw) + std::popcount(c.greenRaw))
          << "bits outside the two pixels changed";

      // The DC's original bitmap is selected back before the bitmap and brushes are deleted.
      SelectObject(dc, old);
      DeleteObject(red);
      DeleteObject(green);
      DeleteObject(bmp);
      DeleteDC(dc);
    }
  }
}

TEST(GdiDib, BitsWrittenByCodeShowInTheNextBlit) {
  TDibDC src(3, 2, 24, false);
  TDibDC dst(3, 2);
  // At 24 bpp, the stored bytes are blue, green and red from the lowest address up, so this raw
  // value means red 0x12.
  src.SetRaw(2, 0, 0x123456);  // blue 0x56, green 0x34, red 0x12
  ASSERT_TRUE(BitBlt(dst.DC, 0, 0, 3, 2, src.DC, 0, 0, SRCCOPY));
  // The write made directly into the bits shows in the blit with no further call. Row 1 was never
  // written and stays black.
  EXPECT_EQ(dst.Color(2, 0), RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(dst.Color(2, 1), RGB(0, 0, 0));
}

// Each case spoils one field of an otherwise valid 4x4, 8-bit header. The bits pointer is preset
// to a non-null value to prove that a refused call stores null in it.
TEST(GdiDib, HostileHeadersAreRefused) {
  struct {
    const char* name;
    DWORD size;
    LONG width, height;
    WORD planes, bpp;
    DWORD compression;
    DWORD masks[3];
  } const cases[] = {
      {"short header", 12, 4, 4, 1, 8, BI_RGB, {}},
      {"header larger than any", 0x10000, 4, 4, 1, 8, BI_RGB, {}},
      {"zero width", 40, 0, 4, 1, 8, BI_RGB, {}},
      {"negative width", 40, -4, 4, 1, 8, BI_RGB, {}},
      {"zero height", 40, 4, 0, 1, 8, BI_RGB, {}},
      {"most negative height", 40, 4, INT32_MIN, 1, 8, BI_RGB, {}},
      {"two planes", 40, 4, 4, 2, 8, BI_RGB, {}},
      {"7 bits", 40, 4, 4, 1, 7, BI_RGB, {}},
      {"run-length compressed", 40, 4, 4, 1, 8, BI_RLE8, {}},
      {"fields on 24 bits", 40, 4, 4, 1, 24, BI_BITFIELDS, {0xFF0000, 0xFF00, 0xFF}},
      {"overlapping fields", 40, 4, 4, 1, 32, BI_BITFIELDS, {0xFF00, 0xFF0, 0xFF}},
      {"broken field", 40, 4, 4, 1, 16, BI_BITFIELDS, {0xF00F, 0x0F0, 0x0}},
      {"field beyond the pixel", 40, 4, 4, 1, 16, BI_BITFIELDS, {0xF0000, 0xF0, 0xF}},
      {"absurd size", 40, 0x7FFFFFFF, 0x7FFFFFFF, 1, 8, BI_RGB, {}},
  };
  for (const auto& c : cases) {
    TInfo info = MakeInfo(c.width, c.height, c.bpp);
    info.Header.biSize = c.size;
    info.Header.biPlanes = c.planes;
    info.Header.biCompression = c.compression;
    std::memcpy(info.Colors, c.masks, sizeof c.masks);
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr)
        << c.name;
    EXPECT_EQ(bits, nullptr) << c.name;
  }
  TInfo ok = MakeInfo(4, 4, 8);
  // A colour usage other than the known values is refused even with a good header. A null bits
  // pointer is allowed.
  EXPECT_EQ(CreateDIBSection(nullptr, ok.Get(), 7, nullptr, nullptr, 0), nullptr)
      << "unknown colour usage";
  HBITMAP fine = CreateDIBSection(nullptr, ok.Get(), DIB_RGB_COLORS, nullptr, nullptr, 0);
  EXPECT_NE(fine, nullptr) << "the unspoilt header is fine";
  DeleteObject(fine);
}

// ParseBitmapInfo is given the byte count of the data. A 16-entry table needs the header plus 16
// four-byte RGBQUADs, so one byte short fails. HeaderBytes then counts the header and the table
// together.
TEST(GdiDib, PackedHeadersAreCheckedAgainstTheirData) {
  TInfo info = MakeInfo(4, 2, 8);
  info.Header.biClrUsed = 16;
  const size_t needed = sizeof(BITMAPINFOHEADER) + 16 * sizeof(RGBQUAD);
  EXPECT_FALSE(gdi::ParseBitmapInfo(&info, needed - 1, DIB_RGB_COLORS, nullptr));
  auto desc = gdi::ParseBitmapInfo(&info, needed, DIB_RGB_COLORS, nullptr);
  ASSERT_TRUE(desc);
  EXPECT_EQ(desc->HeaderBytes, int64_t(needed));
  EXPECT_EQ(desc->Layout.Table.size(), 16u);
  info.Header.biClrUsed = 0xFFFFFFFF;
  // A huge biClrUsed is refused rather than read past the buffer.
  EXPECT_FALSE(gdi::ParseBitmapInfo(&info, sizeof info, DIB_RGB_COLORS, nullptr));
  // Palette-index colour tables take two bytes per entry.
  info.Header.biClrUsed = 16;
  // Sixteen entries at two bytes each need only 32 bytes after the header.
  EXPECT_TRUE(gdi::ParseBitmapInfo(&info, sizeof(BITMAPINFOHEADER) + 32, DIB_PAL_COLORS, nullptr));
}

TEST(GdiBitmap, MonochromeFromWordAlignedRows) {
  // 10 pixels per row: two bytes, the first pixel in the highest bit. The
  // unused low bits of each row hold junk that must not matter.
  const uint8_t rows[] = {0x80, 0x40 | 0x3F, 0x55, 0x40, 0xFF, 0xC0 | 0x15};
  // Row 0 reads 1000 0000 01, so pixels 0 and 9 are set. Row 1 is 0x55 then 0x40. Row 2 sets all
  // ten pixels. The low six bits of each second byte are ignored.
  HBITMAP mono = CreateBitmap(10, 3, 1, 1, rows);
  ASSERT_NE(mono, nullptr);
  BITMAP bm;
  ASSERT_EQ(GetObject(mono, sizeof bm, &bm), int(sizeof bm));
  EXPECT_EQ(bm.bmWidthBytes, 2);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // A device bitmap exposes no pointer to its bits.
  EXPECT_EQ(bm.bmBits, nullptr);
  const char* expect[] = {"#........#", ".#.#.#.#.#", "##########"};

  // Onto colour: 0 bits take the text colour, 1 bits the background colour.
  TDibDC dst(10, 3);
  HDC src = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(src, mono);
  SetTextColor(dst.DC, RGB(200, 0, 0));
  SetBkColor(dst.DC, RGB(0, 0, 200));
  ASSERT_TRUE(BitBlt(dst.DC, 0, 0, 10, 3, src, 0, 0, SRCCOPY));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(dst.Color(x, y), expect[y][x] == '#' ? RGB(0, 0, 200) : RGB(200, 0, 0))
          << x << "," << y;
  SelectObject(src, old);
  DeleteDC(src);

  // As a 1-bit DIB the rows come back padded to 32 bits.
  TInfo info = MakeInfo(10, -3, 1);
  uint8_t out[12] = {};
  // Ten 1-bit pixels take two bytes, padded to four, and the junk bits come back cleared. The
  // colour table is filled with black, then white.
  ASSERT_EQ(GetDIBits(dst.DC, mono, 0, 3, out, info.Get(), DIB_RGB_COLORS), 3);
  const uint8_t want[12] = {0x80, 0x40, 0, 0, 0x55, 0x40, 0, 0, 0xFF, 0xC0, 0, 0};
  EXPECT_EQ(std::memcmp(out, want, sizeof want), 0);
  EXPECT_EQ(info.Colors[0].rgbRed, 0);
  EXPECT_EQ(info.Colors[1].rgbRed, 255);
  DeleteObject(mono);
}

// A compatible bitmap takes the bit depth of the DC's current bitmap. A fresh memory DC gives a
// 1-bit bitmap.
TEST(GdiBitmap, CompatibleBitmapsFollowTheDC) {
  struct {
    const char* name;
    int dcBpp;  // 0: a fresh memory DC
    int expectBpp;
  } const cases[] = {{"fresh memory DC", 0, 1}, {"32-bit DIB", 32, 32}, {"8-bit DIB", 8, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TDibDC> dib;
    HDC dc;
    if (c.dcBpp) {
      dib = std::make_unique<TDibDC>(2, 2, c.dcBpp);
      dc = dib->DC;
    } else {
      dc = CreateCompatibleDC(nullptr);
    }
    HBITMAP bmp = CreateCompatibleBitmap(dc, 7, 5);
    BITMAP bm;
    ASSERT_EQ(GetObject(bmp, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, c.expectBpp);
    EXPECT_EQ(bm.bmWidth, 7);
    EXPECT_EQ(bm.bmHeight, 5);
    DeleteObject(bmp);
    if (!c.dcBpp) DeleteDC(dc);
  }
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP empty = CreateCompatibleBitmap(dc, 0, 0);
  BITMAP bm;
  ASSERT_EQ(GetObject(empty, sizeof bm, &bm), int(sizeof bm));
  // The stock bitmap survives DeleteObject: the call succeeds, and the handle is still a bitmap
  // afterwards.
  EXPECT_EQ(bm.bmWidth, 1) << "a zero size gives the 1x1 stock bitmap";
  EXPECT_TRUE(DeleteObject(empty));
  EXPECT_EQ(GetObjectType(empty), OBJ_BITMAP);
  EXPECT_EQ(CreateCompatibleBitmap(dc, -1, 4), nullptr);
  DeleteDC(dc);
}

TEST(GdiBitmap, ColorTableOfTheSelectedDib) {
  TDibDC dib(2, 1, 8, true, {RGB(10, 20, 30), RGB(40, 50, 60), RGB(70, 80, 90)});
  RGBQUAD q[256];
  // GetDIBColorTable returns the number of entries copied, limited by the table size. Starting at
  // 2 copies only entry 2, into q[0]. Starting at 3 copies nothing.
  ASSERT_EQ(GetDIBColorTable(dib.DC, 0, 256, q), 3u);
  EXPECT_EQ(q[1].rgbRed, 40);
  EXPECT_EQ(q[1].rgbGreen, 50);
  EXPECT_EQ(q[1].rgbBlue, 60);
  ASSERT_EQ(GetDIBColorTable(dib.DC, 2, 5, q), 1u);
  EXPECT_EQ(q[0].rgbBlue, 90);
  EXPECT_EQ(GetDIBColorTable(dib.DC, 3, 1, q), 0u);

  // A new table recolours the pixels at once.
  dib.SetRaw(0, 0, 1);
  dib.SetRaw(1, 0, 2);
  RGBQUAD white{255, 255, 255, 0};
  // Replacing entry 1 changes how pixel 0 reads in the next blit, so indexed pixels are resolved
  // through the table at blit time.
  EXPECT_EQ(SetDIBColorTable(dib.DC, 1, 1, &white), 1u);
  TDibDC dst(2, 1);
  BitBlt(dst.DC, 0, 0, 2, 1, dib.DC, 0, 0, SRCCOPY);
  EXPECT_EQ(dst.Color(0, 0), RGB(255, 255, 255));
  EXPECT_EQ(dst.Color(1, 0), RGB(70, 80, 90));

  EXPECT_EQ(GetDIBColorTable(dst.DC, 0, 1, q), 0u) << "32-bit DIBs have no colour table";
  HDC plain = CreateCompatibleDC(nullptr);
  HBITMAP ddb = CreateBitmap(2, 2, 1, 8, nullptr);
  SelectObject(plain, ddb);
  EXPECT_EQ(GetDIBColorTable(plain, 0, 1, q), 0u) << "device bitmaps have none either";
  DeleteDC(plain);
  DeleteObject(ddb);
}

// Pixel (x, y) has red x, green y and blue 50. Distinct rows show whether row order survives each
// transfer.
TEST(GdiBitmap, DibTransfersRoundTrip) {
  // A 3x4 picture, row y pixel x = (x, y, 50): written top-down at 32 bits.
  const int w = 3, h = 4;
  std::vector<uint32_t> pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels.push_back(uint32_t(x << 16 | y << 8 | 50));
  HBITMAP bmp = CreateBitmap(w, h, 1, 32, nullptr);
  TInfo top = MakeInfo(w, -h, 32);
  ASSERT_EQ(SetDIBits(nullptr, bmp, 0, h, pixels.data(), top.Get(), DIB_RGB_COLORS), h);

  // Read back bottom-up at 24 bits: the bottom row comes first.
  TInfo bottom = MakeInfo(w, h, 24);
  // A 3-pixel, 24-bit row is 9 bytes, padded to 12.
  std::vector<uint8_t> rows(12 * h);
  ASSERT_EQ(GetDIBits(nullptr, bmp, 0, h, rows.data(), bottom.Get(), DIB_RGB_COLORS), h);
  EXPECT_EQ(bottom.Header.biSizeImage, DWORD(12 * h));
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &rows[r * 12 + x * 3];
      EXPECT_EQ(p[0], 50);
      // Buffer row r holds picture row h - 1 - r, and the bytes run blue, green, red.
      EXPECT_EQ(p[1], h - 1 - r) << "row " << r;
      EXPECT_EQ(p[2], x);
    }

  // Part of the scan lines: lines 1 and 2 of a bottom-up DIB are picture
  // rows 2 and 1.
  uint32_t two[2 * 3] = {0xAAAAAA, 0xAAAAAA, 0xAAAAAA, 0xBBBBBB, 0xBBBBBB, 0xBBBBBB};
  TInfo up = MakeInfo(w, h, 32);
  ASSERT_EQ(SetDIBits(nullptr, bmp, 1, 2, two, up.Get(), DIB_RGB_COLORS), 2);
  std::vector<uint32_t> back(size_t(w) * h);
  ASSERT_EQ(GetDIBits(nullptr, bmp, 0, h, back.data(), top.Get(), DIB_RGB_COLORS), h);
  EXPECT_EQ(back[0 * w], pixels[0]);
  EXPECT_EQ(back[1 * w], 0xBBBBBBu);
  EXPECT_EQ(back[2 * w], 0xAAAAAAu);
  EXPECT_EQ(back[3 * w], pixels[3 * w]);

  // Asking for the format only.
  TInfo query{};
  query.Header.biSize = sizeof(BITMAPINFOHEADER);
  // With null bits and zero lines, the call only fills the header with the bitmap's own format.
  // For this 32-bit bitmap, biSizeImage is 3 * 4 bytes per row times 4 rows.
  ASSERT_NE(GetDIBits(nullptr, bmp, 0, 0, nullptr, query.Get(), DIB_RGB_COLORS), 0);
  EXPECT_EQ(query.Header.biWidth, w);
  EXPECT_EQ(query.Header.biHeight, h);
  EXPECT_EQ(query.Header.biBitCount, 32);
  EXPECT_EQ(query.Header.biSizeImage, DWORD(12 * h));
  DeleteObject(bmp);
}

TEST(GdiBitmap, ReducingToEightBitsUsesTheHalftoneTable) {
  HBITMAP bmp = CreateBitmap(2, 1, 1, 32, nullptr);
  // Both colours are exact halftone entries: 0xFF0000 is a static colour, and 0x333366 is the cube
  // colour (51, 51, 102).
  uint32_t px[2] = {0xFF0000, 0x333366};
  TInfo in = MakeInfo(2, -1, 32);
  SetDIBits(nullptr, bmp, 0, 1, px, in.Get(), DIB_RGB_COLORS);
  TInfo out = MakeInfo(2, -1, 8);
  uint8_t idx[4] = {};
  // The 8-bit output gets the halftone table in out.Colors. The 2-byte row pads to 4 bytes.
  ASSERT_EQ(GetDIBits(nullptr, bmp, 0, 1, idx, out.Get(), DIB_RGB_COLORS), 1);
  for (int i = 0; i < 2; ++i) {
    const RGBQUAD& q = out.Colors[idx[i]];
    EXPECT_EQ(uint32_t(q.rgbRed << 16 | q.rgbGreen << 8 | q.rgbBlue), px[i]);
  }
  DeleteObject(bmp);
}

}  // namespace
}  // namespace plat
