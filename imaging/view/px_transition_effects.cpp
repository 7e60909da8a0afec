/*
 * Plays an animated change from one picture to another on a TPxView by drawing each frame into a
 * 24-bit work bitmap and copying it onto the view. Run paints the source and the target onto
 * client-sized bitmaps filled with the view's background, caches their row addresses, primes the
 * work bitmap with the source, takes the view's paint lock and starts the timer. On each tick,
 * Step turns the elapsed time into a progress in 1/1024, RenderAt draws the chosen effect at that
 * progress and BitBlt shows it. Once the duration has passed, the target is drawn and Stop
 * releases the lock and shrinks the bitmaps. The wipe, slide-in and random effects draw over what
 * the work bitmap already holds, so they depend on frames arriving in rising order.
 */
#include "imaging/view/px_transition_effects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/core/px_view.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/graphics/graphics_types.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/numeric.h"

namespace imaging {

PLAT_IMPLEMENT_CLASS(TPxTransitionEffects, TObject, nullptr)

namespace {

// Idle bitmaps are kept at 1 x 1 in 24-bit format; Run resizes them and Stop shrinks them back.
std::unique_ptr<TBitmap> SmallBitmap() {
  auto Bitmap = std::make_unique<TBitmap>();
  Bitmap->SetPixelFormat(pf24bit);
  Bitmap->SetSize(1, 1);
  return Bitmap;
}

// A value to the nearest integer, halves to even.
Integer RoundHalfEven(double Value) { return Integer(std::nearbyint(Value)); }

// Row(s) of W pixels, 3 bytes each.
void CopyPixels(Byte* To, const Byte* From, Integer Count) {
  // memmove tolerates overlapping ranges; a zero or negative count, which clipped widths can give,
  // copies nothing.
  if (Count > 0) std::memmove(To, From, size_t(Count) * 3);
}

}  // namespace

TPxTransitionEffects::TPxTransitionEffects(TPxView* View)
    : FView(View), FSource(SmallBitmap()), FTarget(SmallBitmap()), FWork(SmallBitmap()) {
  // The timer has the view as its owner but is deleted by the destructor; its handler captures
  // this. Interval 1 lets steps come as fast as the timer delivers them.
  FTimer = new TTimer(View);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(1);
  FTimer->SetOnTimer([this](TObject* Sender) { Step(Sender); });
}

TPxTransitionEffects::~TPxTransitionEffects() { delete FTimer; }

void TPxTransitionEffects::Run(TBitmap* Source, TBitmap* Target, TPxTransitionType Kind,
                               Integer Duration) {
  // Stopping first keeps one paint lock per run: Stop releases the previous run's lock before
  // BeginPaintLock below takes a new one.
  Stop();
  FWidth = std::max(1, FView->GetClientWidth());
  FHeight = std::max(1, FView->GetClientHeight());
  TColor Background = ColorToRGB(FView->GetBackground());
  for (auto [Into, From] : {std::pair{FSource.get(), Source}, std::pair{FTarget.get(), Target}}) {
    Into->SetPixelFormat(pf24bit);
    Into->SetSize(FWidth, FHeight);
    TCanvas* Canvas = Into->GetCanvas();
    Canvas->GetBrush()->SetStyle(bsSolid);
    Canvas->GetBrush()->SetColor(Background);
    Canvas->FillRect(TRect{0, 0, FWidth, FHeight});
    // Pictures are drawn at the top left without scaling; a null or empty one leaves the plain
    // background, and areas a smaller picture doesn't cover keep it.
    if (From && From->GetWidth() > 0 && From->GetHeight() > 0) Canvas->Draw(0, 0, From);
  }
  FWork->SetPixelFormat(pf24bit);
  FWork->SetSize(FWidth, FHeight);
  // Row addresses are read only after the resizes, since SetSize can move the pixel memory.
  BuildRowTables();
  // The work bitmap starts as the source, which the additive effects build on.
  for (Integer y = 0; y < FHeight; ++y) CopyPixels(FWorkRows[size_t(y)], FSourceRows[size_t(y)], FWidth);
  FKind = Kind;
  // No duration may divide by zero.
  FDuration = std::max(1, Duration);
  FProgress = 0;
  FPreviousAmount = 0;
  FStepCount = 0;
  FStartTick = GetTickCount();
  FView->BeginPaintLock();
  FRunning = true;
  FTimer->SetEnabled(true);
}

void TPxTransitionEffects::BuildRowTables() {
  auto Rows = [this](TBitmap* Bitmap, std::vector<Byte*>& Table) {
    Table.resize(size_t(FHeight));
    for (Integer y = 0; y < FHeight; ++y) Table[size_t(y)] = static_cast<Byte*>(Bitmap->GetScanLine(y));
  };
  Rows(FSource.get(), FSourceRows);
  Rows(FTarget.get(), FTargetRows);
  Rows(FWork.get(), FWorkRows);
}

void TPxTransitionEffects::Stop() {
  // A running transition ends whatever its kind, or its timer would run on.
  if (!FRunning) return;
  FTimer->SetEnabled(false);
  FRunning = false;
  for (TBitmap* Bitmap : {FWork.get(), FSource.get(), FTarget.get()}) Bitmap->SetSize(1, 1);
  FSourceRows.clear();
  FTargetRows.clear();
  FWorkRows.clear();
  FWidth = FHeight = 1;
  FView->EndPaintLockQuiet();
  if (FUpdateAfter) FView->Update();
}

void TPxTransitionEffects::Step(TObject* Sender) {
  if (!FRunning) return;
  ++FStepCount;
  // Unsigned subtraction keeps the elapsed time right even when the tick count wraps between the
  // start and now.
  DWORD Elapsed = GetTickCount() - FStartTick;
  bool Done = Elapsed >= DWORD(FDuration);
  // The last step shows where the transition ends.
  RenderAt(Done ? 1024 : FProgress);
  if (FView->HandleAllocated())
    BitBlt(FView->GetCanvas()->GetHandle(), 0, 0, FWidth, FHeight, FWork->GetCanvas()->GetHandle(),
           0, 0, SRCCOPY);
  if (Done) {
    Stop();
    return;
  }
  // Progress is taken after drawing, so each tick draws the progress the previous tick measured,
  // and the first tick draws 0. Example: Duration 500 with 250 ms elapsed gives 250 / 500 * 1024 =
  // 512; the min caps the result at 1024.
  FProgress = std::min<Integer>(1024, Integer(double(Elapsed) / FDuration * 1024));
}

void TPxTransitionEffects::CopyRect(Byte* const* From, Integer X, Integer Y, Integer W,
                                    Integer H) {
  // Clipped to the bitmaps: boxes and windows may reach past an edge.
  Integer X0 = std::max(0, X), Y0 = std::max(0, Y);
  // Example: X=-3 and W=8 on a 100-pixel-wide bitmap clip to columns 0..4 (X0=0, X1=5); a box
  // lying wholly outside gives X1 <= X0 and copies nothing.
  Integer X1 = std::min(FWidth, X + W), Y1 = std::min(FHeight, Y + H);
  for (Integer y = Y0; y < Y1; ++y)
    CopyPixels(FWorkRows[size_t(y)] + X0 * 3, From[y] + X0 * 3, X1 - X0);
}

void TPxTransitionEffects::StretchInto(TBitmap* From, Integer X, Integer Y, Integer W, Integer H) {
  if (W <= 0 || H <= 0) return;
  HDC Dest = FWork->GetCanvas()->GetHandle();
  // COLORONCOLOR drops rows and columns instead of blending them; the whole FWidth x FHeight
  // picture is scaled into the W x H box at X, Y.
  SetStretchBltMode(Dest, COLORONCOLOR);
  StretchBlt(Dest, X, Y, W, H, From->GetCanvas()->GetHandle(), 0, 0, FWidth, FHeight, SRCCOPY);
  // Drawing through the canvas may have moved the pixels.
  BuildRowTables();
}

void TPxTransitionEffects::RedLine(bool Vertical, Integer At) {
  if (Vertical) {
    // Bytes are stored in blue, green, red order, so 0, 0, 255 is pure red. A line at or past an
    // edge, such as At == FWidth at the end of a wipe, is skipped.
    if (At < 0 || At >= FWidth) return;
    for (Integer y = 0; y < FHeight; ++y) {
      Byte* P = FWorkRows[size_t(y)] + At * 3;
      P[0] = 0, P[1] = 0, P[2] = 255;
    }
  } else {
    if (At < 0 || At >= FHeight) return;
    Byte* P = FWorkRows[size_t(At)];
    for (Integer x = 0; x < FWidth; ++x, P += 3) P[0] = 0, P[1] = 0, P[2] = 255;
  }
}

void TPxTransitionEffects::RenderAt(Integer Progress) {
  if (!FRunning) return;
  const Integer W = FWidth, H = FHeight;
  Byte* const* S = FSourceRows.data();
  Byte* const* T = FTargetRows.data();
  Byte* const* O = FWorkRows.data();
  // P is the target's share and Q the source's share, both in 1/1024, and they always add up to
  // 1024.
  const Integer P = std::clamp(Progress, 0, 1024);
  const Integer Q = 1024 - P;
  // Every effect ends on the target, the random ones included.
  if (P >= 1024) {
    for (Integer y = 0; y < H; ++y) CopyPixels(O[y], T[y], W);
    return;
  }
  auto SourceAtStart = [&] {
    if (P == 0)
      for (Integer y = 0; y < H; ++y) CopyPixels(O[y], S[y], W);
  };
  TColor Bg = ColorToRGB(FView->GetBackground());
  // TColor holds red in its low byte; the bytes are reordered to the bitmap's blue, green, red
  // layout, so BgPixel[i % 3] matches byte i of a row.
  const Byte BgPixel[3] = {Byte((Bg >> 16) & 0xFF), Byte((Bg >> 8) & 0xFF), Byte(Bg & 0xFF)};
  // Per channel, 10-bit fixed point: (A * Wa + B * Wb) shr 10.
  auto Blend = [&](const Byte* const* A, Integer Wa, const Byte* const* B, Integer Wb,
                   bool AIsBackground) {
    // Every caller passes weights that add up to 1024, so the shift rescales the sum. Example:
    // A=200, Wa=768, B=100, Wb=256 gives (153600 + 25600) >> 10 = 175. With AIsBackground set, A
    // is ignored and the background colour is used instead.
    for (Integer y = 0; y < H; ++y) {
      Byte* Out = O[y];
      const Byte* Bs = B[y];
      for (Integer i = 0; i < W * 3; ++i) {
        Integer Av = AIsBackground ? BgPixel[i % 3] : A[y][i];
        Out[i] = Byte((Av * Wa + Bs[i] * Wb) >> 10);
      }
    }
  };
  // FadeOut mixes the background in with weight Pp over the source; FadeIn does the reverse over
  // the target.
  auto FadeOut = [&](Integer Pp) { Blend(nullptr, Pp, S, 1024 - Pp, true); };
  auto FadeIn = [&](Integer Pp) { Blend(nullptr, 1024 - Pp, T, Pp, true); };
  // Shifts the target by (Dx, Dy) and copies only the part that lands on the bitmap; the rest
  // keeps earlier frames. Example: W=100 and Dx=-30 copy target columns 30..99 into columns 0..69.
  auto SlideTarget = [&](Integer Dx, Integer Dy) {
    SourceAtStart();
    Integer X0 = std::max(0, Dx), Y0 = std::max(0, Dy);
    Integer X1 = std::min(W, W + Dx), Y1 = std::min(H, H + Dy);
    for (Integer y = Y0; y < Y1; ++y) CopyPixels(O[y] + X0 * 3, T[y - Dy] + (X0 - Dx) * 3, X1 - X0);
  };
  // Builds a box centred on the middle whose size is Amount/1024 of the bitmap: Amount 512 with
  // W=200 gives X=50 and Cw=100.
  auto CentredRect = [&](Integer Amount, Integer& X, Integer& Y, Integer& Cw, Integer& Ch) {
    X = W / 2 - ((Amount * (W / 2)) >> 10);
    Y = H / 2 - ((Amount * (H / 2)) >> 10);
    Cw = (Amount * W) >> 10;
    Ch = (Amount * H) >> 10;
  };
  switch (FKind) {
    case pxttNone:
      // With no effect, the very first tick already shows the target.
      for (Integer y = 0; y < H; ++y) CopyPixels(O[y], T[y], W);
      break;
    case pxttCrossDissolve: Blend(S, Q, T, P, false); break;
    case pxttFadeOut: FadeOut(P); break;
    case pxttFadeIn: FadeIn(P); break;
    case pxttFadeOutIn:
      // Each half runs at double speed: P=256 fades out by 512, and P=768 fades in by 512.
      if (P < 512)
        FadeOut(2 * P);
      else
        FadeIn(2 * P - 1024);
      break;
    case pxttLeftRight1:
    case pxttLeftRight2: {
      SourceAtStart();
      Integer X = (P * W) >> 10;
      CopyRect(T, 0, 0, X, H);
      // No line at the start: the source shows alone.
      if (FKind == pxttLeftRight2 && P > 0) RedLine(true, X);
      break;
    }
    case pxttRightLeft1:
    case pxttRightLeft2: {
      SourceAtStart();
      // Example: W=100 and P=768 (Q=256) put the left edge of the revealed band at round(25.0)=25
      // and make it round(75.0)=75 wide.
      Integer X = RoundHalfEven(W * Q / 1024.0);
      CopyRect(T, X, 0, RoundHalfEven(P * W / 1024.0), H);
      if (FKind == pxttRightLeft2) RedLine(true, X);
      break;
    }
    case pxttUpDown1:
    case pxttUpDown2: {
      SourceAtStart();
      Integer Y = RoundHalfEven(P * H / 1024.0);
      CopyRect(T, 0, 0, W, Y);
      if (FKind == pxttUpDown2 && P > 0) RedLine(false, Y);
      break;
    }
    case pxttDownUp1:
    case pxttDownUp2: {
      SourceAtStart();
      Integer Y = RoundHalfEven(H * Q / 1024.0);
      CopyRect(T, 0, Y, W, RoundHalfEven(P * H / 1024.0));
      if (FKind == pxttDownUp2) RedLine(false, Y);
      break;
    }
    // The target starts Q/1024 of the picture's size away toward the named corner and slides in as
    // Q falls to 0.
    case pxttFromUpLeft: SlideTarget(-((Q * W) >> 10), -((Q * H) >> 10)); break;
    case pxttFromUpRight: SlideTarget((Q * W) >> 10, -((Q * H) >> 10)); break;
    case pxttFromBottomLeft: SlideTarget(-((Q * W) >> 10), (Q * H) >> 10); break;
    case pxttFromBottomRight: SlideTarget((Q * W) >> 10, (Q * H) >> 10); break;
    case pxttMoveLeftRight1:
    case pxttMoveLeftRight2: {
      // The source is pushed right by C columns; Move1 fills the left with the target's rightmost
      // C columns and Move2 with its leftmost C columns.
      Integer C = (P * W) >> 10;
      for (Integer y = 0; y < H; ++y) {
        const Byte* Lead = FKind == pxttMoveLeftRight1 ? T[y] + (W - C) * 3 : T[y];
        CopyPixels(O[y] + C * 3, S[y], W - C);
        CopyPixels(O[y], Lead, C);
      }
      break;
    }
    case pxttMoveRightLeft1:
    case pxttMoveRightLeft2: {
      // Here C shrinks as progress grows: the target pushes in from the right, and the source's
      // rightmost (Move1) or leftmost (Move2) C columns fill the left.
      Integer C = (Q * W) >> 10;
      for (Integer y = 0; y < H; ++y) {
        const Byte* Lead = FKind == pxttMoveRightLeft1 ? S[y] + (W - C) * 3 : S[y];
        CopyPixels(O[y] + C * 3, T[y], W - C);
        CopyPixels(O[y], Lead, C);
      }
      break;
    }
    case pxttMoveUpDown1:
    case pxttMoveUpDown2: {
      // The top C rows come from the target (its bottom rows for Move1, its top rows for Move2);
      // the source below them is shifted down by C.
      Integer C = (P * H) >> 10;
      for (Integer r = 0; r < H; ++r) {
        const Byte* Row = r < C ? (FKind == pxttMoveUpDown1 ? T[H - C + r] : T[r]) : S[r - C];
        CopyPixels(O[r], Row, W);
      }
      break;
    }
    case pxttMoveDownUp1:
    case pxttMoveDownUp2: {
      Integer C = (Q * H) >> 10;
      for (Integer r = 0; r < H; ++r) {
        const Byte* Row = r < C ? S[H - C + r] : (FKind == pxttMoveDownUp1 ? T[r - C] : T[r]);
        CopyPixels(O[r], Row, W);
      }
      break;
    }
    case pxttRandomPoints: {
      if (P == 0) {
        SourceAtStart();
        break;
      }
      // Amount grows with the square of P: P=512 and W=100 give 512 * 100 * (512 / 180) / 1024 ≈
      // 142. Each row copies only the increase since the last step, and points may repeat, so only
      // the final 1024 step is sure to show the whole target.
      Integer Amount = RoundHalfEven(P * W * (P / 180.0) / 1024);
      Integer N = Amount - FPreviousAmount;
      FPreviousAmount = Amount;
      for (Integer y = 0; y < H; ++y)
        for (Integer k = 0; k < N; ++k) {
          Integer X = Random(W);
          CopyPixels(O[y] + X * 3, T[y] + X * 3, 1);
        }
      break;
    }
    case pxttRandomBoxes: {
      if (P == 0) {
        SourceAtStart();
        break;
      }
      Integer Amount = RoundHalfEven(P * double((W * H) / 64) * (P / 180.0) / 1024);
      Integer N = Amount - FPreviousAmount;
      FPreviousAmount = Amount;
      for (Integer k = 0; k < N; ++k) {
        // Masking with ~7 snaps each box to the 8-pixel grid; (W * H) / 64 is the number of 8 x 8
        // cells.
        Integer X = Random(W) & ~7;
        Integer Y = Random(H) & ~7;
        CopyRect(T, X, Y, 8, 8);
      }
      break;
    }
    case pxttCenter1: {
      SourceAtStart();
      Integer X, Y, Cw, Ch;
      CentredRect(P, X, Y, Cw, Ch);
      CopyRect(T, X, Y, Cw, Ch);
      break;
    }
    case pxttCenter2: {
      // Center2 and CenterZoom2 start from the full target and shrink a box of the source in the
      // middle as Q falls.
      for (Integer y = 0; y < H; ++y) CopyPixels(O[y], T[y], W);
      Integer X, Y, Cw, Ch;
      CentredRect(Q, X, Y, Cw, Ch);
      CopyRect(S, X, Y, Cw, Ch);
      break;
    }
    case pxttCenterZoom1: {
      SourceAtStart();
      Integer X, Y, Cw, Ch;
      CentredRect(P, X, Y, Cw, Ch);
      StretchInto(FTarget.get(), X, Y, Cw, Ch);
      break;
    }
    case pxttCenterZoom2: {
      for (Integer y = 0; y < H; ++y) CopyPixels(O[y], T[y], W);
      Integer X, Y, Cw, Ch;
      CentredRect(Q, X, Y, Cw, Ch);
      StretchInto(FSource.get(), X, Y, Cw, Ch);
      break;
    }
  }
}

}  // namespace imaging
