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

  TBox& first = FBoxes[0];
  for (Integer y = 0; y < h && w > 0; ++y) {
    const auto* row = reinterpret_cast<const TPxRGBTriple*>(Bitmap->GetScanline(y));
    for (Integer x = 0; x < w; ++x) {
      Integer r = row[x].Red >> 3, g = row[x].Green >> 3, b = row[x].Blue >> 3;
      ++first.Hist[0][r];
      ++first.Hist[1][g];
      ++first.Hist[2][b];
      ++FHistogram[Cell(r, g, b)];
    }
  }

  // Split while a box with some variance is left.
  for (Integer a = 0; a < 3; ++a) first.Hi[a] = 32;
  first.Count = FPixelCount;
  BoxStats(first);
  Integer i = 1;
  while (i < FMaxColors) {
    Integer c = -1;
    double best = 0;
    for (Integer k = 0; k < i; ++k)
      if (FBoxes[size_t(k)].Variance > best) {
        best = FBoxes[size_t(k)].Variance;
        c = k;
      }
    if (c < 0) break;
    if (SplitBox(c, i)) ++i;
  }
  FBoxCount = i;

  for (Integer k = 0; k < FBoxCount; ++k) {
    const TBox& box = FBoxes[size_t(k)];
    if (k < NColors)
      Palette[k] = TPxRGBTriple{static_cast<Byte>(Integer(RoundEven(box.Mean[2])) << 3),
                                static_cast<Byte>(Integer(RoundEven(box.Mean[1])) << 3),
                                static_cast<Byte>(Integer(RoundEven(box.Mean[0])) << 3)};
    for (Integer r = box.Lo[0]; r < box.Hi[0]; ++r)
      for (Integer g = box.Lo[1]; g < box.Hi[1]; ++g)
        for (Integer b = box.Lo[2]; b < box.Hi[2]; ++b) FInverseTable[Cell(r, g, b)] = Byte(k);
  }
}

void TVarianceQuantizer::BoxStats(TBox& Box) const {
  Box.Variance = 0;
  if (Box.Count == 0) return;
  for (Integer a = 0; a < 3; ++a) {
    int64_t sum = 0, sumSq = 0;
    for (Integer k = Box.Lo[a]; k < Box.Hi[a]; ++k) {
      sum += k * Box.Hist[a][k];
      sumSq += int64_t(k) * k * Box.Hist[a][k];
    }
    Box.Mean[a] = double(sum) / double(Box.Count);
    Box.Variance += double(sumSq) - Box.Mean[a] * Box.Mean[a] * double(Box.Count);
  }
  // Shares of the whole image's error compare across boxes.
  Box.Variance /= double(FPixelCount);
}

bool TVarianceQuantizer::CutBox(const TBox& Box, Integer Axis, TBox& Lower, TBox& Upper) const {
  Integer lo = Box.Lo[Axis], hi = Box.Hi[Axis];
  if (hi == lo + 1) return false;
  int64_t n = Box.Count;
  double m = Box.Mean[Axis];
  Integer first = Integer(RoundEven((lo + m) * 0.5)), last = Integer(RoundEven((m + hi) * 0.5));
  int64_t below = 0;
  for (Integer k = lo; k < first; ++k) below += Box.Hist[Axis][k];
  double moment = 0, best = -1;
  Integer cut = first;
  int64_t low = n;
  for (Integer e = first; e <= last && e < 32; ++e) {
    below += Box.Hist[Axis][e];
    if (below == n) break;
    moment += double(Box.Hist[Axis][e]) * e / double(n);
    double value = double(below) / double(n - below) * ((m - moment) * (m - moment));
    if (value > best) {
      best = value;
      cut = e;
      low = below;
    }
  }
  Lower = Box;
  Upper = Box;
  Lower.Count = low;
  Lower.Hi[Axis] = cut + 1;
  Upper.Count = n - low;
  Upper.Lo[Axis] = cut + 1;
  if (Lower.Count == 0 || Upper.Count == 0) return false;

  // Only the lower half is counted again; the upper keeps the rest.
  for (auto& h : Lower.Hist) std::fill(std::begin(h), std::end(h), 0);
  for (Integer r = Lower.Lo[0]; r < Lower.Hi[0]; ++r)
    for (Integer g = Lower.Lo[1]; g < Lower.Hi[1]; ++g)
      for (Integer b = Lower.Lo[2]; b < Lower.Hi[2]; ++b) {
        int64_t count = FHistogram[Cell(r, g, b)];
        if (!count) continue;
        Lower.Hist[0][r] += count;
        Lower.Hist[1][g] += count;
        Lower.Hist[2][b] += count;
        Upper.Hist[0][r] -= count;
        Upper.Hist[1][g] -= count;
        Upper.Hist[2][b] -= count;
      }
  for (TBox* half : {&Lower, &Upper}) {
    for (Integer a = 0; a < 3; ++a) {
      Integer k = 0;
      while (k < 32 && half->Hist[a][k] == 0) ++k;
      Integer j = 31;
      while (j > k && half->Hist[a][j] == 0) --j;
      half->Lo[a] = k;
      half->Hi[a] = j + 1;
    }
    BoxStats(*half);
  }
  return true;
}

