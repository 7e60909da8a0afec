// Pens, brushes, lines and shapes: golden pixels under the classic rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <utility>

#include "platform/gdi/gdi.h"
#include "platform/gdi/tests/gdi_test_support.h"

namespace plat {
namespace {

using test::TDibDC;
using TPicture = std::vector<std::string>;
using TPixels = std::set<std::pair<int, int>>;

// The black pixels of a DC filled white before drawing.
TPixels BlackPixels(const TDibDC& dc) {
  // Scans every pixel and keeps the coordinates of exact black ones; the line tests draw with the
  // DC's default pen and expect it to paint black, and a set makes the comparison independent of
  // drawing order.
  TPixels out;
  for (int y = 0; y < dc.Height; ++y)
    for (int x = 0; x < dc.Width; ++x)
      if (dc.Color(x, y) == RGB(0, 0, 0)) out.insert({x, y});
  return out;
}

// Selects an object for the lifetime of the guard and deletes it after.
class TSelected {
 public:
  // Members are initialised in declaration order, so old_ receives whatever SelectObject returns
  // as the previously selected object.
  TSelected(HDC dc, HGDIOBJ obj) : dc_(dc), obj_(obj), old_(SelectObject(dc, obj)) {}
  // The previous object is put back first, so obj_ is no longer selected into the DC when it is
  // deleted.
  ~TSelected() {
    SelectObject(dc_, old_);
    DeleteObject(obj_);
  }
  // Copying is forbidden because two guards would delete the same object twice.
  TSelected(const TSelected&) = delete;
  TSelected& operator=(const TSelected&) = delete;

 private:
  HDC dc_;
  HGDIOBJ obj_, old_;
};

// Each case draws from (8, 8) and expects the end point left out. For example, to (12, 10) the
// exact y at x = 9 is 8.5 and goes to 8, and at x = 11 it is 9.5 and goes to 9, giving (8,8) (9,8)
// (10,9) (11,9). A zero-length line paints nothing but still succeeds.
TEST(GdiLine, EightOctantsLeaveOutTheEndPoint) {
  // Lines of slope 1/2 from (8, 8): every other step lands on a half, which
  // goes to the smaller coordinate.
  struct {
    POINT to;
    TPixels pixels;
  } const cases[] = {
      {{12, 10}, {{8, 8}, {9, 8}, {10, 9}, {11, 9}}},
      {{10, 12}, {{8, 8}, {8, 9}, {9, 10}, {9, 11}}},
      {{6, 12}, {{8, 8}, {7, 9}, {7, 10}, {6, 11}}},
      {{4, 10}, {{8, 8}, {7, 8}, {6, 9}, {5, 9}}},
      {{4, 6}, {{8, 8}, {7, 7}, {6, 7}, {5, 6}}},
      {{6, 4}, {{8, 8}, {7, 7}, {7, 6}, {6, 5}}},
      {{10, 4}, {{8, 8}, {8, 7}, {9, 6}, {9, 5}}},
      {{12, 6}, {{8, 8}, {9, 7}, {10, 7}, {11, 6}}},
      {{8, 8}, {}},
      {{11, 8}, {{8, 8}, {9, 8}, {10, 8}}},
      {{5, 5}, {{8, 8}, {7, 7}, {6, 6}}},
  };
  TDibDC dc(16, 16);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "to " << c.to.X << ", " << c.to.Y);
    // Reset to white before every case so BlackPixels sees only this case's line.
    dc.Fill(RGB(255, 255, 255));
    MoveToEx(dc.DC, 8, 8, nullptr);
    EXPECT_TRUE(LineTo(dc.DC, c.to.X, c.to.Y));
    EXPECT_EQ(BlackPixels(dc), c.pixels);
    POINT pos;
    // LineTo must leave the current position on its target even though that pixel is not painted.
    GetCurrentPositionEx(dc.DC, &pos);
    EXPECT_EQ(pos, c.to);
  }
}

TEST(GdiLine, EitherDirectionCoversTheSamePixels) {
  // A fixed seed makes the 200 random segments the same on every run, so a failure can be
  // reproduced.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(0, 31);
  TDibDC dc(32, 32);
  for (int i = 0; i < 200; ++i) {
    const POINT a{coord(rng), coord(rng)}, b{coord(rng), coord(rng)};
    dc.Fill(RGB(255, 255, 255));
    MoveToEx(dc.DC, a.X, a.Y, nullptr);
    LineTo(dc.DC, b.X, b.Y);
    TPixels forward = BlackPixels(dc);
    dc.Fill(RGB(255, 255, 255));
    MoveToEx(dc.DC, b.X, b.Y, nullptr);
    LineTo(dc.DC, a.X, a.Y);
    TPixels backward = BlackPixels(dc);
    // Forward leaves out b and backward leaves out a; adding each missing end turns both into the
    // same closed segment. Any pixel that differs then shows a rounding rule that depends on
    // direction.
    if (a != b) {
      forward.insert({b.X, b.Y});
      backward.insert({a.X, a.Y});
    }
    // ASSERT stops at the first mismatch, and the message names both ends of the segment.
    ASSERT_EQ(forward, backward) << a.X << "," << a.Y << " - " << b.X << "," << b.Y;
  }
}

