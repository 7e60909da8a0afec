// Loading and freeing documents of many small frames against giflib in the
// same run: files of 1,000, 10,000 and 100,000 frames of 1 x 1 pixel, each
// with a graphic control extension (what a long screen recording of a still
// screen looks like), written once with giflib to temporary files. Our side
// loads with LoadFromFile and frees the document; giflib's with
// DGifOpenFileName + DGifSlurp and DGifCloseFile. Times are per frame, and
// at the end printed as ratios to giflib's and to our own 1,000-frame time
// (linear costs keep that near 1).
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/bench_support.h"
#include "bench/giflib_peer.h"
#include "gif/gif_image.h"

namespace {

using namespace gif;

constexpr int Counts[] = {1000, 10000, 100000};

std::map<int, std::string>& Files() {
  static std::map<int, std::string> F;
  return F;
}

// "load/zandrel/1000" and the like.
std::string RunName(const char* Step, const char* Who, int N) {
  std::string Name = Step;
  Name += '/';
  Name += Who;
  Name += '/';
  Name += std::to_string(N);
  return Name;
}

void Prepare() {
  const auto Folder = std::filesystem::temp_directory_path();
  for (int N : Counts) {
    const std::string Path =
        (Folder / ("gif_frames_bench_" + std::to_string(getpid()) + "_" + std::to_string(N) + ".gif"))
            .string();
    giflib_peer::GiflibWriteDots(Path, N);
    Files()[N] = Path;
    TGIFImage Image;
    Image.LoadFromFile(Path);
    if (Image.GetImages()->GetCount() != N) throw std::runtime_error("frames lost on load");
  }
}

void Cleanup() {
  for (const auto& [N, Path] : Files()) std::filesystem::remove(Path);
}

GifFileType* GiflibLoad(const std::string& Path) {
  int Error = 0;
  GifFileType* Gif = DGifOpenFileName(Path.c_str(), &Error);
  giflib_peer::Check(Gif != nullptr, "open");
  giflib_peer::Check(DGifSlurp(Gif) == GIF_OK, "read");
  return Gif;
}

void PerFrame(benchmark::State& State, int N) {
  State.counters["ns_per_frame"] =
      benchmark::Counter(double(N) * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

void LoadOurs(benchmark::State& State, int N) {
  for (auto _ : State) {
    auto Image = std::make_unique<TGIFImage>();
    Image->LoadFromFile(Files()[N]);
    State.PauseTiming();
    Image.reset();
    State.ResumeTiming();
  }
  PerFrame(State, N);
}

void FreeOurs(benchmark::State& State, int N) {
  for (auto _ : State) {
    State.PauseTiming();
    auto Image = std::make_unique<TGIFImage>();
    Image->LoadFromFile(Files()[N]);
    State.ResumeTiming();
    Image.reset();
  }
  PerFrame(State, N);
}

void LoadGiflib(benchmark::State& State, int N) {
  for (auto _ : State) {
    GifFileType* Gif = GiflibLoad(Files()[N]);
    State.PauseTiming();
    int Error = 0;
    DGifCloseFile(Gif, &Error);
    State.ResumeTiming();
  }
  PerFrame(State, N);
}

void FreeGiflib(benchmark::State& State, int N) {
  for (auto _ : State) {
    State.PauseTiming();
    GifFileType* Gif = GiflibLoad(Files()[N]);
    State.ResumeTiming();
    int Error = 0;
    DGifCloseFile(Gif, &Error);
  }
  PerFrame(State, N);
}

// Prints each of our per-frame times beside giflib's for the same file and
// beside our own for the smallest file.
class TRatioReporter : public TCounterReporter {
 public:
  TRatioReporter() : TCounterReporter("ns_per_frame") {}
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-6s %8s %17s %17s %10s %9s\n", "step", "frames", "zandrel ns/frame",
                "giflib ns/frame", "vs giflib", "vs 1,000");
    for (const char* Step : {"load", "free"})
      for (int N : Counts) {
        const double Ours = FValues[RunName(Step, "zandrel", N)];
        const double Theirs = FValues[RunName(Step, "giflib", N)];
        const double First = FValues[RunName(Step, "zandrel", Counts[0])];
        if (Ours <= 0 || Theirs <= 0 || First <= 0) continue;
        std::printf("%-6s %8d %17.1f %17.1f %9.2fx %8.2fx\n", Step, N, Ours, Theirs,
                    Ours / Theirs, Ours / First);
      }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  try {
    Prepare();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_gif_frames: %s\n", e.what());
    Cleanup();
    return 1;
  }
  using benchmark::RegisterBenchmark;
  for (int N : Counts)
    for (benchmark::internal::Benchmark* B : {
             RegisterBenchmark(RunName("load", "zandrel", N).c_str(), LoadOurs, N),
             RegisterBenchmark(RunName("load", "giflib", N).c_str(), LoadGiflib, N),
             RegisterBenchmark(RunName("free", "zandrel", N).c_str(), FreeOurs, N),
             RegisterBenchmark(RunName("free", "giflib", N).c_str(), FreeGiflib, N),
         })
      B->Unit(benchmark::kMillisecond)->MinTime(0.5);
  TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  Cleanup();
  return 0;
}
