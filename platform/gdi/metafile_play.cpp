// Playing an enhanced metafile into a rectangle. The player keeps the
// metafile's own mapping (map mode, window and viewport) and maps every
// coordinate itself: logical units to the reference device, the picture's
// frame onto the target rectangle. The target DC keeps its mapping, so the
// metafile cannot disturb it, and its clip is cut to the rectangle for the
// whole playback. Pens and fonts are made when selected, at the size the
// mapping gives them then. Each drawing record is measured before it is
// drawn, in pixels of the target, against the playback's work (see
// kMetafilePlayOverdraws).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/gdi/bmp_codec.h"
#include "platform/gdi/internal/dc.h"
#include "platform/gdi/internal/font.h"
#include "platform/gdi/internal/metafile_records.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/decode_limits.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/utf8.h"

namespace plat {

using namespace gdi;

namespace {

// Coordinates handed to the drawing calls stay well inside their range, so
// no sum or difference of two of them overflows.
constexpr double kCoordLimit = double(1 << 29);
// Pens and fonts are kept to sizes whose drawing costs stay bounded; a
// font also to some times the target rectangle's longer side, since a
// glyph renders whole however little of it shows.
constexpr double kMaxPenWidth = 4096;
constexpr double kMaxFontHeight = 2048;
constexpr double kMaxFontPerSide = 2;
// A clip region from a record holds at most this many rectangles.
constexpr DWORD kMaxClipRects = 16384;
// Bezier segments are drawn as this many straight pieces.
constexpr int kBezierSteps = 16;
// Arcs, pies and chords test each pixel of their box for its angle: so
// many times the work of a pixel filled.
constexpr int64_t kAngleTestWork = 16;
// A rectangle of the clip, or of a clip region from a record, when the
// clip is remade: as much as some hundreds of pixels filled.
constexpr int64_t kClipRectWork = 512;

int ToCoord(double v) {
  if (!std::isfinite(v)) return 0;
  return int(std::lround(std::clamp(v, -kCoordLimit, kCoordLimit)));
}

struct TMapState {
  int MapMode = MM_TEXT;
  POINT WindowOrg;
  SIZE WindowExt{1, 1};
  POINT ViewportOrg;
  SIZE ViewportExt{1, 1};
  DWORD ArcDirection = AD_COUNTERCLOCKWISE;
  // The rectangles the clip holds: every figure is cut by them, and every
  // change of the clip goes through them.
  int64_t ClipRects = 1;
};

enum class TSlotKind { skNone, skPen, skBrush, skFont };

// An entry of the metafile's object table. Brushes are made when created;
// pens and fonts keep their description and are made when selected.
struct TSlot {
  TSlotKind Kind = TSlotKind::skNone;
  UINT PenStyle = PS_SOLID;
  double PenWidth = 0;  // logical units; 0 is one pixel
  COLORREF PenColor = 0;
  LOGFONT Font{};
  HGDIOBJ Made = nullptr;  // the brush, or the pen or font made last
};

// A bitmap taken from a record: canonical (bottom-up) rows and the
// BITMAPINFO describing them.
struct TRecordDib {
  TDibImage Image;
  std::vector<uint8_t> Info;
  bool TopDown = false;  // the rows were stored top-down in the record
  const BITMAPINFO* GetInfo() const { return reinterpret_cast<const BITMAPINFO*>(Info.data()); }
};

class TPlayer {
 public:
  TPlayer(HDC dc, const TEnhMetaFileObj& emf) : FDc(dc), FBytes(emf.Bytes) {
    FHeader = emf.Header();
    FSlots.resize(std::max<size_t>(1, FHeader.nHandles));
  }
  TPlayer(const TPlayer&) = delete;
  TPlayer& operator=(const TPlayer&) = delete;
  ~TPlayer() {
    for (TSlot& s : FSlots)
      if (s.Made != nullptr) DeleteObject(s.Made);
  }

  BOOL Play(const RECT& rect);

 private:
  // Sets up the mapping from the reference device to the rectangle; false
  // when the picture has no size.
  bool MapFrame(const RECT& rect);
  void Scales(double& sx, double& sy) const;
  double X(double x) const;
  double Y(double y) const;
  POINT Map(LONG x, LONG y) const;
  // The target-side length of a logical width or height.
  double ScaleX() const;
  double ScaleY() const;
  RECT MapRect(const RECT& r) const;

  // Plays one record; false for damage that ends the playback.
  bool Record(DWORD type, const TRecordView& r);
  bool Mapping(DWORD type, const TRecordView& r);
  bool SaveRestore(DWORD type, const TRecordView& r);
  bool Objects(DWORD type, const TRecordView& r);
  bool Select(DWORD index);
  bool Delete(DWORD index);
  TSlot* SlotFor(DWORD index);
  void Realize(TSlot& slot);
  // Count points of 16-bit (small) or 32-bit coordinates, mapped; the
  // caller has checked that the data hold them.
  std::vector<POINT> MapPoints(const uint8_t* data, size_t count, bool small) const;
  bool Points(DWORD type, const TRecordView& r);
  bool PolyPoints(DWORD type, const TRecordView& r);
  bool Shapes(DWORD type, const TRecordView& r);
  bool RoundRect(const RECT& box, const SIZE& corner);
  bool Clipping(DWORD type, const TRecordView& r);
  bool Text(DWORD type, const TRecordView& r);
  bool Blit(DWORD type, const TRecordView& r);
  std::optional<TRecordDib> ReadDib(const TRecordView& r, DWORD offBmi, DWORD cbBmi, DWORD offBits,
                                    DWORD cbBits, UINT usage, LONG scans = 0);
  void Bezier(std::vector<POINT>& out, POINT p0, POINT p1, POINT p2, POINT p3) const;
  // Cuts the clip back into the playback's own, and notes its rectangles.
  void KeepInside() {
    ExtSelectClipRgn(FDc, FBase, RGN_AND);
    NoteClip();
  }
  // Notes how many rectangles the clip holds now (FState.ClipRects).
  void NoteClip();

  // The playback's work, in pixels of the target (its logical units):
  // Spend takes a figure's share, false (nothing taken) when too little is
  // left. The shares: a box's pixels the target shows, a pen's reach
  // around it included; a line's pixels; a path's lines, and for a filled
  // one its box and the rows its edges cross.
  bool Spend(int64_t work);
  int64_t BoxWork(double l, double t, double r, double b, double reach) const;
  int64_t LineWork(POINT a, POINT b, double reach) const;
  int64_t PathWork(const POINT* pts, size_t count, bool closed, bool filled) const;
  // Half the width of the pen selected (0 for none).
  double PenReach() const;

