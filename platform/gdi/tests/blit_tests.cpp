// Raster operations, the monochrome conversion rule and every blit.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "platform/gdi/gdi.h"
#include "platform/gdi/internal/dc.h"
#include "platform/gdi/tests/gdi_test_support.h"

namespace plat {
namespace {

using test::MakeInfo;
using test::TDibDC;
using test::TInfo;

// The operation's result computed bit by bit from its code.
uint32_t Reference(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
  // Bit n of the result is the code's bit at index P*4 + S*2 + D, where P, S and D are bit n of
  // each operand. For SRCCOPY (0xCC) with P 1, S 0 and D 1, the index is 5, and bit 5 of 0xCC is
  // 0, which is the source bit.
  uint32_t r = 0;
  for (int bit = 0; bit < 32; ++bit) {
    int index = int((p >> bit) & 1) << 2 | int((s >> bit) & 1) << 1 | int((d >> bit) & 1);
    r |= uint32_t((rop >> index) & 1) << bit;
  }
  return r;
}

// Each of the 256 codes runs twice, once per brush, on a 32-bit pair of DCs and on a second pair
// checked only on bit 0. Every pixel is compared with Reference.
TEST(GdiRop, All256OperationsFollowTheirTruthTables) {
  const int w = 8, h = 4;
  // A fixed seed draws the same pixels on every run, so a failure repeats.
  std::mt19937 rng(20240607);
  std::vector<uint32_t> s(w * h), d(w * h);
  for (auto& v : s) v = rng();
  for (auto& v : d) v = rng();
  // A brush and its complement give every pattern bit both values.
  const COLORREF colors[2] = {RGB(0x5A, 0xC3, 0x0F), RGB(0xA5, 0x3C, 0xF0)};

  TDibDC src(w, h), dst(w, h);
  // The m-named pair takes black and white stock brushes, so its pattern bit is monoP and only the
  // low bit of each pixel is compared.
  TDibDC msrc(w, h, 1), mdst(w, h, 1);
  for (COLORREF color : colors) {
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ old = SelectObject(dst.DC, brush);
    // The first colour goes with the black stock brush and its complement with white, matching
    // monoP 0 and 1.
    HGDIOBJ oldMono =
        SelectObject(mdst.DC, GetStockObject(color == colors[0] ? BLACK_BRUSH : WHITE_BRUSH));
    // The brush as a raw 0x00RRGGBB value, the form Raw returns for these DCs, so its top byte is
    // 0 in Reference.
    const uint32_t p =
        (uint32_t(GetRValue(color)) << 16) | (GetGValue(color) << 8) | GetBValue(color);
    const uint32_t monoP = color == colors[0] ? 0 : 1;
    for (int rop = 0; rop < 256; ++rop) {
      // Source and destination are reloaded before each code, because the previous BitBlt
      // overwrote the destination.
      for (int i = 0; i < w * h; ++i) {
        src.SetRaw(i % w, i / w, s[i]);
        dst.SetRaw(i % w, i / w, d[i]);
        // Different shifts give the mono source and destination unrelated low bits. The check
        // below keeps only bit 0 with & 1.
        msrc.SetRaw(i % w, i / w, s[i] >> 7);
        mdst.SetRaw(i % w, i / w, d[i] >> 3);
      }
      // The ternary code sits in bits 16 to 23 of the ROP argument, and the low word is left 0.
      ASSERT_TRUE(BitBlt(dst.DC, 0, 0, w, h, src.DC, 0, 0, DWORD(rop) << 16));
      ASSERT_TRUE(BitBlt(mdst.DC, 0, 0, w, h, msrc.DC, 0, 0, DWORD(rop) << 16));
      for (int i = 0; i < w * h; ++i) {
        // Reference covers all 32 bits, so the colour case also checks the top byte of each pixel.
        ASSERT_EQ(dst.Raw(i % w, i / w), Reference(uint8_t(rop), p, s[i], d[i]))
            << "rop " << std::hex << rop << " pixel " << std::dec << i;
        ASSERT_EQ(mdst.Raw(i % w, i / w),
                  Reference(uint8_t(rop), monoP, (s[i] >> 7) & 1, (d[i] >> 3) & 1) & 1)
            << "mono rop " << std::hex << rop << " pixel " << std::dec << i;
      }
    }
    // The previous brushes go back first, so the solid brush is no longer selected when it is
    // deleted.
    SelectObject(dst.DC, old);
    SelectObject(mdst.DC, oldMono);
    DeleteObject(brush);
  }
}

TEST(GdiRop, PatBltUsesNoSource) {
  TDibDC dc(4, 2);
  dc.Fill(RGB(10, 20, 30));
  // SRCCOPY reads a source and PatBlt has none, so the call fails.
  EXPECT_FALSE(PatBlt(dc.DC, 0, 0, 4, 2, SRCCOPY));
  HGDIOBJ old = SelectObject(dc.DC, GetStockObject(NULL_BRUSH));
  EXPECT_TRUE(PatBlt(dc.DC, 0, 0, 4, 2, PATCOPY));
  EXPECT_EQ(dc.Color(0, 0), RGB(10, 20, 30)) << "a hollow brush paints nothing";
  SelectObject(dc.DC, GetStockObject(BLACK_BRUSH));
  // Negative extents cover the rectangle to the left of and above the point.
  EXPECT_TRUE(PatBlt(dc.DC, 3, 2, -2, -1, PATCOPY));
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(dc.Color(x, 0), RGB(10, 20, 30));
    EXPECT_EQ(dc.Color(x, 1), (x == 1 || x == 2) ? RGB(0, 0, 0) : RGB(10, 20, 30)) << x;
  }
  EXPECT_TRUE(PatBlt(dc.DC, 0, 0, 4, 2, DSTINVERT));
  // DSTINVERT flips all 32 bits, top byte included. RGB(10, 20, 30) is raw 0x000A141E, so the
  // result is its full complement.
  EXPECT_EQ(dc.Raw(0, 0), ~0x000A141Eu);
  SelectObject(dc.DC, old);
}

// One side of a two-pixel conversion case.
struct TSide {
  // Bits per pixel of a DIB side. A device side is built at one bit whatever this says.
  int Bpp;
  bool Device;  // a device bitmap from CreateBitmap rather than a DIB section
  // Colour table for indexed DIB sides; empty for 24 and 32 bits.
  std::vector<COLORREF> Table;
};

// Builds a 2 x 1 bitmap whose pixels hold raw[0] and raw[1] as stored values: bits for one-bit
// sides, table indexes for 8 bits, 0xRRGGBB for true colour.
HBITMAP MakeTwoPixels(const TSide& side, const uint32_t raw[2]) {
  if (side.Device) {
    // Pixel 0 goes in bit 7 and pixel 1 in bit 6. The second byte pads the row to the word
    // alignment of device bitmap rows.
    uint8_t row[2] = {uint8_t(raw[0] << 7 | raw[1] << 6), 0};
    return CreateBitmap(2, 1, 1, 1, row);
  }
  // Height -1 makes the section top-down, so its single row starts at the first byte.
  TInfo info = MakeInfo(2, -1, side.Bpp, side.Table);
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, info.Get(), DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* p = static_cast<uint8_t*>(bits);
  for (int x = 0; x < 2; ++x) {
    switch (side.Bpp) {
      case 1:
        // The row is built with OR, so it must start at zero.
        p[0] |= uint8_t((raw[x] & 1) << (7 - x));
        break;
      case 8:
        p[x] = uint8_t(raw[x]);
        break;
      case 24:
        // The low three bytes of raw go in memory order, so 0xRRGGBB is stored blue, green, red.
        std::memcpy(p + 3 * x, &raw[x], 3);
        break;
      default:
        // 32-bit sides, the only other depth the cases use, take the whole value including the top
        // byte.
        std::memcpy(p + 4 * x, &raw[x], 4);
        break;
    }
  }
  return bmp;
}

// Reads pixel x back as a stored value. Device bitmaps go through GetDIBits into a one-bit
// top-down row; DIB sections are read straight from their memory.
uint32_t ReadPixel(HBITMAP bmp, const TSide& side, int x) {
  if (side.Device) {
    TInfo info = MakeInfo(2, -1, 1);
    // A two-pixel one-bit DIB row is padded to four bytes.
    uint8_t row[4] = {};
    EXPECT_EQ(GetDIBits(nullptr, bmp, 0, 1, row, info.Get(), DIB_RGB_COLORS), 1);
    return (row[0] >> (7 - x)) & 1;
  }
  DIBSECTION ds;
  GetObject(bmp, sizeof ds, &ds);
  return test::RawPixel(ds.dsBm.bmBits, ds.dsBm.bmWidthBytes, 1, true, side.Bpp, x, 0);
}

// Each case copies two pixels with SRCCOPY and reads them back as stored values. The DCs are given
// distinct colours so each rule passes only if it reads the colours of the right DC.
TEST(GdiBlit, MonochromeConversionTable) {
  const COLORREF text = RGB(200, 10, 10), bk = RGB(10, 10, 200);
  // The raw 0xRRGGBB forms of text and bk.
  const uint32_t textRaw = 0xC80A0A, bkRaw = 0x0A0AC8;
  const TSide mono{1, true, {}};
  // A one-bit DIB whose table is neither black nor white. Mono-to-colour must still use the DC
  // colours, not this table.
  const TSide monoDib{1, false, {RGB(0, 255, 0), RGB(255, 0, 255)}};
  // The top byte of a 32-bit source is ignored when compared with the background, so 0xFF102030
  // matches RGB(0x10, 0x20, 0x30) and gives 1 in its case.
  const TSide rgb32{32, false, {}};
  const TSide rgb24{24, false, {}};
  const TSide redGreen8{8, false, {RGB(255, 0, 0), RGB(0, 255, 0)}};
  // Entry 1 is the text colour and entry 2 the background. Mono 0 should therefore map to 1 and
  // mono 1 to 2, as the third case expects.
  const TSide blackRedBlue8{8, false, {RGB(0, 0, 0), text, bk}};
  struct {
    const char* name;
    TSide src;
    uint32_t srcRaw[2];
    COLORREF srcBk;
    TSide dst;
    uint32_t expect[2];
  } const cases[] = {
      {"mono to colour: 0 is text, 1 is background", mono, {0, 1}, 0, rgb32, {textRaw, bkRaw}},
      {"a mono DIB follows the same rule", monoDib, {0, 1}, 0, rgb32, {textRaw, bkRaw}},
      {"mono to 8 bits: nearest entries", mono, {1, 0}, 0, blackRedBlue8, {2, 1}},
      {"colour to mono: background colour is 1",
       rgb32,
       {0x102030, 0x102031},
       RGB(0x10, 0x20, 0x30),
       mono,
       {1, 0}},
      {"the unused byte of 32 bits does not count",
       rgb32,
       {0xFF102030, 0x00FFFFFF},
       RGB(0x10, 0x20, 0x30),
       mono,
       {1, 0}},
      {"8 bits to mono compares colours", redGreen8, {1, 0}, RGB(0, 255, 0), mono, {1, 0}},
      {"24 bits to a mono DIB", rgb24, {0x00FF00, 0x0000FF}, RGB(0, 0, 255), monoDib, {0, 1}},
      {"mono to mono copies bits", mono, {0, 1}, 0, monoDib, {0, 1}},
      {"colour to colour keeps colours",
       rgb24,
       {0x123456, 0xABCDEF},
       0,
       rgb32,
       {0x123456, 0xABCDEF}},
      {"colour to 8 bits takes the nearest entry",
       rgb32,
       {0xF00000, 0x10F010},
       0,
       redGreen8,
       {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HBITMAP sb = MakeTwoPixels(c.src, c.srcRaw);
    const uint32_t zero[2] = {0, 0};
    HBITMAP db = MakeTwoPixels(c.dst, zero);
    // Memory DCs made without a reference DC, which take the bitmaps selected next.
    HDC s = CreateCompatibleDC(nullptr), d = CreateCompatibleDC(nullptr);
    HGDIOBJ os = SelectObject(s, sb), od = SelectObject(d, db);
    // Colour-to-mono compares source pixels with this background: a match becomes 1 and anything
    // else 0.
    SetBkColor(s, c.srcBk);
    // Colours of the other DC must not matter.
    SetTextColor(s, RGB(1, 2, 3));
    // Mono-to-colour turns 0 into the destination's text colour and 1 into its background.
    SetBkColor(d, bk);
    SetTextColor(d, text);
    ASSERT_TRUE(BitBlt(d, 0, 0, 2, 1, s, 0, 0, SRCCOPY));
    // The bitmaps are deselected before they are read back and deleted.
    SelectObject(s, os);
    SelectObject(d, od);
    EXPECT_EQ(ReadPixel(db, c.dst, 0), c.expect[0]);
    EXPECT_EQ(ReadPixel(db, c.dst, 1), c.expect[1]);
    DeleteDC(s);
    DeleteDC(d);
    DeleteObject(sb);
    DeleteObject(db);
  }
}

// MaskBlt applies the foreground code where the mask bit is 1 and the background code where it is
// 0, pixel by pixel.
TEST(GdiBlit, MaskBltTakesForegroundWhereTheMaskIsSet) {
  const COLORREF a = RGB(1, 0, 0), b = RGB(2, 0, 0), c = RGB(3, 0, 0), d = RGB(4, 0, 0);
  const COLORREF dest = RGB(9, 9, 9), brush = RGB(0, 0, 7);
  // The mask's interesting bits sit at (2, 1): 0 1 0 1.
  const uint8_t maskRows[] = {0xFF, 0xFF, 0x14, 0x00};
  HBITMAP mask = CreateBitmap(8, 2, 1, 1, maskRows);
  TDibDC src(4, 1), dst(4, 1);
  src.SetColor(0, 0, a);
  src.SetColor(1, 0, b);
  src.SetColor(2, 0, c);
  src.SetColor(3, 0, d);
  HBRUSH br = CreateSolidBrush(brush);
  HGDIOBJ old = SelectObject(dst.DC, br);
  // Code 0xAA has the truth table of D alone, so this operation keeps the destination.
  const DWORD keepDest = 0x00AA0029;
  struct {
    const char* name;
    DWORD rop4;
    bool withSource;
    COLORREF expect[4];
  } const cases[] = {
      {"source under 0, destination under 1",
       MAKEROP4(keepDest, SRCCOPY),
       true,
       {a, dest, c, dest}},
      {"source under 1, brush under 0", MAKEROP4(SRCCOPY, PATCOPY), true, {brush, b, brush, d}},
      {"no source needed", MAKEROP4(PATCOPY, keepDest), false, {dest, brush, dest, brush}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    dst.Fill(dest);
    ASSERT_TRUE(
        MaskBlt(dst.DC, 0, 0, 4, 1, t.withSource ? src.DC : nullptr, 0, 0, mask, 2, 1, t.rop4));
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Color(x, 0), t.expect[x]) << x;
  }
  // Without a mask it is the foreground operation alone.
  dst.Fill(dest);
  // A null mask applies the foreground SRCCOPY everywhere, so pixel 0 becomes a.
  ASSERT_TRUE(MaskBlt(dst.DC, 0, 0, 4, 1, src.DC, 0, 0, nullptr, 0, 0, MAKEROP4(SRCCOPY, PATCOPY)));
  EXPECT_EQ(dst.Color(0, 0), a);
  // The mask must cover the rectangle and be monochrome.
  EXPECT_FALSE(MaskBlt(dst.DC, 0, 0, 4, 1, src.DC, 0, 0, mask, 5, 1, SRCCOPY));
  // A 32-bit bitmap is refused as a mask even though it covers the rectangle.
  HBITMAP colour = CreateBitmap(8, 2, 1, 32, nullptr);
  EXPECT_FALSE(MaskBlt(dst.DC, 0, 0, 4, 1, src.DC, 0, 0, colour, 0, 0, SRCCOPY));
  SelectObject(dst.DC, old);
  DeleteObject(br);
  DeleteObject(mask);
  DeleteObject(colour);
}

// A 32-bit source whose pixel (x, y) is unique: RGB(x, y, 77).
void Number(TDibDC& dc) {
  // Coordinates go into red and green as bytes, so values stay unique only while width and height
  // are under 256. The widest source here is 99.
  for (int y = 0; y < dc.Height; ++y)
    for (int x = 0; x < dc.Width; ++x) dc.SetColor(x, y, RGB(uint8_t(x), uint8_t(y), 77));
}

// Each destination pixel takes the source pixel under its centre: floor((x + 0.5) * source width /
// destination width), and the same for y. Mirroring and clipping are applied before the pixel is
// picked.
TEST(GdiBlit, StretchPicksTheSourcePixelUnderEachCentre) {
  const COLORREF untouched = RGB(1, 1, 1);
  struct {
    const char* name;
    int sw, sh;                                      // source size
    int dx, dy, dw, dh;                              // StretchBlt destination
    int sx, sy, ssw, ssh;                            // StretchBlt source
    int dstW, dstH;                                  // destination size
    // Returns false where the destination must keep the untouched fill.
    std::function<bool(int, int, int&, int&)> from;  // destination pixel -> source pixel
  } const cases[] = {
      {"2x", 2, 2, 0, 0, 4, 4, 0, 0, 2, 2, 4, 4,
       [](int x, int y, int& sx, int& sy) { return sx = x / 2, sy = y / 2, true; }},
      {"1/2x takes the odd pixels", 4, 4, 0, 0, 2, 2, 0, 0, 4, 4, 2, 2,
       [](int x, int y, int& sx, int& sy) { return sx = 2 * x + 1, sy = 2 * y + 1, true; }},
      {"3 to 5 keeps both edges", 3, 1, 0, 0, 5, 1, 0, 0, 3, 1, 5, 1,
       [](int x, int, int& sx, int& sy) {
         // Centres 0.5 to 4.5 times 3/5 give 0.3, 0.9, 1.5, 2.1 and 2.7, whose floors are this
         // table.
         const int map[5] = {0, 0, 1, 2, 2};
         return sx = map[x], sy = 0, true;
       }},
      {"mirrored by the destination", 5, 3, 4, 0, -5, 3, 0, 0, 5, 3, 5, 3,
       [](int x, int y, int& sx, int& sy) { return sx = 4 - x, sy = y, true; }},
      {"mirrored by the source", 5, 3, 0, 0, 5, 3, 4, 0, -5, 3, 5, 3,
       [](int x, int y, int& sx, int& sy) { return sx = 4 - x, sy = y, true; }},
      {"both mirrored is straight", 5, 3, 4, 2, -5, -3, 4, 2, -5, -3, 5, 3,
       [](int x, int y, int& sx, int& sy) { return sx = x, sy = y, true; }},
      {"top half mirrored into the bottom half", 4, 6, 0, 5, 4, -3, 0, 0, 4, 3, 4, 6,
       [](int x, int y, int& sx, int& sy) {
         // The destination starts at y 5 with height -3, covering rows 3 to 5 upside down, so row
         // 5 takes source row 0.
         if (y < 3) return false;
         return sx = x, sy = 5 - y, true;
       }},
      {"partly outside the source", 3, 3, 0, 0, 4, 4, 1, 1, 4, 4, 4, 4,
       [](int x, int y, int& sx, int& sy) {
         // The source rectangle reaches past the 3 x 3 source, and destination pixels that map
         // outside it stay untouched.
         sx = 1 + x;
         sy = 1 + y;
         return sx < 3 && sy < 3;
       }},
      {"clipped to the destination", 4, 4, -2, -2, 8, 8, 0, 0, 4, 4, 3, 3,
       [](int x, int y, int& sx, int& sy) { return sx = (x + 2) / 2, sy = (y + 2) / 2, true; }},
      // Rows long enough for the whole-row loops, their ends and odd starts.
      {"2x, starting on the second copy of a pixel", 37, 2, -1, 0, 74, 4, 0, 0, 37, 2, 60, 4,
       [](int x, int y, int& sx, int& sy) { return sx = (x + 1) / 2, sy = y / 2, true; }},
      {"1/2x, long rows", 75, 4, 0, 0, 37, 2, 0, 0, 74, 4, 37, 2,
       [](int x, int y, int& sx, int& sy) { return sx = 2 * x + 1, sy = 2 * y + 1, true; }},
      {"1/3x, long rows", 99, 1, 0, 0, 33, 1, 0, 0, 99, 1, 33, 1,
       [](int x, int, int& sx, int& sy) { return sx = 3 * x + 1, sy = 0, true; }},
      {"mirrored, long rows", 41, 2, 40, 0, -41, 2, 0, 0, 41, 2, 41, 2,
       [](int x, int y, int& sx, int& sy) { return sx = 40 - x, sy = y, true; }},
  };
  // Each case gets fresh DCs, a numbered source and a fill that the blit may change only inside
  // its rectangle.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TDibDC src(c.sw, c.sh), dst(c.dstW, c.dstH);
    Number(src);
    dst.Fill(untouched);
    ASSERT_TRUE(
        StretchBlt(dst.DC, c.dx, c.dy, c.dw, c.dh, src.DC, c.sx, c.sy, c.ssw, c.ssh, SRCCOPY));
    for (int y = 0; y < c.dstH; ++y)
      for (int x = 0; x < c.dstW; ++x) {
        int sx = 0, sy = 0;
        COLORREF want = c.from(x, y, sx, sy) ? src.Color(sx, sy) : untouched;
        EXPECT_EQ(dst.Color(x, y), want) << "at " << x << "," << y;
      }
  }
}

TEST(GdiBlit, StretchMonochromeOntoColour) {
  // In two-byte device rows, 0x40 sets only pixel 1 of row 0 and 0x80 only pixel 0 of row 1.
  const uint8_t rows[] = {0x40, 0, 0x80, 0};  // 2x2: 0 1 / 1 0
  HBITMAP mono = CreateBitmap(2, 2, 1, 1, rows);
  HDC src = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(src, mono);
  TDibDC dst(4, 4);
  // Black for mono 0 and white for mono 1. Stretched twice, each source pixel becomes a 2 x 2
  // block, giving the checkerboard tested below.
  SetTextColor(dst.DC, RGB(0, 0, 0));
  SetBkColor(dst.DC, RGB(255, 255, 255));
  ASSERT_TRUE(StretchBlt(dst.DC, 0, 0, 4, 4, src, 0, 0, 2, 2, SRCCOPY));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(dst.Color(x, y), ((x / 2) ^ (y / 2)) ? RGB(255, 255, 255) : RGB(0, 0, 0));
  SelectObject(src, old);
  DeleteDC(src);
  DeleteObject(mono);
}

// Copies a 4 x 4 block inside one 7 x 7 DC. Every pixel must end up as if the whole source had
// been read before any write, whichever way the rectangles overlap.
TEST(GdiBlit, CopiesWithinOneDCMayOverlap) {
  struct {
    int dx, dy, sx, sy;
  } const moves[] = {{2, 1, 0, 0}, {0, 0, 2, 1}, {1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 0, 3}};
  // The moves put the destination down-right, up-left, right only, down only and up only of the
  // source.
  for (const auto& m : moves) {
    SCOPED_TRACE(testing::Message() << m.sx << "," << m.sy << " -> " << m.dx << "," << m.dy);
    TDibDC dc(7, 7);
    Number(dc);
    ASSERT_TRUE(BitBlt(dc.DC, m.dx, m.dy, 4, 4, dc.DC, m.sx, m.sy, SRCCOPY));
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 7; ++x) {
        bool inside = x >= m.dx && x < m.dx + 4 && y >= m.dy && y < m.dy + 4;
        // Inside the rectangle a pixel should hold the original numbering of its source pixel;
        // outside it keeps its own.
        int ox = inside ? x - m.dx + m.sx : x, oy = inside ? y - m.dy + m.sy : y;
        EXPECT_EQ(dc.Color(x, y), RGB(uint8_t(ox), uint8_t(oy), 77)) << x << "," << y;
      }
  }
  // The same with an operation that reads the destination too.
  TDibDC dc(7, 1);
  Number(dc);
  // With SRCINVERT shifted right by one, pixel x becomes the original pixel x - 1 XOR pixel x. For
  // x 3, red is 2 ^ 3 = 1, and green and blue cancel to 0 (0 ^ 0 and 77 ^ 77).
  ASSERT_TRUE(BitBlt(dc.DC, 1, 0, 6, 1, dc.DC, 0, 0, SRCINVERT));
  for (int x = 1; x < 7; ++x) EXPECT_EQ(dc.Color(x, 0), RGB(uint8_t((x - 1) ^ x), 0, 0)) << x;
}

// StretchDIBits measures source y from the bottom row of a bottom-up DIB and from the top of a
// top-down one. It returns the number of scan lines.
TEST(GdiBlit, StretchDIBitsReadsBottomUpRectangles) {
  // A bottom-up 1-bit DIB, 8x4, black and white. Stored rows, bottom first.
  const uint8_t stored[4][4] = {{0x0F, 0, 0, 0}, {0x3C, 0, 0, 0}, {0xF0, 0, 0, 0}, {0xAA, 0, 0, 0}};
  // Entry 0 is black and entry 1 white, so under SRCINVERT a set bit inverts the fill and a clear
  // bit keeps it.
  TInfo info = MakeInfo(8, 4, 1, {RGB(0, 0, 0), RGB(255, 255, 255)});
  const COLORREF fill = RGB(0x12, 0x34, 0x56);
  TDibDC dst(6, 4);
  dst.Fill(fill);
  // Source rectangle (2, 1) 4x2 in DIB coordinates: rows 1 and 2 from the
  // bottom, the upper one (stored row 2) first.
  ASSERT_EQ(
      StretchDIBits(dst.DC, 1, 1, 4, 2, 2, 1, 4, 2, stored, info.Get(), DIB_RGB_COLORS, SRCINVERT),
      2);
  // Bit of pixel x in a stored row. In this eight-wide image only the first byte of each row holds
  // pixels.
  auto bit = [&](int x, int storedRow) { return (stored[storedRow][0] >> (7 - x)) & 1; };
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      COLORREF want = fill;
      // Destination (x, y) maps to source x - 1 + 2 and to stored row 3 - y: y 1 reads stored row
      // 2 and y 2 reads stored row 1.
      if (x >= 1 && x < 5 && y >= 1 && y < 3 && bit(x - 1 + 2, 3 - y))
        want = RGB(0x12 ^ 0xFF, 0x34 ^ 0xFF, 0x56 ^ 0xFF);
      EXPECT_EQ(dst.Color(x, y), want) << x << "," << y;
    }

