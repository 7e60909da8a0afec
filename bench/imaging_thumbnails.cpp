// Thumbnails of 200 generated 1600 x 1200 pictures (JPEG files) at 100 x
// 100: the thumbnail view's synchronous load and fit of every image, beside
// ImageMagick's "mogrify -thumbnail 100x100" over the same files in one
// run, the two taken in turn in one loop. Prints each time and its ratio
// to ImageMagick's.
//
// ImageMagick runs as a child process; its time includes starting up and
// writing its thumbnails.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_pictures.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/io/pictor_io.h"
#include "imaging/view/pictor_view.h"
#include "imaging/view/thumbnail_view.h"
#include "platform/rtl/units.h"

using namespace imaging;

namespace {

constexpr int kPictures = 200;
constexpr int kWidth = 1600;
constexpr int kHeight = 1200;

// The picture files, written once.
const std::vector<std::string>& Files() {
  static const std::vector<std::string> Names = [] {
    std::vector<std::string> Result;
    TPictorIO Writer(nullptr);
    for (int i = 0; i < kPictures; ++i) {
      const bench::TPixels Px = bench::MakePicture(i % 3, kWidth, kHeight);
      TPxBitmap* B = Writer.GetPxBitmap();
      B->Allocate(kWidth, kHeight, pxpk24RGB);
      for (int y = 0; y < kHeight; ++y) {
        auto* Row = reinterpret_cast<TPxRGBTriple*>(B->GetScanline(y));
        const uint8_t* P = &Px[size_t(y) * kWidth * 3];
        for (int x = 0; x < kWidth; ++x) Row[x] = {P[3 * x + 2], P[3 * x + 1], P[3 * x]};
      }
      const std::string Name = bench::TempFolder() + "p" + std::to_string(i) + ".jpg";
      Writer.SaveToFileJPEG(Name);
      Result.push_back(Name);
    }
    return Result;
  }();
  return Names;
}

// The thumbnail view's load and fit of every picture beside ImageMagick's
// thumbnails of the same files, in turn; no copy run (its time includes
// starting up and writing its thumbnails).
void Thumbnails(benchmark::State& State) {
  InitializeUnit(ImagingViewUnit());
  const auto& Names = Files();
  // One picture at a time, as the view loads them: "convert" would hold
  // all 200 decoded pictures at once and hit ImageMagick's memory limits.
  const std::string Out = bench::TempFolder() + "thumbs";
  std::filesystem::create_directories(Out);
  std::string Mogrify = bench::ConvertProgram();
  if (!Mogrify.empty()) Mogrify.replace(Mogrify.rfind('/') + 1, std::string::npos, "mogrify");
  std::vector<std::string> Args = {Mogrify, "-path", Out, "-format", "ppm", "-thumbnail",
                                   "100x100"};
  for (const std::string& Name : Names) Args.push_back(Name);
  bench::TimeBesideMagick(State, {[&] {
                                    TPictorMView View(nullptr);
                                    View.StoreType = pxtThumb;
                                    View.ThreadPoolSize = 0;
                                    bool Ok = true;
                                    for (int i = 0; i < kPictures; ++i) {
                                      View.InsertImage(i);
                                      View.SetImageFileName(i, Names[size_t(i)]);
                                      Ok = View.LoadImage(i) && Ok;
                                    }
                                    benchmark::DoNotOptimize(View.GetImageWidth(kPictures - 1));
                                    return Ok;
                                  },
                                  Args,
                                  {}});
}

}  // namespace

int main(int argc, char** argv) {
  setenv("ZANDREL_BACKEND", "headless", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("Thumbnails", Thumbnails)->Unit(benchmark::kMillisecond)->MinTime(0.5);
  bench::TMagickReporter Reporter(
      std::vector<bench::TMagickReporter::TRow>{{"200 thumbnails of 1600x1200", "Thumbnails"}});
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