  HDC FDc;
  const std::vector<uint8_t>& FBytes;
  ENHMETAHEADER FHeader{};
  std::vector<TSlot> FSlots;
  TMapState FState;
  std::vector<TMapState> FSaved;
  HRGN FBase = nullptr;  // the clip playback may never leave (device units)
  double FDevPerMmX = 96 / 25.4, FDevPerMmY = 96 / 25.4;
  // Reference device to target: x * FScaleX + FOffsetX.
  double FScaleX = 1, FOffsetX = 0, FScaleY = 1, FOffsetY = 0;
  // The bitmaps of one playback: their pixels so far (which the
  // metafile's bytes must be able to describe) and their memory.
  int64_t FDibPixels = 0;
  TDecodeBudget FDibBudget;
  // The work left, and the target's box the DC shows (logical units).
  int64_t FWorkLeft = 0;
  RECT FVisible{};
  // The largest font height made, from the target rectangle's size.
  double FMaxFont = kMaxFontHeight;
  // The characters of the font last drawn with whose glyphs the work has
  // paid for rendering, and that font.
  std::unordered_set<char32_t> FRendered;
  LOGFONT FRenderedFont{};
};

bool TPlayer::MapFrame(const RECT& rect) {
  const ENHMETAHEADER& h = FHeader;
  if (h.szlDevice.cx > 0 && h.szlDevice.cy > 0) {
    if (h.nSize >= sizeof(ENHMETAHEADER) && h.szlMicrometers.cx > 0 && h.szlMicrometers.cy > 0) {
      FDevPerMmX = h.szlDevice.cx * 1000.0 / h.szlMicrometers.cx;
      FDevPerMmY = h.szlDevice.cy * 1000.0 / h.szlMicrometers.cy;
    } else if (h.szlMillimeters.cx > 0 && h.szlMillimeters.cy > 0) {
      FDevPerMmX = double(h.szlDevice.cx) / h.szlMillimeters.cx;
      FDevPerMmY = double(h.szlDevice.cy) / h.szlMillimeters.cy;
    }
  }
  // The frame in reference pixels; a picture without a frame uses its bounds.
  double left, top, width, height;
  if (h.rclFrame.Right > h.rclFrame.Left && h.rclFrame.Bottom > h.rclFrame.Top) {
    left = h.rclFrame.Left * FDevPerMmX / 100;
    top = h.rclFrame.Top * FDevPerMmY / 100;
    width = (double(h.rclFrame.Right) - h.rclFrame.Left) * FDevPerMmX / 100;
    height = (double(h.rclFrame.Bottom) - h.rclFrame.Top) * FDevPerMmY / 100;
  } else {
    left = h.rclBounds.Left;
    top = h.rclBounds.Top;
    width = double(h.rclBounds.Right) - h.rclBounds.Left + 1;
    height = double(h.rclBounds.Bottom) - h.rclBounds.Top + 1;
  }
  if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height))
    return false;
  FScaleX = (double(rect.Right) - rect.Left) / width;
  FScaleY = (double(rect.Bottom) - rect.Top) / height;
  const double side = std::max(std::abs(double(rect.Right) - rect.Left),
                               std::abs(double(rect.Bottom) - rect.Top));
  FMaxFont = std::clamp(std::ceil(side * kMaxFontPerSide), 1.0, kMaxFontHeight);
  FOffsetX = rect.Left - left * FScaleX;
  FOffsetY = rect.Top - top * FScaleY;
  return true;
}

// Logical units to reference pixels under the metafile's map mode.
void TPlayer::Scales(double& sx, double& sy) const {
  const TMapState& s = FState;
  double mm = 0;
  switch (s.MapMode) {
    case MM_LOMETRIC:
      mm = 0.1;
      break;
    case MM_HIMETRIC:
      mm = 0.01;
      break;
    case MM_LOENGLISH:
      mm = 0.254;
      break;
    case MM_HIENGLISH:
      mm = 0.0254;
      break;
    case MM_TWIPS:
      mm = 25.4 / 1440;
      break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC: {
      sx = double(s.ViewportExt.cx) / s.WindowExt.cx;
      sy = double(s.ViewportExt.cy) / s.WindowExt.cy;
      if (s.MapMode == MM_ISOTROPIC) {
        const double m = std::min(std::abs(sx), std::abs(sy));
        sx = std::copysign(m, sx);
        sy = std::copysign(m, sy);
      }
      return;
    }
    default:
      sx = sy = 1;
      return;
  }
  // The metric and English modes count y upward.
  sx = FDevPerMmX * mm;
  sy = -FDevPerMmY * mm;
}

double TPlayer::X(double x) const {
  double sx, sy;
  Scales(sx, sy);
  return ((x - FState.WindowOrg.X) * sx + FState.ViewportOrg.X) * FScaleX + FOffsetX;
}

double TPlayer::Y(double y) const {
  double sx, sy;
  Scales(sx, sy);
  return ((y - FState.WindowOrg.Y) * sy + FState.ViewportOrg.Y) * FScaleY + FOffsetY;
}

POINT TPlayer::Map(LONG x, LONG y) const { return POINT{ToCoord(X(x)), ToCoord(Y(y))}; }

double TPlayer::ScaleX() const {
  double sx, sy;
  Scales(sx, sy);
  return sx * FScaleX;
}

double TPlayer::ScaleY() const {
  double sx, sy;
  Scales(sx, sy);
  return sy * FScaleY;
}

