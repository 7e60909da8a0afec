// Fonts and text: the built-in fixed-metric font's metrics and pixels,
// alignment, background modes, turned text, clipping, DrawText's layout,
// and the installed faces behind FreeType.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/internal/font.h"
#include "platform/gdi/tests/gdi_test_support.h"

namespace plat {
namespace {

using test::TDibDC;
using TPicture = std::vector<std::string>;

// GDI text calls take an int count, so strlen's size_t is narrowed here.
int Len(const char* s) { return int(std::strlen(s)); }

// Draws with the built-in font (a cell of 6x11, ascent 9) in black on white.
class Text : public ::testing::Test {
 protected:
  // Each test runs with the built-in font. The display settings are not tied to any DC, so they
  // are saved first and put back in TearDown for later tests.
  void SetUp() override {
    FSaved = GetDisplaySettings();
    TDisplaySettings d = FSaved;
    d.FixedMetricFonts = true;
    SetDisplaySettings(d);
  }
  void TearDown() override {
    // TearDown runs after the test body's TDibDC locals are gone, so no font made by Font() is
    // still selected when it is deleted.
    for (HFONT f : FFonts) DeleteObject(f);
    SetDisplaySettings(FSaved);
  }
  // Width 0 is passed to CreateFont. Only height, weight, face, escapement and output precision
  // vary between tests.
  HFONT Font(LONG height, LONG weight = FW_NORMAL, const char* face = "MS Sans Serif",
             LONG escapement = 0, BYTE outPrecision = 0) {
    HFONT f = CreateFont(height, 0, escapement, 0, weight, 0, 0, 0, DEFAULT_CHARSET, outPrecision,
                         0, 0, 0, face);
    // Each font is kept so TearDown can delete it.
    FFonts.push_back(f);
    return f;
  }
  // A fresh white DC with the built-in font selected.
  void Prepare(TDibDC& dc, HFONT font = nullptr) {
    dc.Fill(RGB(255, 255, 255));
    SelectObject(dc.DC, font ? font : Font(-9));
    // In transparent mode, only the glyphs' ink changes pixels, and the white fill shows
    // everywhere else.
    SetBkMode(dc.DC, TRANSPARENT);
  }

