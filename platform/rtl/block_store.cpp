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

constexpr size_t kPage = 4096;
// A slab of the 16-byte sizes is a stretch of this size aligned to it: a
// block's slab is its address masked.
constexpr size_t kSlabBytes = size_t{64} << 10;
// Where a region's stretches start, behind its bookkeeping; where a slab's
// blocks start, behind its stretch's header and its bookkeeping.
constexpr size_t kRegionHeaderBytes = 128;
constexpr size_t kChunkHeaderBytes = 16;
constexpr size_t kSlabHeaderBytes = 80;
// The smallest stretch left free: its header and the links of its list.
constexpr size_t kMinChunk = 64;
constexpr size_t kFreeChunkBytes = 32;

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

// The list of free stretches of Bytes (64 or more): eight lists to each
// power of two.
size_t BinOf(size_t Bytes) {
  const size_t Top = static_cast<size_t>(std::bit_width(Bytes)) - 1;
  return (Top - 6) * 8 + ((Bytes >> (Top - 3)) & 7);
}

}  // namespace

// A region's bookkeeping stands at its start, before its stretches.
struct TBlockStore::TRegion {
  TRegion* Next = nullptr;  // among the store's regions
  TRegion* Prev = nullptr;
  size_t Live = 0;     // stretches taken: blocks and slabs
  size_t Reached = 0;  // the end of the furthest stretch ever written
  size_t Advised = kLargePage;  // large pages asked for up to here
  size_t LargeBytes = 0;        // of them
  bool SmallStart = false;  // its first 2 MB on small pages
  TRegion* NextKept = nullptr;  // among the empty ones the store keeps
  // Of each 2 MB page, the taken stretches in it, and whether it went back
  // to the system since it was last taken.
  uint16_t Holding[kRegionSize / kLargePage] = {};
  uint16_t Purged = 0;
  // A page that was touched and holds nothing: free memory resident.
  bool Idle(size_t Page) const {
    return Holding[Page] == 0 && ((Purged >> Page) & 1) == 0 && Page * kLargePage < Reached;
  }
  size_t IdleBytes() const {
    size_t Pages = 0;
    for (size_t Page = 0; Page < kRegionSize / kLargePage; ++Page) Pages += Idle(Page) ? 1 : 0;
    return Pages * kLargePage;
  }
  // What of it can be resident: up to the furthest byte, to its page.
  size_t Resident() const {
    return SmallStart && Reached <= kLargePage ? RoundUp(Reached, kPage)
                                               : RoundUp(Reached, kLargePage);
  }
};

// A stretch of a region: a header, then a block or a slab while taken;
// free, the links of its list.
struct TBlockStore::TChunk {
  size_t PrevBytes;  // of the stretch before it; 0 for a region's first
  size_t Bytes;      // with the header; the low bit set while it is taken
  TChunk* NextFree;
  TChunk* PrevFree;

  size_t Size() const { return Bytes & ~size_t{1}; }
  bool Taken() const { return (Bytes & 1) != 0; }
  char* Start() { return reinterpret_cast<char*>(this); }
  void* Block() { return Start() + kChunkHeaderBytes; }
  TRegion* Region() {
    return reinterpret_cast<TRegion*>(reinterpret_cast<uintptr_t>(this) & ~(kRegionSize - 1));
  }
  bool Last() { return Start() + Size() == reinterpret_cast<char*>(Region()) + kRegionSize; }
  TChunk* After() { return reinterpret_cast<TChunk*>(Start() + Size()); }
  TChunk* Before() { return reinterpret_cast<TChunk*>(Start() - PrevBytes); }
  static TChunk* At(void* Address) { return static_cast<TChunk*>(Address); }
  static TChunk* OfBlock(void* Block) {
    return At(static_cast<char*>(Block) - kChunkHeaderBytes);
  }
};

// A slab's bookkeeping stands behind its stretch's header.
struct TBlockStore::TSlab {
  TSlab* NextRoom = nullptr;  // among its size's slabs with a free block
  TSlab* PrevRoom = nullptr;
  void* FreeBlocks = nullptr;  // blocks given back, each holding the next
  size_t BlockSize = 0;
  size_t Capacity = 0;  // blocks
  size_t Carved = 0;    // blocks handed out from the untouched end
  size_t Live = 0;
  bool InRoom = false;

