// A 652 x 493 dialog of the standard controls on the desktop backend (run it
// on a display, e.g. under xvfb-run, with or without a window manager): the
// processor time a key typed on the desktop, a typed character and a resize
// step cost until they are on the desktop, what an idle second costs while
// the caret blinks, and the processor time a program takes from its start
// until its first window is mapped and drawn: the dialog, the editor. The peers are
// plain SDL: a window whose whole surface is put on the desktop for each key
// or each time, one resized by the same step, and a program that only opens
// one window. Processor time is every thread's time on the processor, as
// the kernel counts it.
#include <benchmark/benchmark.h>
#include <SDL.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/desktop/program_loop.h"
#include "bench/desktop/x11_session.h"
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
using deskbench::RunUntil;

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
  // Every 40 characters typed the name box is emptied, untimed, so that it
  // never scrolls far.
  void EmptyNameNowAndThen(benchmark::State& State, int& Typed) {
    if (++Typed % 40 != 0) return;
    State.PauseTiming();
    Name->SetText("");
    Settle();
    State.ResumeTiming();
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

// A plain SDL window of the dialog's size with its surface, for the peers.
struct TPeerWindow {
  SDL_Window* Window = nullptr;
  SDL_Surface* Surface = nullptr;
  TPeerWindow(const char* Title, benchmark::State& State) {
    Window = SDL_CreateWindow(Title, 100, 80, kWidth, kHeight, SDL_WINDOW_SHOWN);
    Surface = Window ? SDL_GetWindowSurface(Window) : nullptr;
    if (!Surface) State.SkipWithError("SDL made no window surface");
  }
  ~TPeerWindow() {
    if (Window) SDL_DestroyWindow(Window);
  }
  TPeerWindow(const TPeerWindow&) = delete;
  TPeerWindow& operator=(const TPeerWindow&) = delete;
};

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
    D.EmptyNameNowAndThen(State, Typed);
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

deskbench::TXSession& Session() {
  static deskbench::TXSession* X = new deskbench::TXSession();
  return *X;
}

bool HaveKeys(benchmark::State& State) {
  if (!HaveDesktop(State)) return false;
  if (Session().Usable()) return true;
  State.SkipWithError("the X server has no test extension to type with");
  return false;
}

// A key typed on the desktop into the name box: the X server's own key
// events, through the desktop's events, the key messages and the edit, until
// the character is on the desktop.
void DesktopKeystroke(benchmark::State& State) {
  if (!HaveKeys(State)) return;
  TDialog& D = Dialog();
  int Changes = 0;
  D.Name->OnChange = [&Changes](TObject*) { ++Changes; };
  D.Name->SetFocus();
  Session().Focus(Session().FindWindow("Options"));
  RunUntil([] { return false; }, 200);
  int Typed = 0;
  for (auto _ : State) {
    D.EmptyNameNowAndThen(State, Typed);
    const int Before = Changes;
    Session().TypeKey('a');
    if (!RunUntil([&] { return Changes != Before; }, 5000)) {
      State.SkipWithError("a key typed on the desktop did not reach the name box");
      break;
    }
    TDialog::Settle();
  }
  D.Name->OnChange = nullptr;
  State.SetItemsProcessed(State.iterations());
}

// The peer: a plain SDL window that takes the same keys from the desktop
// and puts its whole surface on the desktop for each character.
void BaseDesktopKeystroke(benchmark::State& State) {
  if (!HaveKeys(State)) return;
  TPeerWindow Peer("peer keys", State);
  if (!Peer.Surface) return;
  SDL_Event E;
  const uint64_t Settled = GetTickCount64() + 200;
  while (GetTickCount64() < Settled) SDL_WaitEventTimeout(&E, 20);
  Session().Focus(Session().FindWindow("peer keys"));
  uint32_t Shade = 0;
  for (auto _ : State) {
    Session().TypeKey('a');
    bool Typed = false;
    while (!Typed && SDL_WaitEventTimeout(&E, 5000)) Typed = E.type == SDL_TEXTINPUT;
    if (!Typed) {
      State.SkipWithError("a key typed on the desktop did not reach the peer");
      break;
    }
    SDL_FillRect(Peer.Surface, nullptr, (Shade += 0x010101) & 0xFFFFFF);
    SDL_UpdateWindowSurface(Peer.Window);
  }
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
  TPeerWindow Peer("peer", State);
  if (!Peer.Surface) return;
  uint32_t Shade = 0;
  for (auto _ : State) {
    SDL_FillRect(Peer.Surface, nullptr, (Shade += 0x010101) & 0xFFFFFF);
    SDL_UpdateWindowSurface(Peer.Window);
  }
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

// The folder this program is in.
std::string ProgramFolder() {
  char Self[4096];
  ssize_t N = readlink("/proc/self/exe", Self, sizeof Self - 1);
  if (N <= 0) return ".";
  Self[N] = 0;
  std::string Path = Self;
  return Path.substr(0, Path.rfind('/'));
}

// Whether every thread of a process sleeps (none runs or waits for a
// processor).
bool AllThreadsAsleep(pid_t Pid) {
  const std::string Tasks = "/proc/" + std::to_string(Pid) + "/task";
  DIR* Dir = opendir(Tasks.c_str());
  if (!Dir) return false;
  bool Asleep = true;
  while (dirent* Entry = readdir(Dir)) {
    if (Entry->d_name[0] == '.') continue;
    FILE* Stat = std::fopen((Tasks + "/" + Entry->d_name + "/stat").c_str(), "r");
    if (!Stat) continue;
    char Line[512] = {};
    const size_t Got = std::fread(Line, 1, sizeof Line - 1, Stat);
    std::fclose(Stat);
    // The state follows the command's closing bracket.
    const char* Close = std::strrchr(Line, ')');
    if (Got == 0 || !Close || Close[1] != ' ') continue;
    Asleep = Asleep && (Close[2] == 'S' || Close[2] == 'D' || Close[2] == 'T');
  }
  closedir(Dir);
  return Asleep;
}

double CpuSeconds(clockid_t Clock) {
  timespec T{};
  if (clock_gettime(Clock, &T) != 0) return -1;
  return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

// A program started here (its output dropped), ended when this goes.
class TChild {
 public:
  TChild(const std::string& Program, const std::vector<std::string>& MoreEnv) {
    if (access(Program.c_str(), X_OK) != 0) return;
    std::vector<std::string> Env;
    for (char** E = environ; *E; ++E) Env.emplace_back(*E);
    Env.insert(Env.end(), MoreEnv.begin(), MoreEnv.end());
    std::vector<char*> EnvP;
    for (auto& E : Env) EnvP.push_back(E.data());
    EnvP.push_back(nullptr);
    std::string Arg0 = Program;
    char* Argv[] = {Arg0.data(), nullptr};
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    Session().ForgetMaps();
    if (posix_spawn(&FPid, Program.c_str(), &Actions, nullptr, Argv, EnvP.data()) != 0) FPid = 0;
    posix_spawn_file_actions_destroy(&Actions);
    if (FPid && clock_getcpuclockid(FPid, &FClock) != 0) Stop();
  }
  ~TChild() { Stop(); }
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;

  bool Running() const { return FPid > 0; }
  // All its threads' processor time so far.
  double Seconds() const { return FPid > 0 ? CpuSeconds(FClock) : -1; }
  // Waits until it sleeps, its time standing still for a tenth of a
  // second; its time when it fell asleep, or negative when it never did.
  double Settled() const {
    double Last = Seconds(), Asleep = -1;
    for (int Quiet = 0, Step = 0; Quiet < 5 && Step < 1000; ++Step) {
      usleep(20000);
      const double Now = Seconds();
      Quiet = Now - Last < 0.0005 && AllThreadsAsleep(FPid) ? Quiet + 1 : 0;
      if (Quiet == 1) Asleep = Last;
      Last = Now;
    }
    return Asleep;
  }

 private:
  void Stop() {
    if (FPid <= 0) return;
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
    FPid = 0;
  }
  pid_t FPid = 0;
  clockid_t FClock{};
};

// The editor as a user starts it for the first time: settings and scratch
// files in a folder of its own.
std::vector<std::string> EditorEnv() {
  static const std::string Home = [] {
    char Made[] = "/tmp/zandrel-bench-XXXXXX";
    return std::string(mkdtemp(Made) ? Made : "/tmp");
  }();
  return {"XDG_CONFIG_HOME=" + Home, "TMPDIR=" + Home, "ZANDREL_BACKEND=sdl"};
}

std::string EditorProgram() { return ProgramFolder() + "/../editor/zandrel"; }

// Start-up: the processor time a program started here takes, all its
// threads together, until its first window is mapped on the X server and
// drawn (the program then sleeps). Negative when it could not start or
// showed nothing in time.
double FirstWindowSeconds(const std::string& Program, const std::vector<std::string>& MoreEnv) {
  TChild Child(Program, MoreEnv);
  if (!Child.Running() || !Session().WaitForMap(30000)) return -1;
  return Child.Settled();
}

void FirstWindow(benchmark::State& State, const char* Kind) {
  if (!HaveKeys(State)) return;
  std::string Program = ProgramFolder() + "/bench_desktop_dialog";
  std::vector<std::string> Env = {std::string("ZANDREL_BENCH_CHILD=") + Kind};
  if (std::strcmp(Kind, "sdl") == 0) {
    Program = ProgramFolder() + "/bench_sdl_window_peer";
    Env.clear();
  } else if (std::strcmp(Kind, "editor") == 0) {
    Program = EditorProgram();
    Env = EditorEnv();
  }
  for (auto _ : State) {
    const double Seconds = FirstWindowSeconds(Program, Env);
    if (Seconds < 0) {
      State.SkipWithError(("no window from " + Program + " (is it built?)").c_str());
      return;
    }
    State.SetIterationTime(Seconds);
  }
  State.SetItemsProcessed(State.iterations());
}

// A key typed on the desktop into the editor's Open dialog, its file name
// box: the editor's processor time from the key until it sleeps again. The
// dialog is given the keyboard as a user's click would (with no window
// manager nothing else gives it), and each key must change what the dialog
// shows on the X server: a key that never arrived measures nothing, and
// fails the run.
void EditorKeystroke(benchmark::State& State) {
  if (!HaveKeys(State)) return;
  TChild Editor(EditorProgram(), EditorEnv());
  if (!Editor.Running() || !Session().WaitForMap(30000) || Editor.Settled() < 0) {
    State.SkipWithError(("the editor did not start: " + EditorProgram()).c_str());
    return;
  }
  Session().Focus(Session().FindWindow("Morvane Zandrel Version 7.0 - [UNTITLED]"));
  Session().TypeKey('o', true);
  if (!Session().WaitForMap(10000) || Editor.Settled() < 0) {
    State.SkipWithError("the editor's Open dialog did not come");
    return;
  }
  const unsigned long Dialog = Session().FindWindow("Open");
  if (Dialog == 0) {
    State.SkipWithError("the editor's Open dialog has no window named Open");
    return;
  }
  Session().Focus(Dialog);
  Editor.Settled();
  uint64_t Shown = Session().PixelDigest(Dialog);
  int Typed = 0;
  for (auto _ : State) {
    const double Before = Editor.Seconds();
    // Two letters in turn, so the box's text differs after each however
    // it scrolls.
    Session().TypeKey(Typed++ % 2 == 0 ? 'a' : 'b');
    const double After = Editor.Settled();
    if (After < 0) {
      State.SkipWithError("the editor did not settle after a key");
      return;
    }
    const uint64_t Now = Session().PixelDigest(Dialog);
    if (Now == 0 || Now == Shown) {
      State.SkipWithError("a key typed on the desktop did not reach the editor's Open dialog");
      return;
    }
    Shown = Now;
    State.SetIterationTime(After - Before);
  }
  State.SetItemsProcessed(State.iterations());
}

// The child's side: the dialog up, then the program's loop until it is
// ended.
int RunChild() {
  if (std::strcmp(Backend().Name(), "sdl") != 0) return 1;
  TDialog D;
  D.Build();
  for (;;) Application->HandleMessage();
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
  int GoalMs;  // 0: none
};

// Prints each run's time beside its peer's: the median of the runs (one
// without repetitions), the ratio of the medians, and with repetitions
// every run's own time. The aggregates the console prints (mean, median,
// deviation) are no runs.
class TPeerReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& R : Runs) {
      if (R.run_type == Run::RT_Aggregate || R.error_occurred || R.iterations <= 0) continue;
      // The idle second and the start-up keep their time by hand, the rest
      // as processor time.
      const std::string Name = R.run_name.function_name;
      const bool ByHand = Name.rfind("IdleSecond", 0) == 0 || Name.rfind("FirstWindow", 0) == 0 ||
                          Name.rfind("EditorKeystroke", 0) == 0;
      FSeconds[Name].push_back((ByHand ? R.real_accumulated_time : R.cpu_accumulated_time) /
                               double(R.iterations));
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const TRow Rows[] = {{"FirstWindow/dialog", "FirstWindow/BaseSdlWindow", 300},
                         {"FirstWindow/editor", "FirstWindow/BaseSdlWindow", 300},
                         {"ResizeStep", "BaseResizedSurface", 10},
                         {"DesktopKeystroke", "BaseDesktopKeystroke", 1},
                         {"EditorKeystroke", "BaseDesktopKeystroke", 1},
                         {"TypeCharacter", "BaseWholeSurface", 0},
                         {"IdleSecond/WithCaret", "IdleSecond/BaseWithoutCaret", 0}};
    std::printf("\nprocessor time (median of the runs)\n%-24s %10s %10s %8s %8s  %s\n", "benchmark",
                "ms", "peer ms", "ratio", "goal ms", "each run, ms");
    for (const TRow& Row : Rows) {
      auto A = FSeconds.find(Row.Name), B = FSeconds.find(Row.Peer);
      if (A == FSeconds.end() || B == FSeconds.end()) continue;
      const double Ours = Median(A->second), Peer = Median(B->second);
      if (Peer <= 0) continue;
      std::printf("%-24s %10.3f %10.3f %7.2fx", Row.Name, Ours * 1e3, Peer * 1e3, Ours / Peer);
      if (Row.GoalMs > 0)
        std::printf(" %8d ", Row.GoalMs);
      else
        std::printf(" %8s ", "");
      if (A->second.size() > 1)
        for (double Seconds : A->second) std::printf(" %.3f", Seconds * 1e3);
      std::printf("\n");
    }
  }

 private:
  static double Median(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    const size_t Half = Values.size() / 2;
    return Values.size() % 2 != 0 ? Values[Half] : (Values[Half - 1] + Values[Half]) / 2;
  }
  // Each run's seconds by benchmark name, in the order they ran.
  std::map<std::string, std::vector<double>> FSeconds;
};

// Processor time for the work that stays in this process; the idle second,
// the start-up and the editor's keys keep theirs by hand.
BENCHMARK(BaseWholeSurface)->MeasureProcessCPUTime();
BENCHMARK(TypeCharacter)->MeasureProcessCPUTime();
BENCHMARK(BaseDesktopKeystroke)->MeasureProcessCPUTime();
BENCHMARK(DesktopKeystroke)->MeasureProcessCPUTime();
BENCHMARK(EditorKeystroke)->UseManualTime()->Iterations(40);
BENCHMARK(BaseResizedSurface)->MeasureProcessCPUTime();
BENCHMARK(ResizeStep)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(IdleSecond, WithCaret, true)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(IdleSecond, BaseWithoutCaret, false)->UseManualTime()->Iterations(3);
BENCHMARK_CAPTURE(FirstWindow, BaseSdlWindow, "sdl")->UseManualTime()->Iterations(10);
BENCHMARK_CAPTURE(FirstWindow, dialog, "dialog")->UseManualTime()->Iterations(10);
BENCHMARK_CAPTURE(FirstWindow, editor, "editor")->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("ZANDREL_BENCH_CHILD")) return RunChild();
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
