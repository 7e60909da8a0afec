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
  WidenAt = FirstWiden;
  ClearAt = ClearAfter;
  CodesSinceClear = 0;
  LongestRun = 0;
  TGIFEncoder::Restart();
  CodeWidth = StartWidth;
}

void TRLEEncoder::EmitCode(Integer Code) {
  JustCleared = false;
  PutCode(Code);
  ++CodesSinceClear;
  // The decoder adds one entry per code after the first; its width grows
  // when its next entry reaches 2^width.
  if (CodesSinceClear >= WidenAt) {
    ++CodeWidth;
    WidenAt += 1 << (CodeWidth - 1);
  }
  if (CodesSinceClear >= ClearAt) Restart();
}

void TRLEEncoder::ResetClearAt() {
  ClearAt = ClearAfter;
  if (CodesSinceClear >= ClearAt) Restart();
}

void TRLEEncoder::EmitFreshRun(int64_t Count) {
  MaxClearAt();
  TableValue = RunPixel;
  Integer n = 1;
  while (Count > 0) {
    if (n == 1) {
      LongestRun = 1;
      EmitCode(RunPixel);
      --Count;
    } else if (Count >= n) {
      LongestRun = n;
      EmitCode(FirstFree + n - 2);
      Count -= n;
    } else {
      // The last, shorter piece; the table still gains the next run.
      ++LongestRun;
      EmitCode(Count == 1 ? RunPixel : FirstFree + static_cast<Integer>(Count) - 2);
      break;
    }
    n = CodesSinceClear == 0 ? 1 : n + 1;
  }
  ResetClearAt();
}

void TRLEEncoder::EmitRunOrRestart(int64_t Count) {
  if (1 + RunCost(Count, PeriodCodes) < Count) {
    Restart();
    EmitFreshRun(Count);
  } else {
    for (int64_t i = 0; i < Count; ++i) EmitCode(RunPixel);
  }
}

void TRLEEncoder::EmitTableRun(int64_t Count) {
  int64_t Reps = Count / LongestRun;
  int64_t Left = Count % LongestRun;
  int64_t Extra = Left > 0 ? 1 : 0;
  if (CodesSinceClear + Reps + Extra > PeriodCodes) {
    // The period ends inside this run: what does not fit starts afresh.
    Reps = PeriodCodes - CodesSinceClear;
    Left = Count - Reps * LongestRun;
    Extra = 1 + RunCost(Left, PeriodCodes);
  }
  if (1 + RunCost(Count, PeriodCodes) < Reps + Extra) {
    Restart();
    EmitFreshRun(Count);
    return;
  }
  MaxClearAt();
  for (int64_t i = 0; i < Reps; ++i) EmitCode(FirstFree + LongestRun - 2);
  if (Left > 0) {
    if (JustCleared)
      EmitFreshRun(Left);
    else if (Left == 1)
      EmitCode(RunPixel);
    else
      EmitCode(FirstFree + static_cast<Integer>(Left) - 2);
  }
  ResetClearAt();
}

void TRLEEncoder::EmitRun(int64_t Count) {
  if (Count == 1)
    EmitCode(RunPixel);
  else if (JustCleared)
    EmitFreshRun(Count);
  else if (LongestRun < 2 || TableValue != RunPixel)
    EmitRunOrRestart(Count);
  else
    EmitTableRun(Count);
}

void TRLEEncoder::EncodePixels() {
  PeriodCodes = GIFCodeMax - FirstFree;
  FirstWiden = ClearCode - 1;
  ClearAfter = MinCodeSize <= 3 ? 9 : ClearCode - 2;
  Restart();
  RunPixel = -1;
  int64_t Count = 0;
  ForEachPixel([&](Byte C) {
    if (C >= ColorLimit) RaiseInvalidColor();
    if (C == RunPixel) {
      ++Count;
      return;
    }
    if (Count > 0) EmitRun(Count);
    RunPixel = C;
    Count = 1;
  });
  EmitRun(Count);
}

}  // namespace gif
