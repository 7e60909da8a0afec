// The program on a real display: the editor, started as the run script
// starts it, on the desktop backend under a virtual X server of its own;
// it shows its main window, draws it, opens a file through the Open dialog
// and ends through File > Exit typed on the keyboard.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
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

// Runs inside the virtual X server that the test below starts.
void RunEditorOnDesktop() {
  ztest::TTempFolder Temp;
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
  pid_t Editor = 0;
  ASSERT_EQ(posix_spawn(&Editor, Program.c_str(), nullptr, nullptr, Argv, EnvP.data()), 0);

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
  EXPECT_EQ(Status, 0);
}

TEST(EditorDesktop, StartsDrawsItsWindowAndEndsByFileExit) {
  if (std::getenv("ZANDREL_EDITOR_SMOKE")) {
    RunEditorOnDesktop();
    return;
  }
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
  Command.insert(Command.end(), {"env", "ZANDREL_EDITOR_SMOKE=1", Lsan,
                                 ProgramFolder() + "/editor_tests", "--gtest_filter=EditorDesktop.*"});
  const ztest::TRun Run = ztest::RunProgram(Command);
  ASSERT_NE(Run.Output.find("[ RUN      ] EditorDesktop"), std::string::npos)
      << "the virtual X server did not start (xvfb-run failed, status " << Run.Status << ")\n"
      << Run.Output;
  EXPECT_EQ(Run.Status, 0) << Run.Output;
}

}  // namespace
}  // namespace editortest
