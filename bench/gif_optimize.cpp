// The animation optimiser beside gifsicle's, in one run: frames masked
// where they repeat the screen, trimmed to what changes, hidden blocks
// stripped and the colour maps merged where no colour is lost (gifsicle
// -O2 keeps every pixel too), on
//   drifting: 200 frames of 640 x 480 that all differ everywhere, and
//   screen:   a screen recording, 120 frames of 640 x 480 whose pixels
//             mostly stay, with a moving pointer, typed text and a bar,
// both written plainly by the library first; a held set of the library's
// own: sprites on a photo of 255 colours in a full map, repeated
// 256-colour frames, a fade, and the screen recording and the sprites as
// gifsicle -O2 left them; and a set the peers made (when ImageMagick,
// ffmpeg and gifsicle are installed): ffmpeg's life, cellular automata,
// fractals and test patterns with their palettes, and those users meet
// through a palette of each frame's own (rule 110's automaton, the test
// pattern at 640 x 480, dithered in order (bayer) and by error diffusion,
// the fractal, colour bars under noise that changes every frame), each as
// ffmpeg writes it
// (a frame cut to what changes over the one before, its unchanged pixels
// transparent) and again with every frame whole, as screen recorders and
// ImageMagick write them (the name ending "_whole"), ImageMagick's sprite
// on a plasma, noise and plasma pictures a new one every frame, a ball on a
// clear screen cleared to the background, typing,
// rotating, morphing and spinning pictures (two of them interlaced),
// gifsicle's tiles and bouncing ball disposed to the background, and -O2
// outputs of a dithered zoom, the sprite and life.
// Every output must be no larger than its input and show, frame for frame
// as ImageMagick coalesces them, what its input shows, each picture for as
// long.
// Printed at the end: each file's sizes beside gifsicle -O2 and -O3 of the
// same input, whether it shows the same, each set's totals, and the time
// of optimising beside gifsicle -O2: whole processes on both sides, ours
// the program bench_gif_optimise_program, each reading the input file and
// writing its output file, the two run in turn in one loop and timed by
// their processor time. With "--before=PATH" (the same program of another
// build: the commit before a change), each file's bytes from it too, and
// every row's time beside it as well.
//
// Run as "--optimise IN OUT" to write what the optimised road writes for
// the file IN.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/gif_bytes.h"
#include "gif/gif_image.h"
#include "platform/rtl/streams.h"
#include "testing/gif_animations.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

namespace {

using namespace gif;
using Bytes = std::vector<uint8_t>;
using Args = std::vector<std::string>;

constexpr TOptimizeOptions kOptions = opMaskUnchanged | opTrim | opStripHidden;

using gif_bytes::Load;
using gif_bytes::Save;

// The road every size here is measured on: no colour is lost.
void OptimiseDocument(TGIFImage& Image) {
  Image.Optimize(kOptions);
  Image.MergeLocalColorMaps(false);
}

Bytes Optimised(const Bytes& Plain) {
  TGIFImage Image;
  Load(Image, Plain);
  OptimiseDocument(Image);
  return Save(Image);
}

enum TSet { stBench, stHeld, stPeers };
const char* const SetNames[] = {"benchmark", "held", "peer-made"};

struct TInput {
  std::string Name;
  TSet Set;
  Bytes Plain;
  std::string Path;  // the plain file, for gifsicle
  std::map<std::string, int64_t> Sizes;
  int Same = -1;  // the output shows what the input shows: 1, 0, or -1 unknown
};

std::vector<TInput>& Inputs() {
  static std::vector<TInput> I;
  return I;
}

ztest::TTempFolder& Folder() {
  static ztest::TTempFolder F;
  return F;
}

Bytes ReadBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(In), {});
}

void WriteBytes(const std::string& Path, const Bytes& Data) {
  std::ofstream(Path, std::ios::binary)
      .write(reinterpret_cast<const char*>(Data.data()), std::streamsize(Data.size()));
}

// gifsicle's output for the file, -1 when it cannot run.
int64_t GifsicleSize(const std::string& Path, const char* Level) {
  const ztest::TRun Run = ztest::RunProgram({"gifsicle", Level, Path});
  return Run.Status == 0 ? int64_t(Run.Output.size()) : -1;
}

