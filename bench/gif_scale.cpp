// Long animations beside the peers, in one run: files of 1,000 and 10,000
// frames of 128 x 128 over a full 256-colour map (drifting shades that
// differ in every frame, written once by giflib), and for each:
//   save:     the loaded document written to a file, beside giflib writing
//             the same frames to a file;
//   optimise: load, optimise (masking, trimming, stripping, merged maps)
//             and save, beside gifsicle -O2 reading and writing the files
//             and ImageMagick's layer optimisation (1,000 frames only: at
//             10,000 its default resource limits turn it away);
//   free:     the loaded document freed, beside giflib's DGifCloseFile.
// Times are processor seconds: this process's own for the in-process runs,
// the child's for the programs. Printed at the end: each of our times as a
// ratio to its peer, and the 10,000-frame time over the 1,000-frame one
// (10 is linear).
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

// "save/zandrel/1000" and the like.
std::string RunName(const char* Step, const char* Who, int N) {
  return std::string(Step) + '/' + Who + '/' + std::to_string(N);
}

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

void SaveOurs(benchmark::State& State, int N) {
  TGIFImage Image;
  Image.LoadFromFile(Inputs()[N].Path);
  const std::string Out = Folder() / "ours.gif";
  Timed(State, false, [&] {
    Image.SaveToFile(Out);
    return true;
  });
}

void SaveGiflib(benchmark::State& State, int N) {
  const std::string Out = Folder() / "giflib.gif";
  Timed(State, false, [&] {
    giflib_peer::GiflibEncodeFile(Inputs()[N].Frames, Side, Side, Delay, DISPOSE_DO_NOT, Out);
    return true;
  });
}

void OptimiseOurs(benchmark::State& State, int N) {
  const std::string Out = Folder() / "ours.gif";
  Timed(State, false, [&] {
    TGIFImage Image;
    Image.LoadFromFile(Inputs()[N].Path);
    Image.Optimize(kOptions);
    Image.MergeLocalColorMaps(false);
    Image.SaveToFile(Out);
    return true;
  });
}

// A peer program over the input file, writing its output file.
void OptimisePeer(benchmark::State& State, int N, std::vector<std::string> Args) {
  const std::string Out = Folder() / "peer.gif";
  for (std::string& Arg : Args)
    if (Arg == "IN")
      Arg = Inputs()[N].Path;
    else if (Arg == "OUT")
      Arg = Out;
  Timed(State, true, [&] { return ztest::RunProgram(Args).Status == 0; });
}

void FreeOurs(benchmark::State& State, int N) {
  TCpuTally Cpu(false);
  for (auto _ : State) {
    auto Image = std::make_unique<TGIFImage>();
    Image->LoadFromFile(Inputs()[N].Path);
    Cpu.Begin();
    Image.reset();
    Cpu.End();
  }
  Cpu.Report(State);
}

void FreeGiflib(benchmark::State& State, int N) {
  TCpuTally Cpu(false);
  for (auto _ : State) {
    int Error = 0;
    GifFileType* Gif = DGifOpenFileName(Inputs()[N].Path.c_str(), &Error);
    Check(Gif != nullptr && DGifSlurp(Gif) == GIF_OK, "read");
    Cpu.Begin();
    DGifCloseFile(Gif, &Error);
    Cpu.End();
  }
  Cpu.Report(State);
}

class TScaleReporter : public TCounterReporter {
 public:
  TScaleReporter() : TCounterReporter("cpu_s") {}
  void Finalize() override {
    ConsoleReporter::Finalize();
    struct TRow {
      const char* Step;
      const char* Peer;
    };
    static const TRow Rows[] = {{"save", "giflib"},
                                {"optimise", "gifsicle-O2"},
                                {"optimise", "imagemagick"},
                                {"free", "giflib"}};
    std::printf("\n%-9s %-12s %7s %12s %12s %9s %10s\n", "step", "peer", "frames", "zandrel s",
                "peer s", "vs peer", "vs 1,000");
    for (const TRow& Row : Rows)
      for (int N : Counts) {
        const double Ours = Seconds(RunName(Row.Step, "zandrel", N));
        const double Theirs = Seconds(RunName(Row.Step, Row.Peer, N));
        const double First = Seconds(RunName(Row.Step, "zandrel", Counts[0]));
        if (Ours <= 0) continue;
        std::printf("%-9s %-12s %7d %12.4f ", Row.Step, Row.Peer, N, Ours);
        if (Theirs > 0)
          std::printf("%12.4f %8.2fx", Theirs, Ours / Theirs);
        else
          std::printf("%12s %9s", "-", "-");
        std::printf(" %9.2fx\n", First > 0 ? Ours / First : 0.0);
      }
  }

 private:
  double Seconds(const std::string& Name) const {
    auto It = FValues.find(Name);
    return It != FValues.end() ? It->second : 0;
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
  std::vector<benchmark::internal::Benchmark*> Runs;
  for (int N : Counts) {
    Runs.push_back(RegisterBenchmark(RunName("save", "zandrel", N).c_str(), SaveOurs, N));
    Runs.push_back(RegisterBenchmark(RunName("save", "giflib", N).c_str(), SaveGiflib, N));
    Runs.push_back(RegisterBenchmark(RunName("optimise", "zandrel", N).c_str(), OptimiseOurs, N));
    if (Gifsicle)
      Runs.push_back(RegisterBenchmark(RunName("optimise", "gifsicle-O2", N).c_str(), OptimisePeer,
                                       N, std::vector<std::string>{"gifsicle", "-O2", "IN", "-o",
                                                                   "OUT"}));
    if (Magick && N == Counts[0])
      Runs.push_back(RegisterBenchmark(RunName("optimise", "imagemagick", N).c_str(),
                                       OptimisePeer, N,
                                       std::vector<std::string>{"convert", "IN", "-layers",
                                                                "optimize", "OUT"}));
    Runs.push_back(RegisterBenchmark(RunName("free", "zandrel", N).c_str(), FreeOurs, N));
    Runs.push_back(RegisterBenchmark(RunName("free", "giflib", N).c_str(), FreeGiflib, N));
  }
  for (benchmark::internal::Benchmark* B : Runs)
    B->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
  TScaleReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
