/*
 * A TPxBitmap keeps its pixels in one of three places: a heap block whose rows lie bottom-up, a
 * memory-mapped temporary file read through one sliding mapped window, or a platform TBitmap whose
 * row pointers are cached in FScanlineTable. GetScanline hides which one is in use.
 * AllocateStorage picks the place through StorageFor and the memory threshold, and ReleaseStorage
 * undoes it while leaving the pixel kind and location set. Reshaping methods share one order: set
 * aside what must survive, release, allocate again, then copy back. An alpha channel is itself a
 * TPxBitmap marked FIsAlpha.
 */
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

// Half the reported available physical memory; a report of zero falls back to
// DefaultMemoryThreshold.
uint64_t InitialMemoryThreshold() {
  uint64_t Available = AvailablePhysicalMemory();
  return Available ? Available / 2 : DefaultMemoryThreshold;
}

// Palette, 8-bit grey and 16-bit grey all map to pf8bit; ShapePlatformBitmap turns 16-bit grey
// into 8-bit before asking.
TPixelFormat PlatformFormat(TPxPixelKind Kind) {
  switch (Kind) {
    case pxpk1Bit: return pf1bit;
    case pxpk24RGB: return pf24bit;
    default: return pf8bit;
  }
}

// 16-bit grey samples are stored low byte first (see Fill), so byte 2x+1 is the high byte: 0x1234
// becomes 0x12.
void CopyHighBytes(Byte* Dest, const Byte* Source, Integer Width) {
  for (Integer x = 0; x < Width; ++x) Dest[x] = Source[2 * x + 1];
}

}  // namespace

// FLocation starts as iskTempFile, so on the first allocation StorageFor sends images below the
// threshold to memory.
TPxBitmap::TPxBitmap()
    : FStorage(std::make_unique<TPxMemoryMapped>()), FMemoryThreshold(InitialMemoryThreshold()) {}

std::unique_ptr<TPxBitmap> TPxBitmap::CreateAsAlpha(Integer Width, Integer Height,
                                                    TPxStorageKind Location,
                                                    uint64_t MemoryThreshold) {
  auto Alpha = std::make_unique<TPxBitmap>();
  Alpha->FIsAlpha = true;
  if (MemoryThreshold) Alpha->FMemoryThreshold = MemoryThreshold;
  Alpha->FLocation = Location == iskPlatformBitmap ? iskMemory : Location;
  Alpha->Allocate(Width, Height, pxpk8Gray);
  Alpha->Fill(255);
  return Alpha;
}

TPxBitmap::~TPxBitmap() { FreeImage(); }

Byte* TPxBitmap::GetScanline(Integer Row) {
  assert(Row >= 0 && Row < FHeight);
  switch (FLocation) {
    case iskMemory:
      // Heap rows are stored bottom-up: with a height of 10, row 0 starts at 9 * FRowLength.
      // Before allocation FMemory is null, and so is the result.
      return FMemory ? FMemory + size_t(FHeight - 1 - Row) * size_t(FRowLength) : nullptr;
    case iskTempFile: {
      uint64_t Offset = uint64_t(Row) * uint64_t(FRowLength);
      // The current window is reused when the whole row lies inside it. Otherwise it is unmapped
      // below, so a pointer from an earlier call may stop being valid.
      if (FRowView && Offset >= FViewStart && Offset + FRowLength <= FViewStart + FViewLength)
        return FRowView + (Offset - FViewStart);
      if (!FStorage->IsOpen()) return nullptr;
      if (FRowView) FStorage->UnmapView(FRowView);
      FRowView = nullptr;
      // The view starts at the row's offset rounded down to the mapping alignment, which the mask
      // needs to be a power of two. It runs for up to ViewWindow bytes or to the end of the file,
      // and always at least to the end of the row.
      uint64_t Start = Offset & ~(TMappedFile::ViewAlignment - 1);
      uint64_t Length = std::max(Offset - Start + uint64_t(FRowLength),
                                 std::min(ViewWindow, FStorage->GetSize() - Start));
      auto* View = static_cast<Byte*>(FStorage->MapView(Start, static_cast<uint32_t>(Length)));
      if (!View) throw EOutOfMemory(sCannotMapImageRow);
      FRowView = View;
      FViewStart = Start;
      FViewLength = Length;
      return View + (Offset - Start);
    }
    case iskPlatformBitmap:
      // Rows come from the table BuildScanlineTable fills; an empty table gives nullptr.
      return size_t(Row) < FScanlineTable.size() ? FScanlineTable[size_t(Row)] : nullptr;
  }
  return nullptr;
}

