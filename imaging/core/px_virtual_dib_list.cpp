/*
 * Packs 1-bit and 24-bit DIBs into one memory-mapped temporary file. Each item owns a block
 * holding a BITMAPINFOHEADER with a two-entry palette, HeaderSize bytes in all, followed by
 * bottom-up rows. Blocks come first-fit from a free list or from the end of the file, which grows
 * by FGrowthSize. FMapped keeps at most FMaxMapped items mapped, least recently used first, and
 * MapItem maps them on demand. GetTBitmap lends a reference-counted TBitmap copy of an item; while
 * it is lent, the size and bits queries answer from that copy, and ReleaseTBitmap can write it
 * back.
 */
#include "imaging/core/px_virtual_dib_list.h"

#include <algorithm>
#include <cstring>

#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_memory_mapped.h"
#include "imaging/core/px_utils.h"
#include "platform/graphics/bitmap.h"

namespace imaging {

PLAT_IMPLEMENT_CLASS(TPxVirtualDIBList, TObject, nullptr)

namespace {

// Only 1 and 24 arrive here, because Header accepts no other bit counts.
TPixelFormat FormatOfBits(Integer BitCount) { return BitCount == 1 ? pf1bit : pf24bit; }

}  // namespace

TPxVirtualDIBList::TPxVirtualDIBList() : FStorage(std::make_unique<TPxMemoryMapped>()) {
  PrepareFile();
}

TPxVirtualDIBList::~TPxVirtualDIBList() { FreeAll(); }

void TPxVirtualDIBList::SetMaxMappedItems(Integer Value) {
  // At least one view; lowering the limit unmaps the least recently used items at once.
  FMaxMapped = std::max<Integer>(Value, 1);
  while (GetMappedCount() > FMaxMapped) UnmapItem(FMapped.front());
}

TPxVirtualDIBItem* TPxVirtualDIBList::AddItem(Integer Width, Integer Height, Integer BitCount) {
  auto Item = std::make_unique<TPxVirtualDIBItem>();
  // A refused size or bit count drops the new item and returns nullptr. A reserved block that
  // could not be mapped still yields an item, with a null View and no header written.
  if (!AllocItem(Item.get(), Width, Height, BitCount)) return nullptr;
  FItems.push_back(std::move(Item));
  return FItems.back().get();
}

TPxVirtualDIBItem* TPxVirtualDIBList::AddPxBitmap(TPxBitmap* Bitmap) {
  Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  TPxVirtualDIBItem* Item = AddItem(w, h, Bitmap->GetBitCount());
  if (!Item || !Item->View) return Item;
  // Source row y, counted top-down, goes to DIB row h - 1 - y; Count is the shorter of the two row
  // lengths, so neither row is overrun.
  auto RowLength = static_cast<size_t>(BitmapRowLength(w, Bitmap->GetBitCount()));
  size_t Count = std::min(RowLength, size_t(Bitmap->GetRowLength()));
  for (Integer y = 0; y < h; ++y)
    std::memcpy(Item->View + HeaderSize + size_t(h - 1 - y) * RowLength, Bitmap->GetScanline(y),
                Count);
  return Item;
}

bool TPxVirtualDIBList::AllocItem(TPxVirtualDIBItem* Item, Integer Width, Integer Height,
                                  Integer BitCount) {
  if (Width < 0 || Height < 0 || (BitCount != 1 && BitCount != 24)) return false;
  int64_t RowLength = BitmapRowLength(Width, BitCount);
  // Used is the header plus all rows; the limit leaves room to round up by BlockUnit and still fit
  // an Integer.
  int64_t Used = RowLength * Height + HeaderSize;
  if (Used > INT32_MAX - BlockUnit) return false;
  auto Block = static_cast<Integer>((Used + BlockUnit - 1) & ~int64_t(BlockUnit - 1));

  uint64_t Offset;
  // First fit: the first free block at least Block long, which may be much larger.
  auto Fit = std::find_if(FFreeBlocks.begin(), FFreeBlocks.end(),
                          [&](const TFreeBlock& f) { return f.Size >= Block; });
  if (Fit != FFreeBlocks.end()) {
    // Taken whole, not split.
    Offset = Fit->Offset;
    // BlockSize records the whole block, so deleting the item gives all of it back.
    Block = Fit->Size;
    FFreeBlocks.erase(Fit);
  } else {
    // Raising the growth step above Block lets a single growth cover the new block.
    if (FGrowthSize < Block) FGrowthSize = FLastBlockSize + Block;
    uint64_t Next = FNextOffset + uint64_t(Block);
    // Catches a wrap of the unsigned end offset.
    if (Next < FNextOffset) return false;
    FLastBlockSize = Block;
    if (Next > FFileSize) {
      // Growing forgets the free list (wasted space, no lost data).
      FFileSize += uint64_t(FGrowthSize);
      // PrepareFile also unmaps every item, so View pointers taken before this are stale and must
      // be mapped again.
      PrepareFile();
    }
    Offset = FNextOffset;
    FNextOffset = Next;
  }

  *Item = TPxVirtualDIBItem{};
  Item->Offset = Offset;
  Item->UsedSize = static_cast<Integer>(Used);
  Item->BlockSize = Block;
  Item->SourceWidth = Width;
  Item->SourceHeight = Height;
  // The header is written only when the block could be mapped. Palette entry 0 stays black and
  // entry 1 is white, which is what 1-bit items use.
  if (MapItem(Item)) {
    TDibHeader Header{};
    Header.Header.biSize = sizeof(BITMAPINFOHEADER);
    Header.Header.biWidth = Width;
    Header.Header.biHeight = Height;
    Header.Header.biPlanes = 1;
    Header.Header.biBitCount = static_cast<WORD>(BitCount);
    Header.Header.biCompression = BI_RGB;
    Header.Colors[1] = RGBQUAD{255, 255, 255, 0};
    std::memcpy(Item->View, &Header, sizeof Header);
  }
  return true;
}

bool TPxVirtualDIBList::MapItem(TPxVirtualDIBItem* Item) {
  if (Item->View) {
    auto It = std::find(FMapped.begin(), FMapped.end(), Item);
    // An item already mapped moves to the back, the most recently used end.
    if (It != FMapped.end()) std::rotate(It, It + 1, FMapped.end());
    return true;
  }
  while (!FMapped.empty() && GetMappedCount() + 1 > FMaxMapped) UnmapItem(FMapped.front());
  // Nothing is mapped when the file is closed or the block lies past the file's size.
  if (!FStorage->IsOpen() || Item->Offset + uint64_t(Item->UsedSize) > FStorage->GetSize())
    return false;
  // Only UsedSize bytes are mapped, not the whole block.
  Item->View = static_cast<Byte*>(FStorage->MapView(Item->Offset, uint32_t(Item->UsedSize)));
  if (!Item->View) return false;
  FMapped.push_back(Item);
  return true;
}

void TPxVirtualDIBList::UnmapItem(TPxVirtualDIBItem* Item) {
  if (!Item->View) return;
  FStorage->UnmapView(Item->View);
  Item->View = nullptr;
  FMapped.erase(std::find(FMapped.begin(), FMapped.end(), Item));
}

void TPxVirtualDIBList::UnmapAllItems() {
  while (!FMapped.empty()) UnmapItem(FMapped.back());
}

void TPxVirtualDIBList::PrepareFile() {
  // Clears the free list, then either unmaps everything and resizes the open file, or, when there
  // is no file yet, drops all items and creates one of FFileSize.
  FFreeBlocks.clear();
  if (FStorage->IsOpen()) {
    UnmapAllItems();
    FStorage->Resize(FFileSize);
  } else {
    FreeAll();
    FStorage->CreateMappedFile("", FFileSize);
  }
}

void TPxVirtualDIBList::FreeAll() {
  while (!FItems.empty()) DeleteAt(0);
  FMapped.clear();
  FFreeBlocks.clear();
  FCache.clear();
  FStorage->Close();
  FNextOffset = 0;
}

void TPxVirtualDIBList::DeleteAt(Integer Index) {
  // Gives no block back to the free list; Delete does that, and FreeAll drops the whole file.
  TPxVirtualDIBItem* Item = FItems[size_t(Index)].get();
  // A bitmap still lent out outlives its item: its holders release it.
  if (TCachedBitmap* Cached = FindCached(Item)) Cached->Item = nullptr;
  UnmapItem(Item);
  FItems.erase(FItems.begin() + Index);
}

void TPxVirtualDIBList::Delete(TPxVirtualDIBItem* Item) {
  auto It = std::find_if(FItems.begin(), FItems.end(), [&](const auto& p) { return p.get() == Item; });
  if (It == FItems.end()) return;
  FFreeBlocks.push_back({Item->Offset, Item->BlockSize});
  DeleteAt(static_cast<Integer>(It - FItems.begin()));
  // With no items left, the file shrinks to one growth step and allocation starts again at offset
  // 0.
  if (FItems.empty()) {
    FFileSize = uint64_t(FGrowthSize);
    FNextOffset = 0;
    PrepareFile();
  }
}

TPxVirtualDIBList::TCachedBitmap* TPxVirtualDIBList::FindCached(TPxVirtualDIBItem* Item) {
  for (TCachedBitmap& c : FCache)
    if (c.Item == Item) return &c;
  return nullptr;
}

TBitmap* TPxVirtualDIBList::GetTBitmap(TPxVirtualDIBItem* Item) {
  // Mapping first also marks the item as most recently used and lets Header read it.
  if (!Item || !MapItem(Item)) return nullptr;
  if (TCachedBitmap* Cached = FindCached(Item)) {
    ++Cached->RefCount;
    return Cached->Bitmap.get();
  }
  auto Bitmap = std::make_unique<TBitmap>();
  CopyItemToTBitmap(Item, Bitmap.get());
  FCache.push_back({Item, std::move(Bitmap), 1});
  // From here on, the size and bits queries read the lent bitmap instead of the file.
  Item->Cached = true;
  return FCache.back().Bitmap.get();
}

void TPxVirtualDIBList::ReleaseTBitmap(TBitmap* Bitmap, bool WriteBack) {
  auto It = std::find_if(FCache.begin(), FCache.end(),
                         [&](const TCachedBitmap& c) { return c.Bitmap.get() == Bitmap; });
  if (It == FCache.end()) return;
  // Every release with WriteBack copies the bitmap into the item, even while other holders keep
  // it; the entry goes away with the last reference.
  if (WriteBack && It->Item) CopyTBitmapToItem(It->Item, Bitmap);
  if (--It->RefCount > 0) return;
  if (It->Item) It->Item->Cached = false;
  FCache.erase(It);
}

void TPxVirtualDIBList::ReleaseItemTBitmap(TPxVirtualDIBItem* Item, bool WriteBack) {
  if (TCachedBitmap* Cached = Item ? FindCached(Item) : nullptr)
    ReleaseTBitmap(Cached->Bitmap.get(), WriteBack);
}

const TPxVirtualDIBList::TDibHeader* TPxVirtualDIBList::Header(TPxVirtualDIBItem* Item) {
  if (!MapItem(Item)) return nullptr;
  const auto* Header = reinterpret_cast<const TDibHeader*>(Item->View);
  const BITMAPINFOHEADER& h = Header->Header;
  // The file is ours, but a header that would lead rows past the block is
  // never believed.
  if (h.biWidth < 0 || h.biHeight < 0 || (h.biBitCount != 1 && h.biBitCount != 24)) return nullptr;
  if (BitmapRowLength(h.biWidth, h.biBitCount) * h.biHeight + HeaderSize > Item->UsedSize)
    return nullptr;
  return Header;
}

Integer TPxVirtualDIBList::WidthOfItem(TPxVirtualDIBItem* Item) {
  // While the bitmap is lent, its holder may have resized it before any write-back, so the
  // bitmap's size wins.
  if (TCachedBitmap* Cached = Item->Cached ? FindCached(Item) : nullptr)
    return Cached->Bitmap->GetWidth();
  const TDibHeader* Dib = Header(Item);
  return Dib ? Dib->Header.biWidth : 0;
}

Integer TPxVirtualDIBList::HeightOfItem(TPxVirtualDIBItem* Item) {
  if (TCachedBitmap* Cached = Item->Cached ? FindCached(Item) : nullptr)
    return Cached->Bitmap->GetHeight();
  const TDibHeader* Dib = Header(Item);
  return Dib ? Dib->Header.biHeight : 0;
}

Integer TPxVirtualDIBList::BitCountOfItem(TPxVirtualDIBItem* Item) {
  if (TCachedBitmap* Cached = Item->Cached ? FindCached(Item) : nullptr)
    return PixelFormatBits(Cached->Bitmap->GetPixelFormat());
  const TDibHeader* Dib = Header(Item);
  return Dib ? Dib->Header.biBitCount : 0;
}

Byte* TPxVirtualDIBList::GetItemBits(TPxVirtualDIBItem* Item) {
  if (Item->Cached) {
    TCachedBitmap* Cached = FindCached(Item);
    if (!Cached || Cached->Bitmap->GetHeight() <= 0) return nullptr;
    // Rows are one bottom-up block: the last row starts it.
    return static_cast<Byte*>(Cached->Bitmap->GetScanLine(Cached->Bitmap->GetHeight() - 1));
  }
  // The mapped pointer holds only until the item is unmapped, which mapping other items beyond
  // FMaxMapped or growing the file can cause.
  return MapItem(Item) ? Item->View + HeaderSize : nullptr;
}

const BITMAPINFO* TPxVirtualDIBList::GetItemBitmapInfo(TPxVirtualDIBItem* Item) {
  if (Item->Cached) {
    TCachedBitmap* Cached = FindCached(Item);
    if (!Cached) return nullptr;
    // FScratch is shared, so the next call for a cached item overwrites the header this call
    // returned.
    FScratch = TDibHeader{};
    BITMAPINFOHEADER& h = FScratch.Header;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = Cached->Bitmap->GetWidth();
    h.biHeight = Cached->Bitmap->GetHeight();
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(PixelFormatBits(Cached->Bitmap->GetPixelFormat()));
    h.biCompression = BI_RGB;
    FScratch.Colors[1] = RGBQUAD{255, 255, 255, 0};
    return reinterpret_cast<const BITMAPINFO*>(&FScratch);
  }
  return MapItem(Item) ? reinterpret_cast<const BITMAPINFO*>(Item->View) : nullptr;
}

void TPxVirtualDIBList::CopyItemToTBitmap(TPxVirtualDIBItem* Item, TBitmap* Bitmap) {
  const TDibHeader* Dib = Header(Item);
  if (!Dib) return;
  Integer w = Dib->Header.biWidth, h = Dib->Header.biHeight;
  Integer Bits = Dib->Header.biBitCount;
  TPixelFormat Format = FormatOfBits(Bits);
  // Shrinking to 1x1 first leaves the format switch a single pixel to carry over before the final
  // size is set.
  if (Bitmap->GetPixelFormat() != Format || Bitmap->GetWidth() != w || Bitmap->GetHeight() != h) {
    Bitmap->SetSize(1, 1);
    Bitmap->SetPixelFormat(Format);
    Bitmap->SetSize(w, h);
  }
  auto RowLength = static_cast<size_t>(BitmapRowLength(w, Bits));
  const Byte* Rows = Item->View + HeaderSize;
  // Item row k, counted bottom-up, fills scanline h - 1 - k.
  for (Integer k = 0; k < h; ++k)
    std::memcpy(Bitmap->GetScanLine(h - 1 - k), Rows + size_t(k) * RowLength, RowLength);
}

void TPxVirtualDIBList::CopyTBitmapToItem(TPxVirtualDIBItem* Item, TBitmap* Bitmap) {
  const TDibHeader* Dib = Header(Item);
  if (!Dib) return;
  Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  Integer Bits = PixelFormatBits(Bitmap->GetPixelFormat());
  // Other bit counts cannot be stored here and leave the item unchanged.
  if (Bits != 1 && Bits != 24) return;
  if (w != Dib->Header.biWidth || h != Dib->Header.biHeight ||
      Bits != Dib->Header.biBitCount) {
    // A new block of the new size; the old one goes back to the free list
    // once the new one is had (a failure keeps the item as it was).
    TPxVirtualDIBItem Old = *Item;
    // Unmapped before AllocItem resets the item, so the old view is released and taken off
    // FMapped.
    UnmapItem(Item);
    if (!AllocItem(Item, w, h, Bits)) {
      *Item = Old;
      // Old's view was unmapped above, so the restored item must not point at it.
      Item->View = nullptr;
      return;
    }
    FFreeBlocks.push_back({Old.Offset, Old.BlockSize});
    // The reset in AllocItem cleared Cached, but the bitmap is still lent out.
    Item->Cached = Old.Cached;
  }
  // Nothing is copied when the new block could not be mapped.
  if (!Item->View) return;
  auto RowLength = static_cast<size_t>(BitmapRowLength(w, Bits));
  Byte* Rows = Item->View + HeaderSize;
  for (Integer k = 0; k < h; ++k)
    std::memcpy(Rows + size_t(k) * RowLength, Bitmap->GetScanLine(h - 1 - k), RowLength);
}

}  // namespace imaging
