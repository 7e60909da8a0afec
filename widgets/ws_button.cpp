// The button base and the push button.
#include "widgets/ws_button.h"

#include "platform/forms/std_ctrls.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/numeric.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "platform/rtl/free_watch.h"
#include "widgets/ws_borders.h"
#include "widgets/ws_grafx.h"
#include "widgets/ws_theme_srv.h"

namespace widgets {

// The mouse, keyboard, focus and paint paths of the owner-painted buttons. The base turns a left
// press into FPressed and FDragging, follows whether the pointer stays inside, and calls
// PerformClick on a release inside. TWsButton adds Space as a second source of presses
// (FKeyToggle), grouped toggles kept exclusive by CM_WSBUTTONPRESSED broadcasts to the parent, and
// the default-button look in FActive, which CM_FOCUSCHANGED updates. Paint chooses the theme,
// hot-track or classic look, then draws the caption and the dotted focus box over it. Handlers
// that can run user code are watched, so nothing touches a freed button.
PLAT_IMPLEMENT_CLASS(TWsCustomButton, TCustomControl, nullptr)
PLAT_IMPLEMENT_CLASS(TWsButton, TWsCustomButton, &NewComponent<TWsButton>)

// --- TWsCustomButton --------------------------------------------------------------

TWsCustomButton::TWsCustomButton(TComponent* AOwner)
    : TCustomControl(AOwner),
      FHighlightColor(clHighlight),
      FHotTrackColor(clHighlight),
      FTextHighlightColor(clBtnHighlight),
      FTextShadowColor(clBtnShadow) {
  // csCaptureMouse keeps MouseMove and MouseUp coming while the pointer is outside, which the drag
  // tracking below relies on to restore the up look and to refuse a release outside.
  FControlStyle = {csCaptureMouse, csSetCaption, csDoubleClicks, csReplicatable, csReflector};
  SetTabStop(true);
  SetBounds(0, 0, 115, 17);
}

bool TWsCustomButton::Styled() const {
  // Both must hold, so ThemeAware off forces the hot-track or classic look even while styling is
  // active.
  return FThemeAware && SharedThemeServices()->StylingActive();
}

// Each generated setter ignores an unchanged value, so assigning the same value never schedules a
// repaint.
#define WS_BUTTON_SETTER(Name, Type)            \
  void TWsCustomButton::Set##Name(Type Value) { \
    if (Value == F##Name) return;               \
    F##Name = Value;                            \
    Invalidate();                               \
  }
WS_BUTTON_SETTER(AlignmentVertical, TAlignmentVertical)
WS_BUTTON_SETTER(HotTrack, bool)
WS_BUTTON_SETTER(HighlightColor, TColor)
WS_BUTTON_SETTER(LightTextStyle, bool)
WS_BUTTON_SETTER(TextStyle, TTextStyle)
WS_BUTTON_SETTER(TextHighlightColor, TColor)
WS_BUTTON_SETTER(TextShadowColor, TColor)
WS_BUTTON_SETTER(TextShadowDepth, Integer)
WS_BUTTON_SETTER(ThemeAware, bool)
WS_BUTTON_SETTER(Transparent, bool)
#undef WS_BUTTON_SETTER

void TWsCustomButton::DoMouseEnter() {
  // The flag is set before the user's handler runs, so a repaint from that handler already sees
  // the hover state.
  FMouseOver = true;
  if (OnMouseEnter) OnMouseEnter(this);
}

void TWsCustomButton::DoMouseLeave() {
  FMouseOver = false;
  if (OnMouseLeave) OnMouseLeave(this);
}

// The handlers of the mouse, the focus and the click may free this button
// (a button that closes its form): it touches nothing of itself after one
// that did.

void TWsCustomButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  plat::TFreeWatch Watch(this);
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Watch.Freed() || Button != mbLeft || !GetEnabled()) return;
  // The focus may not arrive, or focus handlers may move it away; the press starts only if this
  // button holds the focus afterwards.
  SetFocus();
  if (Watch.Freed() || !Focused()) return;
  // FPressed drives the look; FDragging marks that this button owns the press, so MouseMove and
  // MouseUp act on it.
  FPressed = true;
  UpdateDisplay();
  FDragging = true;
}

