// A 652 x 493 dialog of the standard controls on the desktop backend (run it
// on a display, e.g. under xvfb-run, with or without a window manager): the
// processor time a key typed on the desktop, a typed character and a resize
// step cost until they are on the desktop, what an idle second costs while
// the caret blinks, and the processor time a program takes from its start
// until its first window is mapped and drawn: the dialog, the editor. Each
// is timed in turn with its peer in one loop, so the machine's load falls on
// both alike. The peers are plain SDL: a window whose whole surface is put on
// the desktop for each key or each time, one resized by the same step, a
// program that only opens one window, and one that takes the same keys as
// the editor's Open dialog; the idle second's peer is the same second
// without a caret. Processor time is every thread's time on the processor,
// as the kernel counts it.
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
#include <functional>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/desktop/child_process.h"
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
#include "platform/rtl/never_destroyed.h"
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
  // Every 40 characters typed the name box is emptied, so that it never
  // scrolls far (called outside the time).
  void EmptyNameNowAndThen(int& Typed) {
    if (++Typed % 40 != 0) return;
    Name->SetText("");
    Settle();
  }
  // Everything waiting is handled, the idle step run, and what was painted
  // is on the desktop.
  static void Settle() {
    Application->ProcessMessages();
    Application->DoIdle();
    Backend().WaitEvents(0);
  }
};

