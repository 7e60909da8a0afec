// Whole-file reading and writing of a large animation against giflib in
// the same run: 200 frames of 640 x 480 over a 256-colour global table,
// made once at start-up from a fixed seed. Decoding reads the same bytes in
// both libraries (giflib's file and ours); encoding writes full frames with
// a graphic control extension each and a loop extension. Throughput counts
// pixels (one byte each). At the end the speeds are printed as ratios to
// giflib's (the smallest and the median over repetitions), and the file sizes beside giflib's and gifsicle's re-encodings
// of giflib's file.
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

void Report(benchmark::State& State, int64_t Encoded) {
  State.SetBytesProcessed(State.iterations() * Pixels);
  State.counters["encoded_KB"] = double(Encoded) / 1024;
}

void DecodeOurs(benchmark::State& State, const Bytes* File) {
  TMemoryStream Stream;
  Stream.WriteBuffer(File->data(), int32_t(File->size()));
  TGIFImage Image;
  for (auto _ : State) {
    Stream.SetPosition(0);
    Image.LoadFromStream(&Stream);
    benchmark::DoNotOptimize(Image.GetImages()->FrameAt(FrameCount - 1)->GetData());
  }
  Report(State, int64_t(File->size()));
}

void DecodeGiflib(benchmark::State& State, const Bytes* File) {
  for (auto _ : State) benchmark::DoNotOptimize(GiflibDecode(*File));
  Report(State, int64_t(File->size()));
}

void EncodeOurs(benchmark::State& State, TEncoderKind Kind) {
  TGIFImage Image;
  BuildDocument(Image, Inputs().Animation);
  Image.SetEncoderKind(Kind);
  TMemoryStream Stream;
  for (auto _ : State) {
    Stream.SetPosition(0);
    Image.SaveToStream(&Stream);
  }
  Report(State, Stream.GetPosition());
}

void EncodeGiflib(benchmark::State& State) {
  Bytes Out;
  for (auto _ : State) GiflibEncode(Inputs().Animation, Out);
  Report(State, int64_t(Out.size()));
}

// Prints each run's pixel rate beside the giflib run it is measured
// against, then the file sizes.
class TRatioReporter : public TCounterReporter {
 public:
  TRatioReporter() : TCounterReporter("bytes_per_second") {}
  void Finalize() override {
    ConsoleReporter::Finalize();
    static const std::pair<const char*, const char*> Pairs[] = {
        {"decode/giflib-file/zandrel", "decode/giflib-file/giflib"},
        {"decode/zandrel-file/zandrel", "decode/zandrel-file/giflib"},
        {"encode/zandrel-lzw", "encode/giflib"},
        {"encode/zandrel-rle", "encode/giflib"},
    };
    std::printf("\n%-30s %12s %14s %10s %10s\n", "benchmark", "Mpixel/s", "giflib Mpixel/s",
                "min", "median");
    for (const auto& [Name, Base] : Pairs) {
      const auto a = FValues.find(Name), b = FValues.find(Base);
      if (a == FValues.end() || b == FValues.end() || b->second <= 0) continue;
      const auto [Min, Median] = MinMedianRatio(Name, Base);
      std::printf("%-30s %12.1f %14.1f %9.2fx %9.2fx\n", Name, a->second / 1e6, b->second / 1e6,
                  Min, Median);
    }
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
  try {
    Prepare();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_gif_animation: %s\n", e.what());
    return 1;
  }
  TInputs& I = Inputs();
  using benchmark::RegisterBenchmark;
  // Each iteration handles 61 million pixels; a few iterations even out
  // the first one's page faults.
  for (benchmark::internal::Benchmark* B : {
           RegisterBenchmark("decode/giflib-file/zandrel", DecodeOurs, &I.Giflib),
           RegisterBenchmark("decode/giflib-file/giflib", DecodeGiflib, &I.Giflib),
           RegisterBenchmark("decode/zandrel-file/zandrel", DecodeOurs, &I.OursLZW),
           RegisterBenchmark("decode/zandrel-file/giflib", DecodeGiflib, &I.OursLZW),
           RegisterBenchmark("encode/zandrel-lzw", EncodeOurs, ekLZW),
           RegisterBenchmark("encode/zandrel-rle", EncodeOurs, ekRLE),
           RegisterBenchmark("encode/giflib", EncodeGiflib),
       })
    B->Unit(benchmark::kMillisecond)->MinTime(2.0);
  TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
