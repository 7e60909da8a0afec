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
#include "platform/rtl/streams.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TBitmapCanvas, TCanvas, nullptr)
PLAT_IMPLEMENT_CLASS(TBitmap, TGraphic, &NewObject<TBitmap>)

using gdi::TPixelLayout;
using gdi::TSurface;

namespace {

std::shared_ptr<TSurface> SurfaceOf(HBITMAP Handle) { return gdi::BitmapSurface(Handle); }

TPixelLayout MonoLayout() { return TPixelLayout::Indexed(1, gdi::DefaultTable(1)); }

std::vector<uint32_t> PaletteTable(HPALETTE Palette, size_t Limit) {
  std::vector<uint32_t> table;
  UINT count = GetPaletteEntries(Palette, 0, 0, nullptr);
  if (count == 0) return table;
  std::vector<PALETTEENTRY> entries(count);
  count = GetPaletteEntries(Palette, 0, count, entries.data());
  for (UINT i = 0; i < count && table.size() < Limit; ++i)
    table.push_back((uint32_t(entries[i].peRed) << 16) | (uint32_t(entries[i].peGreen) << 8) |
                    entries[i].peBlue);
  return table;
}

HPALETTE PaletteFromTable(const std::vector<uint32_t>& Table) {
  std::vector<uint8_t> buffer(sizeof(LOGPALETTE) + Table.size() * sizeof(PALETTEENTRY));
  auto* log = reinterpret_cast<LOGPALETTE*>(buffer.data());
  log->palVersion = 0x300;
  log->palNumEntries = WORD(Table.size());
  for (size_t i = 0; i < Table.size(); ++i)
    log->palPalEntry[i] =
        PALETTEENTRY{BYTE(Table[i] >> 16), BYTE(Table[i] >> 8), BYTE(Table[i]), 0};
  return CreatePalette(log);
}

// A new bottom-up DIB section, zero-filled; raises EOutOfResources when it
// cannot be made.
HBITMAP CreateDib(Integer Width, Integer Height, const TPixelLayout& Layout) {
  struct {
    BITMAPINFOHEADER Header;
    RGBQUAD Colors[256];
  } info{};
  BITMAPINFOHEADER& h = info.Header;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = Width;
  h.biHeight = Height;
  h.biPlanes = 1;
  h.biBitCount = WORD(Layout.BitCount);
  h.biCompression = BI_RGB;
  if (Layout.IsIndexed()) {
    const std::vector<uint32_t>& table =
        Layout.Table.empty() ? gdi::DefaultTable(Layout.BitCount) : Layout.Table;
    const size_t n = std::min<size_t>(table.size(), size_t(1) << Layout.BitCount);
    h.biClrUsed = DWORD(n);
    for (size_t i = 0; i < n; ++i)
      info.Colors[i] = RGBQUAD{BYTE(table[i]), BYTE(table[i] >> 8), BYTE(table[i] >> 16), 0};
  } else if (!Layout.SameAs(TPixelLayout::Default(Layout.BitCount))) {
    h.biCompression = BI_BITFIELDS;
    const DWORD masks[3] = {Layout.Red.Mask, Layout.Green.Mask, Layout.Blue.Mask};
    std::memcpy(info.Colors, masks, sizeof masks);
  }
  HBITMAP result = nullptr;
  if (Width > 0 && Height > 0)
    result = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                              nullptr, nullptr, 0);
  if (result == nullptr) throw EOutOfResources(sOutOfResources);
  return result;
}

// A bottom-up DIB section with the pixels and format of any bitmap.
HBITMAP CopyToDib(const TSurface& Source) {
  HBITMAP copy = CreateDib(Source.Width, Source.Height, Source.Layout);
  auto target = SurfaceOf(copy);
  const size_t rowBytes = size_t(std::min(Source.Stride, target->Stride));
  for (int32_t y = 0; y < Source.Height; ++y) std::memcpy(target->Row(y), Source.Row(y), rowBytes);
  return copy;
}

void FillSurface(TSurface& S, uint32_t Raw) {
  std::vector<uint32_t> row(size_t(S.Width), Raw);
  for (int32_t y = 0; y < S.Height; ++y) gdi::WriteSpan(S, 0, y, S.Width, row.data());
}