RECT TPlayer::MapRect(const RECT& r) const {
  const POINT a = Map(r.Left, r.Top), b = Map(r.Right, r.Bottom);
  return RECT{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

void TPlayer::NoteClip() {
  const auto dc = FindDCState(FDc);
  const size_t rects = dc && dc->State.ClipRgn ? dc->State.ClipRgn->Rects().size() : 1;
  FState.ClipRects = std::max<int64_t>(1, int64_t(rects));
}

bool TPlayer::Spend(int64_t work) {
  work = std::max<int64_t>(work, 1) + FState.ClipRects;
  if (work > FWorkLeft) return false;
  FWorkLeft -= work;
  return true;
}

int64_t TPlayer::BoxWork(double l, double t, double r, double b, double reach) const {
  const double x0 = std::max(std::min(l, r) - reach, double(FVisible.Left));
  const double x1 = std::min(std::max(l, r) + reach + 1, double(FVisible.Right));
  const double y0 = std::max(std::min(t, b) - reach, double(FVisible.Top));
  const double y1 = std::min(std::max(t, b) + reach + 1, double(FVisible.Bottom));
  if (!(x1 > x0) || !(y1 > y0)) return 1;
  return 1 + int64_t(std::min((x1 - x0) * (y1 - y0), double(INT64_MAX / 4)));
}

int64_t TPlayer::LineWork(POINT a, POINT b, double reach) const {
  const int64_t box = BoxWork(a.X, a.Y, b.X, b.Y, reach);
  if (reach > 0.5) return box;
  // A one-pixel line walks only its own pixels.
  const int64_t length = std::max(std::abs(int64_t(b.X) - a.X), std::abs(int64_t(b.Y) - a.Y)) + 1;
  return std::min(box, length);
}

int64_t TPlayer::PathWork(const POINT* pts, size_t count, bool closed, bool filled) const {
  if (count == 0) return 1;
  const double reach = PenReach();
  int64_t work = 1;
  const auto add = [&work](int64_t more) { work = std::min(work + more, INT64_MAX / 4); };
  if (reach > 0)
    for (size_t i = 0; i + 1 < count || (closed && i < count); ++i)
      add(LineWork(pts[i], pts[(i + 1) % count], reach));
  if (!filled) return work;
  LONG l = pts[0].X, t = pts[0].Y, r = l, b = t;
  for (size_t i = 0; i < count; ++i) {
    l = std::min(l, pts[i].X);
    r = std::max(r, pts[i].X);
    t = std::min(t, pts[i].Y);
    b = std::max(b, pts[i].Y);
    // Each edge is met on every row it crosses.
    const POINT p = pts[i], q = pts[(i + 1) % count];
    const int64_t top = std::max<int64_t>(std::min(p.Y, q.Y), FVisible.Top);
    const int64_t bottom = std::min<int64_t>(std::max(p.Y, q.Y), FVisible.Bottom);
    if (bottom > top) add(bottom - top);
  }
  add(BoxWork(l, t, r, b, reach));
  return work;
}

double TPlayer::PenReach() const {
  LOGPEN pen{};
  const HGDIOBJ current = GetCurrentObject(FDc, OBJ_PEN);
  if (current == nullptr || GetObject(current, sizeof pen, &pen) == 0 || pen.lopnStyle == PS_NULL)
    return 0;
  return std::max<double>(pen.lopnWidth.X, 1) / 2;
}

BOOL TPlayer::Play(const RECT& rect) {
  if (!MapFrame(rect)) return kOk;
  const int saved = SaveDC(FDc);
  if (saved == 0) return kFail;
  IntersectClipRect(FDc, std::min(rect.Left, rect.Right), std::min(rect.Top, rect.Bottom),
                    std::max(rect.Left, rect.Right), std::max(rect.Top, rect.Bottom));
  FBase = CreateRectRgn(0, 0, 0, 0);
  GetClipRgn(FDc, FBase);
  NoteClip();
  // The work the playback may do: the pixels shown, some times over, and
  // more for each byte of the metafile.
  GetClipBox(FDc, &FVisible);
  const double shown = std::max(0.0, double(FVisible.Right) - FVisible.Left) *
                       std::max(0.0, double(FVisible.Bottom) - FVisible.Top);
  FWorkLeft = int64_t(std::min(double(kMetafilePlayOverdraws) * shown +
                                   double(kMetafilePlayPixelsPerByte) * double(FBytes.size()),
                               double(INT64_MAX / 2)));
  bool ok = true;
  bool outOfMemory = false;
  size_t pos = FHeader.nSize;
  try {
    while (ok && pos + 8 <= FBytes.size()) {
      DWORD type, size;
      std::memcpy(&type, FBytes.data() + pos, 4);
      std::memcpy(&size, FBytes.data() + pos + 4, 4);
      // The sizes were checked when the metafile was made; check again, so
      // nothing here depends on that.
      if (size < 8 || size > FBytes.size() - pos) {
        ok = false;
        break;
      }
      if (type == EMR_EOF) break;
      ok = Record(type, TRecordView(FBytes.data() + pos, size));
      pos += size;
    }
  } catch (const std::bad_alloc&) {
    // Memory that ran out ends the playback like damage, the DC restored.
    ok = false;
    outOfMemory = true;
  } catch (const EOutOfMemory&) {
    ok = false;
    outOfMemory = true;
  }
  RestoreDC(FDc, saved);
  DeleteObject(FBase);
  if (outOfMemory) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return ok ? kOk : kFail;
}

bool TPlayer::Record(DWORD type, const TRecordView& r) {
  DWORD v = 0;
  switch (type) {
    case EMR_SETMAPMODE:
    case EMR_SETWINDOWEXTEX:
    case EMR_SETWINDOWORGEX:
    case EMR_SETVIEWPORTEXTEX:
    case EMR_SETVIEWPORTORGEX:
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX:
    case EMR_SETARCDIRECTION:
      return Mapping(type, r);
    case EMR_SAVEDC:
    case EMR_RESTOREDC:
      return SaveRestore(type, r);
    case EMR_SETBKMODE:
    case EMR_SETPOLYFILLMODE:
    case EMR_SETROP2:
    case EMR_SETSTRETCHBLTMODE:
    case EMR_SETTEXTALIGN:
    case EMR_SETTEXTCOLOR:
    case EMR_SETBKCOLOR:
      if (!r.Get(8, v)) return false;
      if (type == EMR_SETBKMODE) SetBkMode(FDc, int(v));
      if (type == EMR_SETPOLYFILLMODE) SetPolyFillMode(FDc, int(v));
      if (type == EMR_SETROP2) SetROP2(FDc, int(v));
      if (type == EMR_SETSTRETCHBLTMODE) SetStretchBltMode(FDc, int(v));
      if (type == EMR_SETTEXTALIGN) SetTextAlign(FDc, v);
      if (type == EMR_SETTEXTCOLOR) SetTextColor(FDc, v & 0x00FFFFFF);
      if (type == EMR_SETBKCOLOR) SetBkColor(FDc, v & 0x00FFFFFF);
      return true;
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT:
    case EMR_CREATEPEN:
    case EMR_EXTCREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEMONOBRUSH:
    case EMR_EXTCREATEFONTINDIRECTW:
      return Objects(type, r);
    case EMR_MOVETOEX:
    case EMR_LINETO:
    case EMR_SETPIXELV: {
      POINT p;
      if (!r.Get(8, p)) return false;
      const POINT m = Map(p.X, p.Y);
      if (type == EMR_MOVETOEX) MoveToEx(FDc, m.X, m.Y, nullptr);
      if (type == EMR_LINETO) {
        POINT from{};
        GetCurrentPositionEx(FDc, &from);
        if (!Spend(LineWork(from, m, PenReach()))) return false;
        LineTo(FDc, m.X, m.Y);
      }
      if (type == EMR_SETPIXELV) {
        COLORREF c;
        if (!r.Get(16, c) || !Spend(1)) return false;
        SetPixelV(FDc, m.X, m.Y, c & 0x00FFFFFF);
      }
      return true;
    }
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
      return Points(type, r);
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
      return PolyPoints(type, r);
    case EMR_RECTANGLE:
    case EMR_ELLIPSE:
    case EMR_ROUNDRECT:
    case EMR_ARC:
    case EMR_CHORD:
    case EMR_PIE:
      return Shapes(type, r);
    case EMR_INTERSECTCLIPRECT:
    case EMR_EXCLUDECLIPRECT:
    case EMR_OFFSETCLIPRGN:
    case EMR_EXTSELECTCLIPRGN:
      return Clipping(type, r);
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
      return Text(type, r);
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_STRETCHDIBITS:
    case EMR_SETDIBITSTODEVICE:
      return Blit(type, r);
    default:
      return true;  // a record without a drawing of ours: skipped
  }
}

bool TPlayer::Mapping(DWORD type, const TRecordView& r) {
  LONG a, b;
  if (!r.Get(8, a)) return false;
  switch (type) {
    case EMR_SETMAPMODE:
      if (a >= MM_TEXT && a <= MM_ANISOTROPIC) FState.MapMode = a;
      return true;
    case EMR_SETARCDIRECTION:
      if (a == LONG(AD_COUNTERCLOCKWISE) || a == LONG(AD_CLOCKWISE)) FState.ArcDirection = DWORD(a);
      return true;
    default:
      break;
  }
  if (!r.Get(12, b)) return false;
  switch (type) {
    case EMR_SETWINDOWEXTEX:
      if (a != 0 && b != 0) FState.WindowExt = SIZE{a, b};
      return true;
    case EMR_SETVIEWPORTEXTEX:
      if (a != 0 && b != 0) FState.ViewportExt = SIZE{a, b};
      return true;
    case EMR_SETWINDOWORGEX:
      FState.WindowOrg = POINT{a, b};
      return true;
    case EMR_SETVIEWPORTORGEX:
      FState.ViewportOrg = POINT{a, b};
      return true;
    default: {
      LONG c, d;
      if (!r.Get(16, c) || !r.Get(20, d)) return false;
      if (b == 0 || d == 0) return true;
      SIZE& ext = type == EMR_SCALEWINDOWEXTEX ? FState.WindowExt : FState.ViewportExt;
      const int64_t cx = int64_t(ext.cx) * a / b, cy = int64_t(ext.cy) * c / d;
      if (cx != 0 && cy != 0 && cx >= INT32_MIN && cx <= INT32_MAX && cy >= INT32_MIN &&
          cy <= INT32_MAX)
        ext = SIZE{LONG(cx), LONG(cy)};
      return true;
    }
  }
}

bool TPlayer::SaveRestore(DWORD type, const TRecordView& r) {
  if (type == EMR_SAVEDC) {
    // Nesting deeper than any sound picture needs is damage.
    if (FSaved.size() >= size_t(kMaxMetafileSaveDepth)) return false;
    if (SaveDC(FDc) == 0) return false;
    FSaved.push_back(FState);
    return true;
  }
  LONG relative;
  if (!r.Get(8, relative)) return false;
  if (relative >= 0 || -int64_t(relative) > int64_t(FSaved.size())) return true;
  // The clip restored is remade from its rectangles.
  if (!Spend(FSaved[FSaved.size() - size_t(-int64_t(relative))].ClipRects * kClipRectWork))
    return false;
  RestoreDC(FDc, relative);
  FState = FSaved[FSaved.size() - size_t(-int64_t(relative))];
  FSaved.resize(FSaved.size() - size_t(-int64_t(relative)));
  KeepInside();
  return true;
}

TSlot* TPlayer::SlotFor(DWORD index) {
  if (index == 0 || index >= FSlots.size()) return nullptr;
  return &FSlots[index];
}

bool TPlayer::Objects(DWORD type, const TRecordView& r) {
  DWORD index;
  if (!r.Get(8, index)) return false;
  if (type == EMR_SELECTOBJECT) return Select(index);
  if (type == EMR_DELETEOBJECT) return Delete(index);
  TSlot* slot = SlotFor(index);
  if (slot == nullptr) return false;  // an index past the table
  if (slot->Made != nullptr) DeleteObject(slot->Made);
  *slot = TSlot{};
  switch (type) {
    case EMR_CREATEPEN: {
      DWORD style;
      LONG width;
      COLORREF color;
      if (!r.Get(12, style) || !r.Get(16, width) || !r.Get(24, color)) return false;
      slot->Kind = TSlotKind::skPen;
      slot->PenStyle = style & PS_STYLE_MASK;
      slot->PenWidth = std::abs(double(width));
      slot->PenColor = color & 0x00FFFFFF;
      return true;
    }
    case EMR_EXTCREATEPEN: {
      DWORD style, width, brushStyle;
      COLORREF color;
      if (!r.Get(28, style) || !r.Get(32, width) || !r.Get(36, brushStyle) || !r.Get(40, color))
        return false;
      constexpr DWORD kGeometric = 0x00010000;
      slot->Kind = TSlotKind::skPen;
      slot->PenStyle = brushStyle == BS_NULL ? PS_NULL : style & PS_STYLE_MASK;
      slot->PenWidth = (style & kGeometric) ? double(width) : 0;
      slot->PenColor = color & 0x00FFFFFF;
      return true;
    }
    case EMR_CREATEBRUSHINDIRECT: {
      DWORD style, color, hatch;
      if (!r.Get(12, style) || !r.Get(16, color) || !r.Get(20, hatch)) return false;
      const LOGBRUSH brush{style, color & 0x00FFFFFF, hatch};
      slot->Made = CreateBrushIndirect(&brush);
      slot->Kind = slot->Made != nullptr ? TSlotKind::skBrush : TSlotKind::skNone;
      return true;
    }
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEMONOBRUSH: {
      DWORD usage, offBmi, cbBmi, offBits, cbBits;
      if (!r.Get(12, usage) || !r.Get(16, offBmi) || !r.Get(20, cbBmi) || !r.Get(24, offBits) ||
          !r.Get(28, cbBits))
        return false;
      // A monochrome brush takes the text and background colours.
      auto dib = ReadDib(r, offBmi, cbBmi, offBits, cbBits,
                         type == EMR_CREATEMONOBRUSH ? DIB_RGB_COLORS : usage);
      if (!dib) return true;
      HBITMAP bitmap = nullptr;
      if (type == EMR_CREATEMONOBRUSH && dib->Image.BitCount() == 1) {
        // A device bitmap of 16-bit rows, top row first.
        const int32_t w = dib->Image.Width(), h = dib->Image.Height();
        const size_t rowBytes = size_t((w + 15) / 16 * 2);
        std::vector<uint8_t> rows(rowBytes * size_t(h));
        for (int32_t y = 0; y < h; ++y)
          std::memcpy(&rows[size_t(y) * rowBytes], dib->Image.Row(h - 1 - y),
                      std::min<size_t>(rowBytes, size_t(dib->Image.RowBytes())));
        bitmap = CreateBitmap(w, h, 1, 1, rows.data());
      } else {
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, dib->GetInfo(), DIB_RGB_COLORS, &bits, nullptr, 0);
        if (bitmap != nullptr) std::memcpy(bits, dib->Image.Bits.data(), dib->Image.Bits.size());
      }
      if (bitmap == nullptr) return true;
      slot->Made = CreatePatternBrush(bitmap);
      DeleteObject(bitmap);
      slot->Kind = slot->Made != nullptr ? TSlotKind::skBrush : TSlotKind::skNone;
      return true;
    }
    default: {  // EMR_EXTCREATEFONTINDIRECTW
      TLogFontW w{};
      // The description may be cut after the face; the face then ends there.
      const size_t have = std::min(r.Size() - 12, sizeof w);
      if (!r.Has(12, 28)) return false;
      std::memcpy(&w, r.Data() + 12, have);
      LOGFONT& f = slot->Font;
      f.lfHeight = w.Height;
      f.lfWidth = w.Width;
      f.lfEscapement = w.Escapement;
      f.lfOrientation = w.Orientation;
      f.lfWeight = w.Weight;
      f.lfItalic = w.Italic;
      f.lfUnderline = w.Underline;
      f.lfStrikeOut = w.StrikeOut;
      f.lfCharSet = w.CharSet;
      f.lfOutPrecision = w.OutPrecision;
      f.lfClipPrecision = w.ClipPrecision;
      f.lfQuality = w.Quality;
      f.lfPitchAndFamily = w.PitchAndFamily;
      std::string face;
      for (size_t i = 0; i < 32 && w.FaceName[i] != 0; ++i) {
        std::string one;
        AppendUtf8(one,
                   (w.FaceName[i] >= 0xD800 && w.FaceName[i] < 0xE000) ? 0xFFFD : w.FaceName[i]);
        if (face.size() + one.size() >= size_t(LF_FACESIZE)) break;
        face += one;
      }
      std::memcpy(f.lfFaceName, face.c_str(), face.size() + 1);
      slot->Kind = TSlotKind::skFont;
      return true;
    }
  }
}

void TPlayer::Realize(TSlot& slot) {
  HGDIOBJ made = nullptr;
  if (slot.Kind == TSlotKind::skPen) {
    const UINT style = slot.PenStyle > PS_INSIDEFRAME ? PS_SOLID : slot.PenStyle;
    const double width =
        slot.PenWidth == 0
            ? 0
            : std::clamp(std::round(slot.PenWidth * std::abs(ScaleX())), 1.0, kMaxPenWidth);
    made = CreatePen(int(style), int(width), slot.PenColor);
  } else {
    LOGFONT f = slot.Font;
    const auto scale = [this](LONG v, double s) {
      if (v == 0) return LONG(0);
      const double scaled = std::clamp(std::round(std::abs(v * s)), 1.0, FMaxFont);
      return LONG(v < 0 ? -scaled : scaled);
    };
    f.lfHeight = scale(f.lfHeight, ScaleY());
    f.lfWidth = scale(f.lfWidth, ScaleX());
    made = CreateFontIndirect(&f);
  }
  if (made == nullptr) return;
  SelectObject(FDc, made);
  if (slot.Made != nullptr) DeleteObject(slot.Made);
  slot.Made = made;
}

bool TPlayer::Select(DWORD index) {
  if (index & ENHMETA_STOCK_OBJECT) {
    HGDIOBJ stock = GetStockObject(int(index & ~ENHMETA_STOCK_OBJECT));
    if (stock != nullptr) SelectObject(FDc, stock);
    return true;
  }
  TSlot* slot = SlotFor(index);
  if (slot == nullptr) return false;
  if (slot->Kind == TSlotKind::skBrush) SelectObject(FDc, slot->Made);
  if (slot->Kind == TSlotKind::skPen || slot->Kind == TSlotKind::skFont) Realize(*slot);
  return true;
}

bool TPlayer::Delete(DWORD index) {
  TSlot* slot = SlotFor(index);
  if (slot == nullptr) return false;
  if (slot->Made != nullptr) DeleteObject(slot->Made);
  *slot = TSlot{};
  return true;
}

void TPlayer::Bezier(std::vector<POINT>& out, POINT p0, POINT p1, POINT p2, POINT p3) const {
  for (int i = 1; i <= kBezierSteps; ++i) {
    const double t = double(i) / kBezierSteps, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out.push_back(POINT{ToCoord(a * p0.X + b * p1.X + c * p2.X + d * p3.X),
                        ToCoord(a * p0.Y + b * p1.Y + c * p2.Y + d * p3.Y)});
  }
}

std::vector<POINT> TPlayer::MapPoints(const uint8_t* data, size_t count, bool small) const {
  std::vector<POINT> pts(count);
  for (size_t i = 0; i < count; ++i) {
    if (small) {
      int16_t xy[2];
      std::memcpy(xy, data + i * 4, 4);
      pts[i] = Map(xy[0], xy[1]);
    } else {
      LONG xy[2];
      std::memcpy(xy, data + i * 8, 8);
      pts[i] = Map(xy[0], xy[1]);
    }
  }
  return pts;
}

bool TPlayer::Points(DWORD type, const TRecordView& r) {
  const bool small = type >= EMR_POLYBEZIER16;
  DWORD count;
  if (!r.Get(24, count)) return false;
  const size_t each = small ? 4 : 8;
  if (!r.Has(28, uint64_t(count) * each)) return false;
  const std::vector<POINT> pts = MapPoints(r.Data() + 28, count, small);
  switch (type) {
    case EMR_POLYGON:
    case EMR_POLYGON16:
      if (count < 2) return true;
      if (!Spend(PathWork(pts.data(), pts.size(), true, true))) return false;
      Polygon(FDc, pts.data(), int(count));
      return true;
    case EMR_POLYLINE:
    case EMR_POLYLINE16:
      if (count < 2) return true;
      if (!Spend(PathWork(pts.data(), pts.size(), false, false))) return false;
      Polyline(FDc, pts.data(), int(count));
      return true;
    case EMR_POLYLINETO:
    case EMR_POLYLINETO16: {
      std::vector<POINT> path(1);
      GetCurrentPositionEx(FDc, &path[0]);
      path.insert(path.end(), pts.begin(), pts.end());
      if (!Spend(PathWork(path.data(), path.size(), false, false))) return false;
      for (const POINT& p : pts) LineTo(FDc, p.X, p.Y);
      return true;
    }
    default: {  // Beziers: a start point (or the current position), then triples
      const bool to = type == EMR_POLYBEZIERTO || type == EMR_POLYBEZIERTO16;
      POINT start;
      size_t i = 0;
      if (to) {
        GetCurrentPositionEx(FDc, &start);
      } else {
        if (pts.empty()) return true;
        start = pts[i++];
      }
      std::vector<POINT> line{start};
      for (; i + 3 <= pts.size(); i += 3) {
        Bezier(line, line.back(), pts[i], pts[i + 1], pts[i + 2]);
      }
      if (!Spend(PathWork(line.data(), line.size(), false, false))) return false;
      if (to) {
        for (size_t k = 1; k < line.size(); ++k) LineTo(FDc, line[k].X, line[k].Y);
      } else if (line.size() >= 2) {
        Polyline(FDc, line.data(), int(line.size()));
      }
      return true;
    }
  }
}

bool TPlayer::PolyPoints(DWORD type, const TRecordView& r) {
  const bool small = type >= EMR_POLYBEZIER16;
  DWORD polys, count;
  if (!r.Get(24, polys) || !r.Get(28, count)) return false;
  const size_t each = small ? 4 : 8;
  if (!r.Has(32, uint64_t(polys) * 4)) return false;
  const uint64_t pointsAt = 32 + uint64_t(polys) * 4;
  if (!r.Has(pointsAt, uint64_t(count) * each)) return false;
  std::vector<int> counts(polys);
  uint64_t total = 0;
  for (size_t i = 0; i < polys; ++i) {
    DWORD c;
    std::memcpy(&c, r.Data() + 32 + i * 4, 4);
    total += c;
    if (total > count) return false;  // more points than the record holds
    counts[i] = int(c);
  }
  const std::vector<POINT> pts = MapPoints(r.Data() + pointsAt, size_t(total), small);
  if (polys == 0) return true;
  const bool polygons = type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16;
  int64_t work = 0;
  size_t at = 0;
  for (int c : counts) {
    work = std::min(work + PathWork(pts.data() + at, size_t(c), polygons, polygons), INT64_MAX / 4);
    at += size_t(c);
  }
  if (!Spend(work)) return false;
  if (polygons) {
    PolyPolygon(FDc, pts.data(), counts.data(), int(polys));
  } else {
    std::vector<DWORD> lineCounts(counts.begin(), counts.end());
    PolyPolyline(FDc, pts.data(), lineCounts.data(), polys);
  }
  return true;
}

bool TPlayer::RoundRect(const RECT& box, const SIZE& corner) {
  const double rx = std::min(std::abs(corner.cx * ScaleX()) / 2, (box.Right - box.Left) / 2.0);
  const double ry = std::min(std::abs(corner.cy * ScaleY()) / 2, (box.Bottom - box.Top) / 2.0);
  if (rx < 1 || ry < 1) return Rectangle(FDc, box.Left, box.Top, box.Right, box.Bottom) != 0;
  // Four quarter ellipses joined by the straight sides.
  constexpr int kSteps = 8;
  const double pi = std::acos(-1.0);
  const double cx[4] = {box.Right - rx, box.Left + rx, box.Left + rx, box.Right - rx};
  const double cy[4] = {box.Top + ry, box.Top + ry, box.Bottom - ry, box.Bottom - ry};
  std::vector<POINT> pts;
  for (int q = 0; q < 4; ++q)
    for (int i = 0; i <= kSteps; ++i) {
      const double a = (q + double(i) / kSteps) * pi / 2;
      pts.push_back(POINT{ToCoord(cx[q] + rx * std::cos(a)), ToCoord(cy[q] - ry * std::sin(a))});
    }
  return Polygon(FDc, pts.data(), int(pts.size())) != 0;
}

bool TPlayer::Shapes(DWORD type, const TRecordView& r) {
  RECT box;
  if (!r.Get(8, box)) return false;
  const RECT b = MapRect(box);
  const bool angles = type == EMR_ARC || type == EMR_PIE || type == EMR_CHORD;
  const int64_t work = BoxWork(b.Left, b.Top, b.Right, b.Bottom, PenReach());
  if (!Spend(angles ? std::min(work, INT64_MAX / 4 / kAngleTestWork) * kAngleTestWork : work))
    return false;
  switch (type) {
    case EMR_RECTANGLE:
      Rectangle(FDc, b.Left, b.Top, b.Right, b.Bottom);
      return true;
    case EMR_ELLIPSE:
      Ellipse(FDc, b.Left, b.Top, b.Right, b.Bottom);
      return true;
    case EMR_ROUNDRECT: {
      SIZE corner;
      if (!r.Get(24, corner)) return false;
      RoundRect(b, corner);
      return true;
    }
    default: {
      POINT s, e;
      if (!r.Get(24, s) || !r.Get(32, e)) return false;
      POINT ms = Map(s.X, s.Y), me = Map(e.X, e.Y);
      if (FState.ArcDirection == AD_CLOCKWISE) std::swap(ms, me);
      if (type == EMR_ARC) Arc(FDc, b.Left, b.Top, b.Right, b.Bottom, ms.X, ms.Y, me.X, me.Y);
      if (type == EMR_PIE) Pie(FDc, b.Left, b.Top, b.Right, b.Bottom, ms.X, ms.Y, me.X, me.Y);
      if (type == EMR_CHORD) Chord(FDc, b.Left, b.Top, b.Right, b.Bottom, ms.X, ms.Y, me.X, me.Y);
      return true;
    }
  }
}

bool TPlayer::Clipping(DWORD type, const TRecordView& r) {
  switch (type) {
    case EMR_INTERSECTCLIPRECT:
    case EMR_EXCLUDECLIPRECT: {
      RECT box;
      if (!r.Get(8, box)) return false;
      const RECT b = MapRect(box);
      // The clip is remade from its rectangles; an excluded rectangle may
      // split every band of it.
      if (!Spend(FState.ClipRects * kClipRectWork)) return false;
      if (type == EMR_INTERSECTCLIPRECT)
        IntersectClipRect(FDc, b.Left, b.Top, b.Right, b.Bottom);
      else
        ExcludeClipRect(FDc, b.Left, b.Top, b.Right, b.Bottom);
      NoteClip();
      return true;
    }
    case EMR_OFFSETCLIPRGN: {
      POINT d;
      if (!r.Get(8, d) || !Spend(FState.ClipRects * kClipRectWork)) return false;
      OffsetClipRgn(FDc, ToCoord(d.X * ScaleX()), ToCoord(d.Y * ScaleY()));
      KeepInside();
      return true;
    }
    default: {  // EMR_EXTSELECTCLIPRGN: a region in reference pixels
      DWORD bytes, mode;
      if (!r.Get(8, bytes) || !r.Get(12, mode)) return false;
      if (mode < RGN_AND || mode > RGN_COPY) return true;
      if (bytes < 32) {
        if (mode != RGN_COPY) return true;
        SelectClipRgn(FDc, FBase);  // back to the playback's own clip
        NoteClip();
        return true;
      }
      DWORD count;
      if (!r.Has(16, bytes) || !r.Get(24, count)) return false;
      if (uint64_t(count) * 16 > bytes - 32 || count > kMaxClipRects) return false;
      if (!Spend((int64_t(count) + FState.ClipRects) * kClipRectWork)) return false;
      std::vector<HRGN> parts;
      parts.reserve(count);
      for (size_t i = 0; i < count; ++i) {
        RECT rc;
        std::memcpy(&rc, r.Data() + 48 + i * 16, 16);
        // Reference pixels to the target's logical units, then its device units.
        POINT c[2] = {
            {ToCoord(rc.Left * FScaleX + FOffsetX), ToCoord(rc.Top * FScaleY + FOffsetY)},
            {ToCoord(rc.Right * FScaleX + FOffsetX), ToCoord(rc.Bottom * FScaleY + FOffsetY)}};
        LPtoDP(FDc, c, 2);
        parts.push_back(CreateRectRgn(std::min(c[0].X, c[1].X), std::min(c[0].Y, c[1].Y),
                                      std::max(c[0].X, c[1].X), std::max(c[0].Y, c[1].Y)));
      }
      // Joined in pairs, so each rectangle is merged about log(count) times
      // rather than into an ever larger region one by one.
      for (size_t step = 1; step < parts.size(); step *= 2)
        for (size_t i = 0; i + step < parts.size(); i += 2 * step) {
          CombineRgn(parts[i], parts[i], parts[i + step], RGN_OR);
          DeleteObject(parts[i + step]);
          parts[i + step] = nullptr;
        }
      HRGN rgn = parts.empty() ? CreateRectRgn(0, 0, 0, 0) : parts[0];
      ExtSelectClipRgn(FDc, rgn, int(mode));
      DeleteObject(rgn);
      KeepInside();
      return true;
    }
  }
}

bool TPlayer::Text(DWORD type, const TRecordView& r) {
  POINT ref;
  DWORD count, offString, options, offDx;
  RECT box;
  if (!r.Get(36, ref) || !r.Get(44, count) || !r.Get(48, offString) || !r.Get(52, options) ||
      !r.Get(56, box) || !r.Get(72, offDx))
    return false;
  const bool wide = type == EMR_EXTTEXTOUTW;
  if (!r.Has(offString, uint64_t(count) * (wide ? 2 : 1))) return false;
  std::vector<LONG> advances;
  if (offDx != 0 && r.Has(offDx, uint64_t(count) * 4)) {
    advances.resize(count);
    std::memcpy(advances.data(), r.Data() + offDx, size_t(count) * 4);
  }
  // The text as UTF-8, with one advance per character.
  std::string text;
  std::u32string chars;
  std::vector<LONG> perChar;
  const uint8_t* s = r.Data() + offString;
  if (wide) {
    for (size_t i = 0; i < count; ++i) {
      uint16_t u;
      std::memcpy(&u, s + 2 * i, 2);
      char32_t c = u;
      LONG advance = advances.empty() ? 0 : advances[i];
      if (u >= 0xD800 && u < 0xDC00 && i + 1 < count) {
        uint16_t low;
        std::memcpy(&low, s + 2 * i + 2, 2);
        if (low >= 0xDC00 && low < 0xE000) {
          c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00);
          if (!advances.empty()) advance += advances[i + 1];
          ++i;
        }
      }
      if (c >= 0xD800 && c < 0xE000) c = 0xFFFD;
      AppendUtf8(text, c);
      chars.push_back(c);
      perChar.push_back(advance);
    }
  } else {
    text = CodePageToUtf8(std::string_view(reinterpret_cast<const char*>(s), count), 1252);
    chars = DecodeUtf8(text);
    perChar.assign(advances.begin(), advances.end());
  }
  // Advances scaled with their rounding carried along, so the text keeps
  // its length.
  std::vector<int> dx;
  if (!advances.empty()) {
    const double scale = std::abs(ScaleX());
    double at = 0;
    int placed = 0;
    for (LONG a : perChar) {
      at += a * scale;
      const int next = ToCoord(at);
      dx.push_back(next - placed);
      placed = next;
    }
  }
  const POINT p = Map(ref.X, ref.Y);
  const UINT opts = options & (ETO_OPAQUE | ETO_CLIPPED | ETO_RTLREADING);
  const RECT b = MapRect(box);
  // Each glyph is drawn in a cell of the font's height by its widest
  // advance (at least its height), no more of it than the target shows;
  // but the first time a playback draws a character in a font, its glyph
  // is rendered whole, shown or not.
  TEXTMETRIC metrics{};
  double cell = 16 * 16;
  if (GetTextMetrics(FDc, &metrics)) {
    const double height = std::max<double>(metrics.tmHeight, 1);
    cell = height * std::max<double>(metrics.tmMaxCharWidth, height);
  }
  LOGFONT font{};
  GetObject(GetCurrentObject(FDc, OBJ_FONT), sizeof font, &font);
  if (std::memcmp(&font, &FRenderedFont, sizeof font) != 0) {
    FRendered.clear();
    FRenderedFont = font;
  }
  double rendered = 0;
  for (char32_t c : chars)
    if (FRendered.insert(c).second) rendered += cell;
  const double shown = std::max(0.0, double(FVisible.Right) - FVisible.Left) *
                       std::max(0.0, double(FVisible.Bottom) - FVisible.Top);
  const double glyphs = double(chars.size()) * std::max(1.0, std::min(cell, shown)) + rendered;
  const int64_t opaque = (opts & ETO_OPAQUE) ? BoxWork(b.Left, b.Top, b.Right, b.Bottom, 0) : 0;
  if (!Spend(int64_t(std::min(glyphs, double(INT64_MAX / 4))) + opaque)) return false;
  ExtTextOut(FDc, p.X, p.Y, opts, (opts & (ETO_OPAQUE | ETO_CLIPPED)) ? &b : nullptr, text.data(),
             UINT(text.size()), dx.empty() ? nullptr : dx.data());
  return true;
}

