// LZW decoding and encoding of one 1024 x 768 frame of 256 colours, and
// the run encoder on the same frame. Throughput counts raster bytes (one
// per pixel); the encoded size is printed beside it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

#include "gif/gif_image.h"
#include "gif/gif_subimage.h"
#include "platform/rtl/streams.h"

namespace {

using namespace gif;

constexpr int Width = 1024, Height = 768;

enum TContent { ctPicture, ctNoise };

// A picture-like frame: smooth shading with a little dither noise; or pure
// noise, the worst case for LZW.
struct TFrame {
  TGIFImage Image;
  TGIFSubImage* Frame;
  explicit TFrame(TContent Content) {
    for (int i = 0; i < 256; ++i) Image.GetGlobalColorMap()->AddColor(RGB(i, i, i));
    Frame = new TGIFSubImage(&Image);
    Frame->SetPlacementAll(0, 0, Width, Height);
    Image.AddFrame(Frame);
    std::mt19937 Rng(42);
    for (int y = 0; y < Height; ++y) {
      Byte* Row = Frame->RowAddress(y);
      for (int x = 0; x < Width; ++x)
        Row[x] = Content == ctNoise ? static_cast<Byte>(Rng())
                                    : static_cast<Byte>((x / 5 + y / 3 + (Rng() % 3)) & 0xFF);
    }
  }
};

void Report(benchmark::State& State, int64_t EncodedSize) {
  State.SetBytesProcessed(State.iterations() * int64_t{Width} * Height);
  State.counters["encoded_KB"] = static_cast<double>(EncodedSize) / 1024;
}

void Encode(benchmark::State& State, TContent Content, TEncoderKind Kind) {
  TFrame F(Content);
  F.Image.SetEncoderKind(Kind);
  TMemoryStream Out;
  for (auto _ : State) {
    Out.SetPosition(0);
    F.Frame->EncodeRaster(&Out);
  }
  Report(State, Out.GetPosition());
}

void Decode(benchmark::State& State, TContent Content) {
  TFrame F(Content);
  TMemoryStream In;
  F.Frame->EncodeRaster(&In);
  for (auto _ : State) {
    In.SetPosition(0);
    F.Frame->DecodeRaster(&In);
    benchmark::DoNotOptimize(F.Frame->GetData());
  }
  Report(State, In.GetSize());
}

BENCHMARK_CAPTURE(Decode, picture, ctPicture)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Decode, noise, ctNoise)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, lzw_picture, ctPicture, ekLZW)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, lzw_noise, ctNoise, ekLZW)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Encode, rle_picture, ctPicture, ekRLE)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
