/*
 * Loads one of the program's bitmap resources and returns a copy of it with listed colours
 * replaced. CreateMappedRes loads the resource through LoadFromResourceName, which feeds a
 * resource stream to LoadFromStream; a missing or invalid resource gives 0. MapColors then
 * rewrites the colour table of a 1-, 4- or 8-bit image through the canvas's device context, or
 * converts any other image to 24-bit and rewrites each pixel.
 */
#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/resources.h"

namespace plat {

void TBitmap::LoadFromResourceName(HINSTANCE Instance, const std::string& ResName) {
  TResourceStream Stream(Instance, ResName, RT_BITMAP);
  LoadFromStream(&Stream);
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
  // Pairs past the end of the shorter list are ignored: with 3 old and 2 new colours, only the
  // first two are mapped.
  const size_t n = std::min(OldColors.size(), NewColors.size());
  std::vector<COLORREF> OldRgb(n), NewRgb(n);
  for (size_t i = 0; i < n; ++i) {
    OldRgb[i] = static_cast<COLORREF>(ColorToRGB(OldColors[i]));
    NewRgb[i] = static_cast<COLORREF>(ColorToRGB(NewColors[i]));
  }
  const TPixelFormat Pf = Bitmap.GetPixelFormat();
  if (Pf == pf1bit || Pf == pf4bit || Pf == pf8bit) {
    HDC Dc = Bitmap.GetCanvas()->GetHandle();
    RGBQUAD Table[256];
    const UINT Count = GetDIBColorTable(Dc, 0, 256, Table);
    for (UINT i = 0; i < Count; ++i) {
      // When a colour appears twice in OldColors, FindOld returns the first match, so that pair's
      // new colour wins.
      const int k = FindOld(OldRgb, RGB(Table[i].rgbRed, Table[i].rgbGreen, Table[i].rgbBlue));
      if (k < 0) continue;
      Table[i].rgbRed = GetRValue(NewRgb[k]);
      Table[i].rgbGreen = GetGValue(NewRgb[k]);
      Table[i].rgbBlue = GetBValue(NewRgb[k]);
    }
    SetDIBColorTable(Dc, 0, Count, Table);
    return;
  }
  // Other formats are converted to 24 bits so that each pixel is exactly three bytes, stored blue,
  // green, red.
  Bitmap.SetPixelFormat(pf24bit);
  for (Integer y = 0; y < Bitmap.GetHeight(); ++y) {
    auto* Row = static_cast<uint8_t*>(Bitmap.GetScanLine(y));
    for (Integer x = 0; x < Bitmap.GetWidth(); ++x) {
      uint8_t* p = Row + 3 * x;
      // The bytes are reversed into RGB order so they compare with the resolved 0x00BBGGRR values.
      const int k = FindOld(OldRgb, RGB(p[2], p[1], p[0]));
      if (k < 0) continue;
      p[0] = GetBValue(NewRgb[k]);
      p[1] = GetGValue(NewRgb[k]);
      p[2] = GetRValue(NewRgb[k]);
    }
  }
}

}  // namespace

HBITMAP CreateMappedRes(HINSTANCE Instance, const std::string& ResName,
                        const std::vector<TColor>& OldColors,
                        const std::vector<TColor>& NewColors) {
  TBitmap Bitmap;
  try {
    Bitmap.LoadFromResourceName(Instance, ResName);
  } catch (const EResNotFound&) {
    return nullptr;
  } catch (const EInvalidGraphic&) {
    return nullptr;
  }
  // A resource with no bytes loads as an empty bitmap without raising, so emptiness is checked
  // separately.
  if (Bitmap.GetEmpty()) return nullptr;
  MapColors(Bitmap, OldColors, NewColors);
  // Releasing the handle hands the pixels to the caller alive; without it, the local bitmap's
  // destructor would take them.
  return Bitmap.ReleaseHandle();
}

}  // namespace plat