// Leaves FPixelFormat, FLocation, the threshold and the dither method alone, which is how
// FreeImage keeps them. The platform bitmap is deleted only when it is not external. With
// KeepPlatformBitmap it stays attached, together with its ownership flag, so the next
// AllocateStorage reshapes it.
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
  // Size and kind are recorded even when nothing is allocated, with FBitCount and FRowLength left
  // at 0.
  if (Width <= 0 || Height <= 0 || Kind == pxpkNone) return;
  try {
    Integer Bits = PxPixelKindBits[Kind];
    int64_t RowLength = BitmapRowLength(Width, Bits);
    // A padded row length that does not fit in Integer is refused before anything is allocated.
    if (RowLength > INT32_MAX) throw EOutOfMemory(sImageTooLarge);
    uint64_t Size = uint64_t(RowLength) * uint64_t(Height);
    if (Kind == pxpk8Palette) SetLength(FPalette, 256);
    FBitCount = Bits;
    FRowLength = static_cast<Integer>(RowLength);
    FLocation = StorageFor(Size);
    // If the temporary file cannot be created, the image falls back to heap memory.
    if (FLocation == iskTempFile && !FStorage->CreateMappedFile("", Size)) FLocation = iskMemory;
    if (FLocation == iskMemory) {
      FMemory = static_cast<Byte*>(GetMem(static_cast<int64_t>(AllocSize(RowLength, Height))));
    } else if (FLocation == iskPlatformBitmap) {
      // Only an attached external bitmap survives the release, so that bitmap is reshaped;
      // otherwise a new bitmap, owned here, is made.
      if (!FPlatformBitmap) FPlatformBitmap = new TBitmap();
      ShapePlatformBitmap();
    }
  } catch (...) {
    // Never half-built: fields that claim a size always have storage.
    ReleaseStorage(FExternalBitmap);
    throw;
  }
}

TPxStorageKind TPxBitmap::StorageFor(uint64_t Size) const {
  // Only the two self-managed places move by size. A file image under the threshold goes to
  // memory, and a memory image over it goes to a file; a size equal to the threshold stays where
  // it is. With a 100 MB threshold, 150 MB in memory gives iskTempFile. iskPlatformBitmap is never
  // changed.
  if (FLocation == iskTempFile && Size < FMemoryThreshold) return iskMemory;
  if (FLocation == iskMemory && Size > FMemoryThreshold) return iskTempFile;
  return FLocation;
}

// The format is fixed before the size and the grey palette, and the row table is rebuilt last,
// after every change to the bitmap.
void TPxBitmap::ShapePlatformBitmap() {
  // A platform bitmap holds no 16-bit grey.
  if (FPixelFormat == pxpk16Gray) {
    FPixelFormat = pxpk8Gray;
    FBitCount = 8;
    FRowLength = static_cast<Integer>(BitmapRowLength(FWidth, 8));
  }
  TBitmap* Bitmap = FPlatformBitmap;
  TPixelFormat Format = PlatformFormat(FPixelFormat);
  if (Bitmap->GetPixelFormat() != Format) {
    // Shrunk first, so that the format change converts no old pixels.
    if (!Bitmap->GetEmpty()) Bitmap->SetSize(1, 1);
    Bitmap->SetPixelFormat(Format);
  }
  Bitmap->SetSize(FWidth, FHeight);
  if (FPixelFormat == pxpk8Gray) {
    TPxRGBTriple Grey[256];
    // Index i maps to grey (i, i, i), so 8-bit grey values draw as themselves.
    for (int i = 0; i < 256; ++i) Grey[i] = MakeRGB(Byte(i), Byte(i), Byte(i));
    SetTBitmapPalette(Bitmap, Grey, 256);
  }
  BuildScanlineTable();
}

