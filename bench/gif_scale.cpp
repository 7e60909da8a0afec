// Long animations beside the peers, in one run: files of 1,000 and 10,000
// frames of 128 x 128, of three kinds: drifting shades over a full
// 256-colour map that differ in every frame (written once by giflib), and a
// screen-like test pattern (ffmpeg's testsrc2 source through a palette of
// its own, without dither; when ffmpeg is installed) as ffmpeg writes it,
// frames cut to what changes with the unchanged pixels transparent, and the
// same with every frame whole, as screen recorders and ImageMagick write
// them; and ffmpeg's test card (testsrc) at 320 x 240 and life at 256 x 192,
// 1,000 frames each whole. Beyond them, every frame whole, the kinds users
// meet (when ffmpeg and ImageMagick are installed): rule 110's cellular
// automaton through a palette of each frame's own, 1,000 frames at 320 x 240
// and at 160 x 120; the screen-like pattern at 640 x 480 (300 frames); the
// pattern at 320 x 240 with ordered (bayer) and error-diffusion dither (300
// each), the fractal (300) and colour bars under noise that changes every
// frame (200), each through a palette of each frame's own; ImageMagick's
// noise and plasma pictures (40 each); and 20,000 and 200,000 one-pixel
// frames all alike. For each:
//   save:     the loaded document written to a file, beside giflib writing
//             the same frames to a file (drifting shades only);
//   optimise: a program of ours (bench_gif_optimise_program) that loads,
//             optimises (masking, trimming, stripping, and the maps merged
//             where no colour is lost) and saves, beside gifsicle -O2
//             reading and writing the files, and ImageMagick's layer
//             optimisation (1,000 frames of 128 x 128 only: at 10,000, or
//             larger, its default resource limits turn it away): whole
//             processes on both sides, each started, reading and writing
//             files; with "--before=PATH", also beside PATH, the same
//             program of another build (the commit before a change);
//   free:     the loaded document freed, beside giflib's DGifCloseFile (the
//             drifting shades, and 200 frames of the test card whole, whose
//             rasters of 75 KB each the C library would give back to the
//             system one by one if they were freed from the heap's top);
//   load after a free: 1,000 frames of the test card whole loaded, each
//             load after the free of the one before in this process, beside
//             giflib's read after its close (the memory a free gives back,
//             the next load takes and touches afresh).
// Each step runs in turn with its peer's in one loop (optimising beside
// gifsicle five times at 1,000 frames and three at 10,000). Times are
// processor seconds: this process's own for the in-process runs, the
// child's for the programs. Printed at the end: each of our times as a
// ratio to its peer, the 10,000-frame time over the 1,000-frame one (10 is
// linear), the bytes of each optimised file beside gifsicle's (or beside
// the other build's), and our program's start on a one-pixel file beside
// gifsicle's.
//
// Run as "--loads IN N" to load IN and free it N times in one process and
// print each load's and free's processor time and page faults.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/giflib_peer.h"
#include "gif/gif_image.h"
#include "testing/gif_animations.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

