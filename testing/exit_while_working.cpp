#include "testing/exit_while_working.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace ztest {

namespace {

constexpr const char* kChildOption = "--ztest-exit-child";

// The handshake's pipes (descriptors only, so exit() has nothing of them
// to destroy): the worker is inside its work; exit() let it go on; the
// worker's work is done ('y' it came out right, 'n' not).
int gInside[2] = {-1, -1};
int gGoOn[2] = {-1, -1};
int gDone[2] = {-1, -1};

void WriteByte(int Fd, char c) {
  while (write(Fd, &c, 1) < 0 && errno == EINTR) {
  }
}

char ReadByte(int Fd) {
  char c = 0;
  ssize_t n;
  do n = read(Fd, &c, 1);
  while (n < 0 && errno == EINTR);
  return n == 1 ? c : 0;
}

void Say(const std::string& Line) {
  const std::string Text = Line + "\n";
  if (write(1, Text.data(), Text.size()) < 0) return;
}

// Runs once the destructors of what the work made have run.
void LetTheWorkerGoOn() {
  WriteByte(gGoOn[1], 'g');
  // A worker that never ends its work fails the test rather than hanging it.
  pollfd Done{gDone[0], POLLIN, 0};
  int Ready;
  do Ready = poll(&Done, 1, 120000);
  while (Ready < 0 && errno == EINTR);
  if (Ready <= 0) {
    Say("the worker did not end its work");
    _exit(3);
  }
  if (ReadByte(gDone[0]) == 'y') Say(kWorkedOnAtExit);
}

}  // namespace

bool InExitChild() {
  std::ifstream In("/proc/self/cmdline", std::ios::binary);
  const std::string Line((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  return Line.find(std::string(kChildOption) + '\0') != std::string::npos;
}

TRun RunTestAlone(const std::string& FullName, const std::vector<std::string>& Settings) {
  char Self[4096];
  const ssize_t n = readlink("/proc/self/exe", Self, sizeof(Self) - 1);
  if (n <= 0) return TRun{};
  // A child that hangs at exit is killed rather than hanging the run.
  std::vector<std::string> Args = {"timeout", "-s", "KILL", kChildSeconds, "env"};
  Args.insert(Args.end(), Settings.begin(), Settings.end());
  Args.insert(Args.end(), {std::string(Self, size_t(n)), "--gtest_filter=" + FullName, kChildOption});
  return RunProgram(Args, ptOne, /*WithErrors=*/true);
}

TExitWhileWorking::TExitWhileWorking() {
  if (pipe2(gInside, O_CLOEXEC) != 0 || pipe2(gGoOn, O_CLOEXEC) != 0 ||
      pipe2(gDone, O_CLOEXEC) != 0 || std::atexit(LetTheWorkerGoOn) != 0) {
    Say("the exit handshake could not be set up");
    _exit(4);
  }
}

void TExitWhileWorking::InsideWork() {
  WriteByte(gInside[1], 'i');
  ReadByte(gGoOn[0]);
}

void TExitWhileWorking::WorkDone(bool Ok) {
  WriteByte(gDone[1], Ok ? 'y' : 'n');
  for (;;) pause();
}

void TExitWhileWorking::ExitWhenInside() {
  ReadByte(gInside[0]);
  std::exit(0);
}

}  // namespace ztest
