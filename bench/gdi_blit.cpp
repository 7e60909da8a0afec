// Blits on a 1024x768 32-bit surface against memcpy of the same rows, the
// physical limit of a copy. Prints each speed and its ratio to memcpy. The
// blits are bounded by memory, which other programs share: run them with
// repetitions and --benchmark_enable_random_interleaving=true, so that each
// ratio is taken between runs made close together.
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

void MemcpyRows(benchmark::State& State) {
  std::vector<uint8_t> Src(kBytes, 1), Dst(kBytes);
  const size_t Row = size_t(kWidth) * 4;
  for (auto _ : State) {
    for (int y = 0; y < kHeight; ++y) std::memcpy(&Dst[y * Row], &Src[y * Row], Row);
    benchmark::ClobberMemory();
  }
  State.SetBytesProcessed(State.iterations() * kBytes);
}

void BitBltCopy(benchmark::State& State) {
  TSurfaceDC Src(kWidth, kHeight), Dst(kWidth, kHeight);
  for (auto _ : State) BitBlt(Dst.DC, 0, 0, kWidth, kHeight, Src.DC, 0, 0, SRCCOPY);
  State.SetBytesProcessed(State.iterations() * kBytes);
}

void BitBltInvert(benchmark::State& State) {
  TSurfaceDC Src(kWidth, kHeight), Dst(kWidth, kHeight);
  for (auto _ : State) BitBlt(Dst.DC, 0, 0, kWidth, kHeight, Src.DC, 0, 0, SRCINVERT);
  State.SetBytesProcessed(State.iterations() * kBytes);
}

// Destination bytes per second; the source is 1/2, 1 or 2 times as large.
void StretchBltScaled(benchmark::State& State) {
  const int Num = int(State.range(0)), Den = int(State.range(1));
  TSurfaceDC Src(kWidth * Num / Den, kHeight * Num / Den), Dst(kWidth, kHeight);
  const int Sw = kWidth * Num / Den, Sh = kHeight * Num / Den;
  for (auto _ : State) StretchBlt(Dst.DC, 0, 0, kWidth, kHeight, Src.DC, 0, 0, Sw, Sh, SRCCOPY);
  State.SetBytesProcessed(State.iterations() * kBytes);
}

void StretchBltMirrored(benchmark::State& State) {
  TSurfaceDC Src(kWidth, kHeight), Dst(kWidth, kHeight);
  for (auto _ : State)
    StretchBlt(Dst.DC, kWidth - 1, 0, -kWidth, kHeight, Src.DC, 0, 0, kWidth, kHeight, SRCCOPY);
  State.SetBytesProcessed(State.iterations() * kBytes);
}

BENCHMARK(MemcpyRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BitBltCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BitBltInvert)->Unit(benchmark::kMicrosecond);
BENCHMARK(StretchBltScaled)->Args({1, 2})->Args({2, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(StretchBltMirrored)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return RunWithRatios(argc, argv, "MemcpyRows", "vs memcpy"); }
