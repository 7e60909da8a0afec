// Decoding TIFF files through the image library's reader against libtiff
// driven directly into a plain buffer (every strip with
// TIFFReadEncodedStrip, from memory), the least a decoder can cost. The
// files are written once by libtiff at start-up: a 2000 x 1500 photo-like
// RGB picture in strips of 16 rows, uncompressed, PackBits and LZW; and a
// 2480 x 3508 bilevel page of text-like marks (an A4 page at 300 dpi) in
// one Group 4 strip. The two decoders take turns in one loop; at the end
// each compression prints both speeds in pixels a second and our speed as
// a ratio to libtiff's, the smallest and the median over the rounds.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/io/codec_progress.h"
#include "imaging/io/io_params.h"
#include "imaging/io/tiff_codec.h"
#include "platform/rtl/streams.h"
#include "testing/temp_folder.h"

namespace {

using namespace imaging;
using Bytes = std::vector<uint8_t>;

struct TKind {
  const char* Name;
  uint16_t Compression;
  bool Bilevel;
};
const TKind Kinds[] = {
    {"none", COMPRESSION_NONE, false},
    {"packbits", COMPRESSION_PACKBITS, false},
    {"lzw", COMPRESSION_LZW, false},
    {"g4", COMPRESSION_CCITTFAX4, true},
};

constexpr int PhotoWidth = 2000, PhotoHeight = 1500;
constexpr int PageWidth = 2480, PageHeight = 3508;

int WidthOf(const TKind& Kind) { return Kind.Bilevel ? PageWidth : PhotoWidth; }
int HeightOf(const TKind& Kind) { return Kind.Bilevel ? PageHeight : PhotoHeight; }

// Row y of the photo, red, green, blue; or of the page, 1 bit a pixel with
// 0 for white, packed from the high bit.
void MakeRow(const TKind& Kind, int y, Bytes& Row) {
  if (!Kind.Bilevel) {
    Row.assign(size_t(PhotoWidth) * 3, 0);
    for (int x = 0; x < PhotoWidth; ++x) {
      Row[size_t(x) * 3] = static_cast<uint8_t>((x ^ y) & 0xFF);
      Row[size_t(x) * 3 + 1] = static_cast<uint8_t>(128 + 100 * std::cos(y * 0.013));
      Row[size_t(x) * 3 + 2] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.01));
    }
    return;
  }
  // Lines of "words": dark marks 2 to 9 pixels wide in lines 40 rows
  // apart, 28 rows high, with margins.
  Row.assign(size_t(PageWidth + 7) / 8, 0);
  const int Line = y / 40, InLine = y % 40;
  if (y < 200 || y >= PageHeight - 200 || InLine >= 28) return;
  uint32_t Seed = uint32_t(Line) * 2654435761u;
  for (int x = 150; x < PageWidth - 150;) {
    Seed = Seed * 1664525u + 1013904223u;
    const int Mark = 2 + int(Seed >> 29), Gap = 1 + int((Seed >> 24) & 7);
    if (((Seed >> 8) + uint32_t(InLine / 3)) % 3 != 0)
      for (int k = x; k < x + Mark && k < PageWidth - 150; ++k) Row[size_t(k / 8)] |= uint8_t(0x80 >> (k % 8));
    x += Mark + Gap;
  }
}

Bytes ReadFileBytes(const std::string& Path) {
  Bytes Data;
  if (FILE* f = std::fopen(Path.c_str(), "rb")) {
    uint8_t Buffer[65536];
    size_t n;
    while ((n = std::fread(Buffer, 1, sizeof Buffer, f)) > 0) Data.insert(Data.end(), Buffer, Buffer + n);
    std::fclose(f);
  }
  return Data;
}

