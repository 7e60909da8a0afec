// Regions: combination, polygons, and the small operations around them.
#include <gtest/gtest.h>

#include <functional>

#include "platform/gdi/gdi.h"

namespace plat {
namespace {

// Every pixel of the window [-3, 20)^2 against a predicate.
void ExpectPixels(HRGN rgn, const std::function<bool(int, int)>& inside) {
  // Rows and columns start at -3, so pixels left of and above every tested shape are checked too.
  // ASSERT_EQ returns from this helper at the first wrong pixel, so a bad region reports one
  // coordinate instead of hundreds.
  for (int y = -3; y < 20; ++y)
    for (int x = -3; x < 20; ++x)
      ASSERT_EQ(PtInRegion(rgn, x, y) != 0, inside(x, y)) << "at " << x << ", " << y;
}

// Half-open test: Left and Top are inside, Right and Bottom are not. For example, {0, 0, 10, 10}
// holds x and y from 0 to 9, the same convention the region pixels are held to.
bool InRect(const RECT& r, int x, int y) {
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

TEST(GdiRegion, CombinationTable) {
  // a and c share only the edge x = 10, so their OR is one rectangle and their AND is empty. far
  // lies wholly outside a, so subtracting it leaves a whole.
  const RECT a{0, 0, 10, 10}, b{5, 5, 15, 15}, c{10, 0, 20, 10}, far{30, 30, 31, 31};
  // For each case, kind is the value expected from both CombineRgn and GetRgnBox. box is the
  // bounding box, all zeros when the result is empty. op gives a pixel's expected membership from
  // its membership in first and second.
  struct {
    const char* name;
    RECT first, second;
    int mode;
    int kind;
    RECT box;
    std::function<bool(bool, bool)> op;
  } const cases[] = {
      {"and of overlapping",
       a,
       b,
       RGN_AND,
       SIMPLEREGION,
       {5, 5, 10, 10},
       [](bool p, bool q) { return p && q; }},
      {"or of overlapping",
       a,
       b,
       RGN_OR,
       COMPLEXREGION,
       {0, 0, 15, 15},
       [](bool p, bool q) { return p || q; }},
      {"xor of overlapping",
       a,
       b,
       RGN_XOR,
       COMPLEXREGION,
       {0, 0, 15, 15},
       [](bool p, bool q) { return p != q; }},
      {"diff of overlapping",
       a,
       b,
       RGN_DIFF,
       COMPLEXREGION,
       {0, 0, 10, 10},
       [](bool p, bool q) { return p && !q; }},
      {"copy", a, b, RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, [](bool p, bool) { return p; }},
      {"or of neighbours merges",
       a,
       c,
       RGN_OR,
       SIMPLEREGION,
       {0, 0, 20, 10},
       [](bool p, bool q) { return p || q; }},
      {"and of neighbours is empty",
       a,
       c,
       RGN_AND,
       NULLREGION,
       {0, 0, 0, 0},
       [](bool p, bool q) { return p && q; }},
      {"xor with itself is empty",
       a,
       a,
       RGN_XOR,
       NULLREGION,
       {0, 0, 0, 0},
       [](bool p, bool q) { return p != q; }},
      {"diff of a covering region is empty",
       a,
       a,
       RGN_DIFF,
       NULLREGION,
       {0, 0, 0, 0},
       [](bool p, bool q) { return p && !q; }},
      {"diff of a disjoint region",
       a,
       far,
       RGN_DIFF,
       SIMPLEREGION,
       {0, 0, 10, 10},
       [](bool p, bool q) { return p && !q; }},
  };
  // One destination serves every case, so each CombineRgn must replace what the previous case left
  // there rather than add to it.
  HRGN dest = CreateRectRgn(0, 0, 0, 0);
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    HRGN r1 = CreateRectRgnIndirect(&t.first), r2 = CreateRectRgnIndirect(&t.second);
    // The kind follows the result's shape. a AND b is the single square {5, 5, 10, 10}, so
    // SIMPLEREGION. a OR b has rows of different widths, so COMPLEXREGION. An empty result gives
    // NULLREGION.
    EXPECT_EQ(CombineRgn(dest, r1, r2, t.mode), t.kind);
    RECT box;
    EXPECT_EQ(GetRgnBox(dest, &box), t.kind);
    EXPECT_EQ(box, t.box);
    // Every pixel is checked against op applied to the two source rectangles. In the xor case,
    // pixel (7, 7) lies in both and must be outside.
    ExpectPixels(dest,
                 [&](int x, int y) { return t.op(InRect(t.first, x, y), InRect(t.second, x, y)); });
    DeleteObject(r1);
    DeleteObject(r2);
  }
  DeleteObject(dest);
}

// A region of several rectangles against a rectangle around it, inside
// it, beside it and apart from it: each pixel and the list of rectangles
// come out as from the rectangles one by one.
TEST(GdiRegion, ComplexRegionsAgainstRectangles) {
  // The first and third parts do not meet. The second and third overlap at x 8..9, y 7..9. Their
  // bounding box is {2, 2, 12, 12}.
  const RECT parts[] = {{2, 2, 6, 5}, {8, 3, 12, 9}, {4, 7, 9, 12}};
  // In order: a rectangle around all parts, one inside their box, one touching the second part's
  // right edge at x = 12, one apart from all of them, and one exactly on the parts' bounding box.
  const RECT others[] = {{0, 0, 15, 15}, {3, 3, 10, 10}, {12, 0, 18, 4}, {16, 16, 19, 19}, {2, 2, 12, 12}};
  // Grows the region by ORing each part into r with r as both destination and first source,
  // starting from an empty rectangle.
  auto complex = [&] {
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& p : parts) {
      HRGN one = CreateRectRgnIndirect(&p);
      CombineRgn(r, r, one, RGN_OR);
      DeleteObject(one);
    }
    return r;
  };
  auto inParts = [&](int x, int y) {
    for (const RECT& p : parts)
      if (InRect(p, x, y)) return true;
    return false;
  };
  // Only AND and DIFF are tried, each paired with its per-pixel rule.
  const std::pair<int, std::function<bool(bool, bool)>> modes[] = {
      {RGN_AND, [](bool p, bool q) { return p && q; }}, {RGN_DIFF, [](bool p, bool q) { return p && !q; }}};
  HRGN dest = CreateRectRgn(0, 0, 0, 0);
  for (const RECT& other : others)
    for (const auto& m : modes)
      for (bool complexFirst : {true, false}) {
        const int mode = m.first;
        const auto& op = m.second;
        SCOPED_TRACE(testing::Message() << other.Left << "," << other.Top << "," << other.Right << ","
                                        << other.Bottom << " mode " << mode << " first " << complexFirst);
        // Both sources are made fresh on every pass, so one combination cannot leak into the next.
        HRGN c = complex(), r = CreateRectRgnIndirect(&other);
        CombineRgn(dest, complexFirst ? c : r, complexFirst ? r : c, mode);
        ExpectPixels(dest, [&](int x, int y) {
          const bool inC = inParts(x, y), inR = InRect(other, x, y);
          return complexFirst ? op(inC, inR) : op(inR, inC);
        });
        // The same pixels built a rectangle at a time make the same list.
        HRGN built = CreateRectRgn(0, 0, 0, 0);
        // Only the test window is rebuilt. Every part and every other rectangle here lies inside
        // [-3, 20), so dest has no pixels outside it.
        for (int y = -3; y < 20; ++y)
          for (int x = -3; x < 20; ++x)
            if (PtInRegion(dest, x, y)) {
              // A region of exactly the pixel (x, y), ORed into built with built as its own
              // source.
              HRGN px = CreateRectRgn(x, y, x + 1, y + 1);
              CombineRgn(built, built, px, RGN_OR);
              DeleteObject(px);
            }
        // dest must agree with a region made only from one-pixel ORs, so AND and DIFF on a complex
        // region must give the same result that OR alone gives for those pixels.
        EXPECT_TRUE(EqualRgn(dest, built));
        DeleteObject(built);
        DeleteObject(c);
        DeleteObject(r);
      }
  DeleteObject(dest);
}

TEST(GdiRegion, ResultsMayReplaceASource) {
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 0, 15, 10);
  // {0, 0, 10, 10} and {5, 0, 15, 10} cover the same rows, so their union is the single rectangle
  // {0, 0, 15, 10}.
  EXPECT_EQ(CombineRgn(a, a, b, RGN_OR), SIMPLEREGION);
  RECT box;
  GetRgnBox(a, &box);
  EXPECT_EQ(box, (RECT{0, 0, 15, 10}));
  // Built up from pieces, the region equals the one made at once.
  HRGN whole = CreateRectRgn(0, 0, 15, 10);
  EXPECT_TRUE(EqualRgn(a, whole));
  // {0, 0, 15, 10} minus {5, 0, 15, 10} leaves {0, 0, 5, 10}, still one rectangle.
  EXPECT_EQ(CombineRgn(a, a, b, RGN_DIFF), SIMPLEREGION);
  EXPECT_FALSE(EqualRgn(a, whole));
  EXPECT_EQ(CombineRgn(a, a, nullptr, RGN_AND), ERROR) << "a second region is needed";
  // Mode 99 matches no RGN_ constant, and the call returns ERROR.
  EXPECT_EQ(CombineRgn(a, b, nullptr, 99), ERROR);
  for (HRGN r : {a, b, whole}) DeleteObject(r);
}

