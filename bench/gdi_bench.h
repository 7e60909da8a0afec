// Shared by the drawing-layer benchmarks: a memory DC over a 32-bit DIB.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"

namespace plat::bench {

// A top-down 32-bit DIB section selected into a memory DC, its pixels
// filled with a scrambled pattern.
struct TSurfaceDC {
  TSurfaceDC(int w, int h) {
    struct {
      BITMAPINFOHEADER h;
    } info{{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0}};
    DC = CreateCompatibleDC(nullptr);
    Bitmap = CreateDIBSection(DC, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &Bits,
                              nullptr, 0);
    Old = SelectObject(DC, Bitmap);
    auto* p = static_cast<uint32_t*>(Bits);
    for (int i = 0; i < w * h; ++i) p[i] = uint32_t(i * 2654435761u);
  }
  ~TSurfaceDC() {
    SelectObject(DC, Old);
    DeleteObject(Bitmap);
    DeleteDC(DC);
  }
  TSurfaceDC(const TSurfaceDC&) = delete;
  TSurfaceDC& operator=(const TSurfaceDC&) = delete;
  HDC DC;
  HBITMAP Bitmap;
  HGDIOBJ Old;
  void* Bits = nullptr;
};

}  // namespace plat::bench
