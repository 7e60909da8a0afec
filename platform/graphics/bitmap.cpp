/*
 * Keeps a picture as a bottom-up DIB section (FHandle), together with the pixel layout it last had
 * (FLayout) for when no handle exists, an optional palette, a cached 1-bit transparency mask and a
 * lazily made canvas. Loading from a stream, the clipboard, a handle or another bitmap first
 * builds complete new resources, then hands them to Adopt, Install or SetHandle, so a failure
 * leaves the bitmap as it was. Format and size changes build a new DIB, convert or copy the pixels
 * into it, and install it. TBitmapCanvas selects FHandle into a memory DC on demand, so
 * FreeContext must run before FHandle is replaced or deleted. Changed clears FMaskValid, so the
 * next GetMaskHandle rebuilds the mask.
 */
#include "platform/graphics/bitmap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/gdi/bitmap_move.h"
#include "platform/gdi/bmp_codec.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_pixels.h"
#include "platform/graphics/graphics_messages.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/never_destroyed.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/syserror.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TBitmapCanvas, TCanvas, nullptr)
PLAT_IMPLEMENT_CLASS(TBitmap, TGraphic, &NewObject<TBitmap>)

using gdi::TPixelLayout;
using gdi::TSurface;

namespace {

// Callers treat an empty result as a handle whose pixels cannot be read.
std::shared_ptr<TSurface> SurfaceOf(HBITMAP Handle) { return gdi::BitmapSurface(Handle); }

TPixelLayout MonoLayout() { return TPixelLayout::Indexed(1, gdi::DefaultTable(1)); }

// Packs each palette entry as 0xRRGGBB and stops after Limit entries, e.g. (255,128,0) gives
// 0xFF8000; a palette with no entries gives an empty table.
std::vector<uint32_t> PaletteTable(HPALETTE Palette, size_t Limit) {
  std::vector<uint32_t> Table;
  // Asking for zero entries with no buffer returns the entry count.
  UINT Count = GetPaletteEntries(Palette, 0, 0, nullptr);
  if (Count == 0) return Table;
  std::vector<PALETTEENTRY> Entries(Count);
  // The second call may return fewer entries than the first, so the loop bound uses its result.
  Count = GetPaletteEntries(Palette, 0, Count, Entries.data());
  for (UINT i = 0; i < Count && Table.size() < Limit; ++i)
    Table.push_back((uint32_t(Entries[i].peRed) << 16) | (uint32_t(Entries[i].peGreen) << 8) |
                    Entries[i].peBlue);
  return Table;
}

// Inverse of PaletteTable: each 0xRRGGBB value becomes an entry with flags 0.
HPALETTE PaletteFromTable(const std::vector<uint32_t>& Table) {
  std::vector<PALETTEENTRY> Entries;
  for (uint32_t Rgb : Table) Entries.push_back({BYTE(Rgb >> 16), BYTE(Rgb >> 8), BYTE(Rgb), 0});
  return CreatePaletteFrom(Entries.data(), UINT(Entries.size()));
}

// A new bottom-up DIB section, zero-filled; raises EOutOfResources when it
// cannot be made.
HBITMAP CreateDib(Integer Width, Integer Height, const TPixelLayout& Layout) {
  // Laid out as a BITMAPINFO with room for 256 colours; with BI_BITFIELDS the three masks occupy
  // the first colour slots. Info{} zeroes every unused field and colour.
  struct {
    BITMAPINFOHEADER Header;
    RGBQUAD Colors[256];
  } Info{};
  BITMAPINFOHEADER& h = Info.Header;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = Width;
  // A positive height makes the DIB bottom-up.
  h.biHeight = Height;
  h.biPlanes = 1;
  h.biBitCount = WORD(Layout.BitCount);
  h.biCompression = BI_RGB;
  if (Layout.IsIndexed()) {
    const std::vector<uint32_t>& Table =
        Layout.Table.empty() ? gdi::DefaultTable(Layout.BitCount) : Layout.Table;
    // The table is clipped to 2^BitCount entries, e.g. a 20-entry table for 4 bits gives 16.
    const size_t n = std::min<size_t>(Table.size(), size_t(1) << Layout.BitCount);
    h.biClrUsed = DWORD(n);
    for (size_t i = 0; i < n; ++i)
      Info.Colors[i] = RGBQUAD{BYTE(Table[i]), BYTE(Table[i] >> 8), BYTE(Table[i] >> 16), 0};
  } else if (!Layout.SameAs(TPixelLayout::Default(Layout.BitCount))) {
    // Only true-colour layouts that differ from the default layout for their bit count need
    // explicit masks.
    h.biCompression = BI_BITFIELDS;
    const DWORD Masks[3] = {Layout.Red.Mask, Layout.Green.Mask, Layout.Blue.Mask};
    std::memcpy(Info.Colors, Masks, sizeof Masks);
  }
  HBITMAP Result = nullptr;
  // A zero or negative size skips the call, so Result stays null and GDICheck reports the failure.
  if (Width > 0 && Height > 0)
    Result = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&Info), DIB_RGB_COLORS,
                              nullptr, nullptr, 0);
  GDICheck(Result);
  return Result;
}

