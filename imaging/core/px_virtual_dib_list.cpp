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

TPixelFormat FormatOfBits(Integer BitCount) { return BitCount == 1 ? pf1bit : pf24bit; }

}  // namespace

TPxVirtualDIBList::TPxVirtualDIBList() : FStorage(std::make_unique<TPxMemoryMapped>()) {
  PrepareFile();
}

TPxVirtualDIBList::~TPxVirtualDIBList() { FreeAll(); }

void TPxVirtualDIBList::SetMaxMappedItems(Integer Value) {
  FMaxMapped = std::max<Integer>(Value, 1);
  while (GetMappedCount() > FMaxMapped) UnmapItem(FMapped.front());
}

TPxVirtualDIBItem* TPxVirtualDIBList::AddItem(Integer Width, Integer Height, Integer BitCount) {
  auto item = std::make_unique<TPxVirtualDIBItem>();
  if (!AllocItem(item.get(), Width, Height, BitCount)) return nullptr;
  FItems.push_back(std::move(item));
  return FItems.back().get();
}

TPxVirtualDIBItem* TPxVirtualDIBList::AddPxBitmap(TPxBitmap* Bitmap) {
  Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  TPxVirtualDIBItem* item = AddItem(w, h, Bitmap->GetBitCount());
  if (!item || !item->View) return item;
  auto rowLength = static_cast<size_t>(BitmapRowLength(w, Bitmap->GetBitCount()));
  size_t count = std::min(rowLength, size_t(Bitmap->GetRowLength()));
  for (Integer y = 0; y < h; ++y)
    std::memcpy(item->View + HeaderSize + size_t(h - 1 - y) * rowLength, Bitmap->GetScanline(y),
                count);
  return item;
}

bool TPxVirtualDIBList::AllocItem(TPxVirtualDIBItem* Item, Integer Width, Integer Height,
                                  Integer BitCount) {
  if (Width < 0 || Height < 0 || (BitCount != 1 && BitCount != 24)) return false;
  int64_t rowLength = BitmapRowLength(Width, BitCount);
  int64_t used = rowLength * Height + HeaderSize;
  if (used > INT32_MAX - BlockUnit) return false;
  auto block = static_cast<Integer>((used + BlockUnit - 1) & ~int64_t(BlockUnit - 1));

  uint64_t offset;
  auto fit = std::find_if(FFreeBlocks.begin(), FFreeBlocks.end(),
                          [&](const TFreeBlock& f) { return f.Size >= block; });
  if (fit != FFreeBlocks.end()) {
    // Taken whole, not split.
    offset = fit->Offset;
    block = fit->Size;
    FFreeBlocks.erase(fit);
  } else {
    if (FGrowthSize < block) FGrowthSize = FLastBlockSize + block;
    uint64_t next = FNextOffset + uint64_t(block);
    if (next < FNextOffset) return false;
    FLastBlockSize = block;
    if (next > FFileSize) {
      // Growing forgets the free list (wasted space, no lost data).
      FFileSize += uint64_t(FGrowthSize);
      PrepareFile();
    }
    offset = FNextOffset;
    FNextOffset = next;
  }

  *Item = TPxVirtualDIBItem{};
  Item->Offset = offset;
  Item->UsedSize = static_cast<Integer>(used);
  Item->BlockSize = block;
  Item->SourceWidth = Width;
  Item->SourceHeight = Height;
  if (MapItem(Item)) {
    TDibHeader header{};
    header.Header.biSize = sizeof(BITMAPINFOHEADER);
    header.Header.biWidth = Width;
    header.Header.biHeight = Height;
    header.Header.biPlanes = 1;
    header.Header.biBitCount = static_cast<WORD>(BitCount);
    header.Header.biCompression = BI_RGB;
    header.Colors[1] = RGBQUAD{255, 255, 255, 0};
    std::memcpy(Item->View, &header, sizeof header);
  }
  return true;
}

