// A document's memory and its load after a free, beside the same program
// of another build (the commit before a change, "--before=PATH" naming its
// bench_gif_memory_program), each run a process of its own started in turn:
// bench_gif_memory_program loads a file, frees it, loads and frees it
// again (a load after a free) and, for the squares, loads a four-frame file
// after that; or loads the file and optimises it. Kinds of file:
//   one size:    ffmpeg's test card at 320 x 240, 1,000 frames whole;
//   many sizes:  ffmpeg's screen-like pattern at 1024 x 768, 300 frames,
//                and scrolling text at 640 x 480, 300 frames, delta-coded
//                as ffmpeg writes them (each frame cut to what changes);
//                313 flat squares of every third side from 64 to 1,000,
//                and two of each side;
//   tiny:        20,000 flat frames of 24 x 24 and of 40 x 40;
//   large:       60 flat frames of 1100 x 1000;
//   the optimiser's peak on the 1024 x 768 pattern.
// Printed for each, ours beside the other build's: the rasters' bytes, the
// peak resident memory of the load, what stays resident after its free (and
// after the four-frame file), the processor time and page faults of the
// first load and of the load after the free (min / median of the rounds),
// and the machine's load before and after. "--inputs DIR" writes the
// files into DIR and names each.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "bench/giflib_peer.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

namespace {

using giflib_peer::Check;

constexpr int Rounds = 3;

// Where the inputs are written: a folder of the benchmark's own, or the
// one "--inputs DIR" names (which keeps them, and runs nothing).
std::string& InputsFolder() {
  static std::string Path;
  return Path;
}
std::string InFolder(const std::string& Name) {
  static const ztest::TTempFolder Folder;
  return InputsFolder().empty() ? Folder / Name : InputsFolder() + "/" + Name;
}

struct TKind {
  std::string Name;
  std::string Path;
  std::string Then;  // loaded after the free, when set
  bool Optimise = false;
};

// The figures of one run, by name ("peak_kb", "load_s", ...).
using TFigures = std::map<std::string, double>;

TFigures Parse(const std::string& Line) {
  TFigures Figures;
  std::istringstream In(Line);
  std::string Word;
  while (In >> Word) {
    const size_t Equals = Word.find('=');
    if (Equals != std::string::npos) Figures[Word.substr(0, Equals)] = std::atof(Word.c_str() + Equals + 1);
  }
  return Figures;
}

// Every run of a kind, ours and the other build's.
std::map<std::string, std::pair<std::vector<TFigures>, std::vector<TFigures>>>& Runs() {
  static std::map<std::string, std::pair<std::vector<TFigures>, std::vector<TFigures>>> All;
  return All;
}

bool RunSide(const std::string& Program, const TKind& Kind, std::vector<TFigures>& Into) {
  std::vector<std::string> Args{Program, Kind.Optimise ? "optimise" : "load", Kind.Path};
  if (!Kind.Then.empty()) Args.push_back(Kind.Then);
  const ztest::TRun Run = ztest::RunProgram(Args, ztest::ptAsInstalled);
  if (Run.Status != 0) return false;
  Into.push_back(Parse(Run.Output));
  return Into.back().count("rasters") != 0;
}

void Measure(benchmark::State& State, const TKind& Kind) {
  auto& [Ours, Theirs] = Runs()[Kind.Name];
  for (auto _ : State) {
    if (!RunSide(ProgramBesideThis("bench_gif_memory_program"), Kind, Ours) ||
        (!BeforeProgram().empty() && !RunSide(BeforeProgram(), Kind, Theirs))) {
      State.SkipWithError("the program failed");
      return;
    }
  }
}

// A file of flat frames of the given sizes at the screen's top left, each
// with a graphic control extension, written by giflib.
void WriteFlatFrames(const std::string& Path, const std::vector<std::pair<int, int>>& Sizes) {
  int Width = 1, Height = 1;
  for (const auto& [W, H] : Sizes) {
    Width = std::max(Width, W);
    Height = std::max(Height, H);
  }
  int Error = 0;
  GifFileType* Gif = EGifOpenFileName(Path.c_str(), false, &Error);
  Check(Gif != nullptr, "open for writing");
  ColorMapObject* Map = GifMakeMapObject(4, nullptr);
  Map->Colors[1] = {255, 255, 255};
  Map->Colors[2] = {255, 0, 0};
  Map->Colors[3] = {0, 0, 255};
  EGifSetGifVersion(Gif, true);
  bool Ok = EGifPutScreenDesc(Gif, Width, Height, 2, 0, Map) == GIF_OK;
  GraphicsControlBlock Control{DISPOSE_DO_NOT, false, 4, NO_TRANSPARENT_COLOR};
  GifByteType Extension[4];
  const size_t ExtensionSize = EGifGCBToExtension(&Control, Extension);
  std::vector<GifPixelType> Row;
  for (size_t f = 0; f < Sizes.size() && Ok; ++f) {
    const auto [W, H] = Sizes[f];
    Row.assign(size_t(W), GifPixelType(f % 4));
    Ok = EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, int(ExtensionSize), Extension) == GIF_OK &&
         EGifPutImageDesc(Gif, 0, 0, W, H, false, nullptr) == GIF_OK;
    for (int y = 0; y < H && Ok; ++y) Ok = EGifPutLine(Gif, Row.data(), W) == GIF_OK;
  }
  Ok = EGifCloseFile(Gif, &Error) == GIF_OK && Ok;
  GifFreeMapObject(Map);
  Check(Ok, "write");
}