namespace {

using namespace gif;
using giflib_peer::Check;

constexpr int Side = 128, Delay = 4;
constexpr int Counts[] = {1000, 10000};
constexpr TOptimizeOptions kOptions = opMaskUnchanged | opTrim | opStripHidden;

// The kinds of file: drifting shades, and ffmpeg's screen-like pattern
// (delta-coded and whole), test card and life (whole); and, every frame
// whole, what users meet beyond them: cellular automata (rule 110) through
// a palette of each frame's own, at two sizes; the screen-like pattern at
// 640 x 480; the pattern dithered in order (bayer) and by error diffusion;
// a fractal; colour bars under noise that changes every frame; ImageMagick's
// noise and plasma pictures; and one-pixel frames all alike.
enum TKind {
  kdDrifting,
  kdPattern,
  kdPatternWhole,
  kdCard,
  kdLife,
  kdCells,
  kdCellsSmall,
  kdPatternLarge,
  kdOrdered,
  kdDiffused,
  kdFractal,
  kdNoisyBars,
  kdNoise,
  kdPlasma,
  kdAlike
};
const char* const KindNames[] = {"drifting",      "pattern",        "pattern-whole",
                                 "testsrc-whole", "life-whole",     "cellauto-own-320x240",
                                 "cellauto-own-160x120", "testsrc2-640x480", "bayer-own",
                                 "floyd-own",     "mandelbrot-own", "smptehdbars-noise-own",
                                 "magick-noise",  "magick-plasma",  "alike-dots"};
// Each of the kinds beyond the benchmark's first, with its frames.
constexpr std::pair<TKind, int> OtherInputs[] = {
    {kdCells, 1000},   {kdCellsSmall, 1000}, {kdPatternLarge, 300}, {kdOrdered, 300},
    {kdDiffused, 300}, {kdFractal, 300},     {kdNoisyBars, 200},    {kdNoise, 40},
    {kdPlasma, 40},    {kdAlike, 20000},     {kdAlike, 200000}};
// Frames of the test card freed.
constexpr int FreedCards = 200;
// The files ffmpeg writes, by kind and frames.
constexpr std::pair<TKind, int> FfmpegInputs[] = {
    {kdPattern, Counts[0]},      {kdPattern, Counts[1]}, {kdPatternWhole, Counts[0]},
    {kdPatternWhole, Counts[1]}, {kdCard, Counts[0]},    {kdCard, FreedCards},
    {kdLife, Counts[0]}};

struct TInput {
  ztest::TAnimation Frames;  // drifting shades only
  std::string Path;
};

ztest::TTempFolder& Folder() {
  static ztest::TTempFolder F;
  return F;
}

std::map<std::pair<TKind, int>, TInput>& Inputs() {
  static std::map<std::pair<TKind, int>, TInput> I;
  return I;
}

// "save/1000" and the like.
std::string RunName(const char* Step, int N) { return std::string(Step) + '/' + std::to_string(N); }
std::string RunName(const char* Step, TKind Kind, int N) {
  return std::string(Step) + '/' + KindNames[Kind] + '/' + std::to_string(N);
}

// Our program beside this one.
std::string OurProgram() { return ProgramBesideThis("bench_gif_optimise_program"); }

// The command that writes a file of Kind with N frames (the file's path
// last), for the kinds beyond the benchmark's first; empty for a kind the
// benchmark writes itself.
std::vector<std::string> OtherCommand(TKind Kind, int N) {
  // Every frame through a palette of its own.
  auto OwnPalette = [](const std::string& Before, const std::string& Use) {
    return Before + "split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1" + Use;
  };
  auto Ffmpeg = [&](const std::string& Source, const std::string& Filter) {
    return std::vector<std::string>{"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f",
                                    "lavfi",  "-i",           Source,      "-vf",   Filter,
                                    "-frames:v", std::to_string(N), "-gifflags",
                                    "-offsetting-transdiff"};
  };
  switch (Kind) {
    case kdCells:
      return Ffmpeg("cellauto=rule=110:s=320x240", OwnPalette("", ":dither=none"));
    case kdCellsSmall:
      return Ffmpeg("cellauto=rule=110:s=160x120", OwnPalette("", ":dither=none"));
    case kdPatternLarge:
      return Ffmpeg("testsrc2=s=640x480", OwnPalette("", ":dither=none"));
    case kdOrdered:
      return Ffmpeg("testsrc2=s=320x240", OwnPalette("", ":dither=bayer"));
    case kdDiffused:
      return Ffmpeg("testsrc2=s=320x240", OwnPalette("", ":dither=floyd_steinberg"));
    case kdFractal:
      return Ffmpeg("mandelbrot=s=320x240", OwnPalette("", ""));
    case kdNoisyBars:
      return Ffmpeg("smptehdbars=s=320x240", OwnPalette("noise=alls=20:allf=t,", ""));
    case kdNoise:
    case kdPlasma: {
      std::vector<std::string> Command{"convert"};
      for (int i = 0; i < N; ++i) {
        Command.insert(Command.end(), {"(", "-seed", std::to_string(i + 1), "-size", "320x240"});
        if (Kind == kdNoise)
          Command.insert(Command.end(), {"xc:gray", "+noise", "Random", ")"});
        else
          Command.insert(Command.end(), {"plasma:fractal", ")"});
      }
      Command.insert(Command.end(), {"-delay", "4", "-loop", "0"});
      return Command;
    }
    default:
      return {};
  }
}

int64_t FileBytes(const std::string& Path) {
  std::error_code Error;
  const auto Size = std::filesystem::file_size(Path, Error);
  return Error ? -1 : static_cast<int64_t>(Size);
}

void Prepare() {
  for (int N : Counts) {
    TInput& I = Inputs()[{kdDrifting, N}];
    I.Frames = ztest::MakeDriftingAnimation(Side, Side, N);
    giflib_peer::Bytes File;
    giflib_peer::GiflibEncode(I.Frames, Side, Side, Delay, DISPOSE_DO_NOT, File);
    I.Path = Folder() / ("frames-" + std::to_string(N) + ".gif");
    std::ofstream(I.Path, std::ios::binary)
        .write(reinterpret_cast<const char*>(File.data()), std::streamsize(File.size()));
    TGIFImage Image;
    Image.LoadFromFile(I.Path);
    if (Image.GetImages()->GetCount() != N) throw std::runtime_error("frames lost on load");
  }
  // ffmpeg knows -version, not --version. A palette is made once the
  // source ends, so that source ends by itself, at 25 frames a second.
  if (ztest::RunProgram({"ffmpeg", "-version"}).Status == 0)
    for (const auto& [Kind, N] : FfmpegInputs) {
      std::vector<std::string> Command{"ffmpeg", "-hide_banner", "-loglevel", "error",
                                       "-y",     "-f",           "lavfi"};
      if (Kind == kdPattern || Kind == kdPatternWhole)
        Command.insert(Command.end(),
                       {"-i", "testsrc2=size=128x128:rate=25:duration=" + std::to_string(N / 25),
                        "-lavfi", "split[a][b];[a]palettegen[p];[b][p]paletteuse=dither=none"});
      else
        Command.insert(Command.end(), {"-i",
                                       Kind == kdCard ? "testsrc=size=320x240:rate=25"
                                                      : "life=s=256x192:rate=25:seed=7",
                                       "-frames:v", std::to_string(N)});
      if (Kind != kdPattern) Command.insert(Command.end(), {"-gifflags", "-offsetting-transdiff"});
      TInput& I = Inputs()[{Kind, N}];
      I.Path = Folder() / (std::string(KindNames[Kind]) + "-" + std::to_string(N) + ".gif");
      Command.push_back(I.Path);
      const ztest::TRun Run = ztest::RunProgram(Command);
      TGIFImage Image;
      if (Run.Status == 0) Image.LoadFromFile(I.Path);
      if (Run.Status != 0 || Image.GetImages()->GetCount() != N)
        throw std::runtime_error(std::string("ffmpeg made no ") + KindNames[Kind] + " of " +
                                 std::to_string(N) + " frames");
    }
  // The kinds beyond, each where its maker is installed.
  const bool Ffmpeg = ztest::RunProgram({"ffmpeg", "-version"}).Status == 0;
  const bool Magick = ztest::HaveProgram("convert");
  for (const auto& [Kind, N] : OtherInputs) {
    TInput& I = Inputs()[{Kind, N}];
    I.Path = Folder() / (std::string(KindNames[Kind]) + "-" + std::to_string(N) + ".gif");
    std::vector<std::string> Command = OtherCommand(Kind, N);
    if (Kind == kdAlike) {
      giflib_peer::GiflibWriteDots(I.Path, N, false);
      continue;
    }
    if (Command.empty() || !(Command[0] == "ffmpeg" ? Ffmpeg : Magick)) {
      Inputs().erase({Kind, N});
      continue;
    }
    Command.push_back(I.Path);
    const ztest::TRun Run = ztest::RunProgram(Command);
    TGIFImage Image;
    if (Run.Status == 0) Image.LoadFromFile(I.Path);
    if (Run.Status != 0 || Image.GetImages()->GetCount() != N)
      throw std::runtime_error(std::string("no ") + KindNames[Kind] + " of " + std::to_string(N) +
                               " frames was made");
  }
  if (FileBytes(OurProgram()) <= 0) throw std::runtime_error(OurProgram() + " is not built");
  if (!BeforeProgram().empty() && FileBytes(BeforeProgram()) <= 0)
    throw std::runtime_error(BeforeProgram() + " is not there");
}

// Each of our steps and its peer's in turn in one loop, in processor time:
// ours in this process, a program's in the child.
void Save(benchmark::State& State, int N) {
  const TInput& I = Inputs()[{kdDrifting, N}];
  TGIFImage Image;
  Image.LoadFromFile(I.Path);
  const std::string Ours = Folder() / "ours.gif", Theirs = Folder() / "giflib.gif";
  TimeInTurn(State,
             {TSideClock::OwnCpu,
              [&] {
                Image.SaveToFile(Ours);
                return true;
              }},
             {TSideClock::OwnCpu, [&] {
                giflib_peer::GiflibEncodeFile(I.Frames, Side, Side, Delay, DISPOSE_DO_NOT, Theirs);
                return true;
              }});
}

// The bytes of the last optimised files, ours and the peer's, by run name.
std::map<std::string, std::pair<int64_t, int64_t>>& OptimisedBytes() {
  static std::map<std::string, std::pair<int64_t, int64_t>> Bytes;
  return Bytes;
}

// Our program and the peer's, each a whole process that reads IN and
// writes OUT, in their children's processor time.
void Optimise(benchmark::State& State, const std::string& Name, const std::string& In,
              std::vector<std::string> Args) {
  const std::string Ours = Folder() / "ours.gif", Theirs = Folder() / "peer.gif";
  for (std::string& Arg : Args)
    if (Arg == "IN")
      Arg = In;
    else if (Arg == "OUT")
      Arg = Theirs;
  const std::vector<std::string> Program{OurProgram(), In, Ours};
  TimeInTurn(State,
             {TSideClock::ChildCpu,
              [&] { return ztest::RunProgram(Program, ztest::ptAsInstalled).Status == 0; }},
             {TSideClock::ChildCpu,
              [&] { return ztest::RunProgram(Args, ztest::ptAsInstalled).Status == 0; }});
  OptimisedBytes()[Name] = {FileBytes(Ours), FileBytes(Theirs)};
}

void Free(benchmark::State& State, TKind Kind, int N) {
  const std::string Path = Inputs()[{Kind, N}].Path;
  std::unique_ptr<TGIFImage> Image;
  GifFileType* Gif = nullptr;
  TimeInTurn(State,
             {TSideClock::OwnCpu,
              [&] {
                Image.reset();
                return true;
              },
              [&] {
                Image = std::make_unique<TGIFImage>();
                Image->LoadFromFile(Path);
              }},
             {TSideClock::OwnCpu,
              [&] {
                int Error = 0;
                DGifCloseFile(Gif, &Error);
                return true;
              },
              [&] {
                int Error = 0;
                Gif = DGifOpenFileName(Path.c_str(), &Error);
                Check(Gif != nullptr && DGifSlurp(Gif) == GIF_OK, "read");
              }});
}

// A load that follows the free of the document loaded before, in this
// process, beside giflib's read after its close of the one before.
void LoadAfterFree(benchmark::State& State, TKind Kind, int N) {
  const std::string Path = Inputs()[{Kind, N}].Path;
  std::unique_ptr<TGIFImage> Image;
  GifFileType* Gif = nullptr;
  TimeInTurn(State,
             {TSideClock::OwnCpu,
              [&] {
                Image = std::make_unique<TGIFImage>();
                Image->LoadFromFile(Path);
                return Image->GetImages()->GetCount() == N;
              },
              [&] { Image.reset(); }},
             {TSideClock::OwnCpu,
              [&] {
                int Error = 0;
                Gif = DGifOpenFileName(Path.c_str(), &Error);
                return Gif != nullptr && DGifSlurp(Gif) == GIF_OK;
              },
              [&] {
                int Error = 0;
                if (Gif != nullptr) DGifCloseFile(Gif, &Error);
                Gif = nullptr;
              }});
  int Error = 0;
  if (Gif != nullptr) DGifCloseFile(Gif, &Error);
}

class TScaleReporter : public TInTurnReporter {
 public:
  using TInTurnReporter::TInTurnReporter;
  void Finalize() override {
    TInTurnReporter::Finalize();
    std::printf("\n%-48s %12s %10s\n", "our time", "s", "vs 1,000");
    std::vector<std::pair<std::string, std::string>> Pairs;  // (name, its 1,000-frame name)
    for (const char* Step : {"save", "free"})
      for (int N : Counts) Pairs.push_back({RunName(Step, N), RunName(Step, Counts[0])});
    for (TKind Kind : {kdDrifting, kdPattern, kdPatternWhole})
      for (int N : Counts)
        Pairs.push_back({RunName("optimise/gifsicle-O2", Kind, N),
                         RunName("optimise/gifsicle-O2", Kind, Counts[0])});
    for (const auto& [Name, First] : Pairs) {
      const double Ours = Counter(Name, "ours_s"), Base = Counter(First, "ours_s");
      if (Ours <= 0 || Base <= 0) continue;
      std::printf("%-48s %12.4f %9.2fx\n", Name.c_str(), Ours, Ours / Base);
    }
    std::printf("\n%-48s %12s %12s %10s\n", "optimised file", "ours", "peer's", "vs peer");
    for (const auto& [Name, Bytes] : OptimisedBytes())
      if (Bytes.first > 0 && Bytes.second > 0)
        std::printf("%-48s %12lld %12lld %9.4fx\n", Name.c_str(),
                    static_cast<long long>(Bytes.first), static_cast<long long>(Bytes.second),
                    double(Bytes.first) / double(Bytes.second));
  }
};

}  // namespace