// A picture ImageMagick coalesces and how long it shows, in hundredths of
// a second.
struct TShown {
  std::string Picture;
  int64_t Delay = 0;
  bool operator==(const TShown&) const = default;
};

// The pictures ImageMagick coalesces from File, each with its delay, runs
// of equal ones once with their delays added (a frame that shows nothing
// new may go, its time passed to the frame before), transparent pixels
// alike whatever their colour; false when it cannot read the file.
bool Coalesced(const std::string& File, std::vector<TShown>& Pictures) {
  const ztest::TRun Run =
      ztest::RunProgram({"convert", File, "-coalesce", "-alpha", "set", "-depth", "8", "pam:-"});
  const ztest::TRun Delays = ztest::RunProgram({"identify", "-format", "%T\n", File});
  if (Run.Status != 0 || Delays.Status != 0) return false;
  std::vector<int64_t> Delay;
  for (size_t At = 0; At < Delays.Output.size();) {
    const size_t End = Delays.Output.find('\n', At);
    Delay.push_back(std::atoll(Delays.Output.substr(At, End - At).c_str()));
    if (End == std::string::npos) break;
    At = End + 1;
  }
  const std::string& S = Run.Output;
  Pictures.clear();
  size_t Frame = 0;
  size_t At = 0;
  while (At < S.size()) {
    const size_t End = S.find("ENDHDR\n", At);
    if (End == std::string::npos) return false;
    const std::string Header = S.substr(At, End - At);
    int W = 0, H = 0, Depth = 0;
    std::sscanf(Header.c_str() + Header.find("WIDTH"), "WIDTH %d", &W);
    std::sscanf(Header.c_str() + Header.find("HEIGHT"), "HEIGHT %d", &H);
    std::sscanf(Header.c_str() + Header.find("DEPTH"), "DEPTH %d", &Depth);
    At = End + 7;
    const size_t Size = size_t(W) * size_t(H) * size_t(Depth);
    if (Depth != 4 || At + Size > S.size()) return false;
    std::string P = S.substr(At, Size);
    for (size_t i = 0; i < P.size(); i += 4)
      if (P[i + 3] == 0) P.replace(i, 4, 4, '\0');
    if (Frame >= Delay.size()) return false;
    const int64_t Shows = Delay[Frame++];
    if (Pictures.empty() || Pictures.back().Picture != P)
      Pictures.push_back({std::move(P), Shows});
    else
      Pictures.back().Delay += Shows;
    At += Size;
  }
  return !Pictures.empty() && Frame == Delay.size();
}

// Format with integers filled in, for the peers' arguments.
template <class... T>
std::string Printed(const char* Format, T... Values) {
  char Buffer[128];
  std::snprintf(Buffer, sizeof Buffer, Format, Values...);
  return Buffer;
}

void AddDocument(const std::string& Name, TSet Set, TGIFImage& Image) {
  Inputs().push_back({Name, Set, Save(Image), "", {}});
}

// Runs a peer's command, which writes the file Name in the folder (the
// last argument); the file joins the peer-made set when it was written.
bool Made(const std::string& Name, Args Command) {
  Command.push_back(Folder() / Name);
  if (ztest::RunProgram(Command).Status != 0) return false;
  Bytes File = ReadBytes(Folder() / Name);
  if (File.empty()) return false;
  Inputs().push_back({Name, stPeers, std::move(File), "", {}});
  return true;
}

// gifsicle -O2 of a file the set holds already.
void MadeSmallerByGifsicle(const std::string& Name, const std::string& Source) {
  const ztest::TRun Run = ztest::RunProgram({"gifsicle", "-O2", Folder() / Source});
  if (Run.Status == 0)
    Inputs().push_back({Name, stPeers, Bytes(Run.Output.begin(), Run.Output.end()), "", {}});
}

