// Metafiles played as the image library imports them: onto a 2800 x 2800
// 24-bit picture (the import's largest), through PlayEnhMetaFile. Beside
// one fill of the whole picture (the least a playback that paints it
// costs): a clip-art picture of 400 filled shapes with outlines and a few
// texts (about six pictures' worth of painting), and two files that ask
// for far more than their size: 20,000 rectangles each over the whole
// picture (280 KB), 20 ellipses drawn with a pen 32,767 units wide
// (370 bytes), and a clip cut by 1,200 strips a pixel wide into 360,000
// rectangles (17 KB). Each run's time is printed as a ratio to the fill:
// the player's work is bounded by the picture and the file, so the last
// three stay within a small multiple of the clip art.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/metafile.h"

namespace {

using namespace plat;

constexpr int kSide = 2800;

// An old-style metafile with a placeable header whose bounds are the
// picture at 96 units an inch, so one unit is one pixel.
class TWmfWriter {
 public:
  TWmfWriter& Rec(uint16_t Function, std::vector<int> Words, const std::string& Text = {}) {
    std::vector<uint16_t> Tail;
    for (size_t i = 0; i < Text.size(); i += 2)
      Tail.push_back(uint16_t(uint8_t(Text[i]) | (i + 1 < Text.size() ? uint8_t(Text[i + 1]) << 8 : 0)));
    const size_t Size = 3 + Words.size() + Tail.size();
    Put32(uint32_t(Size));
    Put16(Function);
    if (!Text.empty()) {
      // Text records: the count first, then the bytes, then the rest.
      Put16(uint16_t(Words[0]));
      for (uint16_t w : Tail) Put16(w);
      for (size_t i = 1; i < Words.size(); ++i) Put16(uint16_t(Words[i]));
    } else {
      for (int w : Words) Put16(uint16_t(w));
    }
    return *this;
  }
  std::vector<uint8_t> Bytes(uint16_t Objects) const {
    std::vector<uint8_t> Out;
    const auto U16 = [&](uint16_t v) {
      Out.push_back(uint8_t(v));
      Out.push_back(uint8_t(v >> 8));
    };
    const auto U32 = [&](uint32_t v) {
      U16(uint16_t(v));
      U16(uint16_t(v >> 16));
    };
    const uint16_t Head[10] = {0xCDD7, 0x9AC6, 0, 0, 0, kSide, kSide, 96, 0, 0};
    uint16_t Check = 0;
    for (uint16_t w : Head) {
      U16(w);
      Check ^= w;
    }
    U16(Check);
    U16(2);
    U16(9);
    U16(0x300);
    U32(uint32_t(9 + FRecords.size() / 2 + 3));
    U16(Objects);
    U32(64);
    U16(0);
    Out.insert(Out.end(), FRecords.begin(), FRecords.end());
    U32(3);
    U16(0);
    return Out;
  }

