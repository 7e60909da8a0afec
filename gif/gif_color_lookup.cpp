

/*
 * Maps an RGB colour to a palette index and hands back the chosen entry's colour, and builds the
 * fixed palettes the colour reduction uses. TFastColorLookup searches a copied palette for the
 * nearest entry and remembers the answer in a 32768-slot cache keyed by five bits per channel. The
 * web-cube, grey and monochrome lookups compute their index directly. The palette makers return
 * new palettes, except the stock default palette.
 */
#include "gif/gif_color_lookup.h"
#include <algorithm>
#include <cstdlib>
#include <vector>
#include "gif/gif_common.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/syserror.h"

namespace gif {

PLAT_IMPLEMENT_CLASS(TColorLookup, TObject, nullptr)
PLAT_IMPLEMENT_CLASS(TFastColorLookup, TColorLookup, nullptr)
PLAT_IMPLEMENT_CLASS(TNetscapeColorLookup, TColorLookup, nullptr)
PLAT_IMPLEMENT_CLASS(TGrayScaleLookup, TColorLookup, nullptr)
PLAT_IMPLEMENT_CLASS(TMonochromeLookup, TColorLookup, nullptr)

TFastColorLookup::TFastColorLookup(HPALETTE Palette) : TColorLookup(0) {
  if (Palette != nullptr)
    FColorCount = static_cast<Integer>(GetPaletteEntries(Palette, 0, 256, FPalette.data()));
  FCache.fill(-1);
  for (Integer i = 0; i < FColorCount; ++i) {
    const PALETTEENTRY& e = FPalette[static_cast<size_t>(i)];
    // Entries are scanned in palette order, so among entries that share a key the lowest index
    // keeps the slot.
    int16_t& Slot = FCache[static_cast<size_t>(Key(e.peRed, e.peGreen, e.peBlue))];
    if (Slot == -1) Slot = static_cast<int16_t>(i);
  }
}

Byte TFastColorLookup::FindIndex(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G, Byte& B) {
  int16_t& Slot = FCache[static_cast<size_t>(Key(Red, Green, Blue))];
  Integer Index = Slot;
  if (Index == -1) {
    Index = 0;
    // 0x30000 is far above the largest possible distance (3 x 255 = 765), so the first entry
    // always becomes Best; with no entries Index stays 0 and the zeroed entry 0 is returned and
    // cached.
    Integer Best = 0x30000;
    for (Integer i = 0; i < FColorCount; ++i) {
      const PALETTEENTRY& e = FPalette[static_cast<size_t>(i)];
      const Integer d =
          std::abs(Red - e.peRed) + std::abs(Green - e.peGreen) + std::abs(Blue - e.peBlue);
      if (d < Best) {
        Best = d;
        Index = i;
        if (d == 0) break;  // nothing later can be strictly nearer
      }
    }
    Slot = static_cast<int16_t>(Index);
  }
  const PALETTEENTRY& e = FPalette[static_cast<size_t>(Index)];
  R = e.peRed;
  G = e.peGreen;
  B = e.peBlue;
  return static_cast<Byte>(Index);
}

Byte TNetscapeColorLookup::FindIndex(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G, Byte& B) {
  // Adding 3 before dividing by 51 picks the nearest level: 26 -> 29/51 = 0, 48 -> 51/51 = 1, 255
  // -> 258/51 = 5. Levels therefore stay 0..5 and the index stays 0..215.
  const Integer r = (Red + 3) / 51, g = (Green + 3) / 51, b = (Blue + 3) / 51;
  R = static_cast<Byte>(r * 51);
  G = static_cast<Byte>(g * 51);
  B = static_cast<Byte>(b * 51);
  return static_cast<Byte>(36 * r + 6 * g + b);
}

Byte TGrayScaleLookup::FindIndex(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G, Byte& B) {
  // The weights add up to 256, so the shift keeps the grey in 0..255; white gives (256 x 255) >> 8
  // = 255.
  const Byte Grey = static_cast<Byte>((77 * Red + 150 * Green + 29 * Blue) >> 8);
  R = G = B = Grey;
  return Grey;
}

Byte TMonochromeLookup::FindIndex(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G, Byte& B) {
  // This is the grey lookup's sum before the shift. Mid grey 128 gives 32768, which is above
  // 32512, so it goes white.
  if (77 * Red + 150 * Green + 29 * Blue <= 127 * 256) {
    R = G = B = 0;
    return 0;
  }
  R = G = B = 255;
  return 1;
}

HPALETTE CreatePaletteOf(const PALETTEENTRY* Entries, Integer Count) {
  Count = std::clamp(Count, 0, 256);
  return GDICheck(CreatePaletteFrom(Entries, static_cast<UINT>(Count)));
}

namespace {

HPALETTE MakeGreys(const std::vector<Byte>& Levels) {
  std::vector<PALETTEENTRY> Entries;
  for (Byte v : Levels) Entries.push_back(PALETTEENTRY{v, v, v, PC_NOCOLLAPSE});
  return CreatePaletteOf(Entries.data(), static_cast<Integer>(Entries.size()));
}

}  // namespace

HPALETTE MakeGreyPalette() {
  std::vector<Byte> Levels(256);
  for (size_t i = 0; i < Levels.size(); ++i) Levels[i] = static_cast<Byte>(i);
  return MakeGreys(Levels);
}

HPALETTE MakeBlackWhitePalette() { return MakeGreys({0, 255}); }

HPALETTE MakeFourGreyPalette() { return MakeGreys({0, 128, 192, 255}); }

HPALETTE MakeHalftonePalette() {
  HDC Screen = GDICheck(CreateCompatibleDC(nullptr));
  HPALETTE Result = CreateHalftonePalette(Screen);
  DeleteDC(Screen);
  return GDICheck(Result);
}

HPALETTE DefaultStaticPalette() { return static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)); }

}  // namespace gif
