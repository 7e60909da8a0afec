// The program: its body run in a child process on the headless backend,
// whose windows live inside the child, so the child closes its own main
// window once it is up.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "editor/editor_messages.h"
#include "editor/main_form.h"
#include "editor/program.h"
#include "platform/user/queue.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

namespace editortest {
namespace {

using namespace editor;

// Runs only in the child that the test below starts.
TEST(ProgramChild, DISABLED_RunsUntilItsMainWindowCloses) {
  const int Status = RunEditorProgram([](TfrmGifMain* Form) {
    std::printf("main window: %s; visible %d; main form %d\n", Form->GetCaption().c_str(),
                Form->GetVisible() ? 1 : 0, Application->GetMainForm() == Form ? 1 : 0);
    std::fflush(stdout);
    PostMessage(Form->GetHandle(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(Status, 0);
}

TEST(Program, ShowsTheMainWindowAndEndsWhenItCloses) {
  const ztest::TRun Run =
      ztest::RunProgram({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                         "--gtest_filter=ProgramChild.DISABLED_RunsUntilItsMainWindowCloses"});
  EXPECT_EQ(Run.Status, 0) << Run.Output;
  EXPECT_NE(Run.Output.find(
                "main window: Morvane Zandrel Version 7.0 - [UNTITLED]; visible 1; main form 1\n"),
            std::string::npos)
      << Run.Output;
}

// The bytes of the environment a process runs with.
std::string EnvironmentOf(pid_t Pid) {
  std::ifstream In("/proc/" + std::to_string(Pid) + "/environ", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

// The program starts once, as it was given: it sets no heap policy of the
// C library for itself (its large documents take large pages from the
// runtime's block store), so nothing is loaded and started twice.
TEST(Program, RunsWithTheSettingsItWasGiven) {
  const std::string Program =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/zandrel";
  ASSERT_EQ(access(Program.c_str(), X_OK), 0) << "the editor program is not built: " << Program;
  const ztest::TTempFolder Home;
  for (const char* Given : {static_cast<const char*>(nullptr), "glibc.malloc.trim_threshold=9999999"}) {
    SCOPED_TRACE(Given != nullptr ? Given : "none");
    std::vector<std::string> Env{"ZANDREL_BACKEND=headless", "XDG_CONFIG_HOME=" + Home.Path(),
                                 "TMPDIR=" + Home.Path()};
    if (Given != nullptr) Env.push_back(std::string("GLIBC_TUNABLES=") + Given);
    std::vector<char*> EnvP;
    for (std::string& Setting : Env) EnvP.push_back(Setting.data());
    EnvP.push_back(nullptr);
    std::string Arg0 = Program;
    char* Argv[] = {Arg0.data(), nullptr};
    pid_t Child = 0;
    ASSERT_EQ(posix_spawn(&Child, Program.c_str(), nullptr, nullptr, Argv, EnvP.data()), 0);
    // Long enough for a start to have started again.
    std::string Seen;
    for (int Tries = 0; Tries < 40; ++Tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      Seen = EnvironmentOf(Child);
    }
    kill(Child, SIGKILL);
    waitpid(Child, nullptr, 0);
    std::string Expected;
    for (const std::string& Setting : Env) Expected += Setting + '\0';
    EXPECT_EQ(Seen, Expected);
  }
}

// The program starts without the desktop's libraries: the desktop backend
// loads them when a display is used, so a start without one (and every
// start's loading) spares them.
TEST(Program, StartsWithoutTheDesktopsLibraries) {
  const std::string Program =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/zandrel";
  ASSERT_EQ(access(Program.c_str(), X_OK), 0) << "the editor program is not built: " << Program;
  const ztest::TRun Run = ztest::RunProgram({"ldd", Program});
  ASSERT_EQ(Run.Status, 0) << Run.Output;
  ASSERT_NE(Run.Output.find("libc.so"), std::string::npos) << Run.Output;
  for (const char* Library : {"libSDL2", "libX11", "libxcb", "libwayland", "libasound", "libpulse",
                              "libdbus"})
    EXPECT_EQ(Run.Output.find(Library), std::string::npos) << Library << " in\n" << Run.Output;
}

// Started for a desktop that cannot be used (a display no server holds),
// the program says so, and why, and ends at once rather than running
// unseen.
TEST(Program, EndsSayingSoWhenItsDesktopCannotBeUsed) {
  const std::string Program =
      std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/zandrel";
  ASSERT_EQ(access(Program.c_str(), X_OK), 0) << "the editor program is not built: " << Program;
  int Display = 5000 + int(getpid() % 1000);
  while (access(("/tmp/.X" + std::to_string(Display) + "-lock").c_str(), F_OK) == 0 ||
         access(("/tmp/.X11-unix/X" + std::to_string(Display)).c_str(), F_OK) == 0)
    ++Display;
  const ztest::TTempFolder Home;
  char Cwd[4096];
  ASSERT_NE(getcwd(Cwd, sizeof Cwd), nullptr);
  // The desktop libraries keep a few buffers to the end (the tree's one list
  // of what system libraries leak).
  std::string Lsan = "LSAN_OPTIONS=";
  if (const char* Old = std::getenv("LSAN_OPTIONS")) Lsan += std::string(Old) + ":";
  Lsan += std::string("suppressions=") + Cwd + "/../../testing/lsan.supp";
  // Bounded: a program running on unseen would otherwise hold the test up
  // for good.
  const ztest::TRun Run = ztest::RunProgram(
      {"timeout", "120", "env", "-u", "WAYLAND_DISPLAY", "ZANDREL_BACKEND=sdl", "DISPLAY=:" + std::to_string(Display),
       "XDG_CONFIG_HOME=" + Home.Path(), "TMPDIR=" + Home.Path(), Lsan, "sh", "-c", "exec \"$0\" 2>&1",
       Program});
  EXPECT_EQ(Run.Status, 1) << Run.Output;
  EXPECT_NE(Run.Output.find("The desktop cannot be used: "), std::string::npos) << Run.Output;
  EXPECT_NE(Run.Output.find(sDesktopUnavailable), std::string::npos) << Run.Output;
}

}  // namespace
}  // namespace editortest
