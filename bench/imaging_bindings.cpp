// Decoding a 2000 x 1500 photo-like image through the image library's
// bindings (JPEG, PNG, JPEG 2000) against the same library driven directly
// into a plain buffer, the least a decoder can cost, the two taken in turn
// in one loop. Prints each speed in pixels per second and its ratio to the
// direct decode of its format; JPEG 2000, with no direct decode beside it,
// prints its time alone.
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

// One decode of the format through the image library's binding.
bool DecodeThrough(TMemoryStream& S, int Format) {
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
  benchmark::DoNotOptimize(Out.GetScanline(0));
  return !Abort && Out.GetWidth() == Width;
}

// One decode of the JPEG file by libjpeg itself into a plain buffer.
void DecodeDirectJpeg(std::vector<Byte>& Buffer) {
  const std::string& File = Encoded(0);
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

// One decode of the PNG file by libpng itself into a plain buffer.
void DecodeDirectPng(std::vector<Byte>& Buffer) {
  const std::string& File = Encoded(1);
  png_image Image{};
  Image.version = PNG_IMAGE_VERSION;
  png_image_begin_read_from_memory(&Image, File.data(), File.size());
  Image.format = PNG_FORMAT_BGR;
  png_image_finish_read(&Image, nullptr, Buffer.data(), 0, nullptr);
  benchmark::DoNotOptimize(Buffer.data());
}

// The binding's decode beside the format's library driven directly, in
// turn; JPEG 2000 alone, with no direct decode to set beside it.
void Binding(benchmark::State& State, int Format) {
  TMemoryStream S;
  S.Write(Encoded(Format).data(), int32_t(Encoded(Format).size()));
  std::vector<Byte> Buffer(size_t(Pixels) * 3);
  if (Format == 2) {
    for (auto _ : State)
      if (!DecodeThrough(S, Format)) return State.SkipWithError("decode failed");
    return;
  }
  TimeInTurn(State, {TSideClock::Wall, [&] { return DecodeThrough(S, Format); }},
             {TSideClock::Wall, [&] {
                if (Format == 0) DecodeDirectJpeg(Buffer);
                if (Format == 1) DecodeDirectPng(Buffer);
                return true;
              }});
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("jpeg", Binding, 0)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("png", Binding, 1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("j2000", Binding, 2)->Unit(benchmark::kMillisecond);
  // Pixels a second, the binding's against the direct decode's.
  TInTurnReporter Reporter("2000x1500 decode, binding against the library direct",
                           {{"JPEG", "jpeg", double(Pixels)}, {"PNG", "png", double(Pixels)}});
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
