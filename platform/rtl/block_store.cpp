#include "platform/rtl/block_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <new>

#include "platform/rtl/never_destroyed.h"
#include "platform/rtl/plat_assert.h"

#if defined(__SANITIZE_ADDRESS__)
#define PLAT_BLOCKS_ON_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLAT_BLOCKS_ON_HEAP 1
#endif
#endif

namespace plat {

namespace {

// What a size's first region holds: a document of a few objects touches
// a few small pages, and only a size that outgrows them maps regions of
// large pages.
constexpr size_t kFirstRegionBytes = size_t{256} << 10;
// Where a region's blocks start, behind its bookkeeping.
constexpr size_t kHeaderBytes = 128;

constexpr size_t RoundUp(size_t Bytes, size_t To) { return (Bytes + To - 1) / To * To; }

// Size bytes mapped at an address aligned to Align (a power of two): the
// mapping is made larger, and what lies outside goes back at once. Raises
// std::bad_alloc when no memory is left.
void* MapAligned(size_t Size, size_t Align) {
  if (Size > SIZE_MAX - Align) throw std::bad_alloc();
  void* Raw = mmap(nullptr, Size + Align, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t From = reinterpret_cast<uintptr_t>(Raw);
  const uintptr_t Start = (From + Align - 1) & ~(Align - 1);
  if (Start > From) munmap(Raw, Start - From);
  if (const uintptr_t End = From + Size + Align; End > Start + Size)
    munmap(reinterpret_cast<void*>(Start + Size), End - (Start + Size));
  return reinterpret_cast<void*>(Start);
}

}  // namespace

// A region's bookkeeping stands at its start, before its blocks.
struct TBlockStore::TRegion {
  TRegion* NextRoom = nullptr;  // among its size's regions with a free block
  TRegion* PrevRoom = nullptr;
  TRegion* All = nullptr;  // next among every region of its size
  bool InRoom = false;
  bool Large = false;
  size_t Index = 0;
  size_t BlockSize = 0;
  size_t Bytes = 0;     // mapped
  size_t Capacity = 0;  // blocks
  size_t Carved = 0;    // blocks handed out from the untouched end
  size_t Live = 0;
  bool Kept = false;  // empty, and counted among the kept bytes
  void* FreeBlocks = nullptr;  // blocks given back, each holding the next
};

size_t TBlockStore::SizeIndex(size_t Bytes) {
  if (Bytes <= kLargestSmallBlock) return Bytes == 0 ? 0 : (Bytes - 1) / kGrain;
  return kSmallSizes + (Bytes - 1) / kPage;
}

size_t TBlockStore::BlockSizeOf(size_t Index) {
  return Index < kSmallSizes ? (Index + 1) * kGrain : (Index - kSmallSizes + 1) * kPage;
}

size_t TBlockStore::RegionBytesOf(size_t Index) {
  // A power of two, aligned to itself: a block's region is its address
  // masked.
  return std::bit_ceil(std::max(kRegionSize, 16 * BlockSizeOf(Index)));
}

TBlockStore::~TBlockStore() {
  for (TSize& Size : FSizes) {
    TRegion* R = Size.All;
    while (R != nullptr) {
      TRegion* Next = R->All;
      munmap(R, R->Bytes);
      R = Next;
    }
  }
}

TBlockStore::TRegion* TBlockStore::NewRegion(size_t Index) {
  static_assert(sizeof(TRegion) <= kHeaderBytes && kHeaderBytes % kGrain == 0);
  TSize& Size = FSizes[Index];
  const size_t Bytes = RegionBytesOf(Index);
  void* Start = MapAligned(Bytes, Bytes);
  // A size that filled its first region asks for large pages from then on.
  const bool Large = Size.Regions > 0;
  if (Large) madvise(Start, Bytes, MADV_HUGEPAGE);
  TRegion* R = new (Start) TRegion();
  R->Large = Large;
  R->Index = Index;
  R->BlockSize = BlockSizeOf(Index);
  R->Bytes = Bytes;
  R->Capacity = (Bytes - kHeaderBytes) / R->BlockSize;
  if (!Large) R->Capacity = std::clamp<size_t>((kFirstRegionBytes - kHeaderBytes) / R->BlockSize, 1, R->Capacity);
  R->All = Size.All;
  Size.All = R;
  ++Size.Regions;
  if (Large) ++Size.LargeRegions;
  return R;
}

void* TBlockStore::Allocate(size_t Bytes) {
  if (Bytes > kLargestBlock) throw std::bad_alloc();
  const size_t Index = SizeIndex(Bytes);
  TSize& Size = FSizes[Index];
  std::lock_guard<std::mutex> Guard(Size.Lock);
  TRegion* R = Size.Room;
  if (R == nullptr) {
    R = NewRegion(Index);
    R->InRoom = true;
    Size.Room = R;
  }
  void* Block = R->FreeBlocks;
  if (Block != nullptr) {
    R->FreeBlocks = *static_cast<void**>(Block);
  } else {
    Block = reinterpret_cast<char*>(R) + kHeaderBytes + R->Carved * R->BlockSize;
    ++R->Carved;
  }
  if (R->Kept) {
    R->Kept = false;
    FKeptBytes -= R->Bytes;
  }
  ++R->Live;
  if (R->FreeBlocks == nullptr && R->Carved == R->Capacity) {
    // Full: out of the regions with room.
    Size.Room = R->NextRoom;
    if (Size.Room != nullptr) Size.Room->PrevRoom = nullptr;
    R->NextRoom = nullptr;
    R->InRoom = false;
  }
  return Block;
}

void TBlockStore::Free(void* Block, size_t Bytes) {
  if (Block == nullptr) return;
  const size_t Index = SizeIndex(Bytes);
  TRegion* R = reinterpret_cast<TRegion*>(reinterpret_cast<uintptr_t>(Block) &
                                          ~(RegionBytesOf(Index) - 1));
  PLAT_ASSERT(Bytes <= kLargestBlock && R->Index == Index);
  TSize& Size = FSizes[Index];
  std::lock_guard<std::mutex> Guard(Size.Lock);
  *static_cast<void**>(Block) = R->FreeBlocks;
  R->FreeBlocks = Block;
  --R->Live;
  if (!R->InRoom) {
    R->NextRoom = Size.Room;
    R->PrevRoom = nullptr;
    if (Size.Room != nullptr) Size.Room->PrevRoom = R;
    Size.Room = R;
    R->InRoom = true;
  }
  if (R->Live != 0) return;
  // Empty regions stay for the next document (a document opened again
  // takes no page fault), within the store's limit in all; the last of a size
  // stays whatever, so a block taken and given back at the edge maps
  // nothing each time.
  const bool Last = Size.Regions == 1;
  if (Last || FKeptBytes.load(std::memory_order_relaxed) + R->Bytes <= FKeptLimit) {
    R->Kept = true;
    FKeptBytes += R->Bytes;
    return;
  }
  if (R->PrevRoom != nullptr) R->PrevRoom->NextRoom = R->NextRoom;
  else Size.Room = R->NextRoom;
  if (R->NextRoom != nullptr) R->NextRoom->PrevRoom = R->PrevRoom;
  TRegion** Link = &Size.All;
  while (*Link != R) Link = &(*Link)->All;
  *Link = R->All;
  --Size.Regions;
  if (R->Large) --Size.LargeRegions;
  munmap(R, R->Bytes);
}

size_t TBlockStore::RegionCount() const {
  size_t Count = 0;
  for (const TSize& Size : FSizes) {
    std::lock_guard<std::mutex> Guard(Size.Lock);
    Count += Size.Regions;
  }
  return Count;
}

size_t TBlockStore::LargeRegionCount() const {
  size_t Count = 0;
  for (const TSize& Size : FSizes) {
    std::lock_guard<std::mutex> Guard(Size.Lock);
    Count += Size.LargeRegions;
  }
  return Count;
}

TBlockStore& BlockStore() {
  // Never freed: objects may be given back while the program ends.
  static TNeverDestroyed<TBlockStore> Store;
  return *Store;
}

void* StoreBlock(size_t Size) {
#ifdef PLAT_BLOCKS_ON_HEAP
  return ::operator new(Size);
#else
  if (Size <= TBlockStore::kLargestBlock) return BlockStore().Allocate(Size);
  const size_t Bytes = RoundUp(Size, TBlockStore::kRegionSize);
  if (Bytes < Size) throw std::bad_alloc();
  void* Block = MapAligned(Bytes, TBlockStore::kRegionSize);
  madvise(Block, Bytes, MADV_HUGEPAGE);
  return Block;
#endif
}

bool BlocksAreStored() {
#ifdef PLAT_BLOCKS_ON_HEAP
  return false;
#else
  return true;
#endif
}

void FreeBlock(void* Block, size_t Size) {
#ifdef PLAT_BLOCKS_ON_HEAP
  (void)Size;
  ::operator delete(Block);
#else
  if (Block == nullptr) return;
  if (Size <= TBlockStore::kLargestBlock) BlockStore().Free(Block, Size);
  else munmap(Block, RoundUp(Size, TBlockStore::kRegionSize));
#endif
}

}  // namespace plat