void TWsCustomButton::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  plat::TFreeWatch Watch(this);
  TCustomControl::MouseMove(Shift, X, Y);
  if (Watch.Freed() || !FDragging) return;
  // Client coordinates: on a 75 x 25 button X 0..74 and Y 0..24 count as inside, while X 75 is
  // outside.
  const bool Inside = X >= 0 && X < GetClientWidth() && Y >= 0 && Y < GetClientHeight();
  // Only crossing the edge changes the state, so moving within the button repaints nothing.
  if (Inside == FPressed) return;
  FPressed = Inside;
  UpdateDisplay();
}

void TWsCustomButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  plat::TFreeWatch Watch(this);
  TCustomControl::MouseUp(Button, Shift, X, Y);
  // A release with no press started here, such as one whose focus was refused in MouseDown, does
  // nothing.
  if (Watch.Freed() || !FDragging) return;
  // Both flags are cleared before PerformClick, so the click's handlers see the up state.
  FDragging = false;
  FPressed = false;
  if (X >= 0 && X < GetClientWidth() && Y >= 0 && Y < GetClientHeight()) PerformClick();
  if (!Watch.Freed()) UpdateDisplay();
}

void TWsCustomButton::DrawCaption(TCanvas* Canvas, const TRect& R, UINT Flags) {
  const std::string Text = GetCaption();
  Canvas->GetBrush()->SetStyle(bsClear);
  Canvas->SetFont(GetFont());
  HDC DC = Canvas->GetHandle();
  Canvas->RequiredState(csAllValid);
  // DT_CALCRECT only measures, into Measure, wrapping at R's width; nothing is drawn by this call.
  RECT Measure = R;
  DrawText(DC, Text.c_str(), -1, &Measure,
           DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_VCENTER | DT_CENTER);
  const Integer Height = Measure.Bottom - Measure.Top;
  TRect Box = R;
  if (FAlignmentVertical == avCenter) {
    // Centring: R from 0 to 25 with a 13-pixel caption gives Top (0 + 25 - 13) >> 1 = 6 and Bottom
    // 19. avTop leaves Box equal to R.
    Box.Top = Shr(R.Top + R.Bottom - Height, 1);
    Box.Bottom = Box.Top + Height;
  } else if (FAlignmentVertical == avBottom) {
    // Box.Bottom stays at R.Bottom, so the box is one pixel taller than the text and the text ends
    // one pixel above R's bottom.
    Box.Top = R.Bottom - Height - 1;
  }
  const int OldMode = SetBkMode(DC, TRANSPARENT);
  // Each pass draws the whole caption offset by Dx, Dy; later passes paint over earlier ones, so
  // the face colour, drawn last, is on top.
  auto Draw = [&](Integer Dx, Integer Dy, TColor Color) {
    RECT At = Rect(Box.Left + Dx, Box.Top + Dy, Box.Right + Dx, Box.Bottom + Dy);
    SetTextColor(DC, COLORREF(ColorToRGB(Color)));
    DrawText(DC, Text.c_str(), -1, &At, Flags);
  };
  if (GetEnabled()) {
    if (FTextStyle == tsRaised || FTextStyle == tsRecessed) {
      const TColor First = FTextStyle == tsRaised ? FTextHighlightColor : FTextShadowColor;
      const TColor Second = FTextStyle == tsRaised ? FTextShadowColor : FTextHighlightColor;
      // Raised draws the shadow at +1,+1 and the highlight at -1,-1; recessed swaps the colours.
      // With LightTextStyle only one pass remains: raised keeps the highlight at -1,-1, recessed
      // keeps the highlight at +1,+1.
      if (FTextStyle == tsRecessed || !FLightTextStyle) Draw(1, 1, Second);
      if (FTextStyle == tsRaised || !FLightTextStyle) Draw(-1, -1, First);
    } else if (FTextStyle == tsShadow) {
      // Right-aligned text cannot move right, so the shadow only drops and the face text moves
      // left by the depth instead: depth 2 gives shadow at (0,2) and text at (-2,0), still 2,2
      // apart.
      if ((Flags & DT_RIGHT) != 0)
        Draw(0, FTextShadowDepth, FTextShadowColor);
      else
        Draw(FTextShadowDepth, FTextShadowDepth, FTextShadowColor);
    }
    Draw((Flags & DT_RIGHT) != 0 ? -FTextShadowDepth : 0, 0, GetFont()->GetColor());
  } else {
    // Disabled text ignores TextStyle: an etched look with the highlight one pixel down-right
    // under shadow-coloured text.
    Draw(1, 1, clBtnHighlight);
    Draw(0, 0, clBtnShadow);
  }
  // The mode and brush style are restored so later fills on this canvas are solid again.
  SetBkMode(DC, OldMode);
  Canvas->GetBrush()->SetStyle(bsSolid);
}

void TWsCustomButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      if (Survives(this, [&] { TCustomControl::Dispatch(Message); })) UpdateFocus();
      return;
    }
    case WM_ERASEBKGND:
      if (FTransparent) {
        // A transparent button shows the parent behind it instead of erasing; a nonzero Result
        // marks the background as erased, so no default erase follows.
        PaintParentBehind(this, reinterpret_cast<HDC>(Message.WParam), false);
        Message.Result = 1;
        return;
      }
      break;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
      // The parents hear of it first; their handlers and this button's may
      // free it.
      plat::TFreeWatch Watch(this);
      TCustomControl::Dispatch(Message);
      if (Watch.Freed()) return;
      if (Message.Msg == CM_MOUSEENTER)
        DoMouseEnter();
      else
        DoMouseLeave();
      if (Watch.Freed()) return;
      // Only the hot-track rectangle is invalidated, without erasing, since hovering changes only
      // the hot-track and styled looks.
      if ((FHotTrack || Styled()) && HandleAllocated()) {
        TRect R;
        GetHotTrackRect(R);
        InvalidateRect(GetHandle(), &R, FALSE);
      }
      return;
    }
    case CM_ENABLEDCHANGED:
      // The window follows (and gives up the focus); the look is repainted.
      TCustomControl::Dispatch(Message);
      Invalidate();
      return;
    case CM_TEXTCHANGED:
      TCustomControl::Dispatch(Message);
      // Repaint rather than Invalidate, so the new caption is drawn at once.
      Repaint();
      return;
    default:
      break;
  }
  TCustomControl::Dispatch(Message);
}

// --- TWsButton -----------------------------------------------------------------

TWsButton::TWsButton(TComponent* AOwner) : TWsCustomButton(AOwner) {
  // Overrides the base's 115 x 17.
  SetBounds(0, 0, 75, 25);
  SetColor(clBtnFace);
}

void TWsButton::SetHotTrack(bool Value) {
  TWsCustomButton::SetHotTrack(Value);
  // The flat look's corners are cut, so transparency follows HotTrack both ways: switching
  // HotTrack off also ends transparency.
  SetTransparent(Value);
  Invalidate();
}

void TWsButton::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Invalidate();
}

void TWsButton::SetShowDownPattern(bool Value) {
  if (Value == FShowDownPattern) return;
  FShowDownPattern = Value;
  Invalidate();
}

void TWsButton::SetShowFocusRect(bool Value) {
  if (Value == FShowFocusRect) return;
  FShowFocusRect = Value;
  Invalidate();
}

// Stored without comparing; with a handle, the form re-sends CM_FOCUSCHANGED with its active
// control so each button recomputes FActive in Dispatch.
void TWsButton::SetDefault(bool Value) {
  FDefault = Value;
  if (!HandleAllocated()) return;
  if (TCustomForm* Form = GetParentForm(this))
    Form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Form->GetActiveControl()));
}

void TWsButton::CreateWnd() {
  TWsCustomButton::CreateWnd();
  // The default look starts from Default; focus changes adjust it later.
  FActive = FDefault;
}

