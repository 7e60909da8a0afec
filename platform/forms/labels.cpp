// TCustomLabel: a caption drawn on its parent with DrawText, sized to its
// text while AutoSize is set.
#include "platform/forms/control_canvas.h"
#include "platform/forms/std_ctrls.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"

namespace plat {

// Draws a caption on its own area with GDI DrawText, filling the background first unless
// transparent, and while AutoSize is on resizes itself to the measured text. Paint and
// AdjustBounds both go through DoDrawText: Paint to draw, and for a non-top layout to measure
// first; AdjustBounds to measure with DT_CALCRECT on a memory device context. Setters that change
// the text's extent call AdjustBounds before repainting, and AdjustBounds waits while loading
// until Loaded runs it once. A focus control is tracked through free notifications so that an
// accelerator key can hand focus to it.
PLAT_IMPLEMENT_CLASS(TCustomLabel, TGraphicControl, &NewComponent<TCustomLabel>)
PLAT_IMPLEMENT_CLASS(TLabel, TCustomLabel, &NewComponent<TLabel>)

namespace {

// Any alignment other than right or centre draws left-justified.
UINT AlignmentFlags(TAlignment Alignment) {
  switch (Alignment) {
    case taRightJustify: return DT_RIGHT;
    case taCenter: return DT_CENTER;
    default: return DT_LEFT;
  }
}

}  // namespace

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  // A label starts opaque; SetTransparent keeps transparency only as the absence of this flag.
  FControlStyle.Include(csOpaque);
  FControlStyle.Include(csReplicatable);
  FAutoSize = true;
  // These are only the starting bounds: AutoSize is already on, and the first AdjustBounds (from
  // Loaded or a text or font change) refits them to the text.
  SetBounds(0, 0, 65, 17);
}

void TCustomLabel::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout Value) {
  if (FLayout == Value) return;
  FLayout = Value;
  Invalidate();
}

// Wrapping changes the measured height, so the bounds are refitted before the repaint.
void TCustomLabel::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  AdjustBounds();
  Invalidate();
}

