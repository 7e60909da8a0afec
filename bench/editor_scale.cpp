// The editor itself at scale. The input is a 1,000-frame 320 x 240
// animation over 256 colours (drifting shades, written once by giflib), the
// same animation optimised by the GIF library (frames cut to what changes,
// the rest transparent), 1,000 frames ffmpeg wrote from its test pattern
// (delta-coded: each frame draws over the one before through transparent
// pixels, so no frame stands alone), and a file of 200,000 one-pixel
// frames.
//
// In process, on the headless backend, the main window read from its
// description as the program makes it, each side of a comparison timed in
// turn with the other in one loop (processor time of the whole process,
// painter threads included):
//   open:  the window opening the file (rows filled, first row selected,
//          its still picture drawn, everything painted, the idle step run)
//          beside the GIF library's own load of the file; the library's
//          load beside giflib's DGifSlurp;
//   play:  Play pressed until the first frame is on the tab, painted;
//   down, up: one Down (Up) key in the frame list with its row's panels
//          and still picture, mid-list, and the idle step the program's
//          loop runs after it;
//   save:  Save to the file's name beside the library's save of a loaded
//          document; the library's save beside giflib writing the same
//          frames.
// On the desktop, as a user meets it (bench/desktop/editor_on_desktop.h):
// the editor program started fresh on an X server of its own for each run,
// the file opened through its Open dialog, timed on the wall clock from
// Enter until the caption names the file and until the list is shown;
// then Down keys and as many Up keys typed 30 to 50 ms apart, each costing
// what the kernel counts for the editor's process and for the X server,
// beside a plain SDL program that puts on the desktop the pixels each key
// changed, runs of the two taken in turn; without a window manager and
// under openbox (when installed), each printed.
// Memory is measured in fresh processes of this program: the growth of the
// resident set from the window's start to the file open and idle, against
// the raster bytes, and from there to the first frame played.
// Printed at the end: each comparison's smallest and median ratio, each
// figure beside its goal, and each key step beside the same step on full
// frames.
// Flags of its own: --desktop_runs=N (3), --desktop_keys=N (200),
// --desktop_wm=no or --desktop_wm=openbox (the desktop runs only without a
// window manager, or only under openbox; --desktop_wm alone is the
// latter).
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/desktop/editor_on_desktop.h"
#include "bench/giflib_peer.h"
#include "editor/editor_unit.h"
#include "editor/main_form.h"
#include "gif/gif_image.h"
#include "gif/gif_painter.h"
#include "platform/forms/list_view.h"
#include "testing/ui/ui_test_kit.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/thread.h"
#include "platform/rtl/units.h"
#include "platform/user/backend.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "platform/user/queue.h"
#include "testing/gif_animations.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"
#include "widgets/ws_list_view.h"

namespace {

using namespace plat;
using giflib_peer::Check;

constexpr int kWidth = 320, kHeight = 240, kFrames = 1000, kDelay = 4, kDots = 200000;
constexpr double kRasterBytes = double(kWidth) * kHeight * kFrames;

struct TInputs {
  ztest::TAnimation Frames;
  std::string Full, Optimised, Delta, Dots, Out;
  // Why the delta-coded file is missing, when it is.
  std::string DeltaMissing;
};

TInputs& Inputs() {
  static TInputs I;
  return I;
}

// The main window, noting the painter of the frame last played.
class TBenchMain : public editor::TfrmGifMain {
  PLAT_DECLARE_CLASS(TBenchMain, editor::TfrmGifMain)
  using TfrmGifMain::TfrmGifMain;

  gif::TGIFPainter* Painter = nullptr;
  void PreviewFramePainted(TObject* Sender) override {
    TfrmGifMain::PreviewFramePainted(Sender);
    if (Playing) Painter = dynamic_cast<gif::TGIFPainter*>(Sender);
  }
};

}  // namespace

PLAT_IMPLEMENT_CLASS(TBenchMain, editor::TfrmGifMain, nullptr)