void TWsButton::SetAllowAllUp(bool Value) {
  if (Value == FAllowAllUp) return;
  FAllowAllUp = Value;
  NotifyGroup();
}

void TWsButton::SetGroupIndex(Integer Value) {
  if (Value == FGroupIndex) return;
  FGroupIndex = Value;
  NotifyGroup();
}

void TWsButton::SetDown(bool Value) {
  // An ungrouped button is never down: SetDown(true) with GroupIndex 0 becomes false.
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  // A down button of a group without AllowAllUp goes up only when another of its group goes down.
  if (FDown && FGroupIndex != 0 && !FAllowAllUp) return;
  FDown = Value;
  FState = Value ? wbsExclusive : wbsUp;
  Invalidate();
  // Only going down is broadcast, so the rest of the group releases.
  if (Value) NotifyGroup();
}

void TWsButton::NotifyGroup() {
  if (FGroupIndex == 0 || FParent == nullptr) return;
  // LParam carries this button so receivers skip it and read its Down and AllowAllUp; each
  // receiver of the group copies AllowAllUp, which is why SetAllowAllUp and SetGroupIndex
  // broadcast too.
  TMessage Message{CM_WSBUTTONPRESSED, WPARAM(FGroupIndex), reinterpret_cast<LPARAM>(this), 0};
  FParent->Broadcast(Message);
}

bool TWsButton::LooksDown() const {
  if (FGroupIndex != 0) return FDown || FState == wbsExclusive || GetPressed();
  return GetPressed();
}

void TWsButton::PerformClick() {
  // SetDown may refuse, so clicking a down button of a group without AllowAllUp leaves it down yet
  // still clicks.
  if (FGroupIndex != 0)
    SetDown(!FDown);
  else
    UpdateDisplay();
  // FClicking keeps the classic black frame drawn during the click; it is cleared afterwards, on
  // an exception too, unless the click freed the button.
  FClicking = true;
  plat::TFreeWatch Watch(this);
  try {
    Click();
  } catch (...) {
    if (!Watch.Freed()) FClicking = false;
    throw;
  }
  if (!Watch.Freed()) FClicking = false;
}

void TWsButton::Click() {
  // The form's ModalResult is set before OnClick runs, so the handler can still change it.
  if (TCustomForm* Form = GetParentForm(this)) Form->SetModalResult(FModalResult);
  TWsCustomButton::Click();
}

void TWsButton::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_SPACE && !Shift.Contains(ssAlt)) {
    FKeyToggle = true;
    SetPressed(true);
    UpdateDisplay();
  }
  plat::TFreeWatch Watch(this);
  TWsCustomButton::KeyDown(Key, Shift);
  // A handler that freed this button uses the key up.
  if (Watch.Freed()) Key = 0;
}

void TWsButton::KeyUp(Word& Key, TShiftState Shift) {
  plat::TFreeWatch Watch(this);
  if (Key == VK_SPACE) {
    SetPressed(false);
    // Only a Space that went down on this button clicks it.
    const bool Toggled = FKeyToggle;
    FKeyToggle = false;
    // A Space released here after going down elsewhere only restores the up look.
    if (Toggled) PerformClick();
    if (Watch.Freed()) {
      Key = 0;
      return;
    }
    UpdateDisplay();
  }
  TWsCustomButton::KeyUp(Key, Shift);
  if (Watch.Freed()) Key = 0;
}

void TWsButton::DefineProperties(TFiler* Filer) {
  TWsCustomButton::DefineProperties(Filer);
  Filer->DefineProperty(
      "FrameFlat", [this](TReader* Reader) { SetHotTrack(Reader->ReadBoolean()); }, nullptr, false);
}

void TWsButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KILLFOCUS:
      // Leaving the button ends a Space press on it: no later key-up
      // elsewhere clicks it, and it does not go on looking pressed.
      if (FKeyToggle || (GetPressed() && !GetDragging())) {
        FKeyToggle = false;
        SetPressed(false);
        UpdateDisplay();
      }
      break;
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
      // Click, not PerformClick: a dialog key neither toggles a grouped button nor shows the
      // pressed look.
      if (IsButtonDialogKey(this, Message, FActive, FCancel)) {
        Click();
        Message.Result = 1;
        return;
      }
      break;
    case CM_FOCUSCHANGED: {
      auto* Sender = reinterpret_cast<TWinControl*>(Message.LParam);
      const bool WasActive = FActive;
      // Focus on any button, of this widget set or the platform's, gives the default look to that
      // one only; focus elsewhere, or a null sender, returns it to the Default button.
      if (dynamic_cast<TWsButton*>(Sender) != nullptr || dynamic_cast<TButton*>(Sender) != nullptr)
        FActive = Sender == this;
      else
        FActive = FDefault;
      if (FActive != WasActive) Invalidate();
      break;
    }
    case CM_WSBUTTONPRESSED: {
      auto* Sender = reinterpret_cast<TWsButton*>(Message.LParam);
      // Same group, another sender: this button releases if both are down, then adopts the
      // sender's AllowAllUp. The message is consumed and never reaches the base.
      if (Message.WParam == WPARAM(FGroupIndex) && Sender != this && Sender != nullptr) {
        if (Sender->GetDown() && FDown) {
          FDown = false;
          FState = wbsUp;
          Invalidate();
        }
        FAllowAllUp = Sender->GetAllowAllUp();
      }
      return;
    }
    default:
      break;
  }
  TWsCustomButton::Dispatch(Message);
}

void TWsButton::GetTextRect(TRect& R) {
  R = GetClientRect();
  // A five-pixel margin: a 75 x 25 client gives the caption 5..70 by 5..20.
  R = Rect(R.Left + 5, R.Top + 5, R.Right - 5, R.Bottom - 5);
  // Only the classic look moves the caption one pixel down-right while pressed.
  if (!GetHotTrack() && !Styled() && LooksDown())
    R = Rect(R.Left + 1, R.Top + 1, R.Right + 1, R.Bottom + 1);
}

void TWsButton::DrawContents() {
  TRect R;
  GetTextRect(R);
  UINT Align = DT_CENTER;
  if (FAlignment == taLeftJustify) Align = DT_LEFT;
  if (FAlignment == taRightJustify) Align = DT_RIGHT;
  DrawCaption(GetCanvas(), R, Align | DT_WORDBREAK | DT_EXPANDTABS);
}

void TWsButton::BuildDownPattern(TBitmap* Bitmap) {
  const COLORREF Face = COLORREF(ColorToRGB(GetColor()));
  // Compared as RGB, so any face resolving to silver gets gray dots. x % 2 == y % 2 sets 32 of the
  // 64 pixels in a diagonal checker.
  const TColor Dots = Face == COLORREF(clSilver) ? clGray : clSilver;
  Bitmap->SetPixelFormat(pf24bit);
  Bitmap->SetSize(8, 8);
  TCanvas* c = Bitmap->GetCanvas();
  c->GetBrush()->SetColor(TColor(Face));
  c->FillRect(Rect(0, 0, 8, 8));
  for (Integer y = 0; y < 8; ++y)
    for (Integer x = 0; x < 8; ++x)
      if (x % 2 == y % 2) c->SetPixel(x, y, Dots);
}

void TWsButton::PaintStyled(const TRect& Client) {
  TThemeServices* Services = SharedThemeServices();
  // The conditions take precedence in order: disabled, then down or pressed, then hover, then the
  // default or focused look of an ungrouped button.
  Integer Detail = 2;  // normal
  if (!GetEnabled())
    Detail = 5;
  else if (FState == wbsExclusive || FDown || GetPressed())
    Detail = 4;
  else if (GetMouseOver())
    Detail = 3;
  else if (FGroupIndex == 0 && (FActive || Focused()))
    Detail = 6;
  const TThemePartDetails Part = TThemeServices::ResolvePart(teButton, Detail);
  HDC DC = GetCanvas()->GetHandle();
  // The parent's backdrop goes first so any transparent edges of the part show the parent.
  Services->PaintParentBackdrop(GetHandle(), DC, &Part, true, &Client);
  Services->PaintPart(DC, Part, Client);
}

