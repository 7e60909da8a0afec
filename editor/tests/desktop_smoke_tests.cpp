// The program on a real display: the editor, started as the run script
// starts it, on the desktop backend under a virtual X server of its own;
// it shows its main window, draws it, opens a file through the Open dialog
// and ends through File > Exit typed on the keyboard; it lives through
// dialogs closed again and again on a busy processor, and through messages
// of another client naming what does not exist; it ends at once by every
// road while it plays an animation. A normal run says no X error of the
// editor's own requests. A test that gives up says how the editor ended or
// where it stands, what it said and what the X server holds
// (TEditorChild::Report).
#include <dirent.h>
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
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/backends/headless/headless.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"
#include "testing/x11/x11_client.h"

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

// The main window's title as it starts, a pattern to xdotool (its
// brackets and dot escaped).
constexpr const char* kUntitledTitle = "^Morvane Zandrel Version 7\\.0 - \\[UNTITLED\\]$";

// Where a running editor stands: its processor time, its threads and what
// each waits in, what it holds open, and their stacks where gdb is
// installed.
std::string WhereItStands(pid_t Pid) {
  const std::string Proc = "/proc/" + std::to_string(Pid);
  std::ostringstream Note;
  // After the name in brackets: the state, then utime and stime as the
  // 12th and 13th fields.
  const std::string ProcessStat = ztest::ReadFile(Proc + "/stat");
  std::istringstream Stat(ProcessStat.substr(ProcessStat.rfind(')') + 1));
  std::vector<std::string> Fields;
  for (std::string Field; Stat >> Field;) Fields.push_back(Field);
  const double Ticks = Fields.size() > 12 ? std::atof(Fields[11].c_str()) + std::atof(Fields[12].c_str()) : 0;
  Note << "The editor (process " << Pid << ") still runs, " << Ticks / double(sysconf(_SC_CLK_TCK))
       << " s of processor time so far. Its threads (state, what it waits in, its system call):\n";
  auto Line = [](const std::string& Text) { return Text.substr(0, Text.find('\n')); };
  auto Entries = [](const std::string& Folder) {
    std::vector<std::string> Names;
    if (DIR* Dir = opendir(Folder.c_str())) {
      while (const dirent* Entry = readdir(Dir))
        if (Entry->d_name[0] != '.') Names.push_back(Entry->d_name);
      closedir(Dir);
    }
    return Names;
  };
  for (const std::string& Thread : Entries(Proc + "/task")) {
    const std::string Task = Proc + "/task/" + Thread;
    const std::string TaskStat = ztest::ReadFile(Task + "/stat");
    const size_t Closing = TaskStat.rfind(')');
    Note << "  " << Line(ztest::ReadFile(Task + "/comm")) << " (" << Thread << "): "
         << (Closing != std::string::npos && Closing + 2 < TaskStat.size() ? TaskStat.substr(Closing + 2, 1) : "?")
         << ", " << Line(ztest::ReadFile(Task + "/wchan")) << ", " << Line(ztest::ReadFile(Task + "/syscall"))
         << "\n";
  }
  Note << "It holds open:";
  for (const std::string& Fd : Entries(Proc + "/fd")) {
    char Target[512];
    const ssize_t n = readlink((Proc + "/fd/" + Fd).c_str(), Target, sizeof Target - 1);
    if (n > 0) Note << " " << Fd << "=" << std::string(Target, size_t(n));
  }
  Note << "\n";
  if (SmokeOnPath("gdb") && SmokeOnPath("timeout"))
    Note << "Its stacks:\n"
         << ztest::RunProgram({"timeout", "120", "gdb", "-p", std::to_string(Pid), "-batch", "-nx", "-ex",
                               "thread apply all bt 40"})
                .Output;
  return Note.str();
}