// A bottom-up DIB section with the pixels and format of any bitmap.
HBITMAP CopyToDib(const TSurface& Source) {
  // The copy has the same layout, so raw bytes are copied without conversion; the smaller stride
  // keeps memcpy inside both rows.
  HBITMAP Copy = CreateDib(Source.Width, Source.Height, Source.Layout);
  auto Target = SurfaceOf(Copy);
  const size_t RowBytes = size_t(std::min(Source.Stride, Target->Stride));
  for (int32_t y = 0; y < Source.Height; ++y) std::memcpy(Target->Row(y), Source.Row(y), RowBytes);
  return Copy;
}

// Raw must already be encoded in S's layout; one row of it is built once and written to every row.
void FillSurface(TSurface& S, uint32_t Raw) {
  std::vector<uint32_t> Row(size_t(S.Width), Raw);
  for (int32_t y = 0; y < S.Height; ++y) gdi::WriteSpan(S, 0, y, S.Width, Row.data());
}

// The standard tables with black first: black keeps index 0 and every
// other colour takes the nearest of the other entries, so that a picture
// converted to a palette format tells black from everything else.
bool BlackFirstTable(const TPixelLayout& L) {
  // Only 4- and 8-bit layouts whose table equals the standard table qualify.
  return (L.BitCount == 4 || L.BitCount == 8) && L.Table == gdi::DefaultTable(L.BitCount);
}

// Maps 0xRRGGBB colours to table indexes, caching results in a 4096-slot direct-mapped cache where
// a colliding colour simply overwrites the slot.
class TBlackFirstEncoder {
 public:
  explicit TBlackFirstEncoder(const std::vector<uint32_t>& Table) : FTable(Table) {
    FKeys.fill(kEmpty);
  }
  uint32_t operator()(uint32_t Rgb) {
    // Black goes straight to index 0 without a cache lookup.
    if (Rgb == 0) return 0;
    // Multiplying by 2654435761 (mod 2^32) spreads the bits; shifting by 20 keeps 12 bits, one of
    // 4096 slots.
    const size_t Slot = (Rgb * 2654435761u) >> 20 & (kSlots - 1);
    if (FKeys[Slot] == Rgb) return FValues[Slot];
    // The search starts at index 1, so no colour other than black lands on index 0, even if entry
    // 0 is nearest.
    uint32_t Best = 1, BestDist = UINT32_MAX;
    for (size_t i = 1; i < FTable.size(); ++i) {
      const uint32_t d = gdi::RgbDistance2(FTable[i], Rgb);
      if (d < BestDist) {
        BestDist = d;
        Best = uint32_t(i);
      }
    }
    FKeys[Slot] = Rgb;
    FValues[Slot] = Best;
    return Best;
  }

 private:
  static constexpr size_t kSlots = 4096;
  // Marks unused slots; it lies above any 24-bit 0xRRGGBB value, so an empty slot never matches
  // such a colour.
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;
  // Held by reference, so the encoder must not outlive the table it was given.
  const std::vector<uint32_t>& FTable;
  std::array<uint32_t, kSlots> FKeys;
  // Values are read only after a key matches, so zero-initialising them is enough.
  std::array<uint32_t, kSlots> FValues{};
};

// Converts every pixel of Src into Dst (same size, another format).
void ConvertPixels(const TSurface& Src, TSurface& Dst) {
  const TPixelLayout& s = Src.Layout;
  const TPixelLayout& d = Dst.Layout;
  std::vector<uint32_t> Row(static_cast<size_t>(Src.Width));
  // Raw indexes keep their colours when the source table is a prefix of the target's, e.g. a 1-bit
  // table copied into an 8-bit table with the same first two entries. The size test comes first so
  // std::equal never reads past d.Table.
  const bool KeepIndexes = s.IsIndexed() && d.IsIndexed() && d.BitCount >= s.BitCount &&
                           s.Table.size() <= d.Table.size() &&
                           std::equal(s.Table.begin(), s.Table.end(), d.Table.begin());
  if (KeepIndexes) {
    for (int32_t y = 0; y < Src.Height; ++y) {
      gdi::ReadSpan(Src, 0, y, Src.Width, Row.data());
      gdi::WriteSpan(Dst, 0, y, Src.Width, Row.data());
    }
  } else if (BlackFirstTable(d)) {
    TBlackFirstEncoder Encode(d.Table);
    for (int32_t y = 0; y < Src.Height; ++y) {
      gdi::ReadSpan(Src, 0, y, Src.Width, Row.data());
      for (uint32_t& v : Row) v = Encode(s.Decode(v));
      gdi::WriteSpan(Dst, 0, y, Src.Width, Row.data());
    }
  } else {
    // Every other pair of layouts goes through the general converter, one row at a time.
    gdi::TPixelConverter Convert(s, d);
    for (int32_t y = 0; y < Src.Height; ++y) {
      gdi::ReadSpan(Src, 0, y, Src.Width, Row.data());
      Convert.Convert(Row.data(), Src.Width);
      gdi::WriteSpan(Dst, 0, y, Src.Width, Row.data());
    }
  }
}

}  // namespace

