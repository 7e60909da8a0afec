// Bilinear and bicubic resampling of the image library (the triangle and
// Catmull-Rom kernels of ResampleBitmap) on a generated 4000 x 3000 picture down to
// 800 x 600 and an 800 x 600 picture up to 4000 x 3000, beside
// ImageMagick's "convert -filter Triangle|Catrom -resize WxH!", the two
// taken in turn in one loop. Prints each time and a table of ratios to
// ImageMagick.
//
// ImageMagick runs as a child process, so its time includes starting up
// and reading and writing PPM files; "net ms" leaves out a plain copy run
// of the same input.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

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

// Our resampling of the picture beside ImageMagick's, in turn.
void Resample(benchmark::State& State, const TCase& c, const TFilter& f) {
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
  const std::string In = ConvertProgram().empty() ? "" : PictureFile(c);
  const std::string Out = TempFolder() + "out.ppm";
  TimeBesideMagick(State, {[&] {
                             ResampleBitmap(&Source, &Dest, f.Filter);
                             benchmark::DoNotOptimize(Dest.GetScanline(0));
                             return true;
                           },
                           {ConvertProgram(), In, "-filter", f.Peer, "-resize",
                            std::to_string(c.ToWidth) + "x" + std::to_string(c.ToHeight) + "!", Out},
                           {ConvertProgram(), In, Out}});
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<TMagickReporter::TRow> Rows;
  for (const TCase& c : Cases)
    for (const TFilter& f : FilterList) {
      const std::string Key = std::string(f.Name) + "/" + c.Name;
      benchmark::RegisterBenchmark(Key.c_str(), [&](benchmark::State& s) { Resample(s, c, f); })
          ->Unit(benchmark::kMillisecond);
      Rows.push_back({Key, Key});
    }
  TMagickReporter Reporter(Rows);
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