void TWsButton::PaintHotTrack(const TRect& Client) {
  TCanvas* c = GetCanvas();
  const Integer L = Client.Left, T = Client.Top, R = Client.Right, B = Client.Bottom;
  auto Line = [c](TColor Color, std::initializer_list<TPoint> Points) {
    c->GetPen()->SetColor(Color);
    auto It = Points.begin();
    c->MoveTo(It->X, It->Y);
    for (++It; It != Points.end(); ++It) c->LineTo(It->X, It->Y);
  };
  // The outline one pixel in, without its corner pixels.
  auto Outline = [&](TColor Color) {
    Line(Color, {Point(L + 2, T + 1), Point(R - 2, T + 1)});
    Line(Color, {Point(L + 1, T + 2), Point(L + 1, B - 2)});
    Line(Color, {Point(R - 2, T + 2), Point(R - 2, B - 2)});
    Line(Color, {Point(L + 2, B - 2), Point(R - 2, B - 2)});
  };
  const TColor Color = GetColor();
  const TRect Face = Rect(L + 2, T + 2, R - 2, B - 2);
  c->GetPen()->SetWidth(1);
  c->GetPen()->SetStyle(psSolid);
  if (!GetEnabled()) {
    // Disabled: just the inner outline and a plain face, with no outer ring.
    Outline(Color == clBtnFace ? LightenColorBy(clBtnShadow, 30) : DarkenColorBy(Color, 80));
    c->GetBrush()->SetColor(Color);
    c->FillRect(Face);
    return;
  }
  // The outer ring with cut corners.
  const TColor Dark = DarkenColorBy(clBtnFace, 20), Light = LightenColorBy(clBtnFace, 20);
  Line(Dark, {Point(L, T + 2), Point(L, B - 2)});
  Line(Dark, {Point(L + 2, T), Point(R - 2, T)});
  Line(Light, {Point(R - 1, T + 2), Point(R - 1, B - 2)});
  Line(Light, {Point(L + 2, B - 1), Point(R - 2, B - 1)});
  c->SetPixel(L + 1, T + 1, Dark);
  c->SetPixel(R - 2, T + 1, Dark);
  c->SetPixel(L + 1, B - 2, Dark);
  c->SetPixel(R - 2, B - 2, Light);
  Outline(Color == clBtnFace ? cl3DDkShadow : DarkenColorBy(Color, 150));

  TColor UL = clNone, LR = clNone;
  // Pressed: a flat, slightly darker face with no hover or focus ring.
  if (LooksDown()) {
    c->GetBrush()->SetColor(DarkenColorBy(Color, 10));
    c->FillRect(Face);
    return;
  }
  if (GetMouseOver()) {
    if (GetHotTrackColorType() == htctComplement) {
      const Integer h = HueOfColor(GetHotTrackColor());
      // The complement rotates the hue by 120 on the 0..239 scale: hue 40 becomes 160, hue 200
      // becomes 80.
      UL = Hsl240ToRgb(Byte(h < 120 ? h + 120 : h - 120), 220, 180);
      LR = DarkenColorBy(UL, 30);
    } else {
      UL = LightenColorBy(GetHotTrackColor(), 30);
      LR = DarkenColorBy(GetHotTrackColor(), 30);
    }
  } else if (FGroupIndex == 0 && (FActive || Focused())) {
    UL = Hsl240ToRgb(HueOfColor(GetHighlightColor()), 220, 220);
    LR = DarkenColorBy(UL, 30);
  }
  if (UL != clNone) {
    // Two rings, the inner one darker at top-left and lighter at bottom-right, then the face fill
    // inside both.
    TRect In = PaintEdgeRings(c, Face, UL, LR, kAllSides, 1);
    In = PaintEdgeRings(c, In, DarkenColorBy(UL, 10), LightenColorBy(LR, 10), kAllSides, 1);
    c->GetBrush()->SetColor(Color);
    c->FillRect(In);
    return;
  }
  // A soft relief in the face.
  const Integer l = Face.Left, t = Face.Top, r = Face.Right, b = Face.Bottom;
  Line(LightenColorBy(Color, 20), {Point(l, t), Point(r, t)});
  Line(LightenColorBy(Color, 15), {Point(l, t + 1), Point(r, t + 1)});
  Line(LightenColorBy(Color, 10), {Point(l, t + 2), Point(r, t + 2)});
  Line(DarkenColorBy(Color, 10), {Point(l, b - 3), Point(r - 2, b - 3), Point(r - 2, t + 2)});
  Line(DarkenColorBy(Color, 20), {Point(l, b - 2), Point(r - 1, b - 2), Point(r - 1, t + 2)});
  Line(DarkenColorBy(Color, 30), {Point(l, b - 1), Point(r, b - 1)});
  c->GetBrush()->SetColor(Color);
  c->FillRect(Rect(l, t + 3, r - 2, b - 3));
}

