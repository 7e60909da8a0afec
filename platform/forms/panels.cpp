// TCustomPanel and TBevel: raised and lowered edges drawn in the button
// colours.
#include <algorithm>

#include "platform/forms/ext_ctrls.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/free_watch.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TCustomPanel, TCustomControl, &NewComponent<TCustomPanel>)
PLAT_IMPLEMENT_CLASS(TPanel, TCustomPanel, &NewComponent<TPanel>)
PLAT_IMPLEMENT_CLASS(TBevel, TGraphicControl, &NewComponent<TBevel>)

namespace {

// Width one-pixel frames inside Rect, each with its top and left sides in
// TopColor and its bottom and right sides in BottomColor; Rect becomes
// what is left inside them.
void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, Integer Width) {
  // Right and Bottom are exclusive edges, so they are stepped in by one to give the last pixel
  // column and row that lines are drawn on, and stepped back out after the loop. With Rect
  // {0,0,10,10} and Width 2, the frames fall on 0..9 and then 1..8, and Rect leaves as {2,2,8,8}.
  Canvas->GetPen()->SetWidth(1);
  --Rect.Bottom;
  --Rect.Right;
  // A Width of zero or less draws nothing and leaves Rect as it came in.
  for (; Width > 0; --Width) {
    Canvas->GetPen()->SetColor(TopColor);
    Canvas->Polyline({Point(Rect.Left, Rect.Bottom), Point(Rect.Left, Rect.Top),
                      Point(Rect.Right, Rect.Top)});
    Canvas->GetPen()->SetColor(BottomColor);
    // This run starts where the top-left run ended, at the top-right corner, and ends one column
    // past Left.
    Canvas->Polyline({Point(Rect.Right, Rect.Top), Point(Rect.Right, Rect.Bottom),
                      Point(Rect.Left - 1, Rect.Bottom)});
    Rect = TRect{Rect.Left + 1, Rect.Top + 1, Rect.Right - 1, Rect.Bottom - 1};
  }
  ++Rect.Bottom;
  ++Rect.Right;
}

// bvLowered puts the shadow on the top and left sides. Any other value gets the highlight there.
// Callers skip bvNone before calling.
void BevelColors(TPanelBevel Bevel, TColor& TopColor, TColor& BottomColor) {
  TopColor = Bevel == bvLowered ? clBtnShadow : clBtnHighlight;
  BottomColor = Bevel == bvLowered ? clBtnHighlight : clBtnShadow;
}

}  // namespace

// --- TCustomPanel ------------------------------------------------------------------

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  // The whole style set is replaced, not extended. csOpaque goes with the WM_ERASEBKGND handling
  // in Dispatch, and csAcceptsControls lets the panel hold children.
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption,
                   csOpaque,          csDoubleClicks, csReplicatable};
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

void TCustomPanel::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // This edge comes from the window itself and lies outside the bevels that Paint draws.
  if (FBorderStyle == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
  // Without FFullRepaint, a resize does not redraw the whole window. With it, Dispatch invalidates
  // the panel after each WM_WINDOWPOSCHANGED.
  if (!FFullRepaint) Params.WindowClass.style &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

void TCustomPanel::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  // Alignment only moves the caption, so a repaint is enough. The bevel and border setters also
  // call Realign, because they change the rect from AdjustClientRect.
  Invalidate();
}

