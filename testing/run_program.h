// Running peer programs from tests and benchmarks: the program and its
// arguments go to exec as a vector, never through a shell, so file names
// are taken as they are.
#pragma once

#include <string>
#include <vector>

namespace ztest {

struct TRun {
  int Status = -1;  // the exit status; -1 when the program could not run or was killed
  std::string Output;
};

// How many threads a peer program may use.
enum TPeerThreads {
  // One (ImageMagick's and OpenMP's limits set to 1): what a peer makes of
  // a file must not depend on the machine's cores. Tests run peers so.
  ptOne,
  // As the peer decides: benchmarks time peers as their users run them.
  ptAsInstalled
};

// Runs a program (found on the path unless the name holds a "/") with its
// arguments and collects its standard output; standard error is dropped
// (or, with WithErrors, collected with it) and standard input is empty.
TRun RunProgram(const std::vector<std::string>& Args, TPeerThreads Threads = ptOne,
                bool WithErrors = false);

// The program runs and answers its version option with status 0.
bool HaveProgram(const std::string& Name);

// ImageMagick's convert and identify are installed.
bool HaveImageMagick();

// The start of a command that runs the rest under a virtual X server of the
// given screen ("1024x768x24", server options may follow). Each test program
// looks for a free display from its own number on, so two programs starting
// servers at once do not take the same one. The server keeps running as it
// is when its last client leaves (no reset), so a program connecting while
// the tests' peers come and go is never dropped.
std::vector<std::string> VirtualDesktop(const std::string& Screen);

}  // namespace ztest