  // 24 bits, stretched twice: source y 0 is the bottom row.
  uint8_t rgb[2][8] = {{1, 2, 3, 4, 5, 6, 0, 0}, {7, 8, 9, 10, 11, 12, 0, 0}};
  // Rows of two 24-bit pixels are six bytes, padded to eight.
  TInfo info24 = MakeInfo(2, 2, 24);
  TDibDC out(4, 2);
  // Source (1, 0) is pixel 1 of the bottom stored row, bytes 4, 5 and 6 in blue, green, red order,
  // so every destination pixel becomes RGB(6, 5, 4).
  ASSERT_EQ(
      StretchDIBits(out.DC, 0, 0, 4, 2, 1, 0, 1, 1, rgb, info24.Get(), DIB_RGB_COLORS, SRCCOPY), 1);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out.Color(x, y), RGB(6, 5, 4));
  // Top-down rows count from the top.
  info24.Header.biHeight = -2;
  // With height -2, source y 1 is stored row 1, pixel 0, bytes 7, 8 and 9, which is RGB(9, 8, 7).
  // It is XORed onto the RGB(6, 5, 4) already there.
  ASSERT_EQ(
      StretchDIBits(out.DC, 0, 0, 1, 1, 0, 1, 1, 1, rgb, info24.Get(), DIB_RGB_COLORS, SRCINVERT),
      1);
  EXPECT_EQ(out.Color(0, 0), RGB(6 ^ 9, 5 ^ 8, 4 ^ 7));
  // A bit count of 3 is refused, and the call returns 0 lines.
  info24.Header.biBitCount = 3;
  EXPECT_EQ(
      StretchDIBits(out.DC, 0, 0, 1, 1, 0, 0, 1, 1, rgb, info24.Get(), DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST(GdiBlit, SetDIBitsToDeviceTakesPartialScanLines) {
  // A bottom-up 3x4 DIB of which the buffer holds scan lines 1 and 2.
  uint32_t scans[2][3] = {{0x111111, 0x111112, 0x111113}, {0x222221, 0x222222, 0x222223}};
  TInfo info = MakeInfo(3, 4, 32);
  TDibDC dst(3, 3);
  dst.Fill(RGB(0, 0, 0));
  // The rectangle from scan line 1 up, two lines high, drawn at (0, 1).
  ASSERT_EQ(SetDIBitsToDevice(dst.DC, 0, 1, 3, 2, 0, 1, 1, 2, scans, info.Get(), DIB_RGB_COLORS),
            2);
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(dst.Raw(x, 0), 0u);
    EXPECT_EQ(dst.Raw(x, 1), scans[1][x]) << "upper scan line on top";
    EXPECT_EQ(dst.Raw(x, 2), scans[0][x]);
  }
}

TEST(GdiBlit, TransparentStretchLeavesMaskedPixels) {
  const COLORREF a = RGB(10, 0, 0), d = RGB(40, 0, 0), e = RGB(0, 0, 99);
  TDibDC src(2, 2), dst(4, 4);
  src.SetColor(0, 0, a);
  src.SetColor(1, 0, RGB(20, 0, 0));
  src.SetColor(0, 1, RGB(30, 0, 0));
  src.SetColor(1, 1, d);
  // Set (white) mask bits are transparent: the anti-diagonal.
  const uint8_t maskRows[] = {0x40, 0, 0x80, 0};
  // Rows 0x40 and 0x80 in two-byte rows set (1, 0) and (0, 1), which stay e.
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, maskRows);
  HDC maskDC = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(maskDC, mask);
  dst.Fill(e);
  ASSERT_TRUE(TransparentStretchBlt(dst.DC, 0, 0, 4, 4, src.DC, 0, 0, 2, 2, maskDC, 0, 0));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      // Quadrant of the destination pixel, numbered like the source pixels. Quadrant 0 is source
      // (0, 0) and 3 is (1, 1), the opaque pair.
      int q = (y / 2) * 2 + x / 2;
      COLORREF want = q == 0 ? a : q == 3 ? d : e;
      EXPECT_EQ(dst.Color(x, y), want) << x << "," << y;
    }
  SelectObject(maskDC, old);
  DeleteDC(maskDC);
  DeleteObject(mask);
}