  static TSlab* Of(void* Block) {
    return reinterpret_cast<TSlab*>((reinterpret_cast<uintptr_t>(Block) & ~(kSlabBytes - 1)) +
                                    kChunkHeaderBytes);
  }
  TChunk* Chunk() { return TChunk::OfBlock(this); }
};

TBlockStore::TBlockStore(size_t KeptBytes) : FKeptLimit(KeptBytes) {
  static_assert(sizeof(TRegion) <= kRegionHeaderBytes && sizeof(TChunk) == kFreeChunkBytes &&
                kChunkHeaderBytes + sizeof(TSlab) <= kSlabHeaderBytes);
}

TBlockStore::~TBlockStore() {
  while (FRegions != nullptr) {
    TRegion* Next = FRegions->Next;
    munmap(FRegions, kRegionSize);
    FRegions = Next;
  }
}

void TBlockStore::Bin(TChunk* Chunk) {
  const size_t Index = BinOf(Chunk->Size());
  Chunk->PrevFree = nullptr;
  Chunk->NextFree = FBins[Index];
  if (Chunk->NextFree != nullptr) Chunk->NextFree->PrevFree = Chunk;
  FBins[Index] = Chunk;
  FBinMap[Index / 64] |= uint64_t{1} << (Index % 64);
}

void TBlockStore::Unbin(TChunk* Chunk) {
  const size_t Index = BinOf(Chunk->Size());
  if (Chunk->PrevFree != nullptr) Chunk->PrevFree->NextFree = Chunk->NextFree;
  else FBins[Index] = Chunk->NextFree;
  if (Chunk->NextFree != nullptr) Chunk->NextFree->PrevFree = Chunk->PrevFree;
  if (FBins[Index] == nullptr) FBinMap[Index / 64] &= ~(uint64_t{1} << (Index % 64));
}

// The closest free stretch of Bytes or more: one of its own list that
// fits (a stretch given back for a block of the same size, most often),
// else the first of the next list that holds any, whose every stretch fits.
TBlockStore::TChunk* TBlockStore::FindChunk(size_t Bytes) const {
  const size_t Index = BinOf(Bytes);
  int Looked = 0;
  for (TChunk* Chunk = FBins[Index]; Chunk != nullptr && Looked < 8;
       Chunk = Chunk->NextFree, ++Looked)
    if (Chunk->Size() >= Bytes) return Chunk;
  for (size_t i = Index + 1; i < kBins; i = (i / 64 + 1) * 64) {
    const uint64_t Word = FBinMap[i / 64] >> (i % 64);
    if (Word != 0) return FBins[i + static_cast<size_t>(std::countr_zero(Word))];
  }
  return nullptr;
}

void TBlockStore::NewRegion() {
  void* Start = MapAligned(kRegionSize, kRegionSize);
  // The store's only region starts on small pages; a further one is
  // there because blocks filled the others, so its start takes a large
  // page (asked before anything touches it).
  const bool SmallStart = FRegions == nullptr;
  const bool Large = !SmallStart && madvise(Start, kLargePage, MADV_HUGEPAGE) == 0;
  TRegion* Region = new (Start) TRegion();
  Region->SmallStart = SmallStart;
  Region->LargeBytes = Large ? kLargePage : 0;
  Region->Reached = kRegionHeaderBytes + kFreeChunkBytes;
  Region->Next = FRegions;
  if (FRegions != nullptr) FRegions->Prev = Region;
  FRegions = Region;
  TChunk* Whole = TChunk::At(static_cast<char*>(Start) + kRegionHeaderBytes);
  Whole->PrevBytes = 0;
  Whole->Bytes = kRegionSize - kRegionHeaderBytes;
  Bin(Whole);
  ++FFigures.Regions;
  FFigures.MappedBytes += kRegionSize;
  FFigures.LargePageBytes += Region->LargeBytes;
  FFigures.ReachedBytes += Region->Resident();
  FFigures.IdleBytes += Region->IdleBytes();
}

// A block is about to be written up to End: the 2 MB it reaches into for
// the first time ask for large pages first (a page touched before the
// advice would keep its 2 MB on small pages).
void TBlockStore::Reach(TRegion* Region, size_t End) {
  if (End <= Region->Reached) return;
  FFigures.ReachedBytes -= Region->Resident();
  Region->Reached = End;
  if (End > Region->Advised) {
    const size_t To = RoundUp(End, kLargePage);
    if (madvise(reinterpret_cast<char*>(Region) + Region->Advised, To - Region->Advised,
                MADV_HUGEPAGE) == 0) {
      Region->LargeBytes += To - Region->Advised;
      FFigures.LargePageBytes += To - Region->Advised;
    }
    Region->Advised = To;
  }
  FFigures.ReachedBytes += Region->Resident();
}

