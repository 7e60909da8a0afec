// Test pictures and peer-program helpers shared by the benchmarks:
// generated photo-like pictures, PSNR, PPM files in a private temporary
// folder, and ImageMagick run as a child process (an argument vector, no
// shell).
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"

#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

namespace bench {

using namespace plat;

// Pixels as red, green, blue bytes, rows top to bottom.
using TPixels = std::vector<uint8_t>;

inline uint8_t ToByte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

// A sky-like gradient with sensor noise; shapes of flat and shaded colour
// over a gradient; a plasma of crossing waves. All deterministic.
// A sky-like gradient with sensor noise; shapes of flat and shaded colour
// over a gradient; a plasma of crossing waves. All deterministic.
inline TPixels MakePicture(int Kind, int Width, int Height) {
  TPixels Px(size_t(Width) * Height * 3);
  std::mt19937 Rng(1234 + Kind);
  std::normal_distribution<double> Noise(0.0, Kind == 0 ? 3.0 : 5.0);
  struct TDisc {
    double X, Y, R, Cr, Cg, Cb;
  };
  std::vector<TDisc> Discs;
  std::uniform_real_distribution<double> u(0, 1);
  for (int i = 0; i < 14; ++i)
    Discs.push_back({u(Rng) * Width, u(Rng) * Height, 20 + u(Rng) * 90, u(Rng) * 255, u(Rng) * 255,
                     u(Rng) * 255});
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      const double Fx = double(x) / Width, Fy = double(y) / Height;
      double r, g, b;
      if (Kind == 0) {
        r = 40 + 150 * Fy + 30 * Fx;
        g = 90 + 120 * Fy;
        b = 230 - 60 * Fy + 20 * std::sin(Fx * 6);
        if (y > Height * 0.7) r = 70 + 60 * Fx, g = 110 + 40 * std::sin(Fx * 20), b = 40;
      } else if (Kind == 1) {
        r = 200 * Fx;
        g = 180 * Fy;
        b = 100 + 80 * Fx * Fy;
        for (const TDisc& d : Discs) {
          const double Dist = std::hypot(x - d.X, y - d.Y);
          if (Dist < d.R) {
            const double Shade = 1.0 - 0.5 * Dist / d.R;
            r = d.Cr * Shade, g = d.Cg * Shade, b = d.Cb * Shade;
          }
        }
      } else {
        const double V1 = std::sin(Fx * 13 + std::sin(Fy * 7));
        const double V2 = std::sin(std::hypot(Fx - 0.5, Fy - 0.4) * 25);
        r = 128 + 110 * V1;
        g = 128 + 90 * V2;
        b = 128 + 100 * std::sin((V1 + V2) * 2);
      }
      uint8_t* p = &Px[(size_t(y) * Width + x) * 3];
      p[0] = ToByte(r + Noise(Rng));
      p[1] = ToByte(g + Noise(Rng));
      p[2] = ToByte(b + Noise(Rng));
    }
  return Px;
}

inline constexpr const char* PictureNames[] = {"sky", "shapes", "plasma"};

inline double Psnr(const TPixels& a, const TPixels& b) {
  double Sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = double(a[i]) - double(b[i]);
    Sum += d * d;
  }
  const double Mse = Sum / double(a.size());
  return Mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / Mse);
}

// A private folder for the benchmark's files, with a trailing "/";
// removed with its contents when the program ends.
inline std::string TempFolder() {
  static const ztest::TTempFolder Folder;
  return Folder.Path();
}

inline void WritePpm(const std::string& Name, const TPixels& Px, int Width, int Height) {
  std::ofstream Out(Name, std::ios::binary);
  Out << "P6\n" << Width << " " << Height << "\n255\n";
  Out.write(reinterpret_cast<const char*>(Px.data()), std::streamsize(Px.size()));
}

inline bool ReadPpm(const std::string& Name, TPixels& Px, int Width, int Height) {
  std::ifstream In(Name, std::ios::binary);
  std::string Magic;
  int w = 0, h = 0, Maxval = 0;
  In >> Magic >> w >> h >> Maxval;
  In.get();
  if (!In || Magic != "P6" || w != Width || h != Height || Maxval != 255) return false;
  Px.resize(size_t(w) * h * 3);
  In.read(reinterpret_cast<char*>(Px.data()), std::streamsize(Px.size()));
  return bool(In);
}

// The ImageMagick program, or "" when none is installed.
inline const std::string& ConvertProgram() {
  static const std::string Program = []() -> std::string {
    for (const char* Candidate : {"/usr/bin/convert", "/usr/bin/magick"})
      if (access(Candidate, X_OK) == 0) return Candidate;
    return "";
  }();
  return Program;
}

