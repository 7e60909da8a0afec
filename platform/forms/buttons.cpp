// Glyph buttons: the shared glyph and layout, the owner-drawn TBitBtn and
// the windowless TSpeedButton.
#include "platform/forms/buttons.h"

#include <algorithm>
#include <cstring>

#include "platform/controls/button.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/free_watch.h"
#include "platform/rtl/published.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TBitBtn, TButton, &NewComponent<TBitBtn>)
PLAT_IMPLEMENT_CLASS(TSpeedButton, TGraphicControl, &NewComponent<TSpeedButton>)

namespace {

// The stock kinds: caption, modal result, and the symbol of their glyph
// (a "Marlett" character, or a plain one when Marlett is false).
struct TKindInfo {
  const char* Caption;
  TModalResult Result;
  char Symbol;
  bool Marlett;
  // Color is the symbol's colour in the first glyph cell.
  TColor Color;
};
// Indexed by TBitBtnKind value, so the rows must follow the enum's order, bkCustom first.
const TKindInfo KindInfo[] = {
    {"", mrNone, 0, false, clBlack},         // bkCustom
    {"OK", mrOk, 'a', true, clGreen},        // bkOK: a check mark
    {"Cancel", mrCancel, 'r', true, clRed},  // bkCancel: a cross
    {"&Help", mrNone, '?', false, clNavy},   // bkHelp
    {"&Yes", mrYes, 'a', true, clGreen},     // bkYes
    {"&No", mrNo, 'r', true, clRed},         // bkNo
    {"&Close", mrNone, '4', true, clNavy},   // bkClose: an arrow out
    {"Abort", mrAbort, 'r', true, clMaroon}, // bkAbort
    {"&Retry", mrRetry, '3', true, clGreen}, // bkRetry: an arrow back
    {"&Ignore", mrIgnore, '6', true, clOlive},  // bkIgnore
    {"&All", mrAll, 'a', true, clNavy},      // bkAll
};
// Each cell is 18 pixels square, and a stock glyph holds two cells, 36 by 18.
constexpr Integer kKindGlyphSize = 18;
// The transparent colour of the stock glyphs.
constexpr TColor kKindGlyphKey = clFuchsia;

// The glyph of a stock kind: the symbol in its colour, then in grey for the
// disabled button.
void MakeKindGlyph(TBitBtnKind Kind, TBitmap& Glyph) {
  // Indexed by Kind; SetKind calls this only for kinds other than bkCustom.
  const TKindInfo& Info = KindInfo[Kind];
  Glyph.SetSize(kKindGlyphSize * 2, kKindGlyphSize);
  TCanvas* Canvas = Glyph.GetCanvas();
  // The whole bitmap is filled with the key colour first. This also makes the bottom-left pixel
  // the key that DrawGlyph's emboss reads.
  Canvas->GetBrush()->SetColor(kKindGlyphKey);
  Canvas->GetBrush()->SetStyle(bsSolid);
  Canvas->FillRect(Rect(0, 0, kKindGlyphSize * 2, kKindGlyphSize));
  Canvas->GetBrush()->SetStyle(bsClear);
  // Otherwise the canvas keeps its current font name.
  if (Info.Marlett) Canvas->GetFont()->SetName("Marlett");
  // A negative height asks GDI for a 14-pixel character height.
  Canvas->GetFont()->SetHeight(-14);
  Canvas->GetFont()->SetStyle(TFontStyles{fsBold});
  const std::string Text(1, Info.Symbol);
  // The symbol is drawn once per cell: in the kind's colour in the first cell, in grey in the
  // second.
  for (int Cell = 0; Cell < 2; ++Cell) {
    Canvas->GetFont()->SetColor(Cell == 0 ? Info.Color : clGray);
    TRect R = Rect(Cell * kKindGlyphSize, 0, (Cell + 1) * kKindGlyphSize, kKindGlyphSize);
    HDC DC = Canvas->GetHandle();
    // Transparent, so the key fill stays around the symbol.
    SetBkMode(DC, TRANSPARENT);
    DrawText(DC, Text.c_str(), 1, &R, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

UINT TextFlags() { return DT_CENTER | DT_VCENTER | DT_SINGLELINE; }

}  // namespace

// --- TButtonGlyph ------------------------------------------------------------------

TButtonGlyph::TButtonGlyph() {
  // The glyph owns its bitmap, and each change of the bitmap reaches OnChange through
  // GlyphChanged.
  FGlyph = new TBitmap();
  FGlyph->OnChange = TNotifyEvent(this, &TButtonGlyph::GlyphChanged);
}

TButtonGlyph::~TButtonGlyph() {
  // Detached first, so deleting the bitmap cannot call back into GlyphChanged.
  FGlyph->OnChange = {};
  delete FGlyph;
}

void TButtonGlyph::GlyphChanged(TObject* Sender) {
  if (OnChange) OnChange(Sender);
}

void TButtonGlyph::SetGlyph(TBitmap* Value) {
  // The bitmap is copied from Value rather than shared.
  FGlyph->Assign(Value);
  const Integer W = FGlyph->GetWidth();
  const Integer H = FGlyph->GetHeight();
  // The cell count is taken from the shape only when the width is exactly one to four heights. For
  // example, 64 by 16 gives 4 and 48 by 16 gives 3; 40 by 16, or an empty bitmap, leaves
  // FNumGlyphs as it was.
  if (H > 0 && W % H == 0 && W / H >= 1 && W / H <= 4) FNumGlyphs = W / H;
  GlyphChanged(nullptr);
}

void TButtonGlyph::SetNumGlyphs(TNumGlyphs Value) {
  // For example, 0 becomes 1 and 7 becomes 4.
  Value = std::clamp<TNumGlyphs>(Value, 1, 4);
  if (Value == FNumGlyphs) return;
  FNumGlyphs = Value;
  GlyphChanged(nullptr);
}

void TButtonGlyph::DrawGlyph(TCanvas* Canvas, const TPoint& Pos, TButtonState State) {
  // The cell width; an empty bitmap gives 0 and draws nothing.
  const Integer W = FGlyph->GetWidth() / FNumGlyphs;
  const Integer H = FGlyph->GetHeight();
  if (W <= 0 || H <= 0) return;
  // The state's value is the index of its cell in the strip.
  Integer Index = State;
  // A state without a picture of its own: the stay-down state looks down,
  // then everything looks up (a disabled one embossed).
  if (Index == bsExclusive && Index >= FNumGlyphs) Index = bsDown;
  // Emboss is decided from the cell count before Index falls back below.
  const bool Emboss = State == bsDisabled && FNumGlyphs <= bsDisabled;
  if (Index >= FNumGlyphs) Index = bsUp;
  // The chosen cell is copied into a bitmap of its own so it can be drawn transparently.
  TBitmap Cell;
  Cell.SetSize(W, H);
  Cell.GetCanvas()->CopyRect(Rect(0, 0, W, H), FGlyph->GetCanvas(),
                             Rect(Index * W, 0, (Index + 1) * W, H));
  if (!Emboss) {
    Cell.SetTransparent(true);
    Canvas->Draw(Pos.X, Pos.Y, &Cell);
    return;
  }
  // Embossed: the picture's shape in the highlight, under it in the shadow.
  TCanvas* Source = Cell.GetCanvas();
  // The bottom-left pixel is taken as the key; every pixel of another colour counts as picture.
  const TColor Key = Source->GetPixel(0, H - 1);
  // The highlight is drawn first, one pixel down and right, then the shadow at the picture's own
  // place over it. Each pass reads every pixel of the cell.
  for (int Pass = 0; Pass < 2; ++Pass) {
    const TColor Color = ColorToRGB(Pass == 0 ? clBtnHighlight : clBtnShadow);
    const Integer Shift = Pass == 0 ? 1 : 0;
    for (Integer y = 0; y < H; ++y)
      for (Integer x = 0; x < W; ++x)
        if (Source->GetPixel(x, y) != Key) Canvas->SetPixel(Pos.X + x + Shift, Pos.Y + y + Shift, Color);
  }
}

TRect TButtonGlyph::Draw(TCanvas* Canvas, const TRect& Client, const TPoint& Offset,
                         const std::string& Caption, TButtonLayout Layout, Integer Margin,
                         Integer Spacing, TButtonState State) {
  HDC DC = Canvas->GetHandle();
  // Sizes of the parts.
  TRect TextBounds{0, 0, Client.Width(), 0};
  if (!Caption.empty())
    DrawText(DC, Caption.c_str(), -1, &TextBounds, DT_CALCRECT | DT_SINGLELINE);
  else
    TextBounds = TRect{0, 0, 0, 0};
  const TPoint TextSize{TextBounds.Width(), TextBounds.Height()};
  TPoint GlyphSize{0, 0};
  // An empty glyph takes no room.
  if (!FGlyph->GetEmpty()) GlyphSize = Point(FGlyph->GetWidth() / FNumGlyphs, FGlyph->GetHeight());
  const TPoint ClientSize{Client.Width(), Client.Height()};
  const bool Horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
  TPoint GlyphPos{0, 0};
  TPoint TextPos{0, 0};
  // Across the layout the parts are centred.
  if (Horizontal) {
    // Centring across, rounding up: a 22-high client and a 16-high glyph give 3.
    GlyphPos.Y = (ClientSize.Y - GlyphSize.Y + 1) / 2;
    TextPos.Y = (ClientSize.Y - TextSize.Y + 1) / 2;
  } else {
    GlyphPos.X = (ClientSize.X - GlyphSize.X + 1) / 2;
    TextPos.X = (ClientSize.X - TextSize.X + 1) / 2;
  }
  // Along it: margin, glyph, spacing, text.
  const Integer Room = Horizontal ? ClientSize.X : ClientSize.Y;
  const Integer GlyphLen = Horizontal ? GlyphSize.X : GlyphSize.Y;
  const Integer TextLen = Horizontal ? TextSize.X : TextSize.Y;
  // With only one part there is no gap between parts.
  if (TextLen == 0 || GlyphLen == 0) Spacing = 0;
  // -1 means automatic. With Room 100, glyph 16 and text 40: both automatic gives margin and
  // spacing of 14; an automatic margin with spacing 4 gives 20, centring the pair; margin 2 with
  // automatic spacing gives 21, centring the text in what is left.
  if (Margin == -1) {
    if (Spacing == -1) {
      Margin = (Room - (GlyphLen + TextLen)) / 3;
      Spacing = Margin;
    } else {
      Margin = (Room - (GlyphLen + Spacing + TextLen) + 1) / 2;
    }
  } else if (Spacing == -1) {
    Spacing = (Room - (Margin + GlyphLen) - TextLen) / 2;
  }
  Integer GlyphAt = 0;
  Integer TextAt = 0;
  // Right and bottom layouts mirror left and top from the far edge, with the text before the
  // glyph.
  switch (Layout) {
    case blGlyphLeft:
    case blGlyphTop:
      GlyphAt = Margin;
      TextAt = GlyphAt + GlyphLen + Spacing;
      break;
    case blGlyphRight:
    case blGlyphBottom:
      GlyphAt = Room - Margin - GlyphLen;
      TextAt = GlyphAt - Spacing - TextLen;
      break;
  }
  (Horizontal ? GlyphPos.X : GlyphPos.Y) = GlyphAt;
  (Horizontal ? TextPos.X : TextPos.Y) = TextAt;
  // A pressed button passes an Offset of (1, 1), which shifts the glyph and the text together.
  const TPoint Origin{Client.Left + Offset.X, Client.Top + Offset.Y};
  DrawGlyph(Canvas, Point(GlyphPos.X + Origin.X, GlyphPos.Y + Origin.Y), State);
  TRect TextRect = Bounds(TextPos.X + Origin.X, TextPos.Y + Origin.Y, TextSize.X, TextSize.Y);
  // With no caption, a zero-size rectangle at the text position is returned.
  if (Caption.empty()) return TextRect;
  DC = Canvas->GetHandle();
  SetBkMode(DC, TRANSPARENT);
  // Disabled text is drawn twice: a highlight copy one pixel down and right, then the shadow
  // colour at its own place.
  if (State == bsDisabled) {
    TRect Shifted{TextRect.Left + 1, TextRect.Top + 1, TextRect.Right + 1, TextRect.Bottom + 1};
    SetTextColor(DC, GetSysColor(COLOR_BTNHIGHLIGHT));
    DrawText(DC, Caption.c_str(), -1, &Shifted, TextFlags());
    SetTextColor(DC, GetSysColor(COLOR_BTNSHADOW));
  } else {
    // Enabled text takes the canvas font's colour.
    SetTextColor(DC, COLORREF(ColorToRGB(Canvas->GetFont()->GetColor())));
  }
  DrawText(DC, Caption.c_str(), -1, &TextRect, TextFlags());
  return TextRect;
}

// --- TBitBtn ---------------------------------------------------------------------------

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner) {
  // A quick second press is a press again, as on a plain button.
  FControlStyle.Exclude(csDoubleClicks);
  // The canvas has no DC of its own; DrawItem lends it each item's DC.
  FCanvas = new TCanvas();
  FButtonGlyph.OnChange = TNotifyEvent(this, &TBitBtn::GlyphChanged);
}

TBitBtn::~TBitBtn() {
  FButtonGlyph.OnChange = {};
  delete FCanvas;
}

void TBitBtn::GlyphChanged(TObject* Sender) {
  // FSettingKind is true while SetKind installs the stock glyph, so FKindGlyph stays set only for
  // that glyph; any other glyph change clears it.
  if (!FSettingKind) FKindGlyph = false;
  Invalidate();
}

void TBitBtn::SetGlyph(TBitmap* Value) { FButtonGlyph.SetGlyph(Value); }

void TBitBtn::SetNumGlyphs(TNumGlyphs Value) { FButtonGlyph.SetNumGlyphs(Value); }

void TBitBtn::SetKind(TBitBtnKind Value) {
  if (Value == FKind) return;
  // bkCustom keeps the current caption, glyph, Default, Cancel and modal result; only FKind
  // changes.
  if (Value != bkCustom) {
    const TKindInfo& Info = KindInfo[Value];
    // Each stock kind resets both flags: Default for OK and Yes, Cancel for Cancel and No.
    SetDefault(Value == bkOK || Value == bkYes);
    SetCancel(Value == bkCancel || Value == bkNo);
    // A caption read before the kind stays.
    if (!GetComponentState().Contains(csLoading) || GetCaption().empty())
      SetCaption(Info.Caption);
    SetModalResult(Info.Result);
    TBitmap Glyph;
    MakeKindGlyph(Value, Glyph);
    // The stock glyph is 36 by 18, so SetGlyph already infers 2 cells; SetNumGlyphs(2) then
    // changes nothing unless the count was forced.
    FSettingKind = true;
    FButtonGlyph.SetGlyph(&Glyph);
    FButtonGlyph.SetNumGlyphs(2);
    FSettingKind = false;
    FKindGlyph = true;
  }
  FKind = Value;
  Invalidate();
}

void TBitBtn::SetLayout(TButtonLayout Value) {
  if (FLayout == Value) return;
  FLayout = Value;
  Invalidate();
}

void TBitBtn::SetMargin(Integer Value) {
  // Values below -1 are ignored; -1 is automatic for Draw.
  if (FMargin == Value || Value < -1) return;
  FMargin = Value;
  Invalidate();
}

void TBitBtn::SetSpacing(Integer Value) {
  // Any value is taken; -1 is automatic.
  if (FSpacing == Value) return;
  FSpacing = Value;
  Invalidate();
}

void TBitBtn::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // Owner-drawn, so the face is drawn by DrawItem on CN_DRAWITEM.
  Params.Style = (Params.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
}

void TBitBtn::SetButtonStyle(bool ADefault) {
  // The window stays owner-drawn; the default look is drawn here.
  if (ADefault == FActive) return;
  // FActive records the default look for DrawItem.
  FActive = ADefault;
  Invalidate();
}

void TBitBtn::Click() {
  // A Close button closes its parent form in place of the normal click; with no parent form it
  // clicks as usual.
  if (FKind == bkClose) {
    if (TCustomForm* Form = GetParentForm(this)) {
      Form->Close();
      return;
    }
  }
  inherited::Click();
}

void TBitBtn::DrawItem(const DRAWITEMSTRUCT& Item) {
  TRect R = GetClientRect();
  const bool IsDown = (Item.itemState & ODS_SELECTED) != 0;
  const bool HasFocus = (Item.itemState & ODS_FOCUS) != 0;
  const bool Disabled = (Item.itemState & ODS_DISABLED) != 0;
  // The item's DC is borrowed and handed back on both paths, so FCanvas never keeps it after
  // drawing.
  FCanvas->SetHandle(Item.hDC);
  try {
    FCanvas->SetFont(FFont);
    // The default button's extra frame.
    if (FActive || HasFocus) {
      FCanvas->GetPen()->SetColor(clWindowFrame);
      FCanvas->GetPen()->SetWidth(1);
      FCanvas->GetBrush()->SetStyle(bsClear);
      FCanvas->Rectangle(R);
      R = TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
    }
    // Pressed: a flat shadow rectangle. Otherwise DrawFrameControl draws the raised face and
    // DFCS_ADJUSTRECT shrinks Frame to its inside.
    if (IsDown) {
      FCanvas->GetPen()->SetColor(clBtnShadow);
      FCanvas->GetBrush()->SetStyle(bsSolid);
      FCanvas->GetBrush()->SetColor(clBtnFace);
      FCanvas->Rectangle(R);
      R = TRect{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
    } else {
      RECT Frame = R;
      DrawFrameControl(FCanvas->GetHandle(), &Frame, DFC_BUTTON,
                       DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (Disabled ? DFCS_INACTIVE : 0));
      R = Frame;
    }
    const TPoint Offset = IsDown ? Point(1, 1) : Point(0, 0);
    FButtonGlyph.Draw(FCanvas, R, Offset, GetCaption(), FLayout, FMargin, FSpacing,
                      Disabled ? bsDisabled : IsDown ? bsDown : bsUp);
    // The focus rectangle, 4 pixels in, is drawn only when the button is both focused and default.
    if (HasFocus && FActive) {
      TRect Focus = GetClientRect();
      Focus = TRect{Focus.Left + 4, Focus.Top + 4, Focus.Right - 4, Focus.Bottom - 4};
      SetTextColor(FCanvas->GetHandle(), GetSysColor(COLOR_WINDOWFRAME));
      SetBkColor(FCanvas->GetHandle(), GetSysColor(COLOR_BTNFACE));
      ::plat::DrawFocusRect(FCanvas->GetHandle(), &Focus);
    }
  } catch (...) {
    FCanvas->SetHandle(nullptr);
    throw;
  }
  FCanvas->SetHandle(nullptr);
}

void TBitBtn::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CN_DRAWITEM:
      // LParam carries the DRAWITEMSTRUCT; a result of 1 reports the item as drawn.
      if (Message.LParam != 0) DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam));
      Message.Result = 1;
      return;
    case CM_FONTCHANGED:
    case CM_ENABLEDCHANGED:
      // After the inherited handling, the owner-drawn face is repainted.
      inherited::Dispatch(Message);
      Invalidate();
      return;
    default:
      break;
  }
  inherited::Dispatch(Message);
}

