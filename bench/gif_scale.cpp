// Long animations beside the peers, in one run: files of 1,000 and 10,000
// frames of 128 x 128 over a full 256-colour map (drifting shades that
// differ in every frame, written once by giflib), and for each:
//   save:     the loaded document written to a file, beside giflib writing
//             the same frames to a file;
//   optimise: load, optimise (masking, trimming, stripping, and the maps
//             merged where no colour is lost) and save, beside gifsicle -O2
//             reading and writing the files
//             and ImageMagick's layer optimisation (1,000 frames only: at
//             10,000 its default resource limits turn it away);
//   free:     the loaded document freed, beside giflib's DGifCloseFile.
// Each step runs in turn with its peer's in one loop. Times are processor
// seconds: this process's own for the in-process runs, the child's for the
// programs. Printed at the end: each of our times as a ratio to its peer,
// and the 10,000-frame time over the 1,000-frame one (10 is linear).
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/giflib_peer.h"
#include "gif/gif_image.h"
#include "testing/gif_animations.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

namespace {

using namespace gif;
using giflib_peer::Check;

constexpr int Side = 128, Delay = 4;
constexpr int Counts[] = {1000, 10000};
constexpr TOptimizeOptions kOptions = opMaskUnchanged | opTrim | opStripHidden;

struct TInput {
  ztest::TAnimation Frames;
  std::string Path;
};

ztest::TTempFolder& Folder() {
  static ztest::TTempFolder F;
  return F;
}

std::map<int, TInput>& Inputs() {
  static std::map<int, TInput> I;
  return I;
}

// "save/1000" and the like.
std::string RunName(const char* Step, int N) { return std::string(Step) + '/' + std::to_string(N); }

void Prepare() {
  for (int N : Counts) {
    TInput& I = Inputs()[N];
    I.Frames = ztest::MakeDriftingAnimation(Side, Side, N);
    giflib_peer::Bytes File;
    giflib_peer::GiflibEncode(I.Frames, Side, Side, Delay, DISPOSE_DO_NOT, File);
    I.Path = Folder() / ("frames-" + std::to_string(N) + ".gif");
    std::ofstream(I.Path, std::ios::binary)
        .write(reinterpret_cast<const char*>(File.data()), std::streamsize(File.size()));
    TGIFImage Image;
    Image.LoadFromFile(I.Path);
    if (Image.GetImages()->GetCount() != N) throw std::runtime_error("frames lost on load");
  }
}

// Each of our steps and its peer's in turn in one loop, in processor time:
// ours in this process, a program's in the child.
void Save(benchmark::State& State, int N) {
  TGIFImage Image;
  Image.LoadFromFile(Inputs()[N].Path);
  const std::string Ours = Folder() / "ours.gif", Theirs = Folder() / "giflib.gif";
  TimeInTurn(State,
             {TSideClock::OwnCpu,
              [&] {
                Image.SaveToFile(Ours);
                return true;
              }},
             {TSideClock::OwnCpu, [&] {
                giflib_peer::GiflibEncodeFile(Inputs()[N].Frames, Side, Side, Delay,
                                              DISPOSE_DO_NOT, Theirs);
                return true;
              }});
}

// Ours: load, optimise and save; the peer program reads and writes files.
void Optimise(benchmark::State& State, int N, std::vector<std::string> Args) {
  const std::string Ours = Folder() / "ours.gif", Theirs = Folder() / "peer.gif";
  for (std::string& Arg : Args)
    if (Arg == "IN")
      Arg = Inputs()[N].Path;
    else if (Arg == "OUT")
      Arg = Theirs;
  TimeInTurn(State,
             {TSideClock::OwnCpu,
              [&] {
                TGIFImage Image;
                Image.LoadFromFile(Inputs()[N].Path);
                Image.Optimize(kOptions);
                Image.MergeLocalColorMaps(false);
                Image.SaveToFile(Ours);
                return true;
              }},
             {TSideClock::ChildCpu, [&] { return ztest::RunProgram(Args).Status == 0; }});
}

void Free(benchmark::State& State, int N) {
  std::unique_ptr<TGIFImage> Image;
  GifFileType* Gif = nullptr;
  TimeInTurn(State,
             {TSideClock::OwnCpu,
              [&] {
                Image.reset();
                return true;
              },
              [&] {
                Image = std::make_unique<TGIFImage>();
                Image->LoadFromFile(Inputs()[N].Path);
              }},
             {TSideClock::OwnCpu,
              [&] {
                int Error = 0;
                DGifCloseFile(Gif, &Error);
                return true;
              },
              [&] {
                int Error = 0;
                Gif = DGifOpenFileName(Inputs()[N].Path.c_str(), &Error);
                Check(Gif != nullptr && DGifSlurp(Gif) == GIF_OK, "read");
              }});
}

class TScaleReporter : public TInTurnReporter {
 public:
  using TInTurnReporter::TInTurnReporter;
  void Finalize() override {
    TInTurnReporter::Finalize();
    std::printf("\n%-48s %12s %10s\n", "our time", "s", "vs 1,000");
    for (const char* Step : {"save", "optimise/gifsicle-O2", "free"})
      for (int N : Counts) {
        const double Ours = Counter(RunName(Step, N), "ours_s");
        const double First = Counter(RunName(Step, Counts[0]), "ours_s");
        if (Ours <= 0 || First <= 0) continue;
        std::printf("%-48s %12.4f %9.2fx\n", RunName(Step, N).c_str(), Ours, Ours / First);
      }
  }
};

}  // namespace

