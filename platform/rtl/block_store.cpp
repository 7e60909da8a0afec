#include "platform/rtl/block_store.h"

#include <sys/mman.h>

#include <new>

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

// The blocks a size's first region holds: a document of a few objects
// touches a few small pages, and only a size that outgrows them maps
// regions of large pages.
constexpr size_t kFirstRegionBytes = size_t{256} << 10;
// Where a region's blocks start, behind its bookkeeping.
constexpr size_t kHeaderBytes = 128;

}  // namespace

// A region's bookkeeping stands at its start, before its blocks.
struct TBlockStore::TRegion {
  TRegion* NextRoom = nullptr;  // among those with a free block
  TRegion* PrevRoom = nullptr;
  bool InRoom = false;
  bool Large = false;
  size_t SizeIndex = 0;
  size_t BlockSize = 0;
  size_t Capacity = 0;  // blocks
  size_t Carved = 0;    // blocks handed out from the untouched end
  size_t Live = 0;
  void* FreeBlocks = nullptr;  // blocks given back, each holding the next
  TRegion* All = nullptr;  // next among every region of its size
};

TBlockStore::~TBlockStore() {
  for (TSize& Size : FSizes) {
    TRegion* R = Size.All;
    while (R != nullptr) {
      TRegion* Next = R->All;
      munmap(R, kRegionSize);
      R = Next;
    }
  }
}

TBlockStore::TRegion* TBlockStore::RegionOf(void* Block) {
  return reinterpret_cast<TRegion*>(reinterpret_cast<uintptr_t>(Block) & ~(kRegionSize - 1));
}

TBlockStore::TRegion* TBlockStore::NewRegion(size_t SizeIndex) {
  static_assert(sizeof(TRegion) <= kHeaderBytes && kHeaderBytes % kGrain == 0);
  TSize& Size = FSizes[SizeIndex];
  // Twice the size, so that an aligned region lies inside; the rest goes
  // back at once.
  void* Raw = mmap(nullptr, 2 * kRegionSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t From = reinterpret_cast<uintptr_t>(Raw);
  const uintptr_t Start = (From + kRegionSize - 1) & ~(kRegionSize - 1);
  if (Start > From) munmap(Raw, Start - From);
  if (const uintptr_t End = From + 2 * kRegionSize; End > Start + kRegionSize)
    munmap(reinterpret_cast<void*>(Start + kRegionSize), End - (Start + kRegionSize));
  // A size that filled its first region asks for large pages from then on.
  const bool Large = Size.Regions > 0;
  if (Large) madvise(reinterpret_cast<void*>(Start), kRegionSize, MADV_HUGEPAGE);
  TRegion* R = new (reinterpret_cast<void*>(Start)) TRegion();
  R->Large = Large;
  R->SizeIndex = SizeIndex;
  R->BlockSize = (SizeIndex + 1) * kGrain;
  R->Capacity = ((Large ? kRegionSize : kFirstRegionBytes) - kHeaderBytes) / R->BlockSize;
  R->All = Size.All;
  Size.All = R;
  ++Size.Regions;
  if (Large) ++Size.LargeRegions;
  return R;
}

void* TBlockStore::Allocate(size_t Bytes) {
  if (Bytes > kLargestBlock) return ::operator new(Bytes);
  const size_t Index = Bytes == 0 ? 0 : (Bytes - 1) / kGrain;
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
  if (Bytes > kLargestBlock) {
    ::operator delete(Block);
    return;
  }
  TRegion* R = RegionOf(Block);
  PLAT_ASSERT(R->SizeIndex == (Bytes == 0 ? 0 : (Bytes - 1) / kGrain));
  TSize& Size = FSizes[R->SizeIndex];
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
  if (R->Live != 0 || Size.Regions == 1) return;
  // An empty region goes back while another of its size has room, so a
  // block taken and given back at the edge maps nothing each time.
  TRegion* Other = Size.Room == R ? R->NextRoom : Size.Room;
  if (Other == nullptr) return;
  if (R->PrevRoom != nullptr) R->PrevRoom->NextRoom = R->NextRoom;
  else Size.Room = R->NextRoom;
  if (R->NextRoom != nullptr) R->NextRoom->PrevRoom = R->PrevRoom;
  TRegion** Link = &Size.All;
  while (*Link != R) Link = &(*Link)->All;
  *Link = R->All;
  --Size.Regions;
  if (R->Large) --Size.LargeRegions;
  munmap(R, kRegionSize);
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
  static TBlockStore* Store = new TBlockStore();
  return *Store;
}

void* StoreBlock(size_t Size) {
#ifdef PLAT_BLOCKS_ON_HEAP
  return ::operator new(Size);
#else
  return BlockStore().Allocate(Size);
#endif
}

void FreeBlock(void* Block, size_t Size) {
#ifdef PLAT_BLOCKS_ON_HEAP
  (void)Size;
  ::operator delete(Block);
#else
  BlockStore().Free(Block, Size);
#endif
}

}  // namespace plat
