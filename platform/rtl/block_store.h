// Blocks for what a document holds by the hundred thousand or by the
// hundred megabytes (the frames of a long recording, their extensions and
// rasters; the rows of a list of them), on the system's large pages once
// there are many: a document of many small objects or large rasters then
// costs a page fault per 2 MB rather than one per 4 KB. The store maps its
// own regions and sets no policy for the rest of the process: the C
// library's heap is left as it is.
//
// Blocks of up to 512 bytes come in sizes 16 bytes apart, those up to
// 1 MB in sizes 4 KB apart, each size from regions of its own, the first
// of which takes small pages and holds some 256 KB (a document of a few
// objects touches a few pages). Regions that empty stay mapped, for the
// next document, up to 64 MB in all (and the last of each size); the rest
// go back to the system. Larger blocks are mapped each on its own.
//
// A class takes its objects from the store with PLAT_STORED_IN_BLOCKS in
// its body (its subclasses too: the sized delete names the object's own
// size); a standard container its array with TStoreAllocator. Builds
// with AddressSanitizer take every block from the heap, which the sanitizer
// checks and whose blocks the leak checker reads for pointers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

namespace plat {

class TBlockStore {
 public:
  // The largest block of the 16-byte sizes, and of all the store's sizes.
  static constexpr size_t kLargestSmallBlock = 512;
  static constexpr size_t kLargestBlock = size_t{1} << 20;
  // A large page: the size and alignment of the smaller sizes' regions.
  static constexpr size_t kRegionSize = size_t{2} << 20;
  // The empty regions the process's store keeps for the next document.
  static constexpr size_t kKeptBytes = size_t{64} << 20;

  // KeptBytes: how much of empty regions stays mapped for the next document.
  explicit TBlockStore(size_t KeptBytes = kKeptBytes) : FKeptLimit(KeptBytes) {}
  // Gives every region back; blocks still held are lost with them.
  ~TBlockStore();
  TBlockStore(const TBlockStore&) = delete;
  TBlockStore& operator=(const TBlockStore&) = delete;

  // A block of Size bytes (at least 1, at most kLargestBlock), 16-byte
  // aligned; raises std::bad_alloc when no memory is left.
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
  static constexpr size_t kPage = 4096;
  static constexpr size_t kSmallSizes = kLargestSmallBlock / kGrain;
  static constexpr size_t kSizes = kSmallSizes + kLargestBlock / kPage;

  static size_t SizeIndex(size_t Bytes);
  static size_t BlockSizeOf(size_t Index);
  // A size's regions: a large page, or room for 16 blocks, rounded up to
  // a power of two.
  static size_t RegionBytesOf(size_t Index);
  TRegion* NewRegion(size_t Index);

  TSize FSizes[kSizes];
  const size_t FKeptLimit;
  std::atomic<size_t> FKeptBytes{0};
};

// The process's store.
TBlockStore& BlockStore();

// A block of any size: the process's store's for up to kLargestBlock
// bytes, a mapping of its own on large pages for more (2 MB aligned); the
// heap's in a build with AddressSanitizer. Raises std::bad_alloc when no
// memory is left. FreeBlock takes the size the block was asked with.
void* StoreBlock(size_t Size);
void FreeBlock(void* Block, size_t Size);
// Whether the process's blocks come from the store, which keeps a freed
// block for the next one of its size; false where they come from the heap.
bool BlocksAreStored();

// An allocator for standard containers: arrays of From bytes or more from
// StoreBlock, smaller ones from the heap. TLargeBlockAllocator serves the
// arrays a document grows (its lists of frames, items and rows), which
// take the store from 64 KB on; From 0 serves the small arrays each of a
// large list's rows holds.
template <class T, size_t From = 0>
struct TStoreAllocator {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = TStoreAllocator<U, From>;
  };
  TStoreAllocator() = default;
  template <class U>
  TStoreAllocator(const TStoreAllocator<U, From>&) {}
  // allocate and deallocate are the names the standard's containers call.
  // NOLINTNEXTLINE(readability-identifier-naming)
  T* allocate(size_t Count) {
    if (Count > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    const size_t Bytes = Count * sizeof(T);
    return static_cast<T*>(Bytes >= From ? StoreBlock(Bytes) : ::operator new(Bytes));
  }
  // NOLINTNEXTLINE(readability-identifier-naming)
  void deallocate(T* Block, size_t Count) {
    const size_t Bytes = Count * sizeof(T);
    if (Bytes >= From) FreeBlock(Block, Bytes);
    else ::operator delete(Block);
  }
  template <class U>
  bool operator==(const TStoreAllocator<U, From>&) const {
    return true;
  }
};
inline constexpr size_t kLargeArrayFrom = size_t{64} << 10;
template <class T>
using TLargeBlockAllocator = TStoreAllocator<T, kLargeArrayFrom>;

}  // namespace plat

#define PLAT_STORED_IN_BLOCKS                                                                     \
  static void* operator new(std::size_t Size) { return ::plat::StoreBlock(Size); }                \
  static void operator delete(void* Block, std::size_t Size) { ::plat::FreeBlock(Block, Size); }
