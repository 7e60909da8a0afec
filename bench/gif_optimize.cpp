// The animation optimiser beside gifsicle's, in one run: frames masked
// where they repeat the screen, trimmed to what changes, hidden blocks
// stripped and the colour maps merged, on two animations written plainly
// by the library first:
//   drifting: 200 frames of 640 x 480 that all differ everywhere;
//   screen:   a screen recording, 120 frames of 640 x 480 whose pixels
//             mostly stay, with a moving pointer, typed text and a bar.
// and a held set that every output must not grow: sprites on a photo of
// 255 colours in a full map, repeated 256-colour frames, a fade, and the
// screen recording and the sprites as gifsicle -O2 left them.
// Printed at the end: the file sizes beside gifsicle -O2 and -O3 of the
// same input file, the held set's totals, and the time of optimising and
// saving as a ratio to gifsicle's run of -O2 (which reads and writes a
// file).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/gif_bytes.h"
#include "gif/gif_image.h"
#include "platform/rtl/streams.h"
#include "testing/gif_animations.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

namespace {

using namespace gif;
using Bytes = std::vector<uint8_t>;

constexpr TOptimizeOptions kOptions = opMaskUnchanged | opTrim | opStripHidden;

using gif_bytes::Load;
using gif_bytes::Save;

Bytes Optimised(const Bytes& Plain) {
  TGIFImage Image;
  Load(Image, Plain);
  Image.Optimize(kOptions);
  Image.MergeLocalColorMaps();
  return Save(Image);
}

struct TInput {
  const char* Name;
  Bytes Plain;
  std::string Path;  // the plain file, for gifsicle
  std::map<std::string, int64_t> Sizes;
};

std::vector<TInput>& Inputs() {
  static std::vector<TInput> I;
  return I;
}

ztest::TTempFolder& Folder() {
  static ztest::TTempFolder F;
  return F;
}

// gifsicle's output for the file, -1 when it cannot run.
int64_t GifsicleSize(const std::string& Path, const char* Level) {
  const ztest::TRun Run = ztest::RunProgram({"gifsicle", Level, Path});
  return Run.Status == 0 ? int64_t(Run.Output.size()) : -1;
}

void Prepare() {
  {
    TGIFImage Image;
    ztest::BuildAnimationDocument(Image, ztest::MakeDriftingAnimation(640, 480, 200), 640, 480, 4,
                                  dpKeep);
    Inputs().push_back({"drifting", Save(Image), "", {}});
  }
  {
    TGIFImage Image;
    ztest::BuildScreenRecording(Image, 640, 480, 120);
    Inputs().push_back({"screen", Save(Image), "", {}});
  }
  // The held set: every output no larger than its input, and all of them
  // together no larger than gifsicle -O2's.
  auto Plain = [](const char* Name, const ztest::TAnimation& A, int Width, int Height) {
    TGIFImage Image;
    ztest::BuildAnimationDocument(Image, A, Width, Height, 8, dpKeep);
    Inputs().push_back({Name, Save(Image), "", {}});
  };
  Plain("sprites", ztest::MakeSpritesOnPhoto(320, 240, 20), 320, 240);
  Plain("repeated", ztest::MakeRepeatedFrames(200, 150, 8), 200, 150);
  Plain("fade", ztest::MakeFade(240, 160, 12), 240, 160);
  // Files gifsicle optimised already.
  for (const char* Source : {"screen", "sprites"}) {
    const std::string Path = Folder() / (std::string(Source) + "-source.gif");
    for (const TInput& I : Inputs())
      if (std::string(I.Name) == Source)
        std::ofstream(Path, std::ios::binary)
            .write(reinterpret_cast<const char*>(I.Plain.data()), std::streamsize(I.Plain.size()));
    const ztest::TRun Run = ztest::RunProgram({"gifsicle", "-O2", Path});
    if (Run.Status == 0)
      Inputs().push_back({std::string(Source) == "screen" ? "screen-O2" : "sprites-O2",
                          Bytes(Run.Output.begin(), Run.Output.end()), "", {}});
  }
  for (TInput& I : Inputs()) {
    I.Path = Folder() / (std::string(I.Name) + ".gif");
    std::ofstream(I.Path, std::ios::binary)
        .write(reinterpret_cast<const char*>(I.Plain.data()), std::streamsize(I.Plain.size()));
    I.Sizes["1 plain"] = int64_t(I.Plain.size());
    I.Sizes["2 zandrel optimised"] = int64_t(Optimised(I.Plain).size());
    I.Sizes["3 gifsicle -O2"] = GifsicleSize(I.Path, "-O2");
    I.Sizes["4 gifsicle -O3"] = GifsicleSize(I.Path, "-O3");
  }
}

// Reading is left out: the document is loaded before the clock runs.
void OptimiseOurs(benchmark::State& State, const TInput* I) {
  for (auto _ : State) {
    State.PauseTiming();
    TGIFImage Image;
    Load(Image, I->Plain);
    State.ResumeTiming();
    Image.Optimize(kOptions);
    Image.MergeLocalColorMaps();
    benchmark::DoNotOptimize(Save(Image).size());
  }
}

void OptimiseGifsicle(benchmark::State& State, const TInput* I) {
  for (auto _ : State) benchmark::DoNotOptimize(GifsicleSize(I->Path, "-O2"));
}

class TSizeReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& r : Runs) {
      if (r.run_type == Run::RT_Aggregate) continue;
      std::vector<double>& All = FAllTimes[r.run_name.function_name];
      All.push_back(r.GetAdjustedRealTime());
      FTimes[r.run_name.function_name] = MedianOf(All);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    int64_t Totals[3] = {0, 0, 0};
    for (const TInput& I : Inputs()) {
      if (std::string(I.Name) == "drifting" || std::string(I.Name) == "screen") continue;
      Totals[0] += I.Sizes.at("1 plain");
      Totals[1] += I.Sizes.at("2 zandrel optimised");
      Totals[2] += I.Sizes.at("3 gifsicle -O2");
    }
    std::printf("\nheld set: input %lld, zandrel %lld, gifsicle -O2 %lld (%.3fx)\n",
                static_cast<long long>(Totals[0]), static_cast<long long>(Totals[1]),
                static_cast<long long>(Totals[2]),
                Totals[2] > 0 ? double(Totals[1]) / double(Totals[2]) : 0.0);
    std::printf("\n%-10s %-22s %12s %12s\n", "animation", "file", "bytes", "vs -O2");
    for (const TInput& I : Inputs()) {
      const double O2 = double(I.Sizes.at("3 gifsicle -O2"));
      for (const auto& [Name, Size] : I.Sizes) {
        if (Size < 0 || O2 <= 0)
          std::printf("%-10s %-22s %12s\n", I.Name, Name.c_str() + 2, "(no gifsicle)");
        else
          std::printf("%-10s %-22s %12lld %11.3fx\n", I.Name, Name.c_str() + 2,
                      static_cast<long long>(Size), double(Size) / O2);
      }
    }
    std::printf("\n%-10s %22s\n", "animation", "time vs gifsicle -O2");
    for (const TInput& I : Inputs()) {
      const auto a = FTimes.find(std::string("optimise/zandrel/") + I.Name);
      const auto b = FTimes.find(std::string("optimise/gifsicle-O2/") + I.Name);
      if (a != FTimes.end() && b != FTimes.end() && b->second > 0)
        std::printf("%-10s %21.2fx\n", I.Name, a->second / b->second);
    }
  }

 private:
  std::map<std::string, double> FTimes;  // the median of a run's repetitions
  std::map<std::string, std::vector<double>> FAllTimes;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  try {
    Prepare();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_gif_optimize: %s\n", e.what());
    return 1;
  }
  for (const TInput& I : Inputs()) {
    benchmark::RegisterBenchmark((std::string("optimise/zandrel/") + I.Name).c_str(),
                                 OptimiseOurs, &I)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((std::string("optimise/gifsicle-O2/") + I.Name).c_str(),
                                 OptimiseGifsicle, &I)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  TSizeReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
