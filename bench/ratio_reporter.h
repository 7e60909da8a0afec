// A console reporter that ends with every run's rate (bytes per second
// unless another counter is named) as a ratio to one baseline run (the
// first whose name starts with Base).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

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
      if (It != r.counters.end()) FRates.emplace_back(r.benchmark_name(), double(It->second));
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    double Base = 0;
    for (const auto& [Name, Rate] : FRates)
      if (Base == 0 && Name.rfind(FBase, 0) == 0) Base = Rate;
    if (Base <= 0) return;
    std::printf("\n%-36s %12s %10s\n", "benchmark", FUnit.c_str(), FBaseLabel.c_str());
    for (const auto& [Name, Rate] : FRates)
      std::printf("%-36s %12.0f %9.2fx\n", Name.c_str(), Rate * FScale, Rate / Base);
  }

 private:
  std::string FBase, FBaseLabel, FCounter, FUnit;
  double FScale;
  std::vector<std::pair<std::string, double>> FRates;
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
