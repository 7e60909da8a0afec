// Tests of exit() while a worker thread is inside its work, each run in a
// process of its own: TExitWhileWorking, the handshake that fixes the order
// (the worker inside its work, the statics' destructors, then the rest of
// the work), RunThisTestAlone, which starts the test program again for the
// calling test, and RanInItsOwnProcess, the parent's side of such a test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/run_program.h"

namespace ztest {

// The line the child prints when its worker finished its work after exit()
// began and found what it used intact.
inline constexpr const char* kWorkedOnAtExit = "the worker finished its work after exit began";

// True in the process RunThisTestAlone started.
bool InExitChild();

// How long a child may run: past the handshake's own bound for a worker
// that never ends (two minutes), so that one reports itself first.
inline constexpr const char* kChildSeconds = "180";

// Starts the test program again for the given test alone, as the child of
// an exit test, with Settings ("NAME=value") added to its environment: its
// exit status and its standard output and error (a sanitizer's report). A
// child still running after kChildSeconds is killed, and its status is not
// 0.
TRun RunTestAlone(const std::string& FullName, const std::vector<std::string>& Settings = {});

// The calling test, alone, in a child process.
inline TRun RunThisTestAlone(const std::vector<std::string>& Settings = {}) {
  const ::testing::TestInfo* Info = ::testing::UnitTest::GetInstance()->current_test_info();
  return RunTestAlone(std::string(Info->test_suite_name()) + "." + Info->name(), Settings);
}

// The parent's side of a test using TExitWhileWorking: in the parent, runs
// the calling test alone in a child, expects it to end cleanly with its
// worker having finished its work after exit began, and returns true (the
// test returns); in the child, returns false (the test goes on to its work).
inline bool RanInItsOwnProcess() {
  if (InExitChild()) return false;
  const TRun Child = RunThisTestAlone();
  EXPECT_EQ(Child.Status, 0) << Child.Output;
  EXPECT_NE(Child.Output.find(kWorkedOnAtExit), std::string::npos) << Child.Output;
  return true;
}

// The child's side, one per process. Made first in the test, before the
// work makes anything, it sets up an exit handler; so exit() destroys every
// static the work made first (unless it is never destroyed) before the
// handler runs. The handler lets the worker go on and waits for it to end
// its work. Use:
//   worker: make what the work uses (a first picture read), InsideWork(),
//           go on (a second read), WorkDone(Ok);
//   main thread: ExitWhenInside().
class TExitWhileWorking {
 public:
  TExitWhileWorking();
  TExitWhileWorking(const TExitWhileWorking&) = delete;
  TExitWhileWorking& operator=(const TExitWhileWorking&) = delete;

  // On the worker: tells the main thread it is inside its work and waits
  // until exit() has run the destructors of what the work made.
  void InsideWork();
  // On the worker: the work's end (Ok: it came out right). Lets exit() go
  // on and waits for the process to end.
  [[noreturn]] void WorkDone(bool Ok);
  // On the main thread: waits until the worker is inside its work, then
  // calls exit(0).
  [[noreturn]] void ExitWhenInside();
};

}  // namespace ztest
