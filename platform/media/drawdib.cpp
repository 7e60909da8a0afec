// Drawing handles over the drawing layer's DIB stretch.
#include "platform/media/drawdib.h"

#include <cstdint>
#include <memory>

#include "platform/gdi/gdi.h"
#include "platform/media/internal/handle_table.h"
#include "platform/rtl/never_destroyed.h"

namespace plat {

namespace {

struct TDrawDib {};

THandleTable& DrawDibHandles() {
  static TNeverDestroyed<THandleTable> table;
  return table;
}

}  // namespace

HDRAWDIB DrawDibOpen() {
  return static_cast<HDRAWDIB>(DrawDibHandles().Add(std::make_shared<TDrawDib>()));
}

BOOL DrawDibClose(HDRAWDIB hdd) { return DrawDibHandles().Remove<TDrawDib>(hdd); }

BOOL DrawDibDraw(HDRAWDIB hdd, HDC hdc, int xDst, int yDst, int dxDst, int dyDst,
                 const BITMAPINFOHEADER* lpbi, const void* lpBits, int xSrc, int ySrc, int dxSrc,
                 int dySrc, UINT wFlags) {
  if (!DrawDibHandles().Find<TDrawDib>(hdd) || !lpbi || !lpBits) return FALSE;
  if (dxDst == 0 || dyDst == 0 || dxSrc == 0 || dySrc == 0) return TRUE;
  // The drawing layer counts source rows of a bottom-up bitmap from its
  // bottom row; callers here count from the top.
  int64_t y = ySrc;
  if (lpbi->biHeight > 0) y = int64_t(lpbi->biHeight) - ySrc - dySrc;
  if (y < INT32_MIN || y > INT32_MAX) return FALSE;
  const int oldMode = SetStretchBltMode(hdc, COLORONCOLOR);
  if (oldMode == 0) return FALSE;
  const int lines =
      StretchDIBits(hdc, xDst, yDst, dxDst, dyDst, xSrc, int(y), dxSrc, dySrc, lpBits,
                    reinterpret_cast<const BITMAPINFO*>(lpbi), DIB_RGB_COLORS, SRCCOPY);
  SetStretchBltMode(hdc, oldMode);
  return lines != 0;
}

UINT DrawDibRealize(HDRAWDIB hdd, HDC hdc, BOOL fBackground) { return 0; }

}  // namespace plat
