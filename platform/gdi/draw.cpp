// Pens, lines, shapes and pixels. Every figure is worked out as regions in
// device coordinates (the pen's pixels, and the fill less the pen's
// pixels), so each pixel is combined with the destination once, whatever
// the mix mode; then the regions are cut by the DC's clip and painted.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/gdi/internal/blit.h"
#include "platform/gdi/internal/raster.h"

namespace plat::gdi {

namespace {

constexpr uint8_t kPatCopy = 0xF0;
constexpr uint8_t kDstInvert = 0x55;

// The ternary operation of a mix mode, the pen standing for the pattern:
// mode - 1 is the truth table over pen bit P and destination bit D, bit
// (P << 1 | D).
uint8_t MixRop(int mode) {
  const int table = mode - 1;
  uint8_t rop = 0;
  for (int i = 0; i < 8; ++i) {
    const int p = (i >> 2) & 1, d = i & 1;
    rop |= uint8_t(((table >> (p << 1 | d)) & 1) << i);
  }
  return rop;
}

// A pen in a destination format.
struct TPen {
  bool Null = true;
  bool Wide = false;
  bool InsideFrame = false;
  int32_t Width = 1;      // device pixels
  UINT Style = PS_SOLID;  // styles apply to one-pixel pens only
  uint32_t Ink = 0;
  bool Gaps = false;  // a styled pen in OPAQUE mode paints its gaps
  uint32_t Gap = 0;

  // Whether the pixel at this step of the style pattern is drawn.
  bool On(uint64_t step) const {
    static const uint8_t kDash[] = {18, 6}, kDot[] = {1, 1}, kDashDot[] = {9, 6, 3, 6},
                         kDashDotDot[] = {9, 3, 3, 3, 3, 3};
    const uint8_t* runs;
    size_t count;
    switch (Style) {
      case PS_DASH:
        runs = kDash, count = std::size(kDash);
        break;
      case PS_DOT:
        runs = kDot, count = std::size(kDot);
        break;
      case PS_DASHDOT:
        runs = kDashDot, count = std::size(kDashDot);
        break;
      case PS_DASHDOTDOT:
        runs = kDashDotDot, count = std::size(kDashDotDot);
        break;
      default:
        return true;
    }
    uint64_t period = 0;
    for (size_t i = 0; i < count; ++i) period += runs[i];
    uint64_t at = step % period;
    for (size_t i = 0;; ++i) {
      if (at < runs[i]) return i % 2 == 0;
      at -= runs[i];
    }
  }
};

// Device pixels of a logical length along x.
int32_t DeviceWidth(const TDCObj& dc, int32_t width) {
  if (dc.State.MapMode == MM_TEXT) return width;
  const int64_t d = int64_t(dc.ToDevice(TPoint{width, 0}).X) - dc.ToDevice(TPoint{0, 0}).X;
  return ClampCoord(d < 0 ? -d : d);
}

TPen RealizePen(const TDCObj& dc, const TPixelLayout& layout) {
  TPen pen;
  const LOGPEN& log = dc.State.Pen->Log;
  if (log.lopnStyle == PS_NULL) return pen;
  pen.Null = false;
  pen.Width = std::max(DeviceWidth(dc, log.lopnWidth.X), 1);
  pen.Wide = pen.Width > 1;
  pen.InsideFrame = log.lopnStyle == PS_INSIDEFRAME;
  pen.Style = pen.Wide || pen.InsideFrame ? PS_SOLID : log.lopnStyle;
  pen.Ink = EncodeColor(dc, layout, log.lopnColor);
  pen.Gaps = pen.Style != PS_SOLID && dc.State.BkMode == OPAQUE;
  if (pen.Gaps) pen.Gap = EncodeColor(dc, layout, dc.State.BkColor);
  return pen;
}

// A pen's pixels, drawn and (for styled pens in OPAQUE mode) gap pixels.
struct TOutline {
  std::vector<TSpan> On, Off;
  void Add(const TPen& pen, TPoint p, uint64_t step) {
    const bool on = pen.On(step);
    if (on || pen.Gaps) (on ? On : Off).push_back(TSpan{p.Y, p.X, p.X + 1});
  }
};

// The raster operation that puts the pattern over what was there.
constexpr uint8_t kPatCopyRop = uint8_t(PATCOPY >> 16);

// Paints regions on a DC through its clip.
class TPainter {
 public:
  explicit TPainter(TDCObj& dc) : FDc(dc) {}
  bool Ready() const { return FDc.Surface != nullptr; }
  // The figures' work area: nothing outside the clip box can show.
  const TRect& Bounds() const { return FDc.ClipBox; }
  const TPixelLayout& Layout() const { return FDc.Surface->Layout; }
  TDCObj& DC() { return FDc; }

