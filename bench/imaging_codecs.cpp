// The image library's BMP, PCX, Targa, PPM and TIFF (plain and LZW) codecs
// reading and writing a
// generated 2000 x 1500 picture of flat and shaded shapes, beside
// ImageMagick's "convert" doing the same, the two taken in turn in one
// loop: reading a file it wrote ("convert in.X out.ppm") and writing one
// ("convert in.ppm out.X"). Prints each time and a table of ratios to
// ImageMagick.
//
// ImageMagick runs as a child process, so its time includes starting up
// and reading or writing a PPM file besides the format measured; "net ms"
// leaves out a plain copy run of the same picture ("convert in.ppm
// out.ppm").
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_pictures.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/io/bmp_codec.h"
#include "imaging/io/io_params.h"
#include "imaging/io/pcx_codec.h"
#include "imaging/io/pxm_codec.h"
#include "imaging/io/tga_codec.h"
#include "imaging/io/tiff_codec.h"
#include "platform/rtl/streams.h"

namespace {

using namespace bench;
using namespace imaging;

constexpr int kWidth = 2000, kHeight = 1500;

struct TFormat {
  const char* Name;
  const char* Extension;
  const char* Prefix;                      // ImageMagick's format prefix
  std::vector<std::string> MagickOptions;  // for writing the peer's file
  bool Encode;                             // also measured writing
};
const std::vector<TFormat>& Formats() {
  static const std::vector<TFormat> List = {
      {"bmp24", "bmp", "BMP3:", {"-type", "TrueColor"}, true},
      {"bmp8rle", "bmp", "BMP3:", {"-type", "Palette", "-colors", "200", "-compress", "RLE"}, false},
      {"pcx24", "pcx", "", {}, true},
      {"tga24rle", "tga", "", {"-alpha", "off", "-compress", "RLE"}, true},
      {"ppm", "ppm", "", {}, true},
      {"tif24", "tif", "TIFF:", {"-compress", "none"}, true},
      {"tif24lzw", "tif", "TIFF:", {"-compress", "LZW"}, true},
  };
  return List;
}

const TPixels& Picture() {
  static const TPixels Px = MakePicture(1, kWidth, kHeight);
  return Px;
}

std::string PictureFile() {
  static const std::string Name = [] {
    const std::string N = TempFolder() + "in.ppm";
    WritePpm(N, Picture(), kWidth, kHeight);
    return N;
  }();
  return Name;
}

// The picture in ImageMagick's writing of the format, written once.
std::string PeerFile(const TFormat& f) {
  const std::string Name = TempFolder() + "peer-" + f.Name + "." + f.Extension;
  static std::map<std::string, bool> Written;
  if (!Written[Name]) {
    std::vector<std::string> Args = {ConvertProgram(), PictureFile()};
    Args.insert(Args.end(), f.MagickOptions.begin(), f.MagickOptions.end());
    Args.push_back(f.Prefix + Name);
    Written[Name] = RunProgram(Args);
  }
  return Name;
}

TPxBitmap& Bitmap() {
  static TPxBitmap B;
  if (B.GetWidth() == 0) {
    B.Allocate(kWidth, kHeight, pxpk24RGB);
    const TPixels& Px = Picture();
    for (int y = 0; y < kHeight; ++y) {
      auto* Row = reinterpret_cast<TPxRGBTriple*>(B.GetScanline(y));
      for (int x = 0; x < kWidth; ++x) {
        const uint8_t* p = &Px[(size_t(y) * kWidth + x) * 3];
        Row[x] = TPxRGBTriple{p[2], p[1], p[0]};
      }
    }
  }
  return B;
}

void Decode(const TFormat& f, TStream* S, TPxBitmap* Image, TIOParamsVals* Params,
            TPxCodecProgress& Progress) {
  std::unique_ptr<TPxMask> Mask;
  const std::string Ext = f.Extension;
  if (Ext == "bmp") ReadBMPStream(S, Image, 0, false, Progress, Params);
  if (Ext == "pcx") ReadPCXStream(S, Image, Params, false, Progress, S->GetSize());
  if (Ext == "tga") ReadTGAStream(S, Image, Params, true, Mask, false, Progress);
  if (Ext == "ppm") ReadPXMStream(S, Image, Params, false, Progress);
  if (Ext == "tif") {
    Integer Pages = 0;
    ReadTIFFStream(Image, S, Pages, true, false, Mask, false, Progress, Params);
  }
}

// Our read of ImageMagick's file of the format beside ImageMagick reading
// it (to a PPM file), in turn; its copy run reads and writes PPM.
void Read(benchmark::State& State, const TFormat& f) {
  if (ConvertProgram().empty()) return TimeBesideMagick(State, {});
  std::ifstream In(PeerFile(f), std::ios::binary);
  const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  TMemoryStream S;
  S.WriteBuffer(Bytes.data(), int32_t(Bytes.size()));
  TPxBitmap Image;
  TIOParamsVals Params;
  bool Aborted = false;
  TPxCodecProgress Progress;
  Progress.AbortFlag = &Aborted;
  const std::string Out = TempFolder() + "out.ppm";
  TimeBesideMagick(State, {[&] {
                             S.SetPosition(0);
                             Decode(f, &S, &Image, &Params, Progress);
                             benchmark::DoNotOptimize(Image.GetScanline(0));
                             return !Aborted && Image.GetWidth() == kWidth;
                           },
                           {ConvertProgram(), PeerFile(f), Out},
                           {ConvertProgram(), PictureFile(), Out}});
}

// Our write of the format beside ImageMagick writing it (from a PPM file),
// in turn.
void Write(benchmark::State& State, const TFormat& f) {
  if (ConvertProgram().empty()) return TimeBesideMagick(State, {});
  TIOParamsVals Params;
  Params.TgaCompressed = true;
  bool Aborted = false;
  TPxCodecProgress Progress;
  Progress.AbortFlag = &Aborted;
  TMemoryStream S;
  const std::string Ext = f.Extension;
  // LZW (with the horizontal predictor, which the writer uses on 8-bit RGB).
  Params.TiffCompression = std::string(f.Name) == "tif24lzw" ? 5 : 0;
  std::vector<std::string> Magick = {ConvertProgram(), PictureFile()};
  if (Ext == "tga") Magick.insert(Magick.end(), {"-compress", "RLE"});
  if (Ext == "tif") Magick.insert(Magick.end(), f.MagickOptions.begin(), f.MagickOptions.end());
  Magick.push_back(f.Prefix + TempFolder() + "out." + f.Extension);
  TimeBesideMagick(State, {[&] {
                             S.SetPosition(0);
                             if (Ext == "tif") WriteTIFFStream(&S, false, &Bitmap(), Progress, &Params);
                             if (Ext == "bmp") WriteBMPStream(&S, &Bitmap(), &Params, Progress);
                             if (Ext == "pcx") WritePCXStream(&S, &Bitmap(), &Params, Progress);
                             if (Ext == "tga") WriteTGAStream(&S, &Bitmap(), &Params, nullptr, Progress);
                             if (Ext == "ppm") WritePXMStream(&S, &Bitmap(), &Params, Progress);
                             benchmark::DoNotOptimize(S.GetMemory());
                             return !Aborted;
                           },
                           Magick,
                           {ConvertProgram(), PictureFile(), TempFolder() + "out.ppm"}});
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (ConvertProgram().empty())
    std::printf("ImageMagick is not installed: its files are needed to read.\n");
  std::vector<TMagickReporter::TRow> Rows;
  for (const TFormat& f : Formats()) {
    const std::string Name = f.Name;
    benchmark::RegisterBenchmark(("read/" + Name).c_str(), [&](benchmark::State& s) { Read(s, f); })
        ->Unit(benchmark::kMillisecond);
    Rows.push_back({"read/" + Name, "read/" + Name});
    if (!f.Encode) continue;
    benchmark::RegisterBenchmark(("write/" + Name).c_str(), [&](benchmark::State& s) { Write(s, f); })
        ->Unit(benchmark::kMillisecond);
    Rows.push_back({"write/" + Name, "write/" + Name});
  }
  TMagickReporter Reporter(Rows);
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
