// Documents of many small frames against giflib in the same run: files of
// 1,000, 10,000 and 100,000 frames of 1 x 1 pixel, black and white in turn,
// each with a graphic control extension (what a long screen recording of a
// still screen looks like), written once with giflib to temporary files.
// Our side loads with LoadFromFile and frees the document; giflib's with
// DGifOpenFileName + DGifSlurp and DGifCloseFile. And files of 20,000 and
// 200,000 such frames all alike, which our side loads, optimises (masking,
// trimming, stripping, merged maps) and saves, beside giflib's load of the
// same file: a run of identical frames optimises in about the time it
// loads, whatever its length.
// Each pair runs in turn in one loop (see TimeInTurn). Printed at the end:
// frames a second of each side with the ratios, and each of our times per
// frame over the smallest file's (linear costs keep that near 1).
#include <benchmark/benchmark.h>
#include <gif_lib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/bench_support.h"
#include "bench/giflib_peer.h"
#include "gif/gif_image.h"
#include "platform/rtl/streams.h"

namespace {

using namespace gif;

constexpr int Counts[] = {1000, 10000, 100000};
constexpr int RepeatCounts[] = {20000, 200000};
constexpr TOptimizeOptions kOptions = opMaskUnchanged | opTrim | opStripHidden;

// Frame count -> file: "dots" black and white in turn, "repeats" all alike.
std::map<int, std::string>& Files(const char* Kind) {
  static std::map<std::string, std::map<int, std::string>> F;
  return F[Kind];
}

// "load/1000" and the like.
std::string RunName(const char* Step, int N) { return std::string(Step) + '/' + std::to_string(N); }

void Prepare() {
  const auto Folder = std::filesystem::temp_directory_path();
  auto Write = [&](const char* Kind, int N, bool Alternate) {
    const std::string Path = (Folder / ("gif_frames_bench_" + std::to_string(getpid()) + "_" +
                                        Kind + "_" + std::to_string(N) + ".gif"))
                                 .string();
    giflib_peer::GiflibWriteDots(Path, N, Alternate);
    Files(Kind)[N] = Path;
    TGIFImage Image;
    Image.LoadFromFile(Path);
    if (Image.GetImages()->GetCount() != N) throw std::runtime_error("frames lost on load");
  };
  for (int N : Counts) Write("dots", N, true);
  for (int N : RepeatCounts) Write("repeats", N, false);
}

void Cleanup() {
  for (const char* Kind : {"dots", "repeats"})
    for (const auto& [N, Path] : Files(Kind)) std::filesystem::remove(Path);
}

GifFileType* GiflibLoad(const std::string& Path) {
  int Error = 0;
  GifFileType* Gif = DGifOpenFileName(Path.c_str(), &Error);
  giflib_peer::Check(Gif != nullptr, "open");
  giflib_peer::Check(DGifSlurp(Gif) == GIF_OK, "read");
  return Gif;
}

void GiflibFree(GifFileType*& Gif) {
  int Error = 0;
  DGifCloseFile(Gif, &Error);
  Gif = nullptr;
}

// The document and giflib's file between a side's step and what follows it.
struct THeld {
  std::unique_ptr<TGIFImage> Image;
  GifFileType* Gif = nullptr;
};

// giflib's side of a load: the file read, then freed untimed.
TSide GiflibLoadSide(THeld& H, const std::string& Path) {
  return {TSideClock::Wall,
          [&H, &Path] {
            H.Gif = GiflibLoad(Path);
            return true;
          },
          {},
          [&H] { GiflibFree(H.Gif); }};
}

void Load(benchmark::State& State, const std::string* Path) {
  THeld H;
  TimeInTurn(State,
             {TSideClock::Wall,
              [&] {
                H.Image = std::make_unique<TGIFImage>();
                H.Image->LoadFromFile(*Path);
                return true;
              },
              {},
              [&] { H.Image.reset(); }},
             GiflibLoadSide(H, *Path));
}

void Free(benchmark::State& State, const std::string* Path) {
  THeld H;
  TimeInTurn(State,
             {TSideClock::Wall,
              [&] {
                H.Image.reset();
                return true;
              },
              [&] {
                H.Image = std::make_unique<TGIFImage>();
                H.Image->LoadFromFile(*Path);
              }},
             {TSideClock::Wall,
              [&] {
                GiflibFree(H.Gif);
                return true;
              },
              [&] { H.Gif = GiflibLoad(*Path); }});
}

// Ours: load, optimise and save to memory; giflib's: the load alone.
void Optimise(benchmark::State& State, const std::string* Path) {
  THeld H;
  TimeInTurn(State,
             {TSideClock::Wall,
              [&] {
                H.Image = std::make_unique<TGIFImage>();
                H.Image->LoadFromFile(*Path);
                H.Image->Optimize(kOptions);
                H.Image->MergeLocalColorMaps(false);
                TMemoryStream Out;
                H.Image->SaveToStream(&Out);
                return Out.GetSize() > 0;
              },
              {},
              [&] { H.Image.reset(); }},
             GiflibLoadSide(H, *Path));
}

class TFramesReporter : public TInTurnReporter {
 public:
  using TInTurnReporter::TInTurnReporter;
  void Finalize() override {
    TInTurnReporter::Finalize();
    std::printf("\n%-48s %12s %12s\n", "our time per frame", "ns/frame", "vs smallest");
    struct TGrowth {
      const char* Step;
      const int* Counts;
      size_t Size;
    };
    for (const TGrowth& G : {TGrowth{"load", Counts, std::size(Counts)},
                             TGrowth{"free", Counts, std::size(Counts)},
                             TGrowth{"optimise", RepeatCounts, std::size(RepeatCounts)}}) {
      const double First = Counter(RunName(G.Step, G.Counts[0]), "ours_s") / G.Counts[0];
      for (size_t i = 0; i < G.Size; ++i) {
        const int N = G.Counts[i];
        const double PerFrame = Counter(RunName(G.Step, N), "ours_s") / N;
        if (PerFrame <= 0 || First <= 0) continue;
        std::printf("%-48s %12.1f %11.2fx\n", RunName(G.Step, N).c_str(), PerFrame * 1e9,
                    PerFrame / First);
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!Prepared("bench_gif_frames", Prepare)) {
    Cleanup();
    return 1;
  }
  using benchmark::RegisterBenchmark;
  std::vector<TInTurnReporter::TRow> Rows;
  auto Add = [&](const char* Step, const char* Label, int N, const std::string* Path,
                 void (*Run)(benchmark::State&, const std::string*)) {
    const std::string Name = RunName(Step, N);
    RegisterBenchmark(Name.c_str(), Run, Path)->Unit(benchmark::kMillisecond)->MinTime(0.5);
    Rows.push_back({std::string(Label) + ", " + std::to_string(N) + " frames", Name, double(N)});
  };
  for (int N : Counts) {
    Add("load", "load vs giflib's", N, &Files("dots")[N], Load);
    Add("free", "free vs giflib's", N, &Files("dots")[N], Free);
  }
  for (int N : RepeatCounts)
    Add("optimise", "alike: optimise vs giflib load", N, &Files("repeats")[N], Optimise);
  TFramesReporter Reporter("frames (rates in frames a second)", Rows);
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  Cleanup();
  return 0;
}