// The standard tables with black first: black keeps index 0 and every
// other colour takes the nearest of the other entries, so that a picture
// converted to a palette format tells black from everything else.
bool BlackFirstTable(const TPixelLayout& L) {
  return (L.BitCount == 4 || L.BitCount == 8) && L.Table == gdi::DefaultTable(L.BitCount);
}

class TBlackFirstEncoder {
 public:
  explicit TBlackFirstEncoder(const std::vector<uint32_t>& Table) : table_(Table) {
    keys_.fill(kEmpty);
  }
  uint32_t operator()(uint32_t rgb) {
    if (rgb == 0) return 0;
    const size_t slot = (rgb * 2654435761u) >> 20 & (kSlots - 1);
    if (keys_[slot] == rgb) return values_[slot];
    uint32_t best = 1, bestDist = UINT32_MAX;
    for (size_t i = 1; i < table_.size(); ++i) {
      const int dr = int(table_[i] >> 16 & 0xFF) - int(rgb >> 16 & 0xFF);
      const int dg = int(table_[i] >> 8 & 0xFF) - int(rgb >> 8 & 0xFF);
      const int db = int(table_[i] & 0xFF) - int(rgb & 0xFF);
      const uint32_t d = uint32_t(dr * dr + dg * dg + db * db);
      if (d < bestDist) {
        bestDist = d;
        best = uint32_t(i);
      }
    }
    keys_[slot] = rgb;
    values_[slot] = best;
    return best;
  }

 private:
  static constexpr size_t kSlots = 4096;
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;
  const std::vector<uint32_t>& table_;
  std::array<uint32_t, kSlots> keys_;
  std::array<uint32_t, kSlots> values_{};
};

// Converts every pixel of Src into Dst (same size, another format).
void ConvertPixels(const TSurface& Src, TSurface& Dst) {
  const TPixelLayout& s = Src.Layout;
  const TPixelLayout& d = Dst.Layout;
  std::vector<uint32_t> row(static_cast<size_t>(Src.Width));
  const bool keepIndexes = s.IsIndexed() && d.IsIndexed() && d.BitCount >= s.BitCount &&
                           s.Table.size() <= d.Table.size() &&
                           std::equal(s.Table.begin(), s.Table.end(), d.Table.begin());
  if (keepIndexes) {
    for (int32_t y = 0; y < Src.Height; ++y) {
      gdi::ReadSpan(Src, 0, y, Src.Width, row.data());
      gdi::WriteSpan(Dst, 0, y, Src.Width, row.data());
    }
  } else if (BlackFirstTable(d)) {
    TBlackFirstEncoder encode(d.Table);
    for (int32_t y = 0; y < Src.Height; ++y) {
      gdi::ReadSpan(Src, 0, y, Src.Width, row.data());
      for (uint32_t& v : row) v = encode(s.Decode(v));
      gdi::WriteSpan(Dst, 0, y, Src.Width, row.data());
    }
  } else {
    gdi::TPixelConverter convert(s, d);
    for (int32_t y = 0; y < Src.Height; ++y) {
      gdi::ReadSpan(Src, 0, y, Src.Width, row.data());
      convert.Convert(row.data(), Src.Width);
      gdi::WriteSpan(Dst, 0, y, Src.Width, row.data());
    }
  }
}

}  // namespace

// ---- TBitmapCanvas ----

TBitmapCanvas::~TBitmapCanvas() { FreeContext(); }

void TBitmapCanvas::CreateHandle() {
  if (FBitmap == nullptr) return;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) throw EOutOfResources(sOutOfResources);
  FOldBitmap = nullptr;
  if (FBitmap->FHandle != nullptr) {
    FOldBitmap = SelectObject(dc, FBitmap->FHandle);
    // Selected in another device context: drawing here would land on the
    // stock bitmap and be lost.
    if (FOldBitmap == nullptr) {
      DeleteDC(dc);
      throw EInvalidGraphicOperation(sNoCanvasHandle);
    }
  }
  FOldPalette = nullptr;
  if (HPALETTE palette = FBitmap->GetPalette()) {
    FOldPalette = SelectPalette(dc, palette, 1);
    RealizePalette(dc);
  }
  SetHandle(dc);
}