void TCustomPanel::SetBevelInner(TPanelBevel Value) {
  if (FBevelInner == Value) return;
  FBevelInner = Value;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelOuter(TPanelBevel Value) {
  if (FBevelOuter == Value) return;
  FBevelOuter = Value;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelWidth(TBevelWidth Value) {
  if (FBevelWidth == Value) return;
  // The comparison uses the raw value, but anything below 1 is stored as 1.
  FBevelWidth = std::max<TBevelWidth>(Value, 1);
  Realign();
  Invalidate();
}

void TCustomPanel::SetBorderWidth(TBorderWidth Value) {
  if (FBorderWidth == Value) return;
  // Negative widths are stored as 0.
  FBorderWidth = std::max<TBorderWidth>(Value, 0);
  Realign();
  Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  // The border style only takes effect through CreateParams, so the window has to be rebuilt.
  RecreateWnd();
}

void TCustomPanel::AdjustClientRect(TRect& Rect) {
  inherited::AdjustClientRect(Rect);
  // The inset must equal the frames Paint draws. With BorderWidth 2 and both bevels at width 1,
  // the inset is 4 a side, so {0,0,185,41} becomes {4,4,181,37}.
  Integer Inset = FBorderWidth;
  if (FBevelOuter != bvNone) Inset += FBevelWidth;
  if (FBevelInner != bvNone) Inset += FBevelWidth;
  Rect = TRect{Rect.Left + Inset, Rect.Top + Inset, Rect.Right - Inset, Rect.Bottom - Inset};
}

void TCustomPanel::Paint() {
  TCanvas* Canvas = GetCanvas();
  TRect Rect = GetClientRect();
  TColor TopColor;
  TColor BottomColor;
  // The frames go from the outside in: outer bevel, border in the panel colour, inner bevel. Each
  // Frame3D shrinks Rect, so the next frame and the fill land inside it.
  if (FBevelOuter != bvNone) {
    BevelColors(FBevelOuter, TopColor, BottomColor);
    Frame3D(Canvas, Rect, TopColor, BottomColor, FBevelWidth);
  }
  Frame3D(Canvas, Rect, FColor, FColor, FBorderWidth);
  if (FBevelInner != bvNone) {
    BevelColors(FBevelInner, TopColor, BottomColor);
    Frame3D(Canvas, Rect, TopColor, BottomColor, FBevelWidth);
  }
  Canvas->GetBrush()->SetColor(FColor);
  Canvas->GetBrush()->SetStyle(bsSolid);
  // The fill happens even when there is no caption.
  Canvas->FillRect(Rect);
  const std::string Caption = GetCaption();
  if (Caption.empty()) return;
  Canvas->GetBrush()->SetStyle(bsClear);
  Canvas->SetFont(FFont);
  // The height of "W" stands for one line. With Rect.Top 4, Rect.Bottom 37 and a height of 13, the
  // band becomes 14..27.
  const Integer FontHeight = Canvas->TextHeight("W");
  Rect.Top = (Rect.Bottom + Rect.Top - FontHeight) / 2;
  Rect.Bottom = Rect.Top + FontHeight;
  // taLeftJustify adds neither flag, so the text keeps DrawText's default left alignment.
  UINT Flags = DT_EXPANDTABS | DT_VCENTER;
  if (FAlignment == taCenter) Flags |= DT_CENTER;
  if (FAlignment == taRightJustify) Flags |= DT_RIGHT;
  HDC DC = Canvas->GetHandle();
  // Transparent mode draws the text over the fill without a background box.
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, COLORREF(ColorToRGB(FFont->GetColor())));
  DrawText(DC, Caption.c_str(), -1, &Rect, Flags);
}

void TCustomPanel::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // Returning 1 reports the background as erased.
    case WM_ERASEBKGND:
      // Paint covers the whole client area.
      Message.Result = 1;
      return;
    // Caption, colour and font all change what Paint draws, so the inherited handling is followed
    // by a repaint.
    case CM_TEXTCHANGED:
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
      inherited::Dispatch(Message);
      Invalidate();
      return;
    case WM_WINDOWPOSCHANGED:
      // OnResize, run by the new size, may free the panel.
      if (Survives(this, [&] { inherited::Dispatch(Message); }) && FFullRepaint) Invalidate();
      return;
    default:
      break;
  }
  inherited::Dispatch(Message);
}

// --- TBevel ----------------------------------------------------------------------------

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
  // csReplicatable is added to the inherited style set rather than replacing it.
  FControlStyle.Include(csReplicatable);
  SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape Value) {
  if (FShape == Value) return;
  FShape = Value;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Invalidate();
}

void TBevel::Paint() {
  TCanvas* Canvas = GetCanvas();
  Canvas->GetPen()->SetWidth(1);
  // bsLowered puts the shadow first (top and left). Any other style reverses the colours.
  TColor Color1 = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor Color2 = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
  // Both lambdas capture Color1 and Color2 by reference, so the bsFrame case can swap colours
  // between calls.
  auto BevelRect = [&](const TRect& R) {
    Canvas->GetPen()->SetColor(Color1);
    Canvas->Polyline({Point(R.Left, R.Bottom), Point(R.Left, R.Top), Point(R.Right, R.Top)});
    Canvas->GetPen()->SetColor(Color2);
    Canvas->Polyline({Point(R.Right, R.Top), Point(R.Right, R.Bottom), Point(R.Left, R.Bottom)});
  };
  auto BevelLine = [&](TColor C, Integer X1, Integer Y1, Integer X2, Integer Y2) {
    Canvas->GetPen()->SetColor(C);
    Canvas->MoveTo(X1, Y1);
    Canvas->LineTo(X2, Y2);
  };
  const Integer W = FWidth;
  const Integer H = FHeight;
  switch (FShape) {
    case bsBox:
      // The coordinates are inclusive, so W - 1 and H - 1 are the last column and row.
      BevelRect(TRect{0, 0, W - 1, H - 1});
      break;
    case bsFrame: {
      // Two boxes one pixel apart, the inner one in the opposite colours.
      const TColor Temp = Color1;
      Color1 = Color2;
      BevelRect(TRect{1, 1, W - 1, H - 1});
      Color1 = Temp;
      Color2 = Temp;
      BevelRect(TRect{0, 0, W - 2, H - 2});
      break;
    }
    case bsTopLine:
      // Each line shape is two adjacent one-pixel lines, Color1 first. The lines run to W or H,
      // the full width or height.
      BevelLine(Color1, 0, 0, W, 0);
      BevelLine(Color2, 0, 1, W, 1);
      break;
    case bsBottomLine:
      BevelLine(Color1, 0, H - 2, W, H - 2);
      BevelLine(Color2, 0, H - 1, W, H - 1);
      break;
    case bsLeftLine:
      BevelLine(Color1, 0, 0, 0, H);
      BevelLine(Color2, 1, 0, 1, H);
      break;
    case bsRightLine:
      BevelLine(Color1, W - 2, 0, W - 2, H);
      BevelLine(Color2, W - 1, 0, W - 1, H);
      break;
    // A spacer only takes up room and draws nothing.
    case bsSpacer:
      break;
  }
}

}  // namespace plat