void TPxBitmap::BuildScanlineTable() {
  FScanlineTable.clear();
  // An absent or empty bitmap leaves the table empty, so GetScanline then returns nullptr.
  if (!FPlatformBitmap || FPlatformBitmap->GetEmpty()) return;
  Integer h = FPlatformBitmap->GetHeight();
  SetLength(FScanlineTable, h);
  for (Integer y = 0; y < h; ++y)
    FScanlineTable[size_t(y)] = static_cast<Byte*>(FPlatformBitmap->GetScanLine(y));
}

void TPxBitmap::MoveContentsTo(TPxBitmap* Dest) {
  if (Dest == this) return;
  const uint64_t Size = uint64_t(FRowLength) * uint64_t(FHeight);
  // Dest's own location and threshold decide. Only when they would place an image of this size in
  // the same kind of self-managed storage is the storage handed over whole.
  if (FLocation != iskPlatformBitmap && Dest->StorageFor(Size) == FLocation) {
    MoveStorageTo(Dest);
    return;
  }
  // Dest keeps its kind of storage: a platform bitmap (perhaps the
  // caller's, which its owner reads) would be left behind unchanged by
  // storage of another kind handed over, so the pixels are copied.
  Dest->AssignPixels(this, true);
  // AllocateStorage inside AssignPixels clears FFull, so it is carried over afterwards.
  Dest->FFull = FFull;
  FreeImage();
}

void TPxBitmap::MoveStorageTo(TPxBitmap* Dest) {
  if (Dest == this) return;
  // Dest's old image is freed first, and this bitmap gets a fresh, empty storage object so that it
  // stays usable.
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
  // A moved-from vector is only valid, not known to be empty, hence the explicit clear.
  FPalette.clear();
  Dest->FAlphaChannel = std::move(FAlphaChannel);
  Dest->FIsAlpha = FIsAlpha;
  Dest->FMemory = std::exchange(FMemory, nullptr);
  Dest->FPlatformBitmap = std::exchange(FPlatformBitmap, nullptr);
  Dest->FScanlineTable = std::move(FScanlineTable);
  FScanlineTable.clear();
  // FLocation and FIsAlpha are copied but also stay on this bitmap, as do the threshold and dither
  // method.
  Dest->FLocation = FLocation;
  Dest->FFull = std::exchange(FFull, false);
  Dest->FExternalBitmap = std::exchange(FExternalBitmap, false);
}

TPxBitmap* TPxBitmap::GetAlphaChannel() {
  if (FIsAlpha) return nullptr;
  // Made on first use with this image's size, location and threshold, and filled with 255.
  if (!FAlphaChannel) FAlphaChannel = CreateAsAlpha(FWidth, FHeight, FLocation, FMemoryThreshold);
  return FAlphaChannel.get();
}

void TPxBitmap::FreeAlphaChannel() {
  if (!FIsAlpha) FAlphaChannel.reset();
}

void TPxBitmap::Assign(TObject* Source) {
  // A platform bitmap goes through AssignTBitmap; any other source that is not a TPxBitmap is
  // ignored.
  if (auto* Bitmap = dynamic_cast<TBitmap*>(Source)) {
    AssignTBitmap(Bitmap);
    return;
  }
  auto* Other = dynamic_cast<TPxBitmap*>(Source);
  if (!Other || Other == this) return;
  AssignPixels(Other, true);
  FFull = Other->FFull;
  FBWDitherMethod = Other->FBWDitherMethod;
}

void TPxBitmap::AssignWithoutAlpha(TPxBitmap* Source) {
  if (!Source || Source == this) return;
  AssignPixels(Source, false);
  FFull = false;
}

