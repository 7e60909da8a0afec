// Reading progressive JPEG files through the image library's binding,
// each beside the JPEG library decoding the legitimate file of the same
// picture directly into a buffer (the least a decoder can cost), the two
// in turn in one loop: the library's own progression of a flat grey
// 4096 x 4096 picture (66 KB, as "cjpeg -progressive -grayscale" writes
// it), and the same file with its last scan (33 bytes of end-of-band runs
// over the whole picture) a thousand times more (99 KB), which the binding
// refuses at the third of them. A third row times the library decoding the
// file of repeated scans itself, once, for what they cost undefended.
// Prints each side's median time and the smallest and the median ratio of
// ours to the direct decode.
//
// Then a flat grey 8192 x 8192 picture whose scans each add one bit (a DC
// scan, then every AC coefficient in a band of its own from bit 7 down to
// bit 0: 505 scans in 194 KB), read by the binding in a process of this
// program (refused after a quarter of them) and by djpeg, beside djpeg
// reading the library's simple progression of the same picture; each a
// process of its own, timed by its processor time, with its peak resident
// memory printed beside. Last, grey JPEG-compressed TIFF files of 16384 x
// 16384 whose chunks all name one stream of 883 one-bit scans (the most
// bits the library takes): 16,384 tiles of 128 x 128 and 2,048 strips of
// 8 rows, each file 342 KB (zeros after the stream), read by the TIFF
// reader, beside the same djpeg run: the picture's chunks share one
// budget of work and their shared bytes describe the picture once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/jpeg_scan_files.h"
#include "bench/process_measure.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/core/px_mask.h"
#include "imaging/io/jpeg_codec.h"
#include "imaging/io/tiff_codec.h"
#include "platform/rtl/streams.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

// After the project headers: the library defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace {

using namespace imaging;

constexpr int kSide = 4096;
constexpr int kLargeSide = 8192;
constexpr int kTiffSide = 16384;

// The library's simple progression of a flat grey picture.
std::string Progressive(int Side = kSide) {
  jpeg_compress_struct C{};
  jpeg_error_mgr E{};
  C.err = jpeg_std_error(&E);
  jpeg_create_compress(&C);
  C.image_width = C.image_height = JDIMENSION(Side);
  C.input_components = 1;
  C.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&C);
  jpeg_simple_progression(&C);
  unsigned char* Mem = nullptr;
  unsigned long Size = 0;
  jpeg_mem_dest(&C, &Mem, &Size);
  jpeg_start_compress(&C, TRUE);
  std::vector<JSAMPLE> Row(size_t(Side), 128);
  for (int y = 0; y < Side; ++y) {
    JSAMPROW P = Row.data();
    jpeg_write_scanlines(&C, &P, 1);
  }
  jpeg_finish_compress(&C);
  std::string Out(reinterpret_cast<char*>(Mem), Size);
  free(Mem);
  jpeg_destroy_compress(&C);
  return Out;
}

const std::string& Legitimate() {
  static const std::string File = Progressive();
  return File;
}

// The file with its last scan Times more, before the end-of-image marker.
const std::string& RepeatedScans() {
  static const std::string File = [] {
    const std::string& F = Legitimate();
    const size_t Last = F.rfind("\xFF\xDA"), End = F.size() - 2;
    std::string Out = F.substr(0, End);
    for (int i = 0; i < 1000; ++i) Out += F.substr(Last, End - Last);
    return Out + F.substr(End);
  }();
  return File;
}

// Ours: true when the file read whole (Whole) or was refused (not Whole).
bool Ours(const std::string& File, bool Whole) {
  TMemoryStream S;
  S.Write(File.data(), int32_t(File.size()));
  S.SetPosition(0);
  TPxBitmap Out;
  TIOParamsVals Params;
  bool Abort = false;
  TPxCodecProgress Progress;
  Progress.AbortFlag = &Abort;
  ReadJPEGStream(&S, nullptr, &Out, false, false, Progress, &Params);
  return Whole ? !Abort && Out.GetHeight() == kSide : Abort;
}