TEST(GdiLine, LineDDAWalksTheLinesPixelsInOrder) {
  std::vector<POINT> points;
  // The LPARAM carries the address of points, and the callback casts it back to append each
  // visited pixel.
  auto collect = [](int x, int y, LPARAM data) {
    reinterpret_cast<std::vector<POINT>*>(data)->push_back(POINT{x, y});
  };
  // The same slope-1/2 line as the octant case to (4, 6) must yield the same pixels, in order from
  // the start point, with the end point left out.
  EXPECT_TRUE(LineDDA(8, 8, 4, 6, collect, reinterpret_cast<LPARAM>(&points)));
  EXPECT_EQ(points, (std::vector<POINT>{{8, 8}, {7, 7}, {6, 7}, {5, 6}}));
  points.clear();
  // A zero-length walk makes no callbacks.
  LineDDA(3, 3, 3, 3, collect, reinterpret_cast<LPARAM>(&points));
  EXPECT_TRUE(points.empty());
  // Far beyond any surface the walk still holds.
  points.clear();
  // Only two steps are visited here, both at the extremes of int; the walk has to avoid
  // overflowing when it steps or takes differences near those limits.
  LineDDA(INT32_MAX - 2, INT32_MIN, INT32_MAX, INT32_MIN + 1, collect,
          reinterpret_cast<LPARAM>(&points));
  EXPECT_EQ(points, (std::vector<POINT>{{INT32_MAX - 2, INT32_MIN}, {INT32_MAX - 1, INT32_MIN}}));
  // A null callback makes LineDDA fail.
  EXPECT_FALSE(LineDDA(0, 0, 1, 1, nullptr, 0));
}

TEST(GdiLine, PolylinesJoinTheirSegments) {
  TDibDC dc(8, 6);
  dc.Fill(RGB(255, 255, 255));
  // Each segment starts on the previous segment's end, so inner corners are painted exactly once,
  // and only the last point (2, 4) is left out: row 4 covers x = 3 to 5.
  const POINT zigzag[] = {{1, 1}, {5, 1}, {5, 4}, {2, 4}};
  EXPECT_TRUE(Polyline(dc.DC, zigzag, 4));
  EXPECT_EQ(dc.Picture(), (TPicture{
                              "........",
                              ".#####..",
                              ".....#..",
                              ".....#..",
                              "...###..",
                              "........",
                          }));
  // Six two-point lines in one call: each leaves out its own end.
  dc.Fill(RGB(255, 255, 255));
  // Counts of 2, 2 and 2 split the six points into three lines. (0,0)-(3,0) paints x = 0 to 2, and
  // (7,0)-(7,5) paints y = 0 to 4.
  const POINT bars[] = {{0, 0}, {3, 0}, {0, 2}, {3, 2}, {7, 0}, {7, 5}};
  const DWORD counts[] = {2, 2, 2};
  EXPECT_TRUE(PolyPolyline(dc.DC, bars, counts, 3));
  EXPECT_EQ(dc.Picture(), (TPicture{
                              "###....#",
                              ".......#",
                              "###....#",
                              ".......#",
                              ".......#",
                              "........",
                          }));
  // A single point is not a polyline, so the call fails.
  EXPECT_FALSE(Polyline(dc.DC, zigzag, 1));
}

