// Colour reduction of three generated photo-like 640 x 480 pictures with
// every reduction method (nearest colour and Floyd-Steinberg; the octree at
// 256, 64 and 16 colours), side by side with ImageMagick's
// "convert -colors N" on the same pictures in the same run (dithered by
// default and with +dither). Prints time and PSNR per run, then a table of
// our octree against ImageMagick at each colour count.
//
// ImageMagick runs as a child process (an argument vector, no shell) and
// its time includes starting up and the picture files; the "copy" run
// ("convert in.ppm out.ppm") shows that share. Without ImageMagick its runs
// are skipped.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_pictures.h"
#include "gif/gif_reduce.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

namespace {

using namespace gif;
using namespace bench;

constexpr int Width = 640, Height = 480;

const std::vector<TPixels>& Pictures() {
  static const std::vector<TPixels> Pictures = {MakePicture(0, Width, Height),
                                                MakePicture(1, Width, Height),
                                                MakePicture(2, Width, Height)};
  return Pictures;
}

void Reduce(benchmark::State& State, int Picture, TReductionMethod Method, TDitherMethod Dither,
            int Bits) {
  TBitmap Source;
  LoadBitmap(Source, Pictures()[size_t(Picture)], Width, Height);
  std::unique_ptr<TBitmap> Result;
  for (auto _ : State) {
    Result = ReduceBitmapColors(&Source, Method, Dither, Bits, nullptr);
    benchmark::DoNotOptimize(Result.get());
  }
  State.counters["PSNR_dB"] = Psnr(Pictures()[size_t(Picture)], Colours(*Result));
}

// --- ImageMagick -------------------------------------------------------------

std::string InputFile(int Picture) {
  const std::string Name = TempFolder() + PictureNames[Picture] + ".ppm";
  static std::map<int, bool> Written;
  if (!Written[Picture]) {
    WritePpm(Name, Pictures()[size_t(Picture)], Width, Height);
    Written[Picture] = true;
  }
  return Name;
}

void Magick(benchmark::State& State, int Picture, int Colours, bool Dither) {
  if (ConvertProgram().empty() || TempFolder().empty()) {
    State.SkipWithError("ImageMagick not installed");
    for (auto _ : State) {
    }
    return;
  }
  MagickReduce(State, InputFile(Picture), Pictures()[size_t(Picture)], Width, Height, Colours,
               Dither);
}

struct TMethod {
  const char* Name;
  TReductionMethod Method;
  int Bits;
};
const TMethod Methods[] = {
    {"Windows20", crWindows20, 8},     {"Halftone", crWindowsHalftone, 8},
    {"WindowsGray", crWindowsGray, 8}, {"Monochrome", crMonochrome, 8},
    {"GrayScale", crGrayScale, 8},     {"WebCube", crWebCube, 8},
    {"Octree256", crOctree, 8},        {"Octree64", crOctree, 6},
    {"Octree16", crOctree, 4},         {"BitmapOptimized", crBitmapOptimized, 8},
};
const char* const DitherNames[] = {"Nearest",           "FloydSteinberg", "Stucki", "Sierra",
                                   "JarvisJudiceNinke", "StevensonArce",  "Burkes"};

void RegisterAll() {
  for (int p = 0; p < 3; ++p) {
    const std::string Pic = PictureNames[p];
    for (const TMethod& m : Methods)
      for (TDitherMethod d : {dtNearest, dtFloydSteinberg}) {
        benchmark::RegisterBenchmark(
            ("ours/" + Pic + "/" + m.Name + "/" + DitherNames[d]).c_str(),
            [=](benchmark::State& s) { Reduce(s, p, m.Method, d, m.Bits); })
            ->Unit(benchmark::kMillisecond);
      }
    // The other ditherers at 256 octree colours.
    for (TDitherMethod d : {dtStucki, dtSierra, dtJarvisJudiceNinke, dtStevensonArce, dtBurkes})
      benchmark::RegisterBenchmark(("ours/" + Pic + "/Octree256/" + DitherNames[d]).c_str(),
                                   [=](benchmark::State& s) { Reduce(s, p, crOctree, d, 8); })
          ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("magick/" + Pic + "/copy").c_str(), [=](benchmark::State& s) {
      Magick(s, p, 0, false);
    })->Unit(benchmark::kMillisecond);
    for (int n : {256, 64, 16})
      for (bool Dither : {false, true})
        benchmark::RegisterBenchmark(
            ("magick/" + Pic + "/" + std::to_string(n) + (Dither ? "/dither" : "/plain")).c_str(),
            [=](benchmark::State& s) { Magick(s, p, n, Dither); })
            ->Unit(benchmark::kMillisecond);
  }
}

// Keeps each run's time and PSNR and prints our octree beside ImageMagick.
class TCompareReporter : public TPsnrReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-8s %6s %-15s %9s %8s | %-7s %9s %8s %9s | %10s\n", "picture", "colors", "ours",
                "ms", "PSNR", "magick", "ms", "PSNR", "net ms", "time ratio");
    for (const char* Pic : PictureNames) {
      const std::string p = Pic;
      const auto Copy = FResults.find("magick/" + p + "/copy");
      for (int n : {256, 64, 16})
        for (bool Dither : {false, true}) {
          const std::string Ours = "ours/" + p + "/Octree" + std::to_string(n) + "/" +
                                   (Dither ? "FloydSteinberg" : "Nearest");
          const std::string Theirs =
              "magick/" + p + "/" + std::to_string(n) + (Dither ? "/dither" : "/plain");
          auto a = FResults.find(Ours), b = FResults.find(Theirs);
          if (a == FResults.end()) continue;
          if (b == FResults.end()) {
            std::printf("%-8s %6d %-15s %9.2f %8.2f | (no ImageMagick)\n", Pic, n,
                        Dither ? "octree+FS" : "octree", a->second.Ms, a->second.Psnr);
            continue;
          }
          const double Net =
              Copy != FResults.end() ? std::max(b->second.Ms - Copy->second.Ms, 0.0) : b->second.Ms;
          std::printf("%-8s %6d %-15s %9.2f %8.2f | %-7s %9.2f %8.2f %9.2f | %9.2fx\n", Pic, n,
                      Dither ? "octree+FS" : "octree", a->second.Ms, a->second.Psnr,
                      Dither ? "dither" : "+dither", b->second.Ms, b->second.Psnr, Net,
                      a->second.Ms / b->second.Ms);
        }
    }
    std::printf("time ratio: ours / ImageMagick's whole run; net ms leaves out its copy run.\n");
  }
};

}  // namespace

int main(int argc, char** argv) {
  TCompareReporter Reporter;
  return RunPeerBenchmarks(argc, argv, RegisterAll, Reporter);
}
