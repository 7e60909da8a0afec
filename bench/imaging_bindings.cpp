// Decoding a 2000 x 1500 photo-like image through the image library's
// bindings (JPEG, PNG, JPEG 2000) against the same library driven directly
// into a plain buffer, the least a decoder can cost. Prints each speed in
// pixels per second and its ratio to the direct decode of its format (run
// with repetitions and --benchmark_enable_random_interleaving=true for
// ratios between runs made close together).
#include <benchmark/benchmark.h>

#include <png.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/io/jpeg_codec.h"
#include "imaging/io/png_codec.h"
#include "imaging/io/j2000_codec.h"
#include "imaging/core/px_mask.h"
#include "platform/rtl/streams.h"

// After the project headers: the library defines TRUE and FALSE as macros.
#include <cstdio>
#include <jpeglib.h>

namespace {

using namespace imaging;

constexpr int Width = 2000, Height = 1500;
constexpr int64_t Pixels = int64_t(Width) * Height;

TPxBitmap& Photo() {
  static TPxBitmap Image;
  if (Image.GetWidth() == 0) {
    Image.Allocate(Width, Height, pxpk24RGB);
    for (int y = 0; y < Height; ++y) {
      Byte* Row = Image.GetScanline(y);
      for (int x = 0; x < Width; ++x) {
        Row[x * 3] = static_cast<Byte>(128 + 100 * std::sin(x * 0.01));
        Row[x * 3 + 1] = static_cast<Byte>(128 + 100 * std::cos(y * 0.013));
        Row[x * 3 + 2] = static_cast<Byte>((x ^ y) & 0xFF);
      }
    }
  }
  return Image;
}

const std::string& Encoded(int Format) {
  static std::string Files[3];
  if (Files[Format].empty()) {
    TMemoryStream S;
    TIOParamsVals Params;
    bool Abort = false;
    TPxCodecProgress Progress;
    Progress.AbortFlag = &Abort;
    if (Format == 0) WriteJPEGStream(&S, &Photo(), &Params, Progress);
    if (Format == 1) WritePNGStream(&S, &Photo(), &Params, nullptr, Progress);
    if (Format == 2) WriteJ2000Stream(&S, &Photo(), &Params, 1, Progress);
    Files[Format].assign(static_cast<const char*>(S.GetMemory()), size_t(S.GetSize()));
  }
  return Files[Format];
}

void Through(benchmark::State& State, int Format) {
  const std::string& File = Encoded(Format);
  TMemoryStream S;
  S.Write(File.data(), int32_t(File.size()));
  for (auto _ : State) {
    S.SetPosition(0);
    TPxBitmap Out;
    TIOParamsVals Params;
    bool Abort = false;
    TPxCodecProgress Progress;
    Progress.AbortFlag = &Abort;
    std::unique_ptr<TPxMask> Mask;
    if (Format == 0) ReadJPEGStream(&S, nullptr, &Out, false, false, Progress, &Params);
    if (Format == 1) ReadPNGStream(&S, &Out, &Params, false, Mask, false, Progress);
    if (Format == 2) ReadJ2000Stream(&S, &Out, &Params, false, Progress);
    if (Abort) State.SkipWithError("decode failed");
    benchmark::DoNotOptimize(Out.GetScanline(0));
  }
  State.counters["pixels_per_second"] =
      benchmark::Counter(double(State.iterations() * Pixels), benchmark::Counter::kIsRate);
}

void DirectJpeg(benchmark::State& State) {
  const std::string& File = Encoded(0);
  std::vector<Byte> Buffer(size_t(Pixels) * 3);
  for (auto _ : State) {
    jpeg_decompress_struct Info{};
    jpeg_error_mgr Err{};
    Info.err = jpeg_std_error(&Err);
    jpeg_create_decompress(&Info);
    jpeg_mem_src(&Info, reinterpret_cast<const unsigned char*>(File.data()), File.size());
    jpeg_read_header(&Info, TRUE);
    Info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&Info);
    while (Info.output_scanline < Info.output_height) {
      JSAMPROW Row = Buffer.data() + size_t(Info.output_scanline) * Width * 3;
      jpeg_read_scanlines(&Info, &Row, 1);
    }
    jpeg_finish_decompress(&Info);
    jpeg_destroy_decompress(&Info);
    benchmark::DoNotOptimize(Buffer.data());
  }
  State.counters["pixels_per_second"] =
      benchmark::Counter(double(State.iterations() * Pixels), benchmark::Counter::kIsRate);
}

void DirectPng(benchmark::State& State) {
  const std::string& File = Encoded(1);
  std::vector<Byte> Buffer(size_t(Pixels) * 3);
  for (auto _ : State) {
    png_image Image{};
    Image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&Image, File.data(), File.size());
    Image.format = PNG_FORMAT_BGR;
    png_image_finish_read(&Image, nullptr, Buffer.data(), 0, nullptr);
    benchmark::DoNotOptimize(Buffer.data());
  }
  State.counters["pixels_per_second"] =
      benchmark::Counter(double(State.iterations() * Pixels), benchmark::Counter::kIsRate);
}

void BindingJpeg(benchmark::State& State) { Through(State, 0); }
void BindingPng(benchmark::State& State) { Through(State, 1); }
void BindingJ2000(benchmark::State& State) { Through(State, 2); }

BENCHMARK(DirectJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BindingJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(DirectPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BindingPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BindingJ2000)->Unit(benchmark::kMillisecond);

// Ends with each binding's rate as a ratio to the direct decode of its
// format (BindingPng against DirectPng): the median rate, and the smallest
// and the median ratio taken repetition by repetition.
class TFormatRatios : public TCounterReporter {
 public:
  TFormatRatios() : TCounterReporter("pixels_per_second") {}
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-16s %10s %10s %10s  (vs direct)\n", "benchmark", "Mpx/s", "min", "median");
    for (const auto& [Name, Rate] : FValues) {
      if (Name.rfind("Binding", 0) != 0) {
        std::printf("%-16s %10.1f\n", Name.c_str(), Rate * 1e-6);
        continue;
      }
      const auto [Min, Median] = MinMedianRatio(Name, "Direct" + Name.substr(7));
      if (Median > 0)
        std::printf("%-16s %10.1f %9.2fx %9.2fx\n", Name.c_str(), Rate * 1e-6, Min, Median);
      else
        std::printf("%-16s %10.1f %10s\n", Name.c_str(), Rate * 1e-6, "-");
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TFormatRatios Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
