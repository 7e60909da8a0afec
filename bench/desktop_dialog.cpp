// A 652 x 493 dialog of the standard controls on the desktop backend (run it
// on a display, e.g. under xvfb-run): the processor time a typed character
// and a resize step cost until they are on the desktop, what an idle second
// costs while the caret blinks, and the time from starting a program to its
// window on the screen. The peers are plain SDL: a window whose whole
// surface is put on the desktop each time, one resized by the same step,
// and a program that only opens one window.
#include <benchmark/benchmark.h>
#include <SDL.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/forms/com_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/list_view.h"
#include "platform/forms/std_ctrls.h"
#include "platform/forms/std_edits.h"
#include "platform/forms/std_lists.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/units.h"
#include "platform/user/backend.h"
#include "platform/user/backends/sdl/sdl_backend.h"
#include "platform/user/queue.h"

extern char** environ;

namespace {

using namespace plat;

constexpr int kWidth = 652, kHeight = 493;

template <class T>
T* Add(TWinControl* Parent, TComponent* Owner, TRect R, const char* Caption = nullptr) {
  T* C = new T(Owner);
  C->SetBoundsRect(R);
  if (Caption) C->SetCaption(Caption);
  C->SetParent(Parent);
  return C;
}

// The dialog: two pages of controls, a status bar, OK and Cancel.
struct TDialog {
  TForm* Form = nullptr;
  TEdit* Name = nullptr;
  TButton* Ok = nullptr;