 private:
  TDisplaySettings FSaved;
  std::vector<HFONT> FFonts;
};

TEST_F(Text, FixedMetricFontMetricsAndExtents) {
  // Every request up to the base size (0, -9, -11, 11) picks the 6x11 cell. -18 and 22 pick the
  // doubled 12x22 cell. Bold widens the cell by one pixel, which matches the smear in
  // TextOutGoldenPixels.
  struct {
    LONG height, weight;
    LONG tmHeight, tmAscent, tmInternal, charWidth;
  } const cases[] = {
      {0, FW_NORMAL, 11, 9, 2, 6},    {-9, FW_NORMAL, 11, 9, 2, 6},  {-11, FW_NORMAL, 11, 9, 2, 6},
      {11, FW_NORMAL, 11, 9, 2, 6},   {-18, FW_NORMAL, 22, 18, 4, 12}, {22, FW_NORMAL, 22, 18, 4, 12},
      {-9, FW_BOLD, 11, 9, 2, 7},
  };
  TDibDC dc(4, 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " " << c.weight);
    SelectObject(dc.DC, Font(c.height, c.weight));
    TEXTMETRIC tm{};
    ASSERT_TRUE(GetTextMetrics(dc.DC, &tm));
    EXPECT_EQ(tm.tmHeight, c.tmHeight);
    EXPECT_EQ(tm.tmAscent, c.tmAscent);
    // Descent is derived, not tabled: 11 - 9 = 2 for the base cell.
    EXPECT_EQ(tm.tmDescent, c.tmHeight - c.tmAscent);
    EXPECT_EQ(tm.tmInternalLeading, c.tmInternal);
    EXPECT_EQ(tm.tmWeight, c.weight);
    // The built-in font sets neither bit. It is not TrueType, and under GDI's reversed
    // TMPF_FIXED_PITCH it is fixed pitch.
    EXPECT_EQ(tm.tmPitchAndFamily & (TMPF_TRUETYPE | TMPF_FIXED_PITCH), 0);
    // Characters, not bytes, count: an accented letter and a broken
    // sequence are one cell each.
    for (auto [text, chars] : {std::pair{"", 0}, {"A", 1}, {"Hello", 5}, {"\xc3\xa9t\xc3\xa9", 3},
                               {"\xff\xc3", 2}, {"a\xe2\x82", 3}}) {
      SIZE size{};
      // The cell counts agree with DecodeUtf8's table below, where a broken sequence yields one
      // replacement per byte. The empty string is 0 wide yet still tmHeight tall.
      ASSERT_TRUE(GetTextExtentPoint32(dc.DC, text, Len(text), &size));
      EXPECT_EQ(size.cx, chars * c.charWidth) << text;
      EXPECT_EQ(size.cy, c.tmHeight);
    }
  }
  char face[64];
  // The return value is the face name's length, and the copied name is kFixedMetricFace.
  EXPECT_EQ(GetTextFace(dc.DC, sizeof face, face), Len(kFixedMetricFace));
  EXPECT_STREQ(face, kFixedMetricFace);
}

TEST_F(Text, TextOutGoldenPixels) {
  // The 8x13 surface leaves a one-pixel margin around the 6x11 cell drawn at (1, 1).
  TDibDC dc(8, 13);
  Prepare(dc);
  // With the default top alignment, the cell covers rows 1..11. The "g" shows ink in rows 5..11,
  // its descender below the baseline at row 10.
  ASSERT_TRUE(TextOut(dc.DC, 1, 1, "g", 1));
  EXPECT_EQ(dc.Picture(), (TPicture{"........",
                                    "........",
                                    "........",
                                    "........",
                                    "........",
                                    "..####..",
                                    ".#...#..",
                                    ".#...#..",
                                    "..####..",
                                    ".....#..",
                                    ".#...#..",
                                    "..###...",
                                    "........"}));
  // The bold letter is smeared one pixel to the right.
  Prepare(dc, Font(-9, FW_BOLD));
  // y = -2 lifts the cell two rows, so picture rows 0 and 6 are the cell's rows 2 and 8.
  TextOut(dc.DC, 0, -2, "l", 1);
  EXPECT_EQ(dc.Picture()[0], ".###....");
  EXPECT_EQ(dc.Picture()[6], ".####...");
}

TEST_F(Text, AlignmentPlacesTheReferencePoint) {
  // "AB" is 12 wide and 11 tall; each case gives where the cell's top-left
  // lands for a reference point at (20, 20).
  struct {
    UINT align;
    // The top-left is derived from the 12x11 cell and ascent 9. Baseline gives 20 - 9 = 11. Bottom
    // gives 20 - 11 = 9. Center gives 20 - 12 / 2 = 14. Right gives 20 - 12 = 8.
    int left, top;
  } const cases[] = {
      {TA_LEFT | TA_TOP, 20, 20},       {TA_LEFT | TA_BASELINE, 20, 11},
      {TA_LEFT | TA_BOTTOM, 20, 9},     {TA_CENTER | TA_TOP, 14, 20},
      {TA_RIGHT | TA_TOP, 8, 20},       {TA_CENTER | TA_BASELINE, 14, 11},
  };
  TDibDC reference(40, 40), dc(40, 40);
  Prepare(reference);
  // The reference at the origin with default alignment gives the cell's pixels at their offsets
  // from the top-left.
  TextOut(reference.DC, 0, 0, "AB", 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.align);
    Prepare(dc);
    SetTextAlign(dc.DC, c.align);
    ASSERT_TRUE(TextOut(dc.DC, 20, 20, "AB", 2));
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        // Each pixel is compared with the reference shifted by the expected top-left. Pixels above
        // or left of it must stay white.
        const int rx = x - c.left, ry = y - c.top;
        const COLORREF want = rx >= 0 && ry >= 0 ? reference.Color(rx, ry) : RGB(255, 255, 255);
        ASSERT_EQ(dc.Color(x, y), want) << x << "," << y;
      }
  }
  // TA_UPDATECP draws at the current position and moves it on.
  Prepare(dc);
  SetTextAlign(dc.DC, TA_UPDATECP);
  MoveToEx(dc.DC, 3, 4, nullptr);
  // With TA_UPDATECP, (30, 30) is ignored. The text starts at (3, 4), and x advances by the
  // 12-pixel width to 15 while y is kept.
  TextOut(dc.DC, 30, 30, "AB", 2);
  POINT pos{};
  GetCurrentPositionEx(dc.DC, &pos);
  EXPECT_EQ(pos.X, 15);
  EXPECT_EQ(pos.Y, 4);
  EXPECT_EQ(dc.Color(3 + 2, 4 + 2), RGB(0, 0, 0));  // the top of the A
}

