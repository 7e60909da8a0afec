/*
 * Sizes every allocation through AllocSize, which rejects negative operands, multiplication
 * overflow and anything above the smaller of PTRDIFF_MAX and physical memory by calling
 * OutOfMemoryError. GetMem, AllocMem and ReallocMem treat zero bytes as no block.
 */
#include "platform/rtl/memory.h"

#include <unistd.h>

#include <cstdlib>
#include <limits>

namespace plat {

uint64_t MaxAllocSize() {
  // Computed once on first call; when sysconf cannot report memory, only the ptrdiff_t cap
  // applies.
  static const uint64_t Limit = [] {
    uint64_t Cap = static_cast<uint64_t>(std::numeric_limits<ptrdiff_t>::max());
    long Pages = sysconf(_SC_PHYS_PAGES);
    long Page = sysconf(_SC_PAGESIZE);
    if (Pages > 0 && Page > 0) {
      uint64_t Phys = static_cast<uint64_t>(Pages) * static_cast<uint64_t>(Page);
      if (Phys < Cap) Cap = Phys;
    }
    return Cap;
  }();
  return Limit;
}

size_t AllocSize(int64_t Count, int64_t ItemSize) {
  int64_t Bytes;
  if (Count < 0 || ItemSize < 0 || __builtin_mul_overflow(Count, ItemSize, &Bytes) ||
      static_cast<uint64_t>(Bytes) > MaxAllocSize())
    OutOfMemoryError();
  return static_cast<size_t>(Bytes);
}

void* GetMem(int64_t Size) {
  size_t n = AllocSize(Size);
  // Zero bytes gives nullptr without calling malloc.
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
  // A zero size frees the block and nulls P.
  if (n == 0) {
    std::free(P);
    P = nullptr;
    return;
  }
  void* q = std::realloc(P, n);
  if (q == nullptr) OutOfMemoryError();
  // P is assigned only after realloc succeeds, so it keeps its old block when realloc fails.
  P = q;
}

void FreeMem(void* P) { std::free(P); }

}  // namespace plat