TBlockStore::TChunk* TBlockStore::TakeChunk(size_t Bytes, size_t Align) {
  const size_t Search = Align > kGrain ? Bytes + Align + kMinChunk : Bytes;
  TChunk* Chunk = FindChunk(Search);
  if (Chunk == nullptr) {
    // A kept region before a new one: the one whose blocks reached
    // furthest, so that a document loaded again touches what the last one
    // did, not a little of each region.
    TRegion** Best = nullptr;
    for (TRegion** Kept = &FKept; *Kept != nullptr; Kept = &(*Kept)->NextKept)
      if (Best == nullptr || (*Kept)->Reached > (*Best)->Reached) Best = Kept;
    if (Best != nullptr) {
      TRegion* Region = *Best;
      *Best = Region->NextKept;
      FFigures.KeptBytes -= kRegionSize;
      Bin(TChunk::At(reinterpret_cast<char*>(Region) + kRegionHeaderBytes));
    } else {
      NewRegion();
    }
    Chunk = FindChunk(Search);
  }
  Unbin(Chunk);
  TRegion* Region = Chunk->Region();
  char* const Base = reinterpret_cast<char*>(Region);
  // Before the stretch, what aligning it leaves; after it, the rest.
  size_t Front = 0;
  if (Align > kGrain) {
    const uintptr_t From = reinterpret_cast<uintptr_t>(Chunk);
    uintptr_t To = (From + Align - 1) & ~(Align - 1);
    if (To != From && To - From < kMinChunk) To += Align;
    Front = To - From;
  }
  const size_t Rest = Chunk->Size() - Front - Bytes;
  const bool Split = Rest >= kMinChunk;
  const size_t Taken = Split ? Bytes : Bytes + Rest;
  char* const Start = Chunk->Start() + Front;
  const size_t From = static_cast<size_t>(Start - Base), Written = From + Taken + (Split ? kFreeChunkBytes : 0);
  const size_t IdleBefore = Region->IdleBytes();
  for (size_t Page = From / kLargePage; Page <= (From + Taken - 1) / kLargePage; ++Page)
    ++Region->Holding[Page];
  for (size_t Page = From / kLargePage; Page <= (Written - 1) / kLargePage; ++Page)
    Region->Purged = static_cast<uint16_t>(Region->Purged & ~(1u << Page));
  Reach(Region, Written);
  FFigures.IdleBytes = FFigures.IdleBytes + Region->IdleBytes() - IdleBefore;
  const bool Last = Chunk->Last();
  if (Front != 0) {
    Chunk->Bytes = Front;
    Bin(Chunk);
  }
  TChunk* Took = TChunk::At(Start);
  Took->PrevBytes = Front != 0 ? Front : Chunk->PrevBytes;
  Took->Bytes = Taken | 1;
  TChunk* Next = TChunk::At(Start + Taken);
  if (Split) {
    Next->PrevBytes = Taken;
    Next->Bytes = Rest;
    Bin(Next);
    if (!Last) Next->After()->PrevBytes = Rest;
  } else if (!Last) {
    Next->PrevBytes = Taken;
  }
  ++Region->Live;
  return Took;
}

