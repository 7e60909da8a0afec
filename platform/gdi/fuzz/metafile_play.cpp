// Any bytes as an enhanced metafile, a placeable old-style metafile and a
// plain old-style one; whatever is accepted plays, upright and mirrored,
// onto a small surface. Nothing may crash, hang or write outside it, and
// the device context must come back as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/gdi/gdi.h"
#include "platform/gdi/metafile.h"

using namespace plat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  struct {
    BITMAPINFOHEADER h;
    RGBQUAD colors[2];
  } info{};
  info.h.biSize = sizeof(BITMAPINFOHEADER);
  info.h.biWidth = 40;
  info.h.biHeight = -30;
  info.h.biPlanes = 1;
  info.h.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp =
      CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  const METAFILEPICT picture{MM_ANISOTROPIC, 1000, 800, nullptr};
  const HENHMETAFILE made[] = {
      SetEnhMetaFileBits(UINT(size), data),
      SetPlaceableMetaFileBits(UINT(size), data, nullptr),
      SetWinMetaFileBits(UINT(size), data, nullptr, &picture),
  };
  const RECT rects[] = {{2, 3, 38, 27}, {38, 27, 2, 3}};
  for (HENHMETAFILE emf : made) {
    if (emf == nullptr) continue;
    for (const RECT& r : rects) {
      const int depth = SaveDC(dc);
      PlayEnhMetaFile(dc, emf, &r);
      if (SaveDC(dc) != depth + 1 || GetMapMode(dc) != MM_TEXT) std::abort();
      RestoreDC(dc, 1);
    }
    DeleteEnhMetaFile(emf);
  }
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return 0;
}
