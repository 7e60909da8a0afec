// Whole-file reading and writing of a large animation against giflib in
// the same run: 200 frames of 640 x 480 over a 256-colour global table,
// made once at start-up from a fixed seed. Decoding reads the same bytes in
// both libraries (giflib's file and ours); encoding writes full frames with
// a graphic control extension each and a loop extension. Throughput counts
// pixels (one byte each). Each of our runs goes in turn with giflib's in
// one loop, so the machine's load falls on both alike. At the end the
// speeds are printed with their ratios to giflib's (the smallest and the
// median over the iterations), and the file sizes beside giflib's and
// gifsicle's re-encodings of giflib's file. Both sides decode into a
// document of their own made for the run and freed after it, and encode
// frames held in memory.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/gif_bytes.h"
#include "bench/giflib_peer.h"
#include "gif/gif_extensions.h"
#include "gif/gif_image.h"
#include "gif/gif_records.h"
#include "gif/gif_subimage.h"
#include "platform/rtl/streams.h"
#include "testing/gif_animations.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

namespace {

using namespace gif;
using Bytes = std::vector<uint8_t>;

constexpr int Width = 640, Height = 480, FrameCount = 200, Delay = 4;
constexpr int64_t Pixels = int64_t{Width} * Height * FrameCount;

using ztest::TAnimation;

TAnimation MakeAnimation() { return ztest::MakeDriftingAnimation(Width, Height, FrameCount); }

void BuildDocument(TGIFImage& Image, const TAnimation& A) {
  ztest::BuildAnimationDocument(Image, A, Width, Height, Delay, dpKeep);
}

// ---- giflib ----

using giflib_peer::Check;
using giflib_peer::ReadMemory;
using giflib_peer::TMemory;

// Reads a whole file with giflib; returns the number of frames.
int GiflibDecode(const Bytes& File) {
  TMemory M{File.data(), File.size()};
  int Error = 0;
  GifFileType* Gif = DGifOpen(&M, ReadMemory, &Error);
  Check(Gif != nullptr, "open");
  const bool Ok = DGifSlurp(Gif) == GIF_OK;
  const int Frames = Gif->ImageCount;
  DGifCloseFile(Gif, &Error);
  Check(Ok, "read");
  return Frames;
}

void GiflibEncode(const TAnimation& A, Bytes& Out) {
  giflib_peer::GiflibEncode(A, Width, Height, Delay, DISPOSE_DO_NOT, Out);
}

// ---- our library ----

using gif_bytes::Load;
using gif_bytes::Save;

// The frames of Image against the animation.
bool SameFrames(TGIFImage& Image, const TAnimation& A) {
  if (Image.GetImages()->GetCount() != FrameCount) return false;
  for (int f = 0; f < FrameCount; ++f) {
    TGIFSubImage* Frame = Image.GetImages()->FrameAt(f);
    if (Frame->GetDataSize() != int64_t(A.Frames[f].size()) ||
        std::memcmp(Frame->GetData(), A.Frames[f].data(), A.Frames[f].size()) != 0)
      return false;
  }
  return true;
}

// ---- the run ----

struct TInputs {
  TAnimation Animation;
  Bytes OursLZW, OursRLE, Giflib;
  std::map<std::string, int64_t> Sizes;  // name -> bytes, in print order by key
};

TInputs& Inputs() {
  static TInputs I;
  return I;
}

// The size of gifsicle's re-encoding of File with Options; -1 without
// gifsicle.
int64_t GifsicleSize(const Bytes& File, const std::vector<std::string>& Options) {
  const ztest::TTempFolder Folder;
  const std::string Path = Folder / "peer.gif";
  {
    std::ofstream Out(Path, std::ios::binary);
    Out.write(reinterpret_cast<const char*>(File.data()), std::streamsize(File.size()));
  }
  std::vector<std::string> Args{"gifsicle"};
  Args.insert(Args.end(), Options.begin(), Options.end());
  Args.push_back(Path);
  const ztest::TRun Run = ztest::RunProgram(Args);
  return Run.Status == 0 ? int64_t(Run.Output.size()) : -1;
}

void Prepare() {
  TInputs& I = Inputs();
  I.Animation = MakeAnimation();
  GiflibEncode(I.Animation, I.Giflib);
  TGIFImage Image;
  BuildDocument(Image, I.Animation);
  Image.SetEncoderKind(ekLZW);
  I.OursLZW = Save(Image);
  Image.SetEncoderKind(ekRLE);
  I.OursRLE = Save(Image);
  // Every file holds the animation, as each library reads it.
  for (const Bytes* File : {&I.OursLZW, &I.OursRLE, &I.Giflib}) {
    TGIFImage Check;
    Load(Check, *File);
    if (!SameFrames(Check, I.Animation) || GiflibDecode(*File) != FrameCount)
      throw std::runtime_error("a file does not read back to the animation");
  }
  I.Sizes["1 zandrel LZW"] = int64_t(I.OursLZW.size());
  I.Sizes["2 zandrel RLE"] = int64_t(I.OursRLE.size());
  I.Sizes["3 giflib"] = int64_t(I.Giflib.size());
  I.Sizes["4 gifsicle (re-encode)"] = GifsicleSize(I.Giflib, {});
  I.Sizes["5 gifsicle -O1"] = GifsicleSize(I.Giflib, {"-O1"});
}

// Each pair runs in turn in one loop (TimeInTurn): our decoding of a file
// beside giflib's of the same bytes, our encoding beside giflib's. Each
// decoding makes its document afresh and frees it, as giflib's opens and
// closes its own.
void Decode(benchmark::State& State, const Bytes* File) {
  TMemoryStream Stream;
  Stream.WriteBuffer(File->data(), int32_t(File->size()));
  TimeInTurn(State,
             {TSideClock::Wall,
              [&] {
                Stream.SetPosition(0);
                TGIFImage Image;
                Image.LoadFromStream(&Stream);
                benchmark::DoNotOptimize(Image.GetImages()->FrameAt(FrameCount - 1)->GetData());
                return Image.GetImages()->GetCount() == FrameCount;
              }},
             {TSideClock::Wall, [&] { return GiflibDecode(*File) == FrameCount; }});
}

void Encode(benchmark::State& State, TEncoderKind Kind) {
  TGIFImage Image;
  BuildDocument(Image, Inputs().Animation);
  Image.SetEncoderKind(Kind);
  TMemoryStream Stream;
  Bytes Out;
  TimeInTurn(State,
             {TSideClock::Wall,
              [&] {
                Stream.SetPosition(0);
                Image.SaveToStream(&Stream);
                return Stream.GetPosition() > 0;
              }},
             {TSideClock::Wall, [&] {
                GiflibEncode(Inputs().Animation, Out);
                return !Out.empty();
              }});
}

// The in-turn table, then the file sizes.
class TAnimationReporter : public TInTurnReporter {
 public:
  using TInTurnReporter::TInTurnReporter;
  void Finalize() override {
    TInTurnReporter::Finalize();
    const auto& Sizes = Inputs().Sizes;
    const double Giflib = double(Sizes.at("3 giflib"));
    std::printf("\n%-30s %12s %10s\n", "file (200 frames 640x480)", "bytes", "vs giflib");
    for (const auto& [Name, Size] : Sizes) {
      if (Size < 0)
        std::printf("%-30s %12s\n", Name.c_str() + 2, "(no gifsicle)");
      else
        std::printf("%-30s %12lld %9.3fx\n", Name.c_str() + 2, static_cast<long long>(Size),
                    double(Size) / Giflib);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!Prepared("bench_gif_animation", Prepare)) return 1;
  TInputs& I = Inputs();
  using benchmark::RegisterBenchmark;
  // Each iteration handles 61 million pixels a side; a few iterations even
  // out the first one's page faults.
  for (benchmark::internal::Benchmark* B : {
           RegisterBenchmark("decode/giflib-file", Decode, &I.Giflib),
           RegisterBenchmark("decode/zandrel-file", Decode, &I.OursLZW),
           RegisterBenchmark("encode/lzw", Encode, ekLZW),
           RegisterBenchmark("encode/rle", Encode, ekRLE),
       })
    B->Unit(benchmark::kMillisecond)->MinTime(2.0);
  const double Work = double(Pixels);
  TAnimationReporter Reporter("pixels a second beside giflib's",
                              {{"decode giflib's file", "decode/giflib-file", Work},
                               {"decode our file", "decode/zandrel-file", Work},
                               {"encode LZW", "encode/lzw", Work},
                               {"encode RLE", "encode/rle", Work}});
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
