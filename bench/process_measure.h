// Programs measured as processes of their own: each run's processor time,
// peak resident memory and exit status, our side and a peer's run in turn
// (TimeInTurnMeasured's counters, with each side's largest peak as
// "ours_mb" and "peer_mb"), and a reporter that prints the peaks beside
// the in-turn table.
//
// A child's high-water mark starts from its parent's, so every run is
// started from a fresh process of the benchmark program: the program's
// main hands "--measure PROGRAM ARGS..." to MeasureChildMain first.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "testing/run_program.h"

extern char** environ;

// A program run to its end, its output dropped.
struct TChildRun {
  double Seconds = -1;  // processor time, all its threads
  long PeakKB = 0;
  int Status = -1;  // exit status; -1 when it did not run or was killed
};

inline TChildRun RunChild(const std::vector<std::string>& Args) {
  TChildRun Run;
  if (Args.empty()) return Run;
  std::vector<char*> Argv;
  for (const std::string& A : Args) Argv.push_back(const_cast<char*>(A.c_str()));
  Argv.push_back(nullptr);
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t Pid = 0;
  if (posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ) == 0) {
    int Status = 0;
    rusage Usage{};
    if (wait4(Pid, &Status, 0, &Usage) == Pid && WIFEXITED(Status)) {
      Run.Status = WEXITSTATUS(Status);
      Run.Seconds = double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
                    double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) * 1e-6;
      Run.PeakKB = Usage.ru_maxrss;
    }
  }
  posix_spawn_file_actions_destroy(&Actions);
  return Run;
}

// With "--measure PROGRAM ARGS..." runs the program, prints its seconds,
// peak and status, and returns true (main then returns 0); otherwise false.
inline bool MeasureChildMain(int Argc, char** Argv) {
  if (Argc < 3 || std::strcmp(Argv[1], "--measure") != 0) return false;
  const TChildRun Run = RunChild(std::vector<std::string>(Argv + 2, Argv + Argc));
  std::printf("%.6f %ld %d\n", Run.Seconds, Run.PeakKB, Run.Status);
  return true;
}

// This program's own path, for runs of its own modes.
inline std::string ThisProgram() {
  char Self[4096];
  const ssize_t n = readlink("/proc/self/exe", Self, sizeof Self - 1);
  return n > 0 ? std::string(Self, size_t(n)) : std::string();
}

// Args run from a fresh process of this program.
inline TChildRun RunMeasured(const std::vector<std::string>& Args) {
  std::vector<std::string> Launch = {ThisProgram(), "--measure"};
  Launch.insert(Launch.end(), Args.begin(), Args.end());
  const ztest::TRun Launched = ztest::RunProgram(Launch);
  TChildRun Run;
  if (Launched.Status != 0 || std::sscanf(Launched.Output.c_str(), "%lf %ld %d", &Run.Seconds,
                                          &Run.PeakKB, &Run.Status) != 3)
    return TChildRun{};
  return Run;
}

// Our program and the peer's in turn, each a process that must end with
// its status; the largest peak of each side's runs goes to the counters
// "ours_mb" and "peer_mb".
inline void ProcessesInTurn(benchmark::State& State, const std::vector<std::string>& Ours,
                            int OursStatus, const std::vector<std::string>& Peer,
                            int PeerStatus = 0) {
  long OursKB = 0, PeerKB = 0;
  const auto Side = [](const std::vector<std::string>& Args, int Wanted, long& Peak) {
    return [&Args, Wanted, &Peak]() -> double {
      const TChildRun Run = RunMeasured(Args);
      Peak = std::max(Peak, Run.PeakKB);
      return Run.Status == Wanted ? Run.Seconds : -1;
    };
  };
  TimeInTurnMeasured(State, Side(Ours, OursStatus, OursKB), Side(Peer, PeerStatus, PeerKB));
  State.counters["ours_mb"] = double(OursKB) / 1024;
  State.counters["peer_mb"] = double(PeerKB) / 1024;
}

// The in-turn table, then the peak memory of the rows run by
// ProcessesInTurn, each side's beside the other's.
class TProcessesReporter : public TInTurnReporter {
 public:
  TProcessesReporter(std::string What, std::vector<TRow> Rows, std::vector<TRow> PeakRows)
      : TInTurnReporter(std::move(What), std::move(Rows)), FPeakRows(std::move(PeakRows)) {}
  void Finalize() override {
    TInTurnReporter::Finalize();
    std::printf("\n%-48s %14s %14s\n", "peak resident memory, each a process", "ours", "peer");
    for (const TRow& Row : FPeakRows)
      std::printf("%-48s %11.1f MB %11.1f MB\n", Row.Label.c_str(), Counter(Row.Run, "ours_mb"),
                  Counter(Row.Run, "peer_mb"));
  }

 private:
  std::vector<TRow> FPeakRows;
};
