// Blits on a 1024x768 32-bit surface against memcpy of the same rows, the
// physical limit of a copy. Prints each speed and its ratio to memcpy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/gdi_bench.h"
#include "bench/ratio_reporter.h"
#include "platform/gdi/gdi.h"

namespace {

using namespace plat;
using plat::bench::TSurfaceDC;

constexpr int kWidth = 1024, kHeight = 768;
constexpr int64_t kBytes = int64_t(kWidth) * kHeight * 4;

void MemcpyRows(benchmark::State& state) {
  std::vector<uint8_t> src(kBytes, 1), dst(kBytes);
  const size_t row = size_t(kWidth) * 4;
  for (auto _ : state) {
    for (int y = 0; y < kHeight; ++y) std::memcpy(&dst[y * row], &src[y * row], row);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BitBltCopy(benchmark::State& state) {
  TSurfaceDC src(kWidth, kHeight), dst(kWidth, kHeight);
  for (auto _ : state) BitBlt(dst.DC, 0, 0, kWidth, kHeight, src.DC, 0, 0, SRCCOPY);
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void BitBltInvert(benchmark::State& state) {
  TSurfaceDC src(kWidth, kHeight), dst(kWidth, kHeight);
  for (auto _ : state) BitBlt(dst.DC, 0, 0, kWidth, kHeight, src.DC, 0, 0, SRCINVERT);
  state.SetBytesProcessed(state.iterations() * kBytes);
}

// Destination bytes per second; the source is 1/2, 1 or 2 times as large.
void StretchBltScaled(benchmark::State& state) {
  const int num = int(state.range(0)), den = int(state.range(1));
  TSurfaceDC src(kWidth * num / den, kHeight * num / den), dst(kWidth, kHeight);
  const int sw = kWidth * num / den, sh = kHeight * num / den;
  for (auto _ : state) StretchBlt(dst.DC, 0, 0, kWidth, kHeight, src.DC, 0, 0, sw, sh, SRCCOPY);
  state.SetBytesProcessed(state.iterations() * kBytes);
}

void StretchBltMirrored(benchmark::State& state) {
  TSurfaceDC src(kWidth, kHeight), dst(kWidth, kHeight);
  for (auto _ : state)
    StretchBlt(dst.DC, kWidth - 1, 0, -kWidth, kHeight, src.DC, 0, 0, kWidth, kHeight, SRCCOPY);
  state.SetBytesProcessed(state.iterations() * kBytes);
}

BENCHMARK(MemcpyRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BitBltCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BitBltInvert)->Unit(benchmark::kMicrosecond);
BENCHMARK(StretchBltScaled)->Args({1, 2})->Args({2, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(StretchBltMirrored)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return RunWithRatios(argc, argv, "MemcpyRows", "vs memcpy"); }
