// Shared by the benchmarks: a console reporter that also keeps one counter
// of every run by the run's name, for the ratio table a benchmark prints
// after the console's own lines (in its Finalize). With repetitions a name
// keeps the median of its runs; the aggregates are left out. Also the
// processor time of timed steps (this process's or its children's) as a
// run's "cpu_s" counter, and the process's memory figures.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/process_figures.h"

// The process figures (support/process_figures.h) are named here as
// the rest of this header's helpers are, without a namespace.
using bench::ChildSeconds;
using bench::LoadAverages;
using bench::MinorFaults;
using bench::OwnSeconds;
using bench::StatusKB;

// Processor seconds of one timed step, in this process or its children.
class TCpuTally {
 public:
  explicit TCpuTally(bool Children) : FChildren(Children) {}
  void Begin() { FStart = Now(); }
  void End() { FTotal += Now() - FStart; }
  // The mean per iteration, as the run's "cpu_s" counter.
  void Report(benchmark::State& State) const {
    State.counters["cpu_s"] = FTotal / double(std::max<int64_t>(State.iterations(), 1));
  }

 private:
  double Now() const { return FChildren ? ChildSeconds() : OwnSeconds(); }
  bool FChildren;
  double FStart = 0, FTotal = 0;
};

// Times Step in every iteration, in this process or (Children) in the
// programs it runs; Step returns false when it failed.
template <class F>
void Timed(benchmark::State& State, bool Children, F&& Step) {
  TCpuTally Cpu(Children);
  for (auto _ : State) {
    Cpu.Begin();
    const bool Ok = Step();
    Cpu.End();
    if (!Ok) {
      State.SkipWithError("the program failed");
      return;
    }
  }
  Cpu.Report(State);
}

// This program's own path (empty when unknown), for runs of its own modes.
inline std::string ThisProgram() {
  char Self[4096];
  const ssize_t n = readlink("/proc/self/exe", Self, sizeof Self - 1);
  return n > 0 ? std::string(Self, static_cast<size_t>(n)) : std::string();
}

// The path of the program Name built beside this one (Name alone when this
// one's own path is unknown).
inline std::string ProgramBesideThis(const std::string& Name) {
  const std::string Path = ThisProgram();
  if (Path.empty()) return Name;
  return Path.substr(0, Path.rfind('/') + 1) + Name;
}

// Takes "--before=PATH" (the same program of another build, timed beside
// ours) out of the arguments before the benchmark library reads them;
// empty when not given.
inline std::string TakeBeforeOption(int& Argc, char** Argv) {
  for (int i = 1; i < Argc; ++i)
    if (std::string(Argv[i]).starts_with("--before=")) {
      std::string Path = std::string(Argv[i]).substr(9);
      for (int j = i; j + 1 < Argc; ++j) Argv[j] = Argv[j + 1];
      --Argc;
      return Path;
    }
  return {};
}

// The program of another build given with "--before=PATH", which
// main sets from TakeBeforeOption; empty when not given.
inline std::string& BeforeProgram() {
  static std::string Path;
  return Path;
}

// The median of Values (the mean of the middle two of an even count).
inline double MedianOf(std::vector<double> Values) {
  if (Values.empty()) return 0;
  std::sort(Values.begin(), Values.end());
  const size_t Half = Values.size() / 2;
  return Values.size() % 2 != 0 ? Values[Half] : (Values[Half - 1] + Values[Half]) / 2;
}

// One row of a table of our runs beside a peer's: the label, our run's name
// and the peer's.
struct TRunPair {
  std::string Label, Ours, Theirs;
};

