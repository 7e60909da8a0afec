// Bounds for pictures decoded from outside data, shared by every codec: a
// picture may cost no more memory than its data can describe (beyond a
// fixed allowance for small pictures), the pictures of one document no
// more than the memory there is, and the JPEG data of a picture or a clip
// no more passes over its blocks than its encoders could write.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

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

// Each scan of JPEG data visits every coefficient block of the components
// it covers, however few bytes it takes: a scan of end-of-band runs is
// some tens of bytes over a whole picture. So scans are counted in passes
// over the blocks: the frames met so far may take kMaxJpegScanPasses over
// their blocks in all, or kJpegScanWorkAllowance block visits where that
// is more (so a small picture reads whatever progression it uses, and the
// passes allowed fall with its area, to kMaxJpegScanPasses from some
// millions of pixels on), and kMaxJpegIdleScanPasses in scans that add a
// bit to no coefficient, which no encoder writes (a scan repeated is one).
// Encoders write a scan of a component or of several at once, never more
// than a pass a scan, and the JPEG library's encoders take scan scripts of
// at most 100 scans: every file they write stays within the bound, while a
// file of a scan for every bit of every coefficient (some 500 passes) is
// refused after a quarter of them.
constexpr int64_t kMaxJpegScanPasses = 128;
constexpr int64_t kJpegScanWorkAllowance = int64_t{1} << 23;
constexpr int64_t kMaxJpegIdleScanPasses = 2;

// One budget of that work for a whole picture or clip: every frame (JPEG
// stream) decoded for it, each tile or strip of a picture, each frame of a
// clip, adds its blocks and its scans, and the allowance is counted once.
// The JPEG reader tells it the scans as its library starts them; the video
// reader parses them from each frame's markers before the codec sees it.
class TJpegScanWork {
 public:
  // A frame starts: the blocks of each of its components (their coefficient
  // blocks, as the decoder lays them out).
  void StartFrame(std::span<const int64_t> ComponentBlocks);
  // A scan of the frame's components (indexes into those given to
  // StartFrame; others cost nothing), over the coefficients Ss to Se, its
  // bits from Ah (0: a first scan) down to Al. False when the work of every
  // frame so far is past the budget.
  [[nodiscard]] bool Scan(std::span<const int> Components, int Ss, int Se, int Ah, int Al);
  int64_t Work() const { return FWork; }

 private:
  std::vector<int64_t> FBlocks;  // of the current frame's components
  // For each component and coefficient, the lowest bit known so far; -1
  // before its first scan.
  std::vector<std::array<int8_t, 64>> FKnown;
  int64_t FAllBlocks = 0;  // of every frame started
  int64_t FWork = 0;       // block visits of the scans so far
  int64_t FIdle = 0;       // of those that added nothing
};

}  // namespace plat
