// The bar windows' drawing routines, drawn off-screen and read back pixel
// by pixel: arrows, glyphs in their states, gradients, the checkered brush
// and shifted colours.
#include <set>
#include <utility>
#include <vector>

#include "platform/forms/img_list.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/user/settings.h"
#include "testing/golden.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_system.h"
#include "toolbars/tests/toolbars_test_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

constexpr COLORREF kGround = RGB(10, 200, 30);

// A 24-bit picture to draw on, filled with the ground colour.
class TSurface {
 public:
  TSurface(int W, int H) {
    ztest::MakeBitmap24(FBitmap, W, H, TColor(kGround));
    FDC = FBitmap.GetCanvas()->GetHandle();
  }
  HDC DC() const { return FDC; }
  COLORREF At(int x, int y) const { return GetPixel(FDC, x, y); }
  int Count(COLORREF Color) const {
    int n = 0;
    for (int y = 0; y < FBitmap.GetHeight(); ++y)
      for (int x = 0; x < FBitmap.GetWidth(); ++x) n += At(x, y) == Color;
    return n;
  }
  // The points painted in something other than the ground colour.
  std::set<std::pair<int, int>> Painted() const {
    std::set<std::pair<int, int>> Out;
    for (int y = 0; y < FBitmap.GetHeight(); ++y)
      for (int x = 0; x < FBitmap.GetWidth(); ++x)
        if (At(x, y) != kGround) Out.insert({x, y});
    return Out;
  }

 private:
  mutable TBitmap FBitmap;
  HDC FDC;
};

// Restores the system colours a test changes.
class TSysColorGuard {
 public:
  TSysColorGuard() {
    for (int i = 0; i < kCount; ++i) FSaved[i] = GetSysColor(i);
  }
  ~TSysColorGuard() {
    int Indexes[kCount];
    for (int i = 0; i < kCount; ++i) Indexes[i] = i;
    SetSysColors(kCount, Indexes, FSaved);
    CreateCheckeredBrush();
  }
  void Set(int Index, COLORREF Color) { SetSysColors(1, &Index, &Color); }

 private:
  static constexpr int kCount = 31;
  COLORREF FSaved[kCount];
};

using DrawTest = TToolbarsTest;

TEST(ArrowSize, FollowsTheBoxWithAFloorOfThree) {
  // E is the box height less 6 for a right arrow, its width less 8 for a
  // down arrow.
  const struct {
    TRect Box;
    bool Down;
    Integer Size;
  } Cases[] = {
      {{0, 0, 17, 21}, false, 8},  // E = 15
      {{0, 0, 17, 21}, true, 5},   // E = 9
      {{0, 0, 10, 22}, false, 7},  // E = 16
      {{0, 0, 24, 10}, true, 7},   // E = 16
      {{0, 0, 10, 12}, false, 3},  // E = 6
      {{0, 0, 14, 5}, true, 3},    // E = 6
      {{0, 0, 3, 3}, true, 3},     // E below zero
  };
  for (const auto& c : Cases)
    EXPECT_EQ(ArrowSize(c.Box, c.Down), c.Size) << c.Box.Width() << "x" << c.Box.Height() << " " << c.Down;
}

// The triangle an arrow of Size should cover at its corner (X0, Y0).
std::set<std::pair<int, int>> Triangle(bool Down, int X0, int Y0, int Size) {
  std::set<std::pair<int, int>> Out;
  for (int k = 0; k < Size; ++k)
    for (int t = k; t <= 2 * Size - 2 - k; ++t)
      Out.insert(Down ? std::pair{X0 + t, Y0 + k} : std::pair{X0 + k, Y0 + t});
  return Out;
}

TEST_F(DrawTest, ArrowsCoverTheirTriangleExactly) {
  {
    TSurface S(17, 21);
    DrawArrow(S.DC(), {0, 0, 17, 21}, false, false, true, false);
    EXPECT_EQ(S.Painted(), Triangle(false, 4, 3, 8));
    EXPECT_EQ(S.At(4, 3), GetSysColor(COLOR_BTNTEXT));
  }
  {
    TSurface S(17, 21);
    DrawArrow(S.DC(), {0, 0, 17, 21}, true, false, true, true);
    EXPECT_EQ(S.Painted(), Triangle(true, 4, 8, 5));
    EXPECT_EQ(S.At(8, 10), GetSysColor(COLOR_HIGHLIGHTTEXT));
  }
}

