// Blits on a 1024x768 32-bit surface against memcpy of the same rows, the
// physical limit of a copy, the two taken in turn in one loop so that the
// load of the memory bus, which other programs share, falls on both alike.
// Prints each speed and its ratio to memcpy.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/gdi_bench.h"
#include "platform/gdi/gdi.h"

namespace {

using namespace plat;
using plat::bench::TSurfaceDC;

constexpr int kWidth = 1024, kHeight = 768;
constexpr int64_t kBytes = int64_t(kWidth) * kHeight * 4;

// memcpy of the surface's rows between two plain buffers.
class TRowCopy {
 public:
  TRowCopy() : FSrc(kBytes, 1), FDst(kBytes) {}
  bool operator()() {
    const size_t Row = size_t(kWidth) * 4;
    for (int y = 0; y < kHeight; ++y) std::memcpy(&FDst[y * Row], &FSrc[y * Row], Row);
    benchmark::ClobberMemory();
    return true;
  }

 private:
  std::vector<uint8_t> FSrc, FDst;
};

// A blit and memcpy of as many destination bytes, in turn.
void InTurnWithMemcpy(benchmark::State& State, const std::function<void()>& Blit) {
  TRowCopy Copy;
  TimeInTurn(State,
             {TSideClock::Wall,
              [&] {
                Blit();
                return true;
              }},
             {TSideClock::Wall, [&] { return Copy(); }});
}

void BitBltCopy(benchmark::State& State) {
  TSurfaceDC Src(kWidth, kHeight), Dst(kWidth, kHeight);
  InTurnWithMemcpy(State, [&] { BitBlt(Dst.DC, 0, 0, kWidth, kHeight, Src.DC, 0, 0, SRCCOPY); });
}

void BitBltInvert(benchmark::State& State) {
  TSurfaceDC Src(kWidth, kHeight), Dst(kWidth, kHeight);
  InTurnWithMemcpy(State, [&] { BitBlt(Dst.DC, 0, 0, kWidth, kHeight, Src.DC, 0, 0, SRCINVERT); });
}

// The source is 1/2 or 2 times as large as the destination.
void StretchBltScaled(benchmark::State& State, int Num, int Den) {
  const int Sw = kWidth * Num / Den, Sh = kHeight * Num / Den;
  TSurfaceDC Src(Sw, Sh), Dst(kWidth, kHeight);
  InTurnWithMemcpy(State, [&] {
    StretchBlt(Dst.DC, 0, 0, kWidth, kHeight, Src.DC, 0, 0, Sw, Sh, SRCCOPY);
  });
}

void StretchBltMirrored(benchmark::State& State) {
  TSurfaceDC Src(kWidth, kHeight), Dst(kWidth, kHeight);
  InTurnWithMemcpy(State, [&] {
    StretchBlt(Dst.DC, kWidth - 1, 0, -kWidth, kHeight, Src.DC, 0, 0, kWidth, kHeight, SRCCOPY);
  });
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  using benchmark::RegisterBenchmark;
  RegisterBenchmark("BitBltCopy", BitBltCopy);
  RegisterBenchmark("BitBltInvert", BitBltInvert);
  RegisterBenchmark("StretchBltScaled/half", StretchBltScaled, 1, 2);
  RegisterBenchmark("StretchBltScaled/double", StretchBltScaled, 2, 1);
  RegisterBenchmark("StretchBltMirrored", StretchBltMirrored);
  // Destination bytes a second, ours against memcpy's.
  const double Bytes = double(kBytes);
  TInTurnReporter Reporter("1024x768 32-bit, against memcpy of the rows",
                           {{"BitBlt SRCCOPY", "BitBltCopy", Bytes},
                            {"BitBlt SRCINVERT", "BitBltInvert", Bytes},
                            {"StretchBlt from half size", "StretchBltScaled/half", Bytes},
                            {"StretchBlt from double size", "StretchBltScaled/double", Bytes},
                            {"StretchBlt mirrored", "StretchBltMirrored", Bytes}});
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