void MakePeerSet() {
  // ffmpeg knows -version, not --version.
  if (ztest::RunProgram({"ffmpeg", "-version"}).Status == 0) {
    const Args Lavfi{"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i"};
    auto Ffmpeg = [&](const std::string& Name, const char* Source, Args Filter = {}) {
      Args Command = Lavfi;
      Command.push_back(Source);
      Command.insert(Command.end(), Filter.begin(), Filter.end());
      Made(Name, Command);
      // The same frames each written whole.
      Command.insert(Command.end(), {"-gifflags", "-offsetting-transdiff"});
      Made(Name.substr(0, Name.size() - 4) + "_whole.gif", Command);
    };
    const Args Palette{"-vf", "split[a][b];[a]palettegen[p];[b][p]paletteuse"};
    // A palette is made once the source ends, so those sources end by
    // themselves; the others are cut by the output's length.
    Ffmpeg("ff_life.gif",
           "life=s=120x90:mold=10:r=10:ratio=0.1:death_color=#C83232:life_color=#00ff00:seed=7",
           {"-t", "3"});
    Ffmpeg("ff_testsrc.gif", "testsrc=size=160x120:rate=10", {"-t", "2"});
    Ffmpeg("ff_mandel.gif", "mandelbrot=s=160x120:rate=10", {"-t", "2"});
    Ffmpeg("ff_cellauto.gif", "cellauto=s=160x120:rate=10:seed=3", {"-t", "3"});
    Ffmpeg("ff_sierpinski.gif", "sierpinski=s=128x96:rate=10:seed=5", {"-t", "2"});
    Ffmpeg("ff_testsrc2_pal.gif", "testsrc2=s=160x120:r=10:d=2", Palette);
    Ffmpeg("ff_gradients.gif", "gradients=s=128x96:rate=10:seed=4:d=2",
           {"-vf", "split[a][b];[a]palettegen[p];[b][p]paletteuse=dither=bayer"});
    Ffmpeg("ff_diffrect.gif", "testsrc2=s=128x96:r=10:d=2",
           {"-vf",
            "split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=diff_mode=rectangle"});
    // Each frame through a palette of its own.
    const std::string Own =
        "split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1";
    Ffmpeg("ff_cellauto110_own.gif", "cellauto=rule=110:s=160x120:rate=10",
           {"-vf", Own + ":dither=none", "-t", "3"});
    Ffmpeg("ff_testsrc2_640_own.gif", "testsrc2=s=640x480:r=10",
           {"-vf", Own + ":dither=none", "-t", "1"});
    Ffmpeg("ff_bayer_own.gif", "testsrc2=s=160x120:r=10", {"-vf", Own + ":dither=bayer", "-t", "2"});
    Ffmpeg("ff_floyd_own.gif", "testsrc2=s=160x120:r=10",
           {"-vf", Own + ":dither=floyd_steinberg", "-t", "2"});
    Ffmpeg("ff_mandel_own.gif", "mandelbrot=s=160x120:rate=10", {"-vf", Own, "-t", "2"});
    Ffmpeg("ff_bars_noise_own.gif", "smptehdbars=s=160x120:rate=10",
           {"-vf", "noise=alls=20:allf=t," + Own, "-t", "2"});
  }
  if (ztest::HaveProgram("convert")) {
    // A ball moving over a plasma, every frame whole.
    Args Sprite{"convert", "-seed", "5", "-size", "160x100", "plasma:fractal", "-write",
                "mpr:bg", "+delete"};
    for (int i = 0; i < 16; ++i) {
      const int X = 10 + i * 8, Y = 30 + (i % 4) * 8;
      Sprite.insert(Sprite.end(), {"(", "mpr:bg", "-fill", "yellow", "-stroke", "black", "-draw",
                                   Printed("circle %d,%d %d,%d", X, Y, X + 9, Y),
                                   ")"});
    }
    Sprite.insert(Sprite.end(), {"-delay", "6", "-loop", "0"});
    Made("sprite.gif", Sprite);
    Args Optimised = Sprite;
    Optimised.insert(Optimised.end(), {"-layers", "Optimize"});
    Made("sprite_im_opt.gif", Optimised);
    // Text typed a letter at a time.
    const std::string Text = "Hello, animated world";
    Args Typing{"convert"};
    for (size_t n = 1; n <= Text.size(); ++n)
      Typing.insert(Typing.end(), {"(", "-size", "200x30", "xc:white", "-fill", "black",
                                   "-pointsize", "16", "-annotate", "+5+20", Text.substr(0, n),
                                   "-colors", "8", ")"});
    Typing.insert(Typing.end(), {"-delay", "10", "-loop", "0"});
    Made("typing.gif", Typing);
    // A picture turning on white, plain and interlaced.
    Args Rotate{"convert", "rose:", "-background", "white"};
    for (int a = 0; a < 360; a += 30)
      Rotate.insert(Rotate.end(), {"(", "-clone", "0", "-rotate", std::to_string(a), "-gravity",
                                   "center", "-extent", "90x90", "-colors", "128", ")"});
    Rotate.insert(Rotate.end(), {"-delete", "0", "-delay", "8", "-loop", "0"});
    Made("rotate.gif", Rotate);
    Args RotateInterlaced = Rotate;
    RotateInterlaced.insert(RotateInterlaced.end(), {"-interlace", "GIF"});
    Made("rotate_interlaced.gif", RotateInterlaced);
    // A ball moving on a clear screen, each frame the whole screen and
    // cleared to the background.
    Args Clear{"convert", "-dispose", "Background", "-delay", "8", "-loop", "0"};
    for (int i = 0; i < 10; ++i)
      Clear.insert(Clear.end(), {"(", "-size", "100x60", "xc:none", "-fill", "red", "-draw",
                                 Printed("circle %d,30 %d,22", 10 + i * 8, 10 + i * 8), ")"});
    Made("ball_clear.gif", Clear);
    Made("morph.gif", {"convert", "rose:", "(", "rose:", "-flop", "-modulate", "100,100,40", ")",
                       "-morph", "6", "-colors", "200", "-delay", "10", "-loop", "0"});
    // A spinner of two colours, plain and interlaced.
    Args Spinner{"convert"};
    for (int a = 0; a < 360; a += 45)
      Spinner.insert(Spinner.end(),
                     {"(", "-size", "24x24", "xc:white", "-stroke", "black", "-strokewidth", "3",
                      "-draw", Printed("translate 12,12 rotate %d line 0,0 0,-10", a),
                      "-colors", "2", ")"});
    Spinner.insert(Spinner.end(), {"-delay", "8", "-loop", "0"});
    Made("spinner.gif", Spinner);
    Args SpinnerInterlaced = Spinner;
    SpinnerInterlaced.insert(SpinnerInterlaced.end(), {"-interlace", "GIF"});
    Made("spinner_interlaced.gif", SpinnerInterlaced);
    // Noise and plasma, a new picture every frame.
    Args Noise{"convert"}, Plasma{"convert"};
    for (int i = 1; i <= 8; ++i) {
      const std::string Seed = std::to_string(i);
      Noise.insert(Noise.end(), {"(", "-seed", Seed, "-size", "160x120", "xc:gray", "+noise",
                                 "Random", ")"});
      Plasma.insert(Plasma.end(), {"(", "-seed", Seed, "-size", "160x120", "plasma:fractal", ")"});
    }
    for (Args* Frames : {&Noise, &Plasma})
      Frames->insert(Frames->end(), {"-delay", "8", "-loop", "0"});
    Made("noise.gif", Noise);
    Made("plasma_frames.gif", Plasma);
    // A dithered zoom.
    ztest::RunProgram({"convert", "rose:", "-duplicate", "9", "-distort", "SRT",
                       "%[fx:1+t*0.08] 0", "-dither", "FloydSteinberg", "-colors", "64", "-delay",
                       "5", "-loop", "0", Folder() / "zoom.gif"});
  }
  if (ztest::HaveProgram("gifsicle") && ztest::HaveProgram("convert")) {
    // Nine tiles of one colour each placed on a wider screen.
    Args Colors{"convert", "-size", "24x24"};
    Args Tiles{"gifsicle", "--loopcount=0", "--delay", "5", "--logical-screen", "200x60"};
    const char* Places[] = {"0,0", "30,0", "60,0", "90,0", "120,0", "0,30", "30,30", "60,30",
                            "90,30"};
    for (int i = 0; i < 9; ++i) {
      Colors.push_back(Printed("xc:hsl(%d,100%%,50%%)", i * 30));
      Tiles.insert(Tiles.end(),
                   {"--position", Places[i], Folder() / Printed("t%d.gif", i)});
    }
    Colors.insert(Colors.end(), {"+adjoin", Folder() / "t%d.gif"});
    ztest::RunProgram(Colors);
    Tiles.push_back("-o");
    Made("tiles.gif", Tiles);
    // A ball bouncing on white, each frame disposed to the background.
    ztest::RunProgram({"convert", "-size", "16x16", "xc:white", "-fill", "red", "-draw",
                       "circle 8,8 8,1", Folder() / "ball.gif"});
    Args Ball{"gifsicle", "--loopcount=0", "--delay", "8", "--logical-screen", "160x60"};
    for (int i = 0; i < 12; ++i)
      Ball.insert(Ball.end(), {"--disposal", "background", "--position",
                               Printed("%d,%d", i * 12, 20 + i % 3 * 6),
                               Folder() / "ball.gif"});
    Ball.push_back("-o");
    Made("ball_bg.gif", Ball);
    MadeSmallerByGifsicle("zoom_O2.gif", "zoom.gif");
    MadeSmallerByGifsicle("sprite_O2.gif", "sprite.gif");
    MadeSmallerByGifsicle("ff_life_O2.gif", "ff_life.gif");
  }
}

