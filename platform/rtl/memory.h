// Checked allocation. Sizes are computed in 64 bits and checked before
// anything is allocated; a size that overflows, is negative or exceeds what
// the machine could ever hold is refused, and every refused or failed
// allocation raises EOutOfMemory "Out of memory". A failed allocation leaves
// nothing behind: no half-grown block, no changed pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace plat {

// The largest single block the runtime attempts: the machine's physical
// memory (a larger block could only be granted lazily and later fail).
uint64_t MaxAllocSize();

// Count * ItemSize in bytes, checked against MaxAllocSize. Negative factors
// and overflow raise EOutOfMemory. Chain it for more factors:
// AllocSize(AllocSize(Width, Height), BytesPerPixel).
size_t AllocSize(int64_t Count, int64_t ItemSize = 1);

// Heap blocks in the Pascal manner. GetMem of 0 gives nullptr; AllocMem
// zero-fills; ReallocMem keeps P untouched when it fails; FreeMem of nullptr
// does nothing.
void* GetMem(int64_t Size);
void* AllocMem(int64_t Size);
void ReallocMem(void*& P, int64_t Size);
void FreeMem(void* P);

// Runs F, turning the standard library's allocation failures
// (std::bad_alloc, std::length_error) into EOutOfMemory.
template <class F>
decltype(auto) CheckedAlloc(F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    OutOfMemoryError();
  } catch (const std::length_error&) {
    OutOfMemoryError();
  }
}

// Resizes V to Count elements after checking the size; on failure V is
// unchanged and EOutOfMemory is raised.
template <class T>
void SetLength(std::vector<T>& V, int64_t Count) {
  size_t n = AllocSize(Count, static_cast<int64_t>(sizeof(T))) / sizeof(T);
  CheckedAlloc([&] { V.resize(n); });
}

}  // namespace plat
