// Shared by the benchmarks: a console reporter that also keeps one counter
// of every run by the run's name, for the ratio table a benchmark prints
// after the console's own lines (in its Finalize).
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class TCounterReporter : public benchmark::ConsoleReporter {
 public:
  explicit TCounterReporter(std::string Counter)
      : ConsoleReporter(OO_Tabular), FCounter(std::move(Counter)) {}
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& r : Runs) {
      auto It = r.counters.find(FCounter);
      if (It != r.counters.end()) FValues[r.run_name.function_name] = double(It->second);
    }
  }

 protected:
  // Run name -> the counter's value.
  std::map<std::string, double> FValues;

 private:
  std::string FCounter;
};
