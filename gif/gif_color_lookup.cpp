#include "gif/gif_color_lookup.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gif/gif_common.h"
#include "platform/gdi/gdi.h"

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
    int16_t& slot = FCache[static_cast<size_t>(Key(e.peRed, e.peGreen, e.peBlue))];
    if (slot == -1) slot = static_cast<int16_t>(i);
  }
}

Byte TFastColorLookup::FindIndex(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G, Byte& B) {
  int16_t& slot = FCache[static_cast<size_t>(Key(Red, Green, Blue))];
  Integer index = slot;
  if (index == -1) {
    index = 0;
    Integer best = 0x30000;
    for (Integer i = 0; i < FColorCount; ++i) {
      const PALETTEENTRY& e = FPalette[static_cast<size_t>(i)];
      const Integer d =
          std::abs(Red - e.peRed) + std::abs(Green - e.peGreen) + std::abs(Blue - e.peBlue);
      if (d < best) {
        best = d;
        index = i;
        if (d == 0) break;  // nothing later can be strictly nearer
      }
    }
    slot = static_cast<int16_t>(index);
  }
  const PALETTEENTRY& e = FPalette[static_cast<size_t>(index)];
  R = e.peRed;
  G = e.peGreen;
  B = e.peBlue;
  return static_cast<Byte>(index);
}

Byte TNetscapeColorLookup::FindIndex(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G, Byte& B) {
  const Integer r = (Red + 3) / 51, g = (Green + 3) / 51, b = (Blue + 3) / 51;
  R = static_cast<Byte>(r * 51);
  G = static_cast<Byte>(g * 51);
  B = static_cast<Byte>(b * 51);
  return static_cast<Byte>(36 * r + 6 * g + b);
}

Byte TGrayScaleLookup::FindIndex(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G, Byte& B) {
  const Byte grey = static_cast<Byte>((77 * Red + 150 * Green + 29 * Blue) >> 8);
  R = G = B = grey;
  return grey;
}

Byte TMonochromeLookup::FindIndex(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G, Byte& B) {
  if (77 * Red + 150 * Green + 29 * Blue <= 127 * 256) {
    R = G = B = 0;
    return 0;
  }
  R = G = B = 255;
  return 1;
}

HPALETTE CreatePaletteOf(const PALETTEENTRY* Entries, Integer Count) {
  struct {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[256];
  } pal{};
  Count = std::clamp(Count, 0, 256);
  pal.palVersion = 0x300;
  pal.palNumEntries = static_cast<WORD>(Count);
  std::copy(Entries, Entries + Count, pal.palPalEntry);
  return CheckGraphicsHandle(CreatePalette(reinterpret_cast<const LOGPALETTE*>(&pal)));
}

namespace {

HPALETTE MakeGreys(const std::vector<Byte>& Levels) {
  std::vector<PALETTEENTRY> entries;
  for (Byte v : Levels) entries.push_back(PALETTEENTRY{v, v, v, PC_NOCOLLAPSE});
  return CreatePaletteOf(entries.data(), static_cast<Integer>(entries.size()));
}

}  // namespace

HPALETTE MakeGreyPalette() {
  std::vector<Byte> levels(256);
  for (size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<Byte>(i);
  return MakeGreys(levels);
}

HPALETTE MakeBlackWhitePalette() { return MakeGreys({0, 255}); }

HPALETTE MakeFourGreyPalette() { return MakeGreys({0, 128, 192, 255}); }

HPALETTE MakeHalftonePalette() {
  HDC screen = CheckGraphicsHandle(CreateCompatibleDC(nullptr));
  HPALETTE result = CreateHalftonePalette(screen);
  DeleteDC(screen);
  return CheckGraphicsHandle(result);
}

HPALETTE DefaultStaticPalette() { return static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)); }

}  // namespace gif
