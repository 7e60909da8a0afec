// The desktop benchmarks' programs as a user runs them: a program started
// here as a process of its own, with what the kernel counts for it (the
// processor time of all its threads and its page faults, as /proc/PID/stat
// gives them, whether every thread sleeps; its resident memory is
// bench::StatusKB), and an X server of the benchmark's own (Xvfb,
// optionally with a window manager), whose processor time is counted the
// same way.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/process_figures.h"

extern char** environ;

namespace deskbench {

// Seconds on the monotonic clock.
inline double WallSeconds() {
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

// What /proc/PID/stat counts for a whole process: user and system time of
// all its threads, and its minor page faults.
struct TProcCounts {
  double Seconds = -1;
  long MinorFaults = 0;
};

inline TProcCounts ProcCounts(pid_t Pid) {
  TProcCounts C;
  const std::string Path = "/proc/" + std::to_string(Pid) + "/stat";
  FILE* Stat = std::fopen(Path.c_str(), "r");
  if (!Stat) return C;
  char Line[1024] = {};
  const size_t Got = std::fread(Line, 1, sizeof Line - 1, Stat);
  std::fclose(Stat);
  // The fields after the command's closing bracket: state (3), ...,
  // minflt (10), ..., utime (14), stime (15).
  const char* Close = std::strrchr(Line, ')');
  if (Got == 0 || !Close) return C;
  std::vector<long long> Fields;
  for (const char* p = Close + 2; *p && Fields.size() < 14;) {
    char* End = nullptr;
    const long long Value = std::strtoll(p, &End, 10);
    Fields.push_back(End == p ? 0 : Value);
    p = End == p ? p + 1 : End;
    while (*p == ' ') ++p;
  }
  if (Fields.size() < 14) return C;
  // Fields[0] is the state letter (read as 0), so field n is Fields[n - 3].
  C.MinorFaults = long(Fields[10 - 3]);
  C.Seconds = double(Fields[14 - 3] + Fields[15 - 3]) / double(sysconf(_SC_CLK_TCK));
  return C;
}

// Whether every thread of a process sleeps (none runs or waits for a
// processor).
inline bool AllThreadsAsleep(pid_t Pid) {
  const std::string Tasks = "/proc/" + std::to_string(Pid) + "/task";
  DIR* Dir = opendir(Tasks.c_str());
  if (!Dir) return false;
  bool Asleep = true;
  while (dirent* Entry = readdir(Dir)) {
    if (Entry->d_name[0] == '.') continue;
    FILE* Stat = std::fopen((Tasks + "/" + Entry->d_name + "/stat").c_str(), "r");
    if (!Stat) continue;
    char Line[512] = {};
    const size_t Got = std::fread(Line, 1, sizeof Line - 1, Stat);
    std::fclose(Stat);
    const char* Close = std::strrchr(Line, ')');
    if (Got == 0 || !Close || Close[1] != ' ') continue;
    Asleep = Asleep && (Close[2] == 'S' || Close[2] == 'D' || Close[2] == 'T');
  }
  closedir(Dir);
  return Asleep;
}

// A program started here, its output dropped; killed when this goes.
class TChildProcess {
 public:
  // Descriptors the caller opened without close-on-exec stay open in the
  // child.
  TChildProcess(const std::vector<std::string>& Argv, const std::vector<std::string>& MoreEnv) {
    if (Argv.empty()) return;
    // MoreEnv's settings replace this process's of the same names.
    std::vector<std::string> Env;
    for (char** E = environ; *E; ++E) {
      const std::string Setting = *E;
      const std::string Name = Setting.substr(0, Setting.find('=') + 1);
      bool Replaced = false;
      for (const std::string& More : MoreEnv) Replaced = Replaced || More.rfind(Name, 0) == 0;
      if (!Replaced) Env.push_back(Setting);
    }
    Env.insert(Env.end(), MoreEnv.begin(), MoreEnv.end());
    std::vector<char*> EnvP, ArgP;
    for (auto& E : Env) EnvP.push_back(E.data());
    EnvP.push_back(nullptr);
    std::vector<std::string> Args = Argv;
    for (auto& A : Args) ArgP.push_back(A.data());
    ArgP.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&FPid, Args[0].c_str(), &Actions, nullptr, ArgP.data(), EnvP.data()) != 0)
      FPid = 0;
    posix_spawn_file_actions_destroy(&Actions);
    if (FPid > 0 && clock_getcpuclockid(FPid, &FClock) != 0) FClock = clockid_t{};
  }
  ~TChildProcess() { Stop(); }
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // Started and not ended (a process that ended waits as a zombie until
  // Stop reaps it).
  bool Running() const {
    if (FPid <= 0) return false;
    const std::string Path = "/proc/" + std::to_string(FPid) + "/stat";
    FILE* Stat = std::fopen(Path.c_str(), "r");
    if (!Stat) return false;
    char Line[512] = {};
    const size_t Got = std::fread(Line, 1, sizeof Line - 1, Stat);
    std::fclose(Stat);
    const char* Close = std::strrchr(Line, ')');
    return Got > 0 && Close && Close[1] == ' ' && Close[2] != 'Z' && Close[2] != 'X';
  }
  pid_t Pid() const { return FPid; }
  TProcCounts Counts() const { return FPid > 0 ? ProcCounts(FPid) : TProcCounts{}; }
  // Processor seconds of all its threads, to the nanosecond, for telling
  // when it works; the figures reported come from Counts.
  double FineSeconds() const {
    timespec T{};
    if (FPid <= 0 || clock_gettime(FClock, &T) != 0) return -1;
    return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
  }
  // Waits until it sleeps, its time standing still for Quiet polls of
  // Every seconds; the wall time when it fell asleep, or negative when it
  // never did within Limit seconds.
  double SettledAt(double Every = 0.005, int Quiet = 20, double Limit = 60) const {
    const double Give = WallSeconds() + Limit;
    double Last = FineSeconds(), Since = WallSeconds();
    int Still = 0;
    while (WallSeconds() < Give) {
      usleep(useconds_t(Every * 1e6));
      const double Now = FineSeconds();
      if (Now < 0) return -1;
      if (Now - Last > 2e-5 || !AllThreadsAsleep(FPid)) {
        Still = 0;
        Since = WallSeconds();
      } else if (++Still >= Quiet) {
        return Since;
      }
      Last = Now;
    }
    return -1;
  }
  void Stop() {
    if (FPid <= 0) return;
    kill(FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
    FPid = 0;
  }

 private:
  pid_t FPid = 0;
  clockid_t FClock{};
};

// An X server of the benchmark's own: Xvfb on a display it picks itself,
// with a window manager when asked (openbox, when installed). DISPLAY
// names it from here on, for this process and the programs it starts. The
// server does not reset when its last client leaves: a reset drops any
// connection still being made, such as the editor's while it starts.
class TXServer {
 public:
  TXServer(const std::string& Screen, bool WindowManager) {
    int Pipe[2];
    if (pipe(Pipe) != 0) return;
    FServer = std::make_unique<TChildProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(Pipe[1]), "-screen", "0",
                                 Screen, "-nolisten", "tcp", "-noreset"},
        std::vector<std::string>{});
    close(Pipe[1]);
    // The server writes its display number once it listens.
    std::string Number;
    char c = 0;
    while (read(Pipe[0], &c, 1) == 1 && c != '\n') Number += c;
    close(Pipe[0]);
    if (Number.empty() || !FServer->Running()) {
      FServer.reset();
      return;
    }
    FDisplay = ":" + Number;
    setenv("DISPLAY", FDisplay.c_str(), 1);
    if (WindowManager) {
      FManager = std::make_unique<TChildProcess>(std::vector<std::string>{"openbox"},
                                                 std::vector<std::string>{});
      // Its windows and settings are made before the first program comes.
      usleep(500000);
      if (!FManager->Running()) FManager.reset();
    }
  }
  TXServer(const TXServer&) = delete;
  TXServer& operator=(const TXServer&) = delete;
  ~TXServer() {
    FManager.reset();
    FServer.reset();
  }

  bool Running() const { return FServer != nullptr; }
  bool HasWindowManager() const { return FManager != nullptr; }
  const std::string& Display() const { return FDisplay; }
  const TChildProcess& Server() const { return *FServer; }

 private:
  std::unique_ptr<TChildProcess> FServer, FManager;
  std::string FDisplay;
};

}  // namespace deskbench