// A region combined with itself, into another region or into itself.
TEST(GdiRegion, ARegionCombinesWithItself) {
  const struct {
    int Mode;
    int Kind;
    bool Same;  // the result is the region itself; else nothing
  } cases[] = {{RGN_AND, COMPLEXREGION, true},
               {RGN_OR, COMPLEXREGION, true},
               {RGN_XOR, NULLREGION, false},
               {RGN_DIFF, NULLREGION, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode);
    for (const bool intoItself : {false, true}) {
      // The union is a 10 by 4 bar with a 3-wide leg down to y = 12, a region that needs more than
      // one rectangle.
      HRGN shape = CreateRectRgn(0, 0, 10, 4), leg = CreateRectRgn(0, 4, 3, 12);
      CombineRgn(shape, shape, leg, RGN_OR);  // an L
      // dest starts non-empty, so an empty result must clear it. copy saves the L before shape may
      // be overwritten.
      HRGN copy = CreateRectRgn(0, 0, 0, 0), dest = CreateRectRgn(1, 1, 2, 2);
      // RGN_COPY uses only the first source, so a null second source is accepted here.
      CombineRgn(copy, shape, nullptr, RGN_COPY);
      HRGN into = intoItself ? shape : dest;
      // AND and OR of a region with itself give the region back, hence COMPLEXREGION for the L.
      // XOR and DIFF cancel to NULLREGION, also when shape is at once the destination and both
      // sources.
      EXPECT_EQ(CombineRgn(into, shape, shape, c.Mode), c.Kind);
      HRGN empty = CreateRectRgn(0, 0, 0, 0);
      EXPECT_TRUE(EqualRgn(into, c.Same ? copy : empty));
      for (HRGN r : {shape, leg, copy, dest, empty}) DeleteObject(r);
    }
  }
}

