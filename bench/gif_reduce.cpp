// Colour reduction of three generated photo-like 640 x 480 pictures with
// every reduction method (nearest colour and Floyd-Steinberg; the octree at
// 256, 64 and 16 colours), side by side with ImageMagick's
// "convert -colors N" on the same pictures in the same run (dithered by
// default and with +dither). Prints time and PSNR per run, then a table of
// our octree against ImageMagick at each colour count.
//
// ImageMagick runs as a child process (an argument vector, no shell) and
// its time includes starting up and the picture files; the "copy" run
// ("convert in.ppm out.ppm") shows that share. Without ImageMagick its runs
// are skipped.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gif/gif_quantizer.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

namespace {

using namespace gif;

constexpr int Width = 640, Height = 480;

// Pixels as red, green, blue bytes, rows top to bottom.
using TPixels = std::vector<uint8_t>;

uint8_t ToByte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

// A sky-like gradient with sensor noise; shapes of flat and shaded colour
// over a gradient; a plasma of crossing waves. All deterministic.
TPixels MakePicture(int Kind) {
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

const char* const PictureNames[] = {"sky", "shapes", "plasma"};

const std::vector<TPixels>& Pictures() {
  static const std::vector<TPixels> Pictures = {MakePicture(0), MakePicture(1), MakePicture(2)};
  return Pictures;
}

double Psnr(const TPixels& a, const TPixels& b) {
  double Sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = double(a[i]) - double(b[i]);
    Sum += d * d;
  }
  const double Mse = Sum / double(a.size());
  return Mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / Mse);
}

