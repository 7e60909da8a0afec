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

const char* const PictureNames[] = {"sky", "shapes", "plasma"};

const std::vector<TPixels>& Pictures() {
  static const std::vector<TPixels> pictures = {MakePicture(0), MakePicture(1), MakePicture(2)};
  return pictures;
}

double Psnr(const TPixels& a, const TPixels& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  const double mse = sum / double(a.size());
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

void LoadBitmap(TBitmap& bitmap, const TPixels& px) {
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
TPixels Colours(TBitmap& result) {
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

void Reduce(benchmark::State& state, int picture, TReductionMethod method, TDitherMethod dither,
            int bits) {
  TBitmap source;
  LoadBitmap(source, Pictures()[size_t(picture)]);
  std::unique_ptr<TBitmap> result;
  for (auto _ : state) {
    result = ReduceBitmapColors(&source, method, dither, bits, nullptr);
    benchmark::DoNotOptimize(result.get());
  }
  state.counters["PSNR_dB"] = Psnr(Pictures()[size_t(picture)], Colours(*result));
}

// --- ImageMagick -------------------------------------------------------------

std::string TempFolder() {
  static const ztest::TTempFolder Folder;
  return Folder.Path();
}

std::string InputFile(int picture) {
  const std::string name = TempFolder() + PictureNames[picture] + ".ppm";
  static std::map<int, bool> written;
  if (!written[picture]) {
    std::ofstream out(name, std::ios::binary);
    out << "P6\n" << Width << " " << Height << "\n255\n";
    const TPixels& px = Pictures()[size_t(picture)];
    out.write(reinterpret_cast<const char*>(px.data()), std::streamsize(px.size()));
    written[picture] = true;
  }
  return name;
}

bool ReadPpm(const std::string& name, TPixels& px) {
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
const std::string& ConvertProgram() {
  static const std::string program = []() -> std::string {
    for (const char* candidate : {"/usr/bin/convert", "/usr/bin/magick"})
      if (access(candidate, X_OK) == 0) return candidate;
    return "";
  }();
  return program;
}

// Runs the program with Args (no shell); true when it exits with 0.
bool RunProgram(const std::vector<std::string>& args) {
  return ztest::RunProgram(args).Status == 0;
}

// Colours 0: a plain copy through ImageMagick.
void Magick(benchmark::State& state, int picture, int colours, bool dither) {
  if (ConvertProgram().empty() || TempFolder().empty()) {
    state.SkipWithError("ImageMagick not installed");
    for (auto _ : state) {
    }
    return;
  }
  const std::string in = InputFile(picture);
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
  if (!ok || !ReadPpm(out, px)) {
    state.SkipWithError("convert failed");
    return;
  }
  state.counters["PSNR_dB"] = Psnr(Pictures()[size_t(picture)], px);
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
    const std::string pic = PictureNames[p];
    for (const TMethod& m : Methods)
      for (TDitherMethod d : {dtNearest, dtFloydSteinberg}) {
        benchmark::RegisterBenchmark(
            ("ours/" + pic + "/" + m.Name + "/" + DitherNames[d]).c_str(),
            [=](benchmark::State& s) { Reduce(s, p, m.Method, d, m.Bits); })
            ->Unit(benchmark::kMillisecond);
      }
    // The other ditherers at 256 octree colours.
    for (TDitherMethod d : {dtStucki, dtSierra, dtJarvisJudiceNinke, dtStevensonArce, dtBurkes})
      benchmark::RegisterBenchmark(("ours/" + pic + "/Octree256/" + DitherNames[d]).c_str(),
                                   [=](benchmark::State& s) { Reduce(s, p, crOctree, d, 8); })
          ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("magick/" + pic + "/copy").c_str(), [=](benchmark::State& s) {
      Magick(s, p, 0, false);
    })->Unit(benchmark::kMillisecond);
    for (int n : {256, 64, 16})
      for (bool dither : {false, true})
        benchmark::RegisterBenchmark(
            ("magick/" + pic + "/" + std::to_string(n) + (dither ? "/dither" : "/plain")).c_str(),
            [=](benchmark::State& s) { Magick(s, p, n, dither); })
            ->Unit(benchmark::kMillisecond);
  }
}

// Keeps each run's time and PSNR and prints our octree beside ImageMagick.
class TCompareReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      auto it = r.counters.find("PSNR_dB");
      results_[r.benchmark_name()] = {r.GetAdjustedRealTime(),
                                      it != r.counters.end() ? double(it->second) : 0.0};
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-8s %6s %-15s %9s %8s | %-7s %9s %8s %9s | %10s\n", "picture", "colors", "ours",
                "ms", "PSNR", "magick", "ms", "PSNR", "net ms", "time ratio");
    for (const char* pic : PictureNames) {
      const std::string p = pic;
      const auto copy = results_.find("magick/" + p + "/copy");
      for (int n : {256, 64, 16})
        for (bool dither : {false, true}) {
          const std::string ours = "ours/" + p + "/Octree" + std::to_string(n) + "/" +
                                   (dither ? "FloydSteinberg" : "Nearest");
          const std::string theirs =
              "magick/" + p + "/" + std::to_string(n) + (dither ? "/dither" : "/plain");
          auto a = results_.find(ours), b = results_.find(theirs);
          if (a == results_.end()) continue;
          if (b == results_.end()) {
            std::printf("%-8s %6d %-15s %9.2f %8.2f | (no ImageMagick)\n", pic, n,
                        dither ? "octree+FS" : "octree", a->second.Ms, a->second.Psnr);
            continue;
          }
          const double net =
              copy != results_.end() ? std::max(b->second.Ms - copy->second.Ms, 0.0) : b->second.Ms;
          std::printf("%-8s %6d %-15s %9.2f %8.2f | %-7s %9.2f %8.2f %9.2f | %9.2fx\n", pic, n,
                      dither ? "octree+FS" : "octree", a->second.Ms, a->second.Psnr,
                      dither ? "dither" : "+dither", b->second.Ms, b->second.Psnr, net,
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
  std::map<std::string, TResult> results_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RegisterAll();
  TCompareReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const std::string folder = TempFolder();
  if (!folder.empty()) {
    for (const char* pic : PictureNames) std::remove((folder + "/" + pic + ".ppm").c_str());
    std::remove((folder + "/out.ppm").c_str());
    rmdir(folder.c_str());
  }
  return 0;
}