TEST(GdiRegion, RectanglesAreNormalisedAndMayBeEmpty) {
  // Corners given in reverse order are swapped: (8, 9)-(2, 3) becomes {2, 3, 8, 9}.
  HRGN r = CreateRectRgn(8, 9, 2, 3);
  RECT box;
  EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{2, 3, 8, 9}));
  // A zero-width rectangle is accepted, but the region is empty. Its box then reads as all zeros,
  // not {4, 4, 4, 10}.
  EXPECT_TRUE(SetRectRgn(r, 4, 4, 4, 10));
  EXPECT_EQ(GetRgnBox(r, &box), NULLREGION);
  EXPECT_EQ(box, (RECT{0, 0, 0, 0}));
  // (4, 5) lies on the zero-width column x = 4, yet it is outside.
  EXPECT_FALSE(PtInRegion(r, 4, 5));
  DeleteObject(r);
  // The handle is used after DeleteObject, and the call reports ERROR instead of a box.
  EXPECT_EQ(GetRgnBox(r, &box), ERROR) << "a deleted region";
}

TEST(GdiRegion, OffsetMovesEveryPixel) {
  HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6);
  CombineRgn(a, a, b, RGN_XOR);
  // Shifting by (10, -1) moves {0, 0, 4, 4} to {10, -1, 14, 3} and {2, 2, 6, 6} to {12, 1, 16, 5}.
  // The XOR of the two is still complex.
  EXPECT_EQ(OffsetRgn(a, 10, -1), COMPLEXREGION);
  ExpectPixels(a, [](int x, int y) {
    return InRect(RECT{10, -1, 14, 3}, x, y) != InRect(RECT{12, 1, 16, 5}, x, y);
  });
  // hit reaches (15, 4), which is inside the moved second square and outside the first. miss
  // starts at x = 16, the moved region's right edge, so it touches no pixel.
  const RECT hit{15, 4, 18, 6}, miss{16, 0, 18, 6};
  EXPECT_TRUE(RectInRegion(a, &hit));
  EXPECT_FALSE(RectInRegion(a, &miss));
  // Leaving the coordinate range is refused and changes nothing.
  EXPECT_EQ(OffsetRgn(a, INT32_MAX, 0), ERROR);
  RECT box;
  GetRgnBox(a, &box);
  // The box is still the union of the two moved squares, as it was before the refused offset.
  EXPECT_EQ(box, (RECT{10, -1, 16, 5}));
  DeleteObject(a);
  DeleteObject(b);
}

