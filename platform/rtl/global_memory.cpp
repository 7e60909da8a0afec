#include "platform/rtl/global_memory.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/rtl/memory.h"
#include "platform/rtl/never_destroyed.h"
#include "platform/rtl/syserror.h"

namespace plat {

namespace {

struct GlobalBlock {
  void* data = nullptr;
  SIZE_T size = 0;
  bool movable = false;
  DWORD locks = 0;
};

// Movable handles are the addresses of their GlobalBlock records, fixed ones
// the addresses of their data; both are unique while the block lives.
struct GlobalHeap {
  std::mutex lock;
  std::unordered_map<HGLOBAL, std::unique_ptr<GlobalBlock>> blocks;
};

GlobalHeap& Heap() {
  static TNeverDestroyed<GlobalHeap> Heap;
  return *Heap;
}

// Runs F on the live block behind Mem under the heap's lock; a dead handle
// gives Fail and ERROR_INVALID_HANDLE.
template <class R, class F>
R WithBlock(HGLOBAL Mem, R Fail, F&& f) {
  GlobalHeap& Blocks = Heap();
  std::lock_guard<std::mutex> g(Blocks.lock);
  auto It = Blocks.blocks.find(Mem);
  if (It == Blocks.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return Fail;
  }
  return f(*It->second);
}

}  // namespace

HGLOBAL GlobalAlloc(UINT Flags, SIZE_T Bytes) {
  if (Bytes > MaxAllocSize()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A zero-byte block still gets a distinct address.
  void* Data =
      (Flags & GMEM_ZEROINIT) ? std::calloc(1, Bytes ? Bytes : 1) : std::malloc(Bytes ? Bytes : 1);
  if (Data == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto Block = std::make_unique<GlobalBlock>();
  Block->data = Data;
  Block->size = Bytes;
  Block->movable = (Flags & GMEM_MOVEABLE) != 0;
  HGLOBAL Handle = Block->movable ? static_cast<HGLOBAL>(Block.get()) : Data;
  GlobalHeap& Blocks = Heap();
  std::lock_guard<std::mutex> g(Blocks.lock);
  Blocks.blocks.emplace(Handle, std::move(Block));
  return Handle;
}

void* GlobalLock(HGLOBAL Mem) {
  return WithBlock(Mem, static_cast<void*>(nullptr), [](GlobalBlock& b) {
    if (b.movable) ++b.locks;
    return b.data;
  });
}

BOOL GlobalUnlock(HGLOBAL Mem) {
  return WithBlock(Mem, BOOL{0}, [](GlobalBlock& b) -> BOOL {
    if (b.locks == 0) {
      SetLastError(b.movable ? ERROR_NOT_LOCKED : ERROR_SUCCESS);
      return 0;
    }
    if (--b.locks > 0) return 1;
    SetLastError(ERROR_SUCCESS);
    return 0;
  });
}

HGLOBAL GlobalFree(HGLOBAL Mem) {
  if (Mem == nullptr) return nullptr;
  std::unique_ptr<GlobalBlock> Block;
  {
    GlobalHeap& Blocks = Heap();
    std::lock_guard<std::mutex> g(Blocks.lock);
    auto It = Blocks.blocks.find(Mem);
    if (It == Blocks.blocks.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return Mem;
    }
    Block = std::move(It->second);
    Blocks.blocks.erase(It);
  }
  std::free(Block->data);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL Mem) {
  return WithBlock(Mem, SIZE_T{0}, [](GlobalBlock& b) { return b.size; });
}

}  // namespace plat
