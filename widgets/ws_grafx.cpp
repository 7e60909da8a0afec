// Gradients, transparent stretched blits and painting the parent behind a
// control.
#include "widgets/ws_grafx.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/numeric.h"

namespace widgets {

namespace {

// A colour with its three channels in 16.16 fixed point. The values are
// 64-bit so that no product of a size by 65536 can overflow.
struct TFixedColor {
  int64_t R = 0, G = 0, B = 0;

  static TFixedColor Of(COLORREF c) {
    return {Shl(int64_t(GetRValue(c)), 16), Shl(int64_t(GetGValue(c)), 16),
            Shl(int64_t(GetBValue(c)), 16)};
  }
  // The step from From to To over Divisor steps, truncated toward zero.
  static TFixedColor Step(COLORREF From, COLORREF To, int64_t Divisor) {
    const TFixedColor a = Of(From), b = Of(To);
    return {Div(b.R - a.R, Divisor), Div(b.G - a.G, Divisor), Div(b.B - a.B, Divisor)};
  }
  void Add(const TFixedColor& d) { R += d.R, G += d.G, B += d.B; }
  // The integer parts, kept in the channel's range.
  TColor Color() const {
    auto Part = [](int64_t v) { return Byte(std::clamp<int64_t>(Sar(v, 16), 0, 255)); };
    return TColor(RGB(Part(R), Part(G), Part(B)));
  }
};

// The fewest positions a band covers.
Integer BandLength(Byte Bands, Integer Base) {
  if (Bands == 0) return 1;
  if (Bands <= 8) return Bands;
  return Div(Base, Integer(Bands)) + 1;
}

void FillBand(TCanvas* Canvas, TColor Color, const TRect& R) {
  Canvas->GetBrush()->SetColor(Color);
  Canvas->FillRect(R);
}

// One run of a linear kind: positions From down to To, the colour stepping
// from Start toward Target in bands. An empty run (To above From) paints
// nothing and divides by nothing.
void LinearRun(TCanvas* Canvas, bool Vertical, Integer From, Integer To, COLORREF Start,
               COLORREF Target, Integer Band) {
  const Integer Positions = From - To + 1;
  if (Positions <= 0) return;
  const TFixedColor Inc = TFixedColor::Step(Start, Target, Positions);
  TFixedColor c = TFixedColor::Of(Start);
  Integer Pos = From;
  Integer Left = Positions;
  while (Left > 0) {
    const TColor Color = c.Color();
    const Integer Bottom = Pos + 1;
    Integer k = 0;
    do {
      --Pos;
      c.Add(Inc);
      ++k;
      --Left;
    } while (Left > 0 && (k < Band || c.Color() == Color));
    const Integer Top = Pos + 1;
    FillBand(Canvas, Color, Vertical ? Rect(0, Top, 8, Bottom) : Rect(Top, 0, Bottom, 8));
  }
}

// The linear kinds paint an 8-pixel strip, then copy it across, doubling
// the filled part each time.
void Linear(TCanvas* Canvas, Integer W, Integer H, Byte Kind, COLORREF A, COLORREF B,
            Integer Band) {
  const bool Vertical = Kind == 2 || Kind == 3;
  const Integer Extent = Vertical ? H : W;
  if (Kind == 2 || Kind == 5) {
    LinearRun(Canvas, Vertical, Extent - 1, 0, B, A, Band);
  } else {
    const Integer Middle = Div(Extent, 2);
    LinearRun(Canvas, Vertical, Middle, 0, B, A, Band);
    LinearRun(Canvas, Vertical, Extent - 1, Middle + 1, A, B, Band);
  }
  HDC DC = Canvas->GetHandle();
  const Integer Across = Vertical ? W : H;
  for (Integer Filled = 8; Filled < Across; Filled *= 2) {
    const Integer n = std::min(Filled, Across - Filled);
    if (Vertical)
      BitBlt(DC, Filled, 0, n, H, DC, 0, 0, SRCCOPY);
    else
      BitBlt(DC, 0, Filled, W, n, DC, 0, 0, SRCCOPY);
  }
}

// The box kinds paint the top-left quadrant from the centre outward and
// mirror it.
void Box(TCanvas* Canvas, Integer W, Integer H, Byte Kind, COLORREF A, COLORREF B, Integer Band) {
  const Integer Cx = Shr(W - 1, 1), Cy = Shr(H - 1, 1);
  const Integer p = (Kind == 4 || Kind == 9) ? Div(W, 4) : 0;
  const Integer q = (Kind == 7 || Kind == 9) ? Div(H, 4) : 0;
  const int64_t X0 = Shl(int64_t(Cx - p), 16), Y0 = Shl(int64_t(Cy - q), 16);
  const int64_t N = std::max(Cx - p, Cy - q) + 1;
  const int64_t Dx = Div(X0, N), Dy = Div(Y0, N);
  const TFixedColor Inc = TFixedColor::Step(B, A, N);
  TFixedColor c = TFixedColor::Of(B);
  int64_t x = X0, y = Y0;
  Integer PrevTop = Cy + 1, PrevLeft = Cx + 1;
  // An axis that does not move (its core reaches the edge) is done from
  // the start; the band in which both axes are done is the last.
  auto Done = [&] { return (x < 0 || Dx == 0) && (y < 0 || Dy == 0); };
  for (;;) {
    const TColor Color = c.Color();
    Integer k = 0;
    do {
      x -= Dx;
      y -= Dy;
      c.Add(Inc);
      ++k;
    } while (!Done() && (k < Band || c.Color() == Color));
    const Integer Nx = Integer(Sar(x, 16)), Ny = Integer(Sar(y, 16));
    if (Ny != PrevTop) FillBand(Canvas, Color, Rect(Nx, Ny, Cx + 1, PrevTop));
    if (Nx != PrevLeft) FillBand(Canvas, Color, Rect(Nx, PrevTop, PrevLeft, Cy + 1));
    PrevTop = Ny;
    PrevLeft = Nx;
    if (Done()) break;
  }
  // The quadrant (columns 0 .. Cx, rows 0 .. Cy) is mirrored as it is:
  // the top half into the bottom half, then the left half into the right.
  HDC DC = Canvas->GetHandle();
  const Integer HalfW = Div(W, 2), HalfH = Div(H, 2);
  if (HalfH > 0) StretchBlt(DC, 0, H - 1, Cx + 1, -HalfH, DC, 0, 0, Cx + 1, HalfH, SRCCOPY);
  if (HalfW > 0) StretchBlt(DC, W - 1, 0, -HalfW, H, DC, 0, 0, HalfW, H, SRCCOPY);
}

// The diagonal kinds sweep quadrilaterals from the start corner to the
// diagonal, then from the diagonal to the far corner.
void Diagonal(TCanvas* Canvas, Integer W, Integer H, Byte Kind, COLORREF A, COLORREF B,
              Integer Band) {
  if (A == B) {
    FillBand(Canvas, TColor(B), Rect(0, 0, W, H));
    return;
  }
  const int64_t N = Trunc(Sqrt(double(W) * W + double(H) * H)) + 1;
  const int64_t Half = std::max<int64_t>(Div(N, int64_t(2)), 1);
  const COLORREF Start = Kind == 0 ? A : B, Target = Kind == 0 ? B : A;
  const TFixedColor Inc = TFixedColor::Step(Start, Target, N);
  TFixedColor c = TFixedColor::Of(Start);
  const Integer StartX = Kind == 0 ? 0 : W, FarX = W - StartX;  // the start side and the other
  const int64_t Dx = (Kind == 0 ? 1 : -1) * Div(Shl(int64_t(W), 16), Half);
  const int64_t Dy = Div(Shl(int64_t(H), 16), Half);
  auto Hi = [](int64_t v) { return Integer(Sar(v, 16)); };

  // Sweeps one half: Line(x, y) gives the line at a position, Close the
  // outline that ends the half.
  auto Sweep = [&](auto Line, const TPoint& CloseA, const TPoint& CloseB) {
    int64_t x = Shl(int64_t(StartX), 16), y = Shl(int64_t(H), 16);
    auto [P1, P2] = Line(Hi(x), Hi(y));
    int64_t Steps = 0;
    while (Steps < Half) {
      const TColor Color = c.Color();
      Integer k = 0;
      do {
        x += Dx;
        y -= Dy;
        c.Add(Inc);
        ++k;
        ++Steps;
      } while (Steps < Half && (k < Band || c.Color() == Color));
      auto [Q1, Q2] = Line(Hi(x), Hi(y));
      if (Q1 != P1 || Q2 != P2) {  // drawn only when the outline moved
        Canvas->GetBrush()->SetColor(Color);
        Canvas->Polygon({P1, P2, Q2, Q1});
      }
      P1 = Q1;
      P2 = Q2;
    }
    Canvas->GetBrush()->SetColor(c.Color());
    Canvas->Polygon({P1, P2, CloseB, CloseA});
  };
  // From the vertical edge at height y to the bottom edge at x.
  Sweep(
      [&](Integer x, Integer y) {
        return std::pair{Point(StartX, y), Point(x, H)};
      },
      Point(StartX, 0), Point(FarX, H));
  // From the top edge at x to the opposite vertical edge at height y.
  Sweep(
      [&](Integer x, Integer y) {
        return std::pair{Point(x, 0), Point(FarX, y)};
      },
      Point(FarX, 0), Point(FarX, 0));
}

// The controls whose parent is being painted behind them, so that a
// parent painting them again does not come back.
std::vector<TControl*>& PaintingBehind() {
  thread_local std::vector<TControl*> Controls;
  return Controls;
}

}  // namespace

void RenderGradient(TCanvas* Canvas, const TRect& R, Byte Kind, TColor ColorA, TColor ColorB,
                    Byte Bands) {
  const Integer W = R.Right - R.Left, H = R.Bottom - R.Top;
  if (W <= 0 || H <= 0) return;
  const COLORREF A = COLORREF(ColorToRGB(ColorA)), B = COLORREF(ColorToRGB(ColorB));
  TBitmap Work;
  Work.SetPixelFormat(pf24bit);
  Work.SetSize(W, H);
  TCanvas* c = Work.GetCanvas();
  c->GetPen()->SetWidth(1);
  c->GetPen()->SetStyle(psClear);
  c->GetPen()->SetMode(pmCopy);
  c->GetBrush()->SetStyle(bsSolid);
  switch (Kind) {
    case 0:
    case 1:
      Diagonal(c, W, H, Kind, A, B, BandLength(Bands, 255));
      break;
    case 2:
    case 3:
    case 5:
    case 6:
      Linear(c, W, H, Kind, A, B, BandLength(Bands, 255));
      break;
    case 4:
    case 7:
    case 8:
    case 9:
      Box(c, W, H, Kind, A, B, BandLength(Bands, 256));
      break;
    default:
      break;
  }
  Canvas->Draw(R.Left, R.Top, &Work);
}

void BlitTransparentStretched(TCanvas* Canvas, TBitmap* Bitmap, const TRect& DestRect,
                              const TRect& SourceRect, TColor TransparentColor) {
  const Integer W = DestRect.Right - DestRect.Left, H = DestRect.Bottom - DestRect.Top;
  if (W <= 0 || H <= 0 || Bitmap == nullptr) return;
  TBitmap Work;
  Work.SetPixelFormat(pf24bit);
  Work.SetSize(W, H);
  HDC WorkDC = Work.GetCanvas()->GetHandle();
  StretchBlt(WorkDC, 0, 0, W, H, Bitmap->GetCanvas()->GetHandle(), SourceRect.Left, SourceRect.Top,
             SourceRect.Right - SourceRect.Left, SourceRect.Bottom - SourceRect.Top, SRCCOPY);
  // The mask: white where the work bitmap has the transparent colour.
  TBitmap Mask;
  Mask.SetPixelFormat(pf1bit);
  Mask.SetSize(W, H);
  HDC MaskDC = Mask.GetCanvas()->GetHandle();
  const COLORREF OldBack = SetBkColor(WorkDC, COLORREF(ColorToRGB(TransparentColor)));
  BitBlt(MaskDC, 0, 0, W, H, WorkDC, 0, 0, SRCCOPY);
  SetBkColor(WorkDC, OldBack);
  Canvas->Changing();
  TransparentStretchBlt(Canvas->GetHandle(), DestRect.Left, DestRect.Top, W, H, WorkDC, 0, 0, W, H,
                        MaskDC, 0, 0);
  Canvas->Changed();
}

void PaintParentBehind(TControl* Control, HDC DC, bool InvalidateParent) {
  TWinControl* Parent = Control != nullptr ? Control->GetParent() : nullptr;
  if (Parent == nullptr) return;
  std::vector<TControl*>& Busy = PaintingBehind();
  if (std::find(Busy.begin(), Busy.end(), Control) != Busy.end()) return;
  Busy.push_back(Control);
  const int Saved = SaveDC(DC);
  try {
    POINT Origin{0, 0};
    GetViewportOrgEx(DC, &Origin);
    SetViewportOrgEx(DC, Origin.X - Control->GetLeft(), Origin.Y - Control->GetTop(), nullptr);
    IntersectClipRect(DC, 0, 0, Parent->GetClientWidth(), Parent->GetClientHeight());
    Parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
    Parent->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
  } catch (...) {
    RestoreDC(DC, Saved);
    Busy.erase(std::find(Busy.begin(), Busy.end(), Control));
    throw;
  }
  RestoreDC(DC, Saved);
  Busy.erase(std::find(Busy.begin(), Busy.end(), Control));
  if (InvalidateParent && dynamic_cast<TCustomControl*>(Parent) == nullptr &&
      dynamic_cast<TCustomForm*>(Parent) == nullptr)
    Parent->Invalidate();
}

void PaintParentBehind(TControl* Control, TCanvas* Canvas, bool InvalidateParent) {
  Canvas->Changing();
  PaintParentBehind(Control, Canvas->GetHandle(), InvalidateParent);
  // The parent's painting may have changed what is selected in the DC.
  Canvas->Refresh();
  Canvas->Changed();
}

}  // namespace widgets
