// Palette quantisers of the image library on three generated photo-like
// pictures at 640 x 480 and 1920 x 1080: the neural-net and the
// variance-based quantiser at 256, 64 and 16 colours (palette plus the
// index of every pixel), beside the GIF library's octree (nearest colour)
// and ImageMagick's "convert +dither -colors N" in the same run. Prints
// time and PSNR per run, then a table of ratios to ImageMagick.
//
// ImageMagick runs as a child process and its time includes starting up
// and the picture files; "net ms" leaves out its plain copy run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_pictures.h"
#include "gif/gif_quantizer.h"
#include "imaging/core/px_trained_quantizers.h"
#include "imaging/core/px_bitmap.h"

namespace {

using namespace bench;
using namespace imaging;

struct TSize {
  int Width, Height;
  const char* Name;
};
constexpr TSize Sizes[] = {{640, 480, "640"}, {1920, 1080, "1920"}};

const TPixels& Picture(int Size, int Kind) {
  static std::map<int, TPixels> pictures;
  auto& px = pictures[Size * 3 + Kind];
  if (px.empty()) px = MakePicture(Kind, Sizes[Size].Width, Sizes[Size].Height);
  return px;
}

std::string Key(int Size, int Kind) {
  return std::string(PictureNames[Kind]) + "-" + Sizes[Size].Name;
}

void LoadPxBitmap(TPxBitmap& Bitmap, const TPixels& Px, int Width, int Height) {
  Bitmap.Allocate(Width, Height, pxpk24RGB);
  for (int y = 0; y < Height; ++y) {
    auto* row = reinterpret_cast<TPxRGBTriple*>(Bitmap.GetScanline(y));
    for (int x = 0; x < Width; ++x) {
      const uint8_t* p = &Px[(size_t(y) * Width + x) * 3];
      row[x] = TPxRGBTriple{p[2], p[1], p[0]};
    }
  }
}

// The palette and every pixel's index, as a quantised picture.
template <class TBuild>
void Quantize(benchmark::State& State, int Size, int Kind, int Colours, TBuild Build) {
  const auto [w, h, name] = Sizes[Size];
  const TPixels& source = Picture(Size, Kind);
  TPxBitmap bitmap;
  LoadPxBitmap(bitmap, source, w, h);
  std::vector<TPxRGBTriple> palette(256);
  std::vector<uint8_t> indexes(size_t(w) * h);
  for (auto _ : State) {
    auto lookup = Build(bitmap, palette.data(), Colours);
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const TPxRGBTriple*>(bitmap.GetScanline(y));
      for (int x = 0; x < w; ++x) indexes[size_t(y) * w + x] = uint8_t(lookup(row[x]));
    }
    benchmark::DoNotOptimize(indexes.data());
  }
  TPixels result(source.size());
  for (size_t i = 0; i < indexes.size(); ++i) {
    const TPxRGBTriple& c = palette[indexes[i]];
    result[3 * i] = c.Red, result[3 * i + 1] = c.Green, result[3 * i + 2] = c.Blue;
  }
  State.counters["PSNR_dB"] = Psnr(source, result);
}

auto Neural = [](TPxBitmap& Bitmap, TPxRGBTriple* Palette, int Colours) {
  auto net = std::make_shared<TNeuralNet>(&Bitmap, -1, Colours);
  net->Learn();
  net->Unbias();
  net->WritePalette(Palette);
  net->BuildIndex();
  return [net](const TPxRGBTriple& C) { return net->Search(C.Blue, C.Green, C.Red); };
};

auto Variance = [](TPxBitmap& Bitmap, TPxRGBTriple* Palette, int Colours) {
  auto q = std::make_shared<TVarianceQuantizer>(&Bitmap, Palette, Colours);
  return [q](const TPxRGBTriple& C) { return q->ColorIndex(C); };
};

