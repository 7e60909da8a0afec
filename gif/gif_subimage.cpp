/*
 * Keeps one frame's state: its raster in a TFrameRaster (inline bytes, a store block or a new[]
 * block), its placement, palettes, and cached rendering and mask. A change of width or height
 * drops the renderings and reallocates a zeroed raster. A placement past the document's logical
 * screen grows that screen. The document is told when a rendering is kept or dropped. The colour
 * map and extension list are built inside the frame and ended by explicit destructor calls.
 */
#include "gif/gif_subimage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "gif/gif_common.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_messages.h"
#include "gif/gif_records.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/block_store.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"

namespace gif {

namespace {

// When Image is not a TGIFImage, dynamic_cast gives nullptr, so the frame is made without a
// document.
TObject* NewSubImage(TObject* Image) { return new TGIFSubImage(dynamic_cast<TGIFImage*>(Image)); }

}  // namespace

PLAT_IMPLEMENT_CLASS(TGIFSubImage, TGIFItem, &NewSubImage)

void TFrameRaster::Reset(Byte* Data) {
  // A nonzero FStored marks a store block, which is freed with its size; any other pointer except
  // FInline came from new[], and the inline buffer needs no freeing.
  if (FStored != 0) FreeBlock(FData, static_cast<size_t>(FStored));
  else if (FData != FInline) delete[] FData;
  FData = Data;
  FStored = 0;
}

Byte* TFrameRaster::Release() {
  // An inline raster cannot be handed over as a new[] block, so it stays in place and null is
  // returned.
  if (FData == FInline) return nullptr;
  Byte* Data = FData;
  if (FStored != 0) {
    // A store block cannot be delete[]d by the caller, so its bytes are copied into a new[] block
    // and the store block is freed.
    Data = new (std::nothrow) Byte[static_cast<size_t>(FStored)];
    if (Data == nullptr) OutOfMemoryError();
    std::memcpy(Data, FData, static_cast<size_t>(FStored));
    FreeBlock(FData, static_cast<size_t>(FStored));
    FStored = 0;
  }
  FData = nullptr;
  return Data;
}

void TFrameRaster::Swap(TFrameRaster& Other) {
  // Inline-ness is recorded before the swap because a swapped FData would point into the other
  // object's FInline; once the buffers are swapped, each side is pointed back at its own.
  const bool Inline = FData == FInline, OtherInline = Other.FData == Other.FInline;
  std::swap(FData, Other.FData);
  std::swap(FStored, Other.FStored);
  std::swap(FInline, Other.FInline);
  if (OtherInline) FData = FInline;
  if (Inline) Other.FData = Other.FInline;
}

// Reset comes first, so a failed allocation leaves no raster. A 2x3 frame (6 bytes) fits within
// InlineSize 8 and lives inline.
Byte* TFrameRaster::Allocate(int64_t Size, bool Zeroed) {
  Reset();
  if (Size <= InlineSize) {
    FData = FInline;
    if (Zeroed) std::memset(FInline, 0, sizeof(FInline));
    return FData;
  }
  // A bad_alloc from the store becomes a null return with FStored still 0, so the caller decides
  // how to fail.
  try {
    FData = static_cast<Byte*>(StoreBlock(static_cast<size_t>(Size)));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  FStored = Size;
  if (Zeroed) std::memset(FData, 0, static_cast<size_t>(Size));
  return FData;
}

// For example, Size 8 takes 8 bytes, while Size 9 takes a store block with its header and
// rounding.
int64_t TFrameRaster::BytesTaken(int64_t Size) {
  return Size <= InlineSize ? Size : static_cast<int64_t>(StoredBytes(static_cast<size_t>(Size)));
}

// Both parts are built with placement new in the frame's own storage; the destructor ends them
// explicitly.
TGIFSubImage::TGIFSubImage(TGIFImage* AImage)
    : TGIFItem(AImage),
      FColorMap(new (FColorMapSpace) TGIFLocalColorMap(this)),
      FExtensions(new (FExtensionsSpace) TGIFExtensionList(AImage)) {
  FImageDescriptor.Separator = bsImageSeparator;
}

TGIFSubImage::~TGIFSubImage() {
  // The frame leaves its document's list before any of its parts go.
  if (FImage != nullptr) FImage->GetImages()->Remove(this);
  // Clearing would tell the document only of a frame beyond its screen
  // (which grows it, with warnings); any other frame's parts just go, as
  // documents of many frames are freed fast.
  const TGIFHeader* Header = FImage != nullptr ? FImage->GetHeader() : nullptr;
  // Clear runs only for a frame whose right edge passes the screen width or whose top passes the
  // screen height.
  if (Header != nullptr && (Header->GetWidth() < GetLeft() + GetWidth() ||
                            Header->GetHeight() < GetTop()))
    Clear();
  FreeBitmap();
  FreeMask();
  // An empty kept-codings map skips the lookup.
  if (FImage != nullptr && !FImage->GetKeptCodings().empty()) FImage->GetKeptCodings().erase(this);
  // The extensions are cleared first because FGraphicControl points into them.
  FExtensions->Clear();
  ReleaseRaster();
  // These were placement-new'd, so their destructors are called directly and the pointers nulled.
  FExtensions->~TGIFExtensionList();
  FExtensions = nullptr;
  FColorMap->~TGIFLocalColorMap();
  FColorMap = nullptr;
  if (FLocalPalette != nullptr) DeleteObject(FLocalPalette);
}

void TGIFSubImage::Clear() {
  FExtensions->Clear();
  FColorMap->Clear();
  ReleaseRaster();
  // Each call resizes, but a zero side gives a size of 0, so AllocateRaster makes no raster.
  SetPlacement(4, 0);
  SetPlacement(3, 0);
  FTransparent = false;
  FGraphicControl = nullptr;
  FreeBitmap();
  FreeMask();
}

void TGIFSubImage::LocalBitsChanged(Integer OldBits, Integer NewBits) {
  // Only a frame that a document counts reports; its depth moves from the old count to the new
  // one.
  if (FCountedIn == nullptr) return;
  FCountedIn->CountLocalMap(OldBits, -1);
  FCountedIn->CountLocalMap(NewBits, 1);
}

bool TGIFSubImage::IsEmpty() const {
  return FData.Get() == nullptr || FDataSize == 0 || GetWidth() == 0 || GetHeight() == 0;
}

void TGIFSubImage::AllocateRaster(bool Zeroed) {
  ReleaseRaster();
  // The product is 64-bit: 65535 x 65535 = 4294836225 passes 0x7FFFFFFF and raises before anything
  // is allocated, with the old raster already released.
  const int64_t Size = int64_t{GetWidth()} * int64_t{GetHeight()};
  if (Size == 0) return;
  if (Size > GIFMaxRasterSize) RaiseGIFException(sImageTooLarge);
  if (FData.Allocate(Size, Zeroed) == nullptr) OutOfMemoryError();
  FDataSize = Size;
}

void TGIFSubImage::ReleaseRaster() {
  FData.Reset();
  FDataSize = 0;
  // -1 marks a raster that was not read from a file.
  FPixelsRead = -1;
}

void TGIFSubImage::RequireRaster() {
  // The raster is made lazily; a zero-area frame keeps FDataSize 0 and raises.
  if (FData.Get() == nullptr) AllocateRaster();
  if (FDataSize == 0) RaiseGIFException(sEmptyImage);
}

Byte& TGIFSubImage::PixelAt(Integer X, Integer Y) {
  // X is checked here, and Y in RowAddress.
  if (X < 0 || X >= GetWidth()) RaiseGIFException(sInvalidPixelCoord);
  return RowAddress(Y)[X];
}

Byte* TGIFSubImage::RowAddress(Integer Y) {
  if (Y < 0 || Y >= GetHeight()) RaiseGIFException(sInvalidPixelCoord);
  RequireRaster();
  return RasterRow(Y);
}

Word TGIFSubImage::GetPlacement(Integer Index) const {
  switch (Index) {
    case 1:
      return FImageDescriptor.Left;
    case 2:
      return FImageDescriptor.Top;
    case 3:
      return FImageDescriptor.Width;
    case 4:
      return FImageDescriptor.Height;
    default:
      return 0;
  }
}

void TGIFSubImage::SetPlacement(Integer Index, Word Value) {
  // Starting from the current values and replacing one means resizing and screen growth are
  // handled only in SetPlacementAll.
  Word L = GetLeft(), T = GetTop(), W = GetWidth(), H = GetHeight();
  switch (Index) {
    case 1:
      L = Value;
      break;
    case 2:
      T = Value;
      break;
    case 3:
      W = Value;
      break;
    case 4:
      H = Value;
      break;
    default:
      return;
  }
  SetPlacementAll(L, T, W, H);
}

void TGIFSubImage::SetPlacementAll(Word Left, Word Top, Word Width, Word Height) {
  // Resizing is judged before the descriptor changes; a move alone keeps the raster and
  // renderings.
  const bool Resized = Width != GetWidth() || Height != GetHeight();
  FImageDescriptor.Left = Left;
  FImageDescriptor.Top = Top;
  FImageDescriptor.Width = Width;
  FImageDescriptor.Height = Height;
  if (Resized) {
    FreeBitmap();
    FreeMask();
    AllocateRaster();
  }
  if (FImage == nullptr) return;
  // The logical screen is 16 bits wide; a frame reaching past that cannot
  // widen it further.
  TGIFHeader* Header = FImage->GetHeader();
  bool TooLarge = false;
  // Integer sums avoid Word wraparound: Left 65000 plus Width 1000 gives 66000, and the screen is
  // clamped to 65535.
  const Integer Right = Left + Width, Bottom = Top + Height;
  if (Header->GetWidth() < Right) {
    // A zero width is a screen not yet sized, so it grows without a warning.
    if (Header->GetWidth() > 0) {
      ReportWarning(1, sScreenWidthTooSmall);
      TooLarge = true;
    }
    Header->SetWidth(static_cast<Word>(std::min(Right, 0xFFFF)));
  }
  if (Header->GetHeight() < Bottom) {
    if (Header->GetHeight() > 0) {
      ReportWarning(1, sScreenHeightTooSmall);
      TooLarge = true;
    }
    Header->SetHeight(static_cast<Word>(std::min(Bottom, 0xFFFF)));
  }
  // After the per-side warnings, one summary warning is given.
  if (TooLarge) ReportWarning(1, sScreenSizeExceeded);
}

TRect TGIFSubImage::PlacementRect() const {
  return Rect(GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + GetHeight());
}

void TGIFSubImage::SetInterlaced(bool Value) {
  if (Value)
    FImageDescriptor.PackedFields |= 0x40;
  else
    FImageDescriptor.PackedFields &= static_cast<Byte>(~0x40);
}

Byte TGIFSubImage::RequiredVersion() {
  // A sorted local map or any extension needs version 2.
  if (FColorMap->GetSorted() || FExtensions->GetCount() > 0) return 2;
  return 1;
}

TGIFColorMap* TGIFSubImage::EffectiveColorMap() const {
  // Without a document, or when the local map has entries or the global map is empty, the local
  // map is used.
  if (FImage == nullptr || FColorMap->GetCount() > 0 ||
      FImage->GetGlobalColorMap()->GetCount() == 0)
    return FColorMap;
  return FImage->GetGlobalColorMap();
}

HPALETTE TGIFSubImage::GetPalette() {
  if (FBitmap != nullptr && FBitmap->GetPalette() != nullptr) return FBitmap->GetPalette();
  return RenderPalette();
}

HPALETTE TGIFSubImage::RenderPalette() {
  // The cached palette is returned first; the web palette and a local map's palette are cached
  // once made.
  if (FLocalPalette != nullptr) return FLocalPalette;
  if (FImage != nullptr && FImage->UseDither()) {
    FLocalPalette = WebSafePalette();
  } else if (FColorMap->GetCount() == 0) {
    // Not cached: the document's own palette may come from this frame.
    return FImage != nullptr ? FImage->GetPalette() : nullptr;
  } else {
    FLocalPalette = FColorMap->ToPalette();
  }
  return FLocalPalette;
}

void TGIFSubImage::SetPalette(HPALETTE Value) {
  // Passing the current handle does nothing, which keeps the palette being installed from being
  // deleted.
  if (Value == FLocalPalette) return;
  if (FLocalPalette != nullptr) DeleteObject(FLocalPalette);
  FLocalPalette = Value;
  // A rendering made with another palette is dropped, and the document is told its palette and
  // this frame changed.
  if (FBitmap != nullptr && Value != FBitmap->GetPalette()) {
    FreeBitmap();
    if (FImage != nullptr) {
      FImage->SetPaletteModified(true);
      FImage->Changed(this);
    }
  }
}

void TGIFSubImage::FreeBitmap() {
  if (FBitmap == nullptr) return;
  delete FBitmap;
  FBitmap = nullptr;
  // The document forgets the rendering so its count of kept renderings stays right.
  if (FImage != nullptr) FImage->ForgetRendering(this);
}

void TGIFSubImage::SetRendering(TBitmap* Bitmap) {
  FreeBitmap();
  FBitmap = Bitmap;
  if (FImage != nullptr && Bitmap != nullptr) FImage->KeepRendering(this);
}

void TGIFSubImage::FreshBitmap() {
  FreeBitmap();
  FBitmap = new TBitmap;
}

void TGIFSubImage::FreeMask() {
  // FNeedMask is set so the next rendering builds the mask again.
  if (FMask != nullptr) DeleteObject(FMask);
  FMask = nullptr;
  FNeedMask = true;
}

void TGIFSubImage::Progress(TProgressStage Stage, Byte PercentDone, bool RedrawNow,
                            const char* Msg) {
  if (FImage != nullptr) FImage->Progress(this, Stage, PercentDone, RedrawNow, TRect{}, Msg);
}

}  // namespace gif