bool Direct(const std::string& File) {
  static std::vector<JSAMPLE> Buffer(size_t(kSide) * kSide);
  jpeg_decompress_struct Info{};
  jpeg_error_mgr Err{};
  Info.err = jpeg_std_error(&Err);
  Err.emit_message = [](j_common_ptr, int) {};  // the repeated scans' warnings
  jpeg_create_decompress(&Info);
  jpeg_mem_src(&Info, reinterpret_cast<const unsigned char*>(File.data()), File.size());
  jpeg_read_header(&Info, TRUE);
  jpeg_start_decompress(&Info);
  while (Info.output_scanline < Info.output_height) {
    JSAMPROW Row = Buffer.data() + size_t(Info.output_scanline) * kSide;
    jpeg_read_scanlines(&Info, &Row, 1);
  }
  jpeg_finish_decompress(&Info);
  jpeg_destroy_decompress(&Info);
  benchmark::DoNotOptimize(Buffer.data());
  return true;
}

void ReadLegitimate(benchmark::State& State) {
  TimeInTurn(State, {TSideClock::Wall, [] { return Ours(Legitimate(), true); }},
             {TSideClock::Wall, [] { return Direct(Legitimate()); }});
}

void ReadRepeatedScans(benchmark::State& State) {
  TimeInTurn(State, {TSideClock::Wall, [] { return Ours(RepeatedScans(), false); }},
             {TSideClock::Wall, [] { return Direct(Legitimate()); }});
}

void DirectRepeatedScans(benchmark::State& State) {
  TimeInTurn(State, {TSideClock::Wall, [] { return Direct(RepeatedScans()); }},
             {TSideClock::Wall, [] { return Direct(Legitimate()); }});
}

// The large files, written once into a folder of their own.
struct TLargeFiles {
  ztest::TTempFolder Folder;
  std::string OneBit = Folder / "one_bit_scans.jpg", Plain = Folder / "progressive.jpg";
  // 16384 x 16384 grey, every chunk naming one stream of 883 one-bit
  // scans: 16,384 tiles of 128 x 128, or 2,048 strips of 8 rows.
  std::string Tiles = Folder / "tiles_of_one_stream.tif", Strips = Folder / "strips_of_one_stream.tif";
  TLargeFiles() {
    ztest::WriteFile(OneBit, jpegscans::OneBitScans(kLargeSide, kLargeSide));
    ztest::WriteFile(Plain, Progressive(kLargeSide));
    ztest::WriteFile(Tiles, jpegscans::SharedStreamTiff(kTiffSide, 128, 0,
                                                        jpegscans::OneBitScans(128, 128, 14), 342000));
    ztest::WriteFile(Strips, jpegscans::SharedStreamTiff(kTiffSide, 0, 8,
                                                         jpegscans::OneBitScans(kTiffSide, 8, 14), 342000));
  }
};

TLargeFiles& LargeFiles() {
  static TLargeFiles Files;
  return Files;
}

// Run as "--read FILE": reads FILE through the binding; exit status 0 when
// it read whole, 2 when it was refused.
int ReadThroughBinding(const std::string& Path) {
  TMemoryStream S;
  S.LoadFromFile(Path);
  TPxBitmap Out;
  TIOParamsVals Params;
  bool Abort = false;
  TPxCodecProgress Progress;
  Progress.AbortFlag = &Abort;
  ReadJPEGStream(&S, nullptr, &Out, false, false, Progress, &Params);
  return Abort ? 2 : Out.GetHeight() == kLargeSide ? 0 : 1;
}

// Run as "--read-tiff FILE": reads FILE through the TIFF reader; exit
// status 0 when it read whole, 2 when it was refused.
int ReadThroughTiffReader(const std::string& Path) {
  TMemoryStream S;
  S.LoadFromFile(Path);
  TPxBitmap Out;
  TIOParamsVals Params;
  bool Abort = false;
  TPxCodecProgress Progress;
  Progress.AbortFlag = &Abort;
  std::unique_ptr<TPxMask> Mask;
  Integer Pages = 0;
  ReadTIFFStream(&Out, &S, Pages, false, false, Mask, false, Progress, &Params);
  return Abort ? 2 : Out.GetHeight() == kTiffSide ? 0 : 1;
}

