// The program: its body run in a child process on the headless backend,
// whose windows live inside the child, so the child closes its own main
// window once it is up.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "editor/main_form.h"
#include "editor/program.h"
#include "platform/user/queue.h"
#include "testing/run_program.h"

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

}  // namespace
}  // namespace editortest
