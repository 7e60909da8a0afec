// The editor itself at scale, in process on the headless backend: its main
// window read from its description, as the program makes it, driven the
// way a user drives it. The input is a 1,000-frame 320 x 240 animation over
// 256 colours (drifting shades, written once by giflib), the same
// animation optimised by the GIF library (frames cut to what changes, the
// rest transparent), 1,000 frames ffmpeg wrote from its test pattern
// (delta-coded: each frame draws over the one before through transparent
// pixels, so no frame stands alone), and a file of 200,000 one-pixel
// frames. Measured:
//   open:  the window opening the file (rows filled, first row selected,
//          its still picture drawn, everything painted), beside the GIF
//          library's own load of the file and giflib's DGifSlurp;
//   play:  Play pressed until the first frame is on the tab, painted;
//   down, up: one Down (Up) key in the frame list with its row's panels
//          and still picture, mid-list; headless, and on the desktop
//          backend in a child of this program under an X server of its
//          own (xvfb-run), the key typed through the server's test
//          extension and counted until what it painted is on the desktop
//          (the typing itself, the driver's requests, left out);
//   save:  Save to the file's name, beside the library's save of a loaded
//          document and giflib writing the same frames.
// Times are processor seconds of the whole process, painter threads
// included. Memory is measured in fresh processes of this program: the
// growth of the resident set from the window's start to the file open and
// idle, against the raster bytes, and from there to the first frame played.
// Printed at the end: each figure beside its goal and its peer, the
// smallest and the median ratio over the repetitions, and each key step
// beside the same step on full frames.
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
#include "bench/desktop/program_loop.h"
#include "bench/desktop/x11_session.h"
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
using deskbench::RunUntil;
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

void OpenEditor(benchmark::State& State, std::string Path) {
  TEditor& E = *Editor();
  TCpuTally Cpu(false);
  for (auto _ : State) {
    E.Form->ClearDocument();
    TUITest::RunUntilIdle();
    Cpu.Begin();
    const bool Ok = E.Open(Path);
    Cpu.End();
    if (!Ok) {
      State.SkipWithError("the editor did not open the file");
      return;
    }
  }
  Cpu.Report(State);
}

// The document freed outside the time, as the window's previous one is.
void LoadLibrary(benchmark::State& State, std::string Path) {
  TCpuTally Cpu(false);
  for (auto _ : State) {
    auto Image = std::make_unique<gif::TGIFImage>();
    Cpu.Begin();
    Image->LoadFromFile(Path);
    Cpu.End();
    if (Image->GetImages()->GetCount() == 0) return State.SkipWithError("nothing loaded");
  }
  Cpu.Report(State);
}

