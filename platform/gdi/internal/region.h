// Regions as lists of rectangles. A region is kept in bands: rectangles
// sorted by top then left, the rectangles of one band sharing their top and
// bottom, never touching or overlapping within a band, and no two
// neighbouring bands with the same columns (they are merged). Two equal
// pixel sets therefore have equal lists, and a DC's clip is such a list.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdi/internal/objects.h"

namespace plat::gdi {

inline bool IsEmptyRect(const TRect& r) { return r.Left >= r.Right || r.Top >= r.Bottom; }

// Pixels [X0, X1) of row Y.
struct TSpan {
  int32_t Y;
  int32_t X0;
  int32_t X1;
};

class TRegion {
 public:
  enum class TOp { And, Or, Xor, Diff };

  TRegion() = default;
  explicit TRegion(const TRect& r);
  // The union of any rectangles (empty ones are ignored).
  static TRegion FromRects(const std::vector<TRect>& rects);
  // The union of any spans; the list is sorted in place.
  static TRegion FromSpans(std::vector<TSpan>& spans);
  static TRegion Combine(const TRegion& a, const TRegion& b, TOp op);

  const std::vector<TRect>& Rects() const { return FRects; }
  // The bounding box; all zero when empty.
  const TRect& Box() const { return FBox; }
  bool Empty() const { return FRects.empty(); }
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int Kind() const;
  bool Contains(int32_t x, int32_t y) const;
  bool Intersects(const TRect& r) const;
  // False, leaving the region alone, when it would leave the coordinate range.
  bool Offset(int32_t dx, int32_t dy);
  // The pieces of row y between x0 and x1, left to right.
  void RowSpans(int32_t y, int32_t x0, int32_t x1,
                std::vector<std::pair<int32_t, int32_t>>& out) const;

  friend bool operator==(const TRegion& a, const TRegion& b) { return a.FRects == b.FRects; }

 private:
  struct TBand {
    int32_t Top, Bottom;
    std::vector<std::pair<int32_t, int32_t>> Columns;
  };
  static TRegion FromBands(std::vector<TBand>& bands);
  void UpdateBox();

  std::vector<TRect> FRects;
  TRect FBox;
};

// A region behind a handle. Regions may be shared between threads, so the
// list is read and replaced under a lock.
class TRegionObj : public TGdiObject {
 public:
  static bool Accepts(DWORD type) { return type == OBJ_REGION; }
  explicit TRegionObj(TRegion rgn) : TGdiObject(OBJ_REGION), FRgn(std::move(rgn)) {}

  TRegion Get() const {
    std::lock_guard<std::mutex> guard(FLock);
    return FRgn;
  }
  void Set(TRegion rgn) {
    std::lock_guard<std::mutex> guard(FLock);
    FRgn = std::move(rgn);
  }
  // What f makes of the region read in place, under the lock: no copy for
  // a look at its box or a point.
  template <class F>
  auto Read(F&& f) const {
    std::lock_guard<std::mutex> guard(FLock);
    return f(FRgn);
  }
  // Two regions combined as they lie (one region with itself too), both
  // locked together.
  static TRegion Combined(const TRegionObj& a, const TRegionObj& b, TRegion::TOp op) {
    if (&a == &b) return a.Read([op](const TRegion& r) { return TRegion::Combine(r, r, op); });
    std::scoped_lock guard(a.FLock, b.FLock);
    return TRegion::Combine(a.FRgn, b.FRgn, op);
  }

 private:
  mutable std::mutex FLock;
  TRegion FRgn;
};

}  // namespace plat::gdi
