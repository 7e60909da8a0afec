// Running the peer tools (ImageMagick, gifsicle) from tests and benchmarks:
// a program and its arguments go to exec as a vector, never through a
// shell, so file names are taken as they are.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace giftest {

struct TRun {
  int Status = -1;  // the exit status; -1 when the program could not run or was killed
  std::string Output;
};

// Runs a program found on the path with its arguments and collects its
// standard output; standard error is dropped.
inline TRun RunProgram(const std::vector<std::string>& Args) {
  TRun Result;
  if (Args.empty()) return Result;
  int Pipe[2];
  if (pipe(Pipe) != 0) return Result;
  const pid_t Child = fork();
  if (Child < 0) {
    close(Pipe[0]);
    close(Pipe[1]);
    return Result;
  }
  if (Child == 0) {
    dup2(Pipe[1], 1);
    const int Null = open("/dev/null", O_RDWR);
    if (Null >= 0) {
      dup2(Null, 0);
      dup2(Null, 2);
    }
    close(Pipe[0]);
    close(Pipe[1]);
    std::vector<char*> Argv;
    for (const std::string& a : Args) Argv.push_back(const_cast<char*>(a.c_str()));
    Argv.push_back(nullptr);
    execvp(Argv[0], Argv.data());
    _exit(127);
  }
  close(Pipe[1]);
  char Buffer[65536];
  ssize_t n;
  while ((n = read(Pipe[0], Buffer, sizeof(Buffer))) != 0) {
    if (n > 0)
      Result.Output.append(Buffer, n);
    else if (errno != EINTR)
      break;
  }
  close(Pipe[0]);
  int Status = 0;
  pid_t Waited;
  do Waited = waitpid(Child, &Status, 0);
  while (Waited < 0 && errno == EINTR);
  Result.Status = Waited == Child && WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  return Result;
}

// The program runs and answers its version option.
inline bool HaveProgram(const std::string& Name) {
  return RunProgram({Name, "--version"}).Status == 0;
}

}  // namespace giftest
