// The block store: blocks of every size held apart, kept when given back,
// documents of every kind of frame taking what their blocks hold, large
// pages where blocks reach, empty regions kept within the store's limit
// and the rest given back, and the store shared by threads.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/block_store.h"

using namespace plat;

namespace {

struct THeld {
  uint8_t* Block;
  size_t Size;
  uint8_t Mark;
};

// Fills every byte of a block with its mark; the mark of every byte still
// there shows no other block overlapped it.
void MarkBlock(const THeld& H) { std::memset(H.Block, H.Mark, H.Size); }
bool Marked(const THeld& H) {
  return std::all_of(H.Block, H.Block + H.Size, [&](uint8_t b) { return b == H.Mark; });
}

// The flags the kernel keeps for the mapping holding Address
// (/proc/self/smaps "VmFlags"), empty when none holds it.
std::string MappingFlags(const void* Address) {
  std::ifstream Maps("/proc/self/smaps");
  const uintptr_t At = reinterpret_cast<uintptr_t>(Address);
  std::string Line;
  bool Inside = false;
  while (std::getline(Maps, Line)) {
    uintptr_t From = 0, To = 0;
    char Dash = 0;
    std::istringstream Range(Line);
    if (Range >> std::hex >> From >> Dash >> To && Dash == '-') {
      Inside = At >= From && At < To;
    } else if (Inside && Line.rfind("VmFlags:", 0) == 0) {
      return Line;
    }
  }
  return "";
}

bool Mapped(const void* Address) {
  const uintptr_t Page = reinterpret_cast<uintptr_t>(Address) & ~uintptr_t(getpagesize() - 1);
  unsigned char Resident = 0;
  return mincore(reinterpret_cast<void*>(Page), 1, &Resident) == 0;
}

TEST(BlockStore, BlocksOfEverySizeStandApartAndAreAligned) {
  TBlockStore Store;
  const size_t Sizes[] = {0, 1, 15, 16, 17, 100, 248, 256, 511, 512, 513, 576, 1600, 4096, 4097, 76800};
  // Rasters of 320 x 240 up to the largest size carved from a region, and
  // one mapped on its own, in fewer rounds.
  const size_t LargeSizes[] = {131073, 307200, 786432, 1100000, TBlockStore::kLargestBlock,
                               TBlockStore::kLargestBlock + 1};
  std::vector<THeld> Held;
  uint8_t Mark = 1;
  for (int Round = 0; Round < 6; ++Round)
    for (size_t Size : LargeSizes) {
      THeld H{static_cast<uint8_t*>(Store.Allocate(Size)), Size, Mark++};
      ASSERT_NE(H.Block, nullptr);
      if (Size > TBlockStore::kLargestBlock) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(H.Block) % TBlockStore::kLargePage, 0u);
      }
      MarkBlock(H);
      Held.push_back(H);
    }
  for (int Round = 0; Round < 300; ++Round)
    for (size_t Size : Sizes) {
      THeld H{static_cast<uint8_t*>(Store.Allocate(Size)), Size, Mark++};
      ASSERT_NE(H.Block, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(H.Block) % 16, 0u) << Size;
      MarkBlock(H);
      Held.push_back(H);
    }
  // Every second block given back and taken again, as a document changes.
  for (size_t i = 0; i < Held.size(); i += 2) {
    Store.Free(Held[i].Block, Held[i].Size);
    Held[i].Block = static_cast<uint8_t*>(Store.Allocate(Held[i].Size));
    Held[i].Mark = uint8_t(Held[i].Mark ^ 0x5A);
    MarkBlock(Held[i]);
  }
  for (const THeld& H : Held) EXPECT_TRUE(Marked(H)) << H.Size;
  for (const THeld& H : Held) Store.Free(H.Block, H.Size);
  EXPECT_EQ(Store.Figures().MappedBytes, Store.Figures().KeptBytes);
}

// What a document gave back serves the next one: within what the store
// keeps, its regions stay mapped, and no new memory is reached.
TEST(BlockStore, BlocksGivenBackServeAgainWithoutGrowing) {
  TBlockStore Store;
  const size_t Sizes[] = {248, 76800, 1936};
  std::vector<void*> Blocks;
  for (int i = 0; i < 1500; ++i) Blocks.push_back(Store.Allocate(Sizes[i % 3]));
  const TBlockStore::TFigures Loaded = Store.Figures();
  const std::set<void*> First(Blocks.begin(), Blocks.end());
  for (int Round = 0; Round < 3; ++Round) {
    for (size_t i = 0; i < Blocks.size(); ++i) Store.Free(Blocks[i], Sizes[i % 3]);
    EXPECT_EQ(Store.Figures().MappedBytes, Loaded.MappedBytes);
    Blocks.clear();
    for (int i = 0; i < 1500; ++i) Blocks.push_back(Store.Allocate(Sizes[i % 3]));
    EXPECT_EQ(Store.Figures().ReachedBytes, Loaded.ReachedBytes);
    EXPECT_EQ(std::set<void*>(Blocks.begin(), Blocks.end()), First);
  }
  for (size_t i = 0; i < Blocks.size(); ++i) Store.Free(Blocks[i], Sizes[i % 3]);
}