// --- TSpeedButton ------------------------------------------------------------------------

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  // Replaces the style set as a whole: the control captures the mouse and takes double clicks. It
  // starts at 23 by 22.
  FControlStyle = {csCaptureMouse, csDoubleClicks};
  SetBounds(0, 0, 23, 22);
  FButtonGlyph.OnChange = TNotifyEvent(this, &TSpeedButton::GlyphChanged);
}

void TSpeedButton::SetGroupIndex(Integer Value) {
  if (FGroupIndex == Value) return;
  FGroupIndex = Value;
  // Siblings in the group adjust through the broadcast.
  UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool Value) {
  if (FAllowAllUp == Value) return;
  FAllowAllUp = Value;
  UpdateExclusive();
}

void TSpeedButton::SetDown(bool Value) {
  // Only a button of a group stays down.
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  // When AllowAllUp is false, a down button cannot be raised here; it goes up only when a group
  // sibling goes down (see Dispatch).
  if (FDown && !FAllowAllUp) return;
  FDown = Value;
  if (Value) {
    // The repaint here is only needed when coming from the up look; MouseUp repaints on its own
    // after calling SetDown.
    if (FState == bsUp) Invalidate();
    FState = bsExclusive;
    // The broadcast raises the group's other down button.
    UpdateExclusive();
  } else {
    FState = bsUp;
    Invalidate();
  }
}