void TPxBitmap::AssignPixels(TPxBitmap* Source, bool WithAlpha) {
  // The own alpha channel is taken out before the release, which would delete it, so that
  // AssignWithoutAlpha can keep it.
  std::unique_ptr<TPxBitmap> OwnAlpha = std::move(FAlphaChannel);
  ReleaseStorage(FExternalBitmap);
  AllocateStorage(Source->FWidth, Source->FHeight, Source->FPixelFormat);
  if (FWidth > 0 && FHeight > 0 && FPixelFormat != pxpkNone) {
    // Two open files are copied byte for byte through the storage objects, without walking the
    // rows.
    if (FLocation == iskTempFile && Source->FLocation == iskTempFile &&
        Source->FStorage->IsOpen()) {
      Source->FStorage->CopyTo(FStorage.get(), 0, uint64_t(FRowLength) * uint64_t(FHeight));
    } else {
      // The same kind means the same row length, except when platform storage turned 16-bit grey
      // into 8-bit; then only each sample's high byte is taken.
      bool HighBytes = Source->FPixelFormat == pxpk16Gray && FPixelFormat == pxpk8Gray;
      for (Integer y = 0; y < FHeight; ++y) {
        const Byte* Src = Source->GetScanline(y);
        Byte* Dst = GetScanline(y);
        if (HighBytes)
          CopyHighBytes(Dst, Src, FWidth);
        else
          std::memcpy(Dst, Src, size_t(FRowLength));
      }
    }
  }
  if (!FIsAlpha) {
    if (WithAlpha) {
      if (Source->FAlphaChannel) {
        // Created empty, then given the source alpha channel's size and pixels by Assign.
        FAlphaChannel = CreateAsAlpha(0, 0, FLocation, FMemoryThreshold);
        FAlphaChannel->Assign(Source->FAlphaChannel.get());
      }
    } else if (OwnAlpha && OwnAlpha->FWidth == FWidth && OwnAlpha->FHeight == FHeight) {
      // Kept only at an unchanged size; otherwise OwnAlpha deletes it on return.
      FAlphaChannel = std::move(OwnAlpha);
    }
  }
  // The source palette is taken only when the counts match, both 256 for palette images. It is
  // then written into the platform bitmap, if one holds the pixels.
  if (!FPalette.empty() && Source->FPalette.size() == FPalette.size()) FPalette = Source->FPalette;
  SyncTBitmapPalette();
}

void TPxBitmap::SetWidth(Integer NewWidth) {
  if (NewWidth == FWidth) return;
  // The alpha channel is resized first by the same rule. ResizeImage keeps the top-left part and
  // fills new pixels with 0.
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
  // Without a pixel kind nothing is stored, so only the size is recorded.
  if (FPixelFormat == pxpkNone) {
    FWidth = NewWidth;
    FHeight = NewHeight;
    return;
  }
  // Per axis: where the kept part starts in the old and the new image.
  auto Place = [](Integer Old, Integer New, Byte Align, Integer& Src, Integer& Dst,
                  Integer& Count) {
    Old = std::max(Old, 0);
    New = std::max(New, 0);
    // Example: Old 100 and New 60, centred, give Shift 20, Count 60, Src 20 and Dst 0, which crops
    // the middle. Old 60 and New 100, right-aligned, give Shift 40, Src 0 and Dst 40.
    Integer Shift = Align == 1 ? (std::max(Old, New) - std::min(Old, New)) / 2
                    : Align == 2 ? std::max(Old, New) - std::min(Old, New)
                                 : 0;
    Count = std::min(Old, New);
    Src = New < Old ? Shift : 0;
    Dst = New < Old ? 0 : Shift;
  };
  Integer Sx, Dx, Cx, Sy, Dy, Cy;
  Place(FWidth, NewWidth, HorizAlign, Sx, Dx, Cx);
  Place(FHeight, NewHeight, VertAlign, Sy, Dy, Cy);

  // Kept holds the overlapping part and takes the threshold, so a large part can go to a file.
  // With no overlap it stays unallocated and the copy back does nothing.
  TPxBitmap Kept;
  Kept.FMemoryThreshold = FMemoryThreshold;
  if (Cx > 0 && Cy > 0) {
    Kept.Allocate(Cx, Cy, FPixelFormat);
    CopyRectangleTo(&Kept, Sx, Sy, 0, 0, Cx, Cy);
  }
  // Set aside because ReleaseStorage clears both the palette and the alpha channel.
  std::vector<TPxRGBTriple> Palette = FPalette;
  std::unique_ptr<TPxBitmap> Alpha = std::move(FAlphaChannel);
  ReleaseStorage(FExternalBitmap);
  AllocateStorage(NewWidth, NewHeight, FPixelFormat);
  if (!FPalette.empty() && Palette.size() == FPalette.size()) FPalette = std::move(Palette);
  SyncTBitmapPalette();
  if (FWidth > 0 && FHeight > 0) {
    FillRect(0, 0, FWidth - 1, FHeight - 1, FillValue);
    Kept.CopyRectangleTo(this, 0, 0, Dx, Dy, Cx, Cy);
  }
  // The alpha channel comes back unchanged; Resize, SetWidth and SetHeight resize it themselves.
  FAlphaChannel = std::move(Alpha);
}

