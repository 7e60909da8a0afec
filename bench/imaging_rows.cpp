// Row access of a 4000 x 3000 24-bit image in each storage place (heap
// block, memory-mapped temporary file, attached platform bitmap): every row
// fetched through GetScanline and copied out, against memcpy of the same
// rows between two plain buffers, the two taken in turn in one loop. Prints
// each speed and its ratio to memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "imaging/core/px_bitmap.h"
#include "platform/graphics/bitmap.h"

namespace {

using namespace imaging;

constexpr int Width = 4000, Height = 3000;
constexpr size_t RowBytes = size_t(Width) * 3;
constexpr int64_t Bytes = int64_t(RowBytes) * Height;

// memcpy of the rows between two plain buffers.
class TRowCopy {
 public:
  TRowCopy() : FSrc(Bytes, 1), FDst(Bytes) {}
  bool operator()() {
    for (int y = 0; y < Height; ++y)
      std::memcpy(&FDst[size_t(y) * RowBytes], &FSrc[size_t(y) * RowBytes], RowBytes);
    benchmark::ClobberMemory();
    return true;
  }

 private:
  std::vector<uint8_t> FSrc, FDst;
};

// Every row of the image in Place fetched and copied out, and memcpy of as
// many rows, in turn.
void RowsOf(benchmark::State& State, TPxStorageKind Place) {
  TBitmap Platform;
  TPxBitmap Image;
  if (Place == iskPlatformBitmap) {
    Image.AttachTBitmap(&Platform, true);
  } else {
    if (Place == iskTempFile) Image.SetMemoryThreshold(1);
    Image.SetLocation(Place);
  }
  Image.Allocate(Width, Height, pxpk24RGB);
  if (Image.GetLocation() != Place) {
    State.SkipWithError("storage place not available");
    return;
  }
  Image.Fill(0x102030);
  std::vector<uint8_t> Dst(Bytes);
  TRowCopy Copy;
  TimeInTurn(State,
             {TSideClock::Wall,
              [&] {
                for (int y = 0; y < Height; ++y)
                  std::memcpy(&Dst[size_t(y) * RowBytes], Image.GetScanline(y), RowBytes);
                benchmark::ClobberMemory();
                return true;
              }},
             {TSideClock::Wall, [&] { return Copy(); }});
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("RowsMemory", RowsOf, iskMemory)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("RowsTempFile", RowsOf, iskTempFile)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("RowsPlatformBitmap", RowsOf, iskPlatformBitmap)
      ->Unit(benchmark::kMillisecond);
  // Bytes a second, against memcpy of the same rows.
  TInTurnReporter Reporter("4000x3000 24-bit rows, against memcpy",
                           {{"heap block", "RowsMemory", double(Bytes)},
                            {"memory-mapped temporary file", "RowsTempFile", double(Bytes)},
                            {"platform bitmap", "RowsPlatformBitmap", double(Bytes)}});
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