void TBitmapCanvas::FreeContext() {
  if (!HandleAllocated()) return;
  Lock();
  HDC dc = FHandle;
  if (FOldBitmap != nullptr) SelectObject(dc, FOldBitmap);
  if (FOldPalette != nullptr) SelectPalette(dc, FOldPalette, 1);
  FOldBitmap = nullptr;
  FOldPalette = nullptr;
  SetHandle(nullptr);
  DeleteDC(dc);
  Unlock();
}

// ---- TBitmap ----

TBitmap::TBitmap() : FLayout(std::make_unique<TPixelLayout>(gdi::DisplayLayout())) {}

TBitmap::~TBitmap() {
  delete FCanvas;
  FCanvas = nullptr;
  if (FHandle != nullptr) DeleteObject(FHandle);
  if (FMaskHandle != nullptr) DeleteObject(FMaskHandle);
  if (FPalette != nullptr) DeleteObject(FPalette);
}

TPixelLayout TBitmap::CurrentLayout() const {
  if (FHandle != nullptr) {
    if (auto s = SurfaceOf(FHandle)) return s->Layout;
  }
  return *FLayout;
}

// The display's format; on a palette display the bitmap's palette is the
// colour table.
TPixelLayout TBitmap::DeviceLayout() {
  TPixelLayout layout = gdi::DisplayLayout();
  if (!layout.IsIndexed()) return layout;
  if (HPALETTE palette = GetPalette()) {
    std::vector<uint32_t> table = PaletteTable(palette, size_t(1) << layout.BitCount);
    if (!table.empty()) layout.Table = std::move(table);
  }
  return layout;
}

// The format new pixels of an empty bitmap take.
TPixelLayout TBitmap::NewPixelsLayout() {
  if (FDeviceFormat && !FLayout->IsMono()) return DeviceLayout();
  TPixelLayout layout = *FLayout;
  if (layout.IsIndexed() && !FDeviceFormat && FPalette != nullptr) {
    std::vector<uint32_t> table = PaletteTable(FPalette, size_t(1) << layout.BitCount);
    if (!table.empty()) layout.Table = std::move(table);
  }
  return layout;
}

// The palette format of BitCount bits: the bitmap's own colour table or
// palette when it fits, else the standard table.
TPixelLayout TBitmap::TableLayout(int BitCount) const {
  if (BitCount == 1) return MonoLayout();
  const TPixelLayout current = CurrentLayout();
  const size_t limit = size_t(1) << BitCount;
  if (current.IsIndexed() && current.Table.size() <= limit)
    return TPixelLayout::Indexed(BitCount, current.Table);
  if (FPalette != nullptr) {
    std::vector<uint32_t> table = PaletteTable(FPalette, limit);
    if (!table.empty() && (BitCount == 8 || GetPaletteEntries(FPalette, 0, 0, nullptr) <= limit))
      return TPixelLayout::Indexed(BitCount, std::move(table));
  }
  return TPixelLayout::Indexed(BitCount, gdi::DefaultTable(BitCount));
}

void TBitmap::FreeContext() {
  if (FCanvas != nullptr) FCanvas->FreeContext();
}

void TBitmap::DropMask() {
  if (FMaskHandle != nullptr) DeleteObject(FMaskHandle);
  FMaskHandle = nullptr;
  FMaskValid = false;
}

void TBitmap::Install(HBITMAP Value) {
  FreeContext();
  FMaskValid = false;
  if (FHandle != nullptr && MoveBitmapContents(FHandle, Value)) return;
  if (FHandle != nullptr) DeleteObject(FHandle);
  FHandle = Value;
}

void TBitmap::DropPixels() {
  FreeContext();
  if (FHandle != nullptr) {
    *FLayout = CurrentLayout();
    DeleteObject(FHandle);
  }
  FHandle = nullptr;
  DropMask();
}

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
  SetPaletteModified(GetPalette() != nullptr);
  Changed(this);
}

