// Brushes: solid, hatched, pattern and system colour brushes, and their
// realisation for a destination.
#include <algorithm>
#include <cstring>

#include "platform/gdi/internal/blit.h"

namespace plat::gdi {

namespace {

// Hatch tiles are 8 by 8 pixels, so RealizeBrush builds 64 pixels for a hatched brush, plus 64
// paint flags when the background is transparent.
constexpr int kHatchSize = 8;

// Whether tile pixel (x, y) of a hatch lies on one of its lines; every line
// passes through the tile's corner, which sits on the brush origin.
bool OnHatch(int hatch, int x, int y) {
  // The diagonals pass through (0,0): down marks cells with x equal to y, and up marks cells where
  // x + y is a multiple of 8, such as (3,5) or (7,1). An unknown hatch style marks no cell.
  const bool horizontal = y == 0, vertical = x == 0;
  const bool down = x == y, up = (x + y) % kHatchSize == 0;
  switch (hatch) {
    case HS_HORIZONTAL:
      return horizontal;
    case HS_VERTICAL:
      return vertical;
    case HS_FDIAGONAL:
      return down;
    case HS_BDIAGONAL:
      return up;
    case HS_CROSS:
      return horizontal || vertical;
    case HS_DIAGCROSS:
      return down || up;
    default:
      return false;
  }
}

// This is a remainder that stays in 0..n-1 for positive n: Wrap(-3, 8) gives 5, where -3 % 8 alone
// gives -3.
int32_t Wrap(int32_t v, int32_t n) {
  int32_t r = v % n;
  return r < 0 ? r + n : r;
}

HBRUSH RegisterBrush(std::shared_ptr<TBrushObj> brush) {
  return static_cast<HBRUSH>(Register(std::move(brush)));
}

}  // namespace

// Fills n pixels of the pattern's row at destination y, starting at column x. The tile column is
// found once from the origin and then stepped with wraparound. Paints uses 1 to draw and 0 to
// leave the destination as it is. An empty Paints means every pixel draws. For example, with W 8,
// x 3 and Origin.X 5, tx is Wrap(-2, 8), which is 6, so the row reads tile columns 6, 7, 0, 1 and
// so on. The int64 subtraction keeps x - Origin.X from overflowing.
void TPattern::Row(int32_t x, int32_t y, int32_t n, uint32_t* out, uint8_t* paints) const {
  if (Solid()) {
    std::fill_n(out, n, Pixels[0]);
    if (paints) std::fill_n(paints, n, Paints.empty() ? 1 : Paints[0]);
    return;
  }
  const size_t start = size_t(Wrap(int32_t((int64_t(y) - Origin.Y) % H), H)) * size_t(W);
  int32_t tx = Wrap(int32_t((int64_t(x) - Origin.X) % W), W);
  for (int32_t i = 0; i < n; ++i) {
    out[i] = Pixels[start + size_t(tx)];
    if (paints) paints[i] = Paints.empty() ? 1 : Paints[start + size_t(tx)];
    if (++tx == W) tx = 0;
  }
}

// Converts the brush into pixels already encoded for layout and anchored at the DC's current brush
// origin. Styles not handled here, and a pattern brush without a tile, leave p.Null as it was
// constructed.
TPattern RealizeBrush(const TDCObj& dc, const TBrushObj& brush, const TPixelLayout& layout) {
  TPattern p;
  const LOGBRUSH log = brush.Current();
  p.Origin = dc.State.BrushOrg;
  switch (log.lbStyle) {
    case BS_SOLID:
      p.Null = false;
      p.Pixels.push_back(EncodeColor(dc, layout, log.lbColor));
      break;
    case BS_HATCHED: {
      p.Null = false;
      p.W = p.H = kHatchSize;
      const uint32_t line = EncodeColor(dc, layout, log.lbColor);
      // In transparent mode the gap cells get paint flag 0, so the gap value 0 is never drawn.
      const bool opaque = dc.State.BkMode == OPAQUE;
      const uint32_t gap = opaque ? EncodeColor(dc, layout, dc.State.BkColor) : 0;
      if (!opaque) p.Paints.resize(kHatchSize * kHatchSize);
      for (int y = 0; y < kHatchSize; ++y)
        for (int x = 0; x < kHatchSize; ++x) {
          const bool on = OnHatch(int(log.lbHatch), x, y);
          p.Pixels.push_back(on ? line : gap);
          if (!opaque) p.Paints[size_t(y * kHatchSize + x)] = on ? 1 : 0;
        }
      break;
    }
    case BS_PATTERN: {
      if (!brush.Pattern) break;
      const TSurface& tile = *brush.Pattern;
      p.Null = false;
      p.W = tile.Width;
      p.H = tile.Height;
      p.Pixels.resize(size_t(p.W) * size_t(p.H));
      // The brush follows the rule of blits between DCs: a monochrome tile
      // takes the text and background colours.
      const uint32_t bk = dc.ResolveRgb(dc.State.BkColor);
      TPixelConverter convert = TPixelConverter::BetweenDCs(tile.Layout, layout, bk,
                                                            dc.ResolveRgb(dc.State.TextColor), bk);
      for (int32_t y = 0; y < p.H; ++y) {
        uint32_t* row = &p.Pixels[size_t(y) * size_t(p.W)];
        ReadSpan(tile, 0, y, p.W, row);
        convert.Convert(row, p.W);
      }
      break;
    }
    default:
      break;  // BS_NULL
  }
  return p;
}

TPattern RealizeBrush(const TDCObj& dc, const TPixelLayout& layout) {
  return RealizeBrush(dc, *dc.State.Brush, layout);
}

// A system colour brush (SysColor >= 0) reads its colour on each call, so each realisation follows
// the current system colour.
LOGBRUSH TBrushObj::Current() const {
  LOGBRUSH log = Log;
  if (SysColor >= 0) log.lbColor = GetSysColor(SysColor);
  return log;
}

}  // namespace plat::gdi