// Run as "--save IN OUT" or "--optimise IN OUT": writes what the save or
// the optimise run writes for the file IN, so that builds can be compared
// byte for byte. Run as "--load IN": loads the file and frees the
// document, as a plain process does, for its processor time and its calls
// to the system.
int RunOnce(const std::string& Mode, const std::string& In, const std::string& Out) {
  try {
    TGIFImage Image;
    Image.LoadFromFile(In);
    if (Mode == "--optimise") {
      Image.Optimize(kOptions);
      Image.MergeLocalColorMaps(false);
    }
    if (Mode != "--load") Image.SaveToFile(Out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_gif_scale: %s\n", e.what());
    return 1;
  }
  return 0;
}

// Run as "--loads IN N": loads the file and frees the document N times in
// one process, then prints each load's and each free's processor time and
// page faults: every load after the first comes after a free. Nothing is
// printed before the end, so that no buffer of the output lies above a
// document in the heap.
int LoadsInOneProcess(const std::string& In, int N) {
  struct TStep {
    double Seconds;
    long Faults;
  };
  std::vector<TStep> Loads, Frees;
  Loads.reserve(static_cast<size_t>(std::max(N, 0)));
  Frees.reserve(static_cast<size_t>(std::max(N, 0)));
  auto Timed = [](std::vector<TStep>& Into, auto Step) {
    const long Faults = MinorFaults();
    const double Start = OwnSeconds();
    Step();
    const double Seconds = OwnSeconds() - Start;
    Into.push_back({Seconds, MinorFaults() - Faults});
  };
  try {
    for (int i = 0; i < N; ++i) {
      std::unique_ptr<TGIFImage> Image;
      Timed(Loads, [&] {
        Image = std::make_unique<TGIFImage>();
        Image->LoadFromFile(In);
      });
      Timed(Frees, [&] { Image.reset(); });
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_gif_scale: %s\n", e.what());
    return 1;
  }
  for (size_t i = 0; i < Loads.size(); ++i)
    std::printf("load %zu: %.4f s, %ld page faults; free: %.4f s, %ld page faults\n", i + 1,
                Loads[i].Seconds, Loads[i].Faults, Frees[i].Seconds, Frees[i].Faults);
  return 0;
}

int main(int argc, char** argv) {
  setenv("ZANDREL_BACKEND", "headless", 0);
  const std::string Mode = argc > 1 ? argv[1] : "";
  if (argc == 4 && Mode == "--loads") return LoadsInOneProcess(argv[2], std::atoi(argv[3]));
  if ((argc == 4 && (Mode == "--save" || Mode == "--optimise")) || (argc == 3 && Mode == "--load"))
    return RunOnce(Mode, argv[2], argc == 4 ? argv[3] : "");
  BeforeProgram() = TakeBeforeOption(argc, argv);
  benchmark::Initialize(&argc, argv);
  try {
    Prepare();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_gif_scale: %s\n", e.what());
    return 1;
  }
  const bool Gifsicle = ztest::HaveProgram("gifsicle");
  const bool Magick = ztest::HaveImageMagick();
  using benchmark::RegisterBenchmark;
  std::vector<TInTurnReporter::TRow> Rows;
  // Iterations 0: as many as a second takes.
  auto Add = [&](benchmark::internal::Benchmark* B, const std::string& Label,
                 const std::string& Name, int Iterations = 0) {
    B->Unit(benchmark::kMillisecond)->UseRealTime();
    if (Iterations > 0)
      B->Iterations(Iterations);
    else
      B->MinTime(1.0);
    Rows.push_back({Label, Name});
  };
  // Our program's start: a file of one pixel, beside gifsicle's.
  const std::string Dot = Folder() / "dot.gif";
  giflib_peer::GiflibWriteDots(Dot, 1);
  if (Gifsicle)
    Add(RegisterBenchmark("optimise/gifsicle-O2/start", Optimise,
                          std::string("optimise/gifsicle-O2/start"), Dot,
                          std::vector<std::string>{"gifsicle", "-O2", "IN", "-o", "OUT"}),
        "start: one pixel vs gifsicle -O2", "optimise/gifsicle-O2/start");
  const std::vector<std::string> GifsicleArgs{"gifsicle", "-O2", "IN", "-o", "OUT"};
  // Our program beside the other build's, on the same file, in turn.
  auto AddBefore = [&](TKind Kind, int N, const std::string& In, const std::string& Of,
                       int Pairs) {
    if (BeforeProgram().empty()) return;
    const std::string Name = RunName("optimise/before", Kind, N);
    Add(RegisterBenchmark(Name.c_str(), Optimise, Name, In,
                          std::vector<std::string>{BeforeProgram(), "IN", "OUT"}),
        "optimise vs the build before" + Of, Name, Pairs);
  };
  for (int N : Counts) {
    const std::string Frames = ", " + std::to_string(N) + " frames";
    Add(RegisterBenchmark(RunName("save", N).c_str(), Save, N), "save vs giflib" + Frames,
        RunName("save", N));
    for (TKind Kind : {kdDrifting, kdPattern, kdPatternWhole, kdCard, kdLife}) {
      if (Inputs().count({Kind, N}) == 0) continue;
      const std::string& In = Inputs()[{Kind, N}].Path;
      const std::string Of = std::string(", ") + KindNames[Kind] + Frames;
      // Several pairs, for the smallest and the middle ratio on a busy
      // machine, though a pair takes seconds.
      if (Gifsicle)
        Add(RegisterBenchmark(RunName("optimise/gifsicle-O2", Kind, N).c_str(), Optimise,
                              RunName("optimise/gifsicle-O2", Kind, N), In,
                              std::vector<std::string>{"gifsicle", "-O2", "IN", "-o", "OUT"}),
            "optimise vs gifsicle -O2" + Of, RunName("optimise/gifsicle-O2", Kind, N),
            N == Counts[0] ? 5 : 3);
      AddBefore(Kind, N, In, Of, N == Counts[0] ? 5 : 3);
      // ImageMagick's default resource limits turn the larger pictures away.
      if (Magick && N == Counts[0] && Kind != kdCard && Kind != kdLife)
        Add(RegisterBenchmark(RunName("optimise/imagemagick", Kind, N).c_str(), Optimise,
                              RunName("optimise/imagemagick", Kind, N), In,
                              std::vector<std::string>{"convert", "IN", "-layers", "optimize",
                                                       "OUT"}),
            "optimise vs ImageMagick" + Of, RunName("optimise/imagemagick", Kind, N));
    }
    Add(RegisterBenchmark(RunName("free", N).c_str(), Free, kdDrifting, N),
        "free vs giflib" + Frames, RunName("free", N));
  }
  for (const auto& [Kind, N] : OtherInputs) {
    if (Inputs().count({Kind, N}) == 0) continue;
    const std::string& In = Inputs()[{Kind, N}].Path;
    const std::string Of =
        std::string(", ") + KindNames[Kind] + ", " + std::to_string(N) + " frames";
    const int Pairs = Kind == kdAlike && N > 100000 ? 3 : 5;
    if (Gifsicle)
      Add(RegisterBenchmark(RunName("optimise/gifsicle-O2", Kind, N).c_str(), Optimise,
                            RunName("optimise/gifsicle-O2", Kind, N), In, GifsicleArgs),
          "optimise vs gifsicle -O2" + Of, RunName("optimise/gifsicle-O2", Kind, N), Pairs);
    AddBefore(Kind, N, In, Of, Pairs);
  }
  if (Inputs().count({kdCard, Counts[0]}) != 0)
    Add(RegisterBenchmark(RunName("load-after-free", kdCard, Counts[0]).c_str(), LoadAfterFree,
                          kdCard, Counts[0]),
        "load after a free vs giflib's, testsrc-whole 320 x 240, " + std::to_string(Counts[0]) +
            " frames",
        RunName("load-after-free", kdCard, Counts[0]));
  if (Inputs().count({kdCard, FreedCards}) != 0)
    Add(RegisterBenchmark(RunName("free", kdCard, FreedCards).c_str(), Free, kdCard, FreedCards),
        "free vs giflib, testsrc-whole 320 x 240, " + std::to_string(FreedCards) + " frames",
        RunName("free", kdCard, FreedCards));
  TScaleReporter Reporter("processor time beside the peers'", Rows);
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