void TBitmap::ConvertTo(const TPixelLayout& Target) {
  if (FHandle == nullptr) {
    *FLayout = Target;
    return;
  }
  auto source = SurfaceOf(FHandle);
  if (!source || source->Layout.SameAs(Target)) {
    *FLayout = Target;
    return;
  }
  HBITMAP converted = CreateDib(FWidth, FHeight, Target);
  ConvertPixels(*source, *SurfaceOf(converted));
  Install(converted);
  *FLayout = Target;
}

void TBitmap::SetSize(Integer AWidth, Integer AHeight) {
  if (AWidth == FWidth && AHeight == FHeight) return;
  if (AWidth < 0 || AHeight < 0) throw EOutOfResources(sOutOfResources);
  if (AWidth == 0 || AHeight == 0) {
    DropPixels();
  } else {
    const TPixelLayout layout = FHandle != nullptr ? CurrentLayout() : NewPixelsLayout();
    HBITMAP resized = CreateDib(AWidth, AHeight, layout);
    auto target = SurfaceOf(resized);
    TColor fill = clWhite;
    if (FCanvas != nullptr && FCanvas->GetBrush()->GetStyle() == bsSolid)
      fill = ColorToRGB(FCanvas->GetBrush()->GetColor());
    FillSurface(*target, target->Layout.Encode(gdi::ColorRefToRgb(COLORREF(fill))));
    if (auto source = FHandle != nullptr ? SurfaceOf(FHandle) : nullptr) {
      const int32_t w = std::min(source->Width, AWidth);
      const int32_t h = std::min(source->Height, AHeight);
      std::vector<uint32_t> row(static_cast<size_t>(w));
      for (int32_t y = 0; y < h; ++y) {
        gdi::ReadSpan(*source, 0, y, w, row.data());
        gdi::WriteSpan(*target, 0, y, w, row.data());
      }
    }
    Install(resized);
    *FLayout = layout;
  }
  FWidth = AWidth;
  FHeight = AHeight;
  Changed(this);
}

HPALETTE TBitmap::GetPalette() {
  if (FHandle == nullptr) return FPalette;
  const TPixelLayout layout = CurrentLayout();
  if (!layout.IsIndexed()) return FPalette;
  if (FPalette != nullptr) {
    // A palette that was given stays while its entries lead the table.
    const std::vector<uint32_t> entries = PaletteTable(FPalette, layout.Table.size());
    if (!entries.empty() && std::equal(entries.begin(), entries.end(), layout.Table.begin()))
      return FPalette;
  }
  if (FPalette != nullptr) DeleteObject(FPalette);
  FPalette = PaletteFromTable(layout.Table);
  return FPalette;
}

void TBitmap::SetPalette(HPALETTE Value) {
  if (Value == FPalette) return;
  FreeContext();
  if (Value != nullptr && FHandle != nullptr) {
    auto surface = SurfaceOf(FHandle);
    if (surface && surface->Layout.IsIndexed()) {
      std::vector<uint32_t> table = PaletteTable(Value, size_t(1) << surface->Layout.BitCount);
      auto& current = surface->Layout.Table;
      if (table.size() < current.size())
        std::copy(current.begin() + std::ptrdiff_t(table.size()), current.end(),
                  std::back_inserter(table));
      current = std::move(table);
    }
  }
  if (FPalette != nullptr) DeleteObject(FPalette);
  FPalette = Value;
  SetPaletteModified(true);
  Changed(this);
}

HPALETTE TBitmap::ReleasePalette() {
  HPALETTE result = GetPalette();
  FreeContext();
  FPalette = nullptr;
  return result;
}

