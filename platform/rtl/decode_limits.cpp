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

void TJpegScanWork::StartFrame(std::span<const int64_t> ComponentBlocks) {
  FBlocks.assign(ComponentBlocks.begin(), ComponentBlocks.end());
  std::array<int8_t, 64> None;
  None.fill(-1);
  FKnown.assign(FBlocks.size(), None);
  for (const int64_t Blocks : FBlocks) FAllBlocks += std::max<int64_t>(Blocks, 0);
}

bool TJpegScanWork::Scan(std::span<const int> Components, int Ss, int Se, int Ah, int Al) {
  int64_t Cost = 0;
  bool Adds = false;
  for (const int c : Components) {
    if (c < 0 || size_t(c) >= FBlocks.size()) continue;
    Cost += std::max<int64_t>(FBlocks[size_t(c)], 0);
    auto& Known = FKnown[size_t(c)];
    // A first scan gives a coefficient its top bits, a refinement the bit
    // below those known; anything else adds nothing.
    for (int k = std::max(Ss, 0); k <= std::min(Se, 63); ++k) {
      if (Ah == 0 ? Known[size_t(k)] < 0 : Known[size_t(k)] == Ah) {
        Known[size_t(k)] = static_cast<int8_t>(std::clamp(Al, 0, 127));
        Adds = true;
      }
    }
  }
  FWork += Cost;
  if (!Adds) FIdle += Cost;
  return FWork <= std::max(FAllBlocks * kMaxJpegScanPasses, kJpegScanWorkAllowance) &&
         FIdle <= FAllBlocks * kMaxJpegIdleScanPasses;
}

}  // namespace plat