  void Paint(const TRegion& rgn, uint32_t raw, uint8_t rop) { Run(rgn, nullptr, raw, rop); }
  void Paint(const TRegion& rgn, const TPattern& pattern, uint8_t rop) {
    if (!pattern.Null) Run(rgn, &pattern, 0, rop);
  }
  // A pen's pixels; the gaps give way to the drawn pixels.
  void PaintOutline(const TPen& pen, TOutline& outline, uint8_t rop, TRegion* covered) {
    TRegion on = TRegion::FromSpans(outline.On);
    TRegion off = TRegion::Combine(TRegion::FromSpans(outline.Off), on, TRegion::TOp::Diff);
    Paint(on, pen.Ink, rop);
    if (pen.Gaps) Paint(off, pen.Gap, rop);
    if (covered) *covered = TRegion::Combine(on, off, TRegion::TOp::Or);
  }

 private:
  void Run(const TRegion& rgn, const TPattern* pattern, uint32_t raw, uint8_t rop) {
    const TRegion clipped = TRegion::Combine(rgn, FDc.ClipRegion, TRegion::TOp::And);
    if (clipped.Empty()) return;
    TSurface& s = *FDc.Surface;
    const int32_t width = clipped.Box().Width();
    std::vector<uint32_t> p(static_cast<size_t>(width), raw), d(static_cast<size_t>(width)), keep;
    std::vector<uint8_t> paints;
    const bool gaps = pattern && pattern->Transparent();
    if (gaps) {
      keep.resize(size_t(width));
      paints.resize(size_t(width));
    }
    const TRopSpan apply = RopSpan(rop);
    // A solid brush's row is the same on every line, and one that only
    // puts its colour (PATCOPY) reads nothing of what it covers: the row is
    // written as it is.
    const bool solid = pattern == nullptr || pattern->Solid();
    if (pattern && solid) pattern->Row(0, 0, width, p.data(), gaps ? paints.data() : nullptr);
    const bool put = solid && !gaps && rop == kPatCopyRop;
    for (const TRect& r : clipped.Rects()) {
      const int32_t n = r.Width();
      for (int32_t y = r.Top; y < r.Bottom; ++y) {
        if (!solid) pattern->Row(r.Left, y, n, p.data(), gaps ? paints.data() : nullptr);
        const int32_t sx = r.Left + FDc.Origin.X, sy = y + FDc.Origin.Y;
        if (put) {
          WriteSpan(s, sx, sy, n, p.data());
          continue;
        }
        ReadSpan(s, sx, sy, n, d.data());
        if (gaps) std::copy_n(d.begin(), n, keep.begin());
        apply(d.data(), nullptr, p.data(), size_t(n));
        if (gaps)
          for (int32_t i = 0; i < n; ++i)
            if (!paints[size_t(i)]) d[size_t(i)] = keep[size_t(i)];
        WriteSpan(s, sx, sy, n, d.data());
      }
    }
  }

