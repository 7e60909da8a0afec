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
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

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
  TPixels px(size_t(Width) * Height * 3);
  std::mt19937 rng(1234 + Kind);
  std::normal_distribution<double> noise(0.0, Kind == 0 ? 3.0 : 5.0);
  struct TDisc {
    double X, Y, R, Cr, Cg, Cb;
  };
  std::vector<TDisc> discs;
  std::uniform_real_distribution<double> u(0, 1);
  for (int i = 0; i < 14; ++i)
    discs.push_back({u(rng) * Width, u(rng) * Height, 20 + u(rng) * 90, u(rng) * 255, u(rng) * 255,
                     u(rng) * 255});
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x) {
      const double fx = double(x) / Width, fy = double(y) / Height;
      double r, g, b;
      if (Kind == 0) {
        r = 40 + 150 * fy + 30 * fx;
        g = 90 + 120 * fy;
        b = 230 - 60 * fy + 20 * std::sin(fx * 6);
        if (y > Height * 0.7) r = 70 + 60 * fx, g = 110 + 40 * std::sin(fx * 20), b = 40;
      } else if (Kind == 1) {
        r = 200 * fx;
        g = 180 * fy;
        b = 100 + 80 * fx * fy;
        for (const TDisc& d : discs) {
          const double dist = std::hypot(x - d.X, y - d.Y);
          if (dist < d.R) {
            const double shade = 1.0 - 0.5 * dist / d.R;
            r = d.Cr * shade, g = d.Cg * shade, b = d.Cb * shade;
          }
        }
      } else {
        const double v1 = std::sin(fx * 13 + std::sin(fy * 7));
        const double v2 = std::sin(std::hypot(fx - 0.5, fy - 0.4) * 25);
        r = 128 + 110 * v1;
        g = 128 + 90 * v2;
        b = 128 + 100 * std::sin((v1 + v2) * 2);
      }
      uint8_t* p = &px[(size_t(y) * Width + x) * 3];
      p[0] = ToByte(r + noise(rng));
      p[1] = ToByte(g + noise(rng));
      p[2] = ToByte(b + noise(rng));
    }
  return px;
}

inline constexpr const char* PictureNames[] = {"sky", "shapes", "plasma"};

inline double Psnr(const TPixels& a, const TPixels& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  const double mse = sum / double(a.size());
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// A private folder for the benchmark's files, with a trailing "/";
// removed with its contents when the program ends.
inline std::string TempFolder() {
  static const ztest::TTempFolder Folder;
  return Folder.Path();
}

inline void WritePpm(const std::string& name, const TPixels& px, int Width, int Height) {
  std::ofstream out(name, std::ios::binary);
  out << "P6\n" << Width << " " << Height << "\n255\n";
  out.write(reinterpret_cast<const char*>(px.data()), std::streamsize(px.size()));
}

inline bool ReadPpm(const std::string& name, TPixels& px, int Width, int Height) {
  std::ifstream in(name, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  if (!in || magic != "P6" || w != Width || h != Height || maxval != 255) return false;
  px.resize(size_t(w) * h * 3);
  in.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()));
  return bool(in);
}

// The ImageMagick program, or "" when none is installed.
inline const std::string& ConvertProgram() {
  static const std::string program = []() -> std::string {
    for (const char* candidate : {"/usr/bin/convert", "/usr/bin/magick"})
      if (access(candidate, X_OK) == 0) return candidate;
    return "";
  }();
  return program;
}

// Runs the program with Args (no shell); true when it exits with 0.
inline bool RunProgram(const std::vector<std::string>& args) {
  return ztest::RunProgram(args).Status == 0;
}

// Colours 0: a plain copy through ImageMagick. Times each run of
// "convert In [+dither] -colors N out.ppm" and records the PSNR of the
// result against Original.
inline void MagickReduce(benchmark::State& state, const std::string& in, const TPixels& Original,
                         int Width, int Height, int colours, bool dither) {
  const std::string out = TempFolder() + "out.ppm";
  std::vector<std::string> args = {ConvertProgram(), in};
  if (colours > 0) {
    if (!dither) args.push_back("+dither");
    args.push_back("-colors");
    args.push_back(std::to_string(colours));
  }
  args.push_back(out);
  bool ok = true;
  for (auto _ : state) ok = RunProgram(args) && ok;
  TPixels px;
  if (!ok || !ReadPpm(out, px, Width, Height)) {
    state.SkipWithError("convert failed");
    return;
  }
  state.counters["PSNR_dB"] = Psnr(Original, px);
}

// A pf24bit platform bitmap of the pixels.
inline void LoadBitmap(TBitmap& bitmap, const TPixels& px, int Width, int Height) {
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(Width, Height);
  for (int y = 0; y < Height; ++y) {
    auto* row = static_cast<uint8_t*>(bitmap.GetScanLine(y));
    for (int x = 0; x < Width; ++x) {
      const uint8_t* p = &px[(size_t(y) * Width + x) * 3];
      row[3 * x] = p[2], row[3 * x + 1] = p[1], row[3 * x + 2] = p[0];
    }
  }
}

// The colours of an 8-bit result through its colour table.
inline TPixels Colours(TBitmap& result) {
  const int Width = result.GetWidth(), Height = result.GetHeight();
  RGBQUAD table[256] = {};
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, result.GetHandle());
  GetDIBColorTable(dc, 0, 256, table);
  SelectObject(dc, old);
  DeleteDC(dc);
  TPixels px(size_t(Width) * Height * 3);
  for (int y = 0; y < Height; ++y) {
    const auto* row = static_cast<const uint8_t*>(result.GetScanLine(y));
    for (int x = 0; x < Width; ++x) {
      const RGBQUAD& q = table[row[x]];
      uint8_t* p = &px[(size_t(y) * Width + x) * 3];
      p[0] = q.rgbRed, p[1] = q.rgbGreen, p[2] = q.rgbBlue;
    }
  }
  return px;
}

// Keeps each run's time and PSNR by benchmark name; a subclass prints its
// comparison in Finalize.
class TPsnrReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& r : Runs) {
      if (r.error_occurred) continue;
      auto it = r.counters.find("PSNR_dB");
      FResults[r.run_name.function_name] = {r.GetAdjustedRealTime(),
                                            it != r.counters.end() ? double(it->second) : 0.0};
    }
  }

 protected:
  struct TResult {
    double Ms;
    double Psnr;
  };
  std::map<std::string, TResult> FResults;
};

// Registers the benchmarks and runs them with Reporter.
inline int RunPeerBenchmarks(int argc, char** argv, void (*Register)(),
                             benchmark::BenchmarkReporter& Reporter) {
  benchmark::Initialize(&argc, argv);
  Register();
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
