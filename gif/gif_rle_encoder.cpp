// The run encoder. After a clear the decoder's table is empty; emitting a
// pixel, then the first free code, then the next, ... makes the decoder
// enter runs of 2, 3, ... pixels of that value, each code being one longer
// than the last. Later runs of the same value are spent from that table;
// other runs go out pixel by pixel unless a clear and a fresh table are
// cheaper.
#include "gif/gif_codecs.h"

namespace gif {

int64_t TRLEEncoder::IntSqrt(int64_t X) {
  if (X < 2) return X;
  int64_t R = 1;
  for (int64_t V = X; V > 0; V /= 4) R *= 2;
  for (;;) {
    const int64_t W = (X / R + R) / 2;
    if (W == R || W == R + 1) return R;
    R = W;
  }
}

Integer TRLEEncoder::RunCost(int64_t Count, Integer N) {
  // Runs of 1..N pixels cost N codes for N(N + 1) / 2 pixels; the rest takes
  // the n codes of the shortest full staircase n(n + 1) / 2 >= Count.
  int64_t Cost = 0;
  const int64_t P = int64_t{N} * (N + 1) / 2;
  if (P > 0) {
    Cost = Count / P * N;
    Count %= P;
  }
  if (Count > 0) {
    int64_t n = IntSqrt(Count);
    while (n * (n + 1) >= 2 * Count) --n;
    while (n * (n + 1) < 2 * Count) ++n;
    Cost += n;
  }
  return static_cast<Integer>(Cost);
}

void TRLEEncoder::Restart() {
  FWidenAt = FIrstWiden;
  FClearAt = FClearAfter;
  FCodesSinceClear = 0;
  FLongestRun = 0;
  TGIFEncoder::Restart();
  FCodeWidth = FStartWidth;
}

void TRLEEncoder::EmitCode(Integer Code) {
  FJustCleared = false;
  PutCode(Code);
  ++FCodesSinceClear;
  // The decoder adds one entry per code after the first; its width grows
  // when its next entry reaches 2^width.
  if (FCodesSinceClear >= FWidenAt) {
    ++FCodeWidth;
    FWidenAt += 1 << (FCodeWidth - 1);
  }
  if (FCodesSinceClear >= FClearAt) Restart();
}

void TRLEEncoder::ResetClearAt() {
  FClearAt = FClearAfter;
  if (FCodesSinceClear >= FClearAt) Restart();
}

void TRLEEncoder::EmitFreshRun(int64_t Count) {
  MaxClearAt();
  FTableValue = FRunPixel;
  Integer n = 1;
  while (Count > 0) {
    if (n == 1) {
      FLongestRun = 1;
      EmitCode(FRunPixel);
      --Count;
    } else if (Count >= n) {
      FLongestRun = n;
      EmitCode(FIrstFree + n - 2);
      Count -= n;
    } else {
      // The last, shorter piece; the table still gains the next run.
      ++FLongestRun;
      EmitCode(Count == 1 ? FRunPixel : FIrstFree + static_cast<Integer>(Count) - 2);
      break;
    }
    n = FCodesSinceClear == 0 ? 1 : n + 1;
  }
  ResetClearAt();
}

void TRLEEncoder::EmitRunOrRestart(int64_t Count) {
  if (1 + RunCost(Count, FPeriodCodes) < Count) {
    Restart();
    EmitFreshRun(Count);
  } else {
    for (int64_t i = 0; i < Count; ++i) EmitCode(FRunPixel);
  }
}

void TRLEEncoder::EmitTableRun(int64_t Count) {
  int64_t Reps = Count / FLongestRun;
  int64_t Left = Count % FLongestRun;
  int64_t Extra = Left > 0 ? 1 : 0;
  if (FCodesSinceClear + Reps + Extra > FPeriodCodes) {
    // The period ends inside this run: what does not fit starts afresh.
    Reps = FPeriodCodes - FCodesSinceClear;
    Left = Count - Reps * FLongestRun;
    Extra = 1 + RunCost(Left, FPeriodCodes);
  }
  if (1 + RunCost(Count, FPeriodCodes) < Reps + Extra) {
    Restart();
    EmitFreshRun(Count);
    return;
  }
  MaxClearAt();
  for (int64_t i = 0; i < Reps; ++i) EmitCode(FIrstFree + FLongestRun - 2);
  if (Left > 0) {
    if (FJustCleared)
      EmitFreshRun(Left);
    else if (Left == 1)
      EmitCode(FRunPixel);
    else
      EmitCode(FIrstFree + static_cast<Integer>(Left) - 2);
  }
  ResetClearAt();
}

void TRLEEncoder::EmitRun(int64_t Count) {
  if (Count == 1)
    EmitCode(FRunPixel);
  else if (FJustCleared)
    EmitFreshRun(Count);
  else if (FLongestRun < 2 || FTableValue != FRunPixel)
    EmitRunOrRestart(Count);
  else
    EmitTableRun(Count);
}

void TRLEEncoder::EncodePixels() {
  FPeriodCodes = GIFCodeMax - FIrstFree;
  FIrstWiden = FClearCode - 1;
  FClearAfter = FMinCodeSize <= 3 ? 9 : FClearCode - 2;
  Restart();
  FRunPixel = -1;
  int64_t Count = 0;
  ForEachPixel([&](Byte C) {
    if (C >= FColorLimit) RaiseInvalidColor();
    if (C == FRunPixel) {
      ++Count;
      return;
    }
    if (Count > 0) EmitRun(Count);
    FRunPixel = C;
    Count = 1;
  });
  EmitRun(Count);
}

}  // namespace gif
