#include "testing/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

extern char** environ;

namespace ztest {

namespace {

// The environment with the peers' thread limits set to one: ImageMagick
// read some run-length bitmaps differently on two threads than on one.
std::vector<std::string> OneThreadEnvironment() {
  std::vector<std::string> Env;
  for (char** Entry = environ; *Entry != nullptr; ++Entry) {
    const std::string Text = *Entry;
    const std::string Name = Text.substr(0, Text.find('='));
    if (Name != "MAGICK_THREAD_LIMIT" && Name != "OMP_NUM_THREADS") Env.push_back(Text);
  }
  Env.push_back("MAGICK_THREAD_LIMIT=1");
  Env.push_back("OMP_NUM_THREADS=1");
  return Env;
}

}  // namespace

// posix_spawn starts the child without copying the test's page tables,
// which under the sanitizers' large mappings made every peer run cost a
// large share of the test's own time.
TRun RunProgram(const std::vector<std::string>& Args, TPeerThreads Threads, bool WithErrors) {
  TRun Result;
  if (Args.empty()) return Result;
  std::vector<char*> Argv;
  for (const std::string& Arg : Args) Argv.push_back(const_cast<char*>(Arg.c_str()));
  Argv.push_back(nullptr);
  std::vector<std::string> Env;
  std::vector<char*> EnvP;
  if (Threads == ptOne) {
    Env = OneThreadEnvironment();
    for (std::string& Entry : Env) EnvP.push_back(Entry.data());
    EnvP.push_back(nullptr);
  }
  int Pipe[2];
  if (pipe2(Pipe, O_CLOEXEC) != 0) return Result;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
  posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
  if (WithErrors)
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 2);
  else
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t Child = -1;
  const int Spawned = posix_spawnp(&Child, Argv[0], &Actions, nullptr, Argv.data(),
                                   Threads == ptOne ? EnvP.data() : environ);
  posix_spawn_file_actions_destroy(&Actions);
  close(Pipe[1]);
  if (Spawned != 0) {
    close(Pipe[0]);
    return Result;
  }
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

// Whether a program is installed does not change while the tests run;
// each thread keeps what it learnt, so no lock outlives a thread.
bool HaveProgram(const std::string& Name) {
  thread_local std::map<std::string, bool> Known;
  auto It = Known.find(Name);
  if (It != Known.end()) return It->second;
  return Known[Name] = RunProgram({Name, "--version"}).Status == 0;
}

bool HaveImageMagick() {
  static const bool Present = [] {
    const TRun Run = RunProgram({"convert", "-version"});
    return Run.Status == 0 && Run.Output.find("ImageMagick") != std::string::npos &&
           RunProgram({"identify", "-version"}).Status == 0;
  }();
  return Present;
}

// The server never resets: by default it does whenever its last client
// leaves, dropping every connection still being set up, and the tests'
// peers (xdotool) come and go while the program under test connects.
std::vector<std::string> VirtualDesktop(const std::string& Screen) {
  return {"xvfb-run", "-a", "-n", std::to_string(100 + getpid() % 800), "-s",
          "-screen 0 " + Screen + " -noreset"};
}

}  // namespace ztest