TEST(GdiPen, StylesWidthsAndTheNullPen) {
  TDibDC dc(30, 5);
  struct {
    const char* name;
    int style, width;
    int bkMode;
    // The line ends at x = 29, which is left out, so 29 pixels are drawn.
    std::string row;  // row 2 after a line from (0, 2) to (29, 2)
  } const cases[] = {
      {"solid", PS_SOLID, 1, OPAQUE, "#############################."},
      {"dotted alternates pixels", PS_DOT, 1, TRANSPARENT, "#.#.#.#.#.#.#.#.#.#.#.#.#.#.#."},
      {"dotted gaps take the background", PS_DOT, 0, OPAQUE, "#r#r#r#r#r#r#r#r#r#r#r#r#r#r#."},
      {"dashes of 18 and gaps of 6", PS_DASH, 1, TRANSPARENT, "##################......#####."},
      {"wide pens are solid", PS_DOT, 3, TRANSPARENT, "##############################"},
      {"null", PS_NULL, 1, OPAQUE, ".............................."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dc.Fill(RGB(255, 255, 255));
    // Mode and background colour are set before each case, so no case depends on the one before
    // it.
    SetBkMode(dc.DC, c.bkMode);
    SetBkColor(dc.DC, RGB(255, 0, 0));
    // The guard lives for one iteration, so each case's pen is deselected and deleted before the
    // next one is created.
    TSelected pen(dc.DC, CreatePen(c.style, c.width, RGB(0, 0, 0)));
    MoveToEx(dc.DC, 0, 2, nullptr);
    LineTo(dc.DC, 29, 2);
    EXPECT_EQ(dc.Picture()[2], c.row);
  }
  // A wide pen is as thick as its width and has round ends.
  dc.Fill(RGB(255, 255, 255));
  {
    // A width-3 line from x = 3 to 8 covers x = 2 to 9 and rows 1 to 3: a radius of one pixel past
    // each end. The inner scope restores the default pen before the picture is read.
    TSelected pen(dc.DC, CreatePen(PS_SOLID, 3, RGB(0, 0, 0)));
    MoveToEx(dc.DC, 3, 2, nullptr);
    LineTo(dc.DC, 8, 2);
  }
  EXPECT_EQ(dc.Picture(), (TPicture{
                              "..............................",
                              "..########....................",
                              "..########....................",
                              "..########....................",
                              "..............................",
                          }));
  // An unknown pen style yields no pen.
  EXPECT_EQ(CreatePen(42, 1, 0), nullptr);
}

TEST(GdiPen, MixModesCombinePenAndDestination) {
  // These are raw surface values in the layout the comment gives, unlike COLORREF; the expected
  // results are computed on them with the same bitwise operation as each mode.
  const uint32_t pen = 0x00C3A55A, dest = 0x00F0CC0F;  // 0x00RRGGBB
  using TOp = std::function<uint32_t(uint32_t, uint32_t)>;
  const std::pair<int, TOp> modes[] = {
      {R2_BLACK, [](uint32_t, uint32_t) { return 0u; }},
      {R2_NOTMERGEPEN, [](uint32_t p, uint32_t d) { return ~(p | d); }},
      {R2_MASKNOTPEN, [](uint32_t p, uint32_t d) { return ~p & d; }},
      {R2_NOTCOPYPEN, [](uint32_t p, uint32_t) { return ~p; }},
      {R2_MASKPENNOT, [](uint32_t p, uint32_t d) { return p & ~d; }},
      {R2_NOT, [](uint32_t, uint32_t d) { return ~d; }},
      {R2_XORPEN, [](uint32_t p, uint32_t d) { return p ^ d; }},
      {R2_NOTMASKPEN, [](uint32_t p, uint32_t d) { return ~(p & d); }},
      {R2_MASKPEN, [](uint32_t p, uint32_t d) { return p & d; }},
      {R2_NOTXORPEN, [](uint32_t p, uint32_t d) { return ~(p ^ d); }},
      {R2_NOP, [](uint32_t, uint32_t d) { return d; }},
      {R2_MERGENOTPEN, [](uint32_t p, uint32_t d) { return ~p | d; }},
      {R2_COPYPEN, [](uint32_t p, uint32_t) { return p; }},
      {R2_MERGEPENNOT, [](uint32_t p, uint32_t d) { return p | ~d; }},
      {R2_MERGEPEN, [](uint32_t p, uint32_t d) { return p | d; }},
      {R2_WHITE, [](uint32_t, uint32_t) { return ~0u; }},
  };
  const COLORREF penColor = RGB(0xC3, 0xA5, 0x5A);
  TDibDC dc(6, 6);
  TSelected p(dc.DC, CreatePen(PS_SOLID, 1, penColor));
  TSelected b(dc.DC, CreateSolidBrush(penColor));
  // Each of the 16 mix modes is tried on a line, a rectangle fill and a rectangle outline, all
  // drawn in the same colour as the pen.
  for (const auto& [mode, op] : modes) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    // Every pixel is reset to dest so each mode combines against the same destination.
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 6; ++x) dc.SetRaw(x, y, dest);
    SetROP2(dc.DC, mode);
    MoveToEx(dc.DC, 0, 0, nullptr);
    LineTo(dc.DC, 5, 0);
    Rectangle(dc.DC, 0, 2, 6, 6);  // the fill goes through the mode too
    // The ~ operations set the top byte, so both expected and actual values are compared on the
    // low 24 bits only.
    const uint32_t want = op(pen, dest) & 0xFFFFFF;
    EXPECT_EQ(dc.Raw(2, 0) & 0xFFFFFF, want) << "line";
    EXPECT_EQ(dc.Raw(2, 3) & 0xFFFFFF, want) << "fill";
    EXPECT_EQ(dc.Raw(0, 3) & 0xFFFFFF, want) << "outline";
    // The line's end point (5, 0) is left out, so it must stay untouched under every mode.
    EXPECT_EQ(dc.Raw(5, 0) & 0xFFFFFF, dest) << "end point";
    // FillRect is a pattern copy whatever the mode.
    const RECT r{0, 1, 6, 2};
    // Row 1 is filled with the selected brush through FillRect; since the brush colour equals the
    // pen colour, the raw result must equal pen whatever the mode is.
    FillRect(dc.DC, &r, static_cast<HBRUSH>(GetCurrentObject(dc.DC, OBJ_BRUSH)));
    EXPECT_EQ(dc.Raw(1, 1) & 0xFFFFFF, pen);
  }
  // An inverting pen drawn twice leaves the destination as it was: each
  // pixel of a figure is combined once.
  SetROP2(dc.DC, R2_NOT);
  dc.Fill(RGB(10, 20, 30));
  // Under R2_NOT each Rectangle inverts every pixel once, outline and fill together, so a pixel
  // inverted twice within one call would break the round trip after two calls.
  for (int i = 0; i < 2; ++i) Rectangle(dc.DC, 0, 0, 6, 6);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(dc.Color(x, y), RGB(10, 20, 30));
}

