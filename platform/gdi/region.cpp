/*
 * Implements TRegion as rectangles grouped into horizontal bands. Bands run top to bottom without
 * overlap. The rectangles of a band share one top and bottom and hold sorted column intervals that
 * neither overlap nor touch, and PushBand merges touching bands with equal columns. Every builder,
 * whether from rectangles, from spans or from two regions, sweeps distinct y edges, computes each
 * slice's columns and goes through PushBand and FromBands. That keeps the layout that Contains,
 * Intersects and RowSpans rely on when they bisect or stop early.
 */
#include "platform/gdi/internal/region.h"

#include <algorithm>

namespace plat::gdi {

namespace {

using TColumns = std::vector<std::pair<int32_t, int32_t>>;

// Sorts intervals and merges those that overlap or touch.
void Normalize(TColumns& cols) {
  // Empty or inverted intervals are dropped. For example, (3,5), (0,2), (2,3) sorts to (0,2),
  // (2,3), (3,5) and merges into (0,5).
  std::sort(cols.begin(), cols.end());
  size_t out = 0;
  for (size_t i = 0; i < cols.size(); ++i) {
    if (cols[i].first >= cols[i].second) continue;
    if (out > 0 && cols[i].first <= cols[out - 1].second) {
      cols[out - 1].second = std::max(cols[out - 1].second, cols[i].second);
    } else {
      cols[out++] = cols[i];
    }
  }
  cols.resize(out);
}

// The columns of the band of `rects` that covers row y; `at` walks forward
// through the list as y grows.
void BandAt(const std::vector<TRect>& rects, size_t& at, int32_t y, TColumns& cols) {
  // y must not decrease between calls that share at. Bands ending at or above y are skipped. If
  // the next band starts below y, row y is outside and cols stays empty.
  cols.clear();
  while (at < rects.size() && rects[at].Bottom <= y) ++at;
  if (at == rects.size() || rects[at].Top > y) return;
  // The band is every rectangle sharing the found rectangle's top.
  for (size_t j = at; j < rects.size() && rects[j].Top == rects[at].Top; ++j)
    cols.emplace_back(rects[j].Left, rects[j].Right);
}

bool Apply(TRegion::TOp op, bool a, bool b) {
  switch (op) {
    case TRegion::TOp::And:
      return a && b;
    case TRegion::TOp::Or:
      return a || b;
    case TRegion::TOp::Xor:
      return a != b;
    case TRegion::TOp::Diff:
      return a && !b;
  }
  return false;
}

// Combines two sorted, disjoint interval lists.
void CombineColumns(const TColumns& a, const TColumns& b, TRegion::TOp op, TColumns& out) {
  // Cuts the row at every endpoint of either list, so each piece between neighbouring cuts lies
  // wholly inside or outside each interval. Pieces for which op holds are kept, and kept pieces
  // that touch are joined. For example, a = (0,4) and b = (2,6) under Xor give pieces (0,2) from a
  // only, (2,4) from both and (4,6) from b only, so the result is (0,2) and (4,6).
  out.clear();
  std::vector<int32_t> xs;
  xs.reserve(2 * (a.size() + b.size()));
  for (auto [l, r] : a) xs.insert(xs.end(), {l, r});
  for (auto [l, r] : b) xs.insert(xs.end(), {l, r});
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  size_t i = 0, j = 0;
  for (size_t k = 0; k + 1 < xs.size(); ++k) {
    const int32_t x0 = xs[k], x1 = xs[k + 1];
    while (i < a.size() && a[i].second <= x0) ++i;
    while (j < b.size() && b[j].second <= x0) ++j;
    // Once intervals ending at or before x0 are skipped, the next one holds the piece exactly when
    // it starts at or before x0.
    const bool inA = i < a.size() && a[i].first <= x0;
    const bool inB = j < b.size() && b[j].first <= x0;
    if (!Apply(op, inA, inB)) continue;
    if (!out.empty() && out.back().second == x0)
      out.back().second = x1;
    else
      out.emplace_back(x0, x1);
  }
}

}  // namespace

TRegion::TRegion(const TRect& r) {
  // An empty or inverted rectangle gives the empty region.
  if (r.Left < r.Right && r.Top < r.Bottom) FRects.push_back(r);
  UpdateBox();
}

// Writes each band's intervals out as rectangles in band order; bands itself is left unchanged.
TRegion TRegion::FromBands(std::vector<TBand>& bands) {
  TRegion rgn;
  for (const TBand& band : bands)
    for (auto [l, r] : band.Columns) rgn.FRects.push_back(TRect{l, band.Top, r, band.Bottom});
  rgn.UpdateBox();
  return rgn;
}

namespace {

// Appends a band, merging it into the previous one when it continues it
// with the same columns.
template <class TBandT>
void PushBand(std::vector<TBandT>& bands, int32_t top, int32_t bottom, const TColumns& cols) {
  // Empty slices are left out, which leaves vertical gaps. A band touching the previous one with
  // equal columns extends it: rows 0-2 and 2-4, both covering (0,5), become one rectangle from 0
  // to 4, so Kind reports SIMPLEREGION.
  if (cols.empty()) return;
  if (!bands.empty() && bands.back().Bottom == top && bands.back().Columns == cols) {
    bands.back().Bottom = bottom;
    return;
  }
  bands.push_back(TBandT{top, bottom, cols});
}

}  // namespace

// Unions any list of rectangles, overlapping or not. Their distinct tops and bottoms cut the plane
// into slices, and each slice takes the Normalize-merged columns of the rectangles active in it.
TRegion TRegion::FromRects(const std::vector<TRect>& input) {
  std::vector<TRect> rects;
  for (const TRect& r : input)
    if (r.Left < r.Right && r.Top < r.Bottom) rects.push_back(r);
  std::sort(rects.begin(), rects.end(),
            [](const TRect& a, const TRect& b) { return a.Top < b.Top; });
  std::vector<int32_t> ys;
  for (const TRect& r : rects) ys.insert(ys.end(), {r.Top, r.Bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  std::vector<TBand> bands;
  std::vector<TRect> active;
  size_t next = 0;
  TColumns cols;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    const int32_t y0 = ys[k], y1 = ys[k + 1];
    while (next < rects.size() && rects[next].Top <= y0) active.push_back(rects[next++]);
    // A rectangle joins when its top is reached and leaves at its bottom, so the slice from y0 to
    // y1 sees exactly the rectangles covering it.
    std::erase_if(active, [&](const TRect& r) { return r.Bottom <= y0; });
    cols.clear();
    for (const TRect& r : active) cols.emplace_back(r.Left, r.Right);
    Normalize(cols);
    PushBand(bands, y0, y1, cols);
  }
  return FromBands(bands);
}

// Sorts the caller's spans in place by row, then by left end. Spans on one row are merged, and
// equal runs of rows join into taller bands through PushBand.
TRegion TRegion::FromSpans(std::vector<TSpan>& spans) {
  std::sort(spans.begin(), spans.end(),
            [](const TSpan& a, const TSpan& b) { return a.Y != b.Y ? a.Y < b.Y : a.X0 < b.X0; });
  std::vector<TBand> bands;
  TColumns cols;
  for (size_t i = 0; i < spans.size();) {
    const int32_t y = spans[i].Y;
    cols.clear();
    for (; i < spans.size() && spans[i].Y == y; ++i) cols.emplace_back(spans[i].X0, spans[i].X1);
    Normalize(cols);
    if (y == INT32_MAX) continue;  // a row without a bottom edge
    PushBand(bands, y, y + 1, cols);
  }
  return FromBands(bands);
}

// Computes a op b. Empty inputs, disjoint boxes and a single rectangle enclosing the other region
// are answered without a sweep. Otherwise the y edges of both regions cut the plane into slices,
// and the two bands of each slice are combined column by column.
TRegion TRegion::Combine(const TRegion& a, const TRegion& b, TOp op) {
  // Quick answers that need no sweep.
  if (a.Empty() || b.Empty()) {
    switch (op) {
      case TOp::And:
        return TRegion();
      case TOp::Diff:
        return a;
      default:
        // With one side empty, Or and Xor give the other side; two empty regions give an empty
        // one.
        return a.Empty() ? b : a;
    }
  }
  // Clips and paints mostly meet rectangles: where one side is a single
  // rectangle around the other, or the two lie apart, the answer is one of
  // them or nothing.
  const TRect &ba = a.FBox, &bb = b.FBox;
  const bool apart = ba.Right <= bb.Left || bb.Right <= ba.Left || ba.Bottom <= bb.Top || bb.Bottom <= ba.Top;
  auto around = [](const TRegion& outer, const TRect& inner) {
    const TRect& o = outer.FBox;
    return outer.FRects.size() == 1 && o.Left <= inner.Left && o.Top <= inner.Top &&
           o.Right >= inner.Right && o.Bottom >= inner.Bottom;
  };
  if (op == TOp::And) {
    if (apart) return TRegion();
    // Two single rectangles that are not apart overlap in a non-empty rectangle.
    if (a.FRects.size() == 1 && b.FRects.size() == 1)
      return TRegion(TRect{std::max(ba.Left, bb.Left), std::max(ba.Top, bb.Top), std::min(ba.Right, bb.Right),
                           std::min(ba.Bottom, bb.Bottom)});
    // If a is one rectangle covering b's box, the intersection is all of b.
    if (around(a, bb)) return b;
    if (around(b, ba)) return a;
  } else if (op == TOp::Diff) {
    if (apart) return a;
    // A single rectangle b covering all of a's box removes everything.
    if (around(b, ba)) return TRegion();
  }
  std::vector<int32_t> ys;
  ys.reserve(2 * (a.FRects.size() + b.FRects.size()));
  for (const TRect& r : a.FRects) ys.insert(ys.end(), {r.Top, r.Bottom});
  for (const TRect& r : b.FRects) ys.insert(ys.end(), {r.Top, r.Bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  std::vector<TBand> bands;
  size_t ia = 0, ib = 0;
  TColumns ca, cb, out;
  // Slices go top to bottom, so ia and ib only move forward, as BandAt requires.
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    const int32_t y0 = ys[k], y1 = ys[k + 1];
    BandAt(a.FRects, ia, y0, ca);
    BandAt(b.FRects, ib, y0, cb);
    CombineColumns(ca, cb, op, out);
    PushBand(bands, y0, y1, out);
  }
  return FromBands(bands);
}

// Top and bottom come from the first and last rectangles, since bands run top to bottom; left and
// right need the full scan. An empty region gets TRect{}.
void TRegion::UpdateBox() {
  FBox = TRect{};
  if (FRects.empty()) return;
  FBox = FRects.front();
  for (const TRect& r : FRects) {
    FBox.Left = std::min(FBox.Left, r.Left);
    FBox.Right = std::max(FBox.Right, r.Right);
  }
  FBox.Bottom = FRects.back().Bottom;
}

int TRegion::Kind() const {
  if (FRects.empty()) return NULLREGION;
  return FRects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool TRegion::Contains(int32_t x, int32_t y) const {
  // Band bottoms grow along the list, so the band of row y is found by
  // bisection.
  auto it = std::upper_bound(FRects.begin(), FRects.end(), y,
                             [](int32_t v, const TRect& r) { return v < r.Bottom; });
  // upper_bound finds the first rectangle with Bottom > y. The scan stays in that band while Top
  // <= y, so a y in a gap between bands ends it at once.
  for (; it != FRects.end() && it->Top <= y; ++it)
    if (x >= it->Left && x < it->Right) return true;
  return false;
}

bool TRegion::Intersects(const TRect& r) const {
  // An empty or inverted r meets nothing.
  if (r.Left >= r.Right || r.Top >= r.Bottom) return false;
  for (const TRect& q : FRects) {
    // Tops never decrease along the list, so no later rectangle can reach r.
    if (q.Top >= r.Bottom) break;
    if (q.Bottom > r.Top && q.Left < r.Right && q.Right > r.Left) return true;
  }
  return false;
}

bool TRegion::Offset(int32_t dx, int32_t dy) {
  if (FRects.empty()) return true;
  auto fits = [](int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
  // Every rectangle lies within the box, so checking the shifted box edges is enough. If any edge
  // leaves the int32_t range, the region is left unchanged and false is returned.
  if (!fits(int64_t(FBox.Left) + dx) || !fits(int64_t(FBox.Right) + dx) ||
      !fits(int64_t(FBox.Top) + dy) || !fits(int64_t(FBox.Bottom) + dy))
    return false;
  for (TRect& r : FRects) {
    r.Left += dx;
    r.Right += dx;
    r.Top += dy;
    r.Bottom += dy;
  }
  UpdateBox();
  return true;
}

// Lists the column runs of row y clipped to [x0, x1), left to right, using the same band search as
// Contains; out is cleared first.
void TRegion::RowSpans(int32_t y, int32_t x0, int32_t x1,
                       std::vector<std::pair<int32_t, int32_t>>& out) const {
  out.clear();
  auto it = std::upper_bound(FRects.begin(), FRects.end(), y,
                             [](int32_t v, const TRect& r) { return v < r.Bottom; });
  for (; it != FRects.end() && it->Top <= y; ++it) {
    int32_t a = std::max(x0, it->Left), b = std::min(x1, it->Right);
    if (a < b) out.emplace_back(a, b);
  }
}

}  // namespace plat::gdi
