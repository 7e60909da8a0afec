// Internal to the GIF library; its tests use it too.
//
// Colour lookups: map one RGB colour to an index of a palette of at most
// 256 colours, answering with the colour of the entry chosen. Also the
// fixed palettes the colour reduction works with.
#pragma once

#include <array>
#include <cstdint>

#include "gif/gif_types.h"
#include "platform/gdi/gdi_types.h"

namespace gif {

class TColorLookup : public TObject {
  PLAT_DECLARE_CLASS(TColorLookup, TObject)
  explicit TColorLookup(Integer AColorCount) : FColorCount(AColorCount) {}

  // The palette index for the colour; R, G, B receive that entry's colour.
  virtual Byte FindIndex(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G, Byte& B) = 0;
  // The number of palette entries mapped to; 0 means nothing can be mapped.
  Integer GetColorCount() const { return FColorCount; }

 protected:
  Integer FColorCount;
};

// Any palette: a copy of its entries and a cache keyed by the five high bits
// of each channel. The first colour to reach a key decides it for every
// later colour with the same key, so an exact palette colour can lose to an
// earlier entry that shares its key; the cache is an approximation by
// design. Nearest is the smallest sum of absolute channel differences, the
// first of equal entries winning.
class TFastColorLookup : public TColorLookup {
  PLAT_DECLARE_CLASS(TFastColorLookup, TColorLookup)
  // Reads up to 256 entries of Palette (0: none).
  explicit TFastColorLookup(HPALETTE Palette);
  Byte FindIndex(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G, Byte& B) override;

 private:
  static Integer Key(Byte Red, Byte Green, Byte Blue) {
    return (Red >> 3) + ((Green >> 3) << 5) + ((Blue >> 3) << 10);
  }
  std::array<PALETTEENTRY, 256> FPalette{};
  std::array<int16_t, 32768> FCache;
};

// The 216-colour web cube: level (v + 3) div 51 per channel, index
// 36 r + 6 g + b, as WebSafePalette orders it.
class TNetscapeColorLookup : public TColorLookup {
  PLAT_DECLARE_CLASS(TNetscapeColorLookup, TColorLookup)
  TNetscapeColorLookup() : TColorLookup(216) {}
  Byte FindIndex(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G, Byte& B) override;
};

// 256 greys: (77 r + 150 g + 29 b) shr 8, as MakeGreyPalette orders them.
class TGrayScaleLookup : public TColorLookup {
  PLAT_DECLARE_CLASS(TGrayScaleLookup, TColorLookup)
  TGrayScaleLookup() : TColorLookup(256) {}
  Byte FindIndex(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G, Byte& B) override;
};

// Black (0) up to a weight of 127 x 256, white (1) above it.
class TMonochromeLookup : public TColorLookup {
  PLAT_DECLARE_CLASS(TMonochromeLookup, TColorLookup)
  TMonochromeLookup() : TColorLookup(2) {}
  Byte FindIndex(Byte Red, Byte Green, Byte Blue, Byte& R, Byte& G, Byte& B) override;
};

// A new palette (version 0x300) of the first Count entries (at most 256).
HPALETTE CreatePaletteOf(const PALETTEENTRY* Entries, Integer Count);

// Fixed palettes; each is a new palette owned by the caller. The first
// three flag every entry PC_NOCOLLAPSE.
// 256 greys, entry i = (i, i, i).
HPALETTE MakeGreyPalette();
// Black, white.
HPALETTE MakeBlackWhitePalette();
// The greys 0, 128, 192 and 255.
HPALETTE MakeFourGreyPalette();
// The drawing layer's halftone palette for the screen.
HPALETTE MakeHalftonePalette();
// The stock default palette of the 20 static colours: never delete it.
HPALETTE DefaultStaticPalette();

}  // namespace gif
