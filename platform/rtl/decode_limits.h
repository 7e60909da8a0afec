// Bounds for pictures decoded from outside data, shared by every codec: a
// picture may cost no more memory than its data can describe (beyond a
// fixed allowance for small pictures), and the pictures of one document no
// more than the memory there is.
#pragma once

#include <cstdint>

namespace plat {

// Pixels any picture may declare whatever its data: small damaged pictures
// keep loading.
constexpr int64_t kDecodeAllowancePixels = int64_t{16} << 20;

// True when Pixels is within kDecodeAllowancePixels, or DataBytes of
// compressed data can produce that many pixels at PixelsPerByte, the
// format's greatest expansion. Negative counts are never describable.
bool DataCanDescribe(int64_t Pixels, int64_t DataBytes, int64_t PixelsPerByte);

// The most the decoded pixels of one document may take, whatever memory
// there is (bytes; 4 GB unless set). Thread-safe.
void SetDecodeMemoryCap(uint64_t Bytes);
uint64_t DecodeMemoryCap();

// What the decoded pixels of one document may take while it loads: made
// when loading starts, it allows the memory the runtime reports available
// (AvailablePhysicalMemory) less a reserve for the rest of the program,
// and at most DecodeMemoryCap. A codec takes from it before each
// allocation sized by the data; over the budget Take raises EOutOfMemory
// and nothing is taken, so what was loaded before stays.
//
// On a thread holding a TDecodeAllowance, the budget allows no more than
// that allowance.
class TDecodeBudget {
 public:
  TDecodeBudget();
  void Take(int64_t Bytes);
  int64_t Taken() const { return FTaken; }
  int64_t Limit() const { return FLimit; }

 private:
  int64_t FLimit;
  int64_t FTaken = 0;
};

// While it lives, the TDecodeBudgets made on this thread, and the memory
// the readers give their libraries, allow no more than Bytes (or an outer
// allowance of the thread, when that is smaller): a caller that runs
// several reads at once in workers gives each its share of a fixed whole.
class TDecodeAllowance {
 public:
  explicit TDecodeAllowance(int64_t Bytes);
  ~TDecodeAllowance();
  TDecodeAllowance(const TDecodeAllowance&) = delete;
  TDecodeAllowance& operator=(const TDecodeAllowance&) = delete;
  // The calling thread's allowance; INT64_MAX without one.
  static int64_t Current();

 private:
  int64_t FOuter;
};

}  // namespace plat
