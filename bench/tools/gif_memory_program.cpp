// A document's memory as a program of its own holds it, for the memory
// benchmark (gif_memory.cpp), which runs it beside the same program of
// another build. It links the GIF library alone and sets nothing the
// library's programs do not.
//
//   load IN [THEN]  loads IN, frees it, loads it again and frees it; then,
//                   when given, loads the small file THEN after the free.
//   optimise IN     loads IN and optimises it as the optimise program
//                   does (masked, trimmed, stripped, the maps merged).
//
// Prints one line of figures, nothing before the end (no buffer of the
// output lies among a document's blocks): the rasters' bytes, the resident
// memory at the start, at its peak after the first load, after each free
// and after THEN (kB), and the processor time (s) and page faults of each
// load.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "bench/support/process_figures.h"
#include "gif/gif_image.h"

namespace {

using bench::MinorFaults;
using bench::OwnSeconds;
using bench::StatusKB;

struct TLoad {
  std::unique_ptr<gif::TGIFImage> Image;
  double Seconds = 0;
  long Faults = 0;
};

TLoad Load(const char* Path) {
  TLoad Step;
  const double Start = OwnSeconds();
  const long Faults = MinorFaults();
  Step.Image = std::make_unique<gif::TGIFImage>();
  Step.Image->LoadFromFile(Path);
  Step.Seconds = OwnSeconds() - Start;
  Step.Faults = MinorFaults() - Faults;
  return Step;
}

long long RasterBytes(gif::TGIFImage& Image) {
  long long Bytes = 0;
  for (int i = 0; i < Image.GetImages()->GetCount(); ++i)
    Bytes += static_cast<long long>(Image.GetImages()->FrameAt(i)->GetWidth()) *
             Image.GetImages()->FrameAt(i)->GetHeight();
  return Bytes;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("ZANDREL_BACKEND", "headless", 0);
  const std::string Mode = argc > 2 ? argv[1] : "";
  if (!((Mode == "load" && (argc == 3 || argc == 4)) || (Mode == "optimise" && argc == 3))) {
    std::fprintf(stderr, "usage: %s load IN [THEN] | optimise IN\n", argv[0]);
    return 2;
  }
  try {
    const long StartKB = StatusKB("VmRSS");
    if (Mode == "optimise") {
      TLoad First = Load(argv[2]);
      const long long Rasters = RasterBytes(*First.Image);
      const long LoadedKB = StatusKB("VmHWM");
      const double Start = OwnSeconds();
      First.Image->Optimize(gif::opMaskUnchanged | gif::opTrim | gif::opStripHidden);
      First.Image->MergeLocalColorMaps(false);
      const double Seconds = OwnSeconds() - Start;
      std::printf("rasters=%lld start_kb=%ld loaded_kb=%ld peak_kb=%ld optimise_s=%.4f\n", Rasters,
                  StartKB, LoadedKB, StatusKB("VmHWM"), Seconds);
      return 0;
    }
    TLoad First = Load(argv[2]);
    const long long Rasters = RasterBytes(*First.Image);
    const long PeakKB = StatusKB("VmHWM");
    First.Image.reset();
    const long FreedKB = StatusKB("VmRSS");
    TLoad Again = Load(argv[2]);
    const long AgainPeakKB = StatusKB("VmHWM");
    Again.Image.reset();
    const long AgainFreedKB = StatusKB("VmRSS");
    long ThenKB = 0;
    if (argc == 4) {
      TLoad Then = Load(argv[3]);
      ThenKB = StatusKB("VmRSS");
    }
    std::printf(
        "rasters=%lld start_kb=%ld peak_kb=%ld freed_kb=%ld load_s=%.4f faults=%ld "
        "reload_s=%.4f refaults=%ld repeak_kb=%ld refreed_kb=%ld then_kb=%ld\n",
        Rasters, StartKB, PeakKB, FreedKB, First.Seconds, First.Faults, Again.Seconds, Again.Faults,
        AgainPeakKB, AgainFreedKB, ThenKB);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
