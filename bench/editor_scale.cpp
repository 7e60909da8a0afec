// The editor itself at scale, in process on the headless backend: its main
// window read from its description, as the program makes it, driven the
// way a user drives it. The input is a 1,000-frame 320 x 240 animation over
// 256 colours (drifting shades, written once by giflib), and the same
// animation optimised by the GIF library (frames cut to what changes, the
// rest transparent), and a file of 200,000 one-pixel frames. Measured:
//   open:  the window opening the file (rows filled, first row selected,
//          its still picture drawn, everything painted), beside the GIF
//          library's own load of the file and giflib's DGifSlurp;
//   play:  Play pressed until the first frame is on the tab, painted;
//   down, up: one Down (Up) key in the frame list with its row's panels
//          and still picture, mid-list;
//   save:  Save to the file's name, beside the library's save of a loaded
//          document and giflib writing the same frames.
// Times are processor seconds of the whole process, painter threads
// included. Memory is measured in fresh processes of this program: the
// growth of the resident set from the window's start to the file open and
// idle, against the raster bytes, and from there to the first frame played.
// Printed at the end: each figure beside its goal and its peer, the
// smallest and the median ratio over the repetitions.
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
#include "bench/giflib_peer.h"
#include "editor/editor_unit.h"
#include "editor/main_form.h"
#include "gif/gif_image.h"
#include "gif/gif_painter.h"
#include "platform/forms/list_view.h"
#include "testing/ui/ui_test_kit.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/thread.h"
#include "platform/rtl/units.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "testing/gif_animations.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

namespace {

using namespace plat;
using giflib_peer::Check;

constexpr int kWidth = 320, kHeight = 240, kFrames = 1000, kDelay = 4, kDots = 200000;
constexpr double kRasterBytes = double(kWidth) * kHeight * kFrames;

struct TInputs {
  ztest::TAnimation Frames;
  std::string Full, Optimised, Dots, Out;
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
    Goal("open 200,000 (3 s)", "open/editor/200000", 3.0);
    Goal("play start, 1,000 (100 ms)", "play/editor/1000", 0.1);
    Goal("Down key, 1,000 (1 ms)", "down/editor/1000", 0.001);
    Goal("Up key, 1,000 (1 ms)", "up/editor/1000", 0.001);
    Goal("Down key, optimised (1 ms)", "down/editor/optimised", 0.001);
    Goal("Up key, optimised (1 ms)", "up/editor/optimised", 0.001);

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
  void Goal(const char* Label, const std::string& Ours, double Seconds) {
    const std::vector<double> a = RunsOf(Ours);
    if (a.empty()) return;
    std::printf("%-34s %12.3f %12s %9.3fms %8.3fms\n", Label, Seconds * 1e3, "",
                *std::min_element(a.begin(), a.end()) * 1e3, MedianOf(a) * 1e3);
  }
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
}

}  // namespace

int main(int argc, char** argv) {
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
           RegisterBenchmark("save/giflib/1000", SaveGiflib)->Iterations(3),
           RegisterBenchmark("save/library/1000", SaveLibrary)->Iterations(3),
           RegisterBenchmark("save/editor/1000", SaveEditor)->Iterations(3),
           RegisterBenchmark("load/giflib/200000", LoadGiflib, I.Dots)->Iterations(1),
           RegisterBenchmark("load/library/200000", LoadLibrary, I.Dots)->Iterations(1),
           RegisterBenchmark("open/editor/200000", OpenEditor, I.Dots)->Iterations(1),
       })
    B->Unit(benchmark::kMillisecond)->Repetitions(3);
  TEditorReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  delete Editor();
  return 0;
}