// Runs the program with Args (no shell); true when it exits with 0.
inline bool RunProgram(const std::vector<std::string>& Args) {
  return ztest::RunProgram(Args, ztest::ptAsInstalled).Status == 0;
}

// Colours 0: a plain copy through ImageMagick. Times each run of
// "convert In [+dither] -colors N out.ppm" and records the PSNR of the
// result against Original.
inline void MagickReduce(benchmark::State& State, const std::string& In, const TPixels& Original,
                         int Width, int Height, int Colours, bool Dither) {
  const std::string Out = TempFolder() + "out.ppm";
  std::vector<std::string> Args = {ConvertProgram(), In};
  if (Colours > 0) {
    if (!Dither) Args.push_back("+dither");
    Args.push_back("-colors");
    Args.push_back(std::to_string(Colours));
  }
  Args.push_back(Out);
  bool Ok = true;
  for (auto _ : State) Ok = RunProgram(Args) && Ok;
  TPixels Px;
  if (!Ok || !ReadPpm(Out, Px, Width, Height)) {
    State.SkipWithError("convert failed");
    return;
  }
  State.counters["PSNR_dB"] = Psnr(Original, Px);
}

// What a comparison with ImageMagick runs in turn: our step, ImageMagick's
// run (its arguments), and its plain copy run of the same picture (its
// start-up and the PPM reading and writing; empty for none). PeerDone,
// when given, looks at ImageMagick's result after the loop (false: it
// failed).
struct TBesideMagick {
  std::function<bool()> Ours;
  std::vector<std::string> Magick, Copy;
  std::function<bool()> PeerDone = {};
};

// Our step, ImageMagick's run and its copy run in turn in one loop, the
// order turned every round, so that the machine's load at any moment falls
// on all alike; wall time each. The run's counters: the median seconds of
// each ("ours_s", "peer_s", "copy_s"), the smallest and the median of the
// rounds' ratios of our time to ImageMagick's whole run ("ratio_min",
// "ratio"), and the ratio of the medians of our time and of its run less
// its copy run ("net_ratio": a round's difference may be near nothing).
inline void TimeBesideMagick(benchmark::State& State, const TBesideMagick& Sides) {
  if (ConvertProgram().empty() || TempFolder().empty()) {
    State.SkipWithError("ImageMagick not installed");
    for (auto _ : State) {
    }
    return;
  }
  std::vector<double> Ours, Peer, Copy, Ratios;
  bool OursFirst = true;
  for (auto _ : State) {
    double o = 0, p = 0, c = 0;
    bool Ok = true;
    auto Time = [&Ok](const std::function<bool()>& Step, double& Seconds) {
      const double Start = SideSeconds(TSideClock::Wall);
      Ok = Step() && Ok;
      Seconds = SideSeconds(TSideClock::Wall) - Start;
    };
    auto TimeOurs = [&] { Time(Sides.Ours, o); };
    auto TimePeer = [&] { Time([&] { return RunProgram(Sides.Magick); }, p); };
    auto TimeCopy = [&] {
      if (!Sides.Copy.empty()) Time([&] { return RunProgram(Sides.Copy); }, c);
    };
    if (OursFirst) {
      TimeOurs(), TimePeer(), TimeCopy();
    } else {
      TimeCopy(), TimePeer(), TimeOurs();
    }
    OursFirst = !OursFirst;
    if (!Ok) {
      State.SkipWithError("a step failed");
      return;
    }
    Ours.push_back(o), Peer.push_back(p), Copy.push_back(c);
    if (p > 0) Ratios.push_back(o / p);
  }
  if (Sides.PeerDone && !Sides.PeerDone()) {
    State.SkipWithError("ImageMagick's result is not there");
    return;
  }
  auto Least = [](const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
  };
  State.counters["ours_s"] = MedianOf(Ours);
  State.counters["peer_s"] = MedianOf(Peer);
  State.counters["copy_s"] = MedianOf(Copy);
  State.counters["ratio"] = MedianOf(Ratios);
  State.counters["ratio_min"] = Least(Ratios);
  State.counters["net_ratio"] = MedianOf(Ours) / std::max(MedianOf(Peer) - MedianOf(Copy), 1e-4);
}