TEST(GdiShape, RectangleLeavesOutRightAndBottomEdges) {
  TDibDC dc(8, 7);
  TSelected brush(dc.DC, CreateSolidBrush(RGB(255, 0, 0)));
  dc.Fill(RGB(255, 255, 255));
  // Corners (1,1)-(7,6) cover x = 1 to 6 and y = 1 to 5; the pen outlines those inclusive edges,
  // and the red brush fills the inside.
  EXPECT_TRUE(Rectangle(dc.DC, 1, 1, 7, 6));
  EXPECT_EQ(dc.Picture(), (TPicture{
                              "........",
                              ".######.",
                              ".#rrrr#.",
                              ".#rrrr#.",
                              ".#rrrr#.",
                              ".######.",
                              "........",
                          }));
  // Without a pen the fill alone still leaves out the right and bottom.
  dc.Fill(RGB(255, 255, 255));
  // A stock pen is selected without a guard because stock objects are not deleted. It stays
  // selected until the inside-frame guard below restores it.
  SelectObject(dc.DC, GetStockObject(NULL_PEN));
  // Reversed corners are put in order first. With no pen the fill covers x = 1 to 5 and y = 1 to
  // 4, one pixel short of the outlined case on each side.
  Rectangle(dc.DC, 7, 6, 1, 1);  // corners in any order
  EXPECT_EQ(dc.Picture(), (TPicture{
                              "........",
                              ".rrrrr..",
                              ".rrrrr..",
                              ".rrrrr..",
                              ".rrrrr..",
                              "........",
                              "........",
                          }));
  // An inside-frame pen stays within the rectangle.
  dc.Fill(RGB(255, 255, 255));
  {
    // The two-pixel frame lies within x = 1 to 7 and y = 0 to 6, leaving the red inside at x = 3
    // to 5 and y = 2 to 4.
    TSelected pen(dc.DC, CreatePen(PS_INSIDEFRAME, 2, RGB(0, 0, 0)));
    Rectangle(dc.DC, 1, 0, 8, 7);
  }
  EXPECT_EQ(dc.Picture(), (TPicture{
                              ".#######",
                              ".#######",
                              ".##rrr##",
                              ".##rrr##",
                              ".##rrr##",
                              ".#######",
                              ".#######",
                          }));
}