TEST(GdiRegion, PolygonRegionsFollowTheFillRules) {
  // A square's region leaves out its right and bottom edges.
  const POINT square[] = {{2, 2}, {8, 2}, {8, 6}, {2, 6}};
  // The square's pixels are x 2..7 and y 2..5, so the box matches the half-open {2, 2, 8, 6}.
  HRGN r = CreatePolygonRgn(square, 4, ALTERNATE);
  RECT box;
  EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
  EXPECT_EQ(box, (RECT{2, 2, 8, 6}));
  DeleteObject(r);

  // A right triangle: pixel centres on the slanted right edge are outside.
  const POINT triangle[] = {{0, 0}, {4, 0}, {0, 4}};
  r = CreatePolygonRgn(triangle, 3, ALTERNATE);
  // Row 0 holds x 0..3, and each lower row loses one pixel, down to row 3 holding only x 0.
  ExpectPixels(r, [](int x, int y) { return x >= 0 && y >= 0 && x + y < 4; });
  DeleteObject(r);

  // A five-pointed star: its middle is inside by winding only.
  const POINT star[] = {{8, 0}, {13, 16}, {0, 6}, {16, 6}, {3, 16}};
  HRGN alternate = CreatePolygonRgn(star, 5, ALTERNATE);
  HRGN winding = CreatePolygonRgn(star, 5, WINDING);
  // (8, 9) lies in the inner pentagon, which the star's outline crosses twice. ALTERNATE treats an
  // even crossing count as outside. WINDING treats a nonzero winding number as inside.
  EXPECT_FALSE(PtInRegion(alternate, 8, 9));
  EXPECT_TRUE(PtInRegion(winding, 8, 9));
  EXPECT_TRUE(PtInRegion(alternate, 8, 3)) << "a point of the star";
  HRGN diff = CreateRectRgn(0, 0, 0, 0);
  // Every pixel inside under ALTERNATE is also inside under WINDING, so the difference is empty.
  EXPECT_EQ(CombineRgn(diff, alternate, winding, RGN_DIFF), NULLREGION);
  DeleteObject(alternate);
  DeleteObject(winding);
  DeleteObject(diff);

  // Fill mode 7 is neither ALTERNATE nor WINDING.
  EXPECT_EQ(CreatePolygonRgn(square, 4, 7), nullptr) << "an unknown fill mode";
}

TEST(GdiRegion, HugePolygonsAreRefusedNotExhaustingMemory) {
  // The coordinates span two billion units each way, far more than any pixel buffer could hold.
  const POINT huge[] = {{-1000000000, -1000000000}, {1000000000, 0}, {0, 1000000000}};
  EXPECT_EQ(CreatePolygonRgn(huge, 3, ALTERNATE), nullptr);
  // The second polygon is given a negative point count, and the call returns nullptr.
  const int counts[] = {3, -1};
  EXPECT_EQ(CreatePolyPolygonRgn(huge, counts, 2, ALTERNATE), nullptr);
}

}  // namespace
}  // namespace plat