// The documents the store serves, by the sizes of their blocks: frames of
// one size, of many (squares of every third side from 64 to 1,000, once
// and twice), tiny ones by the ten thousand with their items, large ones,
// and frames larger than a region should hold.
struct TDocumentKind {
  const char* Name;
  std::vector<size_t> Sizes;
};
std::vector<TDocumentKind> DocumentKinds() {
  std::vector<TDocumentKind> Kinds;
  Kinds.push_back({"one size", std::vector<size_t>(1000, 76800)});
  std::vector<size_t> Squares, Twice;
  for (size_t Side = 64; Side <= 1000; Side += 3) {
    Squares.push_back(Side * Side);
    Twice.insert(Twice.end(), {Side * Side, Side * Side});
  }
  Kinds.push_back({"many sizes", Squares});
  Kinds.push_back({"many sizes twice", Twice});
  for (const size_t Tiny : {size_t{24 * 24}, size_t{40 * 40}}) {
    std::vector<size_t> Frames;
    for (int i = 0; i < 20000; ++i) Frames.insert(Frames.end(), {Tiny, 96, 40});
    Kinds.push_back({"tiny", Frames});
  }
  Kinds.push_back({"large", std::vector<size_t>(60, 1100 * 1000)});
  Kinds.push_back({"larger than a region holds", std::vector<size_t>(4, 3000 * 4000)});
  return Kinds;
}

// A document takes about what its blocks hold, whatever their sizes, and
// large pages only where blocks reach; once it is freed, the store maps
// what it keeps and no more, however it was freed.
TEST(BlockStore, DocumentsTakeWhatTheirBlocksHoldAndLeaveWhatTheStoreKeeps) {
  for (const TDocumentKind& Kind : DocumentKinds()) {
    for (const bool Shuffled : {false, true}) {
      SCOPED_TRACE(std::string(Kind.Name) + (Shuffled ? ", freed in another order" : ""));
      TBlockStore Store;
      size_t Asked = 0;
      std::vector<std::pair<void*, size_t>> Blocks;
      for (const size_t Size : Kind.Sizes) {
        Blocks.emplace_back(Store.Allocate(Size), Size);
        Asked += Size;
      }
      const TBlockStore::TFigures Held = Store.Figures();
      EXPECT_LE(double(Held.ReachedBytes), 1.25 * double(Asked));
      // What a budget counts for them holds beyond a large page a region
      // and the slabs of the small sizes in part.
      size_t Counted = 0;
      for (const size_t Size : Kind.Sizes) Counted += StoredBytes(Size);
      EXPECT_LE(Held.ReachedBytes, Counted + (Held.Regions + 1) * TBlockStore::kLargePage);
      EXPECT_LE(Held.LargePageBytes, Held.ReachedBytes);
      if (Shuffled) {
        uint32_t Seed = 12345;
        for (size_t i = Blocks.size(); i > 1; --i) {
          Seed = Seed * 1103515245u + 12345u;
          std::swap(Blocks[i - 1], Blocks[(Seed >> 8) % i]);
        }
      }
      for (const auto& [Block, Size] : Blocks) Store.Free(Block, Size);
      const TBlockStore::TFigures Freed = Store.Figures();
      EXPECT_LE(Freed.MappedBytes, TBlockStore::kKeptBytes);
      EXPECT_EQ(Freed.MappedBytes, Freed.KeptBytes);
      // Loaded again, it takes what the kept regions hold before anything
      // new, and reaches no further than the first time.
      for (auto& [Block, Size] : Blocks) Block = Store.Allocate(Size);
      const TBlockStore::TFigures Again = Store.Figures();
      EXPECT_LE(Again.ReachedBytes, Held.ReachedBytes);
      EXPECT_LE(Again.MappedBytes, std::max(Held.MappedBytes, Freed.MappedBytes));
      for (const auto& [Block, Size] : Blocks) Store.Free(Block, Size);
    }
  }
}

