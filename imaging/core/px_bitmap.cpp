#include "imaging/core/px_bitmap.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "imaging/core/imaging_core_messages.h"
#include "imaging/core/px_arith.h"
#include "imaging/core/px_memory_mapped.h"
#include "imaging/core/px_utils.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/memory.h"
#include "platform/rtl/memstatus.h"

namespace imaging {

PLAT_IMPLEMENT_CLASS(TPxBaseBitmap, TObject, nullptr)
PLAT_IMPLEMENT_CLASS(TPxBitmap, TPxBaseBitmap, NewObject<TPxBitmap>)

namespace {

constexpr uint64_t DefaultMemoryThreshold = 33554432;
// Rows of a file-stored image are reached through a window of up to this
// size, so that walking the rows neither maps once per row nor faults the
// pages in again on every pass; a 64-bit address space has room for it.
constexpr uint64_t ViewWindow = uint64_t(64) << 20;

uint64_t InitialMemoryThreshold() {
  uint64_t available = AvailablePhysicalMemory();
  return available ? available / 2 : DefaultMemoryThreshold;
}

TPixelFormat PlatformFormat(TPxPixelKind Kind) {
  switch (Kind) {
    case pxpk1Bit: return pf1bit;
    case pxpk24RGB: return pf24bit;
    default: return pf8bit;
  }
}

void CopyHighBytes(Byte* Dest, const Byte* Source, Integer Width) {
  for (Integer x = 0; x < Width; ++x) Dest[x] = Source[2 * x + 1];
}

}  // namespace

TPxBitmap::TPxBitmap()
    : FStorage(std::make_unique<TPxMemoryMapped>()), FMemoryThreshold(InitialMemoryThreshold()) {}

std::unique_ptr<TPxBitmap> TPxBitmap::CreateAsAlpha(Integer Width, Integer Height,
                                                    TPxStorageKind Location,
                                                    uint64_t MemoryThreshold) {
  auto alpha = std::make_unique<TPxBitmap>();
  alpha->FIsAlpha = true;
  if (MemoryThreshold) alpha->FMemoryThreshold = MemoryThreshold;
  alpha->FLocation = Location == iskPlatformBitmap ? iskMemory : Location;
  alpha->Allocate(Width, Height, pxpk8Gray);
  alpha->Fill(255);
  return alpha;
}

TPxBitmap::~TPxBitmap() { FreeImage(); }

Byte* TPxBitmap::GetScanline(Integer Row) {
  assert(Row >= 0 && Row < FHeight);
  switch (FLocation) {
    case iskMemory:
      return FMemory ? FMemory + size_t(FHeight - 1 - Row) * size_t(FRowLength) : nullptr;
    case iskTempFile: {
      uint64_t offset = uint64_t(Row) * uint64_t(FRowLength);
      if (FRowView && offset >= FViewStart && offset + FRowLength <= FViewStart + FViewLength)
        return FRowView + (offset - FViewStart);
      if (!FStorage->IsOpen()) return nullptr;
      if (FRowView) FStorage->UnmapView(FRowView);
      FRowView = nullptr;
      uint64_t start = offset & ~(TMappedFile::ViewAlignment - 1);
      uint64_t length = std::max(offset - start + uint64_t(FRowLength),
                                 std::min(ViewWindow, FStorage->GetSize() - start));
      auto* view = static_cast<Byte*>(FStorage->MapView(start, static_cast<uint32_t>(length)));
      if (!view) throw EOutOfMemory(sCannotMapImageRow);
      FRowView = view;
      FViewStart = start;
      FViewLength = length;
      return view + (offset - start);
    }
    case iskPlatformBitmap:
      return size_t(Row) < FScanlineTable.size() ? FScanlineTable[size_t(Row)] : nullptr;
  }
  return nullptr;
}

void TPxBitmap::ReleaseStorage(bool KeepPlatformBitmap) {
  FAlphaChannel.reset();
  FPalette.clear();
  FPalette.shrink_to_fit();
  FRowView = nullptr;
  FStorage->Close();
  FreeMem(FMemory);
  FMemory = nullptr;
  if (!KeepPlatformBitmap) {
    if (!FExternalBitmap) delete FPlatformBitmap;
    FPlatformBitmap = nullptr;
    FExternalBitmap = false;
  }
  FScanlineTable.clear();
  FWidth = FHeight = FBitCount = FRowLength = 0;
  FFull = false;
}

void TPxBitmap::FreeImage() { ReleaseStorage(false); }

void TPxBitmap::Allocate(Integer Width, Integer Height, TPxPixelKind PixelFormat) {
  // An attached platform bitmap stays and is reshaped.
  ReleaseStorage(FExternalBitmap);
  AllocateStorage(Width, Height, PixelFormat);
}

void TPxBitmap::AllocateStorage(Integer Width, Integer Height, TPxPixelKind Kind) {
  FWidth = Width;
  FHeight = Height;
  FPixelFormat = Kind;
  FFull = false;
  if (Width <= 0 || Height <= 0 || Kind == pxpkNone) return;
  try {
    Integer bits = PxPixelKindBits[Kind];
    int64_t rowLength = BitmapRowLength(Width, bits);
    if (rowLength > INT32_MAX) throw EOutOfMemory(sImageTooLarge);
    uint64_t size = uint64_t(rowLength) * uint64_t(Height);
    if (Kind == pxpk8Palette) SetLength(FPalette, 256);
    FBitCount = bits;
    FRowLength = static_cast<Integer>(rowLength);
    if (FLocation == iskTempFile && size < FMemoryThreshold)
      FLocation = iskMemory;
    else if (FLocation == iskMemory && size > FMemoryThreshold)
      FLocation = iskTempFile;
    if (FLocation == iskTempFile && !FStorage->CreateMappedFile("", size)) FLocation = iskMemory;
    if (FLocation == iskMemory) {
      FMemory = static_cast<Byte*>(GetMem(static_cast<int64_t>(AllocSize(rowLength, Height))));
    } else if (FLocation == iskPlatformBitmap) {
      if (!FPlatformBitmap) FPlatformBitmap = new TBitmap();
      ShapePlatformBitmap();
    }
  } catch (...) {
    // Never half-built: fields that claim a size always have storage.
    ReleaseStorage(FExternalBitmap);
    throw;
  }
}

void TPxBitmap::ShapePlatformBitmap() {
  // A platform bitmap holds no 16-bit grey.
  if (FPixelFormat == pxpk16Gray) {
    FPixelFormat = pxpk8Gray;
    FBitCount = 8;
    FRowLength = static_cast<Integer>(BitmapRowLength(FWidth, 8));
  }
  TBitmap* bitmap = FPlatformBitmap;
  TPixelFormat format = PlatformFormat(FPixelFormat);
  if (bitmap->GetPixelFormat() != format) {
    // Shrunk first, so that the format change converts no old pixels.
    if (!bitmap->GetEmpty()) bitmap->SetSize(1, 1);
    bitmap->SetPixelFormat(format);
  }
  bitmap->SetSize(FWidth, FHeight);
  if (FPixelFormat == pxpk8Gray) {
    TPxRGBTriple grey[256];
    for (int i = 0; i < 256; ++i) grey[i] = MakeRGB(Byte(i), Byte(i), Byte(i));
    SetTBitmapPalette(bitmap, grey, 256);
  }
  BuildScanlineTable();
}

void TPxBitmap::BuildScanlineTable() {
  FScanlineTable.clear();
  if (!FPlatformBitmap || FPlatformBitmap->GetEmpty()) return;
  Integer h = FPlatformBitmap->GetHeight();
  SetLength(FScanlineTable, h);
  for (Integer y = 0; y < h; ++y)
    FScanlineTable[size_t(y)] = static_cast<Byte*>(FPlatformBitmap->GetScanLine(y));
}

void TPxBitmap::MoveContentsTo(TPxBitmap* Dest) {
  if (Dest == this) return;
  Dest->FreeImage();
  Dest->FStorage = std::move(FStorage);
  FStorage = std::make_unique<TPxMemoryMapped>();
  Dest->FWidth = std::exchange(FWidth, 0);
  Dest->FHeight = std::exchange(FHeight, 0);
  Dest->FBitCount = std::exchange(FBitCount, 0);
  Dest->FRowView = std::exchange(FRowView, nullptr);
  Dest->FViewStart = FViewStart;
  Dest->FViewLength = FViewLength;
  Dest->FRowLength = std::exchange(FRowLength, 0);
  Dest->FPixelFormat = std::exchange(FPixelFormat, pxpkNone);
  Dest->FPalette = std::move(FPalette);
  FPalette.clear();
  Dest->FAlphaChannel = std::move(FAlphaChannel);
  Dest->FIsAlpha = FIsAlpha;
  Dest->FMemory = std::exchange(FMemory, nullptr);
  Dest->FPlatformBitmap = std::exchange(FPlatformBitmap, nullptr);
  Dest->FScanlineTable = std::move(FScanlineTable);
  FScanlineTable.clear();
  Dest->FLocation = FLocation;
  Dest->FFull = std::exchange(FFull, false);
  Dest->FExternalBitmap = std::exchange(FExternalBitmap, false);
  Dest->FBWDitherMethod = FBWDitherMethod;
}

TPxBitmap* TPxBitmap::GetAlphaChannel() {
  if (FIsAlpha) return nullptr;
  if (!FAlphaChannel) FAlphaChannel = CreateAsAlpha(FWidth, FHeight, FLocation, FMemoryThreshold);
  return FAlphaChannel.get();
}

void TPxBitmap::FreeAlphaChannel() {
  if (!FIsAlpha) FAlphaChannel.reset();
}

void TPxBitmap::Assign(TObject* Source) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(Source)) {
    AssignTBitmap(bitmap);
    return;
  }
  auto* source = dynamic_cast<TPxBitmap*>(Source);
  if (!source || source == this) return;
  AssignPixels(source, true);
  FFull = source->FFull;
  FBWDitherMethod = source->FBWDitherMethod;
}

