#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/resources.h"

namespace plat {

void TBitmap::LoadFromResourceName(HINSTANCE Instance, const std::string& ResName) {
  TResourceStream stream(Instance, ResName, RT_BITMAP);
  LoadFromStream(&stream);
}

namespace {

// Index of Color in Old (as 0x00BBGGRR), or -1.
int FindOld(const std::vector<COLORREF>& Old, COLORREF Color) {
  for (size_t i = 0; i < Old.size(); ++i)
    if (Old[i] == Color) return static_cast<int>(i);
  return -1;
}

void MapColors(TBitmap& Bitmap, const std::vector<TColor>& OldColors,
               const std::vector<TColor>& NewColors) {
  const size_t n = std::min(OldColors.size(), NewColors.size());
  std::vector<COLORREF> oldRgb(n), newRgb(n);
  for (size_t i = 0; i < n; ++i) {
    oldRgb[i] = static_cast<COLORREF>(ColorToRGB(OldColors[i]));
    newRgb[i] = static_cast<COLORREF>(ColorToRGB(NewColors[i]));
  }
  const TPixelFormat pf = Bitmap.GetPixelFormat();
  if (pf == pf1bit || pf == pf4bit || pf == pf8bit) {
    HDC dc = Bitmap.GetCanvas()->GetHandle();
    RGBQUAD table[256];
    const UINT count = GetDIBColorTable(dc, 0, 256, table);
    for (UINT i = 0; i < count; ++i) {
      const int k = FindOld(oldRgb, RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue));
      if (k < 0) continue;
      table[i].rgbRed = GetRValue(newRgb[k]);
      table[i].rgbGreen = GetGValue(newRgb[k]);
      table[i].rgbBlue = GetBValue(newRgb[k]);
    }
    SetDIBColorTable(dc, 0, count, table);
    return;
  }
  Bitmap.SetPixelFormat(pf24bit);
  for (Integer y = 0; y < Bitmap.GetHeight(); ++y) {
    auto* row = static_cast<uint8_t*>(Bitmap.GetScanLine(y));
    for (Integer x = 0; x < Bitmap.GetWidth(); ++x) {
      uint8_t* p = row + 3 * x;
      const int k = FindOld(oldRgb, RGB(p[2], p[1], p[0]));
      if (k < 0) continue;
      p[0] = GetBValue(newRgb[k]);
      p[1] = GetGValue(newRgb[k]);
      p[2] = GetRValue(newRgb[k]);
    }
  }
}

}  // namespace

HBITMAP CreateMappedRes(HINSTANCE Instance, const std::string& ResName,
                        const std::vector<TColor>& OldColors,
                        const std::vector<TColor>& NewColors) {
  TBitmap bitmap;
  try {
    bitmap.LoadFromResourceName(Instance, ResName);
  } catch (const EResNotFound&) {
    return nullptr;
  } catch (const EInvalidGraphic&) {
    return nullptr;
  }
  if (bitmap.GetEmpty()) return nullptr;
  MapColors(bitmap, OldColors, NewColors);
  return bitmap.ReleaseHandle();
}

}  // namespace plat