std::optional<TRecordDib> TPlayer::ReadDib(const TRecordView& r, DWORD offBmi, DWORD cbBmi,
                                           DWORD offBits, DWORD cbBits, UINT usage,
                                           LONG scans) {
  // Colour tables of palette indexes need the recording device's palette.
  if (usage != DIB_RGB_COLORS) return std::nullopt;
  if (cbBmi < sizeof(BITMAPCOREHEADER) || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits))
    return std::nullopt;
  std::vector<uint8_t> packed(r.Data() + offBmi, r.Data() + offBmi + cbBmi);
  packed.insert(packed.end(), r.Data() + offBits, r.Data() + offBits + cbBits);
  DWORD headerSize;
  std::memcpy(&headerSize, packed.data(), 4);
  int64_t width, height, bits;
  bool topDown = false;
  if (headerSize == sizeof(BITMAPCOREHEADER)) {
    BITMAPCOREHEADER h;
    std::memcpy(&h, packed.data(), sizeof h);
    width = h.bcWidth;
    height = h.bcHeight;
    bits = h.bcBitCount;
  } else {
    if (packed.size() < sizeof(BITMAPINFOHEADER)) return std::nullopt;
    BITMAPINFOHEADER h;
    std::memcpy(&h, packed.data(), sizeof h);
    topDown = h.biHeight < 0;
    if (scans > 0) {
      // Only the given lines are present.
      h.biHeight = topDown ? -scans : scans;
      h.biSizeImage = 0;
      std::memcpy(packed.data(), &h, sizeof h);
    }
    width = std::abs(int64_t(h.biWidth));
    height = std::abs(int64_t(h.biHeight));
    bits = h.biBitCount;
  }
  // The pixels a bitmap would expand to are bounded before anything is
  // decoded (compressed data expand), divided so that no product of the
  // header's fields overflows. Over the whole playback the bitmaps may
  // expand to no more than the metafile's bytes can describe, so records
  // repeating a few bytes of run-length data cannot cost a picture each,
  // and to no more than the memory there is.
  const int64_t stride = DibStride(width, std::clamp<int64_t>(bits, 1, 32));
  if (height > 0 && stride > kMaxMetafileDibBytes / height) return std::nullopt;
  const int64_t pixels = width * height;
  if (!DataCanDescribe(FDibPixels + pixels, int64_t(FBytes.size()), kBmpRlePixelsPerByte))
    return std::nullopt;
  try {
    FDibBudget.Take(stride * height);
  } catch (const EOutOfMemory&) {
    return std::nullopt;
  }
  FDibPixels += pixels;
  TRecordDib result;
  result.TopDown = topDown;
  try {
    result.Image = DecodePackedDib(packed);
  } catch (const Exception&) {  // damaged, or past the memory there is
    return std::nullopt;
  }
  const TDibImage& image = result.Image;
  TEmfWriter::Append(result.Info, image.Header);
  if (image.Header.biCompression == BI_BITFIELDS) TEmfWriter::Append(result.Info, image.Masks);
  for (const RGBQUAD& c : image.Colors) TEmfWriter::Append(result.Info, c);
  if (image.Colors.empty()) TEmfWriter::Append(result.Info, RGBQUAD{});
  return result;
}