TPixelFormat TBitmap::GetPixelFormat() {
  if (FDeviceFormat) return pfDevice;
  const TPixelLayout layout = CurrentLayout();
  switch (layout.BitCount) {
    case 1:
      return pf1bit;
    case 4:
      return pf4bit;
    case 8:
      return pf8bit;
    case 16:
      if (layout.SameAs(TPixelLayout::TrueColor(16, 0x7C00, 0x03E0, 0x001F))) return pf15bit;
      if (layout.SameAs(TPixelLayout::TrueColor(16, 0xF800, 0x07E0, 0x001F))) return pf16bit;
      return pfCustom;
    case 24:
      return pf24bit;
    case 32:
      return layout.SameAs(TPixelLayout::Default(32)) ? pf32bit : pfCustom;
    default:
      return pfCustom;
  }
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
  TPixelLayout target;
  switch (Value) {
    case pfDevice:
      target = DeviceLayout();
      break;
    case pf1bit:
      target = MonoLayout();
      break;
    case pf4bit:
      target = TableLayout(4);
      break;
    case pf8bit:
      target = TableLayout(8);
      break;
    case pf15bit:
      target = TPixelLayout::TrueColor(16, 0x7C00, 0x03E0, 0x001F);
      break;
    case pf16bit:
      target = TPixelLayout::TrueColor(16, 0xF800, 0x07E0, 0x001F);
      break;
    case pf24bit:
      target = TPixelLayout::Default(24);
      break;
    case pf32bit:
      target = TPixelLayout::Default(32);
      break;
    default:
      throw EInvalidGraphic(sInvalidPixelFormat);
  }
  if (Value == GetPixelFormat() && (Value != pfDevice || CurrentLayout().SameAs(target))) return;
  ConvertTo(target);
  FDeviceFormat = Value == pfDevice;
  Changed(this);
}

void TBitmap::SetHandleType(TBitmapHandleType Value) {
  if (Value == GetHandleType()) return;
  if (Value == bmDDB && !GetMonochrome()) ConvertTo(DeviceLayout());
  FDeviceFormat = Value == bmDDB;
  Changed(this);
}

bool TBitmap::GetMonochrome() { return CurrentLayout().IsMono(); }

void TBitmap::SetMonochrome(bool Value) {
  if (Value == GetMonochrome()) return;
  ConvertTo(Value ? MonoLayout() : DeviceLayout());
  FDeviceFormat = true;
  Changed(this);
}

void TBitmap::SetHandle(HBITMAP Value) {
  if (Value == FHandle) return;
  std::shared_ptr<TSurface> surface;
  bool dib = false;
  if (Value != nullptr) {
    std::shared_ptr<TSurface> Current = SurfaceOf(Value);
    if (!Current) throw EInvalidGraphic(sInvalidBitmap);
    dib = gdi::IsDIBSection(Value);
    if (!dib || Current->TopDown) {
      // Rows become one bottom-up block under the same handle.
      HBITMAP copy = CopyToDib(*Current);
      if (!MoveBitmapContents(Value, copy)) {
        DeleteObject(copy);
        throw EInvalidGraphicOperation(sBitmapInUse);
      }
    }
    surface = SurfaceOf(Value);
  }
  FreeContext();
  DropMask();
  if (FHandle != nullptr) DeleteObject(FHandle);
  FHandle = Value;
  if (surface) {
    *FLayout = surface->Layout;
    FWidth = surface->Width;
    FHeight = surface->Height;
    FDeviceFormat = !dib;
  } else {
    FWidth = FHeight = 0;
  }
  SetPaletteModified(GetPalette() != nullptr);
  Changed(this);
}

HBITMAP TBitmap::ReleaseHandle() {
  FreeContext();
  HBITMAP result = FHandle;
  if (result != nullptr) *FLayout = CurrentLayout();
  FHandle = nullptr;
  FWidth = FHeight = 0;
  DropMask();
  return result;
}

TColor TBitmap::GetTransparentColor() {
  if (FTransparentColor != clDefault) return ColorToRGB(FTransparentColor);
  if (GetEmpty()) return clNone;
  if (GetMonochrome()) return clWhite;
  auto s = SurfaceOf(FHandle);
  if (!s) return clNone;
  uint32_t raw = 0;
  gdi::ReadSpan(*s, 0, s->Height - 1, 1, &raw);
  return TColor(gdi::RgbToColorRef(s->Layout.Decode(raw)));
}