void TPxBitmap::AssignWithoutAlpha(TPxBitmap* Source) {
  if (!Source || Source == this) return;
  AssignPixels(Source, false);
  FFull = false;
}

void TPxBitmap::AssignPixels(TPxBitmap* Source, bool WithAlpha) {
  std::unique_ptr<TPxBitmap> ownAlpha = std::move(FAlphaChannel);
  ReleaseStorage(FExternalBitmap);
  AllocateStorage(Source->FWidth, Source->FHeight, Source->FPixelFormat);
  if (FWidth > 0 && FHeight > 0 && FPixelFormat != pxpkNone) {
    if (FLocation == iskTempFile && Source->FLocation == iskTempFile &&
        Source->FStorage->IsOpen()) {
      Source->FStorage->CopyTo(FStorage.get(), 0, uint64_t(FRowLength) * uint64_t(FHeight));
    } else {
      bool highBytes = Source->FPixelFormat == pxpk16Gray && FPixelFormat == pxpk8Gray;
      for (Integer y = 0; y < FHeight; ++y) {
        const Byte* src = Source->GetScanline(y);
        Byte* dst = GetScanline(y);
        if (highBytes)
          CopyHighBytes(dst, src, FWidth);
        else
          std::memcpy(dst, src, size_t(FRowLength));
      }
    }
  }
  if (!FIsAlpha) {
    if (WithAlpha) {
      if (Source->FAlphaChannel) {
        FAlphaChannel = CreateAsAlpha(0, 0, FLocation, FMemoryThreshold);
        FAlphaChannel->Assign(Source->FAlphaChannel.get());
      }
    } else if (ownAlpha && ownAlpha->FWidth == FWidth && ownAlpha->FHeight == FHeight) {
      FAlphaChannel = std::move(ownAlpha);
    }
  }
  if (!FPalette.empty() && Source->FPalette.size() == FPalette.size()) FPalette = Source->FPalette;
  SyncTBitmapPalette();
}