// ---- TBitmapCanvas ----

TBitmapCanvas::~TBitmapCanvas() { FreeContext(); }

// Builds a memory DC for the bitmap; without FHandle the DC keeps its stock bitmap.
void TBitmapCanvas::CreateHandle() {
  // A canvas that has no bitmap gets no DC.
  if (FBitmap == nullptr) return;
  HDC Dc = CreateCompatibleDC(nullptr);
  GDICheck(Dc);
  FOldBitmap = nullptr;
  if (FBitmap->FHandle != nullptr) {
    // FOldBitmap is kept so FreeContext can put the stock bitmap back; SelectObject returns null
    // when the bitmap cannot be selected here.
    FOldBitmap = SelectObject(Dc, FBitmap->FHandle);
    // Selected in another device context: drawing here would land on the
    // stock bitmap and be lost.
    if (FOldBitmap == nullptr) {
      DeleteDC(Dc);
      throw EInvalidGraphicOperation(sNoCanvasHandle);
    }
  }
  FOldPalette = nullptr;
  if (HPALETTE Palette = FBitmap->GetPalette()) {
    // The bitmap's palette is selected as a background palette (the third argument is true) and
    // realized so drawing maps to its colours.
    FOldPalette = SelectPalette(Dc, Palette, 1);
    RealizePalette(Dc);
  }
  SetHandle(Dc);
}

// Restores the original bitmap and palette before DeleteDC so the bitmap is no longer selected in
// any DC. Lock holds off other users of the canvas while the DC is torn down.
void TBitmapCanvas::FreeContext() {
  if (!HandleAllocated()) return;
  Lock();
  HDC Dc = FHandle;
  if (FOldBitmap != nullptr) SelectObject(Dc, FOldBitmap);
  if (FOldPalette != nullptr) SelectPalette(Dc, FOldPalette, 1);
  FOldBitmap = nullptr;
  FOldPalette = nullptr;
  SetHandle(nullptr);
  DeleteDC(Dc);
  Unlock();
}

// ---- TBitmap ----

TBitmap::TBitmap() : FLayout(std::make_unique<TPixelLayout>(gdi::DisplayLayout())) {}

// The canvas goes first so its DC releases FHandle before the handle is deleted.
TBitmap::~TBitmap() {
  delete FCanvas;
  FCanvas = nullptr;
  if (FHandle != nullptr) DeleteObject(FHandle);
  if (FMaskHandle != nullptr) DeleteObject(FMaskHandle);
  if (FPalette != nullptr) DeleteObject(FPalette);
}

// A readable handle's own layout wins over the remembered FLayout.
TPixelLayout TBitmap::CurrentLayout() const {
  if (FHandle != nullptr) {
    if (auto s = SurfaceOf(FHandle)) return s->Layout;
  }
  return *FLayout;
}

// The display's format; on a palette display the bitmap's palette is the
// colour table.
TPixelLayout TBitmap::DeviceLayout() {
  // On an indexed display the palette's entries, clipped to 2^BitCount, replace the display's
  // table; GetPalette may build the palette from the pixels' table.
  TPixelLayout Layout = gdi::DisplayLayout();
  if (!Layout.IsIndexed()) return Layout;
  if (HPALETTE Palette = GetPalette()) {
    std::vector<uint32_t> Table = PaletteTable(Palette, size_t(1) << Layout.BitCount);
    if (!Table.empty()) Layout.Table = std::move(Table);
  }
  return Layout;
}

// The format new pixels of an empty bitmap take.
TPixelLayout TBitmap::NewPixelsLayout() {
  // Device-format bitmaps follow the display unless they are monochrome, which stay 1-bit.
  if (FDeviceFormat && !FLayout->IsMono()) return DeviceLayout();
  TPixelLayout Layout = *FLayout;
  // A stored palette supplies the table only for non-device indexed layouts.
  if (Layout.IsIndexed() && !FDeviceFormat && FPalette != nullptr) {
    std::vector<uint32_t> Table = PaletteTable(FPalette, size_t(1) << Layout.BitCount);
    if (!Table.empty()) Layout.Table = std::move(Table);
  }
  return Layout;
}