  TDCObj& FDc;
};

TPoint DevicePoint(const TDCObj& dc, int x, int y) { return ClampPoint(dc.ToDevice(TPoint{x, y})); }

// A logical rectangle in device coordinates, normalised.
TRect DeviceBox(const TDCObj& dc, int l, int t, int r, int b) {
  const TPoint p0 = DevicePoint(dc, l, t), p1 = DevicePoint(dc, r, b);
  return TRect{std::min(p0.X, p1.X), std::min(p0.Y, p1.Y), std::max(p0.X, p1.X),
               std::max(p0.Y, p1.Y)};
}

// A one-pixel pen's line from a to b, b left out.
void LinePixels(const TPen& pen, TPoint a, TPoint b, const TRect& bounds, uint64_t& step,
                TOutline& out) {
  const TLine line(a, b);
  int64_t first, last;
  line.Inside(bounds, first, last);
  for (int64_t i = first; i < last; ++i) out.Add(pen, line.At(i), step + uint64_t(i));
  step += uint64_t(line.Count());
}

// A pen's line: one pixel wide through the style, or a round-ended stroke.
void PenLine(const TPen& pen, TPoint a, TPoint b, const TRect& bounds, uint64_t& step,
             TOutline& out) {
  if (pen.Wide)
    StrokeSpans(a, b, pen.Width, bounds, out.On);
  else
    LinePixels(pen, a, b, bounds, step, out);
}

// A closed outline through the points. A one-pixel outline whose points
// all coincide is that one pixel.
void ClosedOutline(const TPen& pen, const TPoint* pts, int n, const TRect& bounds, TOutline& out) {
  uint64_t step = 0;
  for (int i = 0; i < n; ++i) PenLine(pen, pts[i], pts[(i + 1) % n], bounds, step, out);
  if (!pen.Wide && n > 0 && std::all_of(pts, pts + n, [&](TPoint p) { return p == pts[0]; }) &&
      pts[0].X >= bounds.Left && pts[0].X < bounds.Right && pts[0].Y >= bounds.Top &&
      pts[0].Y < bounds.Bottom)
    out.Add(pen, pts[0], 0);
}

// Paints a figure: the fill less the outline with the brush, and the outline
// with the pen, both through the mix mode.
void PaintFigure(TPainter& painter, const TPen& pen, TOutline& outline, TRegion fill, bool filled) {
  TDCObj& dc = painter.DC();
  const uint8_t rop = MixRop(dc.State.Rop2);
  TRegion covered;
  painter.PaintOutline(pen, outline, rop, &covered);
  if (!filled) return;
  fill = TRegion::Combine(fill, covered, TRegion::TOp::Diff);
  painter.Paint(fill, RealizeBrush(dc, *dc.State.Brush, painter.Layout()), rop);
}

// The outline of a curved figure in the order a styled pen walks it:
// counterclockwise on the screen from the angle `from`.
void OrderByAngle(std::vector<TPoint>& pts, double cx, double cy, double from) {
  auto key = [&](TPoint p) {
    double a = std::atan2(-(p.Y - cy), p.X - cx) - from;
    a = std::fmod(a, 2 * std::numbers::pi);
    return a < 0 ? a + 2 * std::numbers::pi : a;
  };
  std::vector<std::pair<double, TPoint>> keyed;
  keyed.reserve(pts.size());
  for (TPoint p : pts) keyed.emplace_back(key(p), p);
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return a.first != b.first
               ? a.first < b.first
               : (a.second.Y != b.second.Y ? a.second.Y < b.second.Y : a.second.X < b.second.X);
  });
  for (size_t i = 0; i < pts.size(); ++i) pts[i] = keyed[i].second;
}

std::vector<TPoint> Pixels(const std::vector<TSpan>& spans) {
  std::vector<TPoint> pts;
  for (const TSpan& s : spans)
    for (int32_t x = s.X0; x < s.X1; ++x) pts.push_back(TPoint{x, s.Y});
  return pts;
}

// The runs of the spans' pixels for which in(x, y) holds, as spans: a
// figure's part of a large area costs a test a pixel but no more than a
// span a run.
template <class TIn>
void AppendRuns(const std::vector<TSpan>& spans, TIn in, std::vector<TSpan>& out) {
  for (const TSpan& s : spans) {
    int32_t start = s.X0;
    bool inside = false;
    for (int32_t x = s.X0; x < s.X1; ++x) {
      const bool here = in(x, s.Y);
      if (here && !inside) start = x;
      if (!here && inside) out.push_back(TSpan{s.Y, start, x});
      inside = here;
    }
    if (inside) out.push_back(TSpan{s.Y, start, s.X1});
  }
}