  void Build() {
    for (const TUnitInfo* U : {FormsUnit(), StdCtrlsUnit(), StdEditsUnit(), StdListsUnit(), ComCtrlsUnit()})
      InitializeUnit(U);
    Form = new TForm(nullptr);
    Form->SetBorderStyle(bsDialog);
    Form->SetCaption("Options");
    Form->SetBounds(100, 80, kWidth, kHeight);
    auto* Pages = Add<TPageControl>(Form, Form, Rect(8, 8, 636, 400));
    auto* General = new TTabSheet(Form);
    General->SetCaption("General");
    General->SetPageControl(Pages);
    auto* Lists = new TTabSheet(Form);
    Lists->SetCaption("Lists");
    Lists->SetPageControl(Pages);
    auto* Group = Add<TGroupBox>(General, Form, Rect(8, 8, 300, 120), "Options");
    Add<TCheckBox>(Group, Form, Rect(12, 20, 200, 37), "&Loop forever");
    Add<TCheckBox>(Group, Form, Rect(12, 40, 200, 57), "&Optimise");
    Add<TRadioButton>(Group, Form, Rect(12, 60, 200, 77), "&Fast");
    Add<TRadioButton>(Group, Form, Rect(12, 80, 200, 97), "&Small");
    auto* NameLabel = Add<TLabel>(General, Form, Rect(320, 12, 380, 26), "&Name:");
    Name = Add<TEdit>(General, Form, Rect(390, 8, 600, 29));
    NameLabel->SetFocusControl(Name);
    Add<TLabel>(General, Form, Rect(320, 44, 380, 58), "&Count:");
    auto* Count = Add<TEdit>(General, Form, Rect(390, 40, 450, 61));
    auto* Up = Add<TUpDown>(General, Form, Rect(450, 40, 467, 61));
    Up->SetAssociate(Count);
    auto* Memo = Add<TMemo>(General, Form, Rect(8, 130, 300, 260));
    Memo->SetText("A memo of several lines.\r\nThe second one.\r\nThe third.");
    auto* Track = Add<TTrackBar>(General, Form, Rect(320, 80, 600, 110));
    Track->SetMax(20);
    Track->SetPosition(7);
    auto* Progress = Add<TProgressBar>(General, Form, Rect(320, 130, 600, 150));
    Progress->SetPosition(40);
    auto* List = Add<TListBox>(Lists, Form, Rect(8, 8, 200, 200));
    for (int i = 0; i < 30; ++i) List->GetItems()->Add("Item " + std::to_string(i));
    auto* Combo = Add<TComboBox>(Lists, Form, Rect(220, 8, 400, 29));
    auto* Fixed = Add<TComboBox>(Lists, Form, Rect(220, 40, 400, 61));
    Fixed->SetStyle(csDropDownList);
    for (const char* Text : {"Octree", "Median cut", "Fixed"}) {
      Combo->GetItems()->Add(Text);
      Fixed->GetItems()->Add(Text);
    }
    Fixed->SetItemIndex(1);
    auto* View = Add<TListView>(Lists, Form, Rect(8, 210, 600, 360));
    View->SetViewStyle(vsReport);
    for (const char* Text : {"Frame", "Delay", "Size"}) {
      TListColumn* Column = View->GetColumns()->Add();
      Column->SetCaption(Text);
      Column->SetWidth(120);
    }
    for (int i = 0; i < 40; ++i) {
      TListItem* Item = View->GetItems()->Add();
      Item->SetCaption("Frame " + std::to_string(i));
      Item->GetSubItems()->Add(std::to_string(10 * i) + " ms");
      Item->GetSubItems()->Add("64 x 64");
    }
    auto* Status = Add<TStatusBar>(Form, Form, Rect(0, 0, 100, 20));
    Status->GetPanels()->Add()->SetText("Ready");
    Ok = Add<TButton>(Form, Form, Rect(470, 410, 545, 435), "OK");
    Ok->SetDefault(true);
    auto* Cancel = Add<TButton>(Form, Form, Rect(555, 410, 630, 435), "Cancel");
    Cancel->SetCancel(true);
    Form->Show();
    Name->SetFocus();
    Settle();
  }
  // Everything waiting is handled, and what was painted is on the desktop.
  static void Settle() {
    Application->ProcessMessages();
    Backend().WaitEvents(0);
  }
};

TDialog& Dialog() {
  static TDialog* D = [] {
    auto* Made = new TDialog();
    Made->Build();
    return Made;
  }();
  return *D;
}

bool HaveDesktop(benchmark::State& State) {
  if (std::strcmp(Backend().Name(), "sdl") == 0) return true;
  State.SkipWithError("no desktop: run under a display (xvfb-run -a)");
  return false;
}

void TypeCharacter(benchmark::State& State) {
  if (!HaveDesktop(State)) return;
  TDialog& D = Dialog();
  int Typed = 0;
  for (auto _ : State) {
    if (++Typed % 40 == 0) {
      State.PauseTiming();
      D.Name->SetText("");
      TDialog::Settle();
      State.ResumeTiming();
    }
    TInputEvent Key;
    Key.Kind = TInputKind::Text;
    Key.Text = "a";
    DeliverInput(Key);
    TDialog::Settle();
  }
  State.SetItemsProcessed(State.iterations());
}

void ResizeStep(benchmark::State& State) {
  if (!HaveDesktop(State)) return;
  TDialog& D = Dialog();
  int Step = 0;
  for (auto _ : State) {
    int Grow = (++Step % 2) * 10;
    D.Form->SetBounds(100, 80, kWidth + Grow, kHeight + Grow);
    TDialog::Settle();
  }
  D.Form->SetBounds(100, 80, kWidth, kHeight);
  TDialog::Settle();
  State.SetItemsProcessed(State.iterations());
}

double ProcessSeconds() {
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  return double(U.ru_utime.tv_sec + U.ru_stime.tv_sec) +
         double(U.ru_utime.tv_usec + U.ru_stime.tv_usec) * 1e-6;
}

// One second of the program's own loop, idle, the caret blinking in the
// name box (or no caret: the focus on a button): the processor time that
// second takes.
void IdleSecond(benchmark::State& State, bool Caret) {
  if (!HaveDesktop(State)) return;
  TDialog& D = Dialog();
  if (Caret)
    D.Name->SetFocus();
  else
    D.Ok->SetFocus();
  TDialog::Settle();
  for (auto _ : State) {
    const double Before = ProcessSeconds();
    const uint64_t End = GetTickCount64() + 1000;
    for (uint64_t Now = GetTickCount64(); Now < End; Now = GetTickCount64()) {
      Application->ProcessMessages();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(End - Now), QS_ALLINPUT);
    }
    State.SetIterationTime(ProcessSeconds() - Before);
  }
  State.SetItemsProcessed(State.iterations());
}