// The windows the X server holds, or why they cannot be listed.
std::string ServerWindows() {
  const auto Client = ztest::TX11Client::Open();
  return Client ? Client->WindowTree() : std::string("(the X server cannot be reached)\n");
}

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
    return How;
  }
  // What a test that gives up says: how the editor ended, or where it
  // stands; what it said on its standard error; the windows the X server
  // holds (the editor's name the process that made them).
  std::string Report() {
    std::string Text = Running() ? WhereItStands(Pid) : HowItEnded() + "\n";
    Text += "Its standard error:\n" + ztest::ReadFile(ErrorsFile);
    Text += "\nThe windows the X server holds:\n" + ServerWindows();
    return Text;
  }
  // Waits up to Seconds for the editor to end; false when it still runs.
  bool AwaitEnd(int Seconds) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
    while (Running() && std::chrono::steady_clock::now() < Deadline) SleepMs(100);
    return !Running();
  }
  ~TEditorChild() {
    if (Running()) {
      kill(Pid, SIGKILL);
      waitpid(Pid, nullptr, 0);
    }
  }
};

// The X window shown whose title matches Pattern, as a decimal id; empty
// when there is none.
std::string ShownWindow(const std::string& Pattern) {
  return FirstLine(ztest::RunProgram({"xdotool", "search", "--onlyvisible", "--name", Pattern}).Output);
}

// Waits up to Seconds until Done; false when it did not come, or the
// editor ended.
bool AwaitUntil(TEditorChild& Editor, int Seconds, const std::function<bool()>& Done) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
  while (Editor.Running()) {
    if (Done()) return true;
    if (std::chrono::steady_clock::now() >= Deadline) return false;
    SleepMs(100);
  }
  return false;
}

// Waits up to Seconds until a shown window whose title matches Pattern is
// there (Shown) or gone; false when it did not come (or go), or the editor
// ended.
bool AwaitWindow(TEditorChild& Editor, const std::string& Pattern, bool Shown, int Seconds = 60) {
  return AwaitUntil(Editor, Seconds, [&] { return ShownWindow(Pattern).empty() != Shown; });
}

// Waits up to Seconds until a shown window whose title matches Pattern is
// there and is not the X window Old (one another client destroyed); false
// when none came, or the editor ended.
bool AwaitNewWindow(TEditorChild& Editor, const std::string& Pattern, const std::string& Old, int Seconds = 60) {
  return AwaitUntil(Editor, Seconds, [&] {
    const std::string Now = ShownWindow(Pattern);
    return !Now.empty() && Now != Old;
  });
}

// Keys pressed one after another, as xdotool names them.
void PressKeys(const std::vector<std::string>& Keys) {
  std::vector<std::string> Command{"xdotool", "key"};
  Command.insert(Command.end(), Keys.begin(), Keys.end());
  ztest::RunProgram(Command);
}

// A click of the first button at X, Y of the X window Window.
void ClickIn(const std::string& Window, int X, int Y) {
  ztest::RunProgram({"xdotool", "mousemove", "--window", Window, std::to_string(X), std::to_string(Y), "click",
                     "1"});
}

// The floating preview's button on the main window's toolbar, beside the
// frame buttons.
void ClickPreviewButton(const std::string& Main) { ClickIn(Main, 213, 34); }

