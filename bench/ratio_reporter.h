// A console reporter that ends with every run's bytes per second as a
// ratio to one baseline run (the first whose name starts with Base).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  TRatioReporter(std::string Base, std::string BaseLabel)
      : FBase(std::move(Base)), FBaseLabel(std::move(BaseLabel)) {}
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& r : Runs) {
      auto it = r.counters.find("bytes_per_second");
      if (it != r.counters.end()) FRates.emplace_back(r.benchmark_name(), double(it->second));
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    double base = 0;
    for (const auto& [Name, Rate] : FRates)
      if (base == 0 && Name.rfind(FBase, 0) == 0) base = Rate;
    if (base <= 0) return;
    std::printf("\n%-36s %12s %10s\n", "benchmark", "MB/s", FBaseLabel.c_str());
    for (const auto& [Name, Rate] : FRates)
      std::printf("%-36s %12.0f %9.2fx\n", Name.c_str(), Rate / 1e6, Rate / base);
  }

 private:
  std::string FBase, FBaseLabel;
  std::vector<std::pair<std::string, double>> FRates;
};

// Runs the benchmarks of the program, ending with the ratios to Base.
inline int RunWithRatios(int argc, char** argv, const char* Base, const char* BaseLabel) {
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter(Base, BaseLabel);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