TEST(GdiShape, FillFrameAndInvertRect) {
  TDibDC dc(7, 6);
  // This brush is never selected, so it is deleted by hand at the end of the test.
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  dc.Fill(RGB(255, 255, 255));
  // FillRect paints x = 1 to 3 and y = 1 to 2; FrameRect draws a one-pixel border on x = 2 to 6
  // and y = 2 to 5; InvertRect flips columns 0 and 1 in every row, turning white into black and
  // red into cyan.
  const RECT fill{1, 1, 4, 3}, frame{2, 2, 7, 6}, invert{0, 0, 2, 6};
  EXPECT_TRUE(FillRect(dc.DC, &fill, red));
  EXPECT_TRUE(FrameRect(dc.DC, &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  EXPECT_TRUE(InvertRect(dc.DC, &invert));
  // Inverting red (255, 0, 0) gives (0, 255, 255).
  EXPECT_EQ(dc.Picture({{'.', RGB(255, 255, 255)},
                        {'#', RGB(0, 0, 0)},
                        {'r', RGB(255, 0, 0)},
                        {'c', RGB(0, 255, 255)}}),
            (TPicture{
                "##.....",
                "#crr...",
                "#c#####",
                "###...#",
                "###...#",
                "#######",
            }));
  // A system colour index plus one stands for its brush.
  const RECT all{0, 0, 7, 6};
  // The colour index plus one is cast to a brush handle, and FillRect paints that system colour.
  FillRect(dc.DC, &all, reinterpret_cast<HBRUSH>(uintptr_t(COLOR_BTNSHADOW + 1)));
  EXPECT_EQ(dc.Color(3, 3), GetSysColor(COLOR_BTNSHADOW));
  DeleteObject(red);
}

TEST(GdiShape, PolygonFillModes) {
  // A star drawn with a red pen over a blue brush.
  const POINT star[] = {{6, 0}, {10, 12}, {0, 4}, {12, 4}, {2, 12}};
  TDibDC dc(13, 13);
  TSelected pen(dc.DC, CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
  TSelected brush(dc.DC, CreateSolidBrush(RGB(0, 0, 255)));
  dc.Fill(RGB(255, 255, 255));
  // ALTERNATE is expected as the default, and under it the pentagon is crossed twice and left
  // unfilled.
  EXPECT_EQ(GetPolyFillMode(dc.DC), ALTERNATE);
  EXPECT_TRUE(Polygon(dc.DC, star, 5));
  const TPicture alternate = dc.Picture();
  EXPECT_EQ(alternate, (TPicture{
                           "......r......",
                           "......r......",
                           ".....rbr.....",
                           ".....rbr.....",
                           "rrrrrrrrrrrrr",
                           ".rbbr...rbbr.",
                           "..rrr...rrr..",
                           "....r...r....",
                           "...rbr.rbr...",
                           "...rbbrbbr...",
                           "...rrr.rrr...",
                           "..rr.....rr..",
                           "..r.......r..",
                       }));
  // SetPolyFillMode returns the mode it replaces.
  EXPECT_EQ(SetPolyFillMode(dc.DC, WINDING), ALTERNATE);
  dc.Fill(RGB(255, 255, 255));
  Polygon(dc.DC, star, 5);
  const TPicture winding = dc.Picture();
  // The middle is filled by winding only; everything else is the same.
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 13; ++x) {
      // Cells blank under ALTERNATE and blue under WINDING are the pentagon; every other cell must
      // be identical in both pictures.
      const bool middle = alternate[y][x] == '.' && winding[y][x] == 'b';
      if (!middle) {
        EXPECT_EQ(alternate[y][x], winding[y][x]) << x << ", " << y;
      }
    }
  EXPECT_EQ(winding[7], "....rbbbr....");
  // Mode 0 is rejected, and the call returns 0.
  EXPECT_EQ(SetPolyFillMode(dc.DC, 0), 0);
  // One point cannot make a polygon, so the call fails.
  EXPECT_FALSE(Polygon(dc.DC, star, 1));
}

TEST(GdiShape, SmallEllipses) {
  struct {
    int width, height;
    TPicture picture;  // of the box, with a black pen and a red brush
  } const cases[] = {
      {1, 1, {"#"}},
      {2, 2, {"##", "##"}},
      {3, 3, {"###", "#r#", "###"}},
      {4, 4, {".##.", "#rr#", "#rr#", ".##."}},
      {5, 5, {".###.", "#rrr#", "#rrr#", "#rrr#", ".###."}},
      {7, 7, {"..###..", ".#rrr#.", "#rrrrr#", "#rrrrr#", "#rrrrr#", ".#rrr#.", "..###.."}},
      {9, 5, {"..#####..", "##rrrrr##", "#rrrrrrr#", "##rrrrr##", "..#####.."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    // The surface is two pixels larger than the box, leaving a one-pixel white margin that must
    // stay untouched.
    TDibDC dc(c.width + 2, c.height + 2);
    TSelected brush(dc.DC, CreateSolidBrush(RGB(255, 0, 0)));
    dc.Fill(RGB(255, 255, 255));
    // The box is (1,1)-(w+1,h+1), so the ellipse has exactly w by h pixels, right and bottom edges
    // included.
    EXPECT_TRUE(Ellipse(dc.DC, 1, 1, c.width + 1, c.height + 1));
    TPicture inner;
    const TPicture all = dc.Picture();
    // The first and last rows and the first and last columns of each row are the margin; they must
    // be blank, and the rest is cut out as inner.
    EXPECT_EQ(all.front(), std::string(size_t(c.width) + 2, '.'));
    EXPECT_EQ(all.back(), std::string(size_t(c.width) + 2, '.'));
    for (int y = 1; y <= c.height; ++y) {
      EXPECT_EQ(all[y].front(), '.');
      EXPECT_EQ(all[y].back(), '.');
      inner.push_back(all[y].substr(1, size_t(c.width)));
    }
    EXPECT_EQ(inner, c.picture);
  }
}

TEST(GdiShape, ArcsPiesAndChords) {
  TDibDC dc(11, 11);
  TSelected brush(dc.DC, CreateSolidBrush(RGB(255, 0, 0)));
  // Arc, Pie and Chord share one signature, so the generic lambda can call any of them with the
  // same box and radials.
  auto draw = [&](auto fn) {
    dc.Fill(RGB(255, 255, 255));
    // A quarter from the right counterclockwise to the top.
    EXPECT_TRUE(fn(dc.DC, 0, 0, 11, 11, 11, 5, 5, 0));
    return dc.Picture();
  };
  // The pie closes through the centre (5, 5), giving row 5 and column 5; the chord closes with a
  // straight line between the two ends instead.
  const TPicture arc = draw(Arc), pie = draw(Pie), chord = draw(Chord);
  EXPECT_EQ(pie, (TPicture{
                     ".....###...",
                     ".....#rr#..",
                     ".....#rrr#.",
                     ".....#rrrr#",
                     ".....#rrrr#",
                     ".....######",
                     "...........",
                     "...........",
                     "...........",
                     "...........",
                     "...........",
                 }));
  EXPECT_EQ(chord, (TPicture{
                       ".....###...",
                       "......#r#..",
                       ".......#r#.",
                       "........#r#",
                       ".........##",
                       "..........#",
                       "...........",
                       "...........",
                       "...........",
                       "...........",
                       "...........",
                   }));
  // The arc is the curved part of both.
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 11; ++x) {
      // Every pixel of the bare arc must also be outlined in both closed figures.
      if (arc[y][x] == '#') {
        EXPECT_EQ(pie[y][x], '#');
        EXPECT_EQ(chord[y][x], '#');
      }
    }
  EXPECT_EQ(arc[0], ".....###...");
  EXPECT_EQ(arc[3], "..........#");
  // Row 6 is below the centre, outside the upper-right quarter, so the arc leaves it empty.
  EXPECT_EQ(arc[6], "...........");
}

TEST(GdiBrush, HatchesMeetAtTheBrushOrigin) {
  struct {
    int hatch;
    std::function<bool(int, int)> line;  // tile position from the origin
  } const cases[] = {
      {HS_HORIZONTAL, [](int, int y) { return y == 0; }},
      {HS_VERTICAL, [](int x, int) { return x == 0; }},
      {HS_FDIAGONAL, [](int x, int y) { return x == y; }},
      {HS_BDIAGONAL, [](int x, int y) { return (x + y) % 8 == 0; }},
      {HS_CROSS, [](int x, int y) { return x == 0 || y == 0; }},
      {HS_DIAGCROSS, [](int x, int y) { return x == y || (x + y) % 8 == 0; }},
  };
  TDibDC dc(20, 20);
  const RECT all{0, 0, 20, 20};
  // The origins include a negative one and one past the surface, so the wrap of the 8 by 8 tile is
  // tested both ways.
  for (const POINT origin : {POINT{0, 0}, POINT{3, 6}, POINT{-13, 21}}) {
    SetBrushOrgEx(dc.DC, origin.X, origin.Y, nullptr);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << "hatch " << c.hatch << " origin " << origin.X << ", " << origin.Y);
      HBRUSH hatch = CreateHatchBrush(c.hatch, RGB(0, 0, 0));
      // Green is used as the prior content so it can be told apart from both the red gaps and the
      // black lines.
      dc.Fill(RGB(0, 255, 0));
      SetBkMode(dc.DC, OPAQUE);
      SetBkColor(dc.DC, RGB(255, 0, 0));
      FillRect(dc.DC, &all, hatch);
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
          // The double modulo keeps tile positions in 0 to 7 for negative offsets; with origin
          // (-13, 21) the pixel (0, 0) gives tx = 13 % 8 = 5 and ty = (-21 % 8 + 8) % 8 = (-5 + 8)
          // % 8 = 3.
          const int tx = ((x - origin.X) % 8 + 8) % 8, ty = ((y - origin.Y) % 8 + 8) % 8;
          ASSERT_EQ(dc.Color(x, y), c.line(tx, ty) ? RGB(0, 0, 0) : RGB(255, 0, 0))
              << x << ", " << y;
        }
      // In transparent mode the gaps show what was there.
      SetBkMode(dc.DC, TRANSPARENT);
      dc.Fill(RGB(0, 255, 0));
      // PatBlt draws with the selected brush, so the hatch is selected first and the white stock
      // brush is selected back before the hatch is deleted.
      SelectObject(dc.DC, hatch);
      PatBlt(dc.DC, 0, 0, 20, 20, PATCOPY);
      SelectObject(dc.DC, GetStockObject(WHITE_BRUSH));
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
          const int tx = ((x - origin.X) % 8 + 8) % 8, ty = ((y - origin.Y) % 8 + 8) % 8;
          ASSERT_EQ(dc.Color(x, y), c.line(tx, ty) ? RGB(0, 0, 0) : RGB(0, 255, 0))
              << x << ", " << y;
        }
      DeleteObject(hatch);
    }
  }
  POINT old;
  // The old origin reported is the last one set in the loop.
  EXPECT_TRUE(SetBrushOrgEx(dc.DC, 1, 2, &old));
  EXPECT_EQ(old, (POINT{-13, 21}));
  // An unknown hatch style yields no brush.
  EXPECT_EQ(CreateHatchBrush(6, 0), nullptr);
}