bool TPxVirtualDIBList::MapItem(TPxVirtualDIBItem* Item) {
  if (Item->View) {
    auto it = std::find(FMapped.begin(), FMapped.end(), Item);
    if (it != FMapped.end()) std::rotate(it, it + 1, FMapped.end());
    return true;
  }
  while (!FMapped.empty() && GetMappedCount() + 1 > FMaxMapped) UnmapItem(FMapped.front());
  if (!FStorage->IsOpen() || Item->Offset + uint64_t(Item->UsedSize) > FStorage->GetSize())
    return false;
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
  TPxVirtualDIBItem* item = FItems[size_t(Index)].get();
  // A bitmap still lent out outlives its item: its holders release it.
  if (TCachedBitmap* cached = FindCached(item)) cached->Item = nullptr;
  UnmapItem(item);
  FItems.erase(FItems.begin() + Index);
}

void TPxVirtualDIBList::Delete(TPxVirtualDIBItem* Item) {
  auto it = std::find_if(FItems.begin(), FItems.end(), [&](const auto& p) { return p.get() == Item; });
  if (it == FItems.end()) return;
  FFreeBlocks.push_back({Item->Offset, Item->BlockSize});
  DeleteAt(static_cast<Integer>(it - FItems.begin()));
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
  if (!Item || !MapItem(Item)) return nullptr;
  if (TCachedBitmap* cached = FindCached(Item)) {
    ++cached->RefCount;
    return cached->Bitmap.get();
  }
  auto bitmap = std::make_unique<TBitmap>();
  CopyItemToTBitmap(Item, bitmap.get());
  FCache.push_back({Item, std::move(bitmap), 1});
  Item->Cached = true;
  return FCache.back().Bitmap.get();
}

void TPxVirtualDIBList::ReleaseTBitmap(TBitmap* Bitmap, bool WriteBack) {
  auto it = std::find_if(FCache.begin(), FCache.end(),
                         [&](const TCachedBitmap& c) { return c.Bitmap.get() == Bitmap; });
  if (it == FCache.end()) return;
  if (WriteBack && it->Item) CopyTBitmapToItem(it->Item, Bitmap);
  if (--it->RefCount > 0) return;
  if (it->Item) it->Item->Cached = false;
  FCache.erase(it);
}

void TPxVirtualDIBList::ReleaseItemTBitmap(TPxVirtualDIBItem* Item, bool WriteBack) {
  if (TCachedBitmap* cached = Item ? FindCached(Item) : nullptr)
    ReleaseTBitmap(cached->Bitmap.get(), WriteBack);
}

const TPxVirtualDIBList::TDibHeader* TPxVirtualDIBList::Header(TPxVirtualDIBItem* Item) {
  if (!MapItem(Item)) return nullptr;
  const auto* header = reinterpret_cast<const TDibHeader*>(Item->View);
  const BITMAPINFOHEADER& h = header->Header;
  // The file is ours, but a header that would lead rows past the block is
  // never believed.
  if (h.biWidth < 0 || h.biHeight < 0 || (h.biBitCount != 1 && h.biBitCount != 24)) return nullptr;
  if (BitmapRowLength(h.biWidth, h.biBitCount) * h.biHeight + HeaderSize > Item->UsedSize)
    return nullptr;
  return header;
}

Integer TPxVirtualDIBList::WidthOfItem(TPxVirtualDIBItem* Item) {
  if (TCachedBitmap* cached = Item->Cached ? FindCached(Item) : nullptr)
    return cached->Bitmap->GetWidth();
  const TDibHeader* header = Header(Item);
  return header ? header->Header.biWidth : 0;
}

Integer TPxVirtualDIBList::HeightOfItem(TPxVirtualDIBItem* Item) {
  if (TCachedBitmap* cached = Item->Cached ? FindCached(Item) : nullptr)
    return cached->Bitmap->GetHeight();
  const TDibHeader* header = Header(Item);
  return header ? header->Header.biHeight : 0;
}