// The arcs of Arc, Pie and Chord: angles seen from the centre, in screen
// orientation (counterclockwise grows).
struct TArc {
  double Cx = 0, Cy = 0;
  double Start = 0, Sweep = 2 * std::numbers::pi;
  TPoint StartPoint, EndPoint, Centre;

  bool Contains(double x, double y) const {
    double a = std::atan2(-(y - Cy), x - Cx) - Start;
    a = std::fmod(a, 2 * std::numbers::pi);
    if (a < 0) a += 2 * std::numbers::pi;
    return a <= Sweep + 1e-12;
  }
};

// The arc of a figure with bounding box `box` (device), from the rays
// through the radial points; the path's semi-axes a and b place its ends.
TArc MakeArc(const TDCObj& dc, const TRect& box, TPoint s, TPoint e) {
  TArc arc;
  const TEllipse outer = TEllipse::InBox(box);
  arc.Cx = outer.Cx;
  arc.Cy = outer.Cy;
  arc.Centre = TPoint{int32_t(std::floor(arc.Cx + 0.5)), int32_t(std::floor(arc.Cy + 0.5))};
  // A mapping that mirrors one axis turns counterclockwise into clockwise.
  const TDCState& st = dc.State;
  if (st.MapMode != MM_TEXT && (int64_t(st.ViewportExt.cx) * st.WindowExt.cx < 0) !=
                                   (int64_t(st.ViewportExt.cy) * st.WindowExt.cy < 0))
    std::swap(s, e);
  const double a = outer.A - 0.5, b = outer.B - 0.5;
  auto angleAndPoint = [&](TPoint p, double& angle, TPoint& onPath) {
    double dx = p.X - arc.Cx, dy = p.Y - arc.Cy;
    if (dx == 0 && dy == 0) dx = 1;
    angle = std::atan2(-dy, dx);
    const double k =
        (a > 0 && b > 0) ? 1 / std::sqrt((dx / a) * (dx / a) + (dy / b) * (dy / b)) : 0;
    onPath = TPoint{int32_t(std::floor(arc.Cx + k * dx + 0.5)),
                    int32_t(std::floor(arc.Cy + k * dy + 0.5))};
  };
  double end;
  angleAndPoint(s, arc.Start, arc.StartPoint);
  angleAndPoint(e, end, arc.EndPoint);
  arc.Sweep = std::fmod(end - arc.Start, 2 * std::numbers::pi);
  if (arc.Sweep <= 0) arc.Sweep += 2 * std::numbers::pi;
  return arc;
}

// The start every figure with a bounding rectangle shares: draw(painter,
// device box, pen) runs when there is a surface and the box is not empty.
template <class TDraw>
BOOL DrawInBox(HDC handle, int l, int t, int r, int b, TDraw draw) {
  auto dc = FindDC(handle);
  if (!dc) return kFail;
  TPainter painter(*dc);
  if (!painter.Ready()) return kOk;
  const TRect box = DeviceBox(*dc, l, t, r, b);
  if (IsEmptyRect(box)) return kOk;
  draw(painter, box, RealizePen(*dc, painter.Layout()));
  return kOk;
}

enum class TArcKind { Ellipse, Arc, Pie, Chord };