class TCounterReporter : public benchmark::ConsoleReporter {
 public:
  explicit TCounterReporter(std::string Counter)
      : ConsoleReporter(OO_Tabular), FCounter(std::move(Counter)) {}
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& r : Runs) {
      if (r.run_type == Run::RT_Aggregate) continue;
      auto It = r.counters.find(FCounter);
      if (It == r.counters.end()) continue;
      std::vector<double>& All = FRuns[r.run_name.function_name];
      All.push_back(double(It->second));
      FValues[r.run_name.function_name] = MedianOf(All);
    }
  }

 protected:
  // The smallest and the median ratio of Name's counter to Base's, run by
  // run (the i-th repetition against the i-th); {0, 0} without both.
  std::pair<double, double> MinMedianRatio(const std::string& Name, const std::string& Base) const {
    const auto a = FRuns.find(Name), b = FRuns.find(Base);
    if (a == FRuns.end() || b == FRuns.end()) return {0, 0};
    std::vector<double> Ratios;
    for (size_t i = 0; i < a->second.size() && i < b->second.size(); ++i)
      if (b->second[i] > 0) Ratios.push_back(a->second[i] / b->second[i]);
    if (Ratios.empty()) return {0, 0};
    return {*std::min_element(Ratios.begin(), Ratios.end()), MedianOf(Ratios)};
  }

  // Prints the rows: both median rates in millions, and the smallest and
  // the median ratio of ours to the peer's.
  void PrintPairs(const char* What, const char* Unit, const char* PeerUnit,
                  const std::vector<TRunPair>& Rows) const {
    std::printf("\n%-22s %12s %18s %10s %10s\n", What, Unit, PeerUnit, "min", "median");
    for (const TRunPair& Row : Rows) {
      const auto a = FValues.find(Row.Ours), b = FValues.find(Row.Theirs);
      if (a == FValues.end() || b == FValues.end()) continue;
      const auto [Min, Median] = MinMedianRatio(Row.Ours, Row.Theirs);
      std::printf("%-22s %12.1f %18.1f %9.2fx %9.2fx\n", Row.Label.c_str(), a->second / 1e6,
                  b->second / 1e6, Min, Median);
    }
  }

  // The counter's value in each repetition of Name (none when it never ran).
  std::vector<double> RunsOf(const std::string& Name) const {
    const auto It = FRuns.find(Name);
    return It != FRuns.end() ? It->second : std::vector<double>{};
  }

  // Run name -> the counter's value (the median of its repetitions).
  std::map<std::string, double> FValues;

 private:
  std::string FCounter;
  std::map<std::string, std::vector<double>> FRuns;
};

// Runs a benchmark program's preparation; false, with the reason printed,
// when it throws.
template <class F>
bool Prepared(const char* Program, F&& Prepare) {
  try {
    Prepare();
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", Program, e.what());
    return false;
  }
}

// Ends the console's lines with the table of PrintPairs: Rows of runs whose
// Counter is compared, What heading the labels.
class TPairsReporter : public TCounterReporter {
 public:
  TPairsReporter(std::string Counter, std::string What, std::string PeerUnit,
                 std::vector<TRunPair> Rows)
      : TCounterReporter(std::move(Counter)), FWhat(std::move(What)),
        FPeerUnit(std::move(PeerUnit)), FRows(std::move(Rows)) {}
  void Finalize() override {
    ConsoleReporter::Finalize();
    PrintPairs(FWhat.c_str(), "Mpixel/s", FPeerUnit.c_str(), FRows);
  }

 private:
  std::string FWhat, FPeerUnit;
  std::vector<TRunPair> FRows;
};

// The clock a side of a comparison is timed by: wall time, this process's
// processor time, or that of the programs it ran and waited for.
enum class TSideClock { Wall, OwnCpu, ChildCpu };