TEST(GdiBlit, ColourKeyedTransparency) {
  const COLORREF key = RGB(255, 0, 255), a = RGB(1, 2, 3), b = RGB(4, 5, 6), e = RGB(7, 7, 7);
  TDibDC src(3, 1), dst(6, 1);
  src.SetColor(0, 0, a);
  src.SetColor(1, 0, key);
  src.SetColor(2, 0, b);
  dst.Fill(e);
  // Source pixels equal to the key are skipped, and the rest are stretched twice across.
  ASSERT_TRUE(TransparentBlt(dst.DC, 0, 0, 6, 1, src.DC, 0, 0, 3, 1, key));
  const COLORREF want[6] = {a, a, e, e, b, b};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(dst.Color(x, 0), want[x]) << x;

  // The same through a mask made by a colour-to-mono copy, as widgets do.
  dst.Fill(e);
  HBITMAP mask = CreateBitmap(3, 1, 1, 1, nullptr);
  HDC maskDC = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(maskDC, mask);
  // Colour-to-mono sets the bits of pixels that match the source background, so the key pixel
  // becomes a set, transparent mask bit and the others clear.
  SetBkColor(src.DC, key);
  ASSERT_TRUE(BitBlt(maskDC, 0, 0, 3, 1, src.DC, 0, 0, SRCCOPY));
  ASSERT_TRUE(TransparentStretchBlt(dst.DC, 0, 0, 6, 1, src.DC, 0, 0, 3, 1, maskDC, 0, 0));
  for (int x = 0; x < 6; ++x) EXPECT_EQ(dst.Color(x, 0), want[x]) << x;
  SelectObject(maskDC, old);
  DeleteDC(maskDC);
  DeleteObject(mask);
}