TDialog& Dialog() {
  static plat::TNeverDestroyed<TDialog> D;
  static const bool Built = (D->Build(), true);
  (void)Built;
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

// A character typed into the name box (the desktop's text event, handled
// and on the desktop), beside the peer putting its whole surface on the
// desktop, in turn.
void TypeCharacter(benchmark::State& State) {
  if (!HaveDesktop(State)) return;
  TDialog& D = Dialog();
  TPeerWindow Peer("peer", State);
  if (!Peer.Surface) return;
  int Typed = 0;
  uint32_t Shade = 0;
  TimeInTurn(State,
             {TSideClock::OwnCpu,
              [&] {
                TInputEvent Key;
                Key.Kind = TInputKind::Text;
                Key.Text = "a";
                DeliverInput(Key);
                TDialog::Settle();
                return true;
              },
              [&] { D.EmptyNameNowAndThen(Typed); }},
             {TSideClock::OwnCpu, [&] {
                SDL_FillRect(Peer.Surface, nullptr, (Shade += 0x010101) & 0xFFFFFF);
                SDL_UpdateWindowSurface(Peer.Window);
                return true;
              }});
}

// A resize step of the dialog beside a plain SDL window of its size
// resized by the same step, its new surface filled and put on the desktop,
// in turn.
void ResizeStep(benchmark::State& State) {
  if (!HaveDesktop(State)) return;
  TDialog& D = Dialog();
  SDL_Window* Window = SDL_CreateWindow("peer", 100, 80, kWidth, kHeight, SDL_WINDOW_SHOWN);
  if (!Window) return State.SkipWithError("SDL made no window");
  int Step = 0, PeerStep = 0;
  TimeInTurn(State,
             {TSideClock::OwnCpu,
              [&] {
                const int Grow = (++Step % 2) * 10;
                D.Form->SetBounds(100, 80, kWidth + Grow, kHeight + Grow);
                TDialog::Settle();
                return true;
              }},
             {TSideClock::OwnCpu, [&] {
                const int Grow = (++PeerStep % 2) * 10;
                SDL_SetWindowSize(Window, kWidth + Grow, kHeight + Grow);
                SDL_Surface* Surface = SDL_GetWindowSurface(Window);
                if (!Surface) return false;
                SDL_FillRect(Surface, nullptr, 0xC0C0C0);
                SDL_UpdateWindowSurface(Window);
                return true;
              }});
  SDL_DestroyWindow(Window);
  D.Form->SetBounds(100, 80, kWidth, kHeight);
  TDialog::Settle();
}

deskbench::TXSession& Session() {
  static plat::TNeverDestroyed<deskbench::TXSession> X;
  return *X;
}

bool HaveKeys(benchmark::State& State) {
  if (!HaveDesktop(State)) return false;
  if (Session().Usable()) return true;
  State.SkipWithError("the X server has no test extension to type with");
  return false;
}

// A key typed on the desktop into the name box (the X server's own key
// events, through the desktop's events, the key messages and the edit,
// until the character is on the desktop), beside a plain SDL window that
// takes the same keys from the desktop and puts its whole surface on the
// desktop for each character, in turn; the keyboard goes to each one's
// window before its turn.
void DesktopKeystroke(benchmark::State& State) {
  if (!HaveKeys(State)) return;
  TDialog& D = Dialog();
  TPeerWindow Peer("peer keys", State);
  if (!Peer.Surface) return;
  int Changes = 0, Typed = 0;
  D.Name->OnChange = [&Changes](TObject*) { ++Changes; };
  const unsigned long DialogWindow = Session().FindWindow("Options");
  const unsigned long PeerWindow = Session().FindWindow("peer keys");
  SDL_Event E;
  uint32_t Shade = 0;
  TimeInTurn(State,
             {TSideClock::OwnCpu,
              [&] {
                const int Before = Changes;
                Session().TypeKey('a');
                if (!RunUntil([&] { return Changes != Before; }, 5000)) return false;
                TDialog::Settle();
                return true;
              },
              [&] {
                D.EmptyNameNowAndThen(Typed);
                D.Name->SetFocus();
                Session().Focus(DialogWindow);
                RunUntil([] { return false; }, 50);
              }},
             {TSideClock::OwnCpu,
              [&] {
                Session().TypeKey('a');
                bool Got = false;
                while (!Got && SDL_WaitEventTimeout(&E, 5000)) Got = E.type == SDL_TEXTINPUT;
                if (!Got) return false;
                SDL_FillRect(Peer.Surface, nullptr, (Shade += 0x010101) & 0xFFFFFF);
                SDL_UpdateWindowSurface(Peer.Window);
                return true;
              },
              [&] {
                Session().Focus(PeerWindow);
                const uint64_t Settled = GetTickCount64() + 50;
                while (GetTickCount64() < Settled) SDL_WaitEventTimeout(&E, 10);
              }});
  D.Name->OnChange = nullptr;
}

double ProcessSeconds() {
  rusage U{};
  getrusage(RUSAGE_SELF, &U);
  return double(U.ru_utime.tv_sec + U.ru_stime.tv_sec) +
         double(U.ru_utime.tv_usec + U.ru_stime.tv_usec) * 1e-6;
}

// One second of the program's own loop, idle, the caret blinking in the
// name box, beside the same second with the focus on a button (no caret),
// in turn: the processor time each second takes.
void IdleSecond(benchmark::State& State) {
  if (!HaveDesktop(State)) return;
  TDialog& D = Dialog();
  auto Second = [](const std::function<void()>& Focus) {
    return [Focus]() -> double {
      Focus();
      TDialog::Settle();
      const double Before = ProcessSeconds();
      const uint64_t End = GetTickCount64() + 1000;
      for (uint64_t Now = GetTickCount64(); Now < End; Now = GetTickCount64()) {
        Application->ProcessMessages();
        Application->DoIdle();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(End - Now), QS_ALLINPUT);
      }
      return ProcessSeconds() - Before;
    };
  };
  TimeInTurnMeasured(State, Second([&] { D.Name->SetFocus(); }), Second([&] { D.Ok->SetFocus(); }));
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

double CpuSeconds(clockid_t Clock) {
  timespec T{};
  if (clock_gettime(Clock, &T) != 0) return -1;
  return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

// A program started here (its output dropped), ended when this goes.
class TChild {
 public:
  // MoreEnv's settings replace this process's of the same names.
  TChild(const std::string& Program, const std::vector<std::string>& MoreEnv,
         std::vector<std::string> Args = {}) {
    if (access(Program.c_str(), X_OK) != 0) return;
    std::vector<std::string> Env;
    for (char** E = environ; *E; ++E) {
      const std::string Setting = *E;
      const std::string Name = Setting.substr(0, Setting.find('=') + 1);
      if (std::none_of(MoreEnv.begin(), MoreEnv.end(),
                       [&](const std::string& More) { return More.rfind(Name, 0) == 0; }))
        Env.push_back(Setting);
    }
    Env.insert(Env.end(), MoreEnv.begin(), MoreEnv.end());
    std::vector<char*> EnvP;
    for (auto& E : Env) EnvP.push_back(E.data());
    EnvP.push_back(nullptr);
    Args.insert(Args.begin(), Program);
    std::vector<char*> Argv;
    for (auto& A : Args) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    Session().ForgetMaps();
    if (posix_spawn(&FPid, Program.c_str(), &Actions, nullptr, Argv.data(), EnvP.data()) != 0)
      FPid = 0;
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
      Quiet = Now - Last < 0.0005 && deskbench::AllThreadsAsleep(FPid) ? Quiet + 1 : 0;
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

// The start-up of the dialog (or the editor) beside the plain SDL
// program's, in turn.
void FirstWindow(benchmark::State& State, const char* Kind) {
  if (!HaveKeys(State)) return;
  std::string Program = ProgramFolder() + "/bench_desktop_dialog";
  std::vector<std::string> Env = {std::string("ZANDREL_BENCH_CHILD=") + Kind};
  if (std::strcmp(Kind, "editor") == 0) {
    Program = EditorProgram();
    Env = EditorEnv();
  }
  const std::string Peer = ProgramFolder() + "/bench_sdl_window_peer";
  TimeInTurnMeasured(State, [&] { return FirstWindowSeconds(Program, Env); },
                     [&] { return FirstWindowSeconds(Peer, {}); });
  if (State.error_occurred()) State.SkipWithError(("no window from " + Program + " or " + Peer).c_str());
}

// A key typed on the desktop into the editor's Open dialog, its file name
// box: the editor's processor time from the key until it sleeps again;
// beside a plain SDL program that takes the same key and puts its whole
// window on the desktop for it, in turn, its processor time counted the
// same way. Each is given the keyboard before its turn, as a user's click
// would (with no window manager nothing else gives it), and each key must
// change what the editor's dialog shows on the X server: a key that never
// arrived measures nothing, and fails the run.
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
  // The peer's window, all of it put on the desktop for each key.
  const std::string Rects = ProgramFolder() + "/desktop_dialog_peer.rects";
  {
    std::FILE* Out = std::fopen(Rects.c_str(), "w");
    if (Out == nullptr) return State.SkipWithError("cannot write the peer's rectangles");
    std::fprintf(Out, "0 0 %d %d\n", kWidth, kHeight);
    std::fclose(Out);
  }
  TChild Peer(ProgramFolder() + "/bench_sdl_window_peer", {},
              {std::to_string(kWidth), std::to_string(kHeight), Rects});
  if (!Peer.Running() || !Session().WaitForMap(30000) || Peer.Settled() < 0) {
    State.SkipWithError("the peer did not start (is bench_sdl_window_peer built?)");
    return;
  }
  const unsigned long PeerWindow = Session().FindWindow("peer");
  uint64_t Shown = Session().PixelDigest(Dialog);
  int Typed = 0;
  bool Arrived = true;
  TimeInTurnMeasured(
      State,
      [&]() -> double {
        Session().Focus(Dialog);
        const double Before = Editor.Settled();
        // Two letters in turn, so the box's text differs after each
        // however it scrolls.
        Session().TypeKey(Typed++ % 2 == 0 ? 'a' : 'b');
        const double After = Editor.Settled();
        const uint64_t Now = Session().PixelDigest(Dialog);
        Arrived = Arrived && Now != 0 && Now != Shown;
        Shown = Now;
        return After < 0 || Before < 0 || !Arrived ? -1 : After - Before;
      },
      [&]() -> double {
        Session().Focus(PeerWindow);
        const double Before = Peer.Settled();
        Session().TypeKey('a');
        const double After = Peer.Settled();
        return After < 0 || Before < 0 ? -1 : After - Before;
      });
  if (!Arrived) State.SkipWithError("a key typed on the desktop did not reach the editor's Open dialog");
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

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("ZANDREL_BENCH_CHILD")) return RunChild();
  if (argc == 2 && std::strcmp(argv[1], "--show") == 0) return ShowDialog();
  // The peers' window surfaces go straight to the display server, whatever
  // the backend does.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  benchmark::Initialize(&argc, argv);
  using benchmark::RegisterBenchmark;
  // Processor time, each side against its peer in turn.
  RegisterBenchmark("TypeCharacter", TypeCharacter);
  RegisterBenchmark("DesktopKeystroke", DesktopKeystroke)->Iterations(100);
  RegisterBenchmark("EditorKeystroke", EditorKeystroke)->Iterations(40);
  RegisterBenchmark("ResizeStep", ResizeStep);
  RegisterBenchmark("IdleSecond", IdleSecond)->Iterations(3);
  RegisterBenchmark("FirstWindow/dialog", FirstWindow, "dialog")->Iterations(10);
  RegisterBenchmark("FirstWindow/editor", FirstWindow, "editor")->Iterations(6);
  TInTurnReporter Reporter(
      "processor time, in turn with the peer",
      {{"first window, dialog (300 ms) / SDL", "FirstWindow/dialog"},
       {"first window, editor (300 ms) / SDL", "FirstWindow/editor"},
       {"resize step (10 ms) / SDL resized", "ResizeStep"},
       {"desktop key (1 ms) / SDL key", "DesktopKeystroke"},
       {"editor's Open key (1 ms) / SDL key", "EditorKeystroke"},
       {"typed character / SDL whole surface", "TypeCharacter"},
       {"idle second, caret / without caret", "IdleSecond"}});
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
