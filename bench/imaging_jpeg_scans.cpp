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
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/io/jpeg_codec.h"
#include "platform/rtl/streams.h"

// After the project headers: the library defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace {

using namespace imaging;

constexpr int kSide = 4096;

// The library's simple progression of a flat grey picture.
std::string Progressive() {
  jpeg_compress_struct C{};
  jpeg_error_mgr E{};
  C.err = jpeg_std_error(&E);
  jpeg_create_compress(&C);
  C.image_width = C.image_height = kSide;
  C.input_components = 1;
  C.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&C);
  jpeg_simple_progression(&C);
  unsigned char* Mem = nullptr;
  unsigned long Size = 0;
  jpeg_mem_dest(&C, &Mem, &Size);
  jpeg_start_compress(&C, TRUE);
  std::vector<JSAMPLE> Row(kSide, 128);
  for (int y = 0; y < kSide; ++y) {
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

}  // namespace

int main(int argc, char** argv) {
  std::printf("files: %zu bytes, and %zu with the repeated scans\n", Legitimate().size(),
              RepeatedScans().size());
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("legitimate", ReadLegitimate)->Unit(benchmark::kMillisecond)->Iterations(10);
  benchmark::RegisterBenchmark("repeated", ReadRepeatedScans)->Unit(benchmark::kMillisecond)->Iterations(10);
  benchmark::RegisterBenchmark("library-repeated", DirectRepeatedScans)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  TInTurnReporter Reporter(
      "4096 x 4096 grey, progressive: time vs the library reading the 66 KB file",
      {{"binding, the 66 KB file", "legitimate"},
       {"binding, 1,000 more scans (refused)", "repeated"},
       {"the library itself, 1,000 more scans", "library-repeated"}});
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