TEST_F(Text, BackgroundModes) {
  TDibDC dc(20, 15);
  for (int mode : {TRANSPARENT, OPAQUE}) {
    Prepare(dc);
    SetBkMode(dc.DC, mode);
    SetBkColor(dc.DC, RGB(255, 0, 0));
    // The "i" cell covers x 2..7 and y 2..12 on the 20x15 surface.
    TextOut(dc.DC, 2, 2, "i", 1);
    int red = 0, black = 0;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 20; ++x) {
        red += dc.Color(x, y) == RGB(255, 0, 0);
        black += dc.Color(x, y) == RGB(0, 0, 0);
        // Outside the cell, both modes leave the surface white.
        if (x < 2 || x >= 8 || y < 2 || y >= 13) {
          ASSERT_EQ(dc.Color(x, y), RGB(255, 255, 255));
        }
      }
    EXPECT_EQ(black, 9);  // the dot and the stem
    // OPAQUE paints the rest of the 6x11 cell in the background colour: 66 - 9 = 57 red pixels.
    EXPECT_EQ(red, mode == OPAQUE ? 6 * 11 - 9 : 0);
  }
}

TEST_F(Text, TurnedFontsDrawTurnedAndMeasureUnturned) {
  TDibDC flat(30, 30), dc(30, 30);
  Prepare(flat);
  TextOut(flat.DC, 0, 0, "Fg", 2);
  // Where text pixel (u, v) lands for a reference point at (15, 15).
  struct {
    // Escapement is in tenths of a degree. For 900, text pixel (0, 0) lands at (15, 14), and u
    // runs upward from there while v runs to the right.
    LONG escapement;
    int (*x)(int u, int v);
    int (*y)(int u, int v);
  } const cases[] = {
      {900, [](int, int v) { return 15 + v; }, [](int u, int) { return 15 - 1 - u; }},
      {2700, [](int, int v) { return 15 - 1 - v; }, [](int u, int) { return 15 + u; }},
      {1800, [](int u, int) { return 15 - 1 - u; }, [](int, int v) { return 15 - 1 - v; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.escapement);
    Prepare(dc, Font(-9, FW_NORMAL, "MS Sans Serif", c.escapement));
    SIZE size{};
    // The extent is the unturned 12x11, whatever the escapement.
    GetTextExtentPoint32(dc.DC, "Fg", 2, &size);
    EXPECT_EQ(size.cx, 12);
    EXPECT_EQ(size.cy, 11);
    TextOut(dc.DC, 15, 15, "Fg", 2);
    int black = 0, expected = 0;
    for (int v = 0; v < 11; ++v)
      for (int u = 0; u < 12; ++u) {
        const bool ink = flat.Color(u, v) == RGB(0, 0, 0);
        expected += ink;
        // Each pixel of the flat text must be ink exactly where its turned position is ink.
        EXPECT_EQ(dc.Color(c.x(u, v), c.y(u, v)) == RGB(0, 0, 0), ink) << u << "," << v;
      }
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x) black += dc.Color(x, y) == RGB(0, 0, 0);
    // The total ink must match the flat text's, so nothing is drawn beyond the mapped pixels.
    EXPECT_EQ(black, expected);
  }
}