// The palette format of BitCount bits: the bitmap's own colour table or
// palette when it fits, else the standard table.
TPixelLayout TBitmap::TableLayout(int BitCount) const {
  // For 4 and 8 bits, the current table is reused when it fits. Otherwise the palette is used: at
  // 8 bits its first 256 entries even when it has more, at 4 bits only when all its entries fit in
  // 16. So a 20-entry palette gives the standard 16-entry table.
  if (BitCount == 1) return MonoLayout();
  const TPixelLayout Current = CurrentLayout();
  const size_t Limit = size_t(1) << BitCount;
  if (Current.IsIndexed() && Current.Table.size() <= Limit)
    return TPixelLayout::Indexed(BitCount, Current.Table);
  if (FPalette != nullptr) {
    std::vector<uint32_t> Table = PaletteTable(FPalette, Limit);
    if (!Table.empty() && (BitCount == 8 || GetPaletteEntries(FPalette, 0, 0, nullptr) <= Limit))
      return TPixelLayout::Indexed(BitCount, std::move(Table));
  }
  return TPixelLayout::Indexed(BitCount, gdi::DefaultTable(BitCount));
}

// Called before FHandle is replaced or deleted so it is not selected in the canvas's DC.
void TBitmap::FreeContext() {
  if (FCanvas != nullptr) FCanvas->FreeContext();
}

void TBitmap::DropMask() {
  if (FMaskHandle != nullptr) DeleteObject(FMaskHandle);
  FMaskHandle = nullptr;
  FMaskValid = false;
}

// When MoveBitmapContents succeeds, FHandle keeps its value and now shows Value's pixels;
// otherwise the old handle is deleted and Value takes its place.
void TBitmap::Install(HBITMAP Value) {
  FreeContext();
  // New pixels make the cached mask stale.
  FMaskValid = false;
  if (FHandle != nullptr && MoveBitmapContents(FHandle, Value)) return;
  if (FHandle != nullptr) DeleteObject(FHandle);
  FHandle = Value;
}

// The layout is recorded before the handle is deleted so later pixels are made in the same format;
// FWidth and FHeight are left to the caller.
void TBitmap::DropPixels() {
  FreeContext();
  if (FHandle != nullptr) {
    *FLayout = CurrentLayout();
    DeleteObject(FHandle);
  }
  FHandle = nullptr;
  DropMask();
}

// Replaces pixels, palette, layout and size at once, taking ownership of Pixels and Palette; a
// Palette equal to FPalette is kept rather than deleted.
void TBitmap::Adopt(HBITMAP Pixels, const TPixelLayout& Layout, bool DeviceFormat, Integer Width,
                    Integer Height, HPALETTE Palette) {
  if (Pixels != nullptr)
    Install(Pixels);
  else
    DropPixels();
  DropMask();
  if (FPalette != nullptr && FPalette != Palette) DeleteObject(FPalette);
  FPalette = Palette;
  *FLayout = Layout;
  FDeviceFormat = DeviceFormat;
  FWidth = Width;
  FHeight = Height;
  // GetPalette may build a palette from an indexed table, which then counts as modified.
  SetPaletteModified(GetPalette() != nullptr);
  Changed(this);
}

// Without a readable handle, or when the layout already matches, only the recorded layout changes.
// The new DIB uses FWidth and FHeight, which must match the handle's size. FDeviceFormat is left
// to the caller.
void TBitmap::ConvertTo(const TPixelLayout& Target) {
  if (FHandle == nullptr) {
    *FLayout = Target;
    return;
  }
  auto Source = SurfaceOf(FHandle);
  if (!Source || Source->Layout.SameAs(Target)) {
    *FLayout = Target;
    return;
  }
  HBITMAP Converted = CreateDib(FWidth, FHeight, Target);
  ConvertPixels(*Source, *SurfaceOf(Converted));
  Install(Converted);
  *FLayout = Target;
}

void TBitmap::SetSize(Integer AWidth, Integer AHeight) {
  if (AWidth == FWidth && AHeight == FHeight) return;
  // Negative sizes raise; a zero width or height drops the pixels and keeps the layout.
  if (AWidth < 0 || AHeight < 0) throw EOutOfResources(sOutOfResources);
  if (AWidth == 0 || AHeight == 0) {
    DropPixels();
  } else {
    // Existing pixels keep their format; an empty bitmap uses NewPixelsLayout.
    const TPixelLayout Layout = FHandle != nullptr ? CurrentLayout() : NewPixelsLayout();
    HBITMAP Resized = CreateDib(AWidth, AHeight, Layout);
    auto Target = SurfaceOf(Resized);
    TColor Fill = clWhite;
    // The new area takes the canvas's solid brush colour, or white when there is no canvas or the
    // brush is not solid.
    if (FCanvas != nullptr && FCanvas->GetBrush()->GetStyle() == bsSolid)
      Fill = ColorToRGB(FCanvas->GetBrush()->GetColor());
    FillSurface(*Target, Target->Layout.Encode(gdi::ColorRefToRgb(COLORREF(Fill))));
    if (auto Source = FHandle != nullptr ? SurfaceOf(FHandle) : nullptr) {
      // Only the overlap is copied from row 0, column 0, e.g. 100x50 resized to 80x60 copies 80x50
      // and leaves 10 rows of fill.
      const int32_t w = std::min(Source->Width, AWidth);
      const int32_t h = std::min(Source->Height, AHeight);
      std::vector<uint32_t> Row(static_cast<size_t>(w));
      for (int32_t y = 0; y < h; ++y) {
        gdi::ReadSpan(*Source, 0, y, w, Row.data());
        gdi::WriteSpan(*Target, 0, y, w, Row.data());
      }
    }
    Install(Resized);
    *FLayout = Layout;
  }
  FWidth = AWidth;
  FHeight = AHeight;
  Changed(this);
}

