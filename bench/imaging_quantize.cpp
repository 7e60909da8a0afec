// Palette quantisers of the image library on three generated photo-like
// pictures at 640 x 480 and 1920 x 1080: TPxQuantizer as the library uses
// it (a trained palette refined, nearest entries), and the neural-net and
// the variance-based quantiser alone, at 256, 64 and 16 colours (palette
// plus the index of every pixel), and the GIF library's octree (nearest
// colour), each beside ImageMagick's "convert +dither -colors N", the two
// taken in turn in one loop. Prints time and PSNR per run, then a table of
// ratios to ImageMagick.
//
// ImageMagick runs as a child process and its time includes starting up
// and the picture files; "net ms" leaves out its plain copy run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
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

// The picture written once as PPM for ImageMagick.
std::string PictureFile(int Size, int Kind) {
  const std::string Name = TempFolder() + Key(Size, Kind) + ".ppm";
  static std::map<std::string, bool> Written;
  if (!Written[Name]) {
    WritePpm(Name, Picture(Size, Kind), Sizes[Size].Width, Sizes[Size].Height);
    Written[Name] = true;
  }
  return Name;
}

// Step makes the quantised picture into Result; it is timed beside
// ImageMagick's "convert +dither -colors N" of the same picture, in turn,
// and both results' PSNR is kept.
void BesideMagick(benchmark::State& State, int Size, int Kind, int Colours,
                  const std::function<void(TPixels& Result)>& Step) {
  const auto [w, h, name] = Sizes[Size];
  const TPixels& Source = Picture(Size, Kind);
  const std::string In = ConvertProgram().empty() ? "" : PictureFile(Size, Kind);
  const std::string Out = TempFolder() + "out.ppm";
  TPixels Result(Source.size()), Theirs;
  TimeBesideMagick(State,
                   {[&] {
                      Step(Result);
                      return true;
                    },
                    {ConvertProgram(), In, "+dither", "-colors", std::to_string(Colours), Out},
                    {ConvertProgram(), In, Out},
                    [&] { return ReadPpm(Out, Theirs, w, h); }});
  if (Theirs.empty()) return;
  State.counters["PSNR_dB"] = Psnr(Source, Result);
  State.counters["peer_PSNR_dB"] = Psnr(Source, Theirs);
}

// The palette and every pixel's index, as a quantised picture.
template <class TBuild>
void Quantize(benchmark::State& State, int Size, int Kind, int Colours, TBuild Build) {
  const auto [w, h, name] = Sizes[Size];
  TPxBitmap Bitmap;
  LoadPxBitmap(Bitmap, Picture(Size, Kind), w, h);
  std::vector<TPxRGBTriple> Palette(256);
  std::vector<uint8_t> Indexes(size_t(w) * h);
  BesideMagick(State, Size, Kind, Colours, [&](TPixels& Result) {
    auto Lookup = Build(Bitmap, Palette.data(), Colours);
    for (int y = 0; y < h; ++y) {
      const auto* Row = reinterpret_cast<const TPxRGBTriple*>(Bitmap.GetScanline(y));
      for (int x = 0; x < w; ++x) Indexes[size_t(y) * w + x] = uint8_t(Lookup(Row[x]));
    }
    for (size_t i = 0; i < Indexes.size(); ++i) {
      const TPxRGBTriple& c = Palette[Indexes[i]];
      Result[3 * i] = c.Red, Result[3 * i + 1] = c.Green, Result[3 * i + 2] = c.Blue;
    }
  });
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

void Octree(benchmark::State& State, int Size, int Kind, int Colours) {
  const auto [w, h, name] = Sizes[Size];
  TBitmap Source;
  LoadBitmap(Source, Picture(Size, Kind), w, h);
  const int Bits = Colours == 256 ? 8 : Colours == 64 ? 6 : 4;
  BesideMagick(State, Size, Kind, Colours, [&](TPixels& Result) {
    std::unique_ptr<TBitmap> Reduced =
        gif::ReduceBitmapColors(&Source, gif::crOctree, gif::dtNearest, Bits, nullptr);
    Result = bench::Colours(*Reduced);
  });
}

constexpr int Counts[] = {256, 64, 16};
constexpr const char* Methods[] = {"refined", "neural", "variance", "octree"};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::vector<TMagickReporter::TRow> Rows;
  for (int s = 0; s < 2; ++s)
    for (int k = 0; k < 3; ++k)
      for (int n : Counts)
        for (const char* Method : Methods) {
          const std::string Name =
              std::string(Method) + "/" + std::to_string(n) + "/" + Key(s, k);
          const std::string M = Method;
          auto Run = [=](benchmark::State& S) {
            if (M == "refined") Quantize(S, s, k, n, Refined);
            if (M == "neural") Quantize(S, s, k, n, Neural);
            if (M == "variance") Quantize(S, s, k, n, Variance);
            if (M == "octree") Octree(S, s, k, n);
          };
          benchmark::RegisterBenchmark(Name.c_str(), Run)->Unit(benchmark::kMillisecond)->MinTime(0.2);
          Rows.push_back({Name, Name});
        }
  TMagickReporter Reporter(Rows);
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