void LoadGiflib(benchmark::State& State, std::string Path) {
  Timed(State, false, [&] {
    int Error = 0;
    GifFileType* Gif = DGifOpenFileName(Path.c_str(), &Error);
    Check(Gif != nullptr, "open");
    const bool Ok = DGifSlurp(Gif) == GIF_OK;
    DGifCloseFile(Gif, &Error);
    return Ok;
  });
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
// of the way either side.
void StepEditor(benchmark::State& State, std::string Path, Word Key) {
  if (Path.empty()) return State.SkipWithError(Inputs().DeltaMissing.c_str());
  TEditor& E = *Editor();
  if (!E.Open(Path)) return State.SkipWithError("the editor did not open the file");
  const Integer Rows = E.Form->FrameRowCount();
  const Integer From = Rows / 2, Span = Rows / 4;
  const Integer Step = Key == VK_DOWN ? 1 : -1;
  E.Select(From);
  TCpuTally Cpu(false);
  for (auto _ : State) {
    if (std::abs(E.SelectedRow() - From) >= Span) E.Select(From);
    const Integer Before = E.SelectedRow();
    Cpu.Begin();
    TUITest::PressKey(Key);
    TUITest::RunUntilIdle();
    Cpu.End();
    if (E.SelectedRow() != Before + Step) return State.SkipWithError("the key did not move");
  }
  Cpu.Report(State);
}

// ---- key steps on the desktop, in a child under its own X server ----

// Everything waiting is handled, and what was painted is on the desktop.
void SettleDesktop() {
  Application->ProcessMessages();
  Backend().WaitEvents(0);
}

// Run as "--desktop-steps FILE down|up COUNT" on the desktop backend: the
// main window up, FILE opened, the middle row selected, then COUNT keys
// typed through the X server, each one's processor time printed in
// seconds on a line of its own, from the key until the row moved and what
// it painted is on the desktop, less the time of typing it (the driver's
// own requests to the server). A step whose key did not move the row
// ends the run with status 7: its time would measure nothing.
int DesktopSteps(const std::string& Path, bool Down, int Count) {
  if (std::strcmp(Backend().Name(), "sdl") != 0) return 2;
  deskbench::TXSession X;
  if (!X.Usable()) return 3;
  InitializeUnit(ControlsUnit());
  gif::InitializeGIFUnit();
  InitializeUnit(editor::EditorUnit());
  auto* Form = new editor::TfrmGifMain(Application);
  ReadComponentRes("TfrmGifMain", Form);
  Form->AfterConstruction();
  Form->Show();
  // The window is mapped as the program's loop runs.
  bool Mapped = false;
  for (int Tries = 0; Tries < 1500 && !Mapped; ++Tries) {
    Application->ProcessMessages();
    Backend().WaitEvents(0);
    Mapped = X.WaitForMap(20);
  }
  if (!Mapped) return 4;
  RunUntil([] { return false; }, 300);
  if (!Form->LoadAnimation(Path)) return 5;
  RunUntil([] { return false; }, 200);
  auto Selected = [Form] {
    TListItem* Item = Form->lvFiles->GetSelected();
    return Item != nullptr ? Item->GetIndex() : -1;
  };
  const Integer Rows = Form->FrameRowCount(), From = Rows / 2, Span = std::max(Rows / 4, 1);
  auto SelectFrom = [&] {
    Form->lvFiles->ClearSelection();
    Form->lvFiles->GetItems()->GetItem(From)->SetSelected(true);
    Form->lvFiles->GetItems()->GetItem(From)->SetFocused(true);
    Form->lvFiles->SetFocus();
    RunUntil([] { return false; }, 100);
  };
  SelectFrom();
  X.Focus(X.FindWindow(Form->GetCaption()));
  RunUntil([] { return false; }, 200);
  const Integer Step = Down ? 1 : -1;
  // Typing a key through the server is the driver's work, not the
  // editor's: its time is left out of the step.
  double Typing = 0;
  auto Type = [&](bool Press) {
    const double Before = OwnSeconds();
    X.SendNamedKey(Down ? "Down" : "Up", Press);
    Typing += OwnSeconds() - Before;
  };
  for (int k = 0; k < Count; ++k) {
    if (std::abs(Selected() - From) >= Span) SelectFrom();
    const Integer Before = Selected();
    Typing = 0;
    const double Start = OwnSeconds();
    // Pressed and let go apart, as a finger does: each is handled, and
    // what it painted shown, on its own.
    Type(true);
    if (!RunUntil([&] { return Selected() == Before + Step; }, 5000)) return 7;
    SettleDesktop();
    Type(false);
    if (!RunUntil([Down] { return GetKeyState(Down ? VK_DOWN : VK_UP) >= 0; }, 5000)) return 7;
    SettleDesktop();
    std::printf("%.9f\n", OwnSeconds() - Start - Typing);
  }
  std::fflush(stdout);
  return 0;
}

// What a child's status says went wrong.
std::string DesktopFailure(int Status) {
  switch (Status) {
    case 2: return "the child ran without the desktop backend";
    case 3: return "the X server has no test extension to type with";
    case 4: return "the editor's window never showed on the X server";
    case 5: return "the editor did not open the file";
    case 7: return "a key typed on the desktop did not move the selection";
    default: return "no desktop: xvfb-run failed or is not installed (status " + std::to_string(Status) + ")";
  }
}

// The same key steps on the desktop, in a child of this program under an
// X server of its own; each iteration's time is one step the child took.
void StepDesktop(benchmark::State& State, std::string Path, Word Key) {
  if (Path.empty()) return State.SkipWithError(Inputs().DeltaMissing.c_str());
  const auto Count = static_cast<int>(State.max_iterations);
  std::vector<std::string> Command = ztest::VirtualDesktop("1280x1024x24");
  Command.insert(Command.end(), {std::filesystem::read_symlink("/proc/self/exe").string(),
                                 "--desktop-steps", Path, Key == VK_DOWN ? "down" : "up",
                                 std::to_string(Count)});
  const ztest::TRun Run = ztest::RunProgram(Command);
  std::vector<double> Steps;
  std::istringstream In(Run.Output);
  for (double Seconds = 0; In >> Seconds;) Steps.push_back(Seconds);
  if (Run.Status != 0 || int(Steps.size()) != Count)
    return State.SkipWithError(DesktopFailure(Run.Status).c_str());
  size_t i = 0;
  double Total = 0;
  for (auto _ : State) {
    State.SetIterationTime(Steps[i]);
    Total += Steps[i++];
  }
  // The mean, and the middle step: a loaded machine adds a long tail.
  State.counters["cpu_s"] = Total / double(std::max<size_t>(i, 1));
  State.counters["step_median_s"] = MedianOf(Steps);
}

void SaveEditor(benchmark::State& State) {
  TEditor& E = *Editor();
  if (!E.Open(Inputs().Full)) return State.SkipWithError("the editor did not open the file");
  E.Form->FileName = Inputs().Out;
  Timed(State, false, [&] {
    const bool Ok = E.Form->SaveAnimation();
    TUITest::RunUntilIdle();
    return Ok;
  });
}

void SaveLibrary(benchmark::State& State) {
  gif::TGIFImage Image;
  Image.LoadFromFile(Inputs().Full);
  Timed(State, false, [&] {
    Image.SaveToFile(Inputs().Out);
    return true;
  });
}

void SaveGiflib(benchmark::State& State) {
  Timed(State, false, [&] {
    giflib_peer::GiflibEncodeFile(Inputs().Frames, kWidth, kHeight, kDelay, DISPOSE_DO_NOT,
                                  Inputs().Out);
    return true;
  });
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
    const ztest::TRun Run = ztest::RunProgram({Self, "--memory", Inputs().Full});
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

class TEditorReporter : public TCounterReporter {
 public:
  TEditorReporter() : TCounterReporter("cpu_s") {}
  void ReportRuns(const std::vector<Run>& Runs) override {
    TCounterReporter::ReportRuns(Runs);
    for (const Run& R : Runs) {
      if (R.run_type == Run::RT_Aggregate) continue;
      auto It = R.counters.find("step_median_s");
      if (It != R.counters.end()) FStepMedians[R.run_name.function_name].push_back(double(It->second));
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-34s %12s %12s %10s %10s\n", "figure (processor time)", "ours ms", "peer ms",
                "min", "median");
    Pair("open 1,000 / library load (1.3x)", "open/editor/1000", "load/library/1000");
    Pair("open 1,000 / giflib load", "open/editor/1000", "load/giflib/1000");
    Pair("library load 1,000 / giflib", "load/library/1000", "load/giflib/1000");
    Pair("open 200,000 / library load", "open/editor/200000", "load/library/200000");
    Pair("save 1,000 / library save", "save/editor/1000", "save/library/1000");
    Pair("save 1,000 / giflib save", "save/editor/1000", "save/giflib/1000");
    std::printf("\n%-34s %12s %12s %10s %10s\n", "figure against its goal", "goal ms", "", "min",
                "median");
    Goal("open 200,000 (1.5 s)", "open/editor/200000", 1.5);
    Goal("play start, 1,000 (100 ms)", "play/editor/1000", 0.1);

    std::printf("\n%-26s %8s %10s %10s %10s %10s %12s\n", "key step (1 ms goal)", "goal ms",
                "headless", "desktop", "desk min", "desk step", "/ full frames");
    for (const char* Key : {"down", "up"})
      for (const auto& [File, Label] : std::vector<std::pair<std::string, std::string>>{
               {"1000", "1,000 full frames"},
               {"optimised", "1,000 optimised"},
               {"delta", "1,000 delta-coded"},
               {"200000", "200,000 frames"}})
        Step(std::string(Key) == "down" ? "Down, " + Label : "Up, " + Label, Key, File);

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
  void Pair(const char* Label, const std::string& Ours, const std::string& Theirs) {
    const auto a = FValues.find(Ours), b = FValues.find(Theirs);
    if (a == FValues.end() || b == FValues.end()) return;
    const auto [Min, Median] = MinMedianRatio(Ours, Theirs);
    std::printf("%-34s %12.2f %12.2f %9.2fx %9.2fx\n", Label, a->second * 1e3, b->second * 1e3,
                Min, Median);
  }
  // A key's step headless and on the desktop (the median of the runs' mean
  // steps, the smallest of them, and the median of the runs' middle
  // steps), beside the goal and the same key's desktop step on full
  // frames.
  void Step(const std::string& Label, const std::string& Key, const std::string& File) {
    const std::vector<double> Headless = RunsOf(Key + "/editor/" + File);
    const std::vector<double> Desktop = RunsOf(Key + "/desktop/" + File);
    const auto Middle = FStepMedians.find(Key + "/desktop/" + File);
    const std::vector<double> Full = RunsOf(Key + "/desktop/1000");
    if (Headless.empty() && Desktop.empty()) return;
    auto Ms = [](const std::vector<double>& Runs) {
      char Text[32] = "-";
      if (!Runs.empty()) std::snprintf(Text, sizeof Text, "%.3f", MedianOf(Runs) * 1e3);
      return std::string(Text);
    };
    std::string Least = "-", Share = "-";
    if (!Desktop.empty()) {
      char Text[32];
      std::snprintf(Text, sizeof Text, "%.3f", *std::min_element(Desktop.begin(), Desktop.end()) * 1e3);
      Least = Text;
      if (!Full.empty() && MedianOf(Full) > 0) {
        std::snprintf(Text, sizeof Text, "%.2fx", MedianOf(Desktop) / MedianOf(Full));
        Share = Text;
      }
    }
    std::printf("%-26s %8.3f %10s %10s %10s %10s %12s\n", Label.c_str(), 1.0, Ms(Headless).c_str(),
                Ms(Desktop).c_str(), Least.c_str(),
                Middle != FStepMedians.end() ? Ms(Middle->second).c_str() : "-", Share.c_str());
  }
  void Goal(const char* Label, const std::string& Ours, double Seconds) {
    const std::vector<double> a = RunsOf(Ours);
    if (a.empty()) return;
    std::printf("%-34s %12.3f %12s %9.3fms %8.3fms\n", Label, Seconds * 1e3, "",
                *std::min_element(a.begin(), a.end()) * 1e3, MedianOf(a) * 1e3);
  }
  std::map<std::string, std::vector<double>> FStepMedians;
  void Memory(const char* Label, const std::vector<double>& KB, double Against,
              const char* AgainstName) {
    if (KB.empty()) return;
    std::printf("%-34s %12.0f %12s %9.2fx %9.2fx\n", Label, MedianOf(KB), AgainstName,
                *std::min_element(KB.begin(), KB.end()) / Against, MedianOf(KB) / Against);
  }
};

void Prepare(const ztest::TTempFolder& Folder) {
  TInputs& I = Inputs();
  I.Frames = ztest::MakeDriftingAnimation(kWidth, kHeight, kFrames);
  I.Full = Folder / "full.gif";
  I.Optimised = Folder / "optimised.gif";
  I.Delta = Folder / "delta.gif";
  I.Dots = Folder / "dots.gif";
  I.Out = Folder / "saved.gif";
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
  if (argc == 5 && std::strcmp(argv[1], "--desktop-steps") == 0) {
    setenv("ZANDREL_BACKEND", "sdl", 1);
    const ztest::TTempFolder Folder;
    setenv("XDG_CONFIG_HOME", Folder.Path().c_str(), 1);
    return DesktopSteps(argv[2], std::strcmp(argv[3], "down") == 0, std::atoi(argv[4]));
  }
  setenv("ZANDREL_BACKEND", "headless", 0);
  const ztest::TTempFolder Folder;
  // The settings the window reads and writes stay in the run's folder.
  setenv("XDG_CONFIG_HOME", Folder.Path().c_str(), 1);
  if (argc == 3 && std::strcmp(argv[1], "--memory") == 0) return MeasureMemory(argv[2]);
  if (!Prepared("bench_editor_scale", [&] { Prepare(Folder); })) return 1;
  benchmark::Initialize(&argc, argv);
  Editor() = new TEditor();
  using benchmark::RegisterBenchmark;
  const TInputs& I = Inputs();
  for (benchmark::internal::Benchmark* B : {
           RegisterBenchmark("load/giflib/1000", LoadGiflib, I.Full)->Iterations(3),
           RegisterBenchmark("load/library/1000", LoadLibrary, I.Full)->Iterations(3),
           RegisterBenchmark("open/editor/1000", OpenEditor, I.Full)->Iterations(3),
           RegisterBenchmark("play/editor/1000", PlayEditor)->Iterations(5),
           RegisterBenchmark("down/editor/1000", StepEditor, I.Full, Word(VK_DOWN))->Iterations(100),
           RegisterBenchmark("up/editor/1000", StepEditor, I.Full, Word(VK_UP))->Iterations(100),
           RegisterBenchmark("down/editor/optimised", StepEditor, I.Optimised, Word(VK_DOWN))
               ->Iterations(100),
           RegisterBenchmark("up/editor/optimised", StepEditor, I.Optimised, Word(VK_UP))
               ->Iterations(100),
           RegisterBenchmark("down/editor/delta", StepEditor, I.Delta, Word(VK_DOWN))
               ->Iterations(100),
           RegisterBenchmark("up/editor/delta", StepEditor, I.Delta, Word(VK_UP))->Iterations(100),
           RegisterBenchmark("down/editor/200000", StepEditor, I.Dots, Word(VK_DOWN))
               ->Iterations(100),
           RegisterBenchmark("up/editor/200000", StepEditor, I.Dots, Word(VK_UP))->Iterations(100),
           RegisterBenchmark("save/giflib/1000", SaveGiflib)->Iterations(3),
           RegisterBenchmark("save/library/1000", SaveLibrary)->Iterations(3),
           RegisterBenchmark("save/editor/1000", SaveEditor)->Iterations(3),
           RegisterBenchmark("load/giflib/200000", LoadGiflib, I.Dots)->Iterations(1),
           RegisterBenchmark("load/library/200000", LoadLibrary, I.Dots)->Iterations(1),
           RegisterBenchmark("open/editor/200000", OpenEditor, I.Dots)->Iterations(1),
       })
    B->Unit(benchmark::kMillisecond)->Repetitions(3);
  for (const auto& [File, Path] : std::vector<std::pair<std::string, std::string>>{
           {"1000", I.Full}, {"optimised", I.Optimised}, {"delta", I.Delta}, {"200000", I.Dots}})
    for (const Word Key : {Word(VK_DOWN), Word(VK_UP)})
      RegisterBenchmark((std::string(Key == VK_DOWN ? "down" : "up") + "/desktop/" + File).c_str(),
                        StepDesktop, Path, Key)
          ->Iterations(100)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(3);
  TEditorReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  delete Editor();
  return 0;
}
