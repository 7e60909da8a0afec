// Importing ordinary AVI clips as the editor's command does (ImportAviToGif,
// no cancel), each import a process of this program ("--import FILE",
// started as the editor starts: in the environment the program has, no
// setting of the heap or the loader added), beside ffmpeg as a process, the
// two in turn, timed by their processor time, with their peak resident
// memory printed beside:
// - the import beside ffmpeg decoding the same frames to 24-bit rows. The
//   import reads the frames for the clip's palette, keeping them while
//   memory allows, and reduces each to the palette; ffmpeg decodes each
//   once;
// - the import with its animation written as the command writes it
//   ("--import FILE GIF") beside ffmpeg's whole conversion to a GIF file of
//   one palette (palettegen, then paletteuse over the frames again).
// The clips are screen recordings in H.264 made by ffmpeg:
// - a still screen of 640 x 480, 15 frames a second for 20 seconds (300
//   frames);
// - a square moving over the same screen for 15 seconds (225 frames).
// And what a crafted clip costs: 9 motion JPEG frames of 4096 x 4096,
// each a flat grey progressive picture of 505 scans of one bit (473 KB),
// refused once the clip's budget of JPEG work is spent (the import fails
// with its message for a frame that cannot be read), beside ffmpeg
// decoding every scan of every frame (to nothing).
// Last, the resident memory of an import once its animation is freed.
// "--before=PATH" also runs PATH, this program of another build (the
// commit before a change), importing both clips beside ours.
// The machine's load averages are printed before and after the runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/jpeg_scan_files.h"
#include "bench/process_measure.h"
#include "editor/avi_import.h"
#include "editor/gif_routines.h"
#include "gif/gif_image.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

namespace {

// Stops nowhere.
class TNoCancel : public editor::TAviImportProgress {
 public:
  void SetText(const std::string&) override {}
  void SetBarRange(plat::Integer, plat::Integer) override {}
  void SetBarPosition(plat::Integer) override {}
  void StepBar() override {}
  bool Cancelled() override { return false; }
};

// Run as "--import FILE [GIF]": the import, and with GIF its animation
// written there as the command writes it. Exit status 0 when the import
// made frames, 2 when it made none, 1 when it failed. As "--free FILE":
// the import, then its animation freed, printing the process's peak
// resident memory and what it still holds, in kB.
int Import(const std::string& Path, const char* Gif, bool Free = false) {
  try {
    {
      gif::TGIFImage Image;
      TNoCancel Progress;
      editor::ImportAviToGif(&Image, Path, &Progress);
      if (Image.GetImages()->GetCount() == 0) return 2;
      if (Gif != nullptr) {
        editor::PrepareAnimation(&Image, true, 0);
        Image.SaveToFile(Gif);
      }
    }
    if (Free) std::printf("%ld %ld\n", StatusKB("VmHWM"), StatusKB("VmRSS"));
    return 0;
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s\n", E.what());
    return 1;
  }
}

// A desktop of 640 x 480 at 15 frames a second: a light screen with a grid
// of icons and a window with its title bar.
constexpr const char* kScreen =
    "color=c=0xD8D8E0:size=640x480:rate=15,drawgrid=w=48:h=48:t=2:c=0x4060A0,"
    "drawbox=x=60:y=40:w=320:h=240:c=white:t=fill,drawbox=x=60:y=40:w=320:h=20:c=0x203080:t=fill";

bool Record(const std::string& Source, const char* Seconds, const std::string& Name) {
  return ztest::RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", Source, "-t",
                            Seconds, "-c:v", "libx264", "-pix_fmt", "yuv420p", Name})
             .Status == 0;
}

struct TClips {
  ztest::TTempFolder Folder;
  std::string Still = Folder / "still.avi", Moving = Folder / "moving.avi";
  std::string Scans = Folder / "one_bit_scans.avi";
  bool Made = false;
  TClips() {
    ztest::WriteFile(Scans, jpegscans::MjpegClip(4096, std::vector<std::string>(
                                                           9, jpegscans::OneBitScans(4096, 4096))));
    Made = Record(kScreen, "20", Still) &&
           Record(std::string(kScreen) +
                      "[screen];color=c=red:size=40x40:rate=15[square];"
                      "[screen][square]overlay=x='mod(t*80,600)':y=200",
                  "15", Moving);
  }
};

TClips& Clips() {
  static TClips Files;
  return Files;
}

std::vector<std::string> Ours(const std::string& File) { return {ThisProgram(), "--import", File}; }

std::vector<std::string> OursToGif(const std::string& File) {
  return {ThisProgram(), "--import", File, Clips().Folder / "ours.gif"};
}

std::vector<std::string> PeerDecode(const std::string& File) {
  return {"ffmpeg", "-v", "error", "-i", File, "-pix_fmt", "rgb24", "-f", "null", "-"};
}

