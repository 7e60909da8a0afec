// Palette quantisers of the image library on three generated photo-like
// pictures at 640 x 480 and 1920 x 1080: TPxQuantizer as the library uses
// it (a trained palette refined, nearest entries), and the neural-net and
// the variance-based quantiser alone, at 256, 64 and 16 colours (palette
// plus the index of every pixel), beside the GIF library's octree (nearest colour)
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
#include "gif/gif_reduce.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_quantizer.h"
#include "imaging/core/px_trained_quantizers.h"

namespace {

using namespace bench;
using namespace imaging;

struct TSize {
  int Width, Height;
  const char* Name;
};
constexpr TSize Sizes[] = {{640, 480, "640"}, {1920, 1080, "1920"}};

const TPixels& Picture(int Size, int Kind) {
  static std::map<int, TPixels> Pictures;
  auto& Px = Pictures[Size * 3 + Kind];
  if (Px.empty()) Px = MakePicture(Kind, Sizes[Size].Width, Sizes[Size].Height);
  return Px;
}

std::string Key(int Size, int Kind) {
  return std::string(PictureNames[Kind]) + "-" + Sizes[Size].Name;
}

void LoadPxBitmap(TPxBitmap& Bitmap, const TPixels& Px, int Width, int Height) {
  Bitmap.Allocate(Width, Height, pxpk24RGB);
  for (int y = 0; y < Height; ++y) {
    auto* Row = reinterpret_cast<TPxRGBTriple*>(Bitmap.GetScanline(y));
    for (int x = 0; x < Width; ++x) {
      const uint8_t* p = &Px[(size_t(y) * Width + x) * 3];
      Row[x] = TPxRGBTriple{p[2], p[1], p[0]};
    }
  }
}

// The palette and every pixel's index, as a quantised picture.
template <class TBuild>
void Quantize(benchmark::State& State, int Size, int Kind, int Colours, TBuild Build) {
  const auto [w, h, name] = Sizes[Size];
  const TPixels& Source = Picture(Size, Kind);
  TPxBitmap Bitmap;
  LoadPxBitmap(Bitmap, Source, w, h);
  std::vector<TPxRGBTriple> Palette(256);
  std::vector<uint8_t> Indexes(size_t(w) * h);
  for (auto _ : State) {
    auto Lookup = Build(Bitmap, Palette.data(), Colours);
    for (int y = 0; y < h; ++y) {
      const auto* Row = reinterpret_cast<const TPxRGBTriple*>(Bitmap.GetScanline(y));
      for (int x = 0; x < w; ++x) Indexes[size_t(y) * w + x] = uint8_t(Lookup(Row[x]));
    }
    benchmark::DoNotOptimize(Indexes.data());
  }
  TPixels Result(Source.size());
  for (size_t i = 0; i < Indexes.size(); ++i) {
    const TPxRGBTriple& c = Palette[Indexes[i]];
    Result[3 * i] = c.Red, Result[3 * i + 1] = c.Green, Result[3 * i + 2] = c.Blue;
  }
  State.counters["PSNR_dB"] = Psnr(Source, Result);
}

auto Neural = [](TPxBitmap& Bitmap, TPxRGBTriple* Palette, int Colours) {
  auto Net = std::make_shared<TNeuralNet>(&Bitmap, -1, Colours);
  Net->Learn();
  Net->Unbias();
  Net->WritePalette(Palette);
  Net->BuildIndex();
  return [Net](const TPxRGBTriple& C) { return Net->Search(C.Blue, C.Green, C.Red); };
};

auto Refined = [](TPxBitmap& Bitmap, TPxRGBTriple* Palette, int Colours) {
  auto q = std::make_shared<TPxQuantizer>(&Bitmap, Palette, Colours, -1, 0);
  return [q](const TPxRGBTriple& C) { return q->ColorIndex(C); };
};

auto Variance = [](TPxBitmap& Bitmap, TPxRGBTriple* Palette, int Colours) {
  auto q = std::make_shared<TVarianceQuantizer>(&Bitmap, Palette, Colours);
  return [q](const TPxRGBTriple& C) { return q->ColorIndex(C); };
};

void Octree(benchmark::State& State, int Size, int Kind, int Bits) {
  const auto [w, h, name] = Sizes[Size];
  TBitmap Source;
  LoadBitmap(Source, Picture(Size, Kind), w, h);
  std::unique_ptr<TBitmap> Result;
  for (auto _ : State) {
    Result = gif::ReduceBitmapColors(&Source, gif::crOctree, gif::dtNearest, Bits, nullptr);
    benchmark::DoNotOptimize(Result.get());
  }
  State.counters["PSNR_dB"] = Psnr(Picture(Size, Kind), Colours(*Result));
}

void Magick(benchmark::State& State, int Size, int Kind, int Colours) {
  if (ConvertProgram().empty() || TempFolder().empty()) {
    State.SkipWithError("ImageMagick not installed");
    for (auto _ : State) {
    }
    return;
  }
  const auto [w, h, name] = Sizes[Size];
  const std::string In = TempFolder() + Key(Size, Kind) + ".ppm";
  WritePpm(In, Picture(Size, Kind), w, h);
  MagickReduce(State, In, Picture(Size, Kind), w, h, Colours, false);
  std::remove(In.c_str());
}

constexpr int Counts[] = {256, 64, 16};

void RegisterAll() {
  for (int s = 0; s < 2; ++s)
    for (int k = 0; k < 3; ++k) {
      const std::string CaseKey = Key(s, k);
      auto Add = [&](const std::string& Name, auto Run) {
        benchmark::RegisterBenchmark((Name + "/" + CaseKey).c_str(), Run)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(0.2);
      };
      Add("magick/copy", [=](benchmark::State& S) { Magick(S, s, k, 0); });
      for (int n : Counts) {
        const std::string c = std::to_string(n);
        Add("refined/" + c, [=](benchmark::State& S) { Quantize(S, s, k, n, Refined); });
        Add("neural/" + c, [=](benchmark::State& S) { Quantize(S, s, k, n, Neural); });
        Add("variance/" + c, [=](benchmark::State& S) { Quantize(S, s, k, n, Variance); });
        Add("octree/" + c, [=](benchmark::State& S) { Octree(S, s, k, n == 256 ? 8 : n == 64 ? 6 : 4); });
        Add("magick/" + c, [=](benchmark::State& S) { Magick(S, s, k, n); });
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
        const std::string CaseKey = Key(s, k);
        const auto Copy = FResults.find("magick/copy/" + CaseKey);
        for (int n : Counts) {
          const std::string c = std::to_string(n);
          const auto Peer = FResults.find("magick/" + c + "/" + CaseKey);
          for (const char* Method : {"refined", "neural", "variance", "octree"}) {
            const auto Ours = FResults.find(std::string(Method) + "/" + c + "/" + CaseKey);
            if (Ours == FResults.end()) continue;
            if (Peer == FResults.end()) {
              std::printf("%-12s %6d %-9s %9.2f %8.2f | (no ImageMagick)\n", CaseKey.c_str(), n,
                          Method, Ours->second.Ms, Ours->second.Psnr);
              continue;
            }
            const double Net = Copy != FResults.end()
                                   ? std::max(Peer->second.Ms - Copy->second.Ms, 0.0)
                                   : Peer->second.Ms;
            std::printf("%-12s %6d %-9s %9.2f %8.2f | %9.2f %9.2f %8.2f | %9.2fx %+9.2f\n",
                        CaseKey.c_str(), n, Method, Ours->second.Ms, Ours->second.Psnr,
                        Peer->second.Ms, Net, Peer->second.Psnr, Ours->second.Ms / Peer->second.Ms,
                        Ours->second.Psnr - Peer->second.Psnr);
          }
        }
      }
    std::printf("time ratio: ours / ImageMagick's whole run; PSNR diff: ours - ImageMagick's.\n");
  }
};

}  // namespace

int main(int argc, char** argv) {
  TCompareReporter Reporter;
  return RunPeerBenchmarks(argc, argv, RegisterAll, Reporter);
}
