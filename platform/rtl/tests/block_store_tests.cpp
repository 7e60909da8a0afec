// The store of small blocks: blocks of every size held apart, kept when
// given back, regions of large pages once a size outgrows its first, empty
// regions given back, and the store shared by threads.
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
  const size_t Sizes[] = {0, 1, 15, 16, 17, 100, 248, 256, 511, 512, 513, 4096, 4097, 76800};
  // Rasters of 320 x 240 up to the largest size, whose regions hold 16
  // blocks or more and so pass a large page (640 x 480 and 1024 x 768 among
  // them), in fewer rounds.
  const size_t LargeSizes[] = {131073, 307200, 786432, TBlockStore::kLargestBlock};
  std::vector<THeld> Held;
  uint8_t Mark = 1;
  for (int Round = 0; Round < 40; ++Round)
    for (size_t Size : LargeSizes) {
      THeld H{static_cast<uint8_t*>(Store.Allocate(Size)), Size, Mark++};
      ASSERT_NE(H.Block, nullptr);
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
}

// What a document gave back serves the next one: within what the store
// keeps, its regions stay mapped, and no new one is needed.
TEST(BlockStore, BlocksGivenBackServeAgainWithoutGrowing) {
  TBlockStore Store;
  std::vector<void*> Blocks;
  for (int i = 0; i < 5000; ++i) Blocks.push_back(Store.Allocate(248));
  const size_t Regions = Store.RegionCount();
  const std::set<void*> First(Blocks.begin(), Blocks.end());
  for (int Round = 0; Round < 3; ++Round) {
    for (void* Block : Blocks) Store.Free(Block, 248);
    EXPECT_EQ(Store.RegionCount(), Regions);
    Blocks.clear();
    for (int i = 0; i < 5000; ++i) Blocks.push_back(Store.Allocate(248));
    EXPECT_EQ(Store.RegionCount(), Regions);
    EXPECT_EQ(std::set<void*>(Blocks.begin(), Blocks.end()), First);
  }
  for (void* Block : Blocks) Store.Free(Block, 248);
}

// A size that outgrows its first region maps regions that ask for large
// pages; one that does not stays on small ones. Emptied regions beyond
// what the store keeps go back to the system, all but one of each size.
TEST(BlockStore, GrownSizesTakeLargePagesAndEmptyRegionsGoBack) {
  TBlockStore Store(0);
  void* Few = Store.Allocate(32);
  EXPECT_EQ(Store.LargeRegionCount(), 0u);
  std::vector<void*> Many;
  for (int i = 0; i < 30000; ++i) Many.push_back(Store.Allocate(256));
  EXPECT_GE(Store.RegionCount(), 4u);
  EXPECT_EQ(Store.LargeRegionCount(), Store.RegionCount() - 2);
  EXPECT_EQ(MappingFlags(Few).find(" hg"), std::string::npos) << MappingFlags(Few);
  if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) == 0) {
    EXPECT_NE(MappingFlags(Many.back()).find(" hg"), std::string::npos) << MappingFlags(Many.back());
  }
  const void* First = Many.front();
  for (void* Block : Many) Store.Free(Block, 256);
  EXPECT_EQ(Store.RegionCount(), 2u);
  EXPECT_FALSE(Mapped(First));
  Store.Free(Few, 32);
}

// Rasters of a few frames, and of many: blocks of 4 KB sizes take large
// pages from the size's second region on; blocks beyond the store's sizes
// are mapped on their own, on large pages.
TEST(BlockStore, LargeBlocksTakeLargePagesOnceMany) {
  TBlockStore Store(0);
  std::vector<THeld> Held;
  for (int i = 0; i < 3; ++i) {
    Held.push_back({static_cast<uint8_t*>(Store.Allocate(76800)), 76800, uint8_t(i + 1)});
    MarkBlock(Held.back());
  }
  EXPECT_EQ(Store.LargeRegionCount(), 0u);
  for (int i = 3; i < 100; ++i) {
    Held.push_back({static_cast<uint8_t*>(Store.Allocate(76800)), 76800, uint8_t(i + 1)});
    MarkBlock(Held.back());
  }
  EXPECT_GE(Store.LargeRegionCount(), 3u);
  for (const THeld& H : Held) EXPECT_TRUE(Marked(H));
  for (const THeld& H : Held) Store.Free(H.Block, H.Size);
  EXPECT_EQ(Store.RegionCount(), 1u);

  // A build with AddressSanitizer takes every block from the heap.
#if defined(__SANITIZE_ADDRESS__)
  const bool OnHeap = true;
#elif defined(__has_feature)
  const bool OnHeap = __has_feature(address_sanitizer);
#else
  const bool OnHeap = false;
#endif
  const bool HugePages = !OnHeap && access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) == 0;
  for (const size_t Size : {TBlockStore::kLargestBlock + 1, size_t{5} << 20}) {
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
        const size_t Size = 16 + size_t((i * 7 + t) % 4) * 80;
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