TEST(GdiBrush, PatternBrushesTileTheirBitmap) {
  // A checkered 8x8 pattern, as made for pressed buttons: face where x and
  // y have the same parity, highlight elsewhere.
  TDibDC pattern(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      pattern.SetColor(x, y, (x % 2) == (y % 2) ? RGB(255, 0, 0) : RGB(0, 0, 255));
  HBRUSH brush = CreatePatternBrush(pattern.Bitmap);
  ASSERT_NE(brush, nullptr);
  // Overwriting the source after the brush is made must not change the fill below, so the brush
  // has to keep its own copy of the bitmap.
  pattern.Fill(RGB(0, 0, 0));  // the brush keeps its own copy
  LOGBRUSH log;
  // For a brush, GetObject fills a LOGBRUSH and returns its size.
  ASSERT_EQ(GetObject(brush, sizeof log, &log), int(sizeof log));
  EXPECT_EQ(log.lbStyle, BS_PATTERN);

  TDibDC dc(10, 3);
  // With origin (1, 0), pixel (0, 0) maps to tile (7, 0), whose parities differ, so it is blue;
  // pixel (9, 0) wraps to tile (0, 0) and is red.
  SetBrushOrgEx(dc.DC, 1, 0, nullptr);
  const RECT all{0, 0, 10, 3};
  FillRect(dc.DC, &all, brush);
  EXPECT_EQ(dc.Picture(), (TPicture{"brbrbrbrbr", "rbrbrbrbrb", "brbrbrbrbr"}));
  DeleteObject(brush);

  // A monochrome pattern paints 0 bits in the text colour and 1 bits in the
  // background colour.
  uint8_t rows[16] = {};  // rows of 16 bits
  rows[0] = 0x80;         // one set bit, top left
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, rows);
  brush = CreatePatternBrush(mono);
  // Deleting the bitmap right away must leave the brush usable.
  DeleteObject(mono);
  SetBrushOrgEx(dc.DC, 0, 0, nullptr);
  SetTextColor(dc.DC, RGB(0, 0, 255));
  SetBkColor(dc.DC, RGB(255, 0, 0));
  FillRect(dc.DC, &all, brush);
  // Only tile (0, 0) has its bit set, so red appears at x = 0 and again at x = 8 where the tile
  // repeats; every other pixel is blue text colour.
  EXPECT_EQ(dc.Picture(), (TPicture{"rbbbbbbbrb", "bbbbbbbbbb", "bbbbbbbbbb"}));
  DeleteObject(brush);
  EXPECT_EQ(CreatePatternBrush(nullptr), nullptr);
}