TEST_F(Text, ExtTextOutClipsAndFillsItsRectangle) {
  TDibDC reference(30, 15), dc(30, 15);
  Prepare(reference);
  TextOut(reference.DC, 2, 2, "WWW", 3);
  Prepare(dc);
  SetBkColor(dc.DC, RGB(0, 0, 255));
  const RECT r{5, 4, 14, 9};
  // ETO_OPAQUE fills r with the blue background, and ETO_CLIPPED keeps the glyphs inside r. The
  // text is still placed at (2, 2) as in the reference.
  ASSERT_TRUE(ExtTextOut(dc.DC, 2, 2, ETO_CLIPPED | ETO_OPAQUE, &r, "WWW", 3, nullptr));
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool inside = x >= 5 && x < 14 && y >= 4 && y < 9;
      const COLORREF ink = reference.Color(x, y);
      // Inside r, a pixel is black where the reference has ink and blue otherwise. Outside r, it
      // stays white even where the reference has ink.
      const COLORREF want =
          !inside ? RGB(255, 255, 255) : ink == RGB(0, 0, 0) ? ink : RGB(0, 0, 255);
      ASSERT_EQ(dc.Color(x, y), want) << x << "," << y;
    }
  // Spacing from the caller.
  const int dx[] = {10, 10, 10};
  Prepare(dc);
  Prepare(reference);
  ExtTextOut(dc.DC, 0, 0, 0, nullptr, "ab", 2, dx);
  TextOut(reference.DC, 0, 0, "a", 1);
  TextOut(reference.DC, 10, 0, "b", 1);
  EXPECT_EQ(dc.Picture(), reference.Picture());
}

TEST_F(Text, DrawTextLaysOutLikeTextOut) {
  struct TPiece {
    int x, y;
    const char* text;
  };
  struct {
    const char* text;
    UINT format;
    RECT rect;
    // This is DrawText's return. Top-aligned text gives 11 per line. DT_VCENTER and DT_BOTTOM
    // return the offset plus 11: (31 - 11) / 2 + 11 = 21 and 20 + 11 = 31.
    int height;
    // The pieces are derived as follows. DT_RIGHT: 60 - 18 = 42. DT_CENTER: 2 + (58 - 18) / 2 =
    // 22. 42 pixels hold 7 cells, "aaa bbb". The tab stop lands at 48, eight cells. 40 pixels hold
    // "abc...". "abcdef" fits 36 exactly.
    std::vector<TPiece> pieces;
  } const cases[] = {
      {"abc", DT_LEFT, {2, 3, 60, 40}, 11, {{2, 3, "abc"}}},
      {"abc", DT_RIGHT, {2, 3, 60, 40}, 11, {{42, 3, "abc"}}},
      {"abc", DT_CENTER, {2, 3, 60, 40}, 11, {{22, 3, "abc"}}},
      {"abc", DT_SINGLELINE | DT_VCENTER, {0, 0, 60, 31}, 21, {{0, 10, "abc"}}},
      {"abc", DT_SINGLELINE | DT_BOTTOM, {0, 0, 60, 31}, 31, {{0, 20, "abc"}}},
      // Breaking at spaces; spaces at a break vanish, a long word overflows.
      {"aaa bbb ccc", DT_WORDBREAK, {0, 0, 42, 60}, 22, {{0, 0, "aaa bbb"}, {0, 11, "ccc"}}},
      {"aaa  bbb", DT_WORDBREAK, {0, 0, 30, 60}, 22, {{0, 0, "aaa"}, {0, 11, "bbb"}}},
      {"x abcdefghij y", DT_WORDBREAK | DT_NOCLIP, {0, 0, 30, 60}, 33,
       {{0, 0, "x"}, {0, 11, "abcdefghij"}, {0, 22, "y"}}},
      {"one\r\ntwo\nthree", DT_LEFT, {0, 0, 60, 60}, 33,
       {{0, 0, "one"}, {0, 11, "two"}, {0, 22, "three"}}},
      {"one\ntwo", DT_SINGLELINE, {0, 0, 60, 60}, 11, {{0, 0, "onetwo"}}},
      {"a&&b", DT_LEFT, {0, 0, 60, 60}, 11, {{0, 0, "a&b"}}},
      {"a&&b", DT_NOPREFIX, {0, 0, 60, 60}, 11, {{0, 0, "a&&b"}}},
      {"a\tb", DT_EXPANDTABS, {0, 0, 60, 60}, 11, {{0, 0, "a"}, {48, 0, "b"}}},
      {"abcdefghij", DT_END_ELLIPSIS, {0, 0, 40, 60}, 11, {{0, 0, "abc..."}}},
      {"abcdef", DT_END_ELLIPSIS, {0, 0, 36, 60}, 11, {{0, 0, "abcdef"}}},
      {"c:\\dir\\sub\\file.txt", DT_PATH_ELLIPSIS, {0, 0, 100, 60}, 11,
       {{0, 0, "c:\\d...\\file.txt"}}},
      {"\xce\xa9\xff", DT_LEFT, {0, 0, 60, 60}, 11, {{0, 0, "\xef\xbf\xbd\xef\xbf\xbd"}}},
      {"", DT_LEFT, {0, 0, 60, 60}, 11, {}},
  };
  TDibDC dc(80, 70), reference(80, 70);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Prepare(dc);
    Prepare(reference);
    // r is a copy so DrawText cannot disturb the case table.
    RECT r = c.rect;
    // A count of -1 makes DrawText take the text up to its NUL.
    EXPECT_EQ(DrawText(dc.DC, c.text, -1, &r, c.format), c.height);
    EXPECT_EQ(r.Right, c.rect.Right);  // drawing leaves the rectangle alone
    // The reference is each piece drawn by TextOut at its position, with the same fresh white DC.
    for (const TPiece& p : c.pieces) TextOut(reference.DC, p.x, p.y, p.text, Len(p.text));
    EXPECT_EQ(dc.Picture(), reference.Picture());
  }
}

