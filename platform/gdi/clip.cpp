// Regions behind handles, and the clip region of device contexts.
#include <algorithm>

#include "platform/gdi/internal/dc.h"
#include "platform/gdi/internal/raster.h"

namespace plat::gdi {

namespace {

// Rows plus spans a polygon region may take: far beyond any real figure,
// yet a bound on what coordinates from outside can make us allocate.
constexpr size_t kMaxRegionWork = size_t(1) << 22;

// Wraps the region in a new region object and returns the handle it is registered under.
HRGN RegisterRegion(TRegion rgn) {
  return static_cast<HRGN>(Register(std::make_shared<TRegionObj>(std::move(rgn))));
}

TRect Normalized(int l, int t, int r, int b) {
  return TRect{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

// Device coordinates of a logical rectangle, normalised.
TRect DeviceRect(const TDCObj& dc, int l, int t, int r, int b) {
  // Both corners are mapped before they are ordered, because a mapping with a negative extent, as
  // the fixed modes have on y, puts the logical top below the logical bottom.
  const TPoint p0 = dc.ToDevice(TPoint{l, t}), p1 = dc.ToDevice(TPoint{r, b});
  return Normalized(p0.X, p0.Y, p1.X, p1.Y);
}

// The clip region a DC without one behaves as if it had: its whole surface.
TRegion WholeSurface(const TDCObj& dc) {
  // Without a surface there is nothing to show, so the region is empty; otherwise the surface
  // bounds are shifted by the DC origin into device coordinates, as SetVisible does.
  if (!dc.Surface) return TRegion();
  const TRect b = dc.Surface->Bounds();
  return TRegion(TRect{b.Left - dc.Origin.X, b.Top - dc.Origin.Y, b.Right - dc.Origin.X,
                       b.Bottom - dc.Origin.Y});
}

// Replaces the clip region of a DC; returns the kind of the clip that
// results.
int SetClip(TDCObj& dc, std::shared_ptr<const TRegion> rgn) {
  // A null region removes the application clip; UpdateClip then rebuilds the effective clip from
  // the visible region, so the kind returned reflects both.
  dc.State.ClipRgn = std::move(rgn);
  dc.UpdateClip();
  return dc.ClipRegion.Kind();
}

int CombineClip(HDC handle, const TRegion& with, TRegion::TOp op) {
  auto dc = FindDC(handle);
  if (!dc) return ERROR;
  // A DC without a clip region is combined as if it had its whole surface: ExcludeClipRect on such
  // a DC leaves the surface less the rectangle rather than nothing.
  const TRegion current = dc->State.ClipRgn ? *dc->State.ClipRgn : WholeSurface(*dc);
  return SetClip(*dc, std::make_shared<const TRegion>(TRegion::Combine(current, with, op)));
}

HRGN PolygonRgn(const POINT* points, const int* counts, int polygons, int fillMode) {
  // Fails on null arrays, a negative polygon count, or a fill mode other than ALTERNATE and
  // WINDING.
  if (!points || !counts || polygons < 0 || (fillMode != ALTERNATE && fillMode != WINDING))
    return nullptr;
  // The counts are summed in 64 bits so that many large counts cannot wrap; any negative count
  // fails the whole call.
  int64_t total = 0;
  for (int k = 0; k < polygons; ++k) {
    if (counts[k] < 0) return nullptr;
    total += counts[k];
  }
  std::vector<TPoint> pts(static_cast<size_t>(total));
  for (int64_t i = 0; i < total; ++i) pts[size_t(i)] = ClampPoint(points[i]);
  std::vector<TSpan> spans;
  // Spans are worked out over the whole coordinate range rather than a DC's clip, since a region
  // belongs to no DC; past the work bound PolygonSpans fails and the call returns null.
  const TRect all{-kCoordLimit, -kCoordLimit, kCoordLimit, kCoordLimit};
  if (!PolygonSpans(pts.data(), counts, polygons, fillMode, all, spans, kMaxRegionWork))
    return nullptr;
  return RegisterRegion(TRegion::FromSpans(spans));
}

}  // namespace

}  // namespace plat::gdi

namespace plat {

using namespace gdi;

HRGN CreateRectRgn(int l, int t, int r, int b) {
  return RegisterRegion(TRegion(Normalized(l, t, r, b)));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) return nullptr;
  return CreateRectRgn(rect->Left, rect->Top, rect->Right, rect->Bottom);
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  return PolygonRgn(points, &count, 1, fillMode);
}

HRGN CreatePolyPolygonRgn(const POINT* points, const int* counts, int polygons, int fillMode) {
  return PolygonRgn(points, counts, polygons, fillMode);
}

BOOL SetRectRgn(HRGN rgn, int l, int t, int r, int b) {
  auto obj = Find<TRegionObj>(rgn);
  if (!obj) return kFail;
  obj->Set(TRegion(Normalized(l, t, r, b)));
  return kOk;
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  auto d = Find<TRegionObj>(dest);
  auto a = Find<TRegionObj>(src1);
  if (!d || !a) return ERROR;
  TRegion result;
  // RGN_COPY reads only src1, so src2 is not looked up and may be invalid.
  if (mode == RGN_COPY) {
    result = a->Get();
  } else {
    auto b = Find<TRegionObj>(src2);
    if (!b) return ERROR;
    TRegion::TOp op;
    switch (mode) {
      case RGN_AND:
        op = TRegion::TOp::And;
        break;
      case RGN_OR:
        op = TRegion::TOp::Or;
        break;
      case RGN_XOR:
        op = TRegion::TOp::Xor;
        break;
      case RGN_DIFF:
        op = TRegion::TOp::Diff;
        break;
      default:
        return ERROR;
    }
    result = TRegionObj::Combined(*a, *b, op);
  }
  const int kind = result.Kind();
  d->Set(std::move(result));
  return kind;
}

BOOL EqualRgn(HRGN a, HRGN b) {
  auto ra = Find<TRegionObj>(a);
  auto rb = Find<TRegionObj>(b);
  if (!ra || !rb) return kFail;
  return ra->Get() == rb->Get() ? kOk : kFail;
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
  auto obj = Find<TRegionObj>(rgn);
  if (!obj) return ERROR;
  // The offset is applied to a copy that is stored only when Offset succeeds, so a failing offset
  // returns ERROR and leaves the handle's region as it was.
  TRegion r = obj->Get();
  if (!r.Offset(dx, dy)) return ERROR;
  const int kind = r.Kind();
  obj->Set(std::move(r));
  return kind;
}

int GetRgnBox(HRGN rgn, RECT* rect) {
  auto obj = Find<TRegionObj>(rgn);
  if (!obj || !rect) return ERROR;
  return obj->Read([rect](const TRegion& r) {
    *rect = r.Box();
    return r.Kind();
  });
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
  auto obj = Find<TRegionObj>(rgn);
  return obj && obj->Read([x, y](const TRegion& r) { return r.Contains(x, y); }) ? kOk : kFail;
}

BOOL RectInRegion(HRGN rgn, const RECT* rect) {
  auto obj = Find<TRegionObj>(rgn);
  if (!obj || !rect) return kFail;
  const TRect r = Normalized(rect->Left, rect->Top, rect->Right, rect->Bottom);
  return obj->Read([&r](const TRegion& region) { return region.Intersects(r); }) ? kOk : kFail;
}

int SelectClipRgn(HDC dc, HRGN rgn) { return ExtSelectClipRgn(dc, rgn, RGN_COPY); }

int ExtSelectClipRgn(HDC handle, HRGN rgn, int mode) {
  auto dc = FindDC(handle);
  if (!dc) return ERROR;
  // Only RGN_COPY with a null region removes the clip; any other mode with a null region fails at
  // the lookup.
  if (mode == RGN_COPY && rgn == nullptr) return SetClip(*dc, nullptr);
  auto obj = Find<TRegionObj>(rgn);
  if (!obj) return ERROR;
  switch (mode) {
    case RGN_COPY:
      // The DC gets a region object of its own, so later changes to the region handle do not move
      // its clip.
      return SetClip(*dc, std::make_shared<const TRegion>(obj->Get()));
    case RGN_AND:
      return CombineClip(handle, obj->Get(), TRegion::TOp::And);
    case RGN_OR:
      return CombineClip(handle, obj->Get(), TRegion::TOp::Or);
    case RGN_XOR:
      return CombineClip(handle, obj->Get(), TRegion::TOp::Xor);
    case RGN_DIFF:
      return CombineClip(handle, obj->Get(), TRegion::TOp::Diff);
    default:
      return ERROR;
  }
}

int IntersectClipRect(HDC handle, int l, int t, int r, int b) {
  auto dc = FindDC(handle);
  if (!dc) return ERROR;
  return CombineClip(handle, TRegion(DeviceRect(*dc, l, t, r, b)), TRegion::TOp::And);
}

int ExcludeClipRect(HDC handle, int l, int t, int r, int b) {
  auto dc = FindDC(handle);
  if (!dc) return ERROR;
  return CombineClip(handle, TRegion(DeviceRect(*dc, l, t, r, b)), TRegion::TOp::Diff);
}

int OffsetClipRgn(HDC handle, int dx, int dy) {
  auto dc = FindDC(handle);
  if (!dc) return ERROR;
  // With no application clip there is nothing to move, and the current kind is returned unchanged.
  if (dc->State.ClipRgn) {
    // The offset is the difference of two mapped points, so the origins cancel and only the scale
    // applies: in MM_TEXT with a viewport origin of (100, 0), dx = 5 maps to 105 - 100 = 5. A
    // result outside 32 bits fails.
    const TPoint zero = dc->ToDevice(TPoint{0, 0}), d = dc->ToDevice(TPoint{dx, dy});
    const int64_t mx = int64_t(d.X) - zero.X, my = int64_t(d.Y) - zero.Y;
    TRegion moved = *dc->State.ClipRgn;
    if (mx < INT32_MIN || mx > INT32_MAX || my < INT32_MIN || my > INT32_MAX ||
        !moved.Offset(int32_t(mx), int32_t(my)))
      return ERROR;
    return SetClip(*dc, std::make_shared<const TRegion>(std::move(moved)));
  }
  return dc->ClipRegion.Kind();
}

int GetClipBox(HDC handle, RECT* rect) {
  auto dc = FindDC(handle);
  if (!dc || !rect) return ERROR;
  // The clip box is held in device coordinates; both corners are mapped back and reordered, since
  // a mirrored mapping swaps them.
  const TRect& box = dc->ClipBox;
  const TPoint p0 = dc->ToLogical(TPoint{box.Left, box.Top});
  const TPoint p1 = dc->ToLogical(TPoint{box.Right, box.Bottom});
  *rect = Normalized(p0.X, p0.Y, p1.X, p1.Y);
  return dc->ClipRegion.Kind();
}

int GetClipRgn(HDC handle, HRGN rgn) {
  auto dc = FindDC(handle);
  auto obj = Find<TRegionObj>(rgn);
  // Answers -1 for a bad handle, 0 when the DC has no application clip (the region is left as is),
  // and 1 once the application clip, without the visible region, is copied in.
  if (!dc || !obj) return -1;
  if (!dc->State.ClipRgn) return 0;
  obj->Set(*dc->State.ClipRgn);
  return 1;
}

}  // namespace plat