std::vector<std::string> Djpeg(const std::string& File) {
  return {"djpeg", "-outfile", "/dev/null", File};
}

void BindingOneBitScans(benchmark::State& State) {
  ProcessesInTurn(State, {ThisProgram(), "--read", LargeFiles().OneBit}, 2,
                  Djpeg(LargeFiles().Plain));
}

void BindingProgressive(benchmark::State& State) {
  ProcessesInTurn(State, {ThisProgram(), "--read", LargeFiles().Plain}, 0,
                  Djpeg(LargeFiles().Plain));
}

void TiffTilesOfOneStream(benchmark::State& State) {
  ProcessesInTurn(State, {ThisProgram(), "--read-tiff", LargeFiles().Tiles}, 2,
                  Djpeg(LargeFiles().Plain));
}

void TiffStripsOfOneStream(benchmark::State& State) {
  ProcessesInTurn(State, {ThisProgram(), "--read-tiff", LargeFiles().Strips}, 2,
                  Djpeg(LargeFiles().Plain));
}

void DjpegOneBitScans(benchmark::State& State) {
  ProcessesInTurn(State, Djpeg(LargeFiles().OneBit), 0, Djpeg(LargeFiles().Plain));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--read") == 0) return ReadThroughBinding(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--read-tiff") == 0) return ReadThroughTiffReader(argv[2]);
  if (ztest::RunProgram({"djpeg", "-version"}).Status != 0) {
    std::fprintf(stderr, "djpeg is not installed\n");
    return 1;
  }
  std::printf("files: %zu bytes, and %zu with the repeated scans\n", Legitimate().size(),
              RepeatedScans().size());
  std::printf("8192 x 8192: %zu bytes of 505 one-bit scans, %zu of the simple progression\n",
              ztest::ReadFile(LargeFiles().OneBit).size(),
              ztest::ReadFile(LargeFiles().Plain).size());
  std::printf("16384 x 16384 TIFF: %zu bytes of tiles, %zu of strips, of one 883-scan stream\n",
              ztest::ReadFile(LargeFiles().Tiles).size(),
              ztest::ReadFile(LargeFiles().Strips).size());
  benchmark::Initialize(&argc, argv);
  // Each run: its name, its function, its iterations and its row.
  struct TBench {
    const char* Name;
    void (*Run)(benchmark::State&);
    int Iterations;
    const char* Label;
  };
  const TBench Benches[] = {
      {"legitimate", ReadLegitimate, 10, "4096: binding, the 66 KB file"},
      {"repeated", ReadRepeatedScans, 10, "4096: binding, 1,000 more scans (refused)"},
      {"library-repeated", DirectRepeatedScans, 1, "4096: the library itself, 1,000 more scans"},
      {"large-progressive", BindingProgressive, 6, "8192: binding, the progression"},
      {"large-one-bit", BindingOneBitScans, 6, "8192: binding, 505 one-bit scans (refused)"},
      {"large-djpeg-one-bit", DjpegOneBitScans, 2, "8192: djpeg, 505 one-bit scans"},
      {"tiff-tiles", TiffTilesOfOneStream, 2, "16384 TIFF: 16,384 tiles, 1 stream (refused)"},
      {"tiff-strips", TiffStripsOfOneStream, 2, "16384 TIFF: 2,048 strips, 1 stream (refused)"},
  };
  std::vector<TInTurnReporter::TRow> Rows;
  for (const TBench& B : Benches) {
    benchmark::RegisterBenchmark(B.Name, B.Run)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(B.Iterations);
    Rows.push_back({B.Label, B.Name});
  }
  TProcessesReporter Reporter("progressive grey, beside the plain file's read", Rows);
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
