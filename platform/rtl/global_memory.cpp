#include "platform/rtl/global_memory.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/rtl/memory.h"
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
  static GlobalHeap* heap = new GlobalHeap;  // outlives every static destructor
  return *heap;
}

// Runs F on the live block behind Mem under the heap's lock; a dead handle
// gives Fail and ERROR_INVALID_HANDLE.
template <class R, class F>
R WithBlock(HGLOBAL Mem, R Fail, F&& f) {
  GlobalHeap& heap = Heap();
  std::lock_guard<std::mutex> g(heap.lock);
  auto it = heap.blocks.find(Mem);
  if (it == heap.blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return Fail;
  }
  return f(*it->second);
}

}  // namespace

HGLOBAL GlobalAlloc(UINT Flags, SIZE_T Bytes) {
  if (Bytes > MaxAllocSize()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // A zero-byte block still gets a distinct address.
  void* data =
      (Flags & GMEM_ZEROINIT) ? std::calloc(1, Bytes ? Bytes : 1) : std::malloc(Bytes ? Bytes : 1);
  if (data == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto block = std::make_unique<GlobalBlock>();
  block->data = data;
  block->size = Bytes;
  block->movable = (Flags & GMEM_MOVEABLE) != 0;
  HGLOBAL handle = block->movable ? static_cast<HGLOBAL>(block.get()) : data;
  GlobalHeap& heap = Heap();
  std::lock_guard<std::mutex> g(heap.lock);
  heap.blocks.emplace(handle, std::move(block));
  return handle;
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
  std::unique_ptr<GlobalBlock> block;
  {
    GlobalHeap& heap = Heap();
    std::lock_guard<std::mutex> g(heap.lock);
    auto it = heap.blocks.find(Mem);
    if (it == heap.blocks.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return Mem;
    }
    block = std::move(it->second);
    heap.blocks.erase(it);
  }
  std::free(block->data);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL Mem) {
  return WithBlock(Mem, SIZE_T{0}, [](GlobalBlock& b) { return b.size; });
}

}  // namespace plat