namespace {

// Serves the window system and the painters' calls until Done; sleeps when
// nothing is left, so waiting costs no processor time. False after a
// minute without Done.
bool ServeUntil(const std::function<bool()>& Done) {
  const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!Done()) {
    TUITest::RunUntilIdle();
    if (CheckSynchronize()) continue;
    if (Done()) break;
    if (std::chrono::steady_clock::now() > GiveUp) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  TUITest::RunUntilIdle();
  return true;
}

// The editor's units and its main window, shown; gone with the object.
class TEditor {
 public:
  TEditor() {
    headless::ResetScreen();
    InitializeUnit(ControlsUnit());
    gif::InitializeGIFUnit();
    InitializeUnit(editor::EditorUnit());
    Form = new TBenchMain(Application);
    ReadComponentRes("TfrmGifMain", Form);
    Form->AfterConstruction();
    Form->Show();
    TUITest::RunUntilIdle();
  }
  ~TEditor() {
    Stop();
    TUITest::ReleaseAll();
    delete Form;
    FinalizeUnit(editor::EditorUnit());
    gif::FinalizeGIFUnit();
    FinalizeUnit(ControlsUnit());
  }
  TEditor(const TEditor&) = delete;
  TEditor& operator=(const TEditor&) = delete;

  bool Open(const std::string& Path) {
    const bool Ok = Form->LoadAnimation(Path);
    TUITest::RunUntilIdle();
    return Ok && Form->FrameRowCount() == Form->Document->GetImages()->GetCount();
  }
  // Play pressed, up to the first frame drawn and painted.
  bool Play() {
    Form->Painter = nullptr;
    Form->RunCommand(editor::cmdPlayAnimation);
    return ServeUntil([this] { return Form->Painter != nullptr && Form->Painter->GetFrameShown(); });
  }
  void Stop() {
    if (Form->Playing) Form->RunCommand(editor::cmdPauseAnimation);
    Form->Painter = nullptr;
    TUITest::RunUntilIdle();
  }
  void Select(Integer Row) {
    Form->lvFiles->ClearSelection();
    Form->lvFiles->GetItems()->GetItem(Row)->SetSelected(true);
    Form->lvFiles->GetItems()->GetItem(Row)->SetFocused(true);
    Form->lvFiles->SetFocus();
    TUITest::RunUntilIdle();
  }
  Integer SelectedRow() const {
    TListItem* Item = Form->lvFiles->GetSelected();
    return Item != nullptr ? Item->GetIndex() : -1;
  }