// The resident bytes of [Block, Block + Size), 0 where nothing is mapped.
size_t ResidentBytes(const void* Block, size_t Size) {
  const size_t Page = size_t(getpagesize());
  const uintptr_t From = reinterpret_cast<uintptr_t>(Block) & ~uintptr_t(Page - 1);
  const size_t Pages = (reinterpret_cast<uintptr_t>(Block) + Size - From + Page - 1) / Page;
  std::vector<unsigned char> Resident(Pages);
  if (mincore(reinterpret_cast<void*>(From), Pages * Page, Resident.data()) != 0) return 0;
  return size_t(std::count_if(Resident.begin(), Resident.end(), [](unsigned char r) { return r & 1; })) *
         Page;
}

// A document freed while the next one holds blocks in its regions (opened
// before the first is closed) leaves no more of its memory resident than
// the store keeps, whichever order its blocks go back in.
TEST(BlockStore, ADocumentFreedBesideAnotherLeavesWhatTheStoreKeeps) {
  for (const bool Shuffled : {false, true}) {
    SCOPED_TRACE(Shuffled ? "freed in another order" : "freed in order");
    TBlockStore Store;
    std::vector<THeld> First;
    for (int i = 0; i < 1500; ++i) {
      First.push_back({static_cast<uint8_t*>(Store.Allocate(76800)), 76800, uint8_t(i)});
      MarkBlock(First.back());
      // Its items, and a list grown with them.
      Store.Free(Store.Allocate(size_t(64 + i)), size_t(64 + i));
    }
    std::vector<THeld> Next;
    for (const size_t Size : {76800, 76800, 76800, 76800, 300, 300, 300, 300, 5000, 70000}) {
      Next.push_back({static_cast<uint8_t*>(Store.Allocate(Size)), Size, 0x33});
      MarkBlock(Next.back());
    }
    if (Shuffled) std::reverse(First.begin(), First.end());
    for (const THeld& H : First) Store.Free(H.Block, H.Size);
    const TBlockStore::TFigures Freed = Store.Figures();
    EXPECT_LE(Freed.IdleBytes, TBlockStore::kKeptBytes + Freed.Regions * TBlockStore::kLargePage);
    size_t Resident = 0;
    for (const THeld& H : First) Resident += ResidentBytes(H.Block, H.Size);
    EXPECT_LE(Resident, TBlockStore::kKeptBytes + Freed.Regions * TBlockStore::kLargePage);
    for (const THeld& H : Next) {
      EXPECT_TRUE(Marked(H));
      Store.Free(H.Block, H.Size);
    }
    EXPECT_LE(Store.Figures().MappedBytes, TBlockStore::kKeptBytes);
  }
}

// A large block gives its pages back when it goes, however little the
// store holds: a document of large frames, once freed, leaves no more than
// the pages its regions' bookkeeping stands on (and a region it empties
// goes back whole), while a small block beside it still holds the first
// region's first pages.
TEST(BlockStore, LargeBlocksGiveTheirPagesBackWhenTheyGo) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "blocks come from the sanitizer's heap";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "blocks come from the sanitizer's heap";
#endif
#endif
  TBlockStore Store;
  void* Small = Store.Allocate(48);
  std::vector<THeld> Frames;
  for (int i = 0; i < 12; ++i) {
    Frames.push_back({static_cast<uint8_t*>(Store.Allocate(3000000)), 3000000, uint8_t(i + 1)});
    MarkBlock(Frames.back());
  }
  const size_t Regions = Store.Figures().Regions;
  for (const THeld& H : Frames) Store.Free(H.Block, H.Size);
  size_t Resident = 0;
  for (const THeld& H : Frames) Resident += ResidentBytes(H.Block, H.Size);
  EXPECT_LE(Resident, Regions * TBlockStore::kLargePage);
  // What stays mapped serves the next document.
  THeld Again{static_cast<uint8_t*>(Store.Allocate(3000000)), 3000000, 0x5A};
  MarkBlock(Again);
  EXPECT_TRUE(Marked(Again));
  Store.Free(Again.Block, Again.Size);
  Store.Free(Small, 48);
}

