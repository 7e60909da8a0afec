// Focus rectangles: a dotted border drawn by inversion.
#include "platform/gdi/gdi.h"
#include "platform/gdi/internal/objects.h"

namespace plat {

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  if (dc == nullptr || rect == nullptr) return 0;
  const int w = rect->Right - rect->Left, h = rect->Bottom - rect->Top;
  // An empty rectangle counts as success with nothing drawn.
  if (w <= 0 || h <= 0) return 1;
  const auto brush = gdi::StockObject(gdi::kStockFocusBrush);
  if (!brush) return 0;
  HGDIOBJ old = SelectObject(dc, brush->Handle);
  // Inverting with the pattern means a second call restores the pixels. The size checks keep every
  // pixel inverted once: the bottom row only if h > 1, the sides only between the rows, and the
  // right side only if w > 1.
  BOOL ok = PatBlt(dc, rect->Left, rect->Top, w, 1, PATINVERT);
  if (h > 1) ok &= PatBlt(dc, rect->Left, rect->Bottom - 1, w, 1, PATINVERT);
  if (h > 2) {
    ok &= PatBlt(dc, rect->Left, rect->Top + 1, 1, h - 2, PATINVERT);
    if (w > 1) ok &= PatBlt(dc, rect->Right - 1, rect->Top + 1, 1, h - 2, PATINVERT);
  }
  if (old != nullptr) SelectObject(dc, old);
  return ok;
}

}  // namespace plat