void DrawArcFigure(TPainter& painter, const TRect& box, const TPen& pen, TArcKind kind, TPoint s,
                   TPoint e) {
  TDCObj& dc = painter.DC();
  const TArc arc = kind == TArcKind::Ellipse
                       ? MakeArc(dc, box, TPoint{box.Right, 0}, TPoint{box.Right, 0})
                       : MakeArc(dc, box, DevicePoint(dc, s.X, s.Y), DevicePoint(dc, e.X, e.Y));
  const TRect& bounds = painter.Bounds();

  // The ring the pen draws and the inside, both for the whole ellipse.
  std::vector<TSpan> ring, inside;
  if (pen.Null) {
    EllipseSpans(TEllipse::InBox(TRect{box.Left, box.Top, box.Right - 1, box.Bottom - 1}), bounds,
                 inside);
  } else if (!pen.Wide) {
    EllipseOutline(TEllipse::InBox(box), bounds, ring, inside);
  } else {
    TEllipse path = TEllipse::InBox(box);
    path.A -= 0.5;
    path.B -= 0.5;
    if (pen.InsideFrame) {
      path.A -= (pen.Width - 1) / 2.0;
      path.B -= (pen.Width - 1) / 2.0;
    }
    TEllipse outer = path, inner = path;
    outer.A += pen.Width / 2.0;
    outer.B += pen.Width / 2.0;
    inner.A -= pen.Width / 2.0;
    inner.B -= pen.Width / 2.0;
    std::vector<TSpan> all;
    EllipseSpans(outer, bounds, all);
    EllipseSpans(inner, bounds, inside);
    TRegion r =
        TRegion::Combine(TRegion::FromSpans(all), TRegion::FromSpans(inside), TRegion::TOp::Diff);
    for (const TRect& q : r.Rects())
      for (int32_t y = q.Top; y < q.Bottom; ++y) ring.push_back(TSpan{y, q.Left, q.Right});
  }

  // The pen: the arc's part of the ring in walking order, then the straight
  // edges of a pie or a chord. A solid pen needs no order, so its ring is
  // kept as runs: a wide pen's ring may cover the whole clip.
  const bool whole = kind == TArcKind::Ellipse || arc.Sweep >= 2 * std::numbers::pi - 1e-12;
  TOutline outline;
  uint64_t step = 0;
  if (!pen.Null) {
    if (pen.Style == PS_SOLID && whole) {
      outline.On.insert(outline.On.end(), ring.begin(), ring.end());
    } else if (pen.Style == PS_SOLID) {
      AppendRuns(ring, [&](int32_t x, int32_t y) { return arc.Contains(x, y); }, outline.On);
    } else {
      std::vector<TPoint> pts = Pixels(ring);
      std::erase_if(pts, [&](TPoint p) { return !arc.Contains(p.X, p.Y); });
      OrderByAngle(pts, arc.Cx, arc.Cy, arc.Start);
      for (TPoint p : pts) outline.Add(pen, p, step++);
    }
    auto edge = [&](TPoint a, TPoint b) {
      PenLine(pen, a, b, bounds, step, outline);
      if (!pen.Wide && b.X >= bounds.Left && b.X < bounds.Right && b.Y >= bounds.Top &&
          b.Y < bounds.Bottom)
        outline.Add(pen, b, step++);
    };
    if (kind == TArcKind::Pie) {
      edge(arc.EndPoint, arc.Centre);
      edge(arc.Centre, arc.StartPoint);
    } else if (kind == TArcKind::Chord) {
      edge(arc.EndPoint, arc.StartPoint);
    }
  }
  if (kind == TArcKind::Arc) {
    PaintFigure(painter, pen, outline, TRegion(), false);
    return;
  }

  if (whole) {
    PaintFigure(painter, pen, outline, TRegion::FromSpans(inside), true);
    return;
  }

  // The fill: the sector of a pie; for a chord, the side of the chord the
  // arc's middle lies on.
  const double sx = arc.StartPoint.X, sy = arc.StartPoint.Y;
  const double ex = arc.EndPoint.X - sx, ey = arc.EndPoint.Y - sy;
  auto side = [&](double x, double y) { return ex * (y - sy) - ey * (x - sx); };
  const double mid = arc.Start + arc.Sweep / 2;
  const double arcSide =
      side(arc.Cx + box.Width() * std::cos(mid), arc.Cy - box.Height() * std::sin(mid));
  std::vector<TSpan> fill;
  AppendRuns(
      inside,
      [&](int32_t x, int32_t y) {
        if (kind == TArcKind::Pie) return arc.Contains(x, y) || TPoint{x, y} == arc.Centre;
        const double c = side(x, y);
        return c == 0 || (c > 0) == (arcSide > 0);
      },
      fill);
  PaintFigure(painter, pen, outline, TRegion::FromSpans(fill), true);
}

