// Bilinear and bicubic resampling of the image library (the triangle and
// Catmull-Rom kernels of ResampleBitmap) on a generated 4000 x 3000 picture down to
// 800 x 600 and an 800 x 600 picture up to 4000 x 3000, beside
// ImageMagick's "convert -filter Triangle|Catrom -resize WxH!" in the same
// run. Prints each time and a table of ratios to ImageMagick.
//
// ImageMagick runs as a child process, so its time includes starting up
// and reading and writing PPM files; "net ms" leaves out a plain copy run
// of the same input.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "bench/bench_pictures.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_resample.h"

namespace {

using namespace bench;
using namespace imaging;

struct TCase {
  const char* Name;
  int FromWidth, FromHeight, ToWidth, ToHeight;
};
constexpr TCase Cases[] = {{"down", 4000, 3000, 800, 600}, {"up", 800, 600, 4000, 3000}};
struct TFilter {
  const char* Name;
  TResampleFilter Filter;
  const char* Peer;
};
constexpr TFilter FilterList[] = {{"bilinear", rfBilinear, "Triangle"}, {"bicubic", rfBicubic, "Catrom"}};

const TPixels& Picture(const TCase& c) {
  static std::map<int, TPixels> Pictures;
  TPixels& Px = Pictures[c.FromWidth];
  if (Px.empty()) Px = MakePicture(2, c.FromWidth, c.FromHeight);
  return Px;
}

// The picture written once as PPM for ImageMagick.
std::string PictureFile(const TCase& c) {
  const std::string Name = TempFolder() + "in-" + c.Name + ".ppm";
  static std::map<std::string, bool> Written;
  if (!Written[Name]) WritePpm(Name, Picture(c), c.FromWidth, c.FromHeight), Written[Name] = true;
  return Name;
}

void Ours(benchmark::State& State, const TCase& c, const TFilter& f) {
  const TPixels& Px = Picture(c);
  TPxBitmap Source, Dest;
  Source.Allocate(c.FromWidth, c.FromHeight, pxpk24RGB);
  for (int y = 0; y < c.FromHeight; ++y) {
    auto* Row = reinterpret_cast<TPxRGBTriple*>(Source.GetScanline(y));
    for (int x = 0; x < c.FromWidth; ++x) {
      const uint8_t* p = &Px[(size_t(y) * c.FromWidth + x) * 3];
      Row[x] = TPxRGBTriple{p[2], p[1], p[0]};
    }
  }
  Dest.Allocate(c.ToWidth, c.ToHeight, pxpk24RGB);
  for (auto _ : State) {
    ResampleBitmap(&Source, &Dest, f.Filter);
    benchmark::DoNotOptimize(Dest.GetScanline(0));
  }
}

void Magick(benchmark::State& State, const TCase& c, const TFilter* f) {
  const std::string In = PictureFile(c), Out = TempFolder() + "out.ppm";
  std::vector<std::string> Args = {ConvertProgram(), In};
  if (f) {
    Args.insert(Args.end(), {"-filter", f->Peer, "-resize",
                             std::to_string(c.ToWidth) + "x" + std::to_string(c.ToHeight) + "!"});
  }
  Args.push_back(Out);
  bool Ok = true;
  for (auto _ : State) Ok = RunProgram(Args) && Ok;
  if (!Ok) State.SkipWithError("convert failed");
}

void RegisterAll() {
  for (const TCase& c : Cases) {
    for (const TFilter& f : FilterList) {
      benchmark::RegisterBenchmark((std::string(f.Name) + "/" + c.Name).c_str(),
                                   [&](benchmark::State& s) { Ours(s, c, f); })
          ->Unit(benchmark::kMillisecond);
      if (!ConvertProgram().empty())
        benchmark::RegisterBenchmark((std::string("magick/") + f.Name + "/" + c.Name).c_str(),
                                     [&](benchmark::State& s) { Magick(s, c, &f); })
            ->Unit(benchmark::kMillisecond);
    }
    if (!ConvertProgram().empty())
      benchmark::RegisterBenchmark((std::string("magick/copy/") + c.Name).c_str(),
                                   [&](benchmark::State& s) { Magick(s, c, nullptr); })
          ->Unit(benchmark::kMillisecond);
  }
}

class TReporter : public TPsnrReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-16s %9s | %9s %9s | %10s %10s\n", "case", "ms", "magick ms", "net ms",
                "time ratio", "net ratio");
    for (const TCase& c : Cases)
      for (const TFilter& f : FilterList) {
        const std::string Key = std::string(f.Name) + "/" + c.Name;
        const auto Ours = FResults.find(Key);
        const auto Peer = FResults.find("magick/" + Key);
        const auto Copy = FResults.find(std::string("magick/copy/") + c.Name);
        if (Ours == FResults.end()) continue;
        if (Peer == FResults.end()) {
          std::printf("%-16s %9.1f | (no ImageMagick)\n", Key.c_str(), Ours->second.Ms);
          continue;
        }
        const double Net = Copy != FResults.end() ? std::max(Peer->second.Ms - Copy->second.Ms, 1e-3)
                                                  : Peer->second.Ms;
        std::printf("%-16s %9.1f | %9.1f %9.1f | %9.2fx %9.2fx\n", Key.c_str(), Ours->second.Ms,
                    Peer->second.Ms, Net, Ours->second.Ms / Peer->second.Ms, Ours->second.Ms / Net);
      }
    std::printf("ratio: our time / ImageMagick's (whole run; net of its plain copy run).\n");
  }
};

}  // namespace

int main(int argc, char** argv) {
  TReporter Reporter;
  return RunPeerBenchmarks(argc, argv, RegisterAll, Reporter);
}