void Prepare() {
  {
    TGIFImage Image;
    ztest::BuildAnimationDocument(Image, ztest::MakeDriftingAnimation(640, 480, 200), 640, 480, 4,
                                  dpKeep);
    AddDocument("drifting", stBench, Image);
  }
  {
    TGIFImage Image;
    ztest::BuildScreenRecording(Image, 640, 480, 120);
    AddDocument("screen", stBench, Image);
  }
  auto Plain = [](const char* Name, const ztest::TAnimation& A, int Width, int Height) {
    TGIFImage Image;
    ztest::BuildAnimationDocument(Image, A, Width, Height, 8, dpKeep);
    AddDocument(Name, stHeld, Image);
  };
  Plain("sprites", ztest::MakeSpritesOnPhoto(320, 240, 20), 320, 240);
  Plain("repeated", ztest::MakeRepeatedFrames(200, 150, 8), 200, 150);
  Plain("fade", ztest::MakeFade(240, 160, 12), 240, 160);
  // Files gifsicle optimised already.
  for (const char* Source : {"screen", "sprites"}) {
    const std::string Path = Folder() / (std::string(Source) + "-source.gif");
    for (const TInput& I : Inputs())
      if (I.Name == Source) WriteBytes(Path, I.Plain);
    const ztest::TRun Run = ztest::RunProgram({"gifsicle", "-O2", Path});
    if (Run.Status == 0)
      Inputs().push_back({std::string(Source) + "-O2", stHeld,
                          Bytes(Run.Output.begin(), Run.Output.end()), "", {}});
  }
  MakePeerSet();
  const bool Magick = ztest::HaveImageMagick();
  for (TInput& I : Inputs()) {
    I.Path = Folder() / ("in-" + I.Name + (I.Name.ends_with(".gif") ? "" : ".gif"));
    WriteBytes(I.Path, I.Plain);
    const Bytes Ours = Optimised(I.Plain);
    I.Sizes["1 plain"] = int64_t(I.Plain.size());
    I.Sizes["2 zandrel optimised"] = int64_t(Ours.size());
    I.Sizes["3 gifsicle -O2"] = GifsicleSize(I.Path, "-O2");
    I.Sizes["4 gifsicle -O3"] = GifsicleSize(I.Path, "-O3");
    if (!BeforeProgram().empty()) {
      const std::string Out = Folder() / "before.gif";
      const bool Wrote =
          ztest::RunProgram({BeforeProgram(), I.Path, Out}, ztest::ptAsInstalled).Status == 0;
      I.Sizes["5 build before"] = Wrote ? int64_t(ReadBytes(Out).size()) : -1;
    }
    if (Magick) {
      const std::string Out = Folder() / "out.gif";
      WriteBytes(Out, Ours);
      std::vector<TShown> Before, After;
      // One picture alone shows for good, whatever its delay.
      auto Still = [](const std::vector<TShown>& P) { return P.size() == 1; };
      if (Coalesced(I.Path, Before))
        I.Same = Coalesced(Out, After) &&
                 (After == Before ||
                  (Still(Before) && Still(After) && After[0].Picture == Before[0].Picture));
    }
  }
}

