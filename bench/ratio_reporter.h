// A console reporter that ends with every run's rate (bytes per second
// unless another counter is named) as a ratio to one baseline run (the
// first whose name starts with Base). With repetitions each name prints
// its median rate, and the smallest and the median of its ratios taken
// repetition by repetition (the i-th against the baseline's i-th), so
// that load which comes and goes weighs on both sides of a ratio alike;
// the aggregates are left out.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  TRatioReporter(std::string Base, std::string BaseLabel,
                 std::string Counter = "bytes_per_second", std::string Unit = "MB/s",
                 double Scale = 1e-6)
      : FBase(std::move(Base)), FBaseLabel(std::move(BaseLabel)), FCounter(std::move(Counter)),
        FUnit(std::move(Unit)), FScale(Scale) {}
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& r : Runs) {
      if (r.run_type == Run::RT_Aggregate) continue;
      auto It = r.counters.find(FCounter);
      if (It == r.counters.end()) continue;
      const std::string Name = r.benchmark_name();
      auto Same = std::find_if(FRates.begin(), FRates.end(),
                               [&](const auto& Entry) { return Entry.first == Name; });
      if (Same == FRates.end()) Same = FRates.insert(FRates.end(), {Name, {}});
      Same->second.push_back(double(It->second));
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const std::vector<double>* Base = nullptr;
    for (const auto& [Name, Rates] : FRates)
      if (Base == nullptr && Name.rfind(FBase, 0) == 0) Base = &Rates;
    if (Base == nullptr) return;
    std::printf("\n%-36s %12s %10s %10s  (%s)\n", "benchmark", FUnit.c_str(), "min",
                "median", FBaseLabel.c_str());
    for (const auto& [Name, Rates] : FRates) {
      std::vector<double> Ratios;
      for (size_t i = 0; i < Rates.size() && i < Base->size(); ++i)
        if ((*Base)[i] > 0) Ratios.push_back(Rates[i] / (*Base)[i]);
      if (Ratios.empty()) continue;
      std::printf("%-36s %12.0f %9.2fx %9.2fx\n", Name.c_str(), MedianOf(Rates) * FScale,
                  *std::min_element(Ratios.begin(), Ratios.end()), MedianOf(Ratios));
    }
  }

 private:
  std::string FBase, FBaseLabel, FCounter, FUnit;
  double FScale;
  // Each name's rates in the order its repetitions ran.
  std::vector<std::pair<std::string, std::vector<double>>> FRates;
};

// Runs the benchmarks of the program, ending with the ratios to Base.
inline int RunWithRatios(int Argc, char** Argv, const char* Base, const char* BaseLabel,
                         const char* Counter = "bytes_per_second", const char* Unit = "MB/s",
                         double Scale = 1e-6) {
  benchmark::Initialize(&Argc, Argv);
  TRatioReporter Reporter(Base, BaseLabel, Counter, Unit, Scale);
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}