// The kinds whose maker is installed.
std::vector<TKind> Prepare() {
  std::vector<TKind> Kinds;
  const bool Ffmpeg = ztest::RunProgram({"ffmpeg", "-version"}).Status == 0;
  // A palette is made once the source ends, so each source ends by itself.
  auto FromFfmpeg = [&](const std::string& Name, const std::string& Source,
                        const std::string& Filter, bool Whole) {
    if (!Ffmpeg) return;
    const std::string Path = InFolder("ffmpeg-" + std::to_string(Kinds.size()) + ".gif");
    std::vector<std::string> Command{"ffmpeg", "-hide_banner", "-loglevel", "error", "-y",
                                     "-f",     "lavfi",        "-i",        Source};
    if (!Filter.empty()) Command.insert(Command.end(), {"-vf", Filter});
    if (Whole) Command.insert(Command.end(), {"-gifflags", "-offsetting-transdiff"});
    Command.push_back(Path);
    if (ztest::RunProgram(Command).Status == 0) Kinds.push_back({Name, Path, "", false});
  };
  const std::string OwnPalette = "split[a][b];[a]palettegen[p];[b][p]paletteuse=dither=none";
  FromFfmpeg("one size: testsrc 320x240 whole, 1000 frames",
             "testsrc=size=320x240:rate=25:duration=40", "", true);
  FromFfmpeg("many sizes: testsrc2 1024x768 delta-coded, 300 frames",
             "testsrc2=size=1024x768:rate=25:duration=12", OwnPalette, false);
  {
    const std::string Text = InFolder("text.txt");
    std::ofstream Lines(Text);
    for (int i = 1; i <= 400; ++i)
      Lines << "Line " << i << ": the quick brown fox jumps over the lazy dog, " << i * 7919 % 1000
            << " times\n";
    Lines.close();
    FromFfmpeg("many sizes: scrolling text 640x480 delta-coded, 300 frames",
               "color=c=white:size=640x480:rate=25:duration=12",
               "drawtext=font=Sans:fontsize=18:textfile=" + Text + ":x=20:y=h-t*120," + OwnPalette,
               false);
  }
  if (!Kinds.empty() && Kinds.size() >= 2)
    Kinds.push_back({"optimiser's peak: testsrc2 1024x768 delta-coded", Kinds[1].Path, "", true});
  std::vector<std::pair<int, int>> Squares, Twice;
  for (int Side = 64; Side <= 1000; Side += 3) {
    Squares.emplace_back(Side, Side);
    Twice.insert(Twice.end(), {{Side, Side}, {Side, Side}});
  }
  const std::string Four = InFolder("four.gif");
  WriteFlatFrames(Four, std::vector<std::pair<int, int>>(4, {320, 240}));
  const std::pair<std::string, std::vector<std::pair<int, int>>> Flat[] = {
      {"many sizes: 313 flat squares 64..1000, then 4 frames", Squares},
      {"many sizes: two of each side, then 4 frames", Twice},
      {"tiny: 20,000 of 24x24", std::vector<std::pair<int, int>>(20000, {24, 24})},
      {"tiny: 20,000 of 40x40", std::vector<std::pair<int, int>>(20000, {40, 40})},
      {"large: 60 of 1100x1000", std::vector<std::pair<int, int>>(60, {1100, 1000})}};
  int n = 0;
  for (const auto& [Name, Sizes] : Flat) {
    const std::string Path = InFolder("flat-" + std::to_string(n++) + ".gif");
    WriteFlatFrames(Path, Sizes);
    Kinds.push_back({Name, Path, Sizes.size() < 1000 ? Four : "", false});
  }
  return Kinds;
}