// Starts the editor program on the display, its settings and scratch files
// in Temp, what it says on its standard error in Temp/errors.txt.
void StartEditor(const ztest::TTempFolder& Temp, TEditorChild& Editor) {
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
  Editor.ErrorsFile = Temp / "errors.txt";
  posix_spawn_file_actions_addopen(&Actions, 2, Editor.ErrorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  const int Spawned = posix_spawn(&Editor.Pid, Program.c_str(), &Actions, nullptr, Argv, EnvP.data());
  posix_spawn_file_actions_destroy(&Actions);
  ASSERT_EQ(Spawned, 0);
}

// A normal run says no X error of the editor's own requests on its
// standard error: each is a fault of the editor's, though it ends nothing.
void ExpectNoErrorsOfOwnRequests(const TEditorChild& Editor) {
  const std::string Said = ztest::ReadFile(Editor.ErrorsFile);
  EXPECT_EQ(Said.find("X error of the program's own request"), std::string::npos) << Said;
}

// The editor's windows shown without a name: its menus and drop-downs
// (every other window of its own has a title, hints their text).
size_t NamelessWindows() {
  const std::string Names =
      ztest::RunProgram({"xdotool", "search", "--onlyvisible", "--classname", "zandrel", "getwindowname", "%@"})
          .Output;
  std::istringstream Lines(Names);
  size_t Count = 0;
  for (std::string Line; std::getline(Lines, Line);) Count += Line.empty();
  return Count;
}

// File > Key by keys: Alt+F opens the File menu; once its window shows
// (a key sent before would miss it), Key chooses. False when the menu did
// not show within the bound.
bool ChooseFromFileMenu(TEditorChild& Editor, const std::string& Key) {
  const size_t Before = NamelessWindows();
  EXPECT_EQ(ztest::RunProgram({"xdotool", "key", "alt+f"}).Status, 0);
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (NamelessWindows() <= Before) {
    if (!Editor.Running() || std::chrono::steady_clock::now() >= Deadline) return false;
    SleepMs(50);
  }
  EXPECT_EQ(ztest::RunProgram({"xdotool", "key", Key}).Status, 0);
  return true;
}

// File > Exit by keys, and the editor's end awaited.
void ChooseFileExit(TEditorChild& Editor) {
  EXPECT_TRUE(ChooseFromFileMenu(Editor, "x")) << "the File menu did not open; " << Editor.Report();
  Editor.AwaitEnd(60);
}

// File > Exit by keys with unsaved work: it asks to save, and No ends the
// editor, as a normal run.
void ExitDecliningToSave(TEditorChild& Editor) {
  ASSERT_TRUE(ChooseFromFileMenu(Editor, "x")) << "the File menu did not open; " << Editor.Report();
  ASSERT_TRUE(AwaitWindow(Editor, "^Confirm$", true)) << "no question to save; " << Editor.Report();
  PressKeys({"n"});
  ASSERT_TRUE(Editor.AwaitEnd(60)) << "the editor did not end after No; " << Editor.Report();
  EXPECT_TRUE(WIFEXITED(Editor.Status) && WEXITSTATUS(Editor.Status) == 0) << Editor.Report();
  ExpectNoErrorsOfOwnRequests(Editor);
}

// Runs inside the virtual X server that the test below starts.
void RunEditorOnDesktop() {
  ztest::TTempFolder Temp;
  TEditorChild Editor;
  StartEditor(Temp, Editor);
  if (Editor.Pid == 0) return;
  ASSERT_TRUE(AwaitWindow(Editor, kUntitledTitle, true, 100))
      << "no window titled \"Morvane Zandrel Version 7.0 - [UNTITLED]\"; " << Editor.Report();
  const std::string Window = ShownWindow(kUntitledTitle);
  ASSERT_FALSE(Window.empty()) << Editor.Report();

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

  // Drawing reaches the server a moment after the window maps: the screen
  // is looked at until the window shows it, within a bound.
  const std::string Shot = ProgramFolder() + "/editor_desktop_smoke.png";
  std::set<uint32_t> Colours;
  const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (Colours.size() <= 16 && std::chrono::steady_clock::now() < GiveUp) {
    ASSERT_EQ(ztest::RunProgram({"import", "-window", "root", "png24:" + Shot}).Status, 0);
    plat::headless::TScreenshot Screen;
    ASSERT_TRUE(plat::headless::LoadPng(Shot, Screen)) << Shot;
    Colours.clear();
    for (int y = std::max(Y, 0); y < std::min(Y + Height, Screen.Height); ++y)
      for (int x = std::max(X, 0); x < std::min(X + Width, Screen.Width); ++x)
        Colours.insert(Screen.At(x, y));
    if (Colours.size() <= 16) SleepMs(100);
  }
  EXPECT_GT(Colours.size(), 16u) << "the main window is not drawn; screenshot kept in " << Shot << "; "
                                 << Editor.Report();

  // A file opened through the Open dialog by keys: Ctrl+O, its name, Enter.
  ztest::RunProgram({"xdotool", "windowfocus", "--sync", Window});
  const std::string Gif = Temp / "opened.gif";
  ASSERT_EQ(ztest::RunProgram({"convert", "-size", "32x24", "xc:red", "xc:blue", Gif}).Status, 0);
  EXPECT_EQ(ztest::RunProgram({"xdotool", "key", "ctrl+o"}).Status, 0);
  ASSERT_TRUE(AwaitWindow(Editor, "^Open$", true)) << "no Open dialog; " << Editor.Report();
  EXPECT_EQ(ztest::RunProgram({"xdotool", "type", Gif}).Status, 0);
  EXPECT_EQ(ztest::RunProgram({"xdotool", "key", "Return"}).Status, 0);
  std::string Opened;
  const auto OpenedGiveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (Opened.empty() && std::chrono::steady_clock::now() < OpenedGiveUp) {
    Opened = ShownWindow("^Morvane Zandrel Version 7\\.0 - .*opened\\.gif$");
    if (Opened.empty()) SleepMs(100);
  }
  EXPECT_FALSE(Opened.empty()) << "the file typed into the Open dialog was not opened; " << Editor.Report();

  // File > Exit by keys. Nothing gives the window the keyboard here: it
  // must have come back when the dialog ended (a bare X server gives it to
  // nobody).
  ChooseFileExit(Editor);
  ASSERT_FALSE(Editor.Running()) << "the editor did not end after File > Exit; " << Editor.Report();
  EXPECT_TRUE(WIFEXITED(Editor.Status) && WEXITSTATUS(Editor.Status) == 0) << Editor.Report();
  ExpectNoErrorsOfOwnRequests(Editor);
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
  StartEditor(Temp, Editor);
  ASSERT_NE(Editor.Pid, 0);
  ASSERT_TRUE(AwaitWindow(Editor, kUntitledTitle, true, 100)) << "no main window; " << Editor.Report();
  for (int Round = 1; Round <= kRounds; ++Round) {
    SCOPED_TRACE("Ctrl+O and Escape, round " + std::to_string(Round));
    PressKeys({"ctrl+o"});
    ASSERT_TRUE(AwaitWindow(Editor, "^Open$", true))
        << "no Open dialog; " << Editor.Report();
    PressKeys({"Escape"});
    ASSERT_TRUE(AwaitWindow(Editor, "^Open$", false))
        << "the Open dialog stayed; " << Editor.Report();
  }
  for (int Round = 1; Round <= kRounds; ++Round) {
    SCOPED_TRACE("a file that is not a picture, round " + std::to_string(Round));
    PressKeys({"ctrl+o"});
    ASSERT_TRUE(AwaitWindow(Editor, "^Open$", true))
        << "no Open dialog; " << Editor.Report();
    ztest::RunProgram({"xdotool", "type", NotAPicture});
    PressKeys({"Return"});
    ASSERT_TRUE(AwaitWindow(Editor, "^Warning$", true))
        << "no warning; " << Editor.Report();
    PressKeys({"Return"});
    ASSERT_TRUE(AwaitWindow(Editor, "^Warning$", false))
        << "the warning stayed; " << Editor.Report();
  }
  EXPECT_TRUE(Editor.Running()) << Editor.Report();
  ExpectNoErrorsOfOwnRequests(Editor);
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

// Runs inside the virtual X server that the test below starts: the
// editor with unsaved work, holding the clipboard's text, takes messages
// of another client that name what does not exist or that it cannot serve,
// still answers a paste after each, and still asks to save on close.
void RunMessagesOfAnotherClient() {
  ztest::TTempFolder Temp;
  const std::string Gif = Temp / "two.gif";
  ASSERT_EQ(ztest::RunProgram({"convert", "-size", "32x24", "xc:red", "xc:blue", Gif}).Status, 0);
  TEditorChild Editor;
  StartEditor(Temp, Editor);
  ASSERT_NE(Editor.Pid, 0);
  ASSERT_TRUE(AwaitWindow(Editor, kUntitledTitle, true, 100)) << "no main window; " << Editor.Report();
  const std::string Window = ShownWindow(kUntitledTitle);
  ASSERT_FALSE(Window.empty()) << Editor.Report();
  ztest::RunProgram({"xdotool", "windowfocus", "--sync", Window});
  // A text copied in the Open dialog's name box: the editor holds the
  // clipboard.
  const std::string Copied = "Copied in the editor";
  PressKeys({"ctrl+o"});
  ASSERT_TRUE(AwaitWindow(Editor, "^Open$", true)) << "no Open dialog; " << Editor.Report();
  ztest::RunProgram({"xdotool", "type", Copied});
  PressKeys({"ctrl+a", "ctrl+c", "Escape"});
  ASSERT_TRUE(AwaitWindow(Editor, "^Open$", false)) << "the Open dialog stayed; " << Editor.Report();
  // Unsaved work: a picture's frames inserted (Ctrl+I, its name, Enter).
  PressKeys({"ctrl+i"});
  ASSERT_TRUE(AwaitWindow(Editor, "^Open$", true)) << "no Open dialog; " << Editor.Report();
  ztest::RunProgram({"xdotool", "type", Gif});
  PressKeys({"Return"});
  ASSERT_TRUE(AwaitWindow(Editor, "^Open$", false)) << "the Open dialog stayed; " << Editor.Report();

  const auto Other = ztest::TX11Client::Open();
  ASSERT_TRUE(Other);
  auto Paste = [&] {
    Other->Ask("UTF8_STRING", true);
    std::string Text;
    const auto GiveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < GiveUp) {
      if (Other->Answered(Text)) return Text;
      SleepMs(100);
    }
    return std::string("(no answer)");
  };
  ASSERT_EQ(Paste(), Copied) << Editor.Report();
  const unsigned long Main = std::stoul(Window);
  const unsigned long UriList = Other->AtomNamed("text/uri-list");
  std::vector<unsigned long> Missing;
  for (int i = 0; i < 3; ++i) Missing.push_back(Other->AtomThatDoesNotExist(i));
  struct TMessage {
    const char* What;
    std::function<void()> Send;
  };
  const TMessage Messages[] = {
      {"a drag offering types that do not exist in its message",
       [&] { Other->DragOver(Main, Missing, false); }},
      {"a drag offering types that do not exist in its source's list",
       [&] { Other->DragOver(Main, Missing, true); }},
      {"a drag moving with a window of the editor's range that does not exist as its source",
       [&] { Other->DragOver(Main, {UriList}, false, Other->MissingWindowBeside(Main)); }},
      {"a paste request naming a window of the editor's range that does not exist",
       [&] {
         Other->SendSelectionRequest(Other->MissingWindowBeside(Other->ClipboardOwner()), "UTF8_STRING",
                                     Other->AtomNamed("ZANDREL_TEST_PASTE"));
       }},
      {"a change sent of a root window's property that does not exist",
       [&] { Other->SendRootPropertyChange(Missing[0]); }},
      // Last: the text served stays longer than the server takes at once,
      // so the paste after it is refused.
      {"the text served made longer than one request by another client",
       [&] { Other->GrowRootProperty("SDL_CUTBUFFER", Other->LargestProperty() + 1); }},
  };
  for (const TMessage& Message : Messages) {
    SCOPED_TRACE(Message.What);
    Message.Send();
    SleepMs(500);
    ASSERT_TRUE(Editor.Running()) << Editor.Report();
    EXPECT_EQ(Paste(), &Message == &Messages[std::size(Messages) - 1] ? "" : Copied) << Editor.Report();
  }

  // Closed, it asks to save the inserted frames; No ends it.
  ExitDecliningToSave(Editor);
}

TEST(EditorDesktop, MessagesOfAnotherClientLeaveTheEditorRunning) {
  if (std::getenv("ZANDREL_EDITOR_MESSAGES")) {
    RunMessagesOfAnotherClient();
    return;
  }
  RunOnVirtualDesktop("MessagesOfAnotherClientLeaveTheEditorRunning", "ZANDREL_EDITOR_MESSAGES");
}


// Runs inside the virtual X server that the test below starts: another
// client destroys each of the editor's top-level windows, and each is used
// after it comes back. The main window with unsaved work: Ctrl+O then asks
// to save it. That question, a modal dialog: Escape cancels it. The
// floating preview: it shows again, and its button hides and shows it. A
// toolbar dragged off the main window to float: its Open button asks to
// save. Then File > Exit asks to save, and No ends the editor.
void RunWindowsDestroyedByAnotherClient() {
  ztest::TTempFolder Temp;
  const std::string Gif = Temp / "two.gif";
  ASSERT_EQ(ztest::RunProgram({"convert", "-size", "32x24", "xc:red", "xc:blue", Gif}).Status, 0);
  TEditorChild Editor;
  StartEditor(Temp, Editor);
  ASSERT_NE(Editor.Pid, 0);
  ASSERT_TRUE(AwaitWindow(Editor, kUntitledTitle, true, 100)) << "no main window; " << Editor.Report();
  std::string Main = ShownWindow(kUntitledTitle);
  ASSERT_FALSE(Main.empty()) << Editor.Report();
  const auto Other = ztest::TX11Client::Open();
  ASSERT_TRUE(Other);
  // Destroys the shown window titled Pattern and waits for the one that
  // comes instead, returned.
  auto DestroyAndAwait = [&](const std::string& Pattern) {
    const std::string Old = ShownWindow(Pattern);
    EXPECT_FALSE(Old.empty()) << "no window " << Pattern << "; " << Editor.Report();
    if (Old.empty()) return Old;
    Other->Destroy(std::stoul(Old));
    EXPECT_TRUE(AwaitNewWindow(Editor, Pattern, Old))
        << "the window " << Pattern << " did not come back; " << Editor.Report();
    return ShownWindow(Pattern);
  };
  ztest::RunProgram({"xdotool", "windowfocus", "--sync", Main});
  // Unsaved work: a picture's frames inserted (Ctrl+I, its name, Enter).
  PressKeys({"ctrl+i"});
  ASSERT_TRUE(AwaitWindow(Editor, "^Open$", true)) << "no Open dialog; " << Editor.Report();
  ztest::RunProgram({"xdotool", "type", Gif});
  PressKeys({"Return"});
  ASSERT_TRUE(AwaitWindow(Editor, "^Open$", false)) << "the Open dialog stayed; " << Editor.Report();

  {
    SCOPED_TRACE("the main window");
    Main = DestroyAndAwait(kUntitledTitle);
    ASSERT_FALSE(Main.empty());
    // It has the keyboard again, and the inserted frames.
    PressKeys({"ctrl+o"});
    ASSERT_TRUE(AwaitWindow(Editor, "^Confirm$", true)) << "no question to save; " << Editor.Report();
  }
  {
    SCOPED_TRACE("a modal dialog");
    ASSERT_FALSE(DestroyAndAwait("^Confirm$").empty());
    PressKeys({"Escape"});
    ASSERT_TRUE(AwaitWindow(Editor, "^Confirm$", false)) << "the question stayed; " << Editor.Report();
  }
  {
    SCOPED_TRACE("the floating preview");
    ClickPreviewButton(Main);
    ASSERT_TRUE(AwaitWindow(Editor, "^Preview$", true)) << "no floating preview; " << Editor.Report();
    ASSERT_FALSE(DestroyAndAwait("^Preview$").empty());
    ClickPreviewButton(Main);
    ASSERT_TRUE(AwaitWindow(Editor, "^Preview$", false)) << "the preview stayed; " << Editor.Report();
    ClickPreviewButton(Main);
    ASSERT_TRUE(AwaitWindow(Editor, "^Preview$", true)) << "the preview did not show again; " << Editor.Report();
  }
  {
    SCOPED_TRACE("a floating toolbar");
    // Its grip dragged off the main window, below it.
    ztest::RunProgram({"xdotool", "mousemove", "--window", Main, "5", "34", "mousedown", "1"});
    ztest::RunProgram({"xdotool", "mousemove_relative", "--", "100", "100"});
    ztest::RunProgram({"xdotool", "mousemove", "--window", Main, "200", "600"});
    ztest::RunProgram({"xdotool", "mouseup", "1"});
    ASSERT_TRUE(AwaitWindow(Editor, "^Toolbar$", true)) << "the toolbar did not float; " << Editor.Report();
    const std::string Bar = DestroyAndAwait("^Toolbar$");
    ASSERT_FALSE(Bar.empty());
    // Its Open button.
    ClickIn(Bar, 40, 27);
    ASSERT_TRUE(AwaitWindow(Editor, "^Confirm$", true)) << "no question to save; " << Editor.Report();
    PressKeys({"Escape"});
    ASSERT_TRUE(AwaitWindow(Editor, "^Confirm$", false)) << "the question stayed; " << Editor.Report();
  }
  ztest::RunProgram({"xdotool", "windowfocus", "--sync", Main});
  ExitDecliningToSave(Editor);
}

TEST(EditorDesktop, WindowsAnotherClientDestroysComeBackAndAreUsed) {
  if (std::getenv("ZANDREL_EDITOR_DESTROYED")) {
    RunWindowsDestroyedByAnotherClient();
    return;
  }
  RunOnVirtualDesktop("WindowsAnotherClientDestroysComeBackAndAreUsed", "ZANDREL_EDITOR_DESTROYED");
}

// An X server of the test's own, which a test may end while the editor runs
// there: it takes a free display and says which (-displayfd), and is ended
// with the test if it still runs.
class TOwnServer {
 public:
  TOwnServer() {
    int Pipe[2];
    if (pipe2(Pipe, O_CLOEXEC) != 0) return;
    // Given to the server as its descriptor 3, which the pipe's end must
    // not be already.
    const int Written = fcntl(Pipe[1], F_DUPFD_CLOEXEC, 10);
    close(Pipe[1]);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Written, 3);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> Args{"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24",
                                  "-nolisten", "tcp", "-noreset"};
    std::vector<char*> Argv;
    for (std::string& Arg : Args) Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    if (posix_spawnp(&FPid, "Xvfb", &Actions, nullptr, Argv.data(), environ) != 0) FPid = 0;
    posix_spawn_file_actions_destroy(&Actions);
    close(Written);
    std::string Number;
    char C;
    while (FPid > 0 && read(Pipe[0], &C, 1) == 1 && C != '\n') Number += C;
    close(Pipe[0]);
    if (!Number.empty()) FDisplay = ":" + Number;
  }
  ~TOwnServer() { End(); }
  TOwnServer(const TOwnServer&) = delete;
  TOwnServer& operator=(const TOwnServer&) = delete;

  // Empty when the server did not start.
  const std::string& Display() const { return FDisplay; }
  void End() {
    if (FPid <= 0) return;
    kill(FPid, SIGTERM);
    waitpid(FPid, nullptr, 0);
    FPid = 0;
  }

 private:
  pid_t FPid = 0;
  std::string FDisplay;
};

