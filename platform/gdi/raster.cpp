/*
 * Turns lines, polygons, thick strokes and ellipses into horizontal pixel spans clipped to a
 * bounds rectangle. TLine walks a line one major-axis step at a time with exact integer rounding,
 * and Inside finds by bisection the run of steps that falls in a box. PolygonSpans scans rows with
 * an active edge list under a winding or alternate rule, and gives up once a budget is exceeded.
 * StrokeSpans and the ellipse functions test sample points against a distance or the ellipse
 * equation, row by row. PushSpan clips each span in x; the row loops clip y themselves.
 */
#include "platform/gdi/internal/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace plat::gdi {

namespace {

// The smallest i in [lo, hi) for which pred holds, pred being false then
// true along the range; hi when it never holds.
template <class TPred>
int64_t FirstTrue(int64_t lo, int64_t hi, TPred pred) {
  // Invariant: pred is false below lo and true from hi on. For example, over [0, 8) with pred i >=
  // 5: mid 4 is false so lo becomes 5, mid 6 is true so hi becomes 6, mid 5 is true so hi becomes
  // 5, and the answer is 5.
  while (lo < hi) {
    int64_t mid = lo + (hi - lo) / 2;
    if (pred(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}

int64_t FloorDiv(int64_t n, int64_t d) {  // d > 0
  int64_t q = n / d;
  // C++ division truncates toward zero, so a negative quotient with a remainder is one too high:
  // -7 / 2 gives -3, corrected here to -4.
  return (n % d != 0 && n < 0) ? q - 1 : q;
}

// For example, CeilDiv(7, 2) = -FloorDiv(-7, 2) = 4.
int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }  // d > 0

// Spans clipped to the columns of `bounds`.
void PushSpan(std::vector<TSpan>& out, const TRect& bounds, int64_t y, int64_t x0, int64_t x1) {
  // Rows are not clipped here; callers keep y inside bounds. A span that clipping empties is
  // dropped.
  x0 = std::max<int64_t>(x0, bounds.Left);
  x1 = std::min<int64_t>(x1, bounds.Right);
  if (x0 < x1) out.push_back(TSpan{int32_t(y), int32_t(x0), int32_t(x1)});
}

}  // namespace

// Limits a coordinate to plus or minus kCoordLimit, so the result fits in 32 bits.
int32_t ClampCoord(int64_t v) { return int32_t(std::clamp<int64_t>(v, -kCoordLimit, kCoordLimit)); }

TPoint ClampPoint(TPoint p) { return TPoint{ClampCoord(p.X), ClampCoord(p.Y)}; }

// The major axis is the one with the larger extent (x on a tie); each axis gets a step sign.
// count_ is the major extent, so steps 0 to count_ - 1 are drawn and b itself is not; a
// zero-length line has no steps.
TLine::TLine(TPoint a, TPoint b) : a_(a) {
  const int64_t dx = int64_t(b.X) - a.X, dy = int64_t(b.Y) - a.Y;
  xMajor_ = std::llabs(dx) >= std::llabs(dy);
  major_ = xMajor_ ? std::llabs(dx) : std::llabs(dy);
  minor_ = xMajor_ ? std::llabs(dy) : std::llabs(dx);
  sMajor_ = (xMajor_ ? dx : dy) < 0 ? -1 : 1;
  sMinor_ = (xMajor_ ? dy : dx) < 0 ? -1 : 1;
  count_ = major_;
}

int64_t TLine::Minor(int64_t i) const {
  if (major_ == 0) return 0;
  // The exact offset is i * minor / major; rounding a half toward the
  // smaller coordinate means down on the way up and up on the way down.
  // 128 bits: LineDDA walks lines across the whole 32-bit plane.
  const __int128 n = __int128(2) * i * minor_, d = 2 * major_;
  // For example, with major 4 and minor 2, step 1 is exactly 0.5. Going up gives (4 + 3) / 8 = 0;
  // going down gives -((4 + 4) / 8) = -1. Both land on the smaller coordinate.
  if (sMinor_ > 0) return int64_t((n + major_ - 1) / d);
  return -int64_t((n + major_) / d);
}

TPoint TLine::At(int64_t i) const {
  // Moves the major coordinate by i whole steps and the minor one by Minor(i); the results are
  // narrowed to int32_t.
  const int64_t major = int64_t(xMajor_ ? a_.X : a_.Y) + sMajor_ * i;
  const int64_t minor = int64_t(xMajor_ ? a_.Y : a_.X) + Minor(i);
  return xMajor_ ? TPoint{int32_t(major), int32_t(minor)} : TPoint{int32_t(minor), int32_t(major)};
}

// Returns in [first, last) the steps whose pixels lie in box, right and bottom edges excluded; the
// run is empty when first equals last. For example, from (0,0) to (10,5) with x from 2 to 6 and y
// from 0 to 2: steps 2 to 5 pass the x test, their y values are 1, 1, 2 and 2, so the run is [2,
// 4).
void TLine::Inside(const TRect& box, int64_t& first, int64_t& last) const {
  first = last = 0;
  const int64_t aMajor = xMajor_ ? a_.X : a_.Y, aMinor = xMajor_ ? a_.Y : a_.X;
  const int64_t majorLo = xMajor_ ? box.Left : box.Top, majorHi = xMajor_ ? box.Right : box.Bottom;
  const int64_t minorLo = xMajor_ ? box.Top : box.Left, minorHi = xMajor_ ? box.Bottom : box.Right;
  int64_t lo = 0, hi = count_;
  if (sMajor_ > 0) {
    lo = std::max(lo, majorLo - aMajor);
    hi = std::min(hi, majorHi - aMajor);
  } else {
    // Moving down the axis, step i sits at aMajor - i, which lies in [majorLo, majorHi) for i from
    // aMajor - majorHi + 1 through aMajor - majorLo.
    lo = std::max(lo, aMajor - majorHi + 1);
    hi = std::min(hi, aMajor - majorLo + 1);
  }
  if (lo >= hi) return;
  // The minor coordinate moves one way only, so the pixels inside its range
  // are one run, found by bisection.
  auto minorAt = [&](int64_t i) { return aMinor + Minor(i); };
  if (sMinor_ > 0) {
    // first is the first step to reach the box's minor range and last is the first to leave it. On
    // a descending line the tests take the upper bound first.
    first = FirstTrue(lo, hi, [&](int64_t i) { return minorAt(i) >= minorLo; });
    last = FirstTrue(first, hi, [&](int64_t i) { return minorAt(i) >= minorHi; });
  } else {
    first = FirstTrue(lo, hi, [&](int64_t i) { return minorAt(i) < minorHi; });
    last = FirstTrue(first, hi, [&](int64_t i) { return minorAt(i) < minorLo; });
  }
}

// Fills the polygons; the points of polygon k follow those of polygon k - 1. Each polygon is
// closed back to its first point and horizontal edges are dropped. Every edge is stored top to
// bottom, with Dir +1 if it ran downward and -1 if upward. Returns false once rows scanned plus
// spans held pass budget, leaving the spans made so far in out; otherwise returns true.
bool PolygonSpans(const TPoint* points, const int* counts, int polygons, int fillMode,
                  const TRect& bounds, std::vector<TSpan>& out, size_t budget) {
  struct TEdge {
    int64_t X0, Y0, X1, Y1;  // Y0 < Y1
    int Dir;
  };
  std::vector<TEdge> edges;
  int64_t yMin = INT64_MAX, yMax = INT64_MIN;
  const TPoint* p = points;
  for (int k = 0; k < polygons; ++k) {
    const int n = counts[k];
    for (int i = 0; i < n; ++i) {
      const TPoint a = p[i], b = p[(i + 1) % n];
      if (a.Y == b.Y) continue;
      if (a.Y < b.Y)
        edges.push_back(TEdge{a.X, a.Y, b.X, b.Y, 1});
      else
        edges.push_back(TEdge{b.X, b.Y, a.X, a.Y, -1});
      yMin = std::min<int64_t>(yMin, std::min(a.Y, b.Y));
      yMax = std::max<int64_t>(yMax, std::max(a.Y, b.Y));
    }
    p += n;
  }
  if (edges.empty()) return true;
  std::sort(edges.begin(), edges.end(), [](const TEdge& a, const TEdge& b) { return a.Y0 < b.Y0; });

  const int64_t top = std::max<int64_t>(yMin, bounds.Top);
  const int64_t bottom = std::min<int64_t>(yMax, bounds.Bottom);
  // A row range longer than budget is rejected before any row is walked.
  if (bottom > top && uint64_t(bottom - top) > budget) return false;
  std::vector<const TEdge*> active;
  std::vector<std::pair<int64_t, int>> crossings;
  size_t next = 0;
  size_t work = 0;
  for (int64_t y = top; y < bottom; ++y) {
    // out.size() also counts spans that were already in out before this call.
    if (++work + out.size() > budget) return false;
    while (next < edges.size() && edges[next].Y0 <= y) active.push_back(&edges[next++]);
    std::erase_if(active, [y](const TEdge* e) { return e->Y1 <= y; });
    crossings.clear();
    for (const TEdge* e : active) {
      if (e->Y0 > y) continue;
      // A pixel centre at the crossing or right of it is inside.
      const int64_t x = e->X0 + CeilDiv((y - e->Y0) * (e->X1 - e->X0), e->Y1 - e->Y0);
      crossings.emplace_back(x, e->Dir);
    }
    std::sort(crossings.begin(), crossings.end());
    // Under WINDING the Dir values are summed; otherwise every crossing counts 1 and parity
    // decides. A span runs from where the count turns inside to where it turns outside, excluding
    // that column. For example, the square (0,0), (4,0), (4,4), (0,4) crosses at 0 and 4 on rows 0
    // to 3, filling columns 0 to 3.
    int winding = 0;
    int64_t start = 0;
    for (auto [x, dir] : crossings) {
      const bool was = fillMode == WINDING ? winding != 0 : (winding & 1) != 0;
      winding += fillMode == WINDING ? dir : 1;
      const bool now = fillMode == WINDING ? winding != 0 : (winding & 1) != 0;
      if (!was && now) start = x;
      if (was && !now) PushSpan(out, bounds, y, start, x);
    }
  }
  return true;
}

// Covers each pixel whose sample point lies within width / 2 of segment ab, with rounded ends; r2
// has a tiny slack so points at exactly that distance count. Even widths shift samples by half a
// pixel, so a width-2 horizontal stroke on y = 0 covers rows -1 and 0 rather than three rows.
void StrokeSpans(TPoint a, TPoint b, int32_t width, const TRect& bounds, std::vector<TSpan>& out) {
  const double r = width / 2.0, r2 = r * r + 1e-9;
  const double s = (width % 2 == 0) ? 0.5 : 0.0;
  const double ax = a.X, ay = a.Y, bx = b.X, by = b.Y;
  const double ex = bx - ax, ey = by - ay, len2 = ex * ex + ey * ey;
  auto dist2 = [&](double px, double py) {
    double t = len2 > 0 ? ((px - ax) * ex + (py - ay) * ey) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double dx = px - (ax + t * ex), dy = py - (ay + t * ey);
    return dx * dx + dy * dy;
  };
  const double yLo = std::min(ay, by), yHi = std::max(ay, by);
  const int64_t top = std::max<int64_t>(int64_t(std::floor(yLo - r - s)), bounds.Top);
  const int64_t bottom = std::min<int64_t>(int64_t(std::ceil(yHi + r - s)) + 1, bounds.Bottom);
  const int64_t reach = int64_t(std::ceil(r + std::sqrt(len2))) + 2;
  for (int64_t y = top; y < bottom; ++y) {
    const double Y = double(y) + s;
    // The column nearest to the segment on this row: where the stroke's
    // spine crosses it, or the end nearer to it.
    double c;
    // For a horizontal segment yLo equals yHi, so every row takes one of the first two branches
    // and the division never sees ey = 0.
    if (Y <= yLo)
      c = ay <= by ? ax : bx;
    else if (Y >= yHi)
      c = ay >= by ? ax : bx;
    else
      c = ax + (Y - ay) * ex / ey;
    auto inside = [&](int64_t x) { return dist2(double(x) + s, Y) <= r2; };
    // m is the pixel at or left of c. If neither m nor its right neighbour is inside, the stroke
    // misses this row.
    int64_t m = int64_t(std::floor(c - s));
    if (!inside(m)) {
      if (!inside(m + 1)) continue;
      ++m;
    }
    // The distance grows away from m on both sides.
    const int64_t xl = FirstTrue(m - reach, m, inside);
    const int64_t xr = FirstTrue(m, m + reach, [&](int64_t x) { return !inside(x + 1); });
    PushSpan(out, bounds, y, xl, xr + 1);
  }
}

// The centre sits midway between the first and last pixel: a box from 0 to 4 gives Cx = 1.5 and A
// = 2.
TEllipse TEllipse::InBox(const TRect& box) {
  TEllipse e;
  e.Cx = (double(box.Left) + box.Right - 1) / 2;
  e.Cy = (double(box.Top) + box.Bottom - 1) / 2;
  e.A = (double(box.Right) - box.Left) / 2;
  e.B = (double(box.Bottom) - box.Top) / 2;
  return e;
}

// Gives the inclusive columns of row y inside the ellipse. The right end mirrors the left about
// Cx, so rows are symmetric. For example, in the box 0 to 4 by 0 to 4, row 0 has dy = -1.5 and
// half about 1.32, so left = 1 and right = 3 - 1 = 2; row 1 gives 0 to 3.
bool TEllipse::Row(int32_t y, int32_t& xl, int32_t& xr) const {
  if (A <= 0 || B <= 0) return false;
  const double dy = y - Cy;
  const double q = 1 - (dy / B) * (dy / B);
  // A q below zero only by rounding still counts as a row.
  if (q < -1e-12) return false;
  // A little slack keeps centres exactly on the curve inside.
  const double half = A * std::sqrt(std::max(q, 0.0)) + 1e-7;
  const int64_t left = int64_t(std::ceil(Cx - half));
  const int64_t right = std::llround(2 * Cx) - left;  // the mirror image
  if (left > right) return false;
  xl = int32_t(left);
  xr = int32_t(right);
  return true;
}

void EllipseSpans(const TEllipse& e, const TRect& bounds, std::vector<TSpan>& out) {
  const int64_t top = std::max<int64_t>(int64_t(std::floor(e.Cy - e.B)), bounds.Top);
  const int64_t bottom = std::min<int64_t>(int64_t(std::ceil(e.Cy + e.B)) + 1, bounds.Bottom);
  for (int64_t y = top; y < bottom; ++y) {
    int32_t xl, xr;
    if (e.Row(int32_t(y), xl, xr)) PushSpan(out, bounds, y, xl, int64_t(xr) + 1);
  }
}

// Splits the filled ellipse into outline pixels, which miss a neighbour above, below, left or
// right, and the interior. The rows above and below are computed even outside bounds, so clipping
// does not turn the first visible row into outline.
void EllipseOutline(const TEllipse& e, const TRect& bounds, std::vector<TSpan>& outline,
                    std::vector<TSpan>& interior) {
  const int64_t top = std::max<int64_t>(int64_t(std::floor(e.Cy - e.B)), bounds.Top);
  const int64_t bottom = std::min<int64_t>(int64_t(std::ceil(e.Cy + e.B)) + 1, bounds.Bottom);
  struct TRow {
    bool Any;
    int32_t L, R;
  };
  auto row = [&](int64_t y) {
    TRow r{};
    r.Any = e.Row(int32_t(y), r.L, r.R);
    return r;
  };
  if (top >= bottom) return;
  TRow above = row(top - 1), here = row(top);
  for (int64_t y = top; y < bottom; ++y) {
    const TRow below = row(y + 1);
    if (here.Any) {
      // Interior pixels have all four neighbours in the figure.
      int64_t il = int64_t(here.L) + 1, ir = int64_t(here.R) - 1;
      // For example, the box 0 to 4 ellipse has rows 1..2, 0..3, 0..3, 1..2. Row 1's interior runs
      // from max(1, 1, 0) to min(2, 2, 3), columns 1 and 2, with columns 0 and 3 as outline.
      if (above.Any && below.Any) {
        il = std::max<int64_t>({il, above.L, below.L});
        ir = std::min<int64_t>({ir, above.R, below.R});
      } else {
        il = 1;
        ir = 0;  // the top and bottom rows are all outline
      }
      if (il > ir) {
        PushSpan(outline, bounds, y, here.L, int64_t(here.R) + 1);
      } else {
        PushSpan(outline, bounds, y, here.L, il);
        PushSpan(interior, bounds, y, il, ir + 1);
        PushSpan(outline, bounds, y, ir + 1, int64_t(here.R) + 1);
      }
    }
    above = here;
    here = below;
  }
}

}  // namespace plat::gdi