void LoadBitmap(TBitmap& Bitmap, const TPixels& Px) {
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
TPixels Colours(TBitmap& Result) {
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

void Reduce(benchmark::State& State, int Picture, TReductionMethod Method, TDitherMethod Dither,
            int Bits) {
  TBitmap Source;
  LoadBitmap(Source, Pictures()[size_t(Picture)]);
  std::unique_ptr<TBitmap> Result;
  for (auto _ : State) {
    Result = ReduceBitmapColors(&Source, Method, Dither, Bits, nullptr);
    benchmark::DoNotOptimize(Result.get());
  }
  State.counters["PSNR_dB"] = Psnr(Pictures()[size_t(Picture)], Colours(*Result));
}

// --- ImageMagick -------------------------------------------------------------

std::string TempFolder() {
  static const ztest::TTempFolder Folder;
  return Folder.Path();
}

std::string InputFile(int Picture) {
  const std::string Name = TempFolder() + PictureNames[Picture] + ".ppm";
  static std::map<int, bool> Written;
  if (!Written[Picture]) {
    std::ofstream Out(Name, std::ios::binary);
    Out << "P6\n" << Width << " " << Height << "\n255\n";
    const TPixels& Px = Pictures()[size_t(Picture)];
    Out.write(reinterpret_cast<const char*>(Px.data()), std::streamsize(Px.size()));
    Written[Picture] = true;
  }
  return Name;
}

bool ReadPpm(const std::string& Name, TPixels& Px) {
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
const std::string& ConvertProgram() {
  static const std::string Program = []() -> std::string {
    for (const char* Candidate : {"/usr/bin/convert", "/usr/bin/magick"})
      if (access(Candidate, X_OK) == 0) return Candidate;
    return "";
  }();
  return Program;
}

// Runs the program with Args (no shell); true when it exits with 0.
bool RunProgram(const std::vector<std::string>& Args) {
  return ztest::RunProgram(Args).Status == 0;
}

// Colours 0: a plain copy through ImageMagick.
void Magick(benchmark::State& State, int Picture, int Colours, bool Dither) {
  if (ConvertProgram().empty() || TempFolder().empty()) {
    State.SkipWithError("ImageMagick not installed");
    for (auto _ : State) {
    }
    return;
  }
  const std::string In = InputFile(Picture);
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
  if (!Ok || !ReadPpm(Out, Px)) {
    State.SkipWithError("convert failed");
    return;
  }
  State.counters["PSNR_dB"] = Psnr(Pictures()[size_t(Picture)], Px);
}

struct TMethod {
  const char* Name;
  TReductionMethod Method;
  int Bits;
};
const TMethod Methods[] = {
    {"Windows20", crWindows20, 8},     {"Halftone", crWindowsHalftone, 8},
    {"WindowsGray", crWindowsGray, 8}, {"Monochrome", crMonochrome, 8},
    {"GrayScale", crGrayScale, 8},     {"WebCube", crWebCube, 8},
    {"Octree256", crOctree, 8},        {"Octree64", crOctree, 6},
    {"Octree16", crOctree, 4},         {"BitmapOptimized", crBitmapOptimized, 8},
};
const char* const DitherNames[] = {"Nearest",           "FloydSteinberg", "Stucki", "Sierra",
                                   "JarvisJudiceNinke", "StevensonArce",  "Burkes"};

void RegisterAll() {
  for (int p = 0; p < 3; ++p) {
    const std::string Pic = PictureNames[p];
    for (const TMethod& m : Methods)
      for (TDitherMethod d : {dtNearest, dtFloydSteinberg}) {
        benchmark::RegisterBenchmark(
            ("ours/" + Pic + "/" + m.Name + "/" + DitherNames[d]).c_str(),
            [=](benchmark::State& s) { Reduce(s, p, m.Method, d, m.Bits); })
            ->Unit(benchmark::kMillisecond);
      }
    // The other ditherers at 256 octree colours.
    for (TDitherMethod d : {dtStucki, dtSierra, dtJarvisJudiceNinke, dtStevensonArce, dtBurkes})
      benchmark::RegisterBenchmark(("ours/" + Pic + "/Octree256/" + DitherNames[d]).c_str(),
                                   [=](benchmark::State& s) { Reduce(s, p, crOctree, d, 8); })
          ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("magick/" + Pic + "/copy").c_str(), [=](benchmark::State& s) {
      Magick(s, p, 0, false);
    })->Unit(benchmark::kMillisecond);
    for (int n : {256, 64, 16})
      for (bool Dither : {false, true})
        benchmark::RegisterBenchmark(
            ("magick/" + Pic + "/" + std::to_string(n) + (Dither ? "/dither" : "/plain")).c_str(),
            [=](benchmark::State& s) { Magick(s, p, n, Dither); })
            ->Unit(benchmark::kMillisecond);
  }
}

// Keeps each run's time and PSNR and prints our octree beside ImageMagick.
class TCompareReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& r : Runs) {
      if (r.error_occurred) continue;
      auto It = r.counters.find("PSNR_dB");
      FResults[r.benchmark_name()] = {r.GetAdjustedRealTime(),
                                      It != r.counters.end() ? double(It->second) : 0.0};
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-8s %6s %-15s %9s %8s | %-7s %9s %8s %9s | %10s\n", "picture", "colors", "ours",
                "ms", "PSNR", "magick", "ms", "PSNR", "net ms", "time ratio");
    for (const char* Pic : PictureNames) {
      const std::string p = Pic;
      const auto Copy = FResults.find("magick/" + p + "/copy");
      for (int n : {256, 64, 16})
        for (bool Dither : {false, true}) {
          const std::string Ours = "ours/" + p + "/Octree" + std::to_string(n) + "/" +
                                   (Dither ? "FloydSteinberg" : "Nearest");
          const std::string Theirs =
              "magick/" + p + "/" + std::to_string(n) + (Dither ? "/dither" : "/plain");
          auto a = FResults.find(Ours), b = FResults.find(Theirs);
          if (a == FResults.end()) continue;
          if (b == FResults.end()) {
            std::printf("%-8s %6d %-15s %9.2f %8.2f | (no ImageMagick)\n", Pic, n,
                        Dither ? "octree+FS" : "octree", a->second.Ms, a->second.Psnr);
            continue;
          }
          const double Net =
              Copy != FResults.end() ? std::max(b->second.Ms - Copy->second.Ms, 0.0) : b->second.Ms;
          std::printf("%-8s %6d %-15s %9.2f %8.2f | %-7s %9.2f %8.2f %9.2f | %9.2fx\n", Pic, n,
                      Dither ? "octree+FS" : "octree", a->second.Ms, a->second.Psnr,
                      Dither ? "dither" : "+dither", b->second.Ms, b->second.Psnr, Net,
                      a->second.Ms / b->second.Ms);
        }
    }
    std::printf("time ratio: ours / ImageMagick's whole run; net ms leaves out its copy run.\n");
  }

 private:
  struct TResult {
    double Ms;
    double Psnr;
  };
  std::map<std::string, TResult> FResults;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RegisterAll();
  TCompareReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  const std::string Folder = TempFolder();
  if (!Folder.empty()) {
    for (const char* Pic : PictureNames) std::remove((Folder + "/" + Pic + ".ppm").c_str());
    std::remove((Folder + "/out.ppm").c_str());
    rmdir(Folder.c_str());
  }
  return 0;
}