// How the editor is made to end while it plays.
enum class TEnding {
  ServerGone,        // its X server ends: the X library ends the program
  Terminated,        // SIGTERM
  FileExit,          // File > Exit
  PreviewDestroyed,  // another client destroys the floating preview window; it comes back; then File > Exit
};

struct TEndingRoad {
  const char* What;
  bool InPreview;  // playing in the floating preview, else in the main window
  TEnding Ending;
};

// The editor on an X server of the test's own plays an animation, in its
// main window or its floating preview, and is made to end; it must end
// within a bound, however it ends.
void RunEndingWhilePlaying(const TEndingRoad& Road) {
  TOwnServer Server;
  ASSERT_FALSE(Server.Display().empty()) << "the test's own X server did not start";
  const char* OldDisplay = std::getenv("DISPLAY");
  const std::string Restore = OldDisplay ? OldDisplay : "";
  struct TDisplayBack {
    const std::string& Old;
    bool Had;
    ~TDisplayBack() { Had ? setenv("DISPLAY", Old.c_str(), 1) : unsetenv("DISPLAY"); }
  } Back{Restore, OldDisplay != nullptr};
  setenv("DISPLAY", Server.Display().c_str(), 1);

  ztest::TTempFolder Temp;
  const std::string Gif = Temp / "playing.gif";
  ASSERT_EQ(ztest::RunProgram({"convert", "-delay", "5", "-size", "64x48", "xc:red", "xc:blue", "xc:green",
                               "xc:yellow", "-loop", "0", Gif})
                .Status,
            0);
  TEditorChild Editor;
  StartEditor(Temp, Editor);
  ASSERT_NE(Editor.Pid, 0);
  ASSERT_TRUE(AwaitWindow(Editor, kUntitledTitle, true, 100)) << "no main window; " << Editor.Report();
  const std::string Window = ShownWindow(kUntitledTitle);
  ASSERT_FALSE(Window.empty()) << Editor.Report();
  ztest::RunProgram({"xdotool", "windowfocus", "--sync", Window});
  PressKeys({"ctrl+o"});
  ASSERT_TRUE(AwaitWindow(Editor, "^Open$", true)) << "no Open dialog; " << Editor.Report();
  ztest::RunProgram({"xdotool", "type", Gif});
  PressKeys({"Return"});
  ASSERT_TRUE(AwaitWindow(Editor, "^Morvane Zandrel Version 7\\.0 - .*playing\\.gif$", true))
      << "the animation was not opened; " << Editor.Report();
  // A preview plays as it shows; the main window plays on Ctrl+P.
  if (Road.InPreview) {
    ClickPreviewButton(Window);
    ASSERT_TRUE(AwaitWindow(Editor, "^Preview$", true)) << "no floating preview; " << Editor.Report();
  } else {
    PressKeys({"ctrl+p"});
  }
  // Frames go by.
  SleepMs(1000);
  ASSERT_TRUE(Editor.Running()) << Editor.Report();
  switch (Road.Ending) {
    case TEnding::ServerGone:
      Server.End();
      break;
    case TEnding::Terminated:
      kill(Editor.Pid, SIGTERM);
      break;
    case TEnding::FileExit:
      ztest::RunProgram({"xdotool", "windowfocus", "--sync", Window});
      ChooseFileExit(Editor);
      break;
    case TEnding::PreviewDestroyed: {
      const std::string Preview = ShownWindow("^Preview$");
      ASSERT_FALSE(Preview.empty()) << Editor.Report();
      ztest::TX11Client::Open()->Destroy(std::stoul(Preview));
      // It comes back, playing; the button's next click hides it.
      ASSERT_TRUE(AwaitNewWindow(Editor, "^Preview$", Preview))
          << "the preview did not come back; " << Editor.Report();
      ClickPreviewButton(Window);
      ASSERT_TRUE(AwaitWindow(Editor, "^Preview$", false)) << "the preview stayed; " << Editor.Report();
      ExpectNoErrorsOfOwnRequests(Editor);
      ztest::RunProgram({"xdotool", "windowfocus", "--sync", Window});
      ChooseFileExit(Editor);
      break;
    }
  }
  ASSERT_TRUE(Editor.AwaitEnd(60)) << "the editor did not end; " << Editor.Report();
  switch (Road.Ending) {
    case TEnding::ServerGone:
      EXPECT_TRUE(WIFEXITED(Editor.Status)) << Editor.Report();
      break;
    case TEnding::Terminated:
      EXPECT_TRUE(WIFSIGNALED(Editor.Status) && WTERMSIG(Editor.Status) == SIGTERM) << Editor.Report();
      break;
    default:
      EXPECT_TRUE(WIFEXITED(Editor.Status) && WEXITSTATUS(Editor.Status) == 0) << Editor.Report();
  }
}

// Every road by which the editor ends while an animation plays ends it:
// nothing another thread still waits on (the painter's hand-off to the
// main thread) is destroyed as it exits, and no X error ends it. A road
// that hangs fails on the bound of its wait.
TEST(EditorDesktop, EndsWhilePlayingByEveryRoad) {
  for (const char* Tool : {"Xvfb", "xdotool", "convert"})
    ASSERT_TRUE(SmokeOnPath(Tool)) << Tool << " is not installed (scripts/setup installs it)";
  const TEndingRoad Roads[] = {
      {"its X server ends while it plays in the main window", false, TEnding::ServerGone},
      {"its X server ends while it plays in the floating preview", true, TEnding::ServerGone},
      {"SIGTERM while it plays in the main window", false, TEnding::Terminated},
      {"File > Exit while it plays in the floating preview", true, TEnding::FileExit},
      {"another client destroys the floating preview while it plays", true, TEnding::PreviewDestroyed},
  };
  for (const TEndingRoad& Road : Roads) {
    SCOPED_TRACE(Road.What);
    RunEndingWhilePlaying(Road);
  }
}

}  // namespace
}  // namespace editortest