// A run's glyphs are held while they are few in pixels and asked for again
// past that: either way the run draws as its characters one by one.
TEST_F(Text, ARunDrawsAsItsCharactersOneByOne) {
  // "&" is drawn literally by TextOut, and "g" and "y" reach below the baseline.
  const char* const text = "AbC&gW1y";
  for (const LONG height : {-9, -144}) {  // 6 x 11 a cell, and 96 x 176
    SCOPED_TRACE(height);
    const HFONT font = Font(height);
    TDibDC dc(800, 200), reference(800, 200);
    Prepare(dc, font);
    Prepare(reference, font);
    // With an opaque background, each cell's full box is painted, so a run whose cells were placed
    // or sized differently would differ from the reference.
    SetBkMode(dc.DC, OPAQUE);
    SetBkMode(reference.DC, OPAQUE);
    SetBkColor(dc.DC, RGB(200, 220, 240));
    SetBkColor(reference.DC, RGB(200, 220, 240));
    ASSERT_TRUE(TextOut(dc.DC, 3, 5, text, Len(text)));
    // The reference advances by each single character's own extent.
    int x = 3;
    for (const char* c = text; *c != 0; ++c) {
      TextOut(reference.DC, x, 5, c, 1);
      SIZE advance{};
      ASSERT_TRUE(GetTextExtentPoint32(reference.DC, c, 1, &advance));
      x += advance.cx;
    }
    // For -9, each advance is 6, so x = 3 + 48 = 51 > 43. For -144, each is 96, so x = 771 > 723,
    // still inside the 800-wide surface.
    EXPECT_GT(x, 3 + 8 * (height == -9 ? 5 : 90));
    EXPECT_EQ(dc.Picture(), reference.Picture());
  }
}

TEST_F(Text, DrawTextCalcRect) {
  struct {
    const char* text;
    UINT format;
    int width;
    int right, bottom;
  } const cases[] = {
      {"aaa bbb ccc", DT_WORDBREAK, 42, 42, 22},
      {"aaa bbb ccc", DT_WORDBREAK, 40, 18, 33},
      {"aaa bbb ccc", DT_LEFT, 10, 66, 11},
      {"ab\ncdef", DT_LEFT, 10, 24, 22},
      {"", DT_LEFT, 10, 0, 11},
      {"&File", DT_LEFT, 100, 24, 11},
      {"x\ty", DT_EXPANDTABS, 100, 54, 11},
  };
  TDibDC dc(10, 10);
  Prepare(dc);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The rectangle starts one pixel tall at (5, 5). DT_CALCRECT widens or narrows Right and grows
    // Bottom.
    RECT r{5, 5, 5 + c.width, 6};
    // Worked cases: 40 pixels break "aaa bbb ccc" into three 18-wide lines, so right 18 and bottom
    // 33. Without DT_WORDBREAK, the width is ignored: 11 cells give 66. "&File" shows 4 cells, 24.
    // "x\ty" is the tab at 48 plus 6, 54.
    EXPECT_EQ(DrawText(dc.DC, c.text, -1, &r, c.format | DT_CALCRECT), c.bottom);
    EXPECT_EQ(r.Right, 5 + c.right);
    EXPECT_EQ(r.Bottom, 5 + c.bottom);
  }
  // Nothing is drawn.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(dc.Color(x, y), RGB(255, 255, 255));
}

