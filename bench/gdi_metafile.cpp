// Metafiles played as the image library imports them: onto a 2800 x 2800
// 24-bit picture (the import's largest), through PlayEnhMetaFile. Beside
// one fill of the whole picture (the least a playback that paints it
// costs): a clip-art picture of 400 filled shapes with outlines and a few
// texts (about six pictures' worth of painting), and two files that ask
// for far more than their size: 20,000 rectangles each over the whole
// picture (280 KB), 20 ellipses drawn with a pen 32,767 units wide
// (370 bytes), and a clip cut by 1,200 strips a pixel wide into 360,000
// rectangles (17 KB). Text beside text: 18 lines of 222 distinct
// characters, each line in a font of its own, at 100 pixels (a page of
// text) and at a height far past the picture (5.6 KB), and the same two
// declaring a picture of 40 x 40 pixels, played at that size as the
// import plays them (lines of 2 pixels, and of glyphs 75 times the
// picture); and one text of 1,500 distinct characters on a mapping a
// thousand times the picture (3.4 KB), beside the same text at 40 pixels.
// Each run's time is printed as a ratio to the fill of the large picture:
// the player's work is bounded by the picture and the file, and text pays
// for rendering its glyphs, so the files that ask for far more than their
// size stay within a small multiple of the clip art and of their
// legitimate neighbours.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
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
  std::vector<uint8_t> Bytes(uint16_t Objects, int Side = kSide) const {
    std::vector<uint8_t> Out;
    const auto U16 = [&](uint16_t v) {
      Out.push_back(uint8_t(v));
      Out.push_back(uint8_t(v >> 8));
    };
    const auto U32 = [&](uint32_t v) {
      U16(uint16_t(v));
      U16(uint16_t(v >> 16));
    };
    const uint16_t Head[10] = {0xCDD7, 0x9AC6, 0, 0, 0, uint16_t(Side), uint16_t(Side), 96, 0, 0};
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

// Eighteen lines of the 222 characters from '!' on, each in a font that
// differs from the others only in its clip precision, so each is a new set
// of glyphs, on a square picture of Side pixels; Height is the font's in
// units of a window Scale times smaller than the picture.
std::vector<uint8_t> GlyphLines(int Height, int Scale, int Side = kSide) {
  TWmfWriter W;
  W.Rec(0x20B, {0, 0}).Rec(0x20C, {Side / Scale, Side / Scale});
  std::string Text;
  for (int c = 0x21; c < 0xFF; ++c) Text += char(c);
  for (int i = 0; i < 18; ++i) {
    // Height, width, escapement, orientation, weight; the style bytes with
    // the clip precision in the sixth; the face.
    W.Rec(0x2FB, {-Height, 0, 0, 0, 400, 0, 0, i << 8, 0, 'A' | 'r' << 8, 'i' | 'a' << 8, 'l',
                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
        .Rec(0x12D, {0})
        .Rec(0x521, {int(Text.size()), (i + 1) * Side / Scale / 19, 0}, Text)
        .Rec(0x1F0, {0});
  }
  return W.Bytes(1, Side);
}

// An enhanced metafile of one text of Count distinct characters from
// U+0100, the font Height units high, on a mapping Scale times the picture.
std::vector<uint8_t> EmfText(int Count, int Height, int Scale) {
  std::vector<uint32_t> Words;
  uint32_t Records = 1;  // the header
  auto Rec = [&](uint32_t Type, std::vector<uint32_t> Body) {
    ++Records;
    Words.push_back(Type);
    Words.push_back(uint32_t(8 + 4 * Body.size()));
    Words.insert(Words.end(), Body.begin(), Body.end());
  };
  Rec(17, {8});  // an anisotropic mapping
  Rec(9, {1, 1});
  Rec(11, {uint32_t(Scale), uint32_t(Scale)});
  std::vector<uint32_t> Font = {1, uint32_t(-Height), 0, 0, 0, 400, 0, 0};
  Font.push_back('A' | 'r' << 16);
  Font.push_back('i' | 'a' << 16);
  Font.push_back('l');
  Font.resize(1 + 23);  // the slot and a 92-byte description
  Rec(82, Font);
  Rec(37, {1});
  std::vector<uint32_t> Text = {0, 0, 0, 0, 1, 0x3F800000, 0x3F800000, 0, 0, uint32_t(Count), 76,
                                0, 0, 0, 0, 0, 0};
  for (int i = 0; i < Count; i += 2)
    Text.push_back(uint32_t(0x100 + i) | uint32_t(i + 1 < Count ? 0x101 + i : 0) << 16);
  Rec(84, Text);
  Rec(14, {0, 16, 20});
  // The header: bounds and frame (a picture of 700 x 700 mm on a device
  // of 1000 pixels in 250 mm: the picture's pixels), the device, the sizes.
  std::vector<uint32_t> Head = {1, 108, 0, 0, kSide, kSide, 0, 0, kSide * 25, kSide * 25,
                                0x464D4520, 0x10000,
                                uint32_t(108 + 4 * Words.size()), Records, 2, 0, 0, 0, 1000, 1000,
                                250, 250, 0, 0, 0, 250000, 250000};
  std::vector<uint8_t> Out((Head.size() + Words.size()) * 4);
  std::memcpy(Out.data(), Head.data(), Head.size() * 4);
  std::memcpy(Out.data() + Head.size() * 4, Words.data(), Words.size() * 4);
  return Out;
}

// A 24-bit picture as the import draws on.
struct TPicture {
  explicit TPicture(int Side = kSide) {
    BITMAPINFOHEADER Info{sizeof(BITMAPINFOHEADER), Side, -Side, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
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

// Plays the metafile onto a picture of Side pixels a side; "whole" tells
// whether the last playback went to the end.
void Play(benchmark::State& State, const std::vector<uint8_t>& Bytes, int Side = kSide) {
  TPicture P(Side);
  HENHMETAFILE Emf = SetPlaceableMetaFileBits(UINT(Bytes.size()), Bytes.data(), nullptr);
  if (Emf == nullptr) Emf = SetEnhMetaFileBits(UINT(Bytes.size()), Bytes.data());
  if (Emf == nullptr) {
    State.SkipWithError("the metafile was refused");
    return;
  }
  const RECT R{0, 0, Side, Side};
  BOOL Whole = FALSE;
  for (auto _ : State) Whole = PlayEnhMetaFile(P.DC, Emf, &R);
  DeleteEnhMetaFile(Emf);
  State.SetItemsProcessed(State.iterations());
  State.counters["whole"] = Whole;
}

void ClipArtPicture(benchmark::State& State) { Play(State, ClipArt()); }
void RectanglesOverThePicture(benchmark::State& State) { Play(State, WholePictureRectangles()); }
void EllipsesWithAWidePen(benchmark::State& State) { Play(State, WidePenEllipses()); }
void ClipCutIntoAGrid(benchmark::State& State) { Play(State, ClipGrid()); }
void TextLinesOfAPage(benchmark::State& State) { Play(State, GlyphLines(100, 1)); }
void TextLinesFarPastThePicture(benchmark::State& State) { Play(State, GlyphLines(300, 100)); }
void TextLinesOnASmallPicture(benchmark::State& State) { Play(State, GlyphLines(2, 1, 40), 40); }
void TextLinesFarPastASmallPicture(benchmark::State& State) {
  Play(State, GlyphLines(300, 10, 40), 40);
}
void TextOf1500Characters(benchmark::State& State) { Play(State, EmfText(1500, 40, 1)); }
void TextOf1500CharactersFarPastThePicture(benchmark::State& State) {
  Play(State, EmfText(1500, 30, 1000));
}

}  // namespace

BENCHMARK(BaseFill)->Unit(benchmark::kMillisecond);
BENCHMARK(ClipArtPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(RectanglesOverThePicture)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EllipsesWithAWidePen)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ClipCutIntoAGrid)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TextLinesOfAPage)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TextLinesFarPastThePicture)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TextLinesOnASmallPicture)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TextLinesFarPastASmallPicture)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TextOf1500Characters)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TextOf1500CharactersFarPastThePicture)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int Argc, char** Argv) {
  return RunWithRatios(Argc, Argv, "BaseFill", "plays per second to one fill of the picture",
                       "items_per_second", "per s", 1.0);
}