HPALETTE TBitmap::GetPalette() {
  // Without pixels, or with true-colour pixels, the stored palette is returned as it is, possibly
  // null.
  if (FHandle == nullptr) return FPalette;
  const TPixelLayout Layout = CurrentLayout();
  if (!Layout.IsIndexed()) return FPalette;
  if (FPalette != nullptr) {
    // A palette that was given stays while its entries lead the table.
    const std::vector<uint32_t> Entries = PaletteTable(FPalette, Layout.Table.size());
    if (!Entries.empty() && std::equal(Entries.begin(), Entries.end(), Layout.Table.begin()))
      return FPalette;
  }
  if (FPalette != nullptr) DeleteObject(FPalette);
  // The returned palette stays owned by the bitmap; ReleasePalette hands it over.
  FPalette = PaletteFromTable(Layout.Table);
  return FPalette;
}

// Takes ownership of Value. For indexed pixels, the palette's entries (at most 2^BitCount) replace
// the start of the colour table and the rest of the old table is kept, e.g. 10 entries replace the
// first 10 of 256. Pixel indexes stay as they are, so the colours shown change.
void TBitmap::SetPalette(HPALETTE Value) {
  if (Value == FPalette) return;
  FreeContext();
  if (Value != nullptr && FHandle != nullptr) {
    auto Surface = SurfaceOf(FHandle);
    if (Surface && Surface->Layout.IsIndexed()) {
      std::vector<uint32_t> Table = PaletteTable(Value, size_t(1) << Surface->Layout.BitCount);
      const auto& Current = Surface->Layout.Table;
      if (Table.size() < Current.size())
        std::copy(Current.begin() + std::ptrdiff_t(Table.size()), Current.end(),
                  std::back_inserter(Table));
      // A new table under the handle, never one changed in place: others
      // may be reading the bitmap.
      gdi::SetBitmapColorTable(FHandle, std::move(Table));
    }
  }
  if (FPalette != nullptr) DeleteObject(FPalette);
  FPalette = Value;
  SetPaletteModified(true);
  Changed(this);
}

HPALETTE TBitmap::ReleasePalette() {
  // GetPalette runs first so indexed pixels yield a palette built from their table; the caller
  // then owns it.
  HPALETTE Result = GetPalette();
  FreeContext();
  FPalette = nullptr;
  return Result;
}

TPixelFormat TBitmap::GetPixelFormat() {
  // The device flag hides the actual layout.
  if (FDeviceFormat) return pfDevice;
  const TPixelLayout Layout = CurrentLayout();
  switch (Layout.BitCount) {
    case 1:
      return pf1bit;
    case 4:
      return pf4bit;
    case 8:
      return pf8bit;
    case 16:
      // 16-bit layouts are told apart by their masks: 5-5-5 is pf15bit, 5-6-5 is pf16bit, anything
      // else custom.
      if (Layout.SameAs(TPixelLayout::TrueColor(16, 0x7C00, 0x03E0, 0x001F))) return pf15bit;
      if (Layout.SameAs(TPixelLayout::TrueColor(16, 0xF800, 0x07E0, 0x001F))) return pf16bit;
      return pfCustom;
    case 24:
      return pf24bit;
    case 32:
      return Layout.SameAs(TPixelLayout::Default(32)) ? pf32bit : pfCustom;
    default:
      return pfCustom;
  }
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
  TPixelLayout Target;
  switch (Value) {
    case pfDevice:
      Target = DeviceLayout();
      break;
    case pf1bit:
      Target = MonoLayout();
      break;
    case pf4bit:
      Target = TableLayout(4);
      break;
    case pf8bit:
      Target = TableLayout(8);
      break;
    case pf15bit:
      Target = TPixelLayout::TrueColor(16, 0x7C00, 0x03E0, 0x001F);
      break;
    case pf16bit:
      Target = TPixelLayout::TrueColor(16, 0xF800, 0x07E0, 0x001F);
      break;
    case pf24bit:
      Target = TPixelLayout::Default(24);
      break;
    case pf32bit:
      Target = TPixelLayout::Default(32);
      break;
    default:
      // pfCustom and unknown values cannot be requested.
      throw EInvalidGraphic(sInvalidPixelFormat);
  }
  // pfDevice is rechecked against the exact layout, because the display format or palette can
  // differ from the pixels.
  if (Value == GetPixelFormat() && (Value != pfDevice || CurrentLayout().SameAs(Target))) return;
  ConvertTo(Target);
  FDeviceFormat = Value == pfDevice;
  Changed(this);
}