TEST_F(Text, PrefixUnderlinesTheNextLetter) {
  TDibDC dc(40, 12), reference(40, 12);
  Prepare(dc);
  Prepare(reference);
  RECT r{0, 0, 40, 12};
  DrawText(dc.DC, "a&bc", -1, &r, DT_LEFT);
  TextOut(reference.DC, 0, 0, "abc", 3);
  // Row 10 (one below the baseline) under the "b" cell only.
  for (int x = 0; x < 40; ++x) {
    // The "b" cell covers x 6..11 once the "&" is removed.
    const bool under = x >= 6 && x < 12;
    // Row 10 is black where the underline runs or where the plain text already has ink there.
    EXPECT_EQ(dc.Color(x, 10) == RGB(0, 0, 0), under || reference.Color(x, 10) == RGB(0, 0, 0))
        << x;
  }
  // Above the underline row, the prefixed text matches plain "abc" exactly.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(dc.Color(x, y), reference.Color(x, y));
  // DT_HIDEPREFIX takes the "&" out without the line.
  Prepare(dc);
  DrawText(dc.DC, "a&bc", -1, &r, DT_HIDEPREFIX);
  EXPECT_EQ(dc.Picture(), reference.Picture());
}

TEST_F(Text, DrawTextClipsToItsRectangleUnlessNoClip) {
  TDibDC dc(40, 12);
  for (UINT extra : {0u, DT_NOCLIP}) {
    Prepare(dc);
    // 9 pixels hold one and a half cells of "W", while "WWW" needs 18.
    RECT r{0, 0, 9, 12};
    DrawText(dc.DC, "WWW", -1, &r, DT_LEFT | extra);
    bool beyond = false;
    for (int y = 0; y < 12; ++y)
      for (int x = 9; x < 40; ++x) beyond |= dc.Color(x, y) != RGB(255, 255, 255);
    EXPECT_EQ(beyond, extra == DT_NOCLIP);
  }
}

TEST_F(Text, IndexedSurfacesTakeTheNearestColour) {
  // A FreeType face's grey edges become text or background, nothing else.
  TDibDC dc(40, 30, 8, true, {RGB(255, 255, 255), RGB(0, 0, 0), RGB(128, 128, 128)});
  // Zeroed bits make every pixel index 0, the white entry.
  std::memset(dc.Bits, 0, size_t(dc.Stride) * 30);
  SelectObject(dc.DC, Font(-20, FW_NORMAL, "Arial"));
  SetBkMode(dc.DC, TRANSPARENT);
  TextOut(dc.DC, 2, 2, "Ag", 2);
  int ink = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      // Index 2 is the grey entry, so only indices 0 and 1 may be written.
      ASSERT_NE(dc.Raw(x, y), 2u);
      ink += dc.Raw(x, y) == 1;
    }
  EXPECT_GT(ink, 20);
}

TEST_F(Text, FreeTypeFacesAreTrueTypeWithGreyEdges) {
  TDibDC dc(60, 30);
  Prepare(dc, Font(-20, FW_NORMAL, "Arial"));
  TEXTMETRIC tm{};
  GetTextMetrics(dc.DC, &tm);
  // The expectations differ from the built-in font's: this face sets TMPF_TRUETYPE.
  EXPECT_NE(tm.tmPitchAndFamily & TMPF_TRUETYPE, 0);
  EXPECT_NE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);  // variable pitch
  EXPECT_GT(tm.tmAscent, 14);
  EXPECT_GT(tm.tmDescent, 2);
  // For this face, height is exactly ascent plus descent, with no extra leading.
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  SIZE size{};
  GetTextExtentPoint32(dc.DC, "Ag", 2, &size);
  EXPECT_EQ(size.cy, tm.tmHeight);
  TextOut(dc.DC, 2, 2, "Ag", 2);
  int grey = 0, black = 0, right = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) {
      const COLORREF c = dc.Color(x, y);
      black += c == RGB(0, 0, 0);
      grey += c != RGB(0, 0, 0) && c != RGB(255, 255, 255);
      // right is the rightmost column holding any non-white pixel.
      if (c != RGB(255, 255, 255)) right = std::max(right, x);
    }
  EXPECT_GT(black, 10);
  EXPECT_GT(grey, 10);
  // Measuring and drawing agree.
  EXPECT_LE(right, 2 + size.cx + 1);
  // Ink may stop up to 4 pixels short of the measured advance or run 1 past it.
  EXPECT_GE(right, 2 + size.cx - 4);
}