void TBlockStore::GiveChunk(TChunk* Chunk) {
  TRegion* Region = Chunk->Region();
  char* const Base = reinterpret_cast<char*>(Region);
  const size_t From = static_cast<size_t>(Chunk->Start() - Base);
  const size_t IdleBefore = Region->IdleBytes();
  const bool GivesPagesBack = Chunk->Size() >= kPagesBackFrom;
  for (size_t Page = From / kLargePage; Page <= (From + Chunk->Size() - 1) / kLargePage; ++Page)
    --Region->Holding[Page];
  FFigures.IdleBytes = FFigures.IdleBytes + Region->IdleBytes() - IdleBefore;
  Chunk->Bytes = Chunk->Size();
  if (!Chunk->Last() && !Chunk->After()->Taken()) {
    TChunk* Next = Chunk->After();
    Unbin(Next);
    Chunk->Bytes += Next->Size();
  }
  if (Chunk->PrevBytes != 0 && !Chunk->Before()->Taken()) {
    TChunk* Prev = Chunk->Before();
    Unbin(Prev);
    Prev->Bytes += Chunk->Size();
    Chunk = Prev;
  }
  if (!Chunk->Last()) Chunk->After()->PrevBytes = Chunk->Size();
  // Free pages past what the store keeps go back to the system, those
  // the free stretch holds whole (the pages stay mapped, and a block
  // taken there later touches them afresh); so do they at once when a
  // large block goes, whose refill costs far more than the page faults.
  // The page of the stretch's header stays (given back in part, a large
  // page would fault afresh on small pages).
  const size_t Begins = static_cast<size_t>(Chunk->Start() - Base);
  for (size_t Page = RoundUp(Begins + kFreeChunkBytes, kLargePage) / kLargePage;
       (GivesPagesBack || FFigures.IdleBytes > FKeptLimit) &&
       (Page + 1) * kLargePage <= Begins + Chunk->Size();
       ++Page) {
    if (!Region->Idle(Page)) continue;
    madvise(Base + Page * kLargePage, kLargePage, MADV_DONTNEED);
    Region->Purged = static_cast<uint16_t>(Region->Purged | (1u << Page));
    FFigures.IdleBytes -= kLargePage;
  }
  // On a region's small pages (its first 2 MB while it was the only one)
  // the small blocks that stay hold the page: a large block's own small
  // pages there go back all the same.
  const size_t Kept = RoundUp(Begins + kFreeChunkBytes, kPage);
  if (GivesPagesBack && Region->SmallStart && Kept < kLargePage) {
    const size_t To = std::min(Begins + Chunk->Size(), kLargePage) & ~(kPage - 1);
    if (To > Kept) madvise(Base + Kept, To - Kept, MADV_DONTNEED);
  }
  if (--Region->Live == 0) {
    // Empty, the region is one free stretch. It stays for the next
    // document (taking no page fault) within the store's limit; past it,
    // it goes back, as it does when a large block empties it: its pages
    // went back already but for the one its bookkeeping stands on.
    PLAT_ASSERT(Chunk->Size() == kRegionSize - kRegionHeaderBytes);
    if (GivesPagesBack || FFigures.KeptBytes + kRegionSize > FKeptLimit) {
      if (Region->Prev != nullptr) Region->Prev->Next = Region->Next;
      else FRegions = Region->Next;
      if (Region->Next != nullptr) Region->Next->Prev = Region->Prev;
      --FFigures.Regions;
      FFigures.MappedBytes -= kRegionSize;
      FFigures.LargePageBytes -= Region->LargeBytes;
      FFigures.ReachedBytes -= Region->Resident();
      FFigures.IdleBytes -= Region->IdleBytes();
      munmap(Region, kRegionSize);
      return;
    }
    // Out of the lists until no stretch of the regions in use fits.
    Region->NextKept = FKept;
    FKept = Region;
    FFigures.KeptBytes += kRegionSize;
    return;
  }
  Bin(Chunk);
}

void* TBlockStore::AllocateSmall(size_t Size) {
  const size_t Index = Size == 0 ? 0 : (Size - 1) / kGrain;
  TSmallSize& Small = FSmall[Index];
  std::lock_guard<std::mutex> Guard(Small.Lock);
  TSlab* Slab = Small.Room;
  if (Slab == nullptr) {
    TChunk* Chunk = nullptr;
    {
      std::lock_guard<std::mutex> Regions(FLock);
      Chunk = TakeChunk(kSlabBytes, kSlabBytes);
    }
    Slab = new (Chunk->Block()) TSlab();
    Slab->BlockSize = (Index + 1) * kGrain;
    Slab->Capacity = (kSlabBytes - kSlabHeaderBytes) / Slab->BlockSize;
    Slab->InRoom = true;
    Small.Room = Slab;
  }
  void* Block = Slab->FreeBlocks;
  if (Block != nullptr) {
    Slab->FreeBlocks = *static_cast<void**>(Block);
  } else {
    Block = Slab->Chunk()->Start() + kSlabHeaderBytes + Slab->Carved * Slab->BlockSize;
    ++Slab->Carved;
  }
  ++Slab->Live;
  if (Slab->FreeBlocks == nullptr && Slab->Carved == Slab->Capacity) {
    // Full: out of the slabs with room (it is their first).
    Small.Room = Slab->NextRoom;
    if (Small.Room != nullptr) Small.Room->PrevRoom = nullptr;
    Slab->NextRoom = nullptr;
    Slab->InRoom = false;
  }
  return Block;
}