// Hiding the accelerator mark shows a literal '&', which widens the text, so the bounds are
// refitted.
void TCustomLabel::SetShowAccelChar(bool Value) {
  if (FShowAccelChar == Value) return;
  FShowAccelChar = Value;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetTransparent(bool Value) {
  if (GetTransparent() == Value) return;
  if (Value)
    FControlStyle.Exclude(csOpaque);
  else
    FControlStyle.Include(csOpaque);
  Invalidate();
}

// The free notification moves from the old control to the new one, so Notification can drop the
// pointer when that control is freed.
void TCustomLabel::SetFocusControl(TWinControl* Value) {
  if (FFocusControl == Value) return;
  if (FFocusControl != nullptr) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = Value;
  if (Value != nullptr) Value->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

// Compared before the base setter stores the value; turning AutoSize on refits the bounds at once.
void TCustomLabel::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  inherited::SetAutoSize(Value);
  AdjustBounds();
}

void TCustomLabel::Loaded() {
  inherited::Loaded();
  AdjustBounds();
}

// With DT_CALCRECT in Flags, DrawText draws nothing and shrinks or grows Rect's right and bottom
// to the text; AdjustBounds and Paint's layout step rely on that.
void TCustomLabel::DoDrawText(TRect& Rect, UINT Flags) {
  std::string Text = GetLabelText();
  // An empty caption (or a lone accelerator mark) still measures one line.
  if ((Flags & DT_CALCRECT) != 0 && (Text.empty() || (FShowAccelChar && Text == "&")))
    Text += ' ';
  // Without this flag DrawText hides '&' and underlines the next character.
  if (!FShowAccelChar) Flags |= DT_NOPREFIX;
  TCanvas* Canvas = GetCanvas();
  Canvas->SetFont(FFont);
  HDC DC = Canvas->GetHandle();
  // Only the glyphs are drawn; the background is Paint's fill or, when transparent, whatever lies
  // beneath.
  SetBkMode(DC, TRANSPARENT);
  // Never taken while measuring, so a disabled label measures the same as an enabled one.
  if (!GetEnabled() && (Flags & DT_CALCRECT) == 0) {
    // Disabled text: a highlight under a shadow, one pixel apart.
    TRect Shifted{Rect.Left + 1, Rect.Top + 1, Rect.Right + 1, Rect.Bottom + 1};
    SetTextColor(DC, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawText(DC, Text.c_str(), -1, &Shifted, Flags);
    SetTextColor(DC, GetSysColor(COLOR_BTNSHADOW));
    DrawText(DC, Text.c_str(), -1, &Rect, Flags);
    return;
  }
  SetTextColor(DC, COLORREF(ColorToRGB(FFont->GetColor())));
  DrawText(DC, Text.c_str(), -1, &Rect, Flags);
}

void TCustomLabel::Paint() {
  TCanvas* Canvas = GetCanvas();
  if (!GetTransparent()) {
    Canvas->GetBrush()->SetColor(FColor);
    Canvas->GetBrush()->SetStyle(bsSolid);
    Canvas->FillRect(GetClientRect());
  }
  Canvas->GetBrush()->SetStyle(bsClear);
  TRect Rect = GetClientRect();
  // Example: WordWrap off, taCenter gives DT_EXPANDTABS | DT_CENTER.
  const UINT Flags = DT_EXPANDTABS | (FWordWrap ? DT_WORDBREAK : 0) | AlignmentFlags(FAlignment);
  if (FLayout != tlTop) {
    TRect Calc = Rect;
    DoDrawText(Calc, Flags | DT_CALCRECT);
    // Example: client height 17, measured text height 13: Free is 4, so tlBottom moves the top
    // down 4 and tlCenter down 2.
    const Integer Free = Rect.Height() - Calc.Height();
    Rect.Top += FLayout == tlBottom ? Free : Free / 2;
  }
  DoDrawText(Rect, Flags);
}

void TCustomLabel::AdjustBounds() {
  // Nothing is measured while loading or with AutoSize off; Loaded calls this again once loading
  // ends.
  if (GetComponentState().Contains(csLoading) || !FAutoSize) return;
  TRect Rect = GetClientRect();
  // Measured on a device context of its own: the label may have no parent
  // window yet.
  HDC DC = CreateCompatibleDC(nullptr);
  TCanvas* Canvas = GetCanvas();
  Canvas->SetHandle(DC);
  try {
    DoDrawText(Rect, DT_EXPANDTABS | DT_CALCRECT | (FWordWrap ? DT_WORDBREAK : 0));
  } catch (...) {
    Canvas->SetHandle(nullptr);
    DeleteDC(DC);
    throw;
  }
  Canvas->SetHandle(nullptr);
  DeleteDC(DC);
  // A right-justified label keeps its right edge: at left 10 and width 65, a text 40 wide gives X
  // = 10 + 65 - 40 = 35, so the edge stays at 75.
  Integer X = FLeft;
  if (FAlignment == taRightJustify) X += FWidth - Rect.Right;
  SetBounds(X, FTop, Rect.Right, Rect.Bottom);
}

void TCustomLabel::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // Result 1 marks the accelerator as taken; any other case goes on to the base handler.
    case CM_DIALOGCHAR:
      if (FFocusControl != nullptr && GetEnabled() && FShowAccelChar &&
          IsAccel(Word(Message.WParam), GetCaption()) && FFocusControl->CanFocus()) {
        FFocusControl->SetFocus();
        Message.Result = 1;
        return;
      }
      break;
    // Handled here alone: the text change repaints and refits without reaching the base handler.
    case CM_TEXTCHANGED:
      Invalidate();
      AdjustBounds();
      return;
    // The base handler takes the new font first, so the refit measures with it.
    case CM_FONTCHANGED:
      inherited::Dispatch(Message);
      AdjustBounds();
      return;
    default:
      break;
  }
  inherited::Dispatch(Message);
}

}  // namespace plat