TEST_F(Text, TrueTypeOnlyPrecisionLeavesTheBuiltInFont) {
  TDibDC dc(4, 4);
  for (BYTE precision : {BYTE(0), OUT_TT_ONLY_PRECIS}) {
    SelectObject(dc.DC, Font(-11, FW_NORMAL, "MS Sans Serif", 0, precision));
    TEXTMETRIC tm{};
    GetTextMetrics(dc.DC, &tm);
    // The same request resolves to the built-in face with precision 0 and to a TrueType face with
    // OUT_TT_ONLY_PRECIS.
    EXPECT_EQ((tm.tmPitchAndFamily & TMPF_TRUETYPE) != 0, precision == OUT_TT_ONLY_PRECIS);
  }
  // A LOGFONT comes back as it was made.
  LOGFONT log{};
  log.lfHeight = -13;
  log.lfEscapement = 450;
  log.lfOrientation = 450;
  log.lfWeight = FW_BOLD;
  log.lfItalic = 1;
  log.lfUnderline = 1;
  log.lfStrikeOut = 1;
  log.lfCharSet = EASTEUROPE_CHARSET;
  log.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  log.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  std::strcpy(log.lfFaceName, "Verdana");
  HFONT f = CreateFontIndirect(&log);
  LOGFONT back{};
  // GetObject returns the number of bytes copied, here the full LOGFONT.
  EXPECT_EQ(GetObject(f, sizeof back, &back), int(sizeof back));
  // The comparison is byte for byte. Both structures are zero-initialised, so padding and the face
  // name's tail compare equal too.
  EXPECT_EQ(std::memcmp(&log, &back, sizeof log), 0);
  DeleteObject(f);
}

TEST(TextFaces, SubstitutedFacesResolveToInstalledFiles) {
  struct {
    const char* name;
    const char* family;
  } const cases[] = {{"MS Sans Serif", "Liberation Sans"}, {"Arial", "Liberation Sans"},
                     {"Tahoma", "DejaVu Sans"},           {"Verdana", "DejaVu Sans"},
                     {"Courier New", "Liberation Mono"},  {"Times New Roman", "Liberation Serif"}};
  for (const auto& c : cases) {
    gdi::TFaceMatch match;
    // The lookup must succeed and fill match with a family and a file.
    ASSERT_TRUE(gdi::FindFace(c.name, FW_NORMAL, false, match)) << c.name;
    EXPECT_EQ(match.Family, c.family) << c.name;
    // The resolved file must exist on disk, not only be named.
    EXPECT_TRUE(std::filesystem::exists(match.File)) << match.File;
  }
  gdi::TFaceMatch bold;
  ASSERT_TRUE(gdi::FindFace("Arial", FW_BOLD, false, bold));
  EXPECT_GE(bold.Weight, 200);  // fontconfig's bold
}

TEST(TextFaces, EuropeanScriptsRenderAsGlyphs) {
  LOGFONT log{};
  log.lfHeight = -16;
  std::strcpy(log.lfFaceName, "Verdana");
  auto font = gdi::RealizeFont(log);
  const auto missing = font->Glyph(0xE000);  // a private-use character
  // Latin-2, Greek, Cyrillic.
  for (char32_t c : {U'\u0151', U'\u0159', U'\u03A9', U'\u03BB', U'\u0416', U'\u044F'}) {
    const auto g = font->Glyph(c);
    EXPECT_GT(g->Advance, 0) << uint32_t(c);
    EXPECT_GT(g->Width * g->Height, 0) << uint32_t(c);
    EXPECT_FALSE(g->Width == missing->Width && g->Height == missing->Height &&
                 g->Coverage == missing->Coverage)
        << uint32_t(c);
  }
}