  TBenchMain* Form;
};

TEditor*& Editor() {
  static TEditor* E = nullptr;
  return E;
}

// ---- the runs ----

// What the program's own loop does after a burst of messages: everything
// waiting handled, then its idle step (OnIdle, then every visible control's
// actions brought up to date), and what that posted.
void RunLikeTheProgram() {
  TUITest::RunUntilIdle();
  Application->DoIdle();
  TUITest::RunUntilIdle();
}

// The editor opening a file beside the GIF library loading it, in turn;
// the window's previous document is cleared and the library's freed
// untimed, as the window's previous one is.
void OpenEditor(benchmark::State& State, std::string Path) {
  TEditor& E = *Editor();
  std::unique_ptr<gif::TGIFImage> Image;
  TimeInTurn(State,
             {TSideClock::OwnCpu,
              [&] {
                const bool Ok = E.Open(Path);
                Application->DoIdle();
                return Ok;
              },
              [&] {
                E.Form->ClearDocument();
                RunLikeTheProgram();
              }},
             {TSideClock::OwnCpu,
              [&] {
                Image->LoadFromFile(Path);
                return Image->GetImages()->GetCount() > 0;
              },
              [&] { Image = std::make_unique<gif::TGIFImage>(); }, [&] { Image.reset(); }});
}

bool LoadWithGiflib(const std::string& Path) {
  int Error = 0;
  GifFileType* Gif = DGifOpenFileName(Path.c_str(), &Error);
  Check(Gif != nullptr, "open");
  const bool Ok = DGifSlurp(Gif) == GIF_OK;
  DGifCloseFile(Gif, &Error);
  return Ok;
}

// The GIF library's load beside giflib's DGifSlurp, in turn.
void LoadLibrary(benchmark::State& State, std::string Path) {
  std::unique_ptr<gif::TGIFImage> Image;
  TimeInTurn(State,
             {TSideClock::OwnCpu,
              [&] {
                Image->LoadFromFile(Path);
                return Image->GetImages()->GetCount() > 0;
              },
              [&] { Image = std::make_unique<gif::TGIFImage>(); }, [&] { Image.reset(); }},
             {TSideClock::OwnCpu, [&] { return LoadWithGiflib(Path); }});
}

void PlayEditor(benchmark::State& State) {
  TEditor& E = *Editor();
  if (!E.Open(Inputs().Full)) return State.SkipWithError("the editor did not open the file");
  TCpuTally Cpu(false);
  for (auto _ : State) {
    E.Stop();
    Cpu.Begin();
    const bool Ok = E.Play();
    Cpu.End();
    if (!Ok) return State.SkipWithError("no frame was played");
  }
  E.Stop();
  Cpu.Report(State);
}

// Key steps in the frame list from its middle, turning back at a quarter
// of the way either side, each with the idle step the program's loop runs
// after it; the mean step ("cpu_s"), the smallest and the middle one.
void StepEditor(benchmark::State& State, std::string Path, Word Key) {
  if (Path.empty()) return State.SkipWithError(Inputs().DeltaMissing.c_str());
  TEditor& E = *Editor();
  if (!E.Open(Path)) return State.SkipWithError("the editor did not open the file");
  const Integer Rows = E.Form->FrameRowCount();
  const Integer From = Rows / 2, Span = Rows / 4;
  const Integer Step = Key == VK_DOWN ? 1 : -1;
  E.Select(From);
  RunLikeTheProgram();
  std::vector<double> Steps;
  for (auto _ : State) {
    if (std::abs(E.SelectedRow() - From) >= Span) {
      E.Select(From);
      RunLikeTheProgram();
    }
    const Integer Before = E.SelectedRow();
    const double Start = OwnSeconds();
    TUITest::PressKey(Key);
    RunLikeTheProgram();
    Steps.push_back(OwnSeconds() - Start);
    if (E.SelectedRow() != Before + Step) return State.SkipWithError("the key did not move");
  }
  double Total = 0;
  for (double s : Steps) Total += s;
  State.counters["cpu_s"] = Steps.empty() ? 0 : Total / double(Steps.size());
  State.counters["step_min_s"] = Steps.empty() ? 0 : *std::min_element(Steps.begin(), Steps.end());
  State.counters["step_median_s"] = MedianOf(Steps);
}

// The editor saving to the file's name beside the library saving a loaded
// document, in turn.
void SaveEditor(benchmark::State& State) {
  TEditor& E = *Editor();
  if (!E.Open(Inputs().Full)) return State.SkipWithError("the editor did not open the file");
  E.Form->FileName = Inputs().Out;
  gif::TGIFImage Image;
  Image.LoadFromFile(Inputs().Full);
  TimeInTurn(State,
             {TSideClock::OwnCpu,
              [&] {
                const bool Ok = E.Form->SaveAnimation();
                RunLikeTheProgram();
                return Ok;
              }},
             {TSideClock::OwnCpu, [&] {
                Image.SaveToFile(Inputs().Out);
                return true;
              }});
}

// The library saving a loaded document beside giflib writing the same
// frames, in turn.
void SaveLibrary(benchmark::State& State) {
  gif::TGIFImage Image;
  Image.LoadFromFile(Inputs().Full);
  TimeInTurn(State,
             {TSideClock::OwnCpu,
              [&] {
                Image.SaveToFile(Inputs().Out);
                return true;
              }},
             {TSideClock::OwnCpu, [&] {
                giflib_peer::GiflibEncodeFile(Inputs().Frames, kWidth, kHeight, kDelay,
                                              DISPOSE_DO_NOT, Inputs().Out);
                return true;
              }});
}

// ---- the editor program on the desktop, as a user meets it ----

struct TDesktopOptions {
  int Runs = 3;
  int Keys = 200;
  bool Bare = true;     // runs without a window manager
  bool Openbox = true;  // and under openbox, when installed
};

TDesktopOptions& DesktopOptions() {
  static TDesktopOptions O;
  return O;
}

// Each file's runs: the editor's and the peer's, one of each a round.
struct TDesktopFigures {
  std::vector<deskbench::TEditorDesktopRun> Editor;
  std::vector<deskbench::TPeerDesktopRun> Peer;
  double ChangedPixels = 0;
  std::string Load;  // the machine's load averages after the runs
};

// By window manager (false: none, true: openbox), then by file.
std::map<std::string, TDesktopFigures>& DesktopFigures(bool WindowManager) {
  static std::map<std::string, TDesktopFigures> F[2];
  return F[WindowManager];
}

std::string ProgramFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// A fresh editor on a fresh X server for each round, opening the file
// through its Open dialog and typing the keys, and the peer taking the same
// keys, in turn (the editor first in the first round: it finds the pixels
// each key changes, which the peer puts on the desktop). Each iteration's
// time is the open's wall time, Enter to the list shown.
void DesktopEditor(benchmark::State& State, std::string Label, std::string Path,
                   bool WindowManager) {
  if (Path.empty()) return State.SkipWithError(Inputs().DeltaMissing.c_str());
  deskbench::TEditorDesktopSettings Settings;
  Settings.Program = ProgramFolder() + "/../editor/zandrel";
  Settings.Peer = ProgramFolder() + "/bench_sdl_window_peer";
  Settings.File = Path;
  Settings.Keys = DesktopOptions().Keys;
  Settings.WindowManager = WindowManager;
  Settings.RectsFile = Path + ".rects";
  TDesktopFigures& Figures = DesktopFigures(WindowManager)[Label];
  Figures = TDesktopFigures{};
  int Round = 0;
  for (auto _ : State) {
    Settings.Seed = unsigned(Round + 1);
    deskbench::TEditorDesktopRun Ours;
    deskbench::TPeerDesktopRun Peer;
    auto RunOurs = [&] {
      Settings.Calibrate = Round == 0;
      Ours = deskbench::RunEditorOnDesktop(Settings);
      if (Settings.Calibrate) Figures.ChangedPixels = Ours.ChangedPixels;
      return Ours.Failure.empty();
    };
    auto RunPeer = [&] {
      const deskbench::TEditorDesktopRun& First = Figures.Editor.empty() ? Ours : Figures.Editor[0];
      Peer = deskbench::RunPeerOnDesktop(Settings, First.Width, First.Height);
      return Peer.Failure.empty();
    };
    const bool Ok = Round % 2 == 0 ? RunOurs() && RunPeer() : RunPeer() && RunOurs();
    if (!Ok) return State.SkipWithError((Ours.Failure + Peer.Failure).c_str());
    Figures.Editor.push_back(Ours);
    Figures.Peer.push_back(Peer);
    State.SetIterationTime(Ours.OpenToShown);
    ++Round;
  }
  Figures.Load = LoadAverages();
}

// ---- memory, in a fresh process ----

// Run as "--memory FILE": the window up, FILE opened, then played; prints
// the resident set's growth in kB from the window's start to the open
// (idle), the high-water mark's growth over the same, and the growth from
// the open to the first frame played.
int MeasureMemory(const std::string& Path) {
  TEditor E;
  const long Start = StatusKB("VmRSS");
  if (!E.Open(Path)) return 1;
  const long Opened = StatusKB("VmRSS");
  const long Peak = StatusKB("VmHWM");
  if (!E.Play()) return 1;
  const long Playing = StatusKB("VmRSS");
  std::printf("%ld %ld %ld\n", Opened - Start, Peak - Start, Playing - Opened);
  return 0;
}

struct TMemory {
  std::vector<double> Open, Peak, Play;
};

TMemory MeasureMemoryRuns(int Runs) {
  TMemory M;
  const std::string Self = std::filesystem::read_symlink("/proc/self/exe").string();
  for (int r = 0; r < Runs; ++r) {
    const ztest::TRun Run =
        ztest::RunProgram({Self, "--memory", Inputs().Full}, ztest::ptAsInstalled);
    std::istringstream In(Run.Output);
    long Open = 0, Peak = 0, Play = 0;
    if (Run.Status != 0 || !(In >> Open >> Peak >> Play)) continue;
    M.Open.push_back(double(Open));
    M.Peak.push_back(double(Peak));
    M.Play.push_back(double(Play));
  }
  return M;
}

// ---- the table ----

class TEditorReporter : public TInTurnReporter {
 public:
  TEditorReporter()
      : TInTurnReporter("processor time, in turn in one loop",
                        {{"open 1,000 / library load (1.3x)", "open/1000"},
                         {"library load 1,000 / giflib", "load/1000"},
                         {"open 200,000 / library load", "open/200000"},
                         {"library load 200,000 / giflib", "load/200000"},
                         {"save 1,000 / library save", "save/1000"},
                         {"library save 1,000 / giflib", "save-library/1000"}}) {}
  void Finalize() override {
    TInTurnReporter::Finalize();
    const double Play = Counter("play/1000", "cpu_s");
    if (Play > 0)
      std::printf("\n%-48s %12.3f ms (goal 100 ms)\n", "play start, 1,000 frames", Play * 1e3);

    std::printf("\n%-34s %10s %10s %10s %14s\n", "key step, headless (goal 1 ms)", "mean ms",
                "least ms", "middle ms", "/ full frames");
    for (const char* Key : {"down", "up"})
      for (const auto& [File, Label] : Files())
        HeadlessStep((std::string(Key) == "down" ? "Down, " : "Up, ") + Label, Key, File);

    for (const bool WindowManager : {false, true}) Desktop(WindowManager);

    const TMemory M = MeasureMemoryRuns(3);
    std::printf("\n%-34s %12s %12s %10s %10s\n", "memory (fresh process, 3 runs)", "kB median",
                "against", "min", "median");
    Memory("after open / raster (1.2x)", M.Open, kRasterBytes / 1024, "raster");
    Memory("peak of open / raster", M.Peak, kRasterBytes / 1024, "raster");
    std::vector<double> PlayShare;
    for (size_t i = 0; i < M.Play.size(); ++i)
      PlayShare.push_back(M.Open[i] > 0 ? M.Play[i] / M.Open[i] : 0);
    if (!M.Play.empty())
      std::printf("%-34s %12.0f %12s %9.2fx %9.2fx\n", "play start / after open (0.10x)",
                  MedianOf(M.Play), "open", *std::min_element(PlayShare.begin(), PlayShare.end()),
                  MedianOf(PlayShare));
  }

