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
  std::vector<COLORREF> Out;
  HDC Dc = CreateCompatibleDC(nullptr);
  HGDIOBJ Old = SelectObject(Dc, Bitmap);
  RGBQUAD q[256];
  UINT n = GetDIBColorTable(Dc, 0, 256, q);
  for (UINT i = 0; i < n; ++i) Out.push_back(RGB(q[i].rgbRed, q[i].rgbGreen, q[i].rgbBlue));
  SelectObject(Dc, Old);
  DeleteDC(Dc);
  return Out;
}

inline std::vector<COLORREF> PaletteColors(HPALETTE Palette) {
  std::vector<COLORREF> Out;
  UINT n = GetPaletteEntries(Palette, 0, 0, nullptr);
  std::vector<PALETTEENTRY> e(n);
  GetPaletteEntries(Palette, 0, n, e.data());
  for (const PALETTEENTRY& p : e) Out.push_back(RGB(p.peRed, p.peGreen, p.peBlue));
  return Out;
}

inline HPALETTE MakePalette(const std::vector<COLORREF>& Colors) {
  std::vector<PALETTEENTRY> Entries;
  for (COLORREF c : Colors) Entries.push_back({GetRValue(c), GetGValue(c), GetBValue(c), 0});
  return CreatePaletteFrom(Entries.data(), UINT(Entries.size()));
}

// The opaque colours pictures with clear places are drawn in, by name: one
// light or dark colour, two, and 255 or 256 of RGB(i, 255 - i, 7i mod 256)
// (256: one more than a map holds beside a transparent entry).
struct TNamedColors {
  const char* Name;
  std::vector<TColor> Colors;
};
inline std::vector<TNamedColors> ClearPictureColors() {
  std::vector<TColor> Many;
  for (int i = 0; i < 256; ++i) Many.push_back(RGB(i, 255 - i, (i * 7) & 0xFF));
  return {
      {"white", {clWhite}},
      {"yellow", {RGB(255, 255, 0)}},
      {"grey", {RGB(128, 128, 128)}},
      {"silver", {RGB(192, 192, 192)}},
      {"orange", {RGB(255, 165, 0)}},
      {"blue", {RGB(0, 0, 255)}},
      {"black", {clBlack}},
      {"two", {clWhite, RGB(16, 160, 16)}},
      {"255", std::vector<TColor>(Many.begin(), Many.begin() + 255)},
      {"256", Many},
  };
}

// Restores the display settings a test changes.
class TDisplayGuard {
 public:
  TDisplayGuard() : FSaved(GetDisplaySettings()) {}
  ~TDisplayGuard() { SetDisplaySettings(FSaved); }
  void SetBitsPerPixel(int Bits) {
    TDisplaySettings d = FSaved;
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
  TDisplaySettings FSaved;
};

}  // namespace ztest