// The glyphs of all fonts share one cache bounded in bytes: rendering
// twice what it holds keeps it within its bound, a glyph held stays whole
// while others push it out, and asked for again it is rendered alike.
TEST(TextFaces, TheGlyphCacheIsBoundedInBytes) {
  LOGFONT log{};
  log.lfHeight = -144;  // the built-in font's largest: 96 x 176 pixels a glyph
  std::strcpy(log.lfFaceName, kFixedMetricFace);
  auto font = gdi::RealizeFont(log);
  const auto held = font->Glyph(U'A');
  const std::vector<uint8_t> pixels = held->Coverage;
  // Coverage holds one byte per pixel, so each glyph is 96 * 176 = 16896 bytes.
  ASSERT_EQ(pixels.size(), size_t{96} * 176);
  // That is enough distinct glyphs to fill the cache twice over.
  const size_t glyphs = 2 * gdi::kGlyphCacheBytes / pixels.size();
  size_t most = 0;
  for (size_t i = 0; i < glyphs; ++i) {
    // Each code point from 0x4E00 on is distinct, so every call adds a new entry.
    font->Glyph(char32_t(0x4E00 + i));
    most = std::max(most, gdi::GlyphCacheBytes());
  }
  EXPECT_LE(most, gdi::kGlyphCacheBytes);
  // The peak must pass half the bound, so the cache keeps glyphs up to near its limit rather than
  // dropping them early.
  EXPECT_GT(most, gdi::kGlyphCacheBytes / 2);
  // The glyph fetched before the flood still holds its pixels after being pushed out.
  EXPECT_EQ(held->Coverage, pixels);
  EXPECT_EQ(font->Glyph(U'A')->Coverage, pixels);
}

TEST(TextFaces, MarlettSymbolsAreDrawn) {
  LOGFONT log{};
  log.lfHeight = -13;
  std::strcpy(log.lfFaceName, "Marlett");
  auto font = gdi::RealizeFont(log);
  // The realised face is Marlett itself, not a substitute.
  EXPECT_EQ(font->Face, "Marlett");
  for (char32_t c : {U'r', U'a', U'0', U'1', U'2', U'3', U'4', U'5', U'6'}) {
    const auto g = font->Glyph(c);
    int ink = 0;
    // Each symbol must cover more than three pixels.
    for (uint8_t v : g->Coverage) ink += v != 0;
    EXPECT_GT(ink, 3) << char(c);
  }
  // The close sign is symmetric about both diagonals' crossing.
  const auto glyph = font->Glyph(U'r');
  const gdi::TGlyph& x = *glyph;
  // Each row's coverage must read the same from either end.
  for (int y = 0; y < x.Height; ++y)
    for (int i = 0; i < x.Width; ++i)
      EXPECT_EQ(x.Coverage[size_t(y * x.Width + i)],
                x.Coverage[size_t(y * x.Width + (x.Width - 1 - i))]);
}

TEST(TextUtf8, DecodingIsBoundedAndReplacesBadSequences) {
  struct {
    std::string in;
    std::u32string out;
  } const cases[] = {
      {"abc", U"abc"},
      {"\xc3\xa9", U"\u00e9"},
      {"\xe2\x82\xac", U"\u20ac"},
      {"\xf0\x9f\x98\x80", U"\U0001F600"},
      {"\xc3", U"\uFFFD"},
      {"\xe2\x82", U"\uFFFD\uFFFD"},
      {"\xc0\xaf", U"\uFFFD\uFFFD"},          // overlong
      {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\x80" "a", U"\uFFFD" "a"},
  };
  // The table fixes the replacement count. A sequence cut short, an overlong form, a surrogate, or
  // a value past U+10FFFF yields one U+FFFD per byte. A stray continuation byte gives one, and
  // decoding resumes at the next byte.
  for (const auto& c : cases) EXPECT_EQ(gdi::DecodeUtf8(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace plat