TEST(GdiBrush, SystemColourBrushesFollowTheScheme) {
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(192, 192, 192));
  // DeleteObject reports success, yet the handle must stay a live brush.
  EXPECT_TRUE(DeleteObject(face));
  EXPECT_EQ(GetObjectType(face), OBJ_BRUSH) << "system colour brushes are immortal";

  TDibDC dc(2, 2);
  const RECT all{0, 0, 2, 2};
  // The handle is used after the DeleteObject call above, which only works because it survived.
  FillRect(dc.DC, &all, face);
  EXPECT_EQ(dc.Color(1, 1), RGB(192, 192, 192));
  const int index = COLOR_BTNFACE;
  const COLORREF changed = RGB(10, 200, 30);
  // After the scheme changes, the same handle paints the new colour and reports it through
  // GetObject, so the brush reads the colour when used rather than keeping the one it had when
  // made.
  ASSERT_TRUE(SetSysColors(1, &index, &changed));
  FillRect(dc.DC, &all, face);
  EXPECT_EQ(dc.Color(1, 1), changed);
  LOGBRUSH log;
  GetObject(face, sizeof log, &log);
  EXPECT_EQ(log.lbColor, changed);
  const COLORREF original = RGB(192, 192, 192);
  // The default is put back so later code reading COLOR_BTNFACE sees 192, 192, 192 again.
  SetSysColors(1, &index, &original);

  const int bad = 99;
  // Index 99 is rejected by SetSysColors and GetSysColorBrush, and GetSysColor returns 0 for index
  // -1.
  EXPECT_FALSE(SetSysColors(1, &bad, &changed));
  EXPECT_EQ(GetSysColorBrush(99), nullptr);
  EXPECT_EQ(GetSysColor(-1), 0u);
}