void TSpeedButton::SetFlat(bool Value) {
  if (FFlat == Value) return;
  FFlat = Value;
  Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout Value) {
  if (FLayout == Value) return;
  FLayout = Value;
  Invalidate();
}

void TSpeedButton::SetMargin(Integer Value) {
  if (FMargin == Value || Value < -1) return;
  FMargin = Value;
  Invalidate();
}

void TSpeedButton::SetSpacing(Integer Value) {
  if (FSpacing == Value) return;
  FSpacing = Value;
  Invalidate();
}

void TSpeedButton::UpdateExclusive() {
  // Nothing is sent without a group or a parent.
  if (FGroupIndex == 0 || FParent == nullptr) return;
  // WParam carries the group and LParam the sender.
  TMessage Message{CM_BUTTONPRESSED, WPARAM(FGroupIndex), reinterpret_cast<LPARAM>(this), 0};
  FParent->Broadcast(Message);
}

// OnMouseDown, OnMouseMove and OnMouseUp may free the button.
void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TFreeWatch Watch(this);
  inherited::MouseDown(Button, Shift, X, Y);
  // Only a left press on an enabled button starts a drag; a button already down keeps its
  // stay-down look.
  if (Watch.Freed() || Button != mbLeft || !GetEnabled()) return;
  if (!FDown) {
    FState = bsDown;
    Invalidate();
  }
  FDragging = true;
}