std::vector<double> Column(const std::vector<TFigures>& Runs, const char* Name) {
  std::vector<double> Values;
  for (const TFigures& F : Runs)
    if (F.count(Name) != 0) Values.push_back(F.at(Name));
  return Values;
}

double MaxOf(const std::vector<double>& Values) {
  return Values.empty() ? 0 : *std::max_element(Values.begin(), Values.end());
}
double MinOf(const std::vector<double>& Values) {
  return Values.empty() ? 0 : *std::min_element(Values.begin(), Values.end());
}

// "ours / theirs" of a figure: megabytes (the largest of the runs) or
// milliseconds and faults (min / median).
std::string Megabytes(const std::vector<TFigures>& Ours, const std::vector<TFigures>& Theirs,
                      const char* Name) {
  char Text[96];
  const double A = MaxOf(Column(Ours, Name)) / 1024, B = MaxOf(Column(Theirs, Name)) / 1024;
  if (Theirs.empty()) std::snprintf(Text, sizeof Text, "%.0f", A);
  else std::snprintf(Text, sizeof Text, "%.0f / %.0f (%.2fx)", A, B, B > 0 ? A / B : 0);
  return Text;
}
std::string Spread(const std::vector<TFigures>& Runs, const char* Name, double Scale) {
  char Text[64];
  const std::vector<double> Values = Column(Runs, Name);
  std::snprintf(Text, sizeof Text, "%.0f/%.0f", MinOf(Values) * Scale, MedianOf(Values) * Scale);
  return Text;
}

void PrintTable(const std::vector<TKind>& Kinds, const std::string& LoadBefore) {
  const bool Before = !BeforeProgram().empty();
  std::printf(
      "\nmemory (MB, the largest of %d runs), ours%s; load (ms, min/median) and page "
      "faults (min/median)\nmachine's load (1, 5, 15 min): %s before, %s after\n",
      Rounds, Before ? " / the build before (ratio)" : "", LoadBefore.c_str(),
      LoadAverages().c_str());
  for (const TKind& Kind : Kinds) {
    const auto& [Ours, Theirs] = Runs()[Kind.Name];
    if (Ours.empty()) continue;
    std::printf("\n%s: rasters %.1f MB\n", Kind.Name.c_str(), Ours.front().at("rasters") / 1048576);
    std::printf("  peak          %s\n", Megabytes(Ours, Theirs, "peak_kb").c_str());
    if (Kind.Optimise) {
      std::printf("  loaded        %s\n", Megabytes(Ours, Theirs, "loaded_kb").c_str());
      std::printf("  optimise ms   %s", Spread(Ours, "optimise_s", 1000).c_str());
      if (Before) std::printf("  before %s", Spread(Theirs, "optimise_s", 1000).c_str());
      std::printf("\n");
      continue;
    }
    std::printf("  after a free  %s\n", Megabytes(Ours, Theirs, "freed_kb").c_str());
    std::printf("  load again    %s peak, %s after its free\n",
                Megabytes(Ours, Theirs, "repeak_kb").c_str(),
                Megabytes(Ours, Theirs, "refreed_kb").c_str());
    if (!Kind.Then.empty())
      std::printf("  4 frames then %s\n", Megabytes(Ours, Theirs, "then_kb").c_str());
    for (const auto& [Label, Time, Faults] :
         {std::tuple{"first load   ", "load_s", "faults"},
          std::tuple{"load after a free", "reload_s", "refaults"}}) {
      std::printf("  %s ms %s faults %s", Label, Spread(Ours, Time, 1000).c_str(),
                  Spread(Ours, Faults, 1).c_str());
      if (Before)
        std::printf("  before: ms %s faults %s", Spread(Theirs, Time, 1000).c_str(),
                    Spread(Theirs, Faults, 1).c_str());
      std::printf("\n");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--inputs") InputsFolder() = argv[2];
  BeforeProgram() = TakeBeforeOption(argc, argv);
  std::vector<TKind> Kinds;
  try {
    Kinds = Prepare();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_gif_memory: %s\n", e.what());
    return 1;
  }
  if (!InputsFolder().empty()) {
    for (const TKind& Kind : Kinds) std::printf("%s: %s\n", Kind.Path.c_str(), Kind.Name.c_str());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  const std::string LoadBefore = LoadAverages();
  for (const TKind& Kind : Kinds)
    benchmark::RegisterBenchmark(Kind.Name.c_str(), Measure, Kind)
        ->Iterations(Rounds)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintTable(Kinds, LoadBefore);
  return 0;
}