 private:
  static std::vector<std::pair<std::string, std::string>> Files() {
    return {{"1000", "1,000 full frames"},
            {"optimised", "1,000 optimised"},
            {"delta", "1,000 delta-coded"},
            {"200000", "200,000 frames"}};
  }
  void HeadlessStep(const std::string& Label, const std::string& Key, const std::string& File) {
    const std::string Run = Key + "/editor/" + File;
    const double Mean = Counter(Run, "cpu_s");
    if (Mean <= 0) return;
    const double Full = Counter(Key + "/editor/1000", "cpu_s");
    std::printf("%-34s %10.3f %10.3f %10.3f %13.2fx\n", Label.c_str(), Mean * 1e3,
                Counter(Run, "step_min_s") * 1e3, Counter(Run, "step_median_s") * 1e3,
                Full > 0 ? Mean / Full : 0.0);
  }
  // Min and median of a figure over the runs, in Scale units.
  template <class TRun>
  static std::string MinMedian(const std::vector<TRun>& Runs, double TRun::*Field, double Scale,
                               const char* Format = "%6.3f") {
    std::vector<double> Values;
    for (const TRun& R : Runs) Values.push_back(R.*Field * Scale);
    if (Values.empty()) return "-";
    char Text[64], Min[24], Mid[24];
    std::snprintf(Min, sizeof Min, Format, *std::min_element(Values.begin(), Values.end()));
    std::snprintf(Mid, sizeof Mid, Format, MedianOf(Values));
    std::snprintf(Text, sizeof Text, "%s %s", Min, Mid);
    return Text;
  }
  void Desktop(bool WindowManager) {
    const auto& All = DesktopFigures(WindowManager);
    if (All.empty()) return;
    using TRun = deskbench::TEditorDesktopRun;
    using TPeer = deskbench::TPeerDesktopRun;
    std::printf(
        "\nthe editor on the desktop: a fresh editor and X server a run, %d keys each way "
        "30-50 ms apart%s; min and median of the runs\n",
        DesktopOptions().Keys, WindowManager ? ", under openbox" : ", no window manager");
    std::printf("%-18s %15s %15s %15s %15s %9s %8s\n", "open (goal 1.5 s)", "Enter->caption s",
                "Enter->shown s", "editor cpu s", "X server cpu s", "faults", "RSS MB");
    for (const auto& [File, Label] : Files()) {
      auto It = All.find(File);
      if (It == All.end() || It->second.Editor.empty()) continue;
      const auto& R = It->second.Editor;
      std::vector<double> Faults, Rss;
      for (const TRun& Run : R) {
        Faults.push_back(double(Run.OpenFaults));
        Rss.push_back(double(Run.ResidentKB) / 1024);
      }
      std::printf("%-18s %15s %15s %15s %15s %9.0f %8.0f\n", Label.c_str(),
                  MinMedian(R, &TRun::OpenToCaption, 1).c_str(),
                  MinMedian(R, &TRun::OpenToShown, 1).c_str(), MinMedian(R, &TRun::OpenCpu, 1).c_str(),
                  MinMedian(R, &TRun::OpenServer, 1).c_str(), MedianOf(Faults), MedianOf(Rss));
    }
    std::printf("\n%-18s %13s %13s %13s %13s %13s %9s\n", "key step, ms", "editor",
                "X server", "peer's X", "peer", "idle editor", "changed");
    std::printf("%-18s %13s %13s %13s %13s %13s %9s\n", "(goal 1 ms)", "min median",
                "min median", "min median", "min median", "min median", "pixels");
    for (const char* Key : {"Down", "Up"})
      for (const auto& [File, Label] : Files()) {
        auto It = All.find(File);
        if (It == All.end() || It->second.Editor.empty()) continue;
        const auto& R = It->second.Editor;
        const auto& P = It->second.Peer;
        const bool Down = std::string(Key) == "Down";
        std::printf("%-18s %13s %13s %13s %13s %13s %9.0f\n",
                    (std::string(Key) + ", " + File).c_str(),
                    MinMedian(R, Down ? &TRun::DownCpu : &TRun::UpCpu, 1e3).c_str(),
                    MinMedian(R, Down ? &TRun::DownServer : &TRun::UpServer, 1e3).c_str(),
                    MinMedian(P, Down ? &TPeer::DownServer : &TPeer::UpServer, 1e3).c_str(),
                    MinMedian(P, Down ? &TPeer::DownCpu : &TPeer::UpCpu, 1e3).c_str(),
                    MinMedian(R, &TRun::IdleCpu, 1e3).c_str(), It->second.ChangedPixels);
      }
    for (const auto& [File, Figures] : All)
      std::printf("load averages after %s: %s\n", File.c_str(), Figures.Load.c_str());
  }
  void Memory(const char* Label, const std::vector<double>& KB, double Against,
              const char* AgainstName) {
    if (KB.empty()) return;
    std::printf("%-34s %12.0f %12s %9.2fx %9.2fx\n", Label, MedianOf(KB), AgainstName,
                *std::min_element(KB.begin(), KB.end()) / Against, MedianOf(KB) / Against);
  }
};

// Writes the inputs into Folder (a path ending in a slash).
void Prepare(const std::string& Folder) {
  TInputs& I = Inputs();
  I.Frames = ztest::MakeDriftingAnimation(kWidth, kHeight, kFrames);
  I.Full = Folder + "full.gif";
  I.Optimised = Folder + "optimised.gif";
  I.Delta = Folder + "delta.gif";
  I.Dots = Folder + "dots.gif";
  I.Out = Folder + "saved.gif";
  giflib_peer::GiflibEncodeFile(I.Frames, kWidth, kHeight, kDelay, DISPOSE_DO_NOT, I.Full);
  {
    gif::TGIFImage Image;
    Image.LoadFromFile(I.Full);
    if (Image.GetImages()->GetCount() != kFrames) throw std::runtime_error("frames lost on load");
    Image.Optimize(gif::opMaskUnchanged | gif::opTrim);
    Image.SaveToFile(I.Optimised);
  }
  giflib_peer::GiflibWriteDots(I.Dots, kDots);
  // ffmpeg codes each frame as what changed over the one before, the rest
  // transparent.
  const ztest::TRun Made = ztest::RunProgram(
      {"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
       "testsrc=size=" + std::to_string(kWidth) + "x" + std::to_string(kHeight) + ":rate=25",
       "-frames:v", std::to_string(kFrames), I.Delta});
  if (Made.Status != 0 || !std::filesystem::exists(I.Delta)) {
    I.Delta.clear();
    I.DeltaMissing = "ffmpeg did not write the delta-coded file (is it installed?)";
  }
}

}  // namespace

