// Movable global memory blocks, the currency of clipboard data.
#pragma once

#include <cstddef>

#include "platform/rtl/wintypes.h"

namespace plat {

using SIZE_T = size_t;

// Global memory blocks over the heap. A fixed block's handle is its address;
// a movable block is reached through GlobalLock, which counts locks. Failures
// return 0/nullptr and set the last error, as the system calls do.
enum : UINT {
  GMEM_FIXED = 0x0000,
  GMEM_MOVEABLE = 0x0002,
  GMEM_ZEROINIT = 0x0040,
  GMEM_DDESHARE = 0x2000,
  GMEM_SHARE = 0x2000,
  GHND = GMEM_MOVEABLE | GMEM_ZEROINIT,
  GPTR = GMEM_FIXED | GMEM_ZEROINIT,
};
HGLOBAL GlobalAlloc(UINT Flags, SIZE_T Bytes);
void* GlobalLock(HGLOBAL Mem);
// TRUE while the block stays locked; FALSE when this released the last lock
// (last error 0) or the block was not locked (ERROR_NOT_LOCKED).
BOOL GlobalUnlock(HGLOBAL Mem);
// nullptr on success; Mem back when it is not a live block.
HGLOBAL GlobalFree(HGLOBAL Mem);
// The size asked for at allocation; 0 for an invalid handle.
SIZE_T GlobalSize(HGLOBAL Mem);

}  // namespace plat