void TBitmap::SetHandleType(TBitmapHandleType Value) {
  if (Value == GetHandleType()) return;
  // Monochrome bitmaps stay 1-bit as device bitmaps; switching to bmDIB changes only the flag.
  if (Value == bmDDB && !GetMonochrome()) ConvertTo(DeviceLayout());
  FDeviceFormat = Value == bmDDB;
  Changed(this);
}

bool TBitmap::GetMonochrome() { return CurrentLayout().IsMono(); }

void TBitmap::SetMonochrome(bool Value) {
  if (Value == GetMonochrome()) return;
  // Either direction marks the bitmap as device format.
  ConvertTo(Value ? MonoLayout() : DeviceLayout());
  FDeviceFormat = true;
  Changed(this);
}

// Checks and reshapes Value before any state changes, so a rejected handle leaves the bitmap
// intact. Takes ownership of Value and deletes the old handle; the palette is kept.
void TBitmap::SetHandle(HBITMAP Value) {
  if (Value == FHandle) return;
  std::shared_ptr<TSurface> Surface;
  bool Dib = false;
  if (Value != nullptr) {
    std::shared_ptr<TSurface> Current = SurfaceOf(Value);
    if (!Current) throw EInvalidGraphic(sInvalidBitmap);
    Dib = gdi::IsDIBSection(Value);
    // Handles that are not DIB sections, or are top-down ones, get their contents replaced by a
    // bottom-up copy.
    if (!Dib || Current->TopDown) {
      // Rows become one bottom-up block under the same handle.
      HBITMAP Copy = CopyToDib(*Current);
      if (!MoveBitmapContents(Value, Copy)) {
        DeleteObject(Copy);
        throw EInvalidGraphicOperation(sBitmapInUse);
      }
    }
    Surface = SurfaceOf(Value);
  }
  FreeContext();
  DropMask();
  if (FHandle != nullptr) DeleteObject(FHandle);
  FHandle = Value;
  if (Surface) {
    *FLayout = Surface->Layout;
    FWidth = Surface->Width;
    FHeight = Surface->Height;
    // Handles that were not DIB sections count as device format.
    FDeviceFormat = !Dib;
  } else {
    // A null handle empties the bitmap but keeps its recorded layout.
    FWidth = FHeight = 0;
  }
  SetPaletteModified(GetPalette() != nullptr);
  Changed(this);
}

// The caller owns the returned handle; the layout is recorded so the bitmap keeps its format, and
// the palette stays.
HBITMAP TBitmap::ReleaseHandle() {
  FreeContext();
  HBITMAP Result = FHandle;
  if (Result != nullptr) *FLayout = CurrentLayout();
  FHandle = nullptr;
  FWidth = FHeight = 0;
  DropMask();
  return Result;
}

TColor TBitmap::GetTransparentColor() {
  // A fixed colour wins; the automatic colour is white for monochrome, otherwise the pixel at
  // column 0 of row Height-1 as the surface numbers its rows.
  if (FTransparentColor != clDefault) return ColorToRGB(FTransparentColor);
  if (GetEmpty()) return clNone;
  if (GetMonochrome()) return clWhite;
  auto s = SurfaceOf(FHandle);
  if (!s) return clNone;
  uint32_t Raw = 0;
  gdi::ReadSpan(*s, 0, s->Height - 1, 1, &Raw);
  return TColor(gdi::RgbToColorRef(s->Layout.Decode(Raw)));
}

void TBitmap::SetTransparentColor(TColor Value) {
  if (Value == FTransparentColor) return;
  // clDefault means automatic; any other colour fixes the mode.
  FTransparentMode = Value == clDefault ? tmAuto : tmFixed;
  FTransparentColor = Value;
  FMaskValid = false;
  Changed(this);
}

void TBitmap::SetTransparentMode(TTransparentMode Value) {
  if (Value == FTransparentMode) return;
  if (Value == tmAuto)
    SetTransparentColor(clDefault);
  else
    SetTransparentColor(GetTransparentColor());
}

// The mask is a 1-bit DIB of the same size with 1 where a pixel's colour equals the transparent
// colour. It is rebuilt only when stale or reshaped, and stays owned by the bitmap.
HBITMAP TBitmap::GetMaskHandle() {
  auto Pixels = FHandle != nullptr ? SurfaceOf(FHandle) : nullptr;
  if (!Pixels) return nullptr;
  const int32_t w = Pixels->Width, h = Pixels->Height;
  auto Mask = FMaskHandle != nullptr ? SurfaceOf(FMaskHandle) : nullptr;
  const bool Fits = Mask && Mask->Layout.IsMono() && Mask->Width == w && Mask->Height == h;
  if (Fits && FMaskValid) return FMaskHandle;
  if (!Fits) {
    // Made anew when missing, or when someone reshaped the one given out.
    DropMask();
    FMaskHandle = CreateDib(w, h, MonoLayout());
    Mask = SurfaceOf(FMaskHandle);
  }
  const TPixelLayout& Layout = Pixels->Layout;
  // The mask drops TColor's high byte.
  uint32_t Key = gdi::ColorRefToRgb(COLORREF(GetTransparentColor()) & 0xFFFFFF);
  // Reduced formats lose low colour bits, so the key is passed through the layout to match decoded
  // pixels; indexed pixels are compared with their exact table colours.
  if (!Layout.IsIndexed()) Key = Layout.Decode(Layout.Encode(Key));
  std::vector<uint32_t> Row(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    gdi::ReadSpan(*Pixels, 0, y, w, Row.data());
    for (uint32_t& v : Row) v = Layout.Decode(v) == Key ? 1 : 0;
    gdi::WriteSpan(*Mask, 0, y, w, Row.data());
  }
  FMaskValid = true;
  return FMaskHandle;
}

