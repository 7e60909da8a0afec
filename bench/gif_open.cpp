// Opening a large animation as the editor does: reading a 200-frame
// 640 x 480 file (256 colours, made once at start-up from a fixed seed and
// written by giflib) and rendering every frame to its bitmap, beside
// giflib's reading of the same file (DGifSlurp) and compositing of each
// frame, with its disposal, onto a canvas of colour indexes. Throughput
// counts pixels; the two run in turn in one loop and the speed is printed
// as a ratio to giflib's. Then the peak memory of each open, measured in a
// fresh process of this program (the growth of its resident high-water
// mark), against the decoded raster bytes.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "bench/giflib_peer.h"
#include "gif/gif_image.h"
#include "gif/gif_subimage.h"
#include "testing/gif_animations.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

namespace {

using namespace gif;
using giflib_peer::Check;

constexpr int Width = 640, Height = 480, FrameCount = 200, Delay = 4;
constexpr int64_t Pixels = int64_t{Width} * Height * FrameCount;

// The file every run opens; written once by main.
std::string& FilePath() {
  static std::string Path;
  return Path;
}

// ---- our library ----

// Opens the file and, with Render, renders every frame; returns the frame
// count.
int OpenOurs(const std::string& Path, bool Render = true) {
  TGIFImage Image;
  Image.LoadFromFile(Path);
  const int Count = Image.GetImages()->GetCount();
  for (int f = 0; f < Count && Render; ++f)
    benchmark::DoNotOptimize(Image.GetImages()->FrameAt(f)->GetBitmap());
  return Count;
}

// ---- giflib ----

// Draws frame i of Gif onto Canvas (indexes, screen-sized) and then applies
// its disposal, keeping what a "previous" disposal restores in Saved.
void Composite(GifFileType* Gif, int i, std::vector<GifByteType>& Canvas,
               std::vector<GifByteType>& Saved) {
  const SavedImage& Frame = Gif->SavedImages[i];
  GraphicsControlBlock Control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  DGifSavedExtensionToGCB(Gif, i, &Control);
  const GifImageDesc& D = Frame.ImageDesc;
  const int Left = std::max(D.Left, 0), Top = std::max(D.Top, 0);
  const int Right = std::min(D.Left + D.Width, Gif->SWidth);
  const int Bottom = std::min(D.Top + D.Height, Gif->SHeight);
  if (Control.DisposalMode == DISPOSE_PREVIOUS) Saved = Canvas;
  for (int y = Top; y < Bottom; ++y) {
    const GifByteType* Src = Frame.RasterBits + size_t(y - D.Top) * D.Width + (Left - D.Left);
    GifByteType* Dst = &Canvas[size_t(y) * Gif->SWidth + Left];
    if (Control.TransparentColor == NO_TRANSPARENT_COLOR)
      std::memcpy(Dst, Src, size_t(std::max(Right - Left, 0)));
    else
      for (int x = 0; x < Right - Left; ++x)
        if (Src[x] != Control.TransparentColor) Dst[x] = Src[x];
  }
  benchmark::DoNotOptimize(Canvas.data());
  benchmark::ClobberMemory();
  if (Control.DisposalMode == DISPOSE_BACKGROUND) {
    for (int y = Top; y < Bottom; ++y)
      std::memset(&Canvas[size_t(y) * Gif->SWidth + Left], Gif->SBackGroundColor,
                  size_t(std::max(Right - Left, 0)));
  } else if (Control.DisposalMode == DISPOSE_PREVIOUS) {
    Canvas.swap(Saved);
  }
}

int OpenGiflib(const std::string& Path) {
  int Error = 0;
  GifFileType* Gif = DGifOpenFileName(Path.c_str(), &Error);
  Check(Gif != nullptr, "open");
  const bool Ok = DGifSlurp(Gif) == GIF_OK;
  const int Count = Ok ? Gif->ImageCount : 0;
  if (Ok) {
    std::vector<GifByteType> Canvas(size_t(Gif->SWidth) * Gif->SHeight, Gif->SBackGroundColor);
    std::vector<GifByteType> Saved;
    for (int i = 0; i < Count; ++i) Composite(Gif, i, Canvas, Saved);
  }
  DGifCloseFile(Gif, &Error);
  Check(Ok, "read");
  return Count;
}

// ---- the runs ----

// Ours and giflib's in turn in one loop.
void Open(benchmark::State& State) {
  TimeInTurn(State, {TSideClock::Wall, [] { return OpenOurs(FilePath()) == FrameCount; }},
             {TSideClock::Wall, [] { return OpenGiflib(FilePath()) == FrameCount; }});
}

// ---- peak memory, in a fresh process ----

// Run as "--peak-memory ours|ours-load|giflib FILE": opens FILE once and prints the
// growth of the resident high-water mark in kB.
int MeasurePeak(const std::string& Who, const std::string& Path) {
  const long Before = StatusKB("VmRSS");
  if (Who == "ours" || Who == "ours-load")
    OpenOurs(Path, Who == "ours");
  else
    OpenGiflib(Path);
  std::printf("%ld\n", StatusKB("VmHWM") - Before);
  return 0;
}

// The peak growth of a fresh process opening the file; -1 when it failed.
long PeakKB(const std::string& Who) {
  const std::string Self = std::filesystem::read_symlink("/proc/self/exe").string();
  const ztest::TRun Run =
      ztest::RunProgram({Self, "--peak-memory", Who, FilePath()}, ztest::ptAsInstalled);
  return Run.Status == 0 ? std::atol(Run.Output.c_str()) : -1;
}

class TOpenReporter : public TInTurnReporter {
 public:
  TOpenReporter()
      : TInTurnReporter("pixels a second beside giflib's open and composite",
                        {{"open and render", "open", double(Pixels)}}) {}
  void Finalize() override {
    TInTurnReporter::Finalize();
    const double Raster = double(Pixels) / 1024;  // kB, one byte a pixel
    std::printf("\n%-36s %12s %10s\n", "peak memory of one open", "kB", "vs raster");
    std::printf("%-36s %12.0f %9.2fx\n", "decoded raster bytes", Raster, 1.0);
    static const std::pair<const char*, const char*> Runs[] = {
        {"giflib", "giflib open + composite"},
        {"ours-load", "zandrel open (no rendering)"},
        {"ours", "zandrel open + render"},
    };
    for (const auto& [Who, Name] : Runs) {
      const long KB = PeakKB(Who);
      std::printf("%-36s %12ld %9.2fx\n", Name, KB, KB < 0 ? 0.0 : double(KB) / Raster);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  setenv("ZANDREL_BACKEND", "headless", 0);
  if (argc == 4 && std::strcmp(argv[1], "--peak-memory") == 0) return MeasurePeak(argv[2], argv[3]);
  const ztest::TTempFolder Folder;
  FilePath() = Folder / "animation.gif";
  try {
    const ztest::TAnimation A = ztest::MakeDriftingAnimation(Width, Height, FrameCount);
    giflib_peer::Bytes File;
    giflib_peer::GiflibEncode(A, Width, Height, Delay, DISPOSE_DO_NOT, File);
    std::ofstream Out(FilePath(), std::ios::binary);
    Out.write(reinterpret_cast<const char*>(File.data()), std::streamsize(File.size()));
    Out.close();
    if (OpenOurs(FilePath()) != FrameCount || OpenGiflib(FilePath()) != FrameCount)
      throw std::runtime_error("the file does not read back as 200 frames");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_gif_open: %s\n", e.what());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("open", Open)->Unit(benchmark::kMillisecond)->MinTime(2.0);
  TOpenReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