// The peer: a plain SDL window of the dialog's size whose whole surface is
// put on the desktop.
void BaseWholeSurface(benchmark::State& State) {
  if (!HaveDesktop(State)) return;
  SDL_Window* Window = SDL_CreateWindow("peer", 100, 80, kWidth, kHeight, SDL_WINDOW_SHOWN);
  SDL_Surface* Surface = Window ? SDL_GetWindowSurface(Window) : nullptr;
  if (!Surface) {
    State.SkipWithError("SDL made no window surface");
    return;
  }
  uint32_t Shade = 0;
  for (auto _ : State) {
    SDL_FillRect(Surface, nullptr, (Shade += 0x010101) & 0xFFFFFF);
    SDL_UpdateWindowSurface(Window);
  }
  SDL_DestroyWindow(Window);
  State.SetItemsProcessed(State.iterations());
}

// The peer of a resize step: a plain SDL window of the dialog's size grown
// or shrunk by a step, its new surface filled and put on the desktop.
void BaseResizedSurface(benchmark::State& State) {
  if (!HaveDesktop(State)) return;
  SDL_Window* Window = SDL_CreateWindow("peer", 100, 80, kWidth, kHeight, SDL_WINDOW_SHOWN);
  if (!Window) {
    State.SkipWithError("SDL made no window");
    return;
  }
  int Step = 0;
  for (auto _ : State) {
    int Grow = (++Step % 2) * 10;
    SDL_SetWindowSize(Window, kWidth + Grow, kHeight + Grow);
    SDL_Surface* Surface = SDL_GetWindowSurface(Window);
    if (!Surface) break;
    SDL_FillRect(Surface, nullptr, 0xC0C0C0);
    SDL_UpdateWindowSurface(Window);
  }
  SDL_DestroyWindow(Window);
  State.SetItemsProcessed(State.iterations());
}

// Start-up: a child program of this one opens its window; the time runs
// from starting it until it says the window is on the screen.
double StartChild(const char* Kind) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return -1;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  char Self[4096];
  ssize_t N = readlink("/proc/self/exe", Self, sizeof Self - 1);
  if (N <= 0) return -1;
  Self[N] = 0;
  std::vector<std::string> Env;
  for (char** E = environ; *E; ++E) Env.emplace_back(*E);
  Env.push_back(std::string("ZANDREL_BENCH_CHILD=") + Kind);
  std::vector<char*> EnvP;
  for (auto& E : Env) EnvP.push_back(E.data());
  EnvP.push_back(nullptr);
  char* Argv[] = {Self, nullptr};
  const auto Start = std::chrono::steady_clock::now();
  pid_t Pid = 0;
  int Spawned = posix_spawn(&Pid, Self, &Actions, nullptr, Argv, EnvP.data());
  posix_spawn_file_actions_destroy(&Actions);
  close(Pipe[1]);
  double Seconds = -1;
  char Line[16] = {};
  if (Spawned == 0 && read(Pipe[0], Line, sizeof Line - 1) > 0)
    Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  close(Pipe[0]);
  if (Spawned == 0) waitpid(Pid, nullptr, 0);
  return Seconds;
}

void FirstWindow(benchmark::State& State, const char* Kind) {
  if (!HaveDesktop(State)) return;
  for (auto _ : State) {
    double Seconds = StartChild(Kind);
    if (Seconds < 0) {
      State.SkipWithError("the child program failed");
      return;
    }
    State.SetIterationTime(Seconds);
  }
  State.SetItemsProcessed(State.iterations());
}

