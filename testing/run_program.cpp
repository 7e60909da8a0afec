#include "testing/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace ztest {

TRun RunProgram(const std::vector<std::string>& Args) {
  TRun Result;
  if (Args.empty()) return Result;
  std::vector<char*> Argv;
  for (const std::string& Arg : Args) Argv.push_back(const_cast<char*>(Arg.c_str()));
  Argv.push_back(nullptr);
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
    execvp(Argv[0], Argv.data());
    _exit(127);
  }
  close(Pipe[1]);
  char Buffer[65536];
  ssize_t n;
  while ((n = read(Pipe[0], Buffer, sizeof(Buffer))) != 0) {
    if (n > 0)
      Result.Output.append(Buffer, size_t(n));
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

bool HaveProgram(const std::string& Name) { return RunProgram({Name, "--version"}).Status == 0; }

bool HaveImageMagick() {
  static const bool Present = [] {
    const TRun Run = RunProgram({"convert", "-version"});
    return Run.Status == 0 && Run.Output.find("ImageMagick") != std::string::npos &&
           RunProgram({"identify", "-version"}).Status == 0;
  }();
  return Present;
}

}  // namespace ztest
