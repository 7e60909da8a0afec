// Shared by the drawing-layer benchmarks: a memory DC over a 32-bit DIB,
// and a reporter that prints each run's rate beside a base run's.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"

namespace plat::bench {

// A top-down 32-bit DIB section selected into a memory DC, its pixels
// filled with a scrambled pattern.
struct TSurfaceDC {
  TSurfaceDC(int w, int h) {
    struct {
      BITMAPINFOHEADER h;
    } info{{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0}};
    DC = CreateCompatibleDC(nullptr);
    Bitmap = CreateDIBSection(DC, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &Bits,
                              nullptr, 0);
    Old = SelectObject(DC, Bitmap);
    auto* p = static_cast<uint32_t*>(Bits);
    for (int i = 0; i < w * h; ++i) p[i] = uint32_t(i * 2654435761u);
  }
  ~TSurfaceDC() {
    SelectObject(DC, Old);
    DeleteObject(Bitmap);
    DeleteDC(DC);
  }
  TSurfaceDC(const TSurfaceDC&) = delete;
  TSurfaceDC& operator=(const TSurfaceDC&) = delete;
  HDC DC;
  HBITMAP Bitmap;
  HGDIOBJ Old;
  void* Bits = nullptr;
};

// Prints every run's `counter` (scaled) and its ratio to the run whose
// name starts with `base`.
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  TRatioReporter(std::string counter, std::string base, std::string unit, double scale,
                 std::string versus)
      : counter_(std::move(counter)), base_(std::move(base)), unit_(std::move(unit)),
        scale_(scale), versus_(std::move(versus)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      auto it = r.counters.find(counter_);
      if (it != r.counters.end()) rates_.emplace_back(r.benchmark_name(), double(it->second));
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    double base = 0;
    for (const auto& [name, rate] : rates_)
      if (name.rfind(base_, 0) == 0) base = rate;
    if (base <= 0) return;
    std::printf("\n%-28s %14s %12s\n", "benchmark", unit_.c_str(), versus_.c_str());
    for (const auto& [name, rate] : rates_)
      std::printf("%-28s %14.0f %11.2fx\n", name.c_str(), rate * scale_, rate / base);
  }

 private:
  std::string counter_, base_, unit_;
  double scale_;
  std::string versus_;
  std::vector<std::pair<std::string, double>> rates_;
};

}  // namespace plat::bench