void TBlockStore::FreeSmall(void* Block, size_t Size) {
  const size_t Index = Size == 0 ? 0 : (Size - 1) / kGrain;
  TSmallSize& Small = FSmall[Index];
  TSlab* Slab = TSlab::Of(Block);
  std::lock_guard<std::mutex> Guard(Small.Lock);
  PLAT_ASSERT(Slab->BlockSize == (Index + 1) * kGrain && Slab->Live > 0);
  *static_cast<void**>(Block) = Slab->FreeBlocks;
  Slab->FreeBlocks = Block;
  if (--Slab->Live == 0) {
    // An empty slab goes back to its region, for blocks of any size.
    if (Slab->InRoom) {
      if (Slab->PrevRoom != nullptr) Slab->PrevRoom->NextRoom = Slab->NextRoom;
      else Small.Room = Slab->NextRoom;
      if (Slab->NextRoom != nullptr) Slab->NextRoom->PrevRoom = Slab->PrevRoom;
    }
    std::lock_guard<std::mutex> Regions(FLock);
    GiveChunk(Slab->Chunk());
    return;
  }
  if (!Slab->InRoom) {
    Slab->NextRoom = Small.Room;
    Slab->PrevRoom = nullptr;
    if (Small.Room != nullptr) Small.Room->PrevRoom = Slab;
    Small.Room = Slab;
    Slab->InRoom = true;
  }
}

// A block larger than a region should hold, mapped on its own: its whole
// 2 MB on large pages, the rest on small ones.
void* TBlockStore::MapOwn(size_t Size) {
  if (Size > SIZE_MAX - kLargePage) throw std::bad_alloc();
  const size_t Bytes = RoundUp(Size, kPage);
  void* Block = MapAligned(Bytes, kLargePage);
  const size_t Whole = Bytes / kLargePage * kLargePage;
  const bool Large = Whole != 0 && madvise(Block, Whole, MADV_HUGEPAGE) == 0;
  std::lock_guard<std::mutex> Guard(FLock);
  FFigures.MappedBytes += Bytes;
  FFigures.ReachedBytes += Bytes;
  if (Large) FFigures.LargePageBytes += Whole;
  return Block;
}

void TBlockStore::UnmapOwn(void* Block, size_t Size) {
  const size_t Bytes = RoundUp(Size, kPage);
  PLAT_ASSERT(reinterpret_cast<uintptr_t>(Block) % kLargePage == 0);
  munmap(Block, Bytes);
  std::lock_guard<std::mutex> Guard(FLock);
  FFigures.MappedBytes -= Bytes;
  FFigures.ReachedBytes -= Bytes;
  // A kernel without large pages refused every advice, and counted none.
  FFigures.LargePageBytes -= std::min(FFigures.LargePageBytes, Bytes / kLargePage * kLargePage);
}

void* TBlockStore::Allocate(size_t Size) {
  if (Size <= kLargestSmallBlock) return AllocateSmall(Size);
  if (Size > kLargestBlock) return MapOwn(Size);
  std::lock_guard<std::mutex> Guard(FLock);
  return TakeChunk(RoundUp(Size + kChunkHeaderBytes, kGrain), kGrain)->Block();
}

void TBlockStore::Free(void* Block, size_t Size) {
  if (Block == nullptr) return;
  if (Size <= kLargestSmallBlock) return FreeSmall(Block, Size);
  if (Size > kLargestBlock) return UnmapOwn(Block, Size);
  TChunk* Chunk = TChunk::OfBlock(Block);
  PLAT_ASSERT(Chunk->Taken() && Chunk->Size() >= Size + kChunkHeaderBytes &&
              Chunk->Size() < Size + kChunkHeaderBytes + kGrain + kMinChunk);
  std::lock_guard<std::mutex> Guard(FLock);
  GiveChunk(Chunk);
}

size_t TBlockStore::BlockBytes(size_t Size) {
  if (Size <= kLargestSmallBlock) return Size == 0 ? kGrain : RoundUp(Size, kGrain);
  if (Size <= kLargestBlock) return RoundUp(Size + kChunkHeaderBytes, kGrain);
  return Size > SIZE_MAX - kPage ? SIZE_MAX : RoundUp(Size, kPage);
}

TBlockStore::TFigures TBlockStore::Figures() const {
  std::lock_guard<std::mutex> Guard(FLock);
  return FFigures;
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
  return BlockStore().Allocate(Size);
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
  BlockStore().Free(Block, Size);
#endif
}

}  // namespace plat