// A store of a few blocks stays on small pages; one that grows asks for
// large pages where its blocks reach, and an emptied one gives back what it
// does not keep.
TEST(BlockStore, LargePagesWhereBlocksReachAndEmptyRegionsGoBack) {
  TBlockStore Store(0);
  THeld Few{static_cast<uint8_t*>(Store.Allocate(76800)), 76800, 1};
  MarkBlock(Few);
  void* Small = Store.Allocate(32);
  EXPECT_EQ(Store.Figures().LargePageBytes, 0u);
  EXPECT_EQ(MappingFlags(Few.Block).find(" hg"), std::string::npos) << MappingFlags(Few.Block);
  std::vector<THeld> Many;
  for (int i = 0; i < 1000; ++i) {
    Many.push_back({static_cast<uint8_t*>(Store.Allocate(76800)), 76800, uint8_t(i + 2)});
    MarkBlock(Many.back());
  }
  const TBlockStore::TFigures Grown = Store.Figures();
  EXPECT_EQ(Grown.Regions, 3u);
  // All but the first region's first 2 MB, and no further than blocks reach.
  if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) == 0) {
    EXPECT_EQ(Grown.LargePageBytes, Grown.ReachedBytes - TBlockStore::kLargePage);
    EXPECT_NE(MappingFlags(Many.back().Block).find(" hg"), std::string::npos)
        << MappingFlags(Many.back().Block);
  }
  EXPECT_LE(Grown.ReachedBytes, 1001 * 76816 + 3 * TBlockStore::kLargePage + (size_t{256} << 10));
  for (const THeld& H : Many) EXPECT_TRUE(Marked(H));
  const void* Far = Many.back().Block;
  for (const THeld& H : Many) Store.Free(H.Block, H.Size);
  EXPECT_FALSE(Mapped(Far));
  EXPECT_TRUE(Marked(Few));
  Store.Free(Few.Block, Few.Size);
  Store.Free(Small, 32);
  EXPECT_EQ(Store.Figures().MappedBytes, 0u);
  EXPECT_FALSE(Mapped(Few.Block));

  // A build with AddressSanitizer takes every block from the heap.
#if defined(__SANITIZE_ADDRESS__)
  const bool OnHeap = true;
#elif defined(__has_feature)
  const bool OnHeap = __has_feature(address_sanitizer);
#else
  const bool OnHeap = false;
#endif
  const bool HugePages = !OnHeap && access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) == 0;
  for (const size_t Size : {TBlockStore::kLargestBlock + 1, size_t{21} << 20}) {
    THeld H{static_cast<uint8_t*>(StoreBlock(Size)), Size, 0x77};
    MarkBlock(H);
    EXPECT_TRUE(Marked(H));
    if (HugePages && MappingFlags(H.Block).find(" hg") == std::string::npos) {
      ADD_FAILURE() << Size << ": " << MappingFlags(H.Block);
    }
    FreeBlock(H.Block, H.Size);
  }
}

// A class whose objects the store holds, through the sized delete of the
// object's own class.
struct TStoredBase {
  PLAT_STORED_IN_BLOCKS
  virtual ~TStoredBase() = default;
  uint32_t Value = 0;
};
struct TStoredLarger : TStoredBase {
  uint64_t More[20] = {};
};

TEST(BlockStore, StoredClassesAndTheirSubclassesComeAndGo) {
  std::vector<std::unique_ptr<TStoredBase>> Objects;
  for (uint32_t i = 0; i < 3000; ++i) {
    Objects.emplace_back(i % 2 == 0 ? new TStoredBase() : new TStoredLarger());
    Objects.back()->Value = i;
  }
  for (uint32_t i = 0; i < Objects.size(); ++i) EXPECT_EQ(Objects[i]->Value, i);
  Objects.clear();
}

TEST(ThreadsBlockStore, ThreadsTakeAndGiveBackBlocksOfOneStore) {
  TBlockStore Store;
  constexpr int kThreads = 4;
  std::vector<std::thread> Threads;
  std::vector<int> Bad(kThreads, 0);
  for (int t = 0; t < kThreads; ++t)
    Threads.emplace_back([&Store, &Bad, t] {
      std::vector<THeld> Held;
      for (int i = 0; i < 20000; ++i) {
        const size_t Size = i % 5 == 4 ? 600 + size_t(i % 7) * 1000 : 16 + size_t((i * 7 + t) % 4) * 80;
        THeld H{static_cast<uint8_t*>(Store.Allocate(Size)), Size, uint8_t(t * 40 + i % 40)};
        MarkBlock(H);
        Held.push_back(H);
        // Another thread's block freed here lands in this thread's region
        // lists too: give back some as they come.
        if (i % 3 == 0) {
          const THeld Old = Held[Held.size() / 2];
          if (!Marked(Old)) ++Bad[t];
          Store.Free(Old.Block, Old.Size);
          Held.erase(Held.begin() + std::ptrdiff_t(Held.size() / 2));
        }
      }
      for (const THeld& H : Held) {
        if (!Marked(H)) ++Bad[t];
        Store.Free(H.Block, H.Size);
      }
    });
  for (std::thread& T : Threads) T.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(Bad[t], 0) << "thread " << t;
}

}  // namespace