// Our program beside this one.
std::string OurProgram() { return ProgramBesideThis("bench_gif_optimise_program"); }

// Both sides whole processes that read the input file and write a file;
// the peer gifsicle -O2, or with Before the other build's program.
void Optimise(benchmark::State& State, const TInput* I, bool Before) {
  const Args Ours{OurProgram(), I->Path, Folder() / "ours.gif"};
  const Args Theirs = Before ? Args{BeforeProgram(), I->Path, Folder() / "peer.gif"}
                             : Args{"gifsicle", "-O2", I->Path, "-o", Folder() / "peer.gif"};
  TimeInTurn(State,
             {TSideClock::ChildCpu,
              [&] { return ztest::RunProgram(Ours, ztest::ptAsInstalled).Status == 0; }},
             {TSideClock::ChildCpu,
              [&] { return ztest::RunProgram(Theirs, ztest::ptAsInstalled).Status == 0; }});
}

class TSizeReporter : public TInTurnReporter {
 public:
  using TInTurnReporter::TInTurnReporter;
  void Finalize() override {
    TInTurnReporter::Finalize();
    std::printf("\n%-24s %-20s %12s %10s\n", "animation", "file", "bytes", "vs -O2");
    for (const TInput& I : Inputs()) {
      const double O2 = double(I.Sizes.at("3 gifsicle -O2"));
      for (const auto& [Name, Size] : I.Sizes) {
        if (Size < 0 || O2 <= 0)
          std::printf("%-24s %-20s %12s\n", I.Name.c_str(), Name.c_str() + 2, "(no gifsicle)");
        else
          std::printf("%-24s %-20s %12lld %9.3fx\n", I.Name.c_str(), Name.c_str() + 2,
                      static_cast<long long>(Size), double(Size) / O2);
      }
      const char* Shows = I.Same < 0   ? "shows the same: not checked"
                          : I.Same > 0 ? "shows the same"
                                       : "SHOWS OTHER PICTURES";
      const bool Larger = I.Sizes.at("2 zandrel optimised") > I.Sizes.at("1 plain");
      std::printf("%-24s %s%s\n", I.Name.c_str(), Shows, Larger ? ", LARGER THAN ITS INPUT" : "");
    }
    std::printf("\n%-10s %6s %12s %12s %14s %9s %8s\n", "set", "files", "input", "zandrel",
                "gifsicle -O2", "vs -O2", "same");
    for (TSet Set : {stBench, stHeld, stPeers}) {
      int64_t Totals[3] = {0, 0, 0};
      int Files = 0, Same = 0;
      for (const TInput& I : Inputs()) {
        if (I.Set != Set || I.Sizes.at("3 gifsicle -O2") < 0) continue;
        ++Files;
        Same += I.Same == 1;
        Totals[0] += I.Sizes.at("1 plain");
        Totals[1] += I.Sizes.at("2 zandrel optimised");
        Totals[2] += I.Sizes.at("3 gifsicle -O2");
      }
      if (Files == 0) continue;
      std::printf("%-10s %6d %12lld %12lld %14lld %8.3fx %5d/%d\n", SetNames[Set], Files,
                  static_cast<long long>(Totals[0]), static_cast<long long>(Totals[1]),
                  static_cast<long long>(Totals[2]),
                  Totals[2] > 0 ? double(Totals[1]) / double(Totals[2]) : 0.0, Same, Files);
    }
  }
};