// The caller owns the returned mask; the next GetMaskHandle builds a new one.
HBITMAP TBitmap::ReleaseMaskHandle() {
  HBITMAP Result = GetMaskHandle();
  FMaskHandle = nullptr;
  FMaskValid = false;
  return Result;
}

// Points into the DIB's memory and stays valid only until FHandle is replaced or deleted.
void* TBitmap::GetScanLine(Integer Row) {
  auto s = FHandle != nullptr ? SurfaceOf(FHandle) : nullptr;
  if (!s || Row < 0 || Row >= s->Height) throw EInvalidGraphicOperation(sScanLine);
  return s->Row(Row);
}

TCanvas* TBitmap::GetCanvas() {
  // Two threads asking first at once must share one canvas.
  static TNeverDestroyed<std::mutex> CanvasCreation;
  std::lock_guard<std::mutex> Guard(CanvasCreation);
  if (FCanvas == nullptr) {
    FCanvas = new TBitmapCanvas(this);
    // Drawing on the canvas reports a change, which also makes the mask stale.
    FCanvas->OnChange = [this](TObject*) { Changed(this); };
  }
  return FCanvas;
}

void TBitmap::Changed(TObject* Sender) {
  FMaskValid = false;
  TGraphic::Changed(Sender);
}

// Holds its own canvas locked while stretching the whole bitmap onto Rect, and unlocks it on both
// the normal and the exception path.
void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (GetEmpty()) return;
  TCanvas* Own = GetCanvas();
  Own->Lock();
  try {
    ACanvas->RequiredState(csAllValid);
    HDC Dest = ACanvas->FHandle;
    HPALETTE OldPalette = nullptr;
    HPALETTE Palette = GetPalette();
    if (Palette != nullptr) {
      // The destination's previous palette is kept and put back after the blit.
      OldPalette = SelectPalette(Dest, Palette, 1);
      RealizePalette(Dest);
    }
    Own->RequiredState(csAllValid);
    HDC Src = Own->FHandle;
    if (GetTransparent()) {
      // Transparent drawing blits through the mask, selected into its own temporary DC.
      HBITMAP Mask = GetMaskHandle();
      HDC MaskDc = CreateCompatibleDC(nullptr);
      HGDIOBJ OldMask = SelectObject(MaskDc, Mask);
      TransparentStretchBlt(Dest, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), Src, 0, 0,
                            FWidth, FHeight, MaskDc, 0, 0);
      SelectObject(MaskDc, OldMask);
      DeleteDC(MaskDc);
    } else {
      StretchBlt(Dest, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), Src, 0, 0, FWidth, FHeight,
                 DWORD(ACanvas->GetCopyMode()));
    }
    if (OldPalette != nullptr) SelectPalette(Dest, OldPalette, 1);
  } catch (...) {
    Own->Unlock();
    throw;
  }
  Own->Unlock();
}

void TBitmap::Assign(TPersistent* Source) {
  if (Source == this) return;
  // Non-bitmap sources go to the base class; a null source empties the bitmap into display, device
  // format.
  if (Source != nullptr && !Is<TBitmap>(Source)) {
    inherited::Assign(Source);
    return;
  }
  auto* Bitmap = static_cast<TBitmap*>(Source);
  HBITMAP Copy = nullptr;
  // The pixels and palette are copied before anything changes, and this bitmap owns the copies.
  if (Bitmap != nullptr && Bitmap->FHandle != nullptr) {
    if (auto s = SurfaceOf(Bitmap->FHandle)) Copy = CopyToDib(*s);
  }
  HPALETTE Palette = nullptr;
  if (Bitmap != nullptr && Bitmap->FPalette != nullptr) Palette = CopyPalette(Bitmap->FPalette);

  if (Bitmap == nullptr) {
    Adopt(nullptr, gdi::DisplayLayout(), true, 0, 0, nullptr);
    return;
  }
  FTransparent = Bitmap->FTransparent;
  FTransparentColor = Bitmap->FTransparentColor;
  FTransparentMode = Bitmap->FTransparentMode;
  Adopt(Copy, Bitmap->CurrentLayout(), Bitmap->FDeviceFormat, Bitmap->FWidth, Bitmap->FHeight,
        Palette);
}

