// Small blocks for objects a document holds by the hundred thousand (the
// frames of a long recording and their extensions): carved from regions
// the store maps itself, which take the system's large pages once a size
// has outgrown its first region, so that a document of many small objects
// costs a page fault per 2 MB rather than one per 4 KB. The store sets no
// policy for the rest of the process: the C library's heap is left as it
// is. A region that empties is given back, but for the last of its size.
//
// A class takes its objects from the store with PLAT_STORED_IN_BLOCKS in
// its body (its subclasses too: the sized delete names the object's own
// size). Builds with AddressSanitizer take them from the heap, which the
// sanitizer checks and whose blocks the leak checker reads for pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

namespace plat {

class TBlockStore {
 public:
  // Blocks of up to this many bytes come from regions; larger ones from the
  // heap.
  static constexpr size_t kLargestBlock = 512;
  // A region's size and alignment: one large page.
  static constexpr size_t kRegionSize = size_t{2} << 20;

  TBlockStore() = default;
  // Gives every region back; blocks still held are lost with them.
  ~TBlockStore();
  TBlockStore(const TBlockStore&) = delete;
  TBlockStore& operator=(const TBlockStore&) = delete;

  // A block of Size bytes (at least 1), 16-byte aligned; raises
  // std::bad_alloc when no memory is left.
  void* Allocate(size_t Size);
  // Takes back a block Allocate gave for the same Size; null is ignored.
  void Free(void* Block, size_t Size);

  // How many regions the store maps, and how many of them asked for large
  // pages.
  size_t RegionCount() const;
  size_t LargeRegionCount() const;

 private:
  struct TRegion;
  // The blocks of one size: its regions with a free block, all its
  // regions, and how many there are.
  struct TSize {
    mutable std::mutex Lock;
    TRegion* Room = nullptr;
    TRegion* All = nullptr;
    size_t Regions = 0;
    size_t LargeRegions = 0;
  };
  static constexpr size_t kGrain = 16;
  static constexpr size_t kSizes = kLargestBlock / kGrain;

  static TRegion* RegionOf(void* Block);
  TRegion* NewRegion(size_t SizeIndex);

  TSize FSizes[kSizes];
};

// The process's store, which PLAT_STORED_IN_BLOCKS uses.
TBlockStore& BlockStore();
// Its blocks, or the heap's in a build with AddressSanitizer.
void* StoreBlock(size_t Size);
void FreeBlock(void* Block, size_t Size);

}  // namespace plat

#define PLAT_STORED_IN_BLOCKS                                                                     \
  static void* operator new(std::size_t Size) { return ::plat::StoreBlock(Size); }                \
  static void operator delete(void* Block, std::size_t Size) { ::plat::FreeBlock(Block, Size); }
