// Helpers for tests over the picture classes: pixel access through
// ScanLine, colour tables, palettes and a display-settings guard. Only
// test executables that link platform/graphics include this.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"

namespace ztest {

using namespace plat;

// The colour (0x00BBGGRR) of a pixel of a pf24bit bitmap, read from its row.
inline TColor Pixel24(TBitmap& B, int X, int Y) {
  const auto* p = static_cast<const uint8_t*>(B.GetScanLine(Y)) + 3 * X;
  return TColor(RGB(p[2], p[1], p[0]));
}

inline void SetPixel24(TBitmap& B, int X, int Y, TColor C) {
  auto* p = static_cast<uint8_t*>(B.GetScanLine(Y)) + 3 * X;
  p[0] = GetBValue(COLORREF(C));
  p[1] = GetGValue(COLORREF(C));
  p[2] = GetRValue(COLORREF(C));
}

// A pf24bit bitmap of the given size filled with one colour.
inline void MakeBitmap24(TBitmap& B, int W, int H, TColor Fill = clWhite) {
  B.SetPixelFormat(pf24bit);
  B.SetSize(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) SetPixel24(B, x, y, Fill);
}

// The colour table of a DIB section.
inline std::vector<COLORREF> ColorTable(HBITMAP Bitmap) {
  std::vector<COLORREF> out;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Bitmap);
  RGBQUAD q[256];
  UINT n = GetDIBColorTable(dc, 0, 256, q);
  for (UINT i = 0; i < n; ++i) out.push_back(RGB(q[i].rgbRed, q[i].rgbGreen, q[i].rgbBlue));
  SelectObject(dc, old);
  DeleteDC(dc);
  return out;
}

inline std::vector<COLORREF> PaletteColors(HPALETTE Palette) {
  std::vector<COLORREF> out;
  UINT n = GetPaletteEntries(Palette, 0, 0, nullptr);
  std::vector<PALETTEENTRY> e(n);
  GetPaletteEntries(Palette, 0, n, e.data());
  for (const PALETTEENTRY& p : e) out.push_back(RGB(p.peRed, p.peGreen, p.peBlue));
  return out;
}

inline HPALETTE MakePalette(const std::vector<COLORREF>& Colors) {
  std::vector<uint8_t> buf(sizeof(LOGPALETTE) + Colors.size() * sizeof(PALETTEENTRY));
  auto* log = reinterpret_cast<LOGPALETTE*>(buf.data());
  log->palVersion = 0x300;
  log->palNumEntries = WORD(Colors.size());
  for (size_t i = 0; i < Colors.size(); ++i)
    log->palPalEntry[i] =
        PALETTEENTRY{GetRValue(Colors[i]), GetGValue(Colors[i]), GetBValue(Colors[i]), 0};
  return CreatePalette(log);
}

// Restores the display settings a test changes.
class TDisplayGuard {
 public:
  TDisplayGuard() : saved_(GetDisplaySettings()) {}
  ~TDisplayGuard() { SetDisplaySettings(saved_); }
  void SetBitsPerPixel(int Bits) {
    TDisplaySettings d = saved_;
    d.BitsPerPixel = Bits;
    SetDisplaySettings(d);
  }
  // Default faces draw with the built-in fixed-metric font.
  void UseFixedMetricFonts() {
    TDisplaySettings d = GetDisplaySettings();
    d.FixedMetricFonts = true;
    SetDisplaySettings(d);
  }

 private:
  TDisplaySettings saved_;
};

}  // namespace ztest