bool TVarianceQuantizer::SplitBox(Integer Index, Integer NewIndex) {
  TBox& box = FBoxes[size_t(Index)];
  if (box.Variance == 0 || box.Count == 0) {
    box.Variance = 0;
    return false;
  }
  TBox lower, upper, bestLower, bestUpper;
  double bestSum = 0;
  Integer bestAxis = -1;
  for (Integer a = 0; a < 3; ++a) {
    if (!CutBox(box, a, lower, upper)) continue;
    double sum = lower.Variance + upper.Variance;
    if (bestAxis < 0 || sum < bestSum) {
      bestSum = sum;
      bestAxis = a;
      bestLower = lower;
      bestUpper = upper;
    }
  }
  if (bestAxis < 0) {
    box.Variance = 0;
    return false;
  }
  box = bestLower;
  FBoxes[size_t(NewIndex)] = bestUpper;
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
  SetLength(FNetwork, FNetSize);
  SetLength(FBias, FNetSize);
  SetLength(FFreq, FNetSize);
  SetLength(FRadPower, std::max(FInitRad, 1));
  for (Integer i = 0; i < FNetSize; ++i) {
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
    return static_cast<Integer>(std::trunc((100 - Quality) / 100.0 * 29)) + 1;
  }
  if (Pixels < 2000) return 1;
  double f = RoundEven(double(Pixels - 2000) * 13 / 148000 + 2);
  return static_cast<Integer>(std::clamp(f, 1.0, 30.0));
}

Integer TNeuralNet::PrimeStep(int64_t LengthCount) {
  for (Integer prime : {499, 491, 487})
    if (LengthCount % prime != 0) return prime;
  return 503;
}

void TNeuralNet::SetRadPower(Integer Rad, int32_t Alpha) {
  for (Integer k = 0; k < Rad; ++k)
    FRadPower[size_t(k)] = Alpha * (((Rad * Rad - k * k) * 256) / (Rad * Rad));
}

Integer TNeuralNet::Contest(int32_t B, int32_t G, int32_t R) {
  int64_t bestD = INT32_MAX, bestBiasD = INT32_MAX;
  Integer bestPos = -1, bestBiasPos = -1;
  for (Integer i = 0; i < FNetSize; ++i) {
    const TNeuron& n = FNetwork[size_t(i)];
    int64_t dist = std::abs(n.Blue - B) + std::abs(n.Green - G) + std::abs(n.Red - R);
    if (dist < bestD) {
      bestD = dist;
      bestPos = i;
    }
    int64_t biasDist = dist - (FBias[size_t(i)] >> 12);
    if (biasDist < bestBiasD) {
      bestBiasD = biasDist;
      bestBiasPos = i;
    }
    int32_t betaFreq = FFreq[size_t(i)] >> 10;
    FFreq[size_t(i)] -= betaFreq;
    FBias[size_t(i)] += int64_t(betaFreq) * 1024;
  }
  FFreq[size_t(bestPos)] += 64;
  FBias[size_t(bestPos)] -= 65536;
  return bestBiasPos;
}

void TNeuralNet::AlterSingle(int32_t Alpha, Integer I, int32_t B, int32_t G, int32_t R) {
  TNeuron& n = FNetwork[size_t(I)];
  n.Blue -= (n.Blue - B) * Alpha / 1024;
  n.Green -= (n.Green - G) * Alpha / 1024;
  n.Red -= (n.Red - R) * Alpha / 1024;
}

void TNeuralNet::AlterNeighbours(Integer Rad, Integer I, int32_t B, int32_t G, int32_t R) {
  Integer lo = std::max(I - Rad, -1), hi = std::min(I + Rad, FNetSize);
  Integer j = I + 1, k = I - 1, m = 1;
  auto move = [&](TNeuron& n, int32_t A) {
    n.Blue -= (n.Blue - B) * A / 262144;
    n.Green -= (n.Green - G) * A / 262144;
    n.Red -= (n.Red - R) * A / 262144;
  };
  while (j < hi || k > lo) {
    int32_t a = FRadPower[size_t(m++)];
    if (j < hi) move(FNetwork[size_t(j++)], a);
    if (k > lo) move(FNetwork[size_t(k--)], a);
  }
}