void TPxBitmap::SetWidth(Integer NewWidth) {
  if (NewWidth == FWidth) return;
  if (FAlphaChannel) FAlphaChannel->SetWidth(NewWidth);
  ResizeImage(NewWidth, FHeight, 0, 0, 0);
}

void TPxBitmap::SetHeight(Integer NewHeight) {
  if (NewHeight == FHeight) return;
  if (FAlphaChannel) FAlphaChannel->SetHeight(NewHeight);
  ResizeImage(FWidth, NewHeight, 0, 0, 0);
}

void TPxBitmap::Resize(Integer NewWidth, Integer NewHeight, Integer FillValue,
                       Integer AlphaFillValue, Byte HorizAlign, Byte VertAlign) {
  if (FAlphaChannel)
    FAlphaChannel->ResizeImage(NewWidth, NewHeight, AlphaFillValue, HorizAlign, VertAlign);
  ResizeImage(NewWidth, NewHeight, FillValue, HorizAlign, VertAlign);
}

void TPxBitmap::ResizeImage(Integer NewWidth, Integer NewHeight, Integer FillValue,
                            Byte HorizAlign, Byte VertAlign) {
  if (NewWidth == FWidth && NewHeight == FHeight) return;
  if (FPixelFormat == pxpkNone) {
    FWidth = NewWidth;
    FHeight = NewHeight;
    return;
  }
  // Per axis: where the kept part starts in the old and the new image.
  auto place = [](Integer Old, Integer New, Byte Align, Integer& Src, Integer& Dst,
                  Integer& Count) {
    Old = std::max(Old, 0);
    New = std::max(New, 0);
    Integer shift = Align == 1 ? (std::max(Old, New) - std::min(Old, New)) / 2
                    : Align == 2 ? std::max(Old, New) - std::min(Old, New)
                                 : 0;
    Count = std::min(Old, New);
    Src = New < Old ? shift : 0;
    Dst = New < Old ? 0 : shift;
  };
  Integer sx, dx, cx, sy, dy, cy;
  place(FWidth, NewWidth, HorizAlign, sx, dx, cx);
  place(FHeight, NewHeight, VertAlign, sy, dy, cy);

  TPxBitmap kept;
  kept.FMemoryThreshold = FMemoryThreshold;
  if (cx > 0 && cy > 0) {
    kept.Allocate(cx, cy, FPixelFormat);
    CopyRectangleTo(&kept, sx, sy, 0, 0, cx, cy);
  }
  std::vector<TPxRGBTriple> palette = FPalette;
  std::unique_ptr<TPxBitmap> alpha = std::move(FAlphaChannel);
  ReleaseStorage(FExternalBitmap);
  AllocateStorage(NewWidth, NewHeight, FPixelFormat);
  if (!FPalette.empty() && palette.size() == FPalette.size()) FPalette = std::move(palette);
  SyncTBitmapPalette();
  if (FWidth > 0 && FHeight > 0) {
    FillRect(0, 0, FWidth - 1, FHeight - 1, FillValue);
    kept.CopyRectangleTo(this, 0, 0, dx, dy, cx, cy);
  }
  FAlphaChannel = std::move(alpha);
}