TEST(GdiBlit, WindowDCDrawsAtItsOriginInsideItsVisibleArea) {
  // A 12x12 surface; the DC's device (0, 0) is surface (3, 2) and only an
  // L-shaped area is visible.
  auto surface = gdi::TSurface::Create(12, 12, gdi::TPixelLayout::Default(32), true);
  // The visible rectangles are in the DC's device coordinates: six wide over rows 0 to 2, and two
  // wide over rows 3 to 5.
  HDC dc = gdi::CreateSurfaceDC(surface, TPoint{3, 2}, {TRect{0, 0, 6, 3}, TRect{0, 3, 2, 6}});
  // Extents far past the surface are cut to the visible area, so only the L shape turns white.
  ASSERT_TRUE(PatBlt(dc, -5, -5, 100, 100, WHITENESS));
  // Reads a surface pixel raw, four bytes per pixel.
  auto at = [&](int x, int y) {
    uint32_t v;
    std::memcpy(&v, surface->Row(y) + 4 * x, 4);
    return v;
  };
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      // Converts the surface position to the DC's device coordinates by subtracting the origin (3,
      // 2).
      int dx = x - 3, dy = y - 2;
      bool visible =
          (dx >= 0 && dx < 6 && dy >= 0 && dy < 3) || (dx >= 0 && dx < 2 && dy >= 3 && dy < 6);
      EXPECT_EQ(at(x, y), visible ? 0xFFFFFFFFu : 0u) << x << "," << y;
    }
  // Moved elsewhere on the surface, a blit lands at the new origin.
  ASSERT_TRUE(gdi::SetDCSurface(dc, surface, TPoint{0, 10}, {TRect{0, 0, 12, 2}}));
  TDibDC src(2, 1);
  src.Fill(RGB(1, 2, 3));
  // With origin (0, 10), device (4, 1) is surface (4, 11), inside the visible surface rows 10 and
  // 11.
  ASSERT_TRUE(BitBlt(dc, 4, 1, 2, 1, src.DC, 0, 0, SRCCOPY));
  EXPECT_EQ(at(4, 11), 0x010203u);
  EXPECT_EQ(at(5, 11), 0x010203u);
  // Reading from a window DC works the same way.
  TDibDC back(1, 1);
  // Device (5, 1) reads surface (5, 11) through the same origin.
  ASSERT_TRUE(BitBlt(back.DC, 0, 0, 1, 1, dc, 5, 1, SRCCOPY));
  EXPECT_EQ(back.Color(0, 0), RGB(1, 2, 3));
  DeleteDC(dc);
}