TEST(GdiPixel, SetAndGetPixel) {
  TDibDC dc(4, 4);
  dc.Fill(RGB(255, 255, 255));
  // SetPixel returns the colour it actually stored, which on this surface is the exact colour
  // asked for.
  EXPECT_EQ(SetPixel(dc.DC, 1, 2, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(dc.DC, 1, 2), RGB(1, 2, 3));
  EXPECT_EQ(dc.Color(1, 2), RGB(1, 2, 3));
  // Under R2_NOT a mixed pixel would be inverted; reading back (9, 9, 9) shows that SetPixelV
  // writes it unmixed.
  SetROP2(dc.DC, R2_NOT);  // pixels ignore the mix mode
  EXPECT_TRUE(SetPixelV(dc.DC, 0, 0, RGB(9, 9, 9)));
  EXPECT_EQ(GetPixel(dc.DC, 0, 0), RGB(9, 9, 9));
  // x = 4 is one past the 4-pixel width, and -1 is before it; both give CLR_INVALID.
  EXPECT_EQ(SetPixel(dc.DC, 4, 0, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(dc.DC, -1, 0), CLR_INVALID);

  // A palette surface sets the nearest colour it has and says which.
  TDibDC pal(2, 1, 8, true, {RGB(0, 0, 0), RGB(200, 0, 0), RGB(0, 0, 200)});
  // (190, 20, 10) is nearest to (200, 0, 0), so that colour is returned and its palette index 1 is
  // what Raw reads back.
  EXPECT_EQ(SetPixel(pal.DC, 0, 0, RGB(190, 20, 10)), RGB(200, 0, 0));
  EXPECT_EQ(pal.Raw(0, 0), 1u);
}

TEST(GdiMapping, DrawingGoesThroughTheViewportAndWindow) {
  TDibDC dc(10, 8);
  TSelected brush(dc.DC, CreateSolidBrush(RGB(255, 0, 0)));
  dc.Fill(RGB(255, 255, 255));
  // Every logical point is moved by (4, 3). The rectangle at (0,0)-(3,3) lands on x = 4 to 6 and y
  // = 3 to 5, the line from (-4,-3) to (-1,-3) paints device x = 0 to 2 on row 0, and the pixel at
  // (5, 4) lands on (9, 7).
  SetViewportOrgEx(dc.DC, 4, 3, nullptr);
  Rectangle(dc.DC, 0, 0, 3, 3);
  MoveToEx(dc.DC, -4, -3, nullptr);
  LineTo(dc.DC, -1, -3);
  SetPixel(dc.DC, 5, 4, RGB(0, 0, 255));
  EXPECT_EQ(dc.Picture(), (TPicture{
                              "###.......",
                              "..........",
                              "..........",
                              "....###...",
                              "....#r#...",
                              "....###...",
                              "..........",
                              ".........b",
                          }));
  // Scaled twice in both directions, a window origin moving the figure.
  dc.Fill(RGB(255, 255, 255));
  SetViewportOrgEx(dc.DC, 0, 0, nullptr);
  // Window and viewport extents only take effect in MM_ANISOTROPIC or MM_ISOTROPIC, so the mode is
  // set before them.
  SetMapMode(dc.DC, MM_ANISOTROPIC);
  SetWindowExtEx(dc.DC, 1, 1, nullptr);
  SetViewportExtEx(dc.DC, 2, 2, nullptr);
  // With a scale of 2 and window origin -1, logical x maps to 2 * (x + 1). The null-pen rectangle
  // (0,0)-(2,2) becomes (2,0)-(6,4) and, missing its right and bottom, paints x = 2 to 4 and y = 0
  // to 2.
  SetWindowOrgEx(dc.DC, -1, 0, nullptr);
  SelectObject(dc.DC, GetStockObject(NULL_PEN));
  Rectangle(dc.DC, 0, 0, 2, 2);
  // FillRect goes through the same mapping: (3,2)-(4,4) becomes (8,4)-(10,8), so x = 8 to 9 and y
  // = 4 to 7.
  const RECT r{3, 2, 4, 4};
  FillRect(dc.DC, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(dc.Picture(), (TPicture{
                              "..rrr.....",
                              "..rrr.....",
                              "..rrr.....",
                              "..........",
                              "........##",
                              "........##",
                              "........##",
                              "........##",
                          }));
}

TEST(GdiShape, MonochromeSurfacesTakeTheNearestColour) {
  TDibDC dc(6, 4, 1);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) dc.SetRaw(x, y, 1);
  TSelected brush(dc.DC, CreateSolidBrush(RGB(250, 250, 250)));
  TSelected pen(dc.DC, CreatePen(PS_SOLID, 1, RGB(20, 20, 20)));
  Rectangle(dc.DC, 0, 0, 6, 4);
  EXPECT_EQ(dc.Raw(0, 0), 0u);
  EXPECT_EQ(dc.Raw(2, 2), 1u);
  // R2_NOT flips bits along row 1: the outline pixel (0, 1) goes from 0 to 1, and the inside pixel
  // (3, 1) goes from 1 to 0.
  SetROP2(dc.DC, R2_NOT);
  MoveToEx(dc.DC, 0, 1, nullptr);
  LineTo(dc.DC, 6, 1);
  EXPECT_EQ(dc.Raw(0, 1), 1u);
  EXPECT_EQ(dc.Raw(3, 1), 0u);
}

TEST(GdiShape, HugeFiguresCostOnlyWhatShows) {
  TDibDC dc(8, 8);
  TSelected brush(dc.DC, CreateSolidBrush(RGB(255, 0, 0)));
  dc.Fill(RGB(255, 255, 255));
  // Right minus left is 4,000,000,000, beyond the int range, so widths, heights and slopes here
  // cannot be computed in plain int.
  const int big = 2000000000;
  EXPECT_TRUE(Ellipse(dc.DC, -big, -big, big, big));
  EXPECT_EQ(dc.Color(4, 4), RGB(255, 0, 0));
  const POINT tri[] = {{-big, -big}, {big, 0}, {0, big}};
  EXPECT_TRUE(Polygon(dc.DC, tri, 3));
  MoveToEx(dc.DC, -big, 3, nullptr);
  EXPECT_TRUE(LineTo(dc.DC, big, 3));
  EXPECT_EQ(dc.Color(7, 3), RGB(0, 0, 0));
  {
    // A 50000-wide pen drawn back along row 3 covers the whole 8 by 8 surface, so (0, 0) turns
    // blue.
    TSelected wide(dc.DC, CreatePen(PS_SOLID, 50000, RGB(0, 0, 255)));
    LineTo(dc.DC, -big, 3);
  }
  EXPECT_EQ(dc.Color(0, 0), RGB(0, 0, 255));
  // The radials point right and up from the centre (0, 0), so the pie is the upper-right quarter
  // of a box wider than int can hold.
  EXPECT_TRUE(Pie(dc.DC, -big, -big, big, big, big, 0, 0, -big));
}

}  // namespace
}  // namespace plat