void TPxBitmap::Fill(Integer Value) {
  if (FPixelFormat == pxpkNone) return;
  switch (FPixelFormat) {
    case pxpk1Bit: {
      Byte b = Value > 0 ? 255 : static_cast<Byte>(Value);
      for (Integer y = 0; y < FHeight; ++y) std::memset(GetScanline(y), b, size_t(FRowLength));
      FFull = Value != 0;
      break;
    }
    case pxpk8Palette:
    case pxpk8Gray:
      for (Integer y = 0; y < FHeight; ++y)
        std::memset(GetScanline(y), static_cast<Byte>(Value), size_t(FRowLength));
      FFull = Value == 255;
      break;
    case pxpk16Gray: {
      Word w = static_cast<Word>(Value);
      Byte bytes[2] = {static_cast<Byte>(w), static_cast<Byte>(w >> 8)};
      for (Integer y = 0; y < FHeight; ++y) {
        Byte* row = GetScanline(y);
        for (Integer x = 0; x < FWidth; ++x) std::memcpy(row + 2 * x, bytes, 2);
      }
      FFull = Value == 65535;
      break;
    }
    case pxpk24RGB: {
      TPxRGBTriple c = TColorToRGB(Value);
      for (Integer y = 0; y < FHeight; ++y) {
        auto* row = reinterpret_cast<TPxRGBTriple*>(GetScanline(y));
        std::fill(row, row + FWidth, c);
      }
      FFull = c.Red == 255 && c.Green == 255 && c.Blue == 255;
      break;
    }
    default:
      break;
  }
}