void TPxBitmap::Fill(Integer Value) {
  if (FPixelFormat == pxpkNone) return;
  switch (FPixelFormat) {
    case pxpk1Bit: {
      // Positive values set every bit and zero clears them; a negative value fills with its low
      // byte.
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
      // Low byte first, so 0x1234 is stored as 0x34, 0x12 in each sample.
      Byte Bytes[2] = {static_cast<Byte>(w), static_cast<Byte>(w >> 8)};
      for (Integer y = 0; y < FHeight; ++y) {
        Byte* Row = GetScanline(y);
        for (Integer x = 0; x < FWidth; ++x) std::memcpy(Row + 2 * x, Bytes, 2);
      }
      FFull = Value == 65535;
      break;
    }
    case pxpk24RGB: {
      TPxRGBTriple c = TColorToRGB(Value);
      for (Integer y = 0; y < FHeight; ++y) {
        auto* Row = reinterpret_cast<TPxRGBTriple*>(GetScanline(y));
        std::fill(Row, Row + FWidth, c);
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
  // The colour is resolved once, outside the row loop; the other kinds use Value directly.
  TPxRGBTriple c{};
  if (FPixelFormat == pxpk24RGB) c = TColorToRGB(Value);
  for (Integer y = Y1; y <= Y2; ++y) {
    Byte* Row = GetScanline(y);
    switch (FPixelFormat) {
      case pxpk1Bit:
        for (Integer x = X1; x <= X2; ++x) SetRowBit(Row, x, Value != 0);
        break;
      case pxpk8Palette:
      case pxpk8Gray:
        std::memset(Row + X1, static_cast<Byte>(Value), size_t(X2 - X1 + 1));
        break;
      case pxpk16Gray:
        for (Integer x = X1; x <= X2; ++x) {
          Row[2 * x] = static_cast<Byte>(Value);
          Row[2 * x + 1] = static_cast<Byte>(Value >> 8);
        }
        break;
      case pxpk24RGB: {
        auto* p = reinterpret_cast<TPxRGBTriple*>(Row);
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
  int64_t Sx = SrcX, Sy = SrcY, Dx = DstX, Dy = DstY, w = Width, h = Height;
  // A negative destination offset moves the source start and shortens the run: DstX -3, SrcX 5 and
  // Width 10 give Sx 8, w 7 and Dx 0.
  if (Dx < 0) {
    Sx -= Dx;
    w += Dx;
  }
  if (Dy < 0) {
    Sy -= Dy;
    h += Dy;
  }
  Dx = std::clamp<int64_t>(Dx, 0, Dest->FWidth - 1);
  Dy = std::clamp<int64_t>(Dy, 0, Dest->FHeight - 1);
  Sx = std::clamp<int64_t>(Sx, 0, FWidth - 1);
  Sy = std::clamp<int64_t>(Sy, 0, FHeight - 1);
  // After clamping the corners, the run is trimmed to fit inside both images.
  w = std::min({w, FWidth - Sx, Dest->FWidth - Dx});
  h = std::min({h, FHeight - Sy, Dest->FHeight - Dy});
  if (w <= 0 || h <= 0) return;
  // One bitmap has one row view: a copy within it goes through a buffer.
  std::vector<Byte> Buffer;
  if (Dest == this) SetLength(Buffer, FRowLength);
  size_t Bpp = size_t(FBitCount / 8);
  for (int64_t y = 0; y < h; ++y) {
    const Byte* Src = GetScanline(static_cast<Integer>(Sy + y));
    // The source row is copied before the destination row is fetched, since that fetch may unmap
    // the window the source pointer points into.
    if (Dest == this) Src = static_cast<const Byte*>(std::memcpy(Buffer.data(), Src, Buffer.size()));
    Byte* Dst = Dest->GetScanline(static_cast<Integer>(Dy + y));
    // 1-bit rows are copied bitwise so that Dest's neighbouring bits survive; SrcLen is the row
    // length, so reads stop at the end of the row.
    if (FPixelFormat == pxpk1Bit)
      CopyBitRange(Dst, Src, static_cast<Integer>(Dx), FRowLength, static_cast<Integer>(w),
                   static_cast<Integer>(Sx));
    else
      std::memmove(Dst + Dx * Bpp, Src + Sx * Bpp, size_t(w) * Bpp);
  }
}

void TPxBitmap::MoveRect(Integer X1, Integer Y1, Integer X2, Integer Y2, Integer DstX,
                         Integer DstY, Integer FillValue) {
  // The corners are inclusive: X1 2 and X2 5 give a width of 4. An inverted rectangle does
  // nothing.
  Integer w = X2 - X1 + 1, h = Y2 - Y1 + 1;
  if (w <= 0 || h <= 0) return;
  // A temporary copy lets the old and new areas overlap: the old area is filled before the copy is
  // pasted at its new place.
  TPxBitmap Part;
  Part.FMemoryThreshold = FMemoryThreshold;
  Part.Allocate(w, h, FPixelFormat);
  CopyRectangleTo(&Part, X1, Y1, 0, 0, w, h);
  FillRect(X1, Y1, X2, Y2, FillValue);
  Part.CopyRectangleTo(this, 0, 0, DstX, DstY, w, h);
}

void TPxBitmap::SetLocation(TPxStorageKind Kind) {
  if (Kind == FLocation) return;
  TPxStorageKind OldLocation = FLocation;
  // The alpha channel has storage of its own and stays with the image.
  std::unique_ptr<TPxBitmap> Alpha = std::move(FAlphaChannel);
  TPxBitmap Old;
  // The old storage moves into Old, which frees it when the method returns. Setting FLocation to
  // Kind makes AllocateStorage start from there, though the size rule may still move a memory or
  // file image.
  MoveStorageTo(&Old);
  FLocation = Kind;
  try {
    AllocateStorage(Old.FWidth, Old.FHeight, Old.FPixelFormat);
  } catch (...) {
    // On failure, the old storage, location and alpha channel are put back as they were.
    FLocation = OldLocation;
    Old.MoveStorageTo(this);
    FAlphaChannel = std::move(Alpha);
    throw;
  }
  if (FWidth > 0 && FHeight > 0 && FPixelFormat != pxpkNone) {
    // Moving into a platform bitmap can turn 16-bit grey into 8-bit; then the high bytes are
    // taken.
    bool HighBytes = Old.FPixelFormat == pxpk16Gray && FPixelFormat == pxpk8Gray;
    for (Integer y = 0; y < FHeight; ++y) {
      const Byte* Src = Old.GetScanline(y);
      Byte* Dst = GetScanline(y);
      if (HighBytes)
        CopyHighBytes(Dst, Src, FWidth);
      else
        std::memcpy(Dst, Src, size_t(FRowLength));
    }
  }
  if (!FPalette.empty() && Old.FPalette.size() == FPalette.size()) FPalette = Old.FPalette;
  SyncTBitmapPalette();
  FAlphaChannel = std::move(Alpha);
  FFull = false;
}

TCanvas* TPxBitmap::GetCanvas() {
  if (FLocation != iskPlatformBitmap) SetLocation(iskPlatformBitmap);
  // An empty image allocates no platform bitmap, so one is made here and owned.
  if (!FPlatformBitmap) {
    FPlatformBitmap = new TBitmap();
    FExternalBitmap = false;
  }
  return FPlatformBitmap->GetCanvas();
}

void TPxBitmap::AttachTBitmap(TBitmap* Bitmap, bool FreeFirst) {
  // Whatever held the old pixels is released, except a bitmap attached
  // again.
  bool Same = Bitmap && Bitmap == FPlatformBitmap;
  std::unique_ptr<TPxBitmap> Alpha = std::move(FAlphaChannel);
  // Attaching the same bitmap again releases with KeepPlatformBitmap, so the bitmap is not deleted
  // and its ownership flag stays as it was.
  ReleaseStorage(Same);
  if (!Bitmap) return;
  TPixelFormat Format = Bitmap->GetPixelFormat();
  if (Format != pf1bit && Format != pf8bit && Format != pf24bit) {
    // Rows of other formats cannot be described by a pixel kind.
    Bitmap->SetPixelFormat(pf24bit);
    Format = pf24bit;
  }
  if (!Same) FExternalBitmap = true;
  FPlatformBitmap = Bitmap;
  FLocation = iskPlatformBitmap;
  FRowView = nullptr;
  FWidth = Bitmap->GetWidth();
  FHeight = Bitmap->GetHeight();
  // pf8bit is read as a palette image, with all 256 colours fetched from the bitmap.
  FPixelFormat = Format == pf1bit ? pxpk1Bit : Format == pf8bit ? pxpk8Palette : pxpk24RGB;
  FBitCount = PxPixelKindBits[FPixelFormat];
  FRowLength = static_cast<Integer>(BitmapRowLength(FWidth, FBitCount));
  FFull = false;
  if (FPixelFormat == pxpk8Palette) {
    SetLength(FPalette, 256);
    GetTBitmapPalette(Bitmap, FPalette.data(), 256);
  }
  BuildScanlineTable();
  // The earlier alpha channel is kept only when FreeFirst is false and its size still matches.
  if (!FreeFirst && Alpha && Alpha->FWidth == FWidth && Alpha->FHeight == FHeight)
    FAlphaChannel = std::move(Alpha);
}

TPxRGBTriple TPxBitmap::GetPaletteEntry(Integer Index) const {
  // An index outside the palette gives an all-zero triple, and so does any index when there is no
  // palette.
  if (Index < 0 || Index >= GetPaletteCount()) return TPxRGBTriple{};
  return FPalette[size_t(Index)];
}

void TPxBitmap::SetPaletteEntry(Integer Index, const TPxRGBTriple& Value) {
  if (Index >= 0 && Index < GetPaletteCount()) FPalette[size_t(Index)] = Value;
}

void TPxBitmap::SyncTBitmapPalette() {
  // Only a pf8bit platform bitmap holding these pixels receives the palette; the row table is
  // rebuilt after it is written.
  if (FLocation != iskPlatformBitmap || !FPlatformBitmap || FPalette.empty()) return;
  if (FPlatformBitmap->GetPixelFormat() != pf8bit) return;
  SetTBitmapPalette(FPlatformBitmap, FPalette.data(), GetPaletteCount());
  BuildScanlineTable();
}

TPxRGBTriple TPxBitmap::GetPixelRGB(Integer X, Integer Y) {
  const Byte* Row = GetScanline(Y);
  switch (FPixelFormat) {
    case pxpk1Bit:
      // A set bit reads as white and a clear one as black; 16-bit grey below returns its high
      // byte.
      return GetRowBit(Row, X) ? MakeRGB(255, 255, 255) : TPxRGBTriple{};
    case pxpk8Palette:
      return GetPaletteEntry(Row[X]);
    case pxpk8Gray:
      return MakeRGB(Row[X], Row[X], Row[X]);
    case pxpk16Gray:
      return MakeRGB(Row[2 * X + 1], Row[2 * X + 1], Row[2 * X + 1]);
    case pxpk24RGB:
      return reinterpret_cast<const TPxRGBTriple*>(Row)[X];
    default:
      return TPxRGBTriple{};
  }
}

}  // namespace imaging
