// Importing AVI files as the editor's command does (ImportAviToGif, no
// cancel), each import a process of this program ("--import FILE"), beside
// ffmpeg as a process reading the same file, the two in turn, timed by
// their processor time, with their peak resident memory printed beside:
// - 2,000 run-length frames of 4096 x 4096 pixels, each one end code, with
//   their index (53 KB): refused before a frame is read, beside ffmpeg
//   decoding every frame (to nothing);
// - a 64 x 48 clip of 25 uncompressed frames (ffmpeg's test pattern, 231
//   KB), imported whole, beside ffmpeg writing its GIF with one palette
//   made from all the frames;
// - 9 motion JPEG frames of 4096 x 4096, each a flat grey progressive
//   picture of 505 scans of one bit (473 KB): refused at the first frame
//   (the import fails with its message for a frame that cannot be read),
//   beside ffmpeg decoding every scan of every frame (to nothing).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/jpeg_scan_files.h"
#include "bench/process_measure.h"
#include "editor/avi_import.h"
#include "gif/gif_image.h"
#include "testing/byte_writer.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

namespace {

using ztest::TBytes;
using ztest::TByteWriter;

TBytes Chunk(const std::string& Id, const TBytes& Data) {
  TByteWriter W;
  W.Text(Id).U32(uint32_t(Data.size())).Raw(Data);
  if (Data.size() % 2 != 0) W.U8(0);
  return W.B;
}

TBytes List(const std::string& Type, const TBytes& Body) {
  TByteWriter W;
  W.Text(Type).Raw(Body);
  return Chunk("LIST", W.B);
}

// Frames run-length frames of Side x Side, each the end-of-picture code
// alone, with the index a writer adds; two colours.
TBytes EndCodeClip(uint32_t Side, uint32_t Frames) {
  TByteWriter Main;
  for (uint32_t v : {100000u, 0u, 0u, 0u, Frames, 0u, 1u, 0u, Side, Side, 0u, 0u, 0u, 0u})
    Main.U32(v);
  TByteWriter Header;
  Header.Text("vids").U32(0).U32(0).U16(0).U16(0);
  for (uint32_t v : {0u, 1u, 10u, 0u, Frames, 0u, 0xFFFFFFFFu, 0u}) Header.U32(v);
  Header.U16(0).U16(0).U16(uint16_t(Side)).U16(uint16_t(Side));
  TByteWriter Format;
  Format.U32(40).U32(Side).U32(Side).U16(1).U16(8).U32(1).U32(Side * Side);
  Format.U32(0).U32(0).U32(2).U32(0).U32(0x000000).U32(0xFFFFFF);
  TByteWriter Hdrl;
  Hdrl.Raw(Chunk("avih", Main.B));
  TByteWriter Strl;
  Strl.Raw(Chunk("strh", Header.B)).Raw(Chunk("strf", Format.B));
  Hdrl.Raw(List("strl", Strl.B));
  TByteWriter Movie, Index;
  for (uint32_t i = 0; i < Frames; ++i) {
    Index.Text("00dc").U32(i == 0 ? 0x10 : 0).U32(uint32_t(4 + Movie.B.size())).U32(2);
    Movie.Raw(Chunk("00dc", {0, 1}));
  }
  TByteWriter Body;
  Body.Text("AVI ").Raw(List("hdrl", Hdrl.B)).Raw(List("movi", Movie.B));
  Body.Raw(Chunk("idx1", Index.B));
  return Chunk("RIFF", Body.B);
}

// Stops nowhere.
class TNoCancel : public editor::TAviImportProgress {
 public:
  void SetText(const std::string&) override {}
  void SetBarRange(plat::Integer, plat::Integer) override {}
  void SetBarPosition(plat::Integer) override {}
  void StepBar() override {}
  bool Cancelled() override { return false; }
};

// Run as "--import FILE": exit status 0 when the import made frames, 2
// when it made none, 1 when it failed.
int Import(const std::string& Path) {
  try {
    gif::TGIFImage Image;
    TNoCancel Progress;
    editor::ImportAviToGif(&Image, Path, &Progress);
    return Image.GetImages()->GetCount() > 0 ? 0 : 2;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s\n", E.what());
    return 1;
  }
}

struct TClips {
  ztest::TTempFolder Folder;
  std::string EndCodes = Folder / "end_codes.avi", Pattern = Folder / "pattern.avi";
  std::string Gif = Folder / "peer.gif", Scans = Folder / "one_bit_scans.avi";
  bool Made = false;
  TClips() {
    const TBytes Bytes = EndCodeClip(4096, 2000);
    ztest::WriteFile(EndCodes, std::string(Bytes.begin(), Bytes.end()));
    ztest::WriteFile(Scans, jpegscans::MjpegClip(
                                4096, std::vector<std::string>(9, jpegscans::OneBitScans(4096, 4096))));
    Made = ztest::RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                              "testsrc2=size=64x48:rate=25", "-frames:v", "25", "-c:v", "rawvideo",
                              "-pix_fmt", "bgr24", Pattern})
               .Status == 0;
  }
};

TClips& Clips() {
  static TClips Files;
  return Files;
}

std::vector<std::string> Ours(const std::string& File) { return {ThisProgram(), "--import", File}; }

void EndCodes(benchmark::State& State) {
  ProcessesInTurn(State, Ours(Clips().EndCodes), 2,
                  {"ffmpeg", "-v", "error", "-i", Clips().EndCodes, "-f", "null", "-"});
}

void Pattern(benchmark::State& State) {
  ProcessesInTurn(State, Ours(Clips().Pattern), 0,
                  {"ffmpeg", "-v", "error", "-y", "-i", Clips().Pattern, "-vf",
                   "split[a][b];[a]palettegen[p];[b][p]paletteuse", Clips().Gif});
}

void OneBitScans(benchmark::State& State) {
  ProcessesInTurn(State, Ours(Clips().Scans), 1,
                  {"ffmpeg", "-v", "error", "-i", Clips().Scans, "-f", "null", "-"});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--import") == 0) return Import(argv[2]);
  if (!Clips().Made) {
    std::fprintf(stderr, "ffmpeg is not installed\n");
    return 1;
  }
  std::printf("clips: %s bytes of 2,000 end codes, %s of the test pattern, %s of scans\n",
              std::to_string(ztest::ReadFile(Clips().EndCodes).size()).c_str(),
              std::to_string(ztest::ReadFile(Clips().Pattern).size()).c_str(),
              std::to_string(ztest::ReadFile(Clips().Scans).size()).c_str());
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("end-codes", EndCodes)->Unit(benchmark::kMillisecond)->Iterations(4);
  benchmark::RegisterBenchmark("pattern", Pattern)->Unit(benchmark::kMillisecond)->Iterations(10);
  benchmark::RegisterBenchmark("one-bit-scans", OneBitScans)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(2);
  TProcessesReporter Reporter("AVI import, processor time beside ffmpeg's",
                              {{"2,000 frames of 4096 x 4096, end codes (refused)", "end-codes"},
                               {"64 x 48, 25 frames, beside ffmpeg's GIF", "pattern"},
                               {"9 MJPEG frames of 505 scans, 4096 (refused)", "one-bit-scans"}});
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
