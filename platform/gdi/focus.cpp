// Focus rectangles: a dotted border drawn by inversion.
#include <cstdint>

#include "platform/gdi/gdi.h"

namespace plat {

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  if (dc == nullptr || rect == nullptr) return 0;
  const int w = rect->Right - rect->Left, h = rect->Bottom - rect->Top;
  if (w <= 0 || h <= 0) return 1;
  // A white and black chequer: white inverts every bit of a pixel, black
  // leaves it.
  struct {
    BITMAPINFOHEADER Header;
    uint32_t Pixels[64];
  } pattern{};
  pattern.Header.biSize = sizeof(BITMAPINFOHEADER);
  pattern.Header.biWidth = 8;
  pattern.Header.biHeight = -8;
  pattern.Header.biPlanes = 1;
  pattern.Header.biBitCount = 32;
  pattern.Header.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP tile = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&pattern), DIB_RGB_COLORS,
                                  &bits, nullptr, 0);
  if (tile == nullptr) return 0;
  auto* px = static_cast<uint32_t*>(bits);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) px[y * 8 + x] = ((x + y) & 1) == 0 ? 0xFFFFFF : 0;
  HBRUSH brush = CreatePatternBrush(tile);
  DeleteObject(tile);
  if (brush == nullptr) return 0;
  HGDIOBJ old = SelectObject(dc, brush);
  BOOL ok = PatBlt(dc, rect->Left, rect->Top, w, 1, PATINVERT);
  if (h > 1) ok &= PatBlt(dc, rect->Left, rect->Bottom - 1, w, 1, PATINVERT);
  if (h > 2) {
    ok &= PatBlt(dc, rect->Left, rect->Top + 1, 1, h - 2, PATINVERT);
    if (w > 1) ok &= PatBlt(dc, rect->Right - 1, rect->Top + 1, 1, h - 2, PATINVERT);
  }
  if (old != nullptr) SelectObject(dc, old);
  DeleteObject(brush);
  return ok;
}

}  // namespace plat