void TSpeedButton::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TFreeWatch Watch(this);
  inherited::MouseMove(Shift, X, Y);
  if (Watch.Freed() || !FDragging) return;
  // X and Y are client coordinates, so the button is 0..FWidth-1 by 0..FHeight-1.
  const bool Inside = X >= 0 && X < FWidth && Y >= 0 && Y < FHeight;
  // While dragging, a button that is not down shows bsDown inside and bsUp outside; a down button
  // shows bsExclusive either way.
  TButtonState NewState = FDown ? bsExclusive : bsUp;
  if (Inside) NewState = FDown ? bsExclusive : bsDown;
  if (NewState != FState) {
    FState = NewState;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TFreeWatch Watch(this);
  inherited::MouseUp(Button, Shift, X, Y);
  if (Watch.Freed() || !FDragging) return;
  FDragging = false;
  // A release counts as a click only inside the button.
  const bool DoClick = X >= 0 && X < FWidth && Y >= 0 && Y < FHeight;
  if (FGroupIndex == 0) {
    FState = bsUp;
    Invalidate();
  } else if (DoClick) {
    // SetDown may refuse to raise the button, so the state is recomputed from FDown, not from the
    // toggle.
    SetDown(!FDown);
    // A button that may not come up shows down again.
    FState = FDown ? bsExclusive : bsUp;
    Invalidate();
  } else {
    FState = FDown ? bsExclusive : bsUp;
    Invalidate();
  }
  // Click comes last, after the state is settled.
  if (DoClick) Click();
}

void TSpeedButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_BUTTONPRESSED:
      // Only the same group reacts, and the sender ignores its own message.
      if (Message.WParam == WPARAM(FGroupIndex)) {
        auto* Sender = reinterpret_cast<TSpeedButton*>(Message.LParam);
        if (Sender != this) {
          // Only another button that is down is raised. AllowAllUp is copied from the sender, so
          // setting it on one button spreads it to the group.
          if (Sender->GetDown() && FDown) {
            FDown = false;
            FState = bsUp;
            Invalidate();
          }
          FAllowAllUp = Sender->GetAllowAllUp();
        }
      }
      return;
    case CM_DIALOGCHAR:
      // The caption's accelerator clicks the button only when it is enabled, visible and on a
      // showing parent; a result of 1 claims the key.
      if (IsAccel(Word(Message.WParam), GetCaption()) && GetEnabled() && FVisible &&
          FParent != nullptr && FParent->GetShowing()) {
        Click();
        Message.Result = 1;
        return;
      }
      break;
    case CM_MOUSEENTER:
      // The hover look is tracked only for flat buttons.
      if (FFlat && !FMouseInControl && GetEnabled()) {
        FMouseInControl = true;
        Invalidate();
      }
      break;
    case CM_MOUSELEAVE:
      if (FFlat && FMouseInControl && !FDragging) {
        FMouseInControl = false;
        Invalidate();
      }
      break;
    case CM_ENABLEDCHANGED:
      // A disabled button loses its hover look.
      if (!GetEnabled()) FMouseInControl = false;
      Invalidate();
      return;
    default:
      break;
  }
  inherited::Dispatch(Message);
}

