// Blocks for what a document holds by the hundred thousand or by the
// hundred megabytes (the frames of a long recording, their extensions and
// rasters; the rows of a list of them), on the system's large pages once
// there are many: a document of many small objects or large rasters then
// costs a page fault per 2 MB rather than one per 4 KB. The store maps its
// own regions and sets no policy for the rest of the process: the C
// library's heap is left as it is.
//
// Every size shares the store's regions of 32 MB: a block of more than
// 512 bytes is carved there to the 16 bytes with a 16-byte header, where
// the closest free stretch that fits it lies (stretches given back join
// their free neighbours), so a document of frames of many sizes takes
// what its blocks hold, not a region for each size. Blocks of up to 512
// bytes come in sizes 16 bytes apart from slabs of 64 KB carved alike.
// A region's first 2 MB take small pages while it is the only region
// mapped (a document of a few frames touches a few pages); every other
// 2 MB asks for a large page once a block reaches into it, so a region has
// at most one large page that its blocks fill in part. Blocks of more than
// 8 MB are mapped each on their own, their whole 2 MB on large pages.
//
// Regions that empty stay mapped for the next document, up to 64 MB in
// all (the process's store keeps two regions); the rest go back to the
// system at once. So once every block is given back, the store maps 64 MB
// at most. A region stays mapped while a block lies in it, but of its
// free pages of 2 MB, as of all the store's, 64 MB at most stay resident:
// past that, a page that empties goes back to the system, mapped still.
// A block of 512 KB or more gives its free pages back when it goes, however
// few the store holds (filling such a block again costs far more than
// faulting its pages in), and a region it leaves empty goes back whole, so
// a freed document of large frames leaves nothing of them resident.
//
// A class takes its objects from the store with PLAT_STORED_IN_BLOCKS in
// its body (its subclasses too: the sized delete names the object's own
// size); a standard container its array with TStoreAllocator. Builds
// with AddressSanitizer take every block from the heap, which the sanitizer
// checks and whose blocks the leak checker reads for pointers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

namespace plat {

class TBlockStore {
 public:
  // The largest block of the 16-byte sizes, and of those carved from the
  // regions.
  static constexpr size_t kLargestSmallBlock = 512;
  static constexpr size_t kLargestBlock = size_t{8} << 20;
  // A block of at least this much gives the free pages it leaves whole
  // back to the system when it goes, however few the store holds.
  static constexpr size_t kPagesBackFrom = size_t{512} << 10;
  // A large page; a region's size and alignment.
  static constexpr size_t kLargePage = size_t{2} << 20;
  static constexpr size_t kRegionSize = size_t{32} << 20;
  // The empty regions the process's store keeps for the next document.
  static constexpr size_t kKeptBytes = size_t{64} << 20;

  // KeptBytes: how much of empty regions stays mapped for the next document.
  explicit TBlockStore(size_t KeptBytes = kKeptBytes);
  // Gives every region back; blocks still held are lost with them.
  ~TBlockStore();
  TBlockStore(const TBlockStore&) = delete;
  TBlockStore& operator=(const TBlockStore&) = delete;

  // A block of Size bytes (at least 1), 16-byte aligned (one of more than
  // kLargestBlock 2 MB aligned); raises std::bad_alloc when no memory is
  // left.
  void* Allocate(size_t Size);
  // Takes back a block Allocate gave for the same Size; null is ignored.
  void Free(void* Block, size_t Size);
  // What a block of Size takes of the store's memory: its size rounded to
  // its own, and a block carved from a region its header (beyond that, a
  // region has at most one large page in part).
  static size_t BlockBytes(size_t Size);

  // What the store maps, counted as it goes.
  struct TFigures {
    size_t Regions = 0;
    size_t MappedBytes = 0;  // regions and blocks mapped on their own
    size_t KeptBytes = 0;    // of empty regions
    // What can be resident: each region up to the furthest byte a block
    // ever reached, to its page (small or large), and the blocks mapped
    // on their own.
    size_t ReachedBytes = 0;
    size_t LargePageBytes = 0;  // asked for large pages
    // Free pages of 2 MB the store holds resident (a region's pages it
    // reached that hold no block): at most the kept bytes, beyond the
    // page of a free stretch's start.
    size_t IdleBytes = 0;
  };
  TFigures Figures() const;

 private:
  struct TRegion;
  struct TChunk;
  struct TSlab;
  // The blocks of one of the 16-byte sizes: its slabs with a free block.
  struct TSmallSize {
    std::mutex Lock;
    TSlab* Room = nullptr;
  };
  static constexpr size_t kGrain = 16;
  static constexpr size_t kSmallSizes = kLargestSmallBlock / kGrain;
  // Lists of free stretches by size: eight to each power of two from 64
  // bytes up to a region.
  static constexpr size_t kBins = 160;

  void* AllocateSmall(size_t Size);
  void FreeSmall(void* Block, size_t Size);
  // A stretch of Bytes (with its header) whose blocks start aligned to
  // Align, and its return; the caller holds FLock.
  TChunk* TakeChunk(size_t Bytes, size_t Align);
  void GiveChunk(TChunk* Chunk);
  TChunk* FindChunk(size_t Bytes) const;
  void NewRegion();
  void Reach(TRegion* Region, size_t End);
  void Bin(TChunk* Chunk);
  void Unbin(TChunk* Chunk);
  void* MapOwn(size_t Size);
  void UnmapOwn(void* Block, size_t Size);

  TSmallSize FSmall[kSmallSizes];
  mutable std::mutex FLock;  // the regions, their stretches and the figures
  TRegion* FRegions = nullptr;
  TRegion* FKept = nullptr;  // empty ones
  TChunk* FBins[kBins] = {};
  std::array<uint64_t, (kBins + 63) / 64> FBinMap = {};
  const size_t FKeptLimit;
  TFigures FFigures;
};

// The process's store.
TBlockStore& BlockStore();

// A block of any size from the process's store; the heap's in a build with
// AddressSanitizer. Raises std::bad_alloc when no memory is left.
// FreeBlock takes the size the block was asked with.
void* StoreBlock(size_t Size);
void FreeBlock(void* Block, size_t Size);

// A block of StoreBlock, given back when its holder goes; moved, never
// copied. Its bytes are left as they come. Raises std::bad_alloc as
// StoreBlock does.
class TStoredBlock {
 public:
  TStoredBlock() = default;
  explicit TStoredBlock(size_t Size)
      : FBlock(static_cast<uint8_t*>(StoreBlock(Size))), FSize(Size) {}
  ~TStoredBlock() {
    if (FBlock != nullptr) FreeBlock(FBlock, FSize);
  }
  TStoredBlock(TStoredBlock&& Other) noexcept
      : FBlock(std::exchange(Other.FBlock, nullptr)), FSize(std::exchange(Other.FSize, 0)) {}
  TStoredBlock& operator=(TStoredBlock&& Other) noexcept {
    std::swap(FBlock, Other.FBlock);
    std::swap(FSize, Other.FSize);
    return *this;
  }

  uint8_t* Data() const { return FBlock; }
  size_t Size() const { return FSize; }

 private:
  uint8_t* FBlock = nullptr;
  size_t FSize = 0;
};

// What StoreBlock(Size) takes of the memory, as a budget counts it.
inline size_t StoredBytes(size_t Size) { return TBlockStore::BlockBytes(Size); }
// Whether the process's blocks come from the store, which keeps a freed
// block for the next one; false where they come from the heap.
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
