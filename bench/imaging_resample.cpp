// Bilinear and bicubic resampling of the image library (the area overlay
// of ResampleBilinearBicubic) on a generated 4000 x 3000 picture down to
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
  static std::map<int, TPixels> pictures;
  TPixels& px = pictures[c.FromWidth];
  if (px.empty()) px = MakePicture(2, c.FromWidth, c.FromHeight);
  return px;
}

// The picture written once as PPM for ImageMagick.
std::string PictureFile(const TCase& c) {
  const std::string name = TempFolder() + "in-" + c.Name + ".ppm";
  static std::map<std::string, bool> written;
  if (!written[name]) WritePpm(name, Picture(c), c.FromWidth, c.FromHeight), written[name] = true;
  return name;
}

void Ours(benchmark::State& State, const TCase& c, const TFilter& f) {
  const TPixels& px = Picture(c);
  TPxBitmap source, dest;
  source.Allocate(c.FromWidth, c.FromHeight, pxpk24RGB);
  for (int y = 0; y < c.FromHeight; ++y) {
    auto* row = reinterpret_cast<TPxRGBTriple*>(source.GetScanline(y));
    for (int x = 0; x < c.FromWidth; ++x) {
      const uint8_t* p = &px[(size_t(y) * c.FromWidth + x) * 3];
      row[x] = TPxRGBTriple{p[2], p[1], p[0]};
    }
  }
  dest.Allocate(c.ToWidth, c.ToHeight, pxpk24RGB);
  for (auto _ : State) {
    ResampleBitmap(&source, &dest, f.Filter);
    benchmark::DoNotOptimize(dest.GetScanline(0));
  }
}

void Magick(benchmark::State& State, const TCase& c, const TFilter* f) {
  const std::string in = PictureFile(c), out = TempFolder() + "out.ppm";
  std::vector<std::string> args = {ConvertProgram(), in};
  if (f) {
    args.insert(args.end(), {"-filter", f->Peer, "-resize",
                             std::to_string(c.ToWidth) + "x" + std::to_string(c.ToHeight) + "!"});
  }
  args.push_back(out);
  bool ok = true;
  for (auto _ : State) ok = RunProgram(args) && ok;
  if (!ok) State.SkipWithError("convert failed");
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
        const std::string key = std::string(f.Name) + "/" + c.Name;
        const auto ours = FResults.find(key);
        const auto peer = FResults.find("magick/" + key);
        const auto copy = FResults.find(std::string("magick/copy/") + c.Name);
        if (ours == FResults.end()) continue;
        if (peer == FResults.end()) {
          std::printf("%-16s %9.1f | (no ImageMagick)\n", key.c_str(), ours->second.Ms);
          continue;
        }
        const double net = copy != FResults.end() ? std::max(peer->second.Ms - copy->second.Ms, 1e-3)
                                                  : peer->second.Ms;
        std::printf("%-16s %9.1f | %9.1f %9.1f | %9.2fx %9.2fx\n", key.c_str(), ours->second.Ms,
                    peer->second.Ms, net, ours->second.Ms / peer->second.Ms, ours->second.Ms / net);
      }
    std::printf("ratio: our time / ImageMagick's (whole run; net of its plain copy run).\n");
  }
};

}  // namespace

int main(int argc, char** argv) {
  TReporter reporter;
  return RunPeerBenchmarks(argc, argv, RegisterAll, reporter);
}