void TBitmap::LoadFromStream(TStream* Stream) {
  // A stream with no bytes left empties the bitmap.
  if (Stream->GetSize() - Stream->GetPosition() <= 0) {
    DropPixels();
    FWidth = FHeight = 0;
    Changed(this);
    return;
  }
  // The rows are decoded straight into a new DIB section's pixels, whose
  // rows are the image's (bottom-up, 32-bit padded); a failure after it is
  // made takes it away again.
  const auto LayoutOf = [](const TDibImage& Image) {
    // Up to 8 bits the image's colours form the table, or the standard table when there are none;
    // higher depths use the image's masks when present, else the default layout.
    const int Bits = Image.BitCount();
    if (Bits <= 8) {
      std::vector<uint32_t> Table;
      for (const RGBQUAD& q : Image.Colors)
        Table.push_back((uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue);
      if (Table.empty()) Table = gdi::DefaultTable(Bits);
      return TPixelLayout::Indexed(Bits, std::move(Table));
    }
    if (Image.Masks[0] != 0)
      return TPixelLayout::TrueColor(Bits, Image.Masks[0], Image.Masks[1], Image.Masks[2]);
    return TPixelLayout::Default(Bits);
  };
  HBITMAP Loaded = nullptr;
  TPixelLayout Layout;
  TDibImage Dib;
  try {
    // ReadBmp calls back once it knows the header and decodes into the returned pixel memory; the
    // assert checks that the DIB's rows match the image's.
    Dib = ReadBmp(*Stream, [&](const TDibImage& Image) {
      Layout = LayoutOf(Image);
      Loaded = CreateDib(Image.Width(), Image.Height(), Layout);
      const auto s = SurfaceOf(Loaded);
      PLAT_ASSERT(!s->TopDown && s->Stride == Image.RowBytes());
      return s->Bits;
    });
  } catch (...) {
    if (Loaded != nullptr) DeleteObject(Loaded);
    throw;
  }
  // When the callback never ran, the layout is taken from the image that was read.
  if (Loaded == nullptr) Layout = LayoutOf(Dib);
  // Nothing of the bitmap changes before the image is read completely.
  Adopt(Loaded, Layout, false, Dib.Width(), Dib.Height(), nullptr);
}

void TBitmap::SaveToStream(TStream* Stream) {
  // An empty bitmap writes nothing.
  auto s = FHandle != nullptr ? SurfaceOf(FHandle) : nullptr;
  if (!s) return;
  const TPixelLayout& Layout = s->Layout;
  TDibImage Dib = MakeDibImage(s->Width, s->Height, Layout.BitCount);
  if (Layout.IsIndexed()) {
    for (uint32_t c : Layout.Table)
      Dib.Colors.push_back(RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0});
    Dib.Header.biClrUsed = DWORD(Dib.Colors.size());
  } else if (Layout.BitCount != 24) {
    Dib.Masks[0] = Layout.Red.Mask;
    Dib.Masks[1] = Layout.Green.Mask;
    Dib.Masks[2] = Layout.Blue.Mask;
  }
  // Image row y comes from surface row Height-1-y, since BMP rows are stored bottom-up.
  const size_t RowBytes = size_t(std::min<int64_t>(s->Stride, Dib.RowBytes()));
  for (int32_t y = 0; y < s->Height; ++y)
    std::memcpy(Dib.Row(y), s->Row(s->Height - 1 - y), RowBytes);
  WriteBmp(*Stream, Dib);
}

void TBitmap::LoadFromClipboardFormat(Word AFormat, HANDLE AData, HPALETTE APalette) {
  // Only CF_BITMAP with data is accepted.
  if (AFormat != CF_BITMAP || AData == nullptr) throw EInvalidGraphic(sUnknownClipboardFormat);
  const auto Source = static_cast<HBITMAP>(AData);
  std::shared_ptr<TSurface> Pixels = SurfaceOf(Source);
  if (!Pixels) throw EInvalidGraphic(sUnknownClipboardFormat);
  // The clipboard's handle and palette are copied, never owned; a source that is not a DIB section
  // marks the bitmap as device format.
  HBITMAP Copy = CopyToDib(*Pixels);
  HPALETTE Palette = APalette != nullptr ? CopyPalette(APalette) : nullptr;
  Adopt(Copy, Pixels->Layout, !gdi::IsDIBSection(Source), Pixels->Width, Pixels->Height, Palette);
}

// The format is always CF_BITMAP; an empty bitmap gives null data and palette. Otherwise both
// outputs are new copies owned by the caller.
void TBitmap::SaveToClipboardFormat(Word& AFormat, HANDLE& AData, HPALETTE& APalette) {
  AFormat = CF_BITMAP;
  AData = nullptr;
  APalette = nullptr;
  auto s = FHandle != nullptr ? SurfaceOf(FHandle) : nullptr;
  if (!s) return;
  AData = CopyToDib(*s);
  if (HPALETTE Palette = GetPalette()) APalette = CopyPalette(Palette);
}

}  // namespace plat