int main(int argc, char** argv) {
  setenv("ZANDREL_BACKEND", "headless", 0);
  const ztest::TTempFolder Folder;
  // The settings the window reads and writes stay in the run's folder.
  setenv("XDG_CONFIG_HOME", Folder.Path().c_str(), 1);
  if (argc == 3 && std::strcmp(argv[1], "--memory") == 0) return MeasureMemory(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--inputs") == 0)
    return Prepared("bench_editor_scale", [&] { Prepare(std::string(argv[2]) + "/"); }) ? 0 : 1;
  // The desktop runs' own flags: how many runs, keys and whether a window
  // manager runs.
  std::vector<char*> Rest;
  for (int i = 0; i < argc; ++i) {
    const std::string Arg = argv[i];
    if (Arg.rfind("--desktop_runs=", 0) == 0)
      DesktopOptions().Runs = std::max(1, std::atoi(Arg.c_str() + 15));
    else if (Arg.rfind("--desktop_keys=", 0) == 0)
      DesktopOptions().Keys = std::max(1, std::atoi(Arg.c_str() + 15));
    else if (Arg == "--desktop_wm" || Arg == "--desktop_wm=openbox")
      DesktopOptions().Bare = false;
    else if (Arg == "--desktop_wm=no")
      DesktopOptions().Openbox = false;
    else
      Rest.push_back(argv[i]);
  }
  int RestCount = int(Rest.size());
  if (!Prepared("bench_editor_scale", [&] { Prepare(Folder / ""); })) return 1;
  benchmark::Initialize(&RestCount, Rest.data());
  Editor() = new TEditor();
  using benchmark::RegisterBenchmark;
  const TInputs& I = Inputs();
  for (benchmark::internal::Benchmark* B : {
           RegisterBenchmark("load/1000", LoadLibrary, I.Full)->Iterations(6),
           RegisterBenchmark("open/1000", OpenEditor, I.Full)->Iterations(6),
           RegisterBenchmark("play/1000", PlayEditor)->Iterations(5),
           RegisterBenchmark("save/1000", SaveEditor)->Iterations(6),
           RegisterBenchmark("save-library/1000", SaveLibrary)->Iterations(6),
           RegisterBenchmark("load/200000", LoadLibrary, I.Dots)->Iterations(4),
           RegisterBenchmark("open/200000", OpenEditor, I.Dots)->Iterations(4),
       })
    B->Unit(benchmark::kMillisecond);
  const std::vector<std::pair<std::string, std::string>> Files{
      {"1000", I.Full}, {"optimised", I.Optimised}, {"delta", I.Delta}, {"200000", I.Dots}};
  for (const auto& [File, Path] : Files)
    for (const Word Key : {Word(VK_DOWN), Word(VK_UP)})
      RegisterBenchmark((std::string(Key == VK_DOWN ? "down" : "up") + "/editor/" + File).c_str(),
                        StepEditor, Path, Key)
          ->Iterations(300)
          ->Unit(benchmark::kMillisecond);
  if (!ztest::HaveProgram("openbox")) DesktopOptions().Openbox = false;
  for (const bool WindowManager : {false, true}) {
    if (!(WindowManager ? DesktopOptions().Openbox : DesktopOptions().Bare)) continue;
    for (const auto& [File, Path] : Files)
      RegisterBenchmark(((WindowManager ? "desktop-openbox/" : "desktop/") + File).c_str(),
                        DesktopEditor, File, Path, WindowManager)
          ->Iterations(DesktopOptions().Runs)
          ->UseManualTime()
          ->Unit(benchmark::kSecond);
  }
  TEditorReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  delete Editor();
  return 0;
}