// Run as "--save IN OUT" or "--optimise IN OUT": writes what the save or
// the optimise run writes for the file IN, so that builds can be compared
// byte for byte.
int WriteOnce(const std::string& Mode, const std::string& In, const std::string& Out) {
  try {
    TGIFImage Image;
    Image.LoadFromFile(In);
    if (Mode == "--optimise") {
      Image.Optimize(kOptions);
      Image.MergeLocalColorMaps(false);
    }
    Image.SaveToFile(Out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_gif_scale: %s\n", e.what());
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  setenv("ZANDREL_BACKEND", "headless", 0);
  if (argc == 4 && (std::string(argv[1]) == "--save" || std::string(argv[1]) == "--optimise"))
    return WriteOnce(argv[1], argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  try {
    Prepare();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_gif_scale: %s\n", e.what());
    return 1;
  }
  const bool Gifsicle = ztest::HaveProgram("gifsicle");
  const bool Magick = ztest::HaveImageMagick();
  using benchmark::RegisterBenchmark;
  std::vector<TInTurnReporter::TRow> Rows;
  auto Add = [&](benchmark::internal::Benchmark* B, const std::string& Label,
                 const std::string& Name) {
    B->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
    Rows.push_back({Label, Name});
  };
  for (int N : Counts) {
    const std::string Frames = ", " + std::to_string(N) + " frames";
    Add(RegisterBenchmark(RunName("save", N).c_str(), Save, N), "save vs giflib" + Frames,
        RunName("save", N));
    if (Gifsicle)
      Add(RegisterBenchmark(RunName("optimise/gifsicle-O2", N).c_str(), Optimise, N,
                            std::vector<std::string>{"gifsicle", "-O2", "IN", "-o", "OUT"}),
          "optimise vs gifsicle -O2" + Frames, RunName("optimise/gifsicle-O2", N));
    if (Magick && N == Counts[0])
      Add(RegisterBenchmark(RunName("optimise/imagemagick", N).c_str(), Optimise, N,
                            std::vector<std::string>{"convert", "IN", "-layers", "optimize",
                                                     "OUT"}),
          "optimise vs ImageMagick" + Frames, RunName("optimise/imagemagick", N));
    Add(RegisterBenchmark(RunName("free", N).c_str(), Free, N), "free vs giflib" + Frames,
        RunName("free", N));
  }
  TScaleReporter Reporter("processor time beside the peers'", Rows);
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