Bytes WriteWithLibtiff(const TKind& Kind, const std::string& Path) {
  TIFF* Tif = TIFFOpen(Path.c_str(), "w");
  if (Tif == nullptr) throw std::runtime_error("libtiff cannot write " + Path);
  TIFFSetField(Tif, TIFFTAG_IMAGEWIDTH, uint32_t(WidthOf(Kind)));
  TIFFSetField(Tif, TIFFTAG_IMAGELENGTH, uint32_t(HeightOf(Kind)));
  TIFFSetField(Tif, TIFFTAG_BITSPERSAMPLE, uint16_t(Kind.Bilevel ? 1 : 8));
  TIFFSetField(Tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(Kind.Bilevel ? 1 : 3));
  TIFFSetField(Tif, TIFFTAG_PHOTOMETRIC, Kind.Bilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
  TIFFSetField(Tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(Tif, TIFFTAG_COMPRESSION, Kind.Compression);
  TIFFSetField(Tif, TIFFTAG_ROWSPERSTRIP, uint32_t(Kind.Bilevel ? HeightOf(Kind) : 16));
  Bytes Row;
  bool Ok = true;
  for (int y = 0; y < HeightOf(Kind) && Ok; ++y) {
    MakeRow(Kind, y, Row);
    Ok = TIFFWriteScanline(Tif, Row.data(), uint32_t(y), 0) == 1;
  }
  TIFFClose(Tif);
  if (!Ok) throw std::runtime_error("libtiff failed writing " + Path);
  return ReadFileBytes(Path);
}

std::vector<Bytes>& Files() {
  static std::vector<Bytes> F(std::size(Kinds));
  return F;
}

// libtiff reading from memory.
struct TMemoryFile {
  const Bytes* Data;
  toff_t At = 0;
};
tsize_t MemoryRead(thandle_t h, tdata_t Buffer, tsize_t Size) {
  auto* M = static_cast<TMemoryFile*>(h);
  const toff_t Left = M->At < M->Data->size() ? M->Data->size() - M->At : 0;
  const toff_t n = std::min<toff_t>(Left, toff_t(Size));
  std::memcpy(Buffer, M->Data->data() + M->At, n);
  M->At += n;
  return tsize_t(n);
}
tsize_t MemoryWrite(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t MemorySeek(thandle_t h, toff_t Offset, int Whence) {
  auto* M = static_cast<TMemoryFile*>(h);
  if (Whence == SEEK_SET) M->At = Offset;
  if (Whence == SEEK_CUR) M->At += Offset;
  if (Whence == SEEK_END) M->At = M->Data->size() + Offset;
  return M->At;
}
int MemoryClose(thandle_t) { return 0; }
toff_t MemorySize(thandle_t h) { return static_cast<TMemoryFile*>(h)->Data->size(); }
int MemoryMap(thandle_t h, tdata_t* Base, toff_t* Size) {
  auto* M = static_cast<TMemoryFile*>(h);
  *Base = const_cast<uint8_t*>(M->Data->data());
  *Size = M->Data->size();
  return 1;
}
void MemoryUnmap(thandle_t, tdata_t, toff_t) {}

// Every strip of the file into Out; the bytes decoded.
int64_t LibtiffDecode(const Bytes& File, Bytes& Out) {
  TMemoryFile M{&File};
  TIFF* Tif = TIFFClientOpen("memory", "rm", &M, MemoryRead, MemoryWrite, MemorySeek, MemoryClose,
                             MemorySize, MemoryMap, MemoryUnmap);
  if (Tif == nullptr) throw std::runtime_error("libtiff cannot read the file");
  const tstrip_t Strips = TIFFNumberOfStrips(Tif);
  const tmsize_t StripSize = TIFFStripSize(Tif);
  Out.resize(size_t(StripSize) * Strips);
  int64_t Done = 0;
  for (tstrip_t s = 0; s < Strips; ++s) {
    const tmsize_t n = TIFFReadEncodedStrip(Tif, s, Out.data() + Done, StripSize);
    if (n < 0) throw std::runtime_error("libtiff cannot decode a strip");
    Done += n;
  }
  TIFFClose(Tif);
  return Done;
}

bool OursDecode(const Bytes& File, TPxBitmap& Out) {
  TMemoryStream Stream;
  Stream.WriteBuffer(File.data(), int32_t(File.size()));
  Stream.SetPosition(0);
  TIOParamsVals Params;
  bool Abort = false;
  TPxCodecProgress Progress;
  Progress.AbortFlag = &Abort;
  std::unique_ptr<TPxMask> Mask;
  Integer Pages = 0;
  ReadTIFFStream(&Out, &Stream, Pages, false, false, Mask, false, Progress, &Params);
  return !Abort;
}

void Prepare() {
  ztest::TTempFolder Folder;
  for (size_t k = 0; k < std::size(Kinds); ++k) {
    Files()[k] = WriteWithLibtiff(Kinds[k], Folder / (std::string(Kinds[k].Name) + ".tif"));
    // Both readers read the same pixels.
    Bytes Theirs;
    LibtiffDecode(Files()[k], Theirs);
    TPxBitmap Ours;
    if (!OursDecode(Files()[k], Ours) || Ours.GetWidth() != WidthOf(Kinds[k]) ||
        Ours.GetHeight() != HeightOf(Kinds[k]))
      throw std::runtime_error(std::string("our reader refuses the ") + Kinds[k].Name + " file");
    Bytes Row;
    for (int y = 0; y < HeightOf(Kinds[k]); y += 97) {
      MakeRow(Kinds[k], y, Row);
      const uint8_t* Got = Ours.GetScanline(y);
      bool Same = true;
      if (Kinds[k].Bilevel) {
        // Our bitmap keeps 1 for white.
        for (size_t i = 0; i < Row.size() && Same; ++i) Same = uint8_t(~Row[i]) == Got[i] || i + 1 == Row.size();
      } else {
        for (int x = 0; x < PhotoWidth && Same; ++x)
          Same = Got[x * 3] == Row[size_t(x) * 3 + 2] && Got[x * 3 + 2] == Row[size_t(x) * 3];
      }
      if (!Same) throw std::runtime_error(std::string("the ") + Kinds[k].Name + " file reads wrong");
    }
  }
}

// Our decode and libtiff's of the same file, in turn.
void Decode(benchmark::State& State, size_t k) {
  Bytes Theirs;
  TimeInTurn(State,
             {TSideClock::Wall,
              [&] {
                TPxBitmap Out;
                const bool Ok = OursDecode(Files()[k], Out);
                benchmark::DoNotOptimize(Out.GetScanline(0));
                return Ok;
              }},
             {TSideClock::Wall, [&] {
                benchmark::DoNotOptimize(LibtiffDecode(Files()[k], Theirs));
                return true;
              }});
  State.counters["file_KB"] = double(Files()[k].size()) / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TIFFSetWarningHandler(nullptr);
  if (!Prepared("bench_imaging_tiff", Prepare)) return 1;
  std::vector<TInTurnReporter::TRow> Rows;
  for (size_t k = 0; k < std::size(Kinds); ++k) {
    const std::string Name = std::string("tiff/") + Kinds[k].Name;
    benchmark::RegisterBenchmark(Name.c_str(), Decode, k)->Unit(benchmark::kMillisecond);
    Rows.push_back({Kinds[k].Name, Name, double(WidthOf(Kinds[k])) * HeightOf(Kinds[k])});
  }
  // Pixels a second, ours against libtiff's.
  TInTurnReporter Reporter("tiff decode, against libtiff", Rows);
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
