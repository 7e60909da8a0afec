// TPxVirtualDIBList: the thumbnail store. Many small packed DIBs (a 48-byte
// header with a black and a white colour entry, then bottom-up rows) live
// in blocks of one growing temporary file instead of process memory. Only
// a few items are mapped at once (the least recently used is unmapped
// first), freed blocks are reused first fit, and an item can be lent out
// as a shared, reference-counted platform TBitmap.
//
// Views move whenever the file grows: a pointer from GetItemBits or
// GetItemBitmapInfo is valid only until the next add or map.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/core/px_types.h"
#include "platform/gdi/gdi_types.h"
#include "platform/graphics/graphics_fwd.h"

namespace imaging {

class TPxBitmap;
class TPxMemoryMapped;

// One stored image; allocated and owned by its list.
struct TPxVirtualDIBItem {
  uint64_t Offset = 0;
  Integer UsedSize = 0;   // 48 + height x row length
  Integer BlockSize = 0;  // a multiple of 65,536
  Byte* View = nullptr;   // nil while unmapped
  bool Cached = false;    // a TBitmap copy is lent out
  // The size of the picture the thumbnail was made from.
  Integer SourceWidth = 0;
  Integer SourceHeight = 0;
};

class TPxVirtualDIBList : public TObject {
  PLAT_DECLARE_CLASS(TPxVirtualDIBList, TObject)
  static constexpr Integer HeaderSize = 48;
  static constexpr Integer BlockUnit = 65536;

  TPxVirtualDIBList();
  ~TPxVirtualDIBList() override;
  TPxVirtualDIBList(const TPxVirtualDIBList&) = delete;
  TPxVirtualDIBList& operator=(const TPxVirtualDIBList&) = delete;

  // A new item of 1 or 24 bits per pixel; nil when no block can be had.
  // An item that cannot be mapped is returned without a view.
  TPxVirtualDIBItem* AddItem(Integer Width, Integer Height, Integer BitCount);
  // An item holding a copy of a 1-bit or 24-bit image.
  TPxVirtualDIBItem* AddPxBitmap(TPxBitmap* Bitmap);
  // Frees the item's block for reuse; the last delete starts the store
  // over. A bitmap lent out of the item stays valid until released.
  void Delete(TPxVirtualDIBItem* Item);

  // The item as a platform bitmap, shared: the same object until every
  // GetTBitmap has its ReleaseTBitmap. Nil when the item cannot be mapped.
  TBitmap* GetTBitmap(TPxVirtualDIBItem* Item);
  // WriteBack first stores the bitmap's pixels in the item (a changed size
  // gives it a new block). Bitmaps not lent out by this list are ignored.
  void ReleaseTBitmap(TBitmap* Bitmap, bool WriteBack);
  void ReleaseItemTBitmap(TPxVirtualDIBItem* Item, bool WriteBack);

  // From the lent-out bitmap while there is one, else from the block's
  // header (0 or nil when it cannot be mapped).
  Integer WidthOfItem(TPxVirtualDIBItem* Item);
  Integer HeightOfItem(TPxVirtualDIBItem* Item);
  Integer BitCountOfItem(TPxVirtualDIBItem* Item);
  Byte* GetItemBits(TPxVirtualDIBItem* Item);
  const BITMAPINFO* GetItemBitmapInfo(TPxVirtualDIBItem* Item);
  void SetOriginalWidth(TPxVirtualDIBItem* Item, Integer Value) { Item->SourceWidth = Value; }
  void SetOriginalHeight(TPxVirtualDIBItem* Item, Integer Value) { Item->SourceHeight = Value; }

  // Maps the item (most recently used last); false when it cannot be.
  bool MapItem(TPxVirtualDIBItem* Item);
  // How many items may be mapped at once (at least 1; 10 at start).
  Integer GetMaxMappedItems() const { return FMaxMapped; }
  void SetMaxMappedItems(Integer Value);
  Integer GetMappedCount() const { return static_cast<Integer>(FMapped.size()); }
  Integer GetCount() const { return static_cast<Integer>(FItems.size()); }
  TPxVirtualDIBItem* GetItem(Integer Index) { return FItems[size_t(Index)].get(); }
  uint64_t GetFileSize() const { return FFileSize; }
  uint64_t GetNextOffset() const { return FNextOffset; }
  Integer GetGrowthSize() const { return FGrowthSize; }
  Integer GetFreeBlockCount() const { return static_cast<Integer>(FFreeBlocks.size()); }

 private:
  struct TFreeBlock {
    uint64_t Offset;
    Integer Size;
  };
  struct TCachedBitmap {
    TPxVirtualDIBItem* Item;  // nil once the item is deleted
    std::unique_ptr<TBitmap> Bitmap;
    Integer RefCount;
  };
  struct TDibHeader {
    BITMAPINFOHEADER Header;
    RGBQUAD Colors[2];
  };
  static_assert(sizeof(TDibHeader) == HeaderSize);

  bool AllocItem(TPxVirtualDIBItem* Item, Integer Width, Integer Height, Integer BitCount);
  void UnmapItem(TPxVirtualDIBItem* Item);
  void UnmapAllItems();
  void PrepareFile();
  void FreeAll();
  void DeleteAt(Integer Index);
  void CopyItemToTBitmap(TPxVirtualDIBItem* Item, TBitmap* Bitmap);
  void CopyTBitmapToItem(TPxVirtualDIBItem* Item, TBitmap* Bitmap);
  TCachedBitmap* FindCached(TPxVirtualDIBItem* Item);
  // The header of a mapped block, or nil when it does not describe a
  // block of the item's size.
  const TDibHeader* Header(TPxVirtualDIBItem* Item);

  std::unique_ptr<TPxMemoryMapped> FStorage;
  uint64_t FFileSize = BlockUnit;
  std::vector<std::unique_ptr<TPxVirtualDIBItem>> FItems;
  std::vector<TPxVirtualDIBItem*> FMapped;  // least recently used first
  std::vector<TFreeBlock> FFreeBlocks;      // in order of release
  uint64_t FNextOffset = 0;
  Integer FGrowthSize = BlockUnit;
  Integer FMaxMapped = 10;
  std::vector<TCachedBitmap> FCache;
  Integer FLastBlockSize = 0;
  TDibHeader FScratch{};
};

}  // namespace imaging