void TBitmap::SetTransparentColor(TColor Value) {
  if (Value == FTransparentColor) return;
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

HBITMAP TBitmap::GetMaskHandle() {
  auto pixels = FHandle != nullptr ? SurfaceOf(FHandle) : nullptr;
  if (!pixels) return nullptr;
  const int32_t w = pixels->Width, h = pixels->Height;
  auto mask = FMaskHandle != nullptr ? SurfaceOf(FMaskHandle) : nullptr;
  const bool fits = mask && mask->Layout.IsMono() && mask->Width == w && mask->Height == h;
  if (fits && FMaskValid) return FMaskHandle;
  if (!fits) {
    // Made anew when missing, or when someone reshaped the one given out.
    DropMask();
    FMaskHandle = CreateDib(w, h, MonoLayout());
    mask = SurfaceOf(FMaskHandle);
  }
  const TPixelLayout& layout = pixels->Layout;
  uint32_t key = gdi::ColorRefToRgb(COLORREF(GetTransparentColor()) & 0xFFFFFF);
  if (!layout.IsIndexed()) key = layout.Decode(layout.Encode(key));
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    gdi::ReadSpan(*pixels, 0, y, w, row.data());
    for (uint32_t& v : row) v = layout.Decode(v) == key ? 1 : 0;
    gdi::WriteSpan(*mask, 0, y, w, row.data());
  }
  FMaskValid = true;
  return FMaskHandle;
}

HBITMAP TBitmap::ReleaseMaskHandle() {
  HBITMAP result = GetMaskHandle();
  FMaskHandle = nullptr;
  FMaskValid = false;
  return result;
}

void* TBitmap::GetScanLine(Integer Row) {
  auto s = FHandle != nullptr ? SurfaceOf(FHandle) : nullptr;
  if (!s || Row < 0 || Row >= s->Height) throw EInvalidGraphicOperation(sScanLine);
  return s->Row(Row);
}

TCanvas* TBitmap::GetCanvas() {
  // Two threads asking first at once must share one canvas.
  static std::mutex CanvasCreation;
  std::lock_guard<std::mutex> Guard(CanvasCreation);
  if (FCanvas == nullptr) {
    FCanvas = new TBitmapCanvas(this);
    FCanvas->OnChange = [this](TObject*) { Changed(this); };
  }
  return FCanvas;
}

void TBitmap::Changed(TObject* Sender) {
  FMaskValid = false;
  TGraphic::Changed(Sender);
}

void TBitmap::Draw(TCanvas* ACanvas, const TRect& Rect) {
  if (GetEmpty()) return;
  TCanvas* own = GetCanvas();
  own->Lock();
  try {
    ACanvas->RequiredState(csAllValid);
    HDC dest = ACanvas->FHandle;
    HPALETTE oldPalette = nullptr;
    HPALETTE palette = GetPalette();
    if (palette != nullptr) {
      oldPalette = SelectPalette(dest, palette, 1);
      RealizePalette(dest);
    }
    own->RequiredState(csAllValid);
    HDC src = own->FHandle;
    if (GetTransparent()) {
      HBITMAP mask = GetMaskHandle();
      HDC maskDC = CreateCompatibleDC(nullptr);
      HGDIOBJ oldMask = SelectObject(maskDC, mask);
      TransparentStretchBlt(dest, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), src, 0, 0,
                            FWidth, FHeight, maskDC, 0, 0);
      SelectObject(maskDC, oldMask);
      DeleteDC(maskDC);
    } else {
      StretchBlt(dest, Rect.Left, Rect.Top, Rect.Width(), Rect.Height(), src, 0, 0, FWidth, FHeight,
                 DWORD(ACanvas->GetCopyMode()));
    }
    if (oldPalette != nullptr) SelectPalette(dest, oldPalette, 1);
  } catch (...) {
    own->Unlock();
    throw;
  }
  own->Unlock();
}

void TBitmap::Assign(TPersistent* Source) {
  if (Source == this) return;
  if (Source != nullptr && !Is<TBitmap>(Source)) {
    inherited::Assign(Source);
    return;
  }
  auto* bitmap = static_cast<TBitmap*>(Source);
  HBITMAP copy = nullptr;
  if (bitmap != nullptr && bitmap->FHandle != nullptr) {
    if (auto s = SurfaceOf(bitmap->FHandle)) copy = CopyToDib(*s);
  }
  HPALETTE palette = nullptr;
  if (bitmap != nullptr && bitmap->FPalette != nullptr) palette = CopyPalette(bitmap->FPalette);

  if (bitmap == nullptr) {
    Adopt(nullptr, gdi::DisplayLayout(), true, 0, 0, nullptr);
    return;
  }
  FTransparent = bitmap->FTransparent;
  FTransparentColor = bitmap->FTransparentColor;
  FTransparentMode = bitmap->FTransparentMode;
  Adopt(copy, bitmap->CurrentLayout(), bitmap->FDeviceFormat, bitmap->FWidth, bitmap->FHeight,
        palette);
}