void TNeuralNet::Learn() {
  FAlphaDec = 30 + (FSampleFac - 1) / 3;
  int64_t samplePixels = FLengthCount / (3 * int64_t(FSampleFac));
  int64_t delta = std::max<int64_t>(samplePixels / 100, 1);
  int32_t alpha = 1024;
  Integer radius = FInitRadius;
  Integer rad = radius >> 6;
  if (rad <= 1) rad = 0;
  SetRadPower(rad, alpha);
  int64_t step = PrimeStep(FLengthCount);
  int64_t pixels = int64_t(FWidth) * FHeight, pos = 0;
  for (int64_t i = 1; i <= samplePixels; ++i) {
    const auto* row = reinterpret_cast<const TPxRGBTriple*>(
        FBitmap->GetScanline(static_cast<Integer>(pos / FWidth)));
    const TPxRGBTriple& p = row[pos % FWidth];
    int32_t b = p.Blue << 4, g = p.Green << 4, r = p.Red << 4;
    Integer j = Contest(b, g, r);
    AlterSingle(alpha, j, b, g, r);
    if (rad) AlterNeighbours(rad, j, b, g, r);
    // A remainder, not one subtraction: images smaller than the step
    // would otherwise be read past their end.
    pos = (pos + step) % pixels;
    if (i % delta == 0) {
      alpha -= alpha / FAlphaDec;
      radius -= radius / 30;
      rad = radius >> 6;
      if (rad <= 1) rad = 0;
      SetRadPower(rad, alpha);
    }
  }
}

void TNeuralNet::Unbias() {
  for (Integer i = 0; i < FNetSize; ++i) {
    TNeuron& n = FNetwork[size_t(i)];
    n.Blue >>= 4;
    n.Green >>= 4;
    n.Red >>= 4;
    n.Index = i;
  }
}

void TNeuralNet::WritePalette(TPxRGBTriple* Palette) const {
  for (Integer i = 0; i < FNetSize; ++i) {
    const TNeuron& n = FNetwork[size_t(i)];
    Palette[i] = TPxRGBTriple{Byte(n.Blue), Byte(n.Green), Byte(n.Red)};
  }
}

void TNeuralNet::BuildIndex() {
  Integer previousCol = 0, startPos = 0;
  for (Integer i = 0; i < FNetSize; ++i) {
    Integer smallPos = i, smallVal = FNetwork[size_t(i)].Green;
    for (Integer j = i + 1; j < FNetSize; ++j)
      if (FNetwork[size_t(j)].Green < smallVal) {
        smallPos = j;
        smallVal = FNetwork[size_t(j)].Green;
      }
    std::swap(FNetwork[size_t(i)], FNetwork[size_t(smallPos)]);
    if (smallVal != previousCol) {
      FNetIndex[size_t(previousCol)] = (startPos + i) >> 1;
      for (Integer j = previousCol + 1; j < smallVal; ++j) FNetIndex[size_t(j)] = i;
      previousCol = smallVal;
      startPos = i;
    }
  }
  FNetIndex[size_t(previousCol)] = (startPos + FMaxNetPos) >> 1;
  for (Integer j = previousCol + 1; j < 256; ++j) FNetIndex[size_t(j)] = FMaxNetPos;
}

Integer TNeuralNet::Search(Byte B, Byte G, Byte R) const {
  Integer bestD = 1000, best = -1;
  Integer i = FNetIndex[G], j = i - 1;
  auto consider = [&](const TNeuron& n, Integer Dist) {
    Dist = std::abs(Dist) + std::abs(n.Blue - B);
    if (Dist < bestD) {
      Dist += std::abs(n.Red - R);
      if (Dist < bestD) {
        bestD = Dist;
        best = n.Index;
      }
    }
  };
  while (i < FNetSize || j >= 0) {
    if (i < FNetSize) {
      const TNeuron& n = FNetwork[size_t(i)];
      Integer dist = n.Green - G;
      if (dist >= bestD) {
        i = FNetSize;
      } else {
        ++i;
        consider(n, dist);
      }
    }
    if (j >= 0) {
      const TNeuron& n = FNetwork[size_t(j)];
      Integer dist = G - n.Green;
      if (dist >= bestD) {
        j = -1;
      } else {
        --j;
        consider(n, dist);
      }
    }
  }
  return best;
}

}  // namespace imaging