 private:
  void Put16(uint16_t v) {
    FRecords.push_back(uint8_t(v));
    FRecords.push_back(uint8_t(v >> 8));
  }
  void Put32(uint32_t v) {
    Put16(uint16_t(v));
    Put16(uint16_t(v >> 16));
  }
  std::vector<uint8_t> FRecords;
};

TWmfWriter Picture() {
  TWmfWriter W;
  W.Rec(0x20B, {0, 0}).Rec(0x20C, {kSide, kSide});
  return W;
}

std::vector<uint8_t> ClipArt() {
  TWmfWriter W = Picture();
  W.Rec(0x2FA, {0, 3, 0, 0x2040, 0x0010}).Rec(0x12D, {0});  // a pen of 3
  uint32_t Seed = 12345;
  const auto Next = [&](int Range) {
    Seed = Seed * 1664525u + 1013904223u;
    return int((Seed >> 8) % uint32_t(Range));
  };
  for (int i = 0; i < 400; ++i) {
    W.Rec(0x2FC, {0, Next(0xFFFF), Next(0xFF), 0}).Rec(0x12D, {1});  // a solid brush
    const int Size = 56 + Next(kSide / 4), x = Next(kSide - Size), y = Next(kSide - Size);
    if (i % 3 == 0) {
      W.Rec(0x418, {y + Size, x + Size, y, x});
    } else {
      std::vector<int> Points = {6};
      for (int k = 0; k < 6; ++k) {
        Points.push_back(x + Next(Size));
        Points.push_back(y + Next(Size));
      }
      W.Rec(0x324, Points);
    }
    W.Rec(0x1F0, {1});
    if (i % 40 == 0) W.Rec(0x521, {10, y, x}, "Clip art !");
  }
  return W.Bytes(2);
}

std::vector<uint8_t> WholePictureRectangles() {
  TWmfWriter W = Picture();
  for (int i = 0; i < 20000; ++i) W.Rec(0x41B, {kSide, kSide, 0, 0});
  return W.Bytes(0);
}

std::vector<uint8_t> WidePenEllipses() {
  TWmfWriter W = Picture();
  W.Rec(0x2FA, {0, 32767, 0, 0x00FF, 0}).Rec(0x12D, {0});
  for (int i = 0; i < 20; ++i) W.Rec(0x418, {kSide - i * 10, kSide - i * 10, i * 10, i * 10});
  return W.Bytes(1);
}

// Strips a pixel wide down and across the picture, then a fill of it.
std::vector<uint8_t> ClipGrid() {
  TWmfWriter W = Picture();
  for (int i = 0; i < 600; ++i) W.Rec(0x415, {kSide, 2 * i + 2, 0, 2 * i + 1});
  for (int i = 0; i < 600; ++i) W.Rec(0x415, {2 * i + 2, kSide, 2 * i + 1, 0});
  W.Rec(0x41B, {kSide, kSide, 0, 0});
  return W.Bytes(0);
}

// A 24-bit picture as the import draws on.
struct TPicture {
  TPicture() {
    BITMAPINFOHEADER Info{sizeof(BITMAPINFOHEADER), kSide, -kSide, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    DC = CreateCompatibleDC(nullptr);
    Bitmap = CreateDIBSection(DC, reinterpret_cast<BITMAPINFO*>(&Info), DIB_RGB_COLORS, &Bits,
                              nullptr, 0);
    Old = SelectObject(DC, Bitmap);
  }
  ~TPicture() {
    SelectObject(DC, Old);
    DeleteObject(Bitmap);
    DeleteDC(DC);
  }
  HDC DC;
  HBITMAP Bitmap;
  HGDIOBJ Old;
  void* Bits = nullptr;
};

void BaseFill(benchmark::State& State) {
  TPicture P;
  HBRUSH Brush = CreateSolidBrush(0x00FFFFFF);
  const RECT R{0, 0, kSide, kSide};
  for (auto _ : State) FillRect(P.DC, &R, Brush);
  DeleteObject(Brush);
  State.SetItemsProcessed(State.iterations());
}

void Play(benchmark::State& State, const std::vector<uint8_t>& Bytes) {
  TPicture P;
  HENHMETAFILE Emf = SetPlaceableMetaFileBits(UINT(Bytes.size()), Bytes.data(), nullptr);
  if (Emf == nullptr) {
    State.SkipWithError("the metafile was refused");
    return;
  }
  const RECT R{0, 0, kSide, kSide};
  for (auto _ : State) PlayEnhMetaFile(P.DC, Emf, &R);
  DeleteEnhMetaFile(Emf);
  State.SetItemsProcessed(State.iterations());
}

void ClipArtPicture(benchmark::State& State) { Play(State, ClipArt()); }
void RectanglesOverThePicture(benchmark::State& State) { Play(State, WholePictureRectangles()); }
void EllipsesWithAWidePen(benchmark::State& State) { Play(State, WidePenEllipses()); }
void ClipCutIntoAGrid(benchmark::State& State) { Play(State, ClipGrid()); }

}  // namespace

BENCHMARK(BaseFill)->Unit(benchmark::kMillisecond);
BENCHMARK(ClipArtPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(RectanglesOverThePicture)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EllipsesWithAWidePen)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ClipCutIntoAGrid)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int Argc, char** Argv) {
  return RunWithRatios(Argc, Argv, "BaseFill", "plays per second to one fill of the picture",
                       "items_per_second", "per s", 1.0);
}