namespace plat {

using namespace gdi;

HBRUSH CreateSolidBrush(COLORREF color) {
  return RegisterBrush(std::make_shared<TBrushObj>(LOGBRUSH{BS_SOLID, color, 0}));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  // Styles outside the range HS_HORIZONTAL to HS_DIAGCROSS return null, and no brush is
  // registered.
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  return RegisterBrush(std::make_shared<TBrushObj>(LOGBRUSH{BS_HATCHED, color, ULONG_PTR(hatch)}));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  auto bmp = Find<TBitmapObj>(bitmap);
  const auto surface = bmp ? bmp->Surface() : nullptr;
  if (!surface) return nullptr;
  // The brush keeps its own copy: the bitmap may be deleted at once.
  const TSurface& s = *surface;
  auto copy = TSurface::Create(s.Width, s.Height, s.Layout, true);
  if (!copy) return nullptr;
  for (int32_t y = 0; y < s.Height; ++y)
    std::memcpy(copy->Row(y), s.Row(y), size_t(std::min(copy->Stride, s.Stride)));
  auto brush = std::make_shared<TBrushObj>(
      LOGBRUSH{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(static_cast<HGDIOBJ>(bitmap))});
  brush->Pattern = std::move(copy);
  return RegisterBrush(std::move(brush));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* log) {
  if (log == nullptr) return nullptr;
  switch (log->lbStyle) {
    case BS_SOLID:
      return CreateSolidBrush(log->lbColor);
    case BS_NULL:
      return RegisterBrush(std::make_shared<TBrushObj>(LOGBRUSH{BS_NULL, 0, 0}));
    case BS_HATCHED:
      return CreateHatchBrush(int(log->lbHatch), log->lbColor);
    case BS_PATTERN:
      // For BS_PATTERN, lbHatch carries the bitmap handle, in the same way CreatePatternBrush
      // stores it.
      return CreatePatternBrush(static_cast<HBITMAP>(reinterpret_cast<HGDIOBJ>(log->lbHatch)));
    default:
      return nullptr;
  }
}

// The new origin affects only patterns realised after this call, because RealizeBrush copies
// BrushOrg into each pattern.
BOOL SetBrushOrgEx(HDC handle, int x, int y, POINT* old) {
  auto dc = FindDC(handle);
  if (!dc) return kFail;
  if (old) *old = dc->State.BrushOrg;
  dc->State.BrushOrg = TPoint{x, y};
  return kOk;
}

BOOL GetBrushOrgEx(HDC handle, POINT* org) {
  auto dc = FindDC(handle);
  if (!dc || !org) return kFail;
  *org = dc->State.BrushOrg;
  return kOk;
}

}  // namespace plat