void TSpeedButton::Paint() {
  // The disabled state follows Enabled at paint time. Enabling again restores bsExclusive for a
  // grouped down button and bsUp otherwise.
  if (!GetEnabled()) {
    FState = bsDisabled;
    FDragging = false;
  } else if (FState == bsDisabled) {
    FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
  }
  TCanvas* Canvas = GetCanvas();
  Canvas->SetFont(FFont);
  TRect PaintRect = Rect(0, 0, FWidth, FHeight);
  const bool Pushed = FState == bsDown || FState == bsExclusive;
  // A plain button always has a 3D frame, pressed when Pushed. A flat one has an edge only when
  // pushed or hovered, and otherwise just its colour; it is then inset one pixel.
  if (!FFlat) {
    RECT Frame = PaintRect;
    DrawFrameControl(Canvas->GetHandle(), &Frame, DFC_BUTTON,
                     DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (Pushed ? DFCS_PUSHED : 0));
    PaintRect = Frame;
  } else {
    if (Pushed || (FMouseInControl && FState != bsDisabled)) {
      RECT Edge = PaintRect;
      DrawEdge(Canvas->GetHandle(), &Edge, Pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER,
               BF_MIDDLE | BF_RECT);
    } else {
      Canvas->GetBrush()->SetColor(FColor);
      Canvas->GetBrush()->SetStyle(bsSolid);
      Canvas->FillRect(PaintRect);
    }
    PaintRect = TRect{PaintRect.Left + 1, PaintRect.Top + 1, PaintRect.Right - 1,
                      PaintRect.Bottom - 1};
  }
  TPoint Offset{0, 0};
  if (Pushed) {
    // A flat button under the mouse shows its edge without the dither.
    if (FState == bsExclusive && (!FFlat || !FMouseInControl)) {
      // A button staying down shows a dither of face and highlight.
      TBitmap Pattern;
      // An 8 by 8 checker: cells where x + y is even are face, the rest highlight. The brush lets
      // go of it before the local bitmap is destroyed.
      Pattern.SetSize(8, 8);
      for (Integer y = 0; y < 8; ++y)
        for (Integer x = 0; x < 8; ++x)
          Pattern.GetCanvas()->SetPixel(x, y, ColorToRGB((x + y) % 2 == 0 ? clBtnFace
                                                                           : clBtnHighlight));
      Canvas->GetBrush()->SetBitmap(&Pattern);
      Canvas->FillRect(PaintRect);
      Canvas->GetBrush()->SetBitmap(nullptr);
    }
    Offset = Point(1, 1);
  }
  // A clear brush keeps the fill under the glyph and text.
  Canvas->GetBrush()->SetStyle(bsClear);
  FButtonGlyph.Draw(Canvas, PaintRect, Offset, GetCaption(), FLayout, FMargin, FSpacing, FState);
}