bool TPlayer::Blit(DWORD type, const TRecordView& r) {
  LONG xDest, yDest, cxDest, cyDest, xSrc, ySrc, cxSrc, cySrc;
  DWORD rop = SRCCOPY, offBmi, cbBmi, offBits, cbBits, usage;
  LONG scans = 0;
  bool fromDc = false;  // source rows counted from the top, as on a device
  if (type == EMR_BITBLT || type == EMR_STRETCHBLT) {
    if (!r.Get(24, xDest) || !r.Get(28, yDest) || !r.Get(32, cxDest) || !r.Get(36, cyDest) ||
        !r.Get(40, rop) || !r.Get(44, xSrc) || !r.Get(48, ySrc) || !r.Get(80, usage) ||
        !r.Get(84, offBmi) || !r.Get(88, cbBmi) || !r.Get(92, offBits) || !r.Get(96, cbBits))
      return false;
    cxSrc = cxDest;
    cySrc = cyDest;
    if (type == EMR_STRETCHBLT && (!r.Get(100, cxSrc) || !r.Get(104, cySrc))) return false;
    fromDc = true;
  } else {
    if (!r.Get(24, xDest) || !r.Get(28, yDest) || !r.Get(32, xSrc) || !r.Get(36, ySrc) ||
        !r.Get(40, cxSrc) || !r.Get(44, cySrc) || !r.Get(48, offBmi) || !r.Get(52, cbBmi) ||
        !r.Get(56, offBits) || !r.Get(60, cbBits) || !r.Get(64, usage))
      return false;
    if (type == EMR_STRETCHDIBITS) {
      if (!r.Get(68, rop) || !r.Get(72, cxDest) || !r.Get(76, cyDest)) return false;
    } else {
      DWORD startScan, scanCount;
      if (!r.Get(68, startScan) || !r.Get(72, scanCount)) return false;
      cxDest = cxSrc;
      cyDest = cySrc;
      scans = LONG(std::min<DWORD>(scanCount, INT32_MAX));
      ySrc = LONG(std::clamp<int64_t>(int64_t(ySrc) - startScan, INT32_MIN, INT32_MAX));
    }
  }
  const POINT a = Map(xDest, yDest);
  const POINT b = Map(LONG(std::clamp<int64_t>(int64_t(xDest) + cxDest, INT32_MIN, INT32_MAX)),
                      LONG(std::clamp<int64_t>(int64_t(yDest) + cyDest, INT32_MIN, INT32_MAX)));
  const int w = b.X - a.X, h = b.Y - a.Y;
  if (!Spend(BoxWork(a.X, a.Y, b.X, b.Y, 0))) return false;
  if (cbBmi == 0) {
    if (fromDc) PatBlt(FDc, a.X, a.Y, w, h, rop);
    return true;
  }
  auto dib = ReadDib(r, offBmi, cbBmi, offBits, cbBits, usage, scans);
  if (!dib) return true;  // a bitmap we cannot take is left out
  // The decoded rows are bottom-up: a rectangle counted from the top is
  // counted again from the bottom.
  int64_t y = ySrc;
  if (fromDc || dib->TopDown) y = int64_t(dib->Image.Height()) - ySrc - cySrc;
  StretchDIBits(FDc, a.X, a.Y, w, h, xSrc, int(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)), cxSrc,
                cySrc, dib->Image.Bits.data(), dib->GetInfo(), DIB_RGB_COLORS, rop);
  return true;
}

}  // namespace

BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE emf, const RECT* rect) {
  auto obj = Find<TEnhMetaFileObj>(emf);
  if (!obj || rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kFail;
  }
  if (GetObjectType(dc) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return kFail;
  }
  TPlayer player(dc, *obj);
  return player.Play(*rect);
}

}  // namespace plat