BOOL ArcFigure(HDC dc, TArcKind kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return DrawInBox(dc, l, t, r, b, [&](TPainter& painter, const TRect& box, const TPen& pen) {
    DrawArcFigure(painter, box, pen, kind, TPoint{xs, ys}, TPoint{xe, ye});
  });
}

std::shared_ptr<TBrushObj> BrushArgument(HBRUSH brush) {
  // Like a window class background, a brush may be a system colour + 1.
  const auto v = reinterpret_cast<uintptr_t>(brush);
  if (v >= 1 && v <= uintptr_t(kSysColorCount)) brush = GetSysColorBrush(int(v - 1));
  return Find<TBrushObj>(brush);
}

// Fills a device region with a brush by PATCOPY, whatever the mix mode.
BOOL FillWithBrush(HDC handle, const RECT* rect, HRGN rgn, HBRUSH brushHandle, bool frame) {
  auto dc = FindDC(handle);
  auto brush = BrushArgument(brushHandle);
  if (!dc || !brush || (!rect && !rgn)) return kFail;
  TPainter painter(*dc);
  if (!painter.Ready()) return kOk;
  TRegion area;
  if (rect) {
    const TRect box = DeviceBox(*dc, rect->Left, rect->Top, rect->Right, rect->Bottom);
    area = TRegion(box);
    if (frame) {
      // The border is one logical unit wide.
      const TPoint unit = dc->ToDevice(TPoint{1, 1}), zero = dc->ToDevice(TPoint{0, 0});
      const int32_t bw = std::max(1, std::abs(unit.X - zero.X));
      const int32_t bh = std::max(1, std::abs(unit.Y - zero.Y));
      const TRect inner{box.Left + bw, box.Top + bh, box.Right - bw, box.Bottom - bh};
      area = TRegion::Combine(area, TRegion(inner), TRegion::TOp::Diff);
    }
  } else {
    auto r = Find<TRegionObj>(rgn);
    if (!r) return kFail;
    const TRegion logical = r->Get();
    std::vector<TRect> rects;
    for (const TRect& q : logical.Rects())
      rects.push_back(DeviceBox(*dc, q.Left, q.Top, q.Right, q.Bottom));
    area = TRegion::FromRects(rects);
  }
  painter.Paint(area, RealizeBrush(*dc, *brush, painter.Layout()), kPatCopy);
  return kOk;
}

// Lines through the points, each from one point to the next, with the pen.
void DrawPolyline(TPainter& painter, const TPoint* pts, int n, uint64_t& step) {
  TDCObj& dc = painter.DC();
  const TPen pen = RealizePen(dc, painter.Layout());
  if (pen.Null || n < 2) return;
  const uint8_t rop = MixRop(dc.State.Rop2);
  const TRect& bounds = painter.Bounds();
  std::vector<TPoint> device(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) device[size_t(i)] = DevicePoint(dc, pts[i].X, pts[i].Y);
  if (pen.Wide) {
    // One stroke for the whole line, so joins are painted once.
    TOutline outline;
    for (int i = 0; i + 1 < n; ++i)
      StrokeSpans(device[size_t(i)], device[size_t(i) + 1], pen.Width, bounds, outline.On);
    painter.PaintOutline(pen, outline, rop, nullptr);
    return;
  }
  // One-pixel lines are painted one by one, as separate lines would be.
  for (int i = 0; i + 1 < n; ++i) {
    TOutline outline;
    LinePixels(pen, device[size_t(i)], device[size_t(i) + 1], bounds, step, outline);
    painter.PaintOutline(pen, outline, rop, nullptr);
  }
}