// --- Registration ---------------------------------------------------------------------------

namespace {

// Names in enum value order; a value is stored by its position here.
const TEnumInfo ButtonLayoutInfo{"TButtonLayout",
                                 {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"}};
const TEnumInfo BitBtnKindInfo{"TBitBtnKind",
                               {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo",
                                "bkClose", "bkAbort", "bkRetry", "bkIgnore", "bkAll"}};

void StartButtons() {
  // A stock glyph is not stored, since reading Kind builds it again; Glyph is written only when it
  // is set and is not the stock one.
  RegisterProperties(
      TBitBtn::StaticClass(),
      {
          // The kind first: a caption or glyph read after it wins.
          EnumProperty<TBitBtn, TBitBtnKind>("Kind", BitBtnKindInfo, &TBitBtn::GetKind,
                                             &TBitBtn::SetKind, bkCustom),
          ClassProperty<TBitBtn, TBitmap>("Glyph", &TBitBtn::GetGlyph, &TBitBtn::SetGlyph)
              .StoredWhen([](TObject* I) {
                auto* B = static_cast<TBitBtn*>(I);
                return !B->GetGlyphIsKinds() && !B->GetGlyph()->GetEmpty();
              }),
          EnumProperty<TBitBtn, TButtonLayout>("Layout", ButtonLayoutInfo, &TBitBtn::GetLayout,
                                               &TBitBtn::SetLayout, blGlyphLeft),
          IntegerProperty<TBitBtn>("Margin", &TBitBtn::GetMargin, &TBitBtn::SetMargin, -1),
          IntegerProperty<TBitBtn>("NumGlyphs", &TBitBtn::GetNumGlyphs, &TBitBtn::SetNumGlyphs,
                                   1),
          IntegerProperty<TBitBtn>("Spacing", &TBitBtn::GetSpacing, &TBitBtn::SetSpacing, 4),
      });
  // GroupIndex comes before Down, because SetDown forces a button with group 0 up, so Down read
  // first would be lost.
  RegisterProperties(
      TSpeedButton::StaticClass(),
      {
          BooleanProperty<TSpeedButton>("AllowAllUp", &TSpeedButton::GetAllowAllUp,
                                        &TSpeedButton::SetAllowAllUp, false),
          IntegerProperty<TSpeedButton>("GroupIndex", &TSpeedButton::GetGroupIndex,
                                        &TSpeedButton::SetGroupIndex, 0),
          BooleanProperty<TSpeedButton>("Down", &TSpeedButton::GetDown, &TSpeedButton::SetDown,
                                        false),
          BooleanProperty<TSpeedButton>("Flat", &TSpeedButton::GetFlat, &TSpeedButton::SetFlat,
                                        false),
          ClassProperty<TSpeedButton, TBitmap>("Glyph", &TSpeedButton::GetGlyph,
                                               &TSpeedButton::SetGlyph)
              .StoredWhen(
                  [](TObject* I) { return !static_cast<TSpeedButton*>(I)->GetGlyph()->GetEmpty(); }),
          EnumProperty<TSpeedButton, TButtonLayout>("Layout", ButtonLayoutInfo,
                                                    &TSpeedButton::GetLayout,
                                                    &TSpeedButton::SetLayout, blGlyphLeft),
          IntegerProperty<TSpeedButton>("Margin", &TSpeedButton::GetMargin,
                                        &TSpeedButton::SetMargin, -1),
          IntegerProperty<TSpeedButton>("NumGlyphs", &TSpeedButton::GetNumGlyphs,
                                        &TSpeedButton::SetNumGlyphs, 1),
          IntegerProperty<TSpeedButton>("Spacing", &TSpeedButton::GetSpacing,
                                        &TSpeedButton::SetSpacing, 4),
      });
  RegisterClass(TBitBtn::StaticClass());
  RegisterClass(TSpeedButton::StaticClass());
}

void StopButtons() {
  // Stopping undoes the start in reverse order.
  UnRegisterClass(TSpeedButton::StaticClass());
  UnRegisterClass(TBitBtn::StaticClass());
  UnRegisterPublished(TSpeedButton::StaticClass());
  UnRegisterPublished(TBitBtn::StaticClass());
}

}  // namespace

const TUnitInfo* ButtonsUnit() {
  // Built once; the unit depends on StdCtrlsUnit.
  static const TUnitInfo Unit{"Buttons", {StdCtrlsUnit()}, &StartButtons, &StopButtons};
  return &Unit;
}

}  // namespace plat
