// Programs measured as processes of their own: each run's processor time,
// peak resident memory and exit status, our side and a peer's run in turn
// (TimeInTurnMeasured's counters, with each side's largest peak as
// "ours_mb" and "peer_mb"), and a reporter that prints the peaks beside
// the in-turn table.
//
// A child's high-water mark starts from the resident memory of the process
// that started it, so every run is started by bench_measure_program
// (tools/measure_program.cpp), built beside the benchmark, which holds
// little; our side runs a mode of the benchmark program (ThisProgram).
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "testing/run_program.h"

// A program run to its end, its output dropped.
struct TChildRun {
  double Seconds = -1;  // processor time, all its threads and what it waited for
  long PeakKB = 0;
  int Status = -1;  // exit status; -1 when it did not run or was killed
};

// Args run from a process of bench_measure_program.
inline TChildRun RunMeasured(const std::vector<std::string>& Args) {
  std::vector<std::string> Launch = {ProgramBesideThis("bench_measure_program")};
  Launch.insert(Launch.end(), Args.begin(), Args.end());
  const ztest::TRun Launched = ztest::RunProgram(Launch, ztest::ptAsInstalled);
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
  TProcessesReporter(std::string What, std::vector<TRow> Rows)
      : TInTurnReporter(std::move(What), Rows), FRows(std::move(Rows)) {}
  void Finalize() override {
    TInTurnReporter::Finalize();
    std::printf("\n%-48s %14s %14s\n", "peak resident memory, each a process", "ours", "peer");
    for (const TRow& Row : FRows)
      if (Counter(Row.Run, "peer_mb") > 0)
        std::printf("%-48s %11.1f MB %11.1f MB\n", Row.Label.c_str(), Counter(Row.Run, "ours_mb"),
                    Counter(Row.Run, "peer_mb"));
  }

 private:
  std::vector<TRow> FRows;
};