// "--optimise IN OUT": the optimised road's file for IN.
int WriteOnce(const std::string& In, const std::string& Out) {
  try {
    TGIFImage Image;
    Image.LoadFromFile(In);
    OptimiseDocument(Image);
    Image.SaveToFile(Out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_gif_optimize: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("ZANDREL_BACKEND", "headless", 0);
  if (argc == 4 && std::string(argv[1]) == "--optimise") return WriteOnce(argv[2], argv[3]);
  BeforeProgram() = TakeBeforeOption(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (!Prepared("bench_gif_optimize", Prepare)) return 1;
  std::vector<TInTurnReporter::TRow> Rows;
  for (const TInput& I : Inputs()) {
    const std::string Name = "optimise/" + I.Name;
    benchmark::RegisterBenchmark(Name.c_str(), Optimise, &I, false)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(I.Set == stBench ? 1.0 : 0.2);
    Rows.push_back({I.Name, Name});
    if (BeforeProgram().empty()) continue;
    const std::string Before = "optimise-before/" + I.Name;
    benchmark::RegisterBenchmark(Before.c_str(), Optimise, &I, true)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(I.Set == stBench ? 1.0 : 0.2);
    Rows.push_back({I.Name + " vs the build before", Before});
  }
  TSizeReporter Reporter("optimising, whole processes, beside gifsicle -O2", Rows);
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