TEST_F(DrawTest, DisabledArrowIsEmbossedOutsideFlatStyleOnly) {
  for (bool Down : {false, true}) {
    TSurface Raised(17, 21), Flat(17, 21);
    DrawArrow(Raised.DC(), {0, 0, 17, 21}, Down, false, false, false);
    DrawArrow(Flat.DC(), {0, 0, 17, 21}, Down, true, false, false);
    const Integer Size = ArrowSize({0, 0, 17, 21}, Down);
    // Two highlight lines beside the far edge: Size - 1 and Size pixels.
    EXPECT_EQ(Raised.Count(GetSysColor(COLOR_BTNHIGHLIGHT)), 2 * Size - 1) << Down;
    EXPECT_EQ(Flat.Count(GetSysColor(COLOR_BTNHIGHLIGHT)), 0) << Down;
    EXPECT_EQ(Flat.Count(GetSysColor(COLOR_BTNSHADOW)), Size * Size) << Down;
  }
}

// A 16 by 16 glyph: magenta ground (its bottom-left pixel), a red block
// and a white dot.
void MakeGlyph(TBitmap& Glyph) {
  ztest::MakeBitmap24(Glyph, 16, 16, clFuchsia);
  for (int y = 4; y < 12; ++y)
    for (int x = 4; x < 12; ++x) ztest::SetPixel24(Glyph, x, y, clRed);
  ztest::SetPixel24(Glyph, 6, 6, clWhite);
}

TEST_F(DrawTest, GlyphShowsTheGroundThroughItsBottomLeftColour) {
  TBitmap Glyph;
  MakeGlyph(Glyph);
  TSurface S(20, 20);
  HBRUSH Blue = CreateSolidBrush(RGB(0, 0, 255));
  DrawBarGlyph(S.DC(), Blue, {0, 0, 20, 20}, clFuchsia, false, false, false, false, true, -1, nullptr,
               &Glyph, {2, 2, 18, 18});
  DeleteObject(Blue);
  EXPECT_EQ(S.Count(RGB(255, 0, 255)), 0);
  EXPECT_EQ(S.Count(RGB(0, 0, 255)), 20 * 20 - 64);
  EXPECT_EQ(S.At(2 + 4, 2 + 4), RGB(255, 0, 0));
  EXPECT_EQ(S.At(2 + 6, 2 + 6), RGB(255, 255, 255));
  EXPECT_EQ(S.At(2 + 11, 2 + 11), RGB(255, 0, 0));
  EXPECT_EQ(S.At(2 + 12, 2 + 12), RGB(0, 0, 255));
}

TEST_F(DrawTest, GlyphIsStretchedToItsRectangle) {
  TBitmap Glyph;
  MakeGlyph(Glyph);
  TSurface S(32, 32);
  DrawBarGlyph(S.DC(), GetSysColorBrush(COLOR_BTNFACE), {0, 0, 32, 32}, clFuchsia, false, false, false,
               false, true, -1, nullptr, &Glyph, {0, 0, 32, 32});
  EXPECT_EQ(S.Count(RGB(255, 0, 0)) + S.Count(RGB(255, 255, 255)), 16 * 16);
  EXPECT_EQ(S.Count(RGB(255, 255, 255)), 4);
}