void TPxBitmap::FillRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer Value) {
  // Clipped, so that a stray rectangle cannot write outside the rows.
  X1 = std::max(X1, 0);
  Y1 = std::max(Y1, 0);
  X2 = std::min(X2, FWidth - 1);
  Y2 = std::min(Y2, FHeight - 1);
  if (X1 > X2 || Y1 > Y2) return;
  TPxRGBTriple c{};
  if (FPixelFormat == pxpk24RGB) c = TColorToRGB(Value);
  for (Integer y = Y1; y <= Y2; ++y) {
    Byte* row = GetScanline(y);
    switch (FPixelFormat) {
      case pxpk1Bit:
        for (Integer x = X1; x <= X2; ++x) SetRowBit(row, x, Value != 0);
        break;
      case pxpk8Palette:
      case pxpk8Gray:
        std::memset(row + X1, static_cast<Byte>(Value), size_t(X2 - X1 + 1));
        break;
      case pxpk16Gray:
        for (Integer x = X1; x <= X2; ++x) {
          row[2 * x] = static_cast<Byte>(Value);
          row[2 * x + 1] = static_cast<Byte>(Value >> 8);
        }
        break;
      case pxpk24RGB: {
        auto* p = reinterpret_cast<TPxRGBTriple*>(row);
        std::fill(p + X1, p + X2 + 1, c);
        break;
      }
      default:
        return;
    }
  }
}

void TPxBitmap::CopyRectangleTo(TPxBitmap* Dest, Integer SrcX, Integer SrcY, Integer DstX,
                                Integer DstY, Integer Width, Integer Height) {
  if (!Dest || Dest->FPixelFormat != FPixelFormat || FPixelFormat == pxpkNone) return;
  if (FWidth <= 0 || FHeight <= 0 || Dest->FWidth <= 0 || Dest->FHeight <= 0) return;
  int64_t sx = SrcX, sy = SrcY, dx = DstX, dy = DstY, w = Width, h = Height;
  if (dx < 0) {
    sx -= dx;
    w += dx;
  }
  if (dy < 0) {
    sy -= dy;
    h += dy;
  }
  dx = std::clamp<int64_t>(dx, 0, Dest->FWidth - 1);
  dy = std::clamp<int64_t>(dy, 0, Dest->FHeight - 1);
  sx = std::clamp<int64_t>(sx, 0, FWidth - 1);
  sy = std::clamp<int64_t>(sy, 0, FHeight - 1);
  w = std::min({w, FWidth - sx, Dest->FWidth - dx});
  h = std::min({h, FHeight - sy, Dest->FHeight - dy});
  if (w <= 0 || h <= 0) return;
  // One bitmap has one row view: a copy within it goes through a buffer.
  std::vector<Byte> buffer;
  if (Dest == this) SetLength(buffer, FRowLength);
  size_t bpp = size_t(FBitCount / 8);
  for (int64_t y = 0; y < h; ++y) {
    const Byte* src = GetScanline(static_cast<Integer>(sy + y));
    if (Dest == this) src = static_cast<const Byte*>(std::memcpy(buffer.data(), src, buffer.size()));
    Byte* dst = Dest->GetScanline(static_cast<Integer>(dy + y));
    if (FPixelFormat == pxpk1Bit)
      CopyBitRange(dst, src, static_cast<Integer>(dx), FRowLength, static_cast<Integer>(w),
                   static_cast<Integer>(sx));
    else
      std::memmove(dst + dx * bpp, src + sx * bpp, size_t(w) * bpp);
  }
}

void TPxBitmap::MoveRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer DstX,
                         Integer DstY, Integer FillValue) {
  Integer w = X2 - X1 + 1, h = Y2 - Y1 + 1;
  if (w <= 0 || h <= 0) return;
  TPxBitmap part;
  part.FMemoryThreshold = FMemoryThreshold;
  part.Allocate(w, h, FPixelFormat);
  CopyRectangleTo(&part, X1, Y1, 0, 0, w, h);
  FillRect(X1, Y1, X2, Y2, FillValue);
  part.CopyRectangleTo(this, 0, 0, DstX, DstY, w, h);
}