BOOL DrawPolygons(HDC handle, const POINT* points, const int* counts, int polygons) {
  auto dc = FindDC(handle);
  if (!dc || !points || !counts || polygons <= 0) return kFail;
  int64_t total = 0;
  for (int k = 0; k < polygons; ++k) {
    if (counts[k] < 2) return kFail;
    total += counts[k];
  }
  TPainter painter(*dc);
  if (!painter.Ready()) return kOk;
  std::vector<TPoint> device(static_cast<size_t>(total));
  for (int64_t i = 0; i < total; ++i)
    device[size_t(i)] = DevicePoint(*dc, points[i].X, points[i].Y);
  const TRect& bounds = painter.Bounds();
  const TPen pen = RealizePen(*dc, painter.Layout());
  TOutline outline;
  if (!pen.Null) {
    const TPoint* p = device.data();
    for (int k = 0; k < polygons; ++k) {
      ClosedOutline(pen, p, counts[k], bounds, outline);
      p += counts[k];
    }
  }
  std::vector<TSpan> fill;
  PolygonSpans(device.data(), counts, polygons, dc->State.PolyFillMode, bounds, fill);
  PaintFigure(painter, pen, outline, TRegion::FromSpans(fill), true);
  return kOk;
}

}  // namespace

}  // namespace plat::gdi

namespace plat {

using namespace gdi;

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < int(PS_SOLID) || style > int(PS_INSIDEFRAME)) return nullptr;
  LOGPEN log{UINT(style), POINT{std::max(width, 0), 0}, color};
  return static_cast<HPEN>(Register(std::make_shared<TPenObj>(log)));
}

HPEN CreatePenIndirect(const LOGPEN* log) {
  if (log == nullptr) return nullptr;
  return CreatePen(int(log->lopnStyle), log->lopnWidth.X, log->lopnColor);
}

BOOL MoveToEx(HDC handle, int x, int y, POINT* old) {
  auto dc = FindDC(handle);
  if (!dc) return kFail;
  if (old) *old = dc->State.PenPos;
  dc->State.PenPos = TPoint{x, y};
  dc->PenStyleStep = 0;
  return kOk;
}

BOOL GetCurrentPositionEx(HDC handle, POINT* pos) {
  auto dc = FindDC(handle);
  if (!dc || !pos) return kFail;
  *pos = dc->State.PenPos;
  return kOk;
}

BOOL LineTo(HDC handle, int x, int y) {
  auto dc = FindDC(handle);
  if (!dc) return kFail;
  const TPoint line[2] = {dc->State.PenPos, TPoint{x, y}};
  dc->State.PenPos = line[1];
  TPainter painter(*dc);
  if (painter.Ready()) DrawPolyline(painter, line, 2, dc->PenStyleStep);
  return kOk;
}

BOOL Polyline(HDC handle, const POINT* points, int count) {
  auto dc = FindDC(handle);
  if (!dc || !points || count < 2) return kFail;
  TPainter painter(*dc);
  uint64_t step = 0;
  if (painter.Ready()) DrawPolyline(painter, points, count, step);
  return kOk;
}

BOOL PolyPolyline(HDC handle, const POINT* points, const DWORD* counts, DWORD polylines) {
  auto dc = FindDC(handle);
  if (!dc || !points || !counts) return kFail;
  for (DWORD k = 0; k < polylines; ++k)
    if (counts[k] < 2 || counts[k] > DWORD(INT32_MAX)) return kFail;
  TPainter painter(*dc);
  if (!painter.Ready()) return kOk;
  const POINT* p = points;
  for (DWORD k = 0; k < polylines; ++k) {
    uint64_t step = 0;
    DrawPolyline(painter, p, int(counts[k]), step);
    p += counts[k];
  }
  return kOk;
}

BOOL Polygon(HDC dc, const POINT* points, int count) { return DrawPolygons(dc, points, &count, 1); }

BOOL PolyPolygon(HDC dc, const POINT* points, const int* counts, int polygons) {
  return DrawPolygons(dc, points, counts, polygons);
}

int SetPolyFillMode(HDC handle, int mode) {
  auto dc = FindDC(handle);
  if (!dc || (mode != ALTERNATE && mode != WINDING)) return 0;
  return std::exchange(dc->State.PolyFillMode, mode);
}

int GetPolyFillMode(HDC handle) {
  auto dc = FindDC(handle);
  return dc ? dc->State.PolyFillMode : 0;
}