inline double SideSeconds(TSideClock Clock) {
  switch (Clock) {
    case TSideClock::OwnCpu: return OwnSeconds();
    case TSideClock::ChildCpu: return ChildSeconds();
    case TSideClock::Wall: break;
  }
  timespec T{};
  clock_gettime(CLOCK_MONOTONIC, &T);
  return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

// One side of a comparison run in turn with the other: its clock, its
// step (false when it failed), and what goes before and after the step
// untimed (either may be empty).
struct TSide {
  TSideClock Clock;
  std::function<bool()> Step;
  std::function<void()> Before = {}, After = {};
};

// Our side and the peer's in turn in one loop, the order swapped every
// iteration, so that the machine's load at any moment falls on both alike
// and each ratio is taken between runs made moments apart. The run's
// counters: each side's median seconds an iteration ("ours_s", "peer_s")
// and the smallest, the median and the largest of the iterations' ratios of
// our time to the peer's ("ratio_min", "ratio", "ratio_max").
inline void TimeInTurnMeasured(benchmark::State& State, const std::function<double()>& Ours,
                               const std::function<double()>& Peer);

inline void TimeInTurn(benchmark::State& State, const TSide& Ours, const TSide& Peer) {
  auto Timed = [](const TSide& Side) {
    return [&Side]() -> double {
      if (Side.Before) Side.Before();
      const double Start = SideSeconds(Side.Clock);
      const bool Ok = Side.Step();
      const double End = SideSeconds(Side.Clock);
      if (Side.After) Side.After();
      return Ok ? End - Start : -1;
    };
  };
  TimeInTurnMeasured(State, Timed(Ours), Timed(Peer));
}

// TimeInTurn for sides that measure themselves (a child's processor time,
// a time kept by hand): each returns its seconds, negative when it failed.
// The same counters as TimeInTurn.
inline void TimeInTurnMeasured(benchmark::State& State, const std::function<double()>& Ours,
                               const std::function<double()>& Peer) {
  std::vector<double> OursSeconds, PeerSeconds, Ratios;
  auto Time = [&State](const std::function<double()>& Side, std::vector<double>& Into) {
    const double Seconds = Side();
    if (Seconds < 0) {
      State.SkipWithError("a step failed");
      return false;
    }
    Into.push_back(Seconds);
    return true;
  };
  bool OursFirst = true;
  for (auto _ : State) {
    const bool Ok = OursFirst ? Time(Ours, OursSeconds) && Time(Peer, PeerSeconds)
                              : Time(Peer, PeerSeconds) && Time(Ours, OursSeconds);
    if (!Ok) return;
    if (PeerSeconds.back() > 0) Ratios.push_back(OursSeconds.back() / PeerSeconds.back());
    OursFirst = !OursFirst;
  }
  State.counters["ours_s"] = MedianOf(OursSeconds);
  State.counters["peer_s"] = MedianOf(PeerSeconds);
  State.counters["ratio"] = MedianOf(Ratios);
  State.counters["ratio_min"] =
      Ratios.empty() ? 0 : *std::min_element(Ratios.begin(), Ratios.end());
  State.counters["ratio_max"] =
      Ratios.empty() ? 0 : *std::max_element(Ratios.begin(), Ratios.end());
}

// Ends the console's lines with a table of the runs of TimeInTurn: each
// row's label, both sides' median seconds and the smallest and the median
// ratio of our time to the peer's; or, for a row with a Work figure, both
// sides' rates in millions a second and the smallest and the median ratio
// of our speed to the peer's.
class TInTurnReporter : public benchmark::ConsoleReporter {
 public:
  struct TRow {
    std::string Label, Run;
    double Work = 0;  // units an iteration, for a rate; 0 prints seconds
  };
  TInTurnReporter(std::string What, std::vector<TRow> Rows)
      : ConsoleReporter(OO_Tabular), FWhat(std::move(What)), FRows(std::move(Rows)) {}
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& r : Runs)
      if (r.run_type != Run::RT_Aggregate && !r.error_occurred)
        FCounters[r.run_name.function_name] = r.counters;
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-48s %14s %14s %10s %10s\n", FWhat.c_str(), "ours", "peer", "min", "median");
    std::printf("%-48s %14s %14s %21s\n", "", "", "", "ratio (time, or speed)");
    for (const TRow& Row : FRows) {
      if (FCounters.find(Row.Run) == FCounters.end()) continue;
      auto Value = [&](const char* Name) { return Counter(Row.Run, Name); };
      const double Ours = Value("ours_s"), Peer = Value("peer_s");
      auto Inverse = [](double x) { return x > 0 ? 1 / x : 0.0; };
      if (Row.Work > 0) {
        std::printf("%-48s %9.1f M/s %9.1f M/s", Row.Label.c_str(), Row.Work * Inverse(Ours) / 1e6,
                    Row.Work * Inverse(Peer) / 1e6);
        std::printf(" %9.2fx %9.2fx\n", Inverse(Value("ratio_max")), Inverse(Value("ratio")));
      } else {
        std::printf("%-48s %12.4f s %12.4f s", Row.Label.c_str(), Ours, Peer);
        std::printf(" %9.2fx %9.2fx\n", Value("ratio_min"), Value("ratio"));
      }
    }
  }

 protected:
  // A counter of a run (0 when the run or the counter is missing).
  double Counter(const std::string& Run, const char* Name) const {
    const auto It = FCounters.find(Run);
    if (It == FCounters.end()) return 0;
    const auto C = It->second.find(Name);
    return C != It->second.end() ? double(C->second) : 0.0;
  }

 private:
  std::string FWhat;
  std::vector<TRow> FRows;
  std::map<std::string, benchmark::UserCounters> FCounters;
};