Integer TPxVirtualDIBList::BitCountOfItem(TPxVirtualDIBItem* Item) {
  if (TCachedBitmap* cached = Item->Cached ? FindCached(Item) : nullptr)
    return PixelFormatBits(cached->Bitmap->GetPixelFormat());
  const TDibHeader* header = Header(Item);
  return header ? header->Header.biBitCount : 0;
}

Byte* TPxVirtualDIBList::GetItemBits(TPxVirtualDIBItem* Item) {
  if (Item->Cached) {
    TCachedBitmap* cached = FindCached(Item);
    if (!cached || cached->Bitmap->GetHeight() <= 0) return nullptr;
    // Rows are one bottom-up block: the last row starts it.
    return static_cast<Byte*>(cached->Bitmap->GetScanLine(cached->Bitmap->GetHeight() - 1));
  }
  return MapItem(Item) ? Item->View + HeaderSize : nullptr;
}

const BITMAPINFO* TPxVirtualDIBList::GetItemBitmapInfo(TPxVirtualDIBItem* Item) {
  if (Item->Cached) {
    TCachedBitmap* cached = FindCached(Item);
    if (!cached) return nullptr;
    FScratch = TDibHeader{};
    BITMAPINFOHEADER& h = FScratch.Header;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = cached->Bitmap->GetWidth();
    h.biHeight = cached->Bitmap->GetHeight();
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(PixelFormatBits(cached->Bitmap->GetPixelFormat()));
    h.biCompression = BI_RGB;
    FScratch.Colors[1] = RGBQUAD{255, 255, 255, 0};
    return reinterpret_cast<const BITMAPINFO*>(&FScratch);
  }
  return MapItem(Item) ? reinterpret_cast<const BITMAPINFO*>(Item->View) : nullptr;
}

void TPxVirtualDIBList::CopyItemToTBitmap(TPxVirtualDIBItem* Item, TBitmap* Bitmap) {
  const TDibHeader* header = Header(Item);
  if (!header) return;
  Integer w = header->Header.biWidth, h = header->Header.biHeight;
  Integer bits = header->Header.biBitCount;
  TPixelFormat format = FormatOfBits(bits);
  if (Bitmap->GetPixelFormat() != format || Bitmap->GetWidth() != w || Bitmap->GetHeight() != h) {
    Bitmap->SetSize(1, 1);
    Bitmap->SetPixelFormat(format);
    Bitmap->SetSize(w, h);
  }
  auto rowLength = static_cast<size_t>(BitmapRowLength(w, bits));
  const Byte* rows = Item->View + HeaderSize;
  for (Integer k = 0; k < h; ++k)
    std::memcpy(Bitmap->GetScanLine(h - 1 - k), rows + size_t(k) * rowLength, rowLength);
}

void TPxVirtualDIBList::CopyTBitmapToItem(TPxVirtualDIBItem* Item, TBitmap* Bitmap) {
  const TDibHeader* header = Header(Item);
  if (!header) return;
  Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  Integer bits = PixelFormatBits(Bitmap->GetPixelFormat());
  if (bits != 1 && bits != 24) return;
  if (w != header->Header.biWidth || h != header->Header.biHeight ||
      bits != header->Header.biBitCount) {
    // A new block of the new size; the old one goes back to the free list
    // once the new one is had (a failure keeps the item as it was).
    TPxVirtualDIBItem old = *Item;
    UnmapItem(Item);
    if (!AllocItem(Item, w, h, bits)) {
      *Item = old;
      Item->View = nullptr;
      return;
    }
    FFreeBlocks.push_back({old.Offset, old.BlockSize});
    Item->Cached = old.Cached;
  }
  if (!Item->View) return;
  auto rowLength = static_cast<size_t>(BitmapRowLength(w, bits));
  Byte* rows = Item->View + HeaderSize;
  for (Integer k = 0; k < h; ++k)
    std::memcpy(rows + size_t(k) * rowLength, Bitmap->GetScanLine(h - 1 - k), rowLength);
}

}  // namespace imaging
