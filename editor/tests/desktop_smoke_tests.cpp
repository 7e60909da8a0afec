// The program on a real display: the editor, started as the run script
// starts it, on the desktop backend under a virtual X server of its own;
// it shows its main window, draws it, opens a file through the Open dialog
// and ends through File > Exit typed on the keyboard; and it lives through
// dialogs closed again and again on a busy processor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/backends/headless/headless.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

extern char** environ;

namespace editortest {
namespace {

bool SmokeOnPath(const std::string& Name) {
  const char* Path = std::getenv("PATH");
  std::string All = Path ? Path : "/usr/bin:/bin";
  size_t Start = 0;
  while (Start <= All.size()) {
    size_t End = All.find(':', Start);
    if (End == std::string::npos) End = All.size();
    std::string Dir = All.substr(Start, End - Start);
    if (!Dir.empty() && access((Dir + "/" + Name).c_str(), X_OK) == 0) return true;
    Start = End + 1;
  }
  return false;
}

std::string FirstLine(const std::string& Text) { return Text.substr(0, Text.find('\n')); }

void SleepMs(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

// The test executable's folder, which also holds the editor program.
std::string ProgramFolder() {
  char Self[4096];
  ssize_t n = readlink("/proc/self/exe", Self, sizeof Self - 1);
  if (n <= 0) return "";
  Self[n] = 0;
  std::string Path = Self;
  return Path.substr(0, Path.rfind('/'));
}

// Waits up to Seconds for the child to end; its exit status, or -1 when it
// is still running (or was killed by a signal).
int WaitForEnd(pid_t Child, int Seconds, bool& Ended) {
  Ended = false;
  for (int i = 0; i < Seconds * 10; ++i) {
    int Status = 0;
    pid_t r = waitpid(Child, &Status, WNOHANG);
    if (r == Child) {
      Ended = true;
      return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    }
    SleepMs(100);
  }
  return -1;
}

// Starts the editor program on the display, its settings and scratch files
// in Temp, what it says on its standard error in Temp/errors.txt.
void StartEditor(const ztest::TTempFolder& Temp, pid_t& Editor) {
  const std::string Program = ProgramFolder() + "/zandrel";
  ASSERT_EQ(access(Program.c_str(), X_OK), 0) << "the editor program is not built: " << Program;

  // The editor's settings and scratch files stay in the temporary folder.
  std::vector<std::string> Env;
  for (char** e = environ; *e; ++e) {
    std::string Var = *e;
    if (Var.rfind("XDG_CONFIG_HOME=", 0) == 0 || Var.rfind("TMPDIR=", 0) == 0 ||
        Var.rfind("ZANDREL_BACKEND=", 0) == 0)
      continue;
    Env.push_back(Var);
  }
  Env.push_back("XDG_CONFIG_HOME=" + Temp.Path());
  Env.push_back("TMPDIR=" + Temp.Path());
  Env.push_back("ZANDREL_BACKEND=sdl");
  std::vector<char*> EnvP;
  for (auto& v : Env) EnvP.push_back(v.data());
  EnvP.push_back(nullptr);
  std::string Arg0 = Program;
  char* Argv[] = {Arg0.data(), nullptr};
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  const std::string Errors = Temp / "errors.txt";
  posix_spawn_file_actions_addopen(&Actions, 2, Errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int Spawned = posix_spawn(&Editor, Program.c_str(), &Actions, nullptr, Argv, EnvP.data());
  posix_spawn_file_actions_destroy(&Actions);
  ASSERT_EQ(Spawned, 0);
}

// Runs inside the virtual X server that the test below starts.
void RunEditorOnDesktop() {
  ztest::TTempFolder Temp;
  pid_t Editor = 0;
  StartEditor(Temp, Editor);
  if (Editor == 0) return;

  bool Ended = false;
  auto StopEditor = [&] {
    if (!Ended) {
      kill(Editor, SIGKILL);
      waitpid(Editor, nullptr, 0);
      Ended = true;
    }
  };

  // The title is a pattern to xdotool: its brackets and dot are escaped.
  std::string Window;
  for (int i = 0; i < 600 && Window.empty(); ++i) {
    Window = FirstLine(ztest::RunProgram({"xdotool", "search", "--onlyvisible", "--name",
                                          "^Morvane Zandrel Version 7\\.0 - \\[UNTITLED\\]$"})
                           .Output);
    if (Window.empty()) {
      int Status = 0;
      if (waitpid(Editor, &Status, WNOHANG) == Editor) {
        Ended = true;
        FAIL() << "the editor ended before its window appeared, status " << Status;
      }
      SleepMs(100);
    }
  }
  if (Window.empty()) StopEditor();
  ASSERT_FALSE(Window.empty()) << "no window titled \"Morvane Zandrel Version 7.0 - [UNTITLED]\"";

  // The window's place on the screen, then the screen as the server shows it.
  std::istringstream Geometry(
      ztest::RunProgram({"xdotool", "getwindowgeometry", "--shell", Window}).Output);
  int X = -1, Y = -1, Width = 0, Height = 0;
  for (std::string Line; std::getline(Geometry, Line);) {
    auto Value = [&](const char* Key) {
      return Line.rfind(Key, 0) == 0 ? std::atoi(Line.c_str() + std::string(Key).size()) : -1;
    };
    if (Line.rfind("X=", 0) == 0) X = Value("X=");
    if (Line.rfind("Y=", 0) == 0) Y = Value("Y=");
    if (Line.rfind("WIDTH=", 0) == 0) Width = Value("WIDTH=");
    if (Line.rfind("HEIGHT=", 0) == 0) Height = Value("HEIGHT=");
  }
  EXPECT_TRUE(X >= 0 && Y >= 0 && Width > 100 && Height > 100)
      << "window at " << X << "," << Y << " size " << Width << "x" << Height;

  // Drawing reaches the server a moment after the window maps.
  SleepMs(1500);
  const std::string Shot = ProgramFolder() + "/editor_desktop_smoke.png";
  ASSERT_EQ(ztest::RunProgram({"import", "-window", "root", "png24:" + Shot}).Status, 0);
  plat::headless::TScreenshot Screen;
  ASSERT_TRUE(plat::headless::LoadPng(Shot, Screen)) << Shot;
  std::set<uint32_t> Colours;
  for (int y = std::max(Y, 0); y < std::min(Y + Height, Screen.Height); ++y)
    for (int x = std::max(X, 0); x < std::min(X + Width, Screen.Width); ++x)
      Colours.insert(Screen.At(x, y));
  EXPECT_GT(Colours.size(), 16u) << "the main window is not drawn; screenshot kept in " << Shot;

  // A file opened through the Open dialog by keys: Ctrl+O, its name, Enter.
  ztest::RunProgram({"xdotool", "windowfocus", "--sync", Window});
  SleepMs(300);
  const std::string Gif = Temp / "opened.gif";
  ASSERT_EQ(ztest::RunProgram({"convert", "-size", "32x24", "xc:red", "xc:blue", Gif}).Status, 0);
  EXPECT_EQ(ztest::RunProgram({"xdotool", "key", "ctrl+o"}).Status, 0);
  SleepMs(1500);
  EXPECT_EQ(ztest::RunProgram({"xdotool", "type", Gif}).Status, 0);
  EXPECT_EQ(ztest::RunProgram({"xdotool", "key", "Return"}).Status, 0);
  std::string Opened;
  for (int i = 0; i < 100 && Opened.empty(); ++i) {
    Opened = FirstLine(ztest::RunProgram({"xdotool", "search", "--onlyvisible", "--name",
                                          "^Morvane Zandrel Version 7\\.0 - .*opened\\.gif$"})
                           .Output);
    if (Opened.empty()) SleepMs(100);
  }
  EXPECT_FALSE(Opened.empty()) << "the file typed into the Open dialog was not opened";

  // File > Exit by keys: Alt+F opens the menu, X chooses Exit. Nothing gives
  // the window the keyboard here: it must have come back when the dialog
  // ended (a bare X server gives it to nobody). On a busy machine a key can
  // come before the menu is up: then the menu is closed with Escape and the
  // keys go again, a bounded number of times.
  int Status = -1;
  for (int Attempt = 0; Attempt < 4 && !Ended; ++Attempt) {
    if (Attempt > 0) {
      ztest::RunProgram({"xdotool", "key", "Escape"});
      SleepMs(300);
      ztest::RunProgram({"xdotool", "key", "Escape"});
    }
    SleepMs(300);
    EXPECT_EQ(ztest::RunProgram({"xdotool", "key", "alt+f"}).Status, 0);
    SleepMs(700);
    EXPECT_EQ(ztest::RunProgram({"xdotool", "key", "x"}).Status, 0);
    Status = WaitForEnd(Editor, 10, Ended);
  }
  StopEditor();
  EXPECT_TRUE(Ended) << "the editor did not end after File > Exit";
  EXPECT_EQ(Status, 0) << ztest::ReadFile(Temp / "errors.txt");
}

// Runs this program's EditorDesktop test Name again under a virtual X
// server of its own, with Flag set in its environment so that it does its
// desktop part there.
void RunOnVirtualDesktop(const std::string& Name, const std::string& Flag) {
  // Unlike the window system's smoke test this one does not skip: without
  // the virtual X server the program's run on a display would go unseen.
  for (const char* Tool : {"xvfb-run", "Xvfb", "xauth", "xdotool", "import"})
    ASSERT_TRUE(SmokeOnPath(Tool))
        << Tool << " is not installed (scripts/setup installs it); the editor's desktop run "
        << "needs a virtual X server, its input tool and ImageMagick";
  char Cwd[4096];
  ASSERT_NE(getcwd(Cwd, sizeof Cwd), nullptr);
  // The desktop libraries keep a few buffers to the end (the tree's one
  // list of what system libraries leak); the editor's own leaks are found
  // by every other test.
  std::string Lsan = "LSAN_OPTIONS=";
  if (const char* Old = std::getenv("LSAN_OPTIONS")) Lsan += std::string(Old) + ":";
  Lsan += std::string("suppressions=") + Cwd + "/../../testing/lsan.supp";
  std::vector<std::string> Command = ztest::VirtualDesktop("1280x1024x24");
  Command.insert(Command.end(), {"env", Flag + "=1", Lsan, ProgramFolder() + "/editor_tests",
                                 "--gtest_filter=EditorDesktop." + Name});
  const ztest::TRun Run = ztest::RunProgram(Command);
  ASSERT_NE(Run.Output.find("[ RUN      ] EditorDesktop"), std::string::npos)
      << "the virtual X server did not start (xvfb-run failed, status " << Run.Status << ")\n"
      << Run.Output;
  EXPECT_EQ(Run.Status, 0) << Run.Output;
}

TEST(EditorDesktop, StartsDrawsItsWindowAndEndsByFileExit) {
  if (std::getenv("ZANDREL_EDITOR_SMOKE")) {
    RunEditorOnDesktop();
    return;
  }
  RunOnVirtualDesktop("StartsDrawsItsWindowAndEndsByFileExit", "ZANDREL_EDITOR_SMOKE");
}

// A loop that keeps one processor busy until it is ended, or its starter
// ends.
class TBusyProcessor {
 public:
  explicit TBusyProcessor(int Cpu) {
    const pid_t Starter = getpid();
    FPid = fork();
    if (FPid != 0) return;
    cpu_set_t One;
    CPU_ZERO(&One);
    CPU_SET(Cpu, &One);
    sched_setaffinity(0, sizeof One, &One);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == Starter)
      execl("/bin/sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
    _exit(127);
  }
  ~TBusyProcessor() {
    if (FPid <= 0) return;
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
  }
  TBusyProcessor(const TBusyProcessor&) = delete;
  TBusyProcessor& operator=(const TBusyProcessor&) = delete;

 private:
  pid_t FPid = -1;
};

// The editor as a child of the test: whether it still runs, and how it
// ended.
struct TEditorChild {
  std::string ErrorsFile;
  pid_t Pid = 0;
  bool Ended = false;
  int Status = 0;
  bool Running() {
    if (Pid > 0 && !Ended && waitpid(Pid, &Status, WNOHANG) == Pid) Ended = true;
    return Pid > 0 && !Ended;
  }
  std::string HowItEnded() const {
    std::string How = "it ended";
    if (WIFEXITED(Status)) How = "it exited with status " + std::to_string(WEXITSTATUS(Status));
    if (WIFSIGNALED(Status)) How = "it was killed by signal " + std::to_string(WTERMSIG(Status));
    return How + "; its errors:\n" + ztest::ReadFile(ErrorsFile);
  }
  ~TEditorChild() {
    if (Running()) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
  }
};

// Waits up to Seconds until a shown window whose title matches Pattern is
// there (Shown) or gone; false when it did not come (or go), or the editor
// ended.
bool AwaitWindow(TEditorChild& Editor, const std::string& Pattern, bool Shown, int Seconds = 30) {
  for (int i = 0; i < Seconds * 10 && Editor.Running(); ++i) {
    const bool There = !ztest::RunProgram({"xdotool", "search", "--onlyvisible", "--name", Pattern})
                            .Output.empty();
    if (There == Shown) return true;
    SleepMs(100);
  }
  return false;
}

// Runs inside the virtual X server, on the busy processor, that the test
// below starts: rounds of Ctrl+O then Escape, and of opening a file that is
// not a picture then Enter on the warning, the editor still running after
// each.
void RunDialogRoundsOnBusyProcessor() {
  constexpr int kRounds = 20;
  ztest::TTempFolder Temp;
  const std::string NotAPicture = Temp / "text.gif";
  ztest::WriteFile(NotAPicture, "Not a picture, whatever its name says.\n");
  TEditorChild Editor;
  Editor.ErrorsFile = Temp / "errors.txt";
  StartEditor(Temp, Editor.Pid);
  ASSERT_NE(Editor.Pid, 0);
  ASSERT_TRUE(AwaitWindow(Editor, "^Morvane Zandrel Version 7\\.0 - \\[UNTITLED\\]$", true, 60))
      << "no main window; " << (Editor.Running() ? "it is still running" : Editor.HowItEnded());
  auto PressKey = [](const std::string& Key) { ztest::RunProgram({"xdotool", "key", Key}); };
  for (int Round = 1; Round <= kRounds; ++Round) {
    SCOPED_TRACE("Ctrl+O and Escape, round " + std::to_string(Round));
    PressKey("ctrl+o");
    ASSERT_TRUE(AwaitWindow(Editor, "^Open$", true))
        << (Editor.Running() ? "no Open dialog" : Editor.HowItEnded());
    PressKey("Escape");
    ASSERT_TRUE(AwaitWindow(Editor, "^Open$", false))
        << (Editor.Running() ? "the Open dialog stayed" : Editor.HowItEnded());
  }
  for (int Round = 1; Round <= kRounds; ++Round) {
    SCOPED_TRACE("a file that is not a picture, round " + std::to_string(Round));
    PressKey("ctrl+o");
    ASSERT_TRUE(AwaitWindow(Editor, "^Open$", true))
        << (Editor.Running() ? "no Open dialog" : Editor.HowItEnded());
    ztest::RunProgram({"xdotool", "type", NotAPicture});
    PressKey("Return");
    ASSERT_TRUE(AwaitWindow(Editor, "^Warning$", true))
        << (Editor.Running() ? "no warning" : Editor.HowItEnded());
    PressKey("Return");
    ASSERT_TRUE(AwaitWindow(Editor, "^Warning$", false))
        << (Editor.Running() ? "the warning stayed" : Editor.HowItEnded());
  }
  EXPECT_TRUE(Editor.Running()) << Editor.HowItEnded();
}

// The editor, its X server and a loop that never waits share one
// processor, so each runs only when another waits: a request the editor
// sent before destroying a window may reach the server after the window is
// gone. Closing dialogs never ends the program.
TEST(EditorDesktop, DialogsClosedOnABusyProcessorLeaveTheEditorRunning) {
  if (std::getenv("ZANDREL_EDITOR_BUSY")) {
    RunDialogRoundsOnBusyProcessor();
    return;
  }
  cpu_set_t Allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof Allowed, &Allowed), 0);
  int Cpu = -1;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &Allowed)) Cpu = c;
  ASSERT_GE(Cpu, 0);
  TBusyProcessor Busy(Cpu);
  // This thread's processor is what the server and the editor inherit.
  struct TPinned {
    cpu_set_t Before;
    ~TPinned() { sched_setaffinity(0, sizeof Before, &Before); }
  } Pinned{Allowed};
  cpu_set_t One;
  CPU_ZERO(&One);
  CPU_SET(Cpu, &One);
  ASSERT_EQ(sched_setaffinity(0, sizeof One, &One), 0);
  RunOnVirtualDesktop("DialogsClosedOnABusyProcessorLeaveTheEditorRunning", "ZANDREL_EDITOR_BUSY");
}

}  // namespace
}  // namespace editortest
