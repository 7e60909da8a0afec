// Row access of a 4000 x 3000 24-bit image in each storage place (heap
// block, memory-mapped temporary file, attached platform bitmap): every row
// fetched through GetScanline and copied out, against memcpy of the same
// rows between two plain buffers. Prints each speed and its ratio to
// memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "imaging/core/px_bitmap.h"
#include "platform/graphics/bitmap.h"

namespace {

using namespace imaging;

constexpr int Width = 4000, Height = 3000;
constexpr size_t RowBytes = size_t(Width) * 3;
constexpr int64_t Bytes = int64_t(RowBytes) * Height;

void MemcpyRows(benchmark::State& State) {
  std::vector<uint8_t> src(Bytes, 1), dst(Bytes);
  for (auto _ : State) {
    for (int y = 0; y < Height; ++y)
      std::memcpy(&dst[size_t(y) * RowBytes], &src[size_t(y) * RowBytes], RowBytes);
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(State.iterations() * Bytes);
}

void RowsOf(benchmark::State& State, TPxStorageKind Place) {
  TBitmap platform;
  TPxBitmap image;
  if (Place == iskPlatformBitmap) {
    image.AttachTBitmap(&platform, true);
  } else {
    if (Place == iskTempFile) image.SetMemoryThreshold(1);
    image.SetLocation(Place);
  }
  image.Allocate(Width, Height, pxpk24RGB);
  if (image.GetLocation() != Place) {
    State.SkipWithError("storage place not available");
    return;
  }
  image.Fill(0x102030);
  std::vector<uint8_t> dst(Bytes);
  for (auto _ : State) {
    for (int y = 0; y < Height; ++y)
      std::memcpy(&dst[size_t(y) * RowBytes], image.GetScanline(y), RowBytes);
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(State.iterations() * Bytes);
}

void RowsMemory(benchmark::State& State) { RowsOf(State, iskMemory); }
void RowsTempFile(benchmark::State& State) { RowsOf(State, iskTempFile); }
void RowsPlatformBitmap(benchmark::State& State) { RowsOf(State, iskPlatformBitmap); }

BENCHMARK(MemcpyRows)->Unit(benchmark::kMillisecond);
BENCHMARK(RowsMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(RowsTempFile)->Unit(benchmark::kMillisecond);
BENCHMARK(RowsPlatformBitmap)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunWithRatios(argc, argv, "MemcpyRows", "vs memcpy"); }