TEST_F(DrawTest, HotFlatGlyphRisesAndCastsAShadow) {
  TBitmap Glyph;
  ztest::MakeBitmap24(Glyph, 16, 16, clFuchsia);
  ztest::SetPixel24(Glyph, 8, 8, clRed);
  TSurface S(20, 20);
  DrawBarGlyph(S.DC(), GetSysColorBrush(COLOR_BTNFACE), {0, 0, 20, 20}, clFuchsia, false, true, true,
               false, true, -1, nullptr, &Glyph, {2, 2, 18, 18});
  EXPECT_EQ(S.At(2 + 8 - 1, 2 + 8 - 1), RGB(255, 0, 0));
  EXPECT_EQ(S.At(2 + 8 + 1, 2 + 8 + 1), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(S.Count(RGB(255, 0, 0)), 1);
  // Pressed, the glyph stays in place without a shadow.
  TSurface Pressed(20, 20);
  DrawBarGlyph(Pressed.DC(), GetSysColorBrush(COLOR_BTNFACE), {0, 0, 20, 20}, clFuchsia, true, true,
               true, false, true, -1, nullptr, &Glyph, {2, 2, 18, 18});
  EXPECT_EQ(Pressed.At(2 + 8, 2 + 8), RGB(255, 0, 0));
  EXPECT_EQ(Pressed.Count(GetSysColor(COLOR_BTNSHADOW)), 0);
}

TEST_F(DrawTest, DisabledGlyphIsEmbossedOutsideFlatStyleOnly) {
  TBitmap Glyph;
  ztest::MakeBitmap24(Glyph, 16, 16, clFuchsia);
  for (int x = 4; x < 8; ++x) ztest::SetPixel24(Glyph, x, 5, clRed);
  for (bool Flat : {false, true}) {
    TSurface S(20, 20);
    DrawBarGlyph(S.DC(), GetSysColorBrush(COLOR_BTNFACE), {0, 0, 20, 20}, clFuchsia, false, false, Flat,
                 false, false, -1, nullptr, &Glyph, {2, 2, 18, 18});
    EXPECT_EQ(S.Count(RGB(255, 0, 0)), 0) << Flat;
    for (int x = 4; x < 8; ++x) EXPECT_EQ(S.At(2 + x, 2 + 5), GetSysColor(COLOR_BTNSHADOW)) << Flat;
    // The highlight copy shows one pixel down and right where the shadow
    // does not cover it.
    EXPECT_EQ(S.Count(GetSysColor(COLOR_BTNHIGHLIGHT)), Flat ? 0 : 4) << Flat;
    if (!Flat) {
      EXPECT_EQ(S.At(2 + 8, 2 + 6), GetSysColor(COLOR_BTNHIGHLIGHT));
    }
  }
  // The older system's copy of the glyph gives the same picture.
  TSurface Modern(20, 20), Older(20, 20);
  DrawBarGlyph(Modern.DC(), GetSysColorBrush(COLOR_BTNFACE), {0, 0, 20, 20}, clFuchsia, false, false,
               false, false, false, -1, nullptr, &Glyph, {2, 2, 18, 18});
  IsWin95 = true;
  DrawBarGlyph(Older.DC(), GetSysColorBrush(COLOR_BTNFACE), {0, 0, 20, 20}, clFuchsia, false, false,
               false, false, false, -1, nullptr, &Glyph, {2, 2, 18, 18});
  IsWin95 = false;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(Older.At(x, y), Modern.At(x, y)) << x << "," << y;
}

TEST_F(DrawTest, DisabledGlyphKeepsItsDarkLinesOnly) {
  // A glyph filled to its edges (a diskette): a dark frame round a white
  // label and a silver body. Disabled, only the frame takes the shadow,
  // from a bitmap or an image list alike, so it is no solid block.
  TBitmap Glyph;
  ztest::MakeBitmap24(Glyph, 16, 16, clFuchsia);
  for (int y = 1; y < 15; ++y)
    for (int x = 1; x < 15; ++x)
      ztest::SetPixel24(Glyph, x, y,
                        x == 1 || y == 1 || x == 14 || y == 14 ? clBlack : y < 7 ? clWhite : clSilver);
  TImageList List(nullptr);
  List.AddMasked(&Glyph, clFuchsia);
  for (bool FromList : {false, true}) {
    TSurface S(16, 16);
    DrawBarGlyph(S.DC(), GetSysColorBrush(COLOR_BTNFACE), {0, 0, 16, 16}, clFuchsia, false, false, true,
                 false, false, FromList ? 0 : -1, FromList ? &List : nullptr, FromList ? nullptr : &Glyph,
                 {0, 0, 16, 16});
    EXPECT_EQ(S.Count(GetSysColor(COLOR_BTNSHADOW)), 4 * 13) << FromList;
    EXPECT_EQ(S.At(1, 1), GetSysColor(COLOR_BTNSHADOW)) << FromList;
    EXPECT_EQ(S.At(7, 4), GetSysColor(COLOR_BTNFACE)) << FromList;
    EXPECT_EQ(S.At(7, 10), GetSysColor(COLOR_BTNFACE)) << FromList;
  }
}

TEST_F(DrawTest, DisabledGlyphKeepsTheOutlineOfALightColour) {
  // A light shape with no dark outline: disabled, a colour (a yellow star)
  // keeps its outline, a light grey or white stays background.
  struct TCase {
    const char* Name;
    TColor Fill;
    int Shadow;  // pixels in the shadow colour
  };
  const TCase Cases[] = {
      {"yellow", TColor(RGB(240, 200, 40)), 28},
      {"white", clWhite, 0},
      {"silver", clSilver, 0},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TBitmap Glyph;
    ztest::MakeBitmap24(Glyph, 16, 16, clFuchsia);
    for (int y = 2; y < 10; ++y)
      for (int x = 2; x < 10; ++x) ztest::SetPixel24(Glyph, x, y, Case.Fill);
    TImageList List(nullptr);
    List.AddMasked(&Glyph, clFuchsia);
    for (bool FromList : {false, true}) {
      TSurface S(16, 16);
      DrawBarGlyph(S.DC(), GetSysColorBrush(COLOR_BTNFACE), {0, 0, 16, 16}, clFuchsia, false, false, true,
                   false, false, FromList ? 0 : -1, FromList ? &List : nullptr, FromList ? nullptr : &Glyph,
                   {0, 0, 16, 16});
      EXPECT_EQ(S.Count(GetSysColor(COLOR_BTNSHADOW)), Case.Shadow) << FromList;
      EXPECT_EQ(S.At(5, 5), GetSysColor(COLOR_BTNFACE)) << FromList;
    }
  }
}

TEST_F(DrawTest, GreyedGlyphKeepsOnlyItsTransparentColour) {
  TBitmap Glyph;
  MakeGlyph(Glyph);
  ztest::SetPixel24(Glyph, 7, 7, TColor(RGB(10, 20, 90)));
  TSurface S(16, 16);
  HBRUSH Ground = CreateSolidBrush(kGround);
  DrawBarGlyph(S.DC(), Ground, {0, 0, 16, 16}, clFuchsia, false, false, false, true, true, -1, nullptr,
               &Glyph, {0, 0, 16, 16});
  DeleteObject(Ground);
  EXPECT_EQ(S.At(4, 4), RGB(85, 85, 85));
  EXPECT_EQ(S.At(6, 6), RGB(255, 255, 255));
  EXPECT_EQ(S.At(7, 7), RGB(40, 40, 40));
  EXPECT_EQ(S.At(0, 0), kGround);
}

TEST_F(DrawTest, DesaturateKeepsTheKeepColourOnly) {
  TBitmap B;
  ztest::MakeBitmap24(B, 3, 1, clBlue);
  ztest::SetPixel24(B, 1, 0, TColor(RGB(30, 60, 90)));
  ztest::SetPixel24(B, 2, 0, clFuchsia);
  HBITMAP Handle = B.GetHandle();
  HDC DC = CreateCompatibleDC(nullptr);
  DesaturateBitmap(DC, Handle, 3, clFuchsia, 1);
  DeleteDC(DC);
  EXPECT_EQ(ztest::Pixel24(B, 0, 0), TColor(RGB(85, 85, 85)));
  EXPECT_EQ(ztest::Pixel24(B, 1, 0), TColor(RGB(60, 60, 60)));
  EXPECT_EQ(ztest::Pixel24(B, 2, 0), clFuchsia);
}

TEST_F(DrawTest, ImageListGlyphTakesTheGivenBackground) {
  // A masked image: its bottom-left pixel is solid green, so green is the
  // transparent colour, and its masked pixels show the background colour
  // the caller passes (the manager's ImageListBkColor).
  TBitmap Image;
  ztest::MakeBitmap24(Image, 16, 16, clFuchsia);
  ztest::SetPixel24(Image, 0, 15, clLime);
  ztest::SetPixel24(Image, 5, 5, clRed);
  TImageList List(nullptr);
  List.AddMasked(&Image, clFuchsia);
  TSurface S(16, 16);
  DrawBarGlyph(S.DC(), GetSysColorBrush(COLOR_BTNFACE), {0, 0, 16, 16}, TColor(RGB(1, 2, 3)), false,
               false, false, false, true, 0, &List, nullptr, {0, 0, 16, 16});
  EXPECT_EQ(S.At(5, 5), RGB(255, 0, 0));
  EXPECT_EQ(S.At(0, 15), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(S.Count(RGB(1, 2, 3)), 16 * 16 - 2);
}

TEST_F(DrawTest, GradientBandsAreContiguous) {
  {
    TBitmap B;
    ztest::MakeBitmap24(B, 2, 256, clWhite);
    FillGradient(B.GetCanvas(), {0, 0, 2, 256}, 0, 0, 0, 0, 0, 255);
    for (int y = 0; y < 256; ++y) ASSERT_EQ(ztest::Pixel24(B, 1, y), TColor(RGB(0, 0, uint8_t(y)))) << y;
  }
  TBitmap B;
  ztest::MakeBitmap24(B, 1, 100, clWhite);
  FillGradient(B.GetCanvas(), {0, 0, 1, 100}, 0, 0, 0, 0, 0, 255);
  int Previous = -1;
  for (int y = 0; y < 100; ++y) {
    const TColor C = ztest::Pixel24(B, 0, y);
    ASSERT_EQ(C & 0x00FFFF, 0) << y;  // no white row left between bands
    const int Blue = (C >> 16) & 0xFF;
    EXPECT_GT(Blue, Previous) << y;
    Previous = Blue;
  }
}

TEST_F(DrawTest, CheckeredBrushAlternatesFaceAndHighlight) {
  TSurface S(8, 8);
  const TRect R{0, 0, 8, 8};
  FillRect(S.DC(), &R, CheckeredBrush);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(S.At(x, y), GetSysColor((x % 2) == (y % 2) ? COLOR_BTNFACE : COLOR_BTNHIGHLIGHT)) << x << y;
}

TEST_F(DrawTest, ShiftedColourClampsEachChannel) {
  TSysColorGuard Colors;
  Colors.Set(COLOR_BTNFACE, RGB(40, 50, 250));
  // The flat hot colour of a dark face stays dark.
  EXPECT_EQ(ShiftedSysColor(COLOR_BTNFACE, -79, -62, -18), TColor(RGB(0, 0, 232)));
  EXPECT_EQ(ShiftedSysColor(COLOR_BTNFACE, 10, 10, 10), TColor(RGB(50, 60, 255)));
}

TEST_F(DrawTest, MenuFontIsAtLeastElevenPixels) {
  for (const auto& [Title, Expected] : {std::pair{-8, -11}, std::pair{-15, -15}, std::pair{12, -11}}) {
    LOGFONT Log{};
    SystemParametersInfo(SPI_GETICONTITLELOGFONT, sizeof(Log), &Log, 0);
    Log.lfHeight = Title;
    SystemParametersInfo(SPI_SETICONTITLELOGFONT, sizeof(Log), &Log, 0);
    TFont Font;
    HFONT Handle = nullptr;
    CreateBarMenuFont(&Font, Handle, true);
    LOGFONT Made{};
    GetObject(Handle, sizeof(Made), &Made);
    EXPECT_EQ(Made.lfHeight, Expected) << Title;
    // Not scaled: the font's own height.
    CreateBarMenuFont(&Font, Handle, false);
    GetObject(Handle, sizeof(Made), &Made);
    EXPECT_EQ(Made.lfHeight, Font.GetHeight());
    DeleteObject(Handle);
  }
  ResetSystemParameters();
}

// --- Golden sheets ----------------------------------------------------------------------

// A sheet of cells, each Size square, on the button face, enlarged four
// times so that a pixel shows as a block when the picture is looked at.
class TSheet {
 public:
  TSheet(int Columns, int Rows, int Cell) : FCell(Cell) {
    ztest::MakeBitmap24(FBitmap, Columns * Cell, Rows * Cell, ColorToRGB(clBtnFace));
  }
  HDC DC() { return FBitmap.GetCanvas()->GetHandle(); }
  TRect Cell(int Column, int Row, int W, int H) const {
    const int L = Column * FCell + (FCell - W) / 2, T = Row * FCell + (FCell - H) / 2;
    return {L, T, L + W, T + H};
  }
  ::testing::AssertionResult Matches(const std::string& Golden) {
    TBitmap Large;
    ztest::MakeBitmap24(Large, FBitmap.GetWidth() * 4, FBitmap.GetHeight() * 4, clWhite);
    StretchBlt(Large.GetCanvas()->GetHandle(), 0, 0, Large.GetWidth(), Large.GetHeight(), DC(), 0, 0,
               FBitmap.GetWidth(), FBitmap.GetHeight(), SRCCOPY);
    return ztest::MatchesGolden(Large.GetHandle(), Golden);
  }

 private:
  TBitmap FBitmap;
  int FCell;
};

TEST_F(DrawTest, ArrowsGolden) {
  // Columns: enabled, selected, disabled, disabled flat; rows: right and
  // down arrows in the boxes of the size table.
  const TRect Boxes[] = {{0, 0, 17, 21}, {0, 0, 10, 22}, {0, 0, 24, 10}, {0, 0, 10, 12}};
  TSheet Sheet(4, 8, 26);
  int Row = 0;
  for (bool Down : {false, true})
    for (const TRect& Box : Boxes) {
      const struct {
        bool Flat, Enabled, Selected;
      } States[] = {{false, true, false}, {false, true, true}, {false, false, false}, {true, false, false}};
      for (int Column = 0; Column < 4; ++Column) {
        const TRect R = Sheet.Cell(Column, Row, Box.Width(), Box.Height());
        if (States[Column].Selected) FillRect(Sheet.DC(), &R, GetSysColorBrush(COLOR_HIGHLIGHT));
        DrawArrow(Sheet.DC(), R, Down, States[Column].Flat, States[Column].Enabled, States[Column].Selected);
      }
      ++Row;
    }
  EXPECT_TRUE(Sheet.Matches("golden/arrows.png"));
}

TEST_F(DrawTest, GlyphsGolden) {
  // Columns: normal, hot in flat style, disabled, disabled flat, greyed;
  // rows: from a bitmap, then from an image list.
  TBitmap Glyph;
  ztest::MakeBitmap24(Glyph, 16, 16, clFuchsia);
  for (int y = 2; y < 14; ++y)
    for (int x = 2; x < 14; ++x)
      if (x == 2 || y == 2 || x == 13 || y == 13)
        ztest::SetPixel24(Glyph, x, y, clNavy);
      else if (x < 8)
        ztest::SetPixel24(Glyph, x, y, clYellow);
      else if (y > 7)
        ztest::SetPixel24(Glyph, x, y, clRed);
  TImageList List(nullptr);
  List.AddMasked(&Glyph, clFuchsia);
  TSheet Sheet(5, 2, 24);
  const struct {
    bool Selected, Flat, Greyed, Enabled;
  } States[] = {{false, false, false, true},
                {true, true, false, true},
                {false, false, false, false},
                {false, true, false, false},
                {false, false, true, true}};
  for (int Row = 0; Row < 2; ++Row)
    for (int Column = 0; Column < 5; ++Column) {
      const TRect R = Sheet.Cell(Column, Row, 20, 20);
      const TRect GlyphRect{R.Left + 2, R.Top + 2, R.Left + 18, R.Top + 18};
      const auto& S = States[Column];
      DrawBarGlyph(Sheet.DC(), GetSysColorBrush(COLOR_BTNFACE), R, clFuchsia, false, S.Selected, S.Flat,
                   S.Greyed, S.Enabled, Row == 1 ? 0 : -1, Row == 1 ? &List : nullptr,
                   Row == 0 ? &Glyph : nullptr, GlyphRect);
    }
  EXPECT_TRUE(Sheet.Matches("golden/glyphs.png"));
}

}  // namespace
}  // namespace toolbars::testing