void TWsButton::PaintClassic(const TRect& Client) {
  TCanvas* c = GetCanvas();
  TRect R = Client;
  const bool Grouped = FGroupIndex != 0;
  // The black ring marks the default or focused ungrouped button while it is not pressed, and
  // stays during a click.
  if (!Grouped && (((FActive || Focused()) && !GetPressed()) || FClicking))
    R = PaintEdgeLines(c, R, clWindowFrame, clWindowFrame, kAllSides);
  const TColor Color = GetColor();
  if (Color == clBtnFace) {
    if (!Grouped)
      R = PaintButtonEdges(c, R, GetPressed(), kAllSides);
    else
      R = PaintFrameStyleBox(c, R, LooksDown() ? fsLowered : fsButtonUp);
  } else if (!Grouped) {
    R = PaintColorButtonEdges(c, R, Color, GetPressed(), kAllSides);
  } else if (LooksDown()) {
    R = PaintTintedFrameBox(c, R, Color, fsLowered);
  } else {
    R = PaintColorButtonEdges(c, R, Color, false, kAllSides);
  }
  // The checker fills whatever the edges left inside.
  if (Grouped && FState == wbsExclusive && FShowDownPattern) {
    TBitmap Pattern;
    BuildDownPattern(&Pattern);
    c->GetBrush()->SetBitmap(&Pattern);
    c->FillRect(R);
    c->GetBrush()->SetBitmap(nullptr);
  }
}

void TWsButton::Paint() {
  const TRect Client = GetClientRect();
  // The focus box sits 3 pixels in for the flat and styled looks, 4 for classic; a grouped button
  // that is down or pressed shifts it one pixel, like its caption.
  const Integer Inset = (GetHotTrack() || Styled()) ? 3 : 4;
  TRect Focus =
      Rect(Client.Left + Inset, Client.Top + Inset, Client.Right - Inset, Client.Bottom - Inset);
  if (FGroupIndex != 0 && (FDown || GetPressed()))
    Focus = Rect(Focus.Left + 1, Focus.Top + 1, Focus.Right + 1, Focus.Bottom + 1);
  if (Styled()) {
    PaintStyled(Client);
  } else if (GetHotTrack()) {
    PaintHotTrack(Client);
    if (FGroupIndex != 0 && FState == wbsExclusive && FShowDownPattern) {
      TBitmap Pattern;
      BuildDownPattern(&Pattern);
      GetCanvas()->GetBrush()->SetBitmap(&Pattern);
      GetCanvas()->FillRect(
          Rect(Client.Left + 2, Client.Top + 2, Client.Right - 2, Client.Bottom - 2));
      GetCanvas()->GetBrush()->SetBitmap(nullptr);
    }
  } else {
    PaintClassic(Client);
  }
  TCanvas* c = GetCanvas();
  c->SetFont(GetFont());
  c->GetBrush()->SetColor(GetColor());
  DrawContents();
  // Drawn last, over the caption.
  if (Focused() && FShowFocusRect) PaintDottedFocusBox(c, Focus);
}

}  // namespace widgets