void TBitmap::LoadFromStream(TStream* Stream) {
  if (Stream->GetSize() - Stream->GetPosition() <= 0) {
    DropPixels();
    FWidth = FHeight = 0;
    Changed(this);
    return;
  }
  TDibImage dib = ReadBmp(*Stream);
  TPixelLayout layout;
  const int bits = dib.BitCount();
  if (bits <= 8) {
    std::vector<uint32_t> table;
    for (const RGBQUAD& q : dib.Colors)
      table.push_back((uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue);
    if (table.empty()) table = gdi::DefaultTable(bits);
    layout = TPixelLayout::Indexed(bits, std::move(table));
  } else if (dib.Masks[0] != 0) {
    layout = TPixelLayout::TrueColor(bits, dib.Masks[0], dib.Masks[1], dib.Masks[2]);
  } else {
    layout = TPixelLayout::Default(bits);
  }
  HBITMAP loaded = nullptr;
  if (dib.Width() > 0 && dib.Height() > 0) {
    loaded = CreateDib(dib.Width(), dib.Height(), layout);
    auto s = SurfaceOf(loaded);
    const size_t rowBytes = size_t(std::min<int64_t>(s->Stride, dib.RowBytes()));
    for (int32_t y = 0; y < dib.Height(); ++y)
      std::memcpy(s->Row(s->Height - 1 - y), dib.Row(y), rowBytes);
  }
  // Nothing of the bitmap changes before the image is read completely.
  Adopt(loaded, layout, false, dib.Width(), dib.Height(), nullptr);
}

void TBitmap::SaveToStream(TStream* Stream) {
  auto s = FHandle != nullptr ? SurfaceOf(FHandle) : nullptr;
  if (!s) return;
  const TPixelLayout& layout = s->Layout;
  TDibImage dib = MakeDibImage(s->Width, s->Height, layout.BitCount);
  if (layout.IsIndexed()) {
    for (uint32_t c : layout.Table)
      dib.Colors.push_back(RGBQUAD{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0});
    dib.Header.biClrUsed = DWORD(dib.Colors.size());
  } else if (layout.BitCount != 24) {
    dib.Masks[0] = layout.Red.Mask;
    dib.Masks[1] = layout.Green.Mask;
    dib.Masks[2] = layout.Blue.Mask;
  }
  const size_t rowBytes = size_t(std::min<int64_t>(s->Stride, dib.RowBytes()));
  for (int32_t y = 0; y < s->Height; ++y)
    std::memcpy(dib.Row(y), s->Row(s->Height - 1 - y), rowBytes);
  WriteBmp(*Stream, dib);
}

void TBitmap::LoadFromClipboardFormat(Word AFormat, HANDLE AData, HPALETTE APalette) {
  if (AFormat != CF_BITMAP || AData == nullptr) throw EInvalidGraphic(sUnknownClipboardFormat);
  const auto Source = static_cast<HBITMAP>(AData);
  std::shared_ptr<TSurface> Pixels = SurfaceOf(Source);
  if (!Pixels) throw EInvalidGraphic(sUnknownClipboardFormat);
  HBITMAP copy = CopyToDib(*Pixels);
  HPALETTE palette = APalette != nullptr ? CopyPalette(APalette) : nullptr;
  Adopt(copy, Pixels->Layout, !gdi::IsDIBSection(Source), Pixels->Width, Pixels->Height, palette);
}

void TBitmap::SaveToClipboardFormat(Word& AFormat, HANDLE& AData, HPALETTE& APalette) {
  AFormat = CF_BITMAP;
  AData = nullptr;
  APalette = nullptr;
  auto s = FHandle != nullptr ? SurfaceOf(FHandle) : nullptr;
  if (!s) return;
  AData = CopyToDib(*s);
  if (HPALETTE palette = GetPalette()) APalette = CopyPalette(palette);
}

}  // namespace plat
