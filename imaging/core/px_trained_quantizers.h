// The two trained quantisers behind TPxQuantizer, for callers that want
// one of them at any colour count: variance-based boxes and a neural net.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/core/px_types.h"

namespace imaging {

class TPxBitmap;

// Reduces colours to 5 bits per channel, splits the colour cube into at
// most MaxColors boxes by variance and gives each box its mean colour.
class TVarianceQuantizer {
 public:
  struct TBox {
    double Variance = 0;
    double Mean[3] = {};
    int64_t Count = 0;
    int64_t Hist[3][32] = {};
    Integer Lo[3] = {};
    Integer Hi[3] = {};
  };

  // Fills palette entries 0 .. BoxCount - 1 (at most NColors).
  TVarianceQuantizer(TPxBitmap* Bitmap, TPxRGBTriple* Palette, Integer NColors);
  Integer ColorIndex(const TPxRGBTriple& Color) const {
    return FInverseTable[size_t(Color.Red >> 3) * 1024 + size_t(Color.Green >> 3) * 32 +
                         (Color.Blue >> 3)];
  }
  Integer GetBoxCount() const { return FBoxCount; }
  const TBox& GetBox(Integer I) const { return FBoxes[size_t(I)]; }

 private:
  void BoxStats(TBox& Box) const;
  bool CutBox(const TBox& Box, Integer Axis, TBox& Lower, TBox& Upper) const;
  bool SplitBox(Integer Index, Integer NewIndex);

  std::vector<int64_t> FHistogram;  // 32768 cells
  std::vector<TBox> FBoxes;
  std::vector<Byte> FInverseTable;  // cell to box
  int64_t FPixelCount = 0;
  Integer FMaxColors = 0;
  Integer FBoxCount = 0;
};

// A self-organising map of NColors colour neurons trained on a sample of
// the pixels.
class TNeuralNet {
 public:
  struct TNeuron {
    int32_t Blue, Green, Red, Index;
  };

  // Creates and initialises the network; Train ... BuildIndex finish it.
  TNeuralNet(TPxBitmap* Bitmap, Integer Quality, Integer NColors);
  void Learn();
  void Unbias();
  // Palette entries 0 .. NColors - 1, in neuron order.
  void WritePalette(TPxRGBTriple* Palette) const;
  void BuildIndex();
  Integer Search(Byte B, Byte G, Byte R) const;

  // 1 below 2000 pixels, else from the pixel count; a Quality of 0..100
  // chooses it instead. The network's own factor, with Quality -1, is at
  // most the one that leaves each neuron kSamplesPerNeuron samples.
  static Integer SampleFactor(int64_t Pixels, Integer Quality);
  static constexpr Integer kSamplesPerNeuron = 120;
  // The sampling step in pixels: a prime that does not divide LengthCount.
  static Integer PrimeStep(int64_t LengthCount);
  Integer GetSampleFactor() const { return FSampleFac; }
  const std::vector<TNeuron>& GetNetwork() const { return FNetwork; }

 private:
  Integer Contest(int32_t B, int32_t G, int32_t R);
  void AlterSingle(int32_t Alpha, Integer I, int32_t B, int32_t G, int32_t R);
  void AlterNeighbours(Integer Rad, Integer I, int32_t B, int32_t G, int32_t R);
  void SetRadPower(Integer Rad, int32_t Alpha);

  TPxBitmap* FBitmap;
  Integer FNetSize;
  Integer FMaxNetPos;
  Integer FInitRad;
  Integer FInitRadius;
  Integer FAlphaDec = 0;
  int64_t FLengthCount;
  Integer FSampleFac;
  std::vector<TNeuron> FNetwork;
  std::array<Integer, 256> FNetIndex{};
  // 64 bits: a long training must not overflow the accumulated bias.
  std::vector<int64_t> FBias;
  std::vector<int32_t> FFreq;
  std::vector<int32_t> FRadPower;
  Integer FWidth, FHeight;
};

}  // namespace imaging