std::vector<std::string> PeerToGif(const std::string& File) {
  return {"ffmpeg",
          "-v",
          "error",
          "-y",
          "-i",
          File,
          "-vf",
          "split[a][b];[a]palettegen[p];[b][p]paletteuse",
          Clips().Folder / "peer.gif"};
}

// A row of the table: our program and the peer's in turn, each a process
// that must end with its status.
struct TImportRun {
  const char* Name;
  const char* Label;
  int Iterations;
  std::vector<std::string> Ours;
  int OursStatus;
  std::vector<std::string> Peer;
};

std::vector<TImportRun> ImportRuns() {
  const TClips& C = Clips();
  const std::vector<std::string> PeerScans = {"ffmpeg", "-v", "error", "-i",
                                              C.Scans,  "-f", "null",  "-"};
  const auto Before = [](const std::string& File) {
    return std::vector<std::string>{BeforeProgram(), "--import", File};
  };
  std::vector<TImportRun> Runs = {{"still", "640 x 480 still screen, 300 frames (H.264)", 6,
                                   Ours(C.Still), 0, PeerDecode(C.Still)},
                                  {"moving", "640 x 480 moving square, 225 frames (H.264)", 6,
                                   Ours(C.Moving), 0, PeerDecode(C.Moving)},
                                  {"still-gif", "still screen to GIF, beside ffmpeg's to GIF", 4,
                                   OursToGif(C.Still), 0, PeerToGif(C.Still)},
                                  {"moving-gif", "moving square to GIF, beside ffmpeg's to GIF", 4,
                                   OursToGif(C.Moving), 0, PeerToGif(C.Moving)},
                                  {"one-bit-scans", "9 MJPEG frames of 505 scans, 4096 (refused)",
                                   2, Ours(C.Scans), 1, PeerScans}};
  if (!BeforeProgram().empty()) {
    Runs.push_back({"still-before", "still screen, beside the build before", 6, Ours(C.Still), 0,
                    Before(C.Still)});
    Runs.push_back({"moving-before", "moving square, beside the build before", 6, Ours(C.Moving), 0,
                    Before(C.Moving)});
  }
  return Runs;
}

// The resident memory of Program's import of each clip once its animation
// is freed, beside its peak, and the same of the build before when given.
void PrintMemoryAfterFree() {
  std::printf("\n%-48s %14s %14s\n", "resident memory after the animation is freed", "peak",
              "after");
  const auto Row = [](const char* Label, const std::string& Program, const std::string& Clip) {
    long Peak = 0, After = 0;
    const ztest::TRun Run = ztest::RunProgram({Program, "--free", Clip}, ztest::ptAsInstalled);
    if (Run.Status != 0 || std::sscanf(Run.Output.c_str(), "%ld %ld", &Peak, &After) != 2) return;
    std::printf("%-48s %11.1f MB %11.1f MB\n", Label, double(Peak) / 1024, double(After) / 1024);
  };
  Row("640 x 480 still screen, 300 frames", ThisProgram(), Clips().Still);
  Row("640 x 480 moving square, 225 frames", ThisProgram(), Clips().Moving);
  if (BeforeProgram().empty()) return;
  Row("still screen, the build before", BeforeProgram(), Clips().Still);
  Row("moving square, the build before", BeforeProgram(), Clips().Moving);
}

void PrintLoad(const char* When) {
  std::printf("load averages (1, 5, 15 minutes) %s: %s on %ld processors\n", When,
              LoadAverages().c_str(), sysconf(_SC_NPROCESSORS_ONLN));
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--import") == 0)
    return Import(argv[2], argc == 4 ? argv[3] : nullptr);
  if (argc == 3 && std::strcmp(argv[1], "--free") == 0) return Import(argv[2], nullptr, true);
  BeforeProgram() = TakeBeforeOption(argc, argv);
  if (!Clips().Made) {
    std::fprintf(stderr, "ffmpeg is not installed\n");
    return 1;
  }
  std::printf("clips: %s bytes of a still screen, %s of a moving square, %s of scans\n",
              std::to_string(ztest::ReadFile(Clips().Still).size()).c_str(),
              std::to_string(ztest::ReadFile(Clips().Moving).size()).c_str(),
              std::to_string(ztest::ReadFile(Clips().Scans).size()).c_str());
  PrintLoad("before");
  benchmark::Initialize(&argc, argv);
  const std::vector<TImportRun> Runs = ImportRuns();
  std::vector<TInTurnReporter::TRow> Rows;
  for (const TImportRun& Run : Runs) {
    benchmark::RegisterBenchmark(Run.Name,
                                 [&Run](benchmark::State& State) {
                                   ProcessesInTurn(State, Run.Ours, Run.OursStatus, Run.Peer);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(Run.Iterations);
    Rows.push_back({Run.Label, Run.Name});
  }
  TProcessesReporter Reporter("AVI import beside ffmpeg, processor time", Rows);
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  PrintMemoryAfterFree();
  PrintLoad("after");
  return 0;
}
