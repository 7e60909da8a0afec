// Drawing device-independent bitmaps on a device context through a
// drawing handle, as the image views put their off-screen bitmaps and
// thumbnails on screen. Everything goes through StretchDIBits.
#pragma once

#include "platform/gdi/gdi_types.h"
#include "platform/media/media_fwd.h"
#include "platform/rtl/wintypes.h"

namespace plat {

// A new drawing handle; release it with DrawDibClose.
HDRAWDIB DrawDibOpen();
// FALSE for a handle that is not open (closing twice is harmless).
BOOL DrawDibClose(HDRAWDIB hdd);

// Draws the source rectangle of the bitmap given by lpbi (a header, and
// for 8 bits or fewer its colour table right after it) and lpBits into the
// destination rectangle of hdc, stretching or shrinking by whole pixels.
// Source coordinates count from the bitmap's top-left corner, whichever way
// its rows are stored. The device context's stretch mode plays no part.
// wFlags are accepted and change nothing. FALSE for a closed handle, a
// missing header or bits, or a bitmap the drawing layer refuses.
BOOL DrawDibDraw(HDRAWDIB hdd, HDC hdc, int xDst, int yDst, int dxDst, int dyDst,
                 const BITMAPINFOHEADER* lpbi, const void* lpBits, int xSrc, int ySrc, int dxSrc,
                 int dySrc, UINT wFlags);

// Bitmaps are drawn in true colour, so there is no palette to realise:
// returns 0 (no colours changed).
UINT DrawDibRealize(HDRAWDIB hdd, HDC hdc, BOOL fBackground);

}  // namespace plat
