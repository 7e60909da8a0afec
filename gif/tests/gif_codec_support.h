// Builders of GIF bytes for the codec and file tests: hand-made code
// streams, screens, descriptors and whole files.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gif/gif_codecs.h"
#include "gif/gif_extensions.h"
#include "gif/tests/gif_test_support.h"

namespace giftest {

using Bytes_t = std::vector<Byte>;

struct TCode {
  int Code, Width;
};

// Image data: the minimum code size, the codes packed least significant
// bit first in sub-blocks of at most BlockSize bytes, and the terminator
// (when Terminate).
inline Bytes_t ImageData(int MinCodeSize, const std::vector<TCode>& Codes, bool Terminate = true,
                         int BlockSize = 255) {
  Bytes_t Packed;
  uint32_t Acc = 0;
  int Count = 0;
  for (const TCode& c : Codes) {
    Acc |= uint32_t(c.Code) << Count;
    Count += c.Width;
    while (Count >= 8) {
      Packed.push_back(static_cast<Byte>(Acc));
      Acc >>= 8;
      Count -= 8;
    }
  }
  if (Count > 0) Packed.push_back(static_cast<Byte>(Acc));
  Bytes_t Result{static_cast<Byte>(MinCodeSize)};
  for (size_t i = 0; i < Packed.size(); i += BlockSize) {
    const size_t n = std::min<size_t>(BlockSize, Packed.size() - i);
    Result.push_back(static_cast<Byte>(n));
    Result.insert(Result.end(), Packed.begin() + i, Packed.begin() + i + n);
  }
  if (Terminate) Result.push_back(0);
  return Result;
}

// The codes of image data as the standard reads them: after a clear the
// first code adds no entry, every later one adds one, and the width grows
// when the next entry reaches 2^width, up to 12 bits.
struct TCodeWalk {
  std::vector<int> Codes;
  std::vector<int> NextFreeAtClear;  // table fill when each clear after the first came
  int WidestCode = 0;
};
inline TCodeWalk WalkCodes(const Bytes_t& Data) {
  TCodeWalk Walk;
  const int MinCodeSize = Data.at(0);
  Bytes_t Packed;
  for (size_t i = 1; i < Data.size() && Data[i] != 0; i += Data[i] + 1)
    Packed.insert(Packed.end(), Data.begin() + i + 1, Data.begin() + i + 1 + Data[i]);
  const int Clear = 1 << MinCodeSize;
  int Width = MinCodeSize + 1, NextFree = Clear + 2;
  bool First = true;
  size_t Bit = 0;
  while (Bit + Width <= Packed.size() * 8) {
    int Code = 0;
    for (int b = 0; b < Width; ++b, ++Bit) Code |= ((Packed[Bit / 8] >> (Bit % 8)) & 1) << b;
    Walk.Codes.push_back(Code);
    Walk.WidestCode = std::max(Walk.WidestCode, Width);
    if (Code == Clear) {
      if (Walk.Codes.size() > 1) Walk.NextFreeAtClear.push_back(NextFree);
      Width = MinCodeSize + 1;
      NextFree = Clear + 2;
      First = true;
      continue;
    }
    if (Code == Clear + 1) break;
    if (First) {
      First = false;
      continue;
    }
    if (NextFree < 4096) ++NextFree;
    if (NextFree == (1 << Width) && Width < 12) ++Width;
  }
  return Walk;
}

inline void PutWord(Bytes_t& B, int Value) {
  B.push_back(static_cast<Byte>(Value));
  B.push_back(static_cast<Byte>(Value >> 8));
}

// Signature and screen descriptor, with a grey global table of 2 << (Packed
// & 7) entries when Packed has bit 7.
inline Bytes_t Screen(int Width, int Height, int Packed = 0,
                      const std::string& Signature = "GIF89a") {
  Bytes_t B(Signature.begin(), Signature.end());
  PutWord(B, Width);
  PutWord(B, Height);
  B.push_back(static_cast<Byte>(Packed));
  B.push_back(0);
  B.push_back(0);
  if (Packed & 0x80)
    for (int i = 0; i < (2 << (Packed & 7)); ++i) B.insert(B.end(), 3, static_cast<Byte>(i));
  return B;
}

inline Bytes_t Descriptor(int Left, int Top, int Width, int Height, int Packed = 0) {
  Bytes_t B{0x2C};
  PutWord(B, Left);
  PutWord(B, Top);
  PutWord(B, Width);
  PutWord(B, Height);
  B.push_back(static_cast<Byte>(Packed));
  return B;
}

inline Bytes_t GraphicControl(int Packed, int Delay, int TransparentIndex) {
  Bytes_t B{0x21, 0xF9, 4, static_cast<Byte>(Packed)};
  PutWord(B, Delay);
  B.push_back(static_cast<Byte>(TransparentIndex));
  B.push_back(0);
  return B;
}

inline Bytes_t Cat(std::initializer_list<Bytes_t> Parts) {
  Bytes_t B;
  for (const Bytes_t& p : Parts) B.insert(B.end(), p.begin(), p.end());
  return B;
}

// Image data of a raster, written by the encoder of the given kind.
inline Bytes_t Encoded(const Bytes_t& Raster, int Width, int Height, int Bits,
                       bool Interlaced = false, TEncoderKind Kind = ekLZW) {
  TMemoryStream Stream;
  gif::TLZWEncoder Lzw;
  gif::TRLEEncoder Rle;
  gif::TGIFEncoder& Encoder = Kind == ekRLE ? static_cast<gif::TGIFEncoder&>(Rle) : Lzw;
  Encoder.Encode(&Stream, Bits, 1 << Bits, Raster.data(), Interlaced, Height, Width);
  return Contents(Stream);
}

// Pixels below 2^Bits: random, in short runs of random values, in long
// runs of three values, in stripes, all one value, or in small random
// steps up and down (shading with dither).
// ptBlocks: blocks two to six pixels wide and three high, each of its own
// colour, whose rows repeat: long strings that share their beginnings.
enum TPattern { ptRandom, ptRuns, ptLongRuns, ptStripes, ptFlat, ptSteps, ptBlocks };
inline Bytes_t MakeRaster(int Width, int Height, int Bits, TPattern Pattern, unsigned Seed = 1) {
  std::mt19937 Rng(Seed);
  const int Colors = 1 << Bits;
  Bytes_t R(size_t(Width) * Height);
  Byte Value = 0;
  size_t RunLeft = 0;
  for (size_t i = 0; i < R.size(); ++i) {
    switch (Pattern) {
      case ptRandom:
        R[i] = static_cast<Byte>(Rng() % Colors);
        break;
      case ptRuns:
        if (RunLeft == 0) {
          Value = static_cast<Byte>(Rng() % Colors);
          RunLeft = 1 + Rng() % 40;
        }
        R[i] = Value;
        --RunLeft;
        break;
      case ptLongRuns:
        if (RunLeft == 0) {
          Value = static_cast<Byte>(Rng() % std::min(Colors, 3));
          RunLeft = 1 + Rng() % 5000;
        }
        R[i] = Value;
        --RunLeft;
        break;
      case ptStripes:
        R[i] = static_cast<Byte>((i % Width / 3 + i / Width) % Colors);
        break;
      case ptFlat:
        R[i] = static_cast<Byte>(Colors - 1);
        break;
      case ptSteps:
        Value = static_cast<Byte>((Value + 4 * Colors + static_cast<int>(Rng() % 8) - 3) % Colors);
        R[i] = Value;
        break;
      case ptBlocks: {
        const size_t y = i / Width, Block = (i % Width) / (2 + y / 8 % 5);
        R[i] = static_cast<Byte>((((Block * 2654435761u) ^ (y / 3 * 40503u)) >> 7) % Colors);
        break;
      }
    }
  }
  return R;
}

// One frame of a test animation.
struct TFramePlan {
  Word Left, Top, Width, Height;
  int LocalColors;  // 0: served by the global map
  bool Interlaced;
  Word Delay;
  TDisposalMethod Disposal;
  int Transparent;  // -1: none
  TPattern Pattern;
};

// Appends a frame as Plan says, with a graphic control extension, and
// pixels of Plan's pattern below the count of the map that serves it.
inline TGIFSubImage* AddPlannedFrame(TGIFImage& Image, const TFramePlan& Plan, unsigned Seed) {
  TGIFSubImage* Frame = AddFrame(Image, Plan.Width, Plan.Height);
  Frame->SetPlacementAll(Plan.Left, Plan.Top, Plan.Width, Plan.Height);
  Frame->SetInterlaced(Plan.Interlaced);
  for (int i = 0; i < Plan.LocalColors; ++i)
    Frame->GetColorMap()->AddColor(RGB((i * 37) & 0xFF, (i * 91 + 7) & 0xFF, i & 0xFF));
  auto* GCE = new TGIFGraphicControlExtension(Frame);
  Frame->GetExtensions()->Add(GCE);
  GCE->SetDelayTime(Plan.Delay);
  GCE->SetDisposalMethod(Plan.Disposal);
  if (Plan.Transparent >= 0) {
    GCE->SetTransparentColorIndex(static_cast<Byte>(Plan.Transparent));
    GCE->SetTransparent(true);
  }
  const int Colors = Frame->EffectiveColorMap()->GetCount();
  const Bytes_t Pixels = MakeRaster(Plan.Width, Plan.Height, 8, Plan.Pattern, Seed);
  for (int y = 0; y < Plan.Height; ++y)
    for (int x = 0; x < Plan.Width; ++x)
      Frame->PixelAt(x, y) = static_cast<Byte>(Pixels[y * Plan.Width + x] % Colors);
  return Frame;
}

// Puts a loop extension in front of the frame's other extensions.
inline void AddLoop(TGIFSubImage* Frame, Word LoopCount) {
  auto* Loop = new TGIFAppExtNSLoop(Frame);
  Loop->SetLoopCount(LoopCount);
  Frame->GetExtensions()->Insert(0, Loop);
}

// Loads Data into Image; returns the GIFException's message ("" when none).
inline std::string Load(TGIFImage& Image, const Bytes_t& Data) {
  TMemoryStream Stream;
  Fill(Stream, Data);
  return GIFError([&] { Image.LoadFromStream(&Stream); });
}

inline Bytes_t Save(TGIFImage& Image) {
  TMemoryStream Stream;
  Image.SaveToStream(&Stream);
  return Contents(Stream);
}

}  // namespace giftest