void TPxBitmap::SetLocation(TPxStorageKind Kind) {
  if (Kind == FLocation) return;
  TPxStorageKind oldLocation = FLocation;
  // The alpha channel has storage of its own and stays with the image.
  std::unique_ptr<TPxBitmap> alpha = std::move(FAlphaChannel);
  TPxBitmap old;
  MoveContentsTo(&old);
  FLocation = Kind;
  try {
    AllocateStorage(old.FWidth, old.FHeight, old.FPixelFormat);
  } catch (...) {
    FLocation = oldLocation;
    old.MoveContentsTo(this);
    FAlphaChannel = std::move(alpha);
    throw;
  }
  if (FWidth > 0 && FHeight > 0 && FPixelFormat != pxpkNone) {
    bool highBytes = old.FPixelFormat == pxpk16Gray && FPixelFormat == pxpk8Gray;
    for (Integer y = 0; y < FHeight; ++y) {
      const Byte* src = old.GetScanline(y);
      Byte* dst = GetScanline(y);
      if (highBytes)
        CopyHighBytes(dst, src, FWidth);
      else
        std::memcpy(dst, src, size_t(FRowLength));
    }
  }
  if (!FPalette.empty() && old.FPalette.size() == FPalette.size()) FPalette = old.FPalette;
  SyncTBitmapPalette();
  FAlphaChannel = std::move(alpha);
  FFull = false;
}

TCanvas* TPxBitmap::GetCanvas() {
  if (FLocation != iskPlatformBitmap) SetLocation(iskPlatformBitmap);
  if (!FPlatformBitmap) {
    FPlatformBitmap = new TBitmap();
    FExternalBitmap = false;
  }
  return FPlatformBitmap->GetCanvas();
}

void TPxBitmap::AttachTBitmap(TBitmap* Bitmap, bool FreeFirst) {
  // Whatever held the old pixels is released, except a bitmap attached
  // again.
  bool same = Bitmap && Bitmap == FPlatformBitmap;
  std::unique_ptr<TPxBitmap> alpha = std::move(FAlphaChannel);
  ReleaseStorage(same);
  if (!Bitmap) return;
  TPixelFormat format = Bitmap->GetPixelFormat();
  if (format != pf1bit && format != pf8bit && format != pf24bit) {
    // Rows of other formats cannot be described by a pixel kind.
    Bitmap->SetPixelFormat(pf24bit);
    format = pf24bit;
  }
  if (!same) FExternalBitmap = true;
  FPlatformBitmap = Bitmap;
  FLocation = iskPlatformBitmap;
  FRowView = nullptr;
  FWidth = Bitmap->GetWidth();
  FHeight = Bitmap->GetHeight();
  FPixelFormat = format == pf1bit ? pxpk1Bit : format == pf8bit ? pxpk8Palette : pxpk24RGB;
  FBitCount = PxPixelKindBits[FPixelFormat];
  FRowLength = static_cast<Integer>(BitmapRowLength(FWidth, FBitCount));
  FFull = false;
  if (FPixelFormat == pxpk8Palette) {
    SetLength(FPalette, 256);
    GetTBitmapPalette(Bitmap, FPalette.data(), 256);
  }
  BuildScanlineTable();
  if (!FreeFirst && alpha && alpha->FWidth == FWidth && alpha->FHeight == FHeight)
    FAlphaChannel = std::move(alpha);
}

TPxRGBTriple TPxBitmap::GetPaletteEntry(Integer Index) const {
  if (Index < 0 || Index >= GetPaletteCount()) return TPxRGBTriple{};
  return FPalette[size_t(Index)];
}

void TPxBitmap::SetPaletteEntry(Integer Index, const TPxRGBTriple& Value) {
  if (Index >= 0 && Index < GetPaletteCount()) FPalette[size_t(Index)] = Value;
}

void TPxBitmap::SyncTBitmapPalette() {
  if (FLocation != iskPlatformBitmap || !FPlatformBitmap || FPalette.empty()) return;
  if (FPlatformBitmap->GetPixelFormat() != pf8bit) return;
  SetTBitmapPalette(FPlatformBitmap, FPalette.data(), GetPaletteCount());
  BuildScanlineTable();
}

TPxRGBTriple TPxBitmap::GetPixelRGB(Integer X, Integer Y) {
  const Byte* row = GetScanline(Y);
  switch (FPixelFormat) {
    case pxpk1Bit:
      return GetRowBit(row, X) ? MakeRGB(255, 255, 255) : TPxRGBTriple{};
    case pxpk8Palette:
      return GetPaletteEntry(row[X]);
    case pxpk8Gray:
      return MakeRGB(row[X], row[X], row[X]);
    case pxpk16Gray:
      return MakeRGB(row[2 * X + 1], row[2 * X + 1], row[2 * X + 1]);
    case pxpk24RGB:
      return reinterpret_cast<const TPxRGBTriple*>(row)[X];
    default:
      return TPxRGBTriple{};
  }
}

}  // namespace imaging
