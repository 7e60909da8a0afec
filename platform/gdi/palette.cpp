// Logical palettes. On a true-colour display selecting and realising a
// palette is bookkeeping: the palette stays selected and answers palette
// index colour references, and nothing else changes.
#include <algorithm>
#include <utility>

#include "platform/gdi/internal/dc.h"

namespace plat {

using namespace gdi;

namespace {

HPALETTE NewPalette(std::vector<PALETTEENTRY> entries) {
  return static_cast<HPALETTE>(Register(std::make_shared<TPaletteObj>(std::move(entries))));
}

}  // namespace

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (palette == nullptr || palette->palVersion != 0x300) return FailWith(ERROR_INVALID_PARAMETER);
  return NewPalette(std::vector<PALETTEENTRY>(palette->palPalEntry,
                                              palette->palPalEntry + palette->palNumEntries));
}

HPALETTE CreatePaletteFrom(const PALETTEENTRY* entries, UINT count) {
  if (entries == nullptr && count > 0) return FailWith(ERROR_INVALID_PARAMETER);
  return NewPalette(std::vector<PALETTEENTRY>(entries, entries + count));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  auto pal = Find<TPaletteObj>(palette);
  if (!pal) return 0;
  if (entries == nullptr) return UINT(pal->Count());
  return pal->Get(start, count, entries);
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  auto pal = Find<TPaletteObj>(palette);
  if (!pal || entries == nullptr) return 0;
  return pal->Set(start, count, entries);
}

HPALETTE CopyPalette(HPALETTE palette) {
  auto pal = Find<TPaletteObj>(palette);
  if (!pal) return nullptr;
  return NewPalette(pal->Entries());
}

HPALETTE CreateHalftonePalette(HDC) {
  std::vector<PALETTEENTRY> entries;
  for (uint32_t c : HalftoneTable())
    entries.push_back(PALETTEENTRY{BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0});
  return NewPalette(std::move(entries));
}

HPALETTE SelectPalette(HDC handle, HPALETTE palette, BOOL forceBackground) {
  auto dc = FindDCState(handle);
  auto pal = Find<TPaletteObj>(palette);
  if (!dc || !pal) return nullptr;
  dc->State.PaletteBackground = forceBackground != 0;
  return static_cast<HPALETTE>(std::exchange(dc->State.Palette, pal)->Handle);
}

UINT RealizePalette(HDC handle) {
  auto dc = FindDCState(handle);
  if (!dc) return GDI_ERROR;
  // Only a palette display has a system palette to map entries into; the
  // static colours of the default palette are always there.
  if (GetDisplaySettings().BitsPerPixel != 8 || dc->State.Palette->Stock) return 0;
  return UINT(std::min<size_t>(dc->State.Palette->Count(), 256));
}

COLORREF GetNearestColor(HDC handle, COLORREF color) {
  auto dc = FindDCState(handle);
  if (!dc) return CLR_INVALID;
  uint32_t rgb = dc->ResolveRgb(color);
  const TPixelLayout layout = dc->Surface ? dc->Surface->Layout : DisplayLayout();
  return RgbToColorRef(layout.Decode(layout.Encode(rgb)));
}

BOOL UpdateColors(HDC handle) {
  // Window pixels never need remapping to a changed system palette.
  return FindDCState(handle) ? kOk : kFail;
}

}  // namespace plat