BOOL Rectangle(HDC dc, int l, int t, int r, int b) {
  return DrawInBox(dc, l, t, r, b, [](TPainter& painter, const TRect& box, const TPen& pen) {
    TOutline outline;
    if (!pen.Null) {
      // The pen runs through the edge pixels of the box; an inside-frame pen
      // moves in so that it stays within the box.
      TRect path{box.Left, box.Top, box.Right - 1, box.Bottom - 1};
      if (pen.InsideFrame && pen.Wide) {
        path.Left = std::min(path.Left + pen.Width / 2, path.Right);
        path.Top = std::min(path.Top + pen.Width / 2, path.Bottom);
        path.Right = std::max(path.Right - (pen.Width - 1) / 2, path.Left);
        path.Bottom = std::max(path.Bottom - (pen.Width - 1) / 2, path.Top);
      }
      const TPoint corners[4] = {{path.Left, path.Top},
                                 {path.Right, path.Top},
                                 {path.Right, path.Bottom},
                                 {path.Left, path.Bottom}};
      ClosedOutline(pen, corners, 4, painter.Bounds(), outline);
    }
    // The fill leaves out the right and bottom edges.
    const TRegion fill(TRect{box.Left, box.Top, box.Right - 1, box.Bottom - 1});
    PaintFigure(painter, pen, outline, fill, true);
  });
}

BOOL Ellipse(HDC dc, int l, int t, int r, int b) {
  return ArcFigure(dc, TArcKind::Ellipse, l, t, r, b, 0, 0, 0, 0);
}

BOOL Arc(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcFigure(dc, TArcKind::Arc, l, t, r, b, xs, ys, xe, ye);
}

BOOL Pie(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcFigure(dc, TArcKind::Pie, l, t, r, b, xs, ys, xe, ye);
}

BOOL Chord(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcFigure(dc, TArcKind::Chord, l, t, r, b, xs, ys, xe, ye);
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  return FillWithBrush(dc, rect, nullptr, brush, false);
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  return FillWithBrush(dc, rect, nullptr, brush, true);
}

BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush) {
  if (!rgn) return kFail;
  return FillWithBrush(dc, nullptr, rgn, brush, false);
}

BOOL InvertRect(HDC handle, const RECT* rect) {
  auto dc = FindDC(handle);
  if (!dc || !rect) return kFail;
  TPainter painter(*dc);
  if (painter.Ready())
    painter.Paint(TRegion(DeviceBox(*dc, rect->Left, rect->Top, rect->Right, rect->Bottom)), 0,
                  kDstInvert);
  return kOk;
}

COLORREF SetPixel(HDC handle, int x, int y, COLORREF color) {
  auto dc = FindDC(handle);
  if (!dc || !dc->Surface) return CLR_INVALID;
  const TPoint p = dc->ToDevice(TPoint{x, y});
  if (!dc->ClipRegion.Contains(p.X, p.Y)) return CLR_INVALID;
  TSurface& s = *dc->Surface;
  const uint32_t raw = EncodeColor(*dc, s.Layout, color);
  WriteSpan(s, p.X + dc->Origin.X, p.Y + dc->Origin.Y, 1, &raw);
  return RgbToColorRef(s.Layout.Decode(raw));
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF color) {
  return SetPixel(dc, x, y, color) != CLR_INVALID ? kOk : kFail;
}

COLORREF GetPixel(HDC handle, int x, int y) {
  auto dc = FindDC(handle);
  if (!dc || !dc->Surface) return CLR_INVALID;
  const TPoint p = dc->ToDevice(TPoint{x, y});
  if (!dc->ClipRegion.Contains(p.X, p.Y)) return CLR_INVALID;
  const TSurface& s = *dc->Surface;
  uint32_t raw;
  ReadSpan(s, p.X + dc->Origin.X, p.Y + dc->Origin.Y, 1, &raw);
  return RgbToColorRef(s.Layout.Decode(raw));
}

BOOL LineDDA(int x1, int y1, int x2, int y2, LINEDDAPROC proc, LPARAM data) {
  if (!proc) return kFail;
  const TLine line(TPoint{x1, y1}, TPoint{x2, y2});
  for (int64_t i = 0; i < line.Count(); ++i) {
    const TPoint p = line.At(i);
    proc(p.X, p.Y, data);
  }
  return kOk;
}

}  // namespace plat