// The child's side: the dialog (or a plain SDL window) up, then "shown".
int RunChild(const std::string& Kind) {
  if (Kind == "sdl") {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // as the backend has it
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* Window = SDL_CreateWindow("peer", 100, 80, kWidth, kHeight, SDL_WINDOW_SHOWN);
    SDL_Surface* Surface = Window ? SDL_GetWindowSurface(Window) : nullptr;
    if (!Surface) return 1;
    SDL_FillRect(Surface, nullptr, 0xC0C0C0);
    SDL_UpdateWindowSurface(Window);
  } else {
    if (std::strcmp(Backend().Name(), "sdl") != 0) return 1;
    TDialog D;
    D.Build();
    TRect Area;
    while (!sdl::DesktopWindowArea(D.Form->GetHandle(), Area)) TDialog::Settle();
  }
  std::fputs("shown\n", stdout);
  std::fflush(stdout);
  _exit(0);
}

// The dialog alone, up until it is closed: to look at it and try it by
// hand (bench_desktop_dialog --show).
int ShowDialog() {
  TDialog D;
  D.Build();
  D.Form->OnClose = [](TObject*, TCloseAction&) { Application->Terminate(); };
  while (!Application->GetTerminated()) Application->HandleMessage();
  return 0;
}

struct TRow {
  const char* Name;
  const char* Peer;
};

// Prints each run's time beside its peer's.
class TPeerReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& R : Runs) {
      if (R.error_occurred || R.iterations <= 0) continue;
      // The idle second and the start-up keep their time by hand, the rest
      // as processor time.
      const std::string Name = R.run_name.function_name;
      const bool ByHand = Name.rfind("IdleSecond", 0) == 0 || Name.rfind("FirstWindow", 0) == 0;
      FSeconds[Name] = (ByHand ? R.real_accumulated_time : R.cpu_accumulated_time) /
                       double(R.iterations);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const TRow Rows[] = {{"TypeCharacter", "BaseWholeSurface"},
                         {"ResizeStep", "BaseResizedSurface"},
                         {"IdleSecond/WithCaret", "IdleSecond/BaseWithoutCaret"},
                         {"FirstWindow/dialog", "FirstWindow/BaseSdlWindow"}};
    std::printf("\n%-24s %12s %12s %10s\n", "benchmark", "ms", "peer ms", "ratio");
    for (const TRow& Row : Rows) {
      auto A = FSeconds.find(Row.Name), B = FSeconds.find(Row.Peer);
      if (A == FSeconds.end() || B == FSeconds.end() || B->second <= 0) continue;
      std::printf("%-24s %12.3f %12.3f %9.2fx\n", Row.Name, A->second * 1e3, B->second * 1e3,
                  A->second / B->second);
    }
  }

 private:
  std::map<std::string, double> FSeconds;
};

// Processor time for the work that stays in this process; wall time for
// the idle second (measured as processor time by hand) and the start-up.
BENCHMARK(BaseWholeSurface)->MeasureProcessCPUTime();
BENCHMARK(TypeCharacter)->MeasureProcessCPUTime();
BENCHMARK(BaseResizedSurface)->MeasureProcessCPUTime();
BENCHMARK(ResizeStep)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(IdleSecond, WithCaret, true)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(IdleSecond, BaseWithoutCaret, false)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(FirstWindow, dialog, "dialog")->UseManualTime()->Iterations(10);
BENCHMARK_CAPTURE(FirstWindow, BaseSdlWindow, "sdl")->UseManualTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  if (const char* Kind = std::getenv("ZANDREL_BENCH_CHILD")) return RunChild(Kind);
  if (argc == 2 && std::strcmp(argv[1], "--show") == 0) return ShowDialog();
  // The peers' window surfaces go straight to the display server, whatever
  // the backend does.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  benchmark::Initialize(&argc, argv);
  TPeerReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
