// Decoding large frames of short strings against giflib in the same run:
// files of four frames of 512 x 512 and of 2048 x 2048 over a 256-colour
// global table, written once by giflib at start-up. Each frame is shading
// in short diagonal runs (few pixels a code) with a band of noise (one or
// two pixels a code), the content where a decoder spends its time on codes
// rather than on copying long strings. Our side loads the whole file with
// LoadFromStream, giflib's with DGifSlurp, both from memory, in turn in one
// loop. Throughput counts pixels; at the end each size prints our speed as
// a ratio to giflib's, the smallest and the median over the iterations.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/giflib_peer.h"
#include "gif/gif_image.h"
#include "gif/gif_subimage.h"
#include "platform/rtl/streams.h"

namespace {

using namespace gif;
using Bytes = std::vector<uint8_t>;

constexpr int Sizes[] = {512, 2048};
constexpr int FrameCount = 4;

// Frame f of Size x Size: a diagonal ramp in runs of three pixels with one
// pixel in eight dithered, and a band of noise an eighth of the frame high
// that moves down from frame to frame.
ztest::TAnimation MakeFrames(int Size) {
  ztest::TAnimation A;
  for (int i = 0; i < 256; ++i)
    A.Colors.push_back({static_cast<Byte>(i), static_cast<Byte>(255 - i), static_cast<Byte>(i * 7)});
  uint32_t Seed = 99;
  for (int f = 0; f < FrameCount; ++f) {
    Bytes Raster(size_t(Size) * Size);
    const int BandTop = (Size / 4 + f * Size / 8) % Size, BandHeight = Size / 8;
    for (int y = 0; y < Size; ++y)
      for (int x = 0; x < Size; ++x) {
        Seed = Seed * 1664525u + 1013904223u;
        Byte v = static_cast<Byte>((x + y) / 3 + f + (x / 64) * 5);
        if (y >= BandTop && y < BandTop + BandHeight)
          v = static_cast<Byte>(Seed >> 24);
        else if ((Seed >> 29) == 0)
          v ^= 1;  // dither: no string runs long
        Raster[size_t(y) * Size + x] = v;
      }
    A.Frames.push_back(std::move(Raster));
  }
  return A;
}

Bytes& File(int Size) {
  static Bytes Files[2];
  return Files[Size == Sizes[0] ? 0 : 1];
}

// giflib's reading of the whole file: the number of frames.
int GiflibDecode(const Bytes& Data) {
  giflib_peer::TMemory M{Data.data(), Data.size()};
  int Error = 0;
  GifFileType* Gif = DGifOpen(&M, giflib_peer::ReadMemory, &Error);
  giflib_peer::Check(Gif != nullptr, "open");
  const bool Ok = DGifSlurp(Gif) == GIF_OK;
  const int Frames = Gif->ImageCount;
  DGifCloseFile(Gif, &Error);
  giflib_peer::Check(Ok, "read");
  return Frames;
}

void Prepare() {
  for (int Size : Sizes) {
    const ztest::TAnimation A = MakeFrames(Size);
    giflib_peer::GiflibEncode(A, Size, Size, 4, DISPOSE_DO_NOT, File(Size));
    // Both libraries read the frames back.
    TMemoryStream Stream;
    Stream.WriteBuffer(File(Size).data(), int32_t(File(Size).size()));
    Stream.SetPosition(0);
    TGIFImage Image;
    Image.LoadFromStream(&Stream);
    if (Image.GetImages()->GetCount() != FrameCount || GiflibDecode(File(Size)) != FrameCount)
      throw std::runtime_error("a file does not read back");
    for (int f = 0; f < FrameCount; ++f)
      if (Bytes(Image.GetImages()->FrameAt(f)->GetData(),
                Image.GetImages()->FrameAt(f)->GetData() + A.Frames[f].size()) != A.Frames[f])
        throw std::runtime_error("a frame does not decode to itself");
  }
}

void Decode(benchmark::State& State, int Size) {
  TMemoryStream Stream;
  Stream.WriteBuffer(File(Size).data(), int32_t(File(Size).size()));
  TimeInTurn(State,
             {TSideClock::Wall,
              [&] {
                Stream.SetPosition(0);
                TGIFImage Image;
                Image.LoadFromStream(&Stream);
                return Image.GetImages()->GetCount() == FrameCount;
              }},
             {TSideClock::Wall, [&] { return GiflibDecode(File(Size)) == FrameCount; }});
  State.counters["file_KB"] = double(File(Size).size()) / 1024;
}

std::string RunName(int Size) { return std::string("decode/") + std::to_string(Size); }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!Prepared("bench_gif_decode", Prepare)) return 1;
  std::vector<TInTurnReporter::TRow> Rows;
  for (int Size : Sizes) {
    benchmark::RegisterBenchmark(RunName(Size).c_str(), Decode, Size)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0);
    Rows.push_back({std::to_string(FrameCount) + " x " + std::to_string(Size) + "x" +
                        std::to_string(Size),
                    RunName(Size), double(int64_t{Size} * Size * FrameCount)});
  }
  TInTurnReporter Reporter("decoding, pixels a second beside giflib's", Rows);
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