TEST(GdiBlit, CoordinatesGoThroughTheMapping) {
  TDibDC dst(8, 8), src(2, 2);
  Number(src);
  dst.Fill(RGB(0, 0, 0));
  // Destination logical (0, 0) now goes to device (3, 2).
  SetViewportOrgEx(dst.DC, 3, 2, nullptr);
  SetWindowOrgEx(src.DC, 1, 0, nullptr);  // source logical (1, 0) is its pixel (0, 0)
  // Source logical (2, 1) less the window origin (1, 0) is pixel (1, 1), which lands on
  // destination device (3, 2).
  ASSERT_TRUE(BitBlt(dst.DC, 0, 0, 1, 1, src.DC, 2, 1, SRCCOPY));
  EXPECT_EQ(dst.Color(3, 2), src.Color(1, 1));
  // Doubled by the mapping, a plain copy becomes a stretch.
  SetViewportOrgEx(dst.DC, 0, 0, nullptr);
  SetWindowOrgEx(src.DC, 0, 0, nullptr);
  SetMapMode(dst.DC, MM_ANISOTROPIC);
  SetWindowExtEx(dst.DC, 1, 1, nullptr);
  SetViewportExtEx(dst.DC, 2, 2, nullptr);
  // Window extent 1 and viewport extent 2 double the destination: logical (2, 2) of size 2 is
  // device (4, 4) of size 4. The source stays 2 x 2, so each source pixel fills a 2 x 2 block.
  ASSERT_TRUE(BitBlt(dst.DC, 2, 2, 2, 2, src.DC, 0, 0, SRCCOPY));
  for (int y = 4; y < 8; ++y)
    for (int x = 4; x < 8; ++x) EXPECT_EQ(dst.Color(x, y), src.Color((x - 4) / 2, (y - 4) / 2));
}

}  // namespace
}  // namespace plat

