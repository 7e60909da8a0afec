/*
 * Builds palettes for 24-bit bitmaps in two ways. TVarianceQuantizer does all its work in its
 * constructor: it counts 5-bit colours into a joint histogram and one box's axis histograms. It
 * then splits the box of largest variance along the axis whose cut leaves the least summed
 * variance, and finally writes each box's mean and fills the cell-to-box table. TNeuralNet is a
 * one-dimensional self-organising map: Learn trains neurons in a 16-times scale on pixels a prime
 * step apart, Unbias brings them to 0 .. 255 and records positions, and BuildIndex sorts by green
 * so Search can look outward from a green value.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imaging/core/px_trained_quantizers.h"
#include "imaging/core/px_bitmap.h"
#include "platform/rtl/memory.h"

namespace imaging {

namespace {

// Rounding to nearest, halves to even (the default rounding mode).
double RoundEven(double X) { return std::nearbyint(X); }

// Index of a colour with 5 bits per channel, red highest; ColorIndex uses the same layout.
size_t Cell(Integer R, Integer G, Integer B) { return size_t(R) * 1024 + size_t(G) * 32 + size_t(B); }

}  // namespace

TVarianceQuantizer::TVarianceQuantizer(TPxBitmap* Bitmap, TPxRGBTriple* Palette,
                                       Integer NColors) {
  FMaxColors = std::clamp(NColors, 1, 256);
  SetLength(FHistogram, 32768);
  SetLength(FBoxes, FMaxColors);
  SetLength(FInverseTable, 32768);
  Integer w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
  FPixelCount = int64_t(std::max(w, 0)) * std::max(h, 0);

  TBox& First = FBoxes[0];
  for (Integer y = 0; y < h && w > 0; ++y) {
    const auto* Row = reinterpret_cast<const TPxRGBTriple*>(Bitmap->GetScanline(y));
    for (Integer x = 0; x < w; ++x) {
      // Channels are cut to 5 bits. The first box gets the axis histograms, and FHistogram gets
      // the joint counts that CutBox recounts from.
      Integer r = Row[x].Red >> 3, g = Row[x].Green >> 3, b = Row[x].Blue >> 3;
      ++First.Hist[0][r];
      ++First.Hist[1][g];
      ++First.Hist[2][b];
      ++FHistogram[Cell(r, g, b)];
    }
  }

  // Split while a box with some variance is left.
  for (Integer a = 0; a < 3; ++a) First.Hi[a] = 32;
  First.Count = FPixelCount;
  BoxStats(First);
  Integer i = 1;
  // A failed split zeroes that box's variance, so the next pass picks another box. The loop ends
  // at FMaxColors boxes or when no box has variance left.
  while (i < FMaxColors) {
    Integer c = -1;
    double Best = 0;
    for (Integer k = 0; k < i; ++k)
      if (FBoxes[size_t(k)].Variance > Best) {
        Best = FBoxes[size_t(k)].Variance;
        c = k;
      }
    if (c < 0) break;
    if (SplitBox(c, i)) ++i;
  }
  FBoxCount = i;

  for (Integer k = 0; k < FBoxCount; ++k) {
    const TBox& Box = FBoxes[size_t(k)];
    // When NColors is below 1, nothing is written. Means are in 5-bit units: a mean of 12.5 rounds
    // to 12 and shifts to 96.
    if (k < NColors)
      Palette[k] = TPxRGBTriple{static_cast<Byte>(Integer(RoundEven(Box.Mean[2])) << 3),
                                static_cast<Byte>(Integer(RoundEven(Box.Mean[1])) << 3),
                                static_cast<Byte>(Integer(RoundEven(Box.Mean[0])) << 3)};
    for (Integer r = Box.Lo[0]; r < Box.Hi[0]; ++r)
      for (Integer g = Box.Lo[1]; g < Box.Hi[1]; ++g)
        for (Integer b = Box.Lo[2]; b < Box.Hi[2]; ++b) FInverseTable[Cell(r, g, b)] = Byte(k);
  }
}

void TVarianceQuantizer::BoxStats(TBox& Box) const {
  Box.Variance = 0;
  if (Box.Count == 0) return;
  for (Integer a = 0; a < 3; ++a) {
    int64_t Sum = 0, SumSq = 0;
    for (Integer k = Box.Lo[a]; k < Box.Hi[a]; ++k) {
      // Sum and SumSq are the first and second moments of the box's axis histogram. SumSq minus
      // Mean squared times Count is the squared deviation along that axis.
      Sum += k * Box.Hist[a][k];
      SumSq += int64_t(k) * k * Box.Hist[a][k];
    }
    Box.Mean[a] = double(Sum) / double(Box.Count);
    Box.Variance += double(SumSq) - Box.Mean[a] * Box.Mean[a] * double(Box.Count);
  }
  // Shares of the whole image's error compare across boxes.
  Box.Variance /= double(FPixelCount);
}

bool TVarianceQuantizer::CutBox(const TBox& Box, Integer Axis, TBox& Lower, TBox& Upper) const {
  Integer Lo = Box.Lo[Axis], Hi = Box.Hi[Axis];
  if (Hi == Lo + 1) return false;
  int64_t n = Box.Count;
  double m = Box.Mean[Axis];
  // Cuts are tried only from halfway between Lo and the mean to halfway between the mean and Hi.
  // Example: Lo 0, Hi 32 and mean 10 try positions 5 through 21.
  Integer First = Integer(RoundEven((Lo + m) * 0.5)), Last = Integer(RoundEven((m + Hi) * 0.5));
  int64_t Below = 0;
  for (Integer k = Lo; k < First; ++k) Below += Box.Hist[Axis][k];
  double Moment = 0, Best = -1;
  Integer Cut = First;
  int64_t Low = n;
  for (Integer e = First; e <= Last && e < 32; ++e) {
    Below += Box.Hist[Axis][e];
    if (Below == n) break;
    Moment += double(Box.Hist[Axis][e]) * e / double(n);
    // Moment is the running sum of e x Hist[e] / n from First. The cut kept maximises Below / (n -
    // Below) x (m - Moment) squared. Best starts at -1, so the first e reached is always taken.
    double Value = double(Below) / double(n - Below) * ((m - Moment) * (m - Moment));
    if (Value > Best) {
      Best = Value;
      Cut = e;
      Low = Below;
    }
  }
  Lower = Box;
  Upper = Box;
  Lower.Count = Low;
  Lower.Hi[Axis] = Cut + 1;
  Upper.Count = n - Low;
  Upper.Lo[Axis] = Cut + 1;
  // If the loop broke at once, Low is still n and the upper count is 0, so there is no cut.
  if (Lower.Count == 0 || Upper.Count == 0) return false;

  // Only the lower half is counted again; the upper keeps the rest.
  for (auto& h : Lower.Hist) std::fill(std::begin(h), std::end(h), 0);
  for (Integer r = Lower.Lo[0]; r < Lower.Hi[0]; ++r)
    for (Integer g = Lower.Lo[1]; g < Lower.Hi[1]; ++g)
      for (Integer b = Lower.Lo[2]; b < Lower.Hi[2]; ++b) {
        int64_t Count = FHistogram[Cell(r, g, b)];
        if (!Count) continue;
        Lower.Hist[0][r] += Count;
        Lower.Hist[1][g] += Count;
        Lower.Hist[2][b] += Count;
        Upper.Hist[0][r] -= Count;
        Upper.Hist[1][g] -= Count;
        Upper.Hist[2][b] -= Count;
      }
  // Each half's bounds shrink to the range its histograms fill before its mean and variance are
  // recomputed.
  for (TBox* Half : {&Lower, &Upper}) {
    for (Integer a = 0; a < 3; ++a) {
      Integer k = 0;
      while (k < 32 && Half->Hist[a][k] == 0) ++k;
      Integer j = 31;
      while (j > k && Half->Hist[a][j] == 0) --j;
      Half->Lo[a] = k;
      Half->Hi[a] = j + 1;
    }
    BoxStats(*Half);
  }
  return true;
}

bool TVarianceQuantizer::SplitBox(Integer Index, Integer NewIndex) {
  TBox& Box = FBoxes[size_t(Index)];
  if (Box.Variance == 0 || Box.Count == 0) {
    Box.Variance = 0;
    return false;
  }
  TBox Lower, Upper, BestLower, BestUpper;
  double BestSum = 0;
  Integer BestAxis = -1;
  for (Integer a = 0; a < 3; ++a) {
    if (!CutBox(Box, a, Lower, Upper)) continue;
    double Sum = Lower.Variance + Upper.Variance;
    // The axis whose halves leave the least summed variance wins; the first axis that cuts at all
    // sets the starting value.
    if (BestAxis < 0 || Sum < BestSum) {
      BestSum = Sum;
      BestAxis = a;
      BestLower = Lower;
      BestUpper = Upper;
    }
  }
  if (BestAxis < 0) {
    Box.Variance = 0;
    return false;
  }
  Box = BestLower;
  FBoxes[size_t(NewIndex)] = BestUpper;
  return true;
}

TNeuralNet::TNeuralNet(TPxBitmap* Bitmap, Integer Quality, Integer NColors)
    : FBitmap(Bitmap),
      FNetSize(std::max(NColors, 1)),
      FMaxNetPos(FNetSize - 1),
      FInitRad(FNetSize / 8),
      FInitRadius(FInitRad * 64),
      FWidth(std::max(Bitmap->GetWidth(), 0)),
      FHeight(std::max(Bitmap->GetHeight(), 0)) {
  FLengthCount = int64_t(FWidth) * FHeight * 3;
  FSampleFac = SampleFactor(int64_t(FWidth) * FHeight, Quality);
  // The factor the pixel count chooses leaves a picture of a few hundred
  // thousand pixels some forty samples a neuron at 256 colours, too few to
  // settle them: flat colours came out a third of a decibel worse than a
  // common quantiser's. The automatic factor leaves each neuron at least
  // kSamplesPerNeuron samples, at a fifth more time for a 640 x 480
  // picture (the lookup of every pixel stays the larger part); pictures of
  // a few million pixels keep their factor.
  if (Quality == -1) {
    // Example: 640 x 480 at 256 colours gives an automatic factor of 29, but Enough is 307200 /
    // 30720 = 10, so 10 is used.
    const int64_t Enough = int64_t(FWidth) * FHeight / (int64_t(kSamplesPerNeuron) * FNetSize);
    FSampleFac = static_cast<Integer>(std::clamp<int64_t>(Enough, 1, FSampleFac));
  }
  SetLength(FNetwork, FNetSize);
  SetLength(FBias, FNetSize);
  SetLength(FFreq, FNetSize);
  SetLength(FRadPower, std::max(FInitRad, 1));
  for (Integer i = 0; i < FNetSize; ++i) {
    // Neurons start evenly spaced on the grey diagonal in Learn's 16-times scale, and each starts
    // with an equal share of 65536 as its frequency.
    int32_t v = static_cast<int32_t>(int64_t(i) * 4096 / FNetSize);
    FNetwork[size_t(i)] = {v, v, v, 0};
    FFreq[size_t(i)] = 65536 / FNetSize;
  }
}

Integer TNeuralNet::SampleFactor(int64_t Pixels, Integer Quality) {
  if (Quality != -1) {
    // Out-of-range qualities are clamped: a factor below 1 would divide by
    // zero or less.
    Quality = std::clamp(Quality, 0, 100);
    // Quality 100 gives 1, 50 gives 15 and 0 gives 30.
    return static_cast<Integer>(std::trunc((100 - Quality) / 100.0 * 29)) + 1;
  }
  if (Pixels < 2000) return 1;
  // The factor grows by 13 for every 148000 pixels past 2000, starting from 2 and capped at 30;
  // 150000 pixels give 15.
  double f = RoundEven(double(Pixels - 2000) * 13 / 148000 + 2);
  return static_cast<Integer>(std::clamp(f, 1.0, 30.0));
}

Integer TNeuralNet::PrimeStep(int64_t LengthCount) {
  // A returned prime does not divide three bytes a pixel times the pixel count, so it is prime to
  // the pixel count and Learn's walk visits every pixel before repeating.
  for (Integer Prime : {499, 491, 487})
    if (LengthCount % Prime != 0) return Prime;
  return 503;
}

void TNeuralNet::SetRadPower(Integer Rad, int32_t Alpha) {
  for (Integer k = 0; k < Rad; ++k)
    FRadPower[size_t(k)] = Alpha * (((Rad * Rad - k * k) * 256) / (Rad * Rad));
}

Integer TNeuralNet::Contest(int32_t B, int32_t G, int32_t R) {
  int64_t BestD = INT32_MAX, BestBiasD = INT32_MAX;
  Integer BestPos = -1, BestBiasPos = -1;
  for (Integer i = 0; i < FNetSize; ++i) {
    const TNeuron& n = FNetwork[size_t(i)];
    int64_t Dist = std::abs(n.Blue - B) + std::abs(n.Green - G) + std::abs(n.Red - R);
    if (Dist < BestD) {
      BestD = Dist;
      BestPos = i;
    }
    // The bias, shifted down by 12, is subtracted from the distance, so neurons that win seldom
    // build up bias and gain a better chance. Each frequency decays by 1/1024 and feeds the bias,
    // and the plain nearest neuron gains frequency and loses bias.
    int64_t BiasDist = Dist - (FBias[size_t(i)] >> 12);
    if (BiasDist < BestBiasD) {
      BestBiasD = BiasDist;
      BestBiasPos = i;
    }
    int32_t BetaFreq = FFreq[size_t(i)] >> 10;
    FFreq[size_t(i)] -= BetaFreq;
    FBias[size_t(i)] += int64_t(BetaFreq) * 1024;
  }
  FFreq[size_t(BestPos)] += 64;
  FBias[size_t(BestPos)] -= 65536;
  return BestBiasPos;
}

void TNeuralNet::AlterSingle(int32_t Alpha, Integer I, int32_t B, int32_t G, int32_t R) {
  TNeuron& n = FNetwork[size_t(I)];
  n.Blue -= (n.Blue - B) * Alpha / 1024;
  n.Green -= (n.Green - G) * Alpha / 1024;
  n.Red -= (n.Red - R) * Alpha / 1024;
}

void TNeuralNet::AlterNeighbours(Integer Rad, Integer I, int32_t B, int32_t G, int32_t R) {
  Integer Lo = std::max(I - Rad, -1), Hi = std::min(I + Rad, FNetSize);
  Integer j = I + 1, k = I - 1, m = 1;
  auto Move = [&](TNeuron& n, int32_t A) {
    n.Blue -= (n.Blue - B) * A / 262144;
    n.Green -= (n.Green - G) * A / 262144;
    n.Red -= (n.Red - R) * A / 262144;
  };
  while (j < Hi || k > Lo) {
    int32_t a = FRadPower[size_t(m++)];
    if (j < Hi) Move(FNetwork[size_t(j++)], a);
    if (k > Lo) Move(FNetwork[size_t(k--)], a);
  }
}

void TNeuralNet::Learn() {
  // Alpha and Radius shrink about a hundred times, once every Delta samples. A larger sample
  // factor slows Alpha's decay.
  FAlphaDec = 30 + (FSampleFac - 1) / 3;
  int64_t SamplePixels = FLengthCount / (3 * int64_t(FSampleFac));
  int64_t Delta = std::max<int64_t>(SamplePixels / 100, 1);
  int32_t Alpha = 1024;
  Integer Radius = FInitRadius;
  Integer Rad = Radius >> 6;
  if (Rad <= 1) Rad = 0;
  SetRadPower(Rad, Alpha);
  int64_t Step = PrimeStep(FLengthCount);
  int64_t Pixels = int64_t(FWidth) * FHeight, Pos = 0;
  // An empty picture gives no samples, so neither the loop nor the remainder by Pixels runs.
  for (int64_t i = 1; i <= SamplePixels; ++i) {
    const auto* Row = reinterpret_cast<const TPxRGBTriple*>(
        FBitmap->GetScanline(static_cast<Integer>(Pos / FWidth)));
    const TPxRGBTriple& p = Row[Pos % FWidth];
    int32_t b = p.Blue << 4, g = p.Green << 4, r = p.Red << 4;
    Integer j = Contest(b, g, r);
    AlterSingle(Alpha, j, b, g, r);
    if (Rad) AlterNeighbours(Rad, j, b, g, r);
    // A remainder, not one subtraction: images smaller than the step
    // would otherwise be read past their end.
    Pos = (Pos + Step) % Pixels;
    if (i % Delta == 0) {
      Alpha -= Alpha / FAlphaDec;
      Radius -= Radius / 30;
      Rad = Radius >> 6;
      if (Rad <= 1) Rad = 0;
      SetRadPower(Rad, Alpha);
    }
  }
}

void TNeuralNet::Unbias() {
  for (Integer i = 0; i < FNetSize; ++i) {
    TNeuron& n = FNetwork[size_t(i)];
    // Unbias must come before WritePalette and BuildIndex, since both expect values in 0 .. 255
    // and BuildIndex reorders the neurons.
    n.Blue >>= 4;
    n.Green >>= 4;
    n.Red >>= 4;
    n.Index = i;
  }
}

void TNeuralNet::WritePalette(TPxRGBTriple* Palette) const {
  // Search returns Index, the position set by Unbias, so this palette matches Search only when
  // written before BuildIndex sorts the network.
  for (Integer i = 0; i < FNetSize; ++i) {
    const TNeuron& n = FNetwork[size_t(i)];
    Palette[i] = TPxRGBTriple{Byte(n.Blue), Byte(n.Green), Byte(n.Red)};
  }
}

void TNeuralNet::BuildIndex() {
  Integer PreviousCol = 0, StartPos = 0;
  for (Integer i = 0; i < FNetSize; ++i) {
    // This is a selection sort by green. Each green value that is present indexes the middle of
    // its run, and absent values point at the next larger one.
    Integer SmallPos = i, SmallVal = FNetwork[size_t(i)].Green;
    for (Integer j = i + 1; j < FNetSize; ++j)
      if (FNetwork[size_t(j)].Green < SmallVal) {
        SmallPos = j;
        SmallVal = FNetwork[size_t(j)].Green;
      }
    std::swap(FNetwork[size_t(i)], FNetwork[size_t(SmallPos)]);
    if (SmallVal != PreviousCol) {
      FNetIndex[size_t(PreviousCol)] = (StartPos + i) >> 1;
      for (Integer j = PreviousCol + 1; j < SmallVal; ++j) FNetIndex[size_t(j)] = i;
      PreviousCol = SmallVal;
      StartPos = i;
    }
  }
  FNetIndex[size_t(PreviousCol)] = (StartPos + FMaxNetPos) >> 1;
  for (Integer j = PreviousCol + 1; j < 256; ++j) FNetIndex[size_t(j)] = FMaxNetPos;
}

Integer TNeuralNet::Search(Byte B, Byte G, Byte R) const {
  // 1000 is above any possible distance (at most 765), so the first neuron considered always
  // becomes the best.
  Integer BestD = 1000, Best = -1;
  Integer i = FNetIndex[G], j = i - 1;
  auto Consider = [&](const TNeuron& n, Integer Dist) {
    Dist = std::abs(Dist) + std::abs(n.Blue - B);
    if (Dist < BestD) {
      Dist += std::abs(n.Red - R);
      if (Dist < BestD) {
        BestD = Dist;
        Best = n.Index;
      }
    }
  };
  while (i < FNetSize || j >= 0) {
    if (i < FNetSize) {
      const TNeuron& n = FNetwork[size_t(i)];
      Integer Dist = n.Green - G;
      // Neurons are sorted by green, so once the green difference alone reaches the best distance,
      // nothing further in that direction can beat it.
      if (Dist >= BestD) {
        i = FNetSize;
      } else {
        ++i;
        Consider(n, Dist);
      }
    }
    if (j >= 0) {
      const TNeuron& n = FNetwork[size_t(j)];
      Integer Dist = G - n.Green;
      if (Dist >= BestD) {
        j = -1;
      } else {
        --j;
        Consider(n, Dist);
      }
    }
  }
  return Best;
}

}  // namespace imaging