// Ends the console's lines with a table of TimeBesideMagick's runs: each
// row's label, our time, ImageMagick's whole and net time (less its copy
// run), the smallest and the median ratio of our time to each, and the
// PSNR of both results where the runs give them ("PSNR_dB",
// "peer_PSNR_dB").
class TMagickReporter : public benchmark::ConsoleReporter {
 public:
  struct TRow {
    std::string Label, Run;
  };
  explicit TMagickReporter(std::vector<TRow> Rows)
      : ConsoleReporter(OO_Tabular), FRows(std::move(Rows)) {}
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& r : Runs)
      if (r.run_type != Run::RT_Aggregate && !r.error_occurred)
        FCounters[r.run_name.function_name] = r.counters;
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-26s %9s | %9s %9s | %8s %8s | %8s | %7s %7s\n", "case", "ms",
                "magick ms", "net ms", "min", "ratio", "net", "PSNR", "magick");
    for (const TRow& Row : FRows) {
      auto It = FCounters.find(Row.Run);
      if (It == FCounters.end()) continue;
      auto Value = [&](const char* Name) {
        const auto C = It->second.find(Name);
        return C != It->second.end() ? double(C->second) : 0.0;
      };
      std::printf("%-26s %9.2f | %9.2f %9.2f | %7.2fx %7.2fx | %7.2fx", Row.Label.c_str(),
                  Value("ours_s") * 1e3, Value("peer_s") * 1e3,
                  std::max(Value("peer_s") - Value("copy_s"), 0.0) * 1e3, Value("ratio_min"),
                  Value("ratio"), Value("net_ratio"));
      if (Value("PSNR_dB") > 0) std::printf(" | %7.2f %7.2f", Value("PSNR_dB"), Value("peer_PSNR_dB"));
      std::printf("\n");
    }
    std::printf("ratio: our time / ImageMagick's, round by round (smallest, median); net: the\n"
                "medians, ImageMagick's less its plain copy run.\n");
  }

 private:
  std::vector<TRow> FRows;
  std::map<std::string, benchmark::UserCounters> FCounters;
};

// A pf24bit platform bitmap of the pixels.
inline void LoadBitmap(TBitmap& Bitmap, const TPixels& Px, int Width, int Height) {
  Bitmap.SetPixelFormat(pf24bit);
  Bitmap.SetSize(Width, Height);
  for (int y = 0; y < Height; ++y) {
    auto* Row = static_cast<uint8_t*>(Bitmap.GetScanLine(y));
    for (int x = 0; x < Width; ++x) {
      const uint8_t* p = &Px[(size_t(y) * Width + x) * 3];
      Row[3 * x] = p[2], Row[3 * x + 1] = p[1], Row[3 * x + 2] = p[0];
    }
  }
}

// The colours of an 8-bit result through its colour table.
inline TPixels Colours(TBitmap& Result) {
  const int Width = Result.GetWidth(), Height = Result.GetHeight();
  RGBQUAD Table[256] = {};
  HDC Dc = CreateCompatibleDC(nullptr);
  HGDIOBJ Old = SelectObject(Dc, Result.GetHandle());
  GetDIBColorTable(Dc, 0, 256, Table);
  SelectObject(Dc, Old);
  DeleteDC(Dc);
  TPixels Px(size_t(Width) * Height * 3);
  for (int y = 0; y < Height; ++y) {
    const auto* Row = static_cast<const uint8_t*>(Result.GetScanLine(y));
    for (int x = 0; x < Width; ++x) {
      const RGBQUAD& q = Table[Row[x]];
      uint8_t* p = &Px[(size_t(y) * Width + x) * 3];
      p[0] = q.rgbRed, p[1] = q.rgbGreen, p[2] = q.rgbBlue;
    }
  }
  return Px;
}

// Keeps each run's time and PSNR by benchmark name; a subclass prints its
// comparison in Finalize.
class TPsnrReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& r : Runs) {
      if (r.error_occurred || r.run_type == Run::RT_Aggregate) continue;
      auto It = r.counters.find("PSNR_dB");
      std::vector<double>& Times = FTimes[r.run_name.function_name];
      Times.push_back(r.GetAdjustedRealTime());
      FResults[r.run_name.function_name] = {MedianOf(Times),
                                            It != r.counters.end() ? double(It->second) : 0.0};
    }
  }

 protected:
  // Time is the median of a run's repetitions.
  struct TResult {
    double Ms;
    double Psnr;
  };
  std::map<std::string, TResult> FResults;

 private:
  std::map<std::string, std::vector<double>> FTimes;
};

// Registers the benchmarks and runs them with Reporter.
inline int RunPeerBenchmarks(int Argc, char** Argv, void (*Register)(),
                             benchmark::BenchmarkReporter& Reporter) {
  benchmark::Initialize(&Argc, Argv);
  Register();
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