namespace plat {
namespace {

// Rectangles at the int limits, reversed or huge, go through every kind of blit. Results in the
// first loop are not checked; the calls only have to return.
TEST(GdiBlit, ExtremeCoordinatesStayInside) {
  // Metafiles bring coordinates from outside: none may wrap around.
  const COLORREF a = RGB(1, 2, 3), b = RGB(4, 5, 6);
  TDibDC src(4, 4), dst(4, 4);
  src.Fill(a);
  const int big = INT32_MAX, small = INT32_MIN;
  struct {
    int dx, dy, dw, dh, sx, sy, sw, sh;
  } const cases[] = {
      {big - 1, 0, 10, 10, 0, 0, 10, 10},           {0, 0, 4, 4, small, small, 4, 4},
      {small, small, big, big, 0, 0, 4, 4},         {0, 0, big, big, small, 0, -big, 4},
      {big, big, small, small, big, big, big, big}, {-2, -2, big, 8, 0, 0, 1, 1},
  };
  HBITMAP mask = CreateBitmap(4, 4, 1, 1, nullptr);
  HDC maskDC = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(maskDC, mask);
  for (const auto& c : cases) {
    dst.Fill(b);
    StretchBlt(dst.DC, c.dx, c.dy, c.dw, c.dh, src.DC, c.sx, c.sy, c.sw, c.sh, SRCCOPY);
    BitBlt(dst.DC, c.dx, c.dy, c.dw, c.dh, src.DC, c.sx, c.sy, SRCINVERT);
    TransparentStretchBlt(dst.DC, c.dx, c.dy, c.dw, c.dh, src.DC, c.sx, c.sy, c.sw, c.sh, maskDC,
                          c.sx, c.sy);
    PatBlt(dst.DC, c.dx, c.dy, c.dw, c.dh, DSTINVERT);
  }
  // The origins sit at opposite ends of the int range. The blits must report success yet leave
  // every pixel as filled.
  SetViewportOrgEx(dst.DC, big, small, nullptr);
  SetWindowOrgEx(src.DC, small, big, nullptr);
  dst.Fill(b);
  EXPECT_TRUE(BitBlt(dst.DC, small, big, 4, 4, src.DC, 0, 0, SRCCOPY));
  EXPECT_TRUE(PatBlt(dst.DC, small, big, 4, 4, BLACKNESS));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Color(x, y), b) << "nothing lands far away";
  // A stretch over the whole coordinate range still picks source pixels.
  SetViewportOrgEx(dst.DC, 0, 0, nullptr);
  SetWindowOrgEx(src.DC, 0, 0, nullptr);
  // Width INT32_MAX starting at -(INT32_MAX / 2) puts the 4 x 4 destination near the middle of the
  // stretch. The source is one colour, so any pixel picked gives a.
  ASSERT_TRUE(StretchBlt(dst.DC, -(big / 2), 0, big, 4, src.DC, 0, 0, 4, 4, SRCCOPY));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.Color(x, y), a);
  SelectObject(maskDC, old);
  DeleteDC(maskDC);
  DeleteObject(mask);
}

}  // namespace
}  // namespace plat