void Octree(benchmark::State& State, int Size, int Kind, int Bits) {
  const auto [w, h, name] = Sizes[Size];
  TBitmap source;
  LoadBitmap(source, Picture(Size, Kind), w, h);
  std::unique_ptr<TBitmap> result;
  for (auto _ : State) {
    result = gif::ReduceBitmapColors(&source, gif::crOctree, gif::dtNearest, Bits, nullptr);
    benchmark::DoNotOptimize(result.get());
  }
  State.counters["PSNR_dB"] = Psnr(Picture(Size, Kind), Colours(*result));
}

void Magick(benchmark::State& State, int Size, int Kind, int Colours) {
  if (ConvertProgram().empty() || TempFolder().empty()) {
    State.SkipWithError("ImageMagick not installed");
    for (auto _ : State) {
    }
    return;
  }
  const auto [w, h, name] = Sizes[Size];
  const std::string in = TempFolder() + Key(Size, Kind) + ".ppm";
  WritePpm(in, Picture(Size, Kind), w, h);
  MagickReduce(State, in, Picture(Size, Kind), w, h, Colours, false);
  std::remove(in.c_str());
}

constexpr int Counts[] = {256, 64, 16};

void RegisterAll() {
  for (int s = 0; s < 2; ++s)
    for (int k = 0; k < 3; ++k) {
      const std::string key = Key(s, k);
      auto add = [&](const std::string& Name, auto Run) {
        benchmark::RegisterBenchmark((Name + "/" + key).c_str(), Run)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.2);
      };
      add("magick/copy", [=](benchmark::State& S) { Magick(S, s, k, 0); });
      for (int n : Counts) {
        const std::string c = std::to_string(n);
        add("neural/" + c, [=](benchmark::State& S) { Quantize(S, s, k, n, Neural); });
        add("variance/" + c, [=](benchmark::State& S) { Quantize(S, s, k, n, Variance); });
        add("octree/" + c, [=](benchmark::State& S) { Octree(S, s, k, n == 256 ? 8 : n == 64 ? 6 : 4); });
        add("magick/" + c, [=](benchmark::State& S) { Magick(S, s, k, n); });
      }
    }
}

// Keeps each run's time and PSNR; prints every quantiser beside ImageMagick.
class TCompareReporter : public TPsnrReporter {
 public:
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-12s %6s %-9s %9s %8s | %9s %9s %8s | %10s %10s\n", "picture", "colors",
                "method", "ms", "PSNR", "magick ms", "net ms", "PSNR", "time ratio", "PSNR diff");
    for (int s = 0; s < 2; ++s)
      for (int k = 0; k < 3; ++k) {
        const std::string key = Key(s, k);
        const auto copy = FResults.find("magick/copy/" + key);
        for (int n : Counts) {
          const std::string c = std::to_string(n);
          const auto peer = FResults.find("magick/" + c + "/" + key);
          for (const char* method : {"neural", "variance", "octree"}) {
            const auto ours = FResults.find(std::string(method) + "/" + c + "/" + key);
            if (ours == FResults.end()) continue;
            if (peer == FResults.end()) {
              std::printf("%-12s %6d %-9s %9.2f %8.2f | (no ImageMagick)\n", key.c_str(), n,
                          method, ours->second.Ms, ours->second.Psnr);
              continue;
            }
            const double net = copy != FResults.end()
                                   ? std::max(peer->second.Ms - copy->second.Ms, 0.0)
                                   : peer->second.Ms;
            std::printf("%-12s %6d %-9s %9.2f %8.2f | %9.2f %9.2f %8.2f | %9.2fx %+9.2f\n",
                        key.c_str(), n, method, ours->second.Ms, ours->second.Psnr,
                        peer->second.Ms, net, peer->second.Psnr, ours->second.Ms / peer->second.Ms,
                        ours->second.Psnr - peer->second.Psnr);
          }
        }
      }
    std::printf("time ratio: ours / ImageMagick's whole run; PSNR diff: ours - ImageMagick's.\n");
  }
};

}  // namespace

int main(int argc, char** argv) {
  TCompareReporter reporter;
  return RunPeerBenchmarks(argc, argv, RegisterAll, reporter);
}
