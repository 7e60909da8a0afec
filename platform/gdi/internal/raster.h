// Rasterisation in device coordinates: which pixels a line, a polygon, a
// wide pen stroke or an ellipse covers. Everything here is geometry only;
// painting is the caller's. Work is limited to a bounding rectangle (the
// clip box), so figures of any size cost only what is visible.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/internal/region.h"

namespace plat::gdi {

// Device coordinates are kept within +-2^27, so products of two
// coordinates fit in 64 bits.
constexpr int32_t kCoordLimit = 1 << 27;
int32_t ClampCoord(int64_t v);
TPoint ClampPoint(TPoint p);

// The pixels of a one-pixel line from A to B, B left out. The line steps
// one pixel at a time along its longer axis; on the other axis it takes the
// pixel nearest to the exact line, a half going to the smaller coordinate,
// so a line covers the same pixels whichever way it is drawn.
class TLine {
 public:
  TLine(TPoint a, TPoint b);
  int64_t Count() const { return count_; }
  TPoint At(int64_t i) const;
  // The pixels [first, last) that lie inside `box` (first == last when
  // none do).
  void Inside(const TRect& box, int64_t& first, int64_t& last) const;

 private:
  int64_t Minor(int64_t i) const;
  TPoint a_;
  bool xMajor_;
  int64_t major_, minor_;  // absolute extents
  int sMajor_, sMinor_;    // directions
  int64_t count_;
};

// The spans of polygons filled by ALTERNATE or WINDING: pixels whose
// centres lie inside, a centre on a left or top edge counting as inside and
// one on a right or bottom edge as outside. Each polygon closes itself;
// every count must be at least 0. False, with the spans unfinished, when
// the rows walked plus the spans made would pass `budget`.
bool PolygonSpans(const TPoint* points, const int* counts, int polygons, int fillMode,
                  const TRect& bounds, std::vector<TSpan>& out, size_t budget = SIZE_MAX);

// The pixels within width / 2 of the segment from A to B: a wide pen's
// stroke with round ends. Even widths sample half a pixel down and right,
// so a stroke of width w is w pixels thick.
void StrokeSpans(TPoint a, TPoint b, int32_t width, const TRect& bounds, std::vector<TSpan>& out);

// An ellipse with centre (Cx, Cy) and semi-axes A and B, in pixel-centre
// coordinates; 2 * Cx must be a whole number, which keeps rows symmetric.
struct TEllipse {
  double Cx = 0, Cy = 0, A = 0, B = 0;
  // The ellipse a figure with bounding box [l, r) x [t, b) fills: through
  // the outer edges of the box's edge pixels.
  static TEllipse InBox(const TRect& box);
  // The pixels of row y whose centres lie inside or on the ellipse, as
  // [xl, xr]; false when there are none.
  bool Row(int32_t y, int32_t& xl, int32_t& xr) const;
};

// The rows of a figure bounded by a thin outline: the pixels of `outer`,
// split into the outline (those with a horizontal or vertical neighbour
// outside) and the interior.
void EllipseOutline(const TEllipse& outer, const TRect& bounds, std::vector<TSpan>& outline,
                    std::vector<TSpan>& interior);
// The pixels of an ellipse, row by row.
void EllipseSpans(const TEllipse& e, const TRect& bounds, std::vector<TSpan>& out);

}  // namespace plat::gdi
