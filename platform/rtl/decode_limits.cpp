#include "platform/rtl/decode_limits.h"

#include <algorithm>
#include <atomic>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/memstatus.h"

namespace plat {

bool DataCanDescribe(int64_t Pixels, int64_t DataBytes, int64_t PixelsPerByte) {
  if (Pixels < 0 || DataBytes < 0 || PixelsPerByte <= 0) return false;
  if (Pixels <= kDecodeAllowancePixels) return true;
  // Divided rather than multiplied, so no product can overflow.
  return (Pixels - 1) / PixelsPerByte < DataBytes;
}

namespace {

std::atomic<uint64_t> MemoryCap{uint64_t{4} << 30};

// Kept for the rest of the program: a quarter of what is available, at
// most 256 MB.
constexpr uint64_t kMaxReserve = uint64_t{256} << 20;

thread_local int64_t ThreadAllowance = INT64_MAX;

}  // namespace

void SetDecodeMemoryCap(uint64_t Bytes) { MemoryCap = Bytes; }
uint64_t DecodeMemoryCap() { return MemoryCap; }

TDecodeAllowance::TDecodeAllowance(int64_t Bytes) : FOuter(ThreadAllowance) {
  ThreadAllowance = std::min(FOuter, std::max<int64_t>(Bytes, 0));
}

TDecodeAllowance::~TDecodeAllowance() { ThreadAllowance = FOuter; }

int64_t TDecodeAllowance::Current() { return ThreadAllowance; }

TDecodeBudget::TDecodeBudget() {
  uint64_t Limit = MemoryCap;
  // An unknown amount (0) leaves the cap alone.
  if (const uint64_t Available = AvailablePhysicalMemory(); Available > 0)
    Limit = std::min(Limit, Available - std::min(Available / 4, kMaxReserve));
  FLimit = std::min(static_cast<int64_t>(std::min<uint64_t>(Limit, INT64_MAX)),
                    TDecodeAllowance::Current());
}

void TDecodeBudget::Take(int64_t Bytes) {
  if (Bytes < 0 || Bytes > FLimit - FTaken) OutOfMemoryError();
  FTaken += Bytes;
}

}  // namespace plat
