#include "platform/rtl/memory.h"

#include <unistd.h>

#include <cstdlib>
#include <limits>

namespace plat {

uint64_t MaxAllocSize() {
  static const uint64_t limit = [] {
    uint64_t cap = static_cast<uint64_t>(std::numeric_limits<ptrdiff_t>::max());
    long pages = sysconf(_SC_PHYS_PAGES);
    long page = sysconf(_SC_PAGESIZE);
    if (pages > 0 && page > 0) {
      uint64_t phys = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page);
      if (phys < cap) cap = phys;
    }
    return cap;
  }();
  return limit;
}

size_t AllocSize(int64_t Count, int64_t ItemSize) {
  int64_t bytes;
  if (Count < 0 || ItemSize < 0 || __builtin_mul_overflow(Count, ItemSize, &bytes) ||
      static_cast<uint64_t>(bytes) > MaxAllocSize())
    OutOfMemoryError();
  return static_cast<size_t>(bytes);
}

void* GetMem(int64_t Size) {
  size_t n = AllocSize(Size);
  if (n == 0) return nullptr;
  void* p = std::malloc(n);
  if (p == nullptr) OutOfMemoryError();
  return p;
}

void* AllocMem(int64_t Size) {
  size_t n = AllocSize(Size);
  if (n == 0) return nullptr;
  void* p = std::calloc(1, n);
  if (p == nullptr) OutOfMemoryError();
  return p;
}

void ReallocMem(void*& P, int64_t Size) {
  size_t n = AllocSize(Size);
  if (n == 0) {
    std::free(P);
    P = nullptr;
    return;
  }
  void* q = std::realloc(P, n);
  if (q == nullptr) OutOfMemoryError();
  P = q;
}

void FreeMem(void* P) { std::free(P); }

}  // namespace plat
