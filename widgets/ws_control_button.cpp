// The control button.
#include "widgets/ws_control_button.h"

#include "platform/forms/ext_ctrls.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/user/input.h"
#include "platform/rtl/free_watch.h"
#include "widgets/ws_borders.h"
#include "widgets/ws_grafx.h"
#include "widgets/ws_theme_srv.h"

namespace widgets {

PLAT_IMPLEMENT_CLASS(TWsControlButton, TGraphicControl, &NewComponent<TWsControlButton>)

namespace {

// Asked again at every paint and hover, so a change in styling shows from the next repaint on.
bool Styling() { return SharedThemeServices()->StylingActive(); }

// The pointing arrow's direction of an arrow style.
Byte ArrowDirection(TWsControlButtonStyle Style) {
  // Gives the direction codes that PaintPointingArrow takes; cbsRight, and any style not listed,
  // falls to 3.
  switch (Style) {
    case cbsUp:
      return 0;
    case cbsDown:
      return 1;
    case cbsLeft:
      return 2;
    default:
      return 3;
  }
}

}  // namespace

TWsControlButton::TWsControlButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  // Replaces the inherited control style with capture alone, so MouseUp arrives even when the
  // release happens outside the button.
  FControlStyle = {csCaptureMouse};
  SetBounds(0, 0, 17, 21);
  SetColor(clBtnFace);
  SetDragMode(dmManual);
  // The glyph belongs to the button and is deleted in the destructor; each change to it runs
  // GlyphChanged.
  FGlyph = new TBitmap;
  FGlyph->OnChange = TNotifyEvent(this, &TWsControlButton::GlyphChanged);
}

TWsControlButton::~TWsControlButton() {
  delete FTimer;
  delete FGlyph;
}

void TWsControlButton::SetStyle(TWsControlButtonStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Invalidate();
}

void TWsControlButton::SetFlat(bool Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  Repaint();
}

void TWsControlButton::SetGlyph(TBitmap* Value) { FGlyph->Assign(Value); }

void TWsControlButton::SetNumGlyphs(Integer Value) {
  if (Value == FNumGlyphs) return;
  FNumGlyphs = Value;
  Invalidate();
}

void TWsControlButton::GlyphChanged(TObject* Sender) {
  const Integer W = FGlyph->GetWidth(), H = FGlyph->GetHeight();
  Integer Count = 1;
  // Example: a 64 x 16 strip gives 4 glyphs. An 80 x 16 strip (ratio 5), a 20 x 16 strip (not
  // whole) or height 0 all give 1.
  if (H != 0 && W % H == 0 && W / H < 5 && W / H > 0) Count = W / H;
  FNumGlyphs = Count;
  Invalidate();
  if (OnGlyphChange) OnGlyphChange(FGlyph);
}

void TWsControlButton::GetGlyphSize(TSize& Size) {
  // Guards against a count of 0 or less set through SetNumGlyphs. Example: a 32 x 16 strip with 2
  // glyphs gives each glyph 16 x 16.
  const Integer n = FNumGlyphs > 0 ? FNumGlyphs : 1;
  Size = TSize{FGlyph->GetWidth() / n, FGlyph->GetHeight()};
}

void TWsControlButton::Click() { TGraphicControl::Click(); }

HPALETTE TWsControlButton::GetPalette() { return FGlyph->GetPalette(); }

void TWsControlButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
      // The parents hear of it first, and their handlers may free this.
      if (!Survives(this, [&] { TGraphicControl::Dispatch(Message); })) return;
      // Reached only when the inherited dispatch left the button alive.
      if (Message.Msg == CM_MOUSEENTER)
        DoMouseEnter();
      else
        DoMouseLeave();
      return;
    }
    default:
      TGraphicControl::Dispatch(Message);
  }
}

void TWsControlButton::DoMouseEnter() {
  FMouseOver = true;
  // OnMouseEnter may free the button. It repaints only when it survives, and only flat or styled
  // faces change with hover.
  plat::TFreeWatch Watch(this);
  if (OnMouseEnter) OnMouseEnter(this);
  if (!Watch.Freed() && (FFlat || Styling())) Repaint();
}

void TWsControlButton::DoMouseLeave() {
  FMouseOver = false;
  plat::TFreeWatch Watch(this);
  if (OnMouseLeave) OnMouseLeave(this);
  if (!Watch.Freed() && (FFlat || Styling())) Repaint();
}

bool TWsControlButton::Active() {
  // While the form is being designed the button always shows its active face.
  return FDown || (FMouseOver && GetEnabled()) || GetComponentState().Contains(csDesigning);
}

// --- Press, release, repeat -----------------------------------------------------

void TWsControlButton::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (!Survives(this, [&] { TGraphicControl::MouseDown(Button, Shift, X, Y); })) return;
  // Only left presses by an enabled button set FDown. FDragging marks a press this button owns, so
  // MouseUp knows to click.
  if (Button == mbLeft && GetEnabled()) {
    if (!FDown) {
      FDown = true;
      Invalidate();
    }
    FDragging = true;
  }
  // The timer is created once, on the first repeating press. Each press restarts it at
  // InitialDelay; for example, the defaults tick after 400 ms and then every 100 ms.
  if (FRepeatClicks) {
    if (FTimer == nullptr) {
      FTimer = new TTimer(this);
      FTimer->SetEnabled(false);
      FTimer->SetOnTimer(TNotifyEvent(this, &TWsControlButton::TimerTick));
    }
    FTimer->SetInterval(FInitialDelay);
    FTimer->SetEnabled(true);
  }
}

void TWsControlButton::TimerTick(TObject* Sender) {
  // From the first tick on, the interval is Delay.
  FTimer->SetInterval(FDelay);
  // A tick does nothing while the button is up or another control holds the capture. The timer
  // keeps running until the next MouseUp.
  if (!FDown || GetCaptureControl() != this) return;
  plat::TFreeWatch Watch(this);
  try {
    Click();
  } catch (...) {
    // The repeats stop; the failure goes on to the application's handler.
    if (!Watch.Freed()) FTimer->SetEnabled(false);
    throw;
  }
}

void TWsControlButton::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // Every handler below (OnMouseUp, the click, the hover's) may free this
  // button, with its owner or form.
  plat::TFreeWatch Watch(this);
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (Watch.Freed()) return;
  if (FDragging) {
    // Cleared before the click, so its handlers see the button released.
    FDragging = false;
    FDown = false;
    FMouseOver = false;
    Repaint();
    // Clicks only when the release falls inside the client area; X equal to the width counts as
    // outside.
    if (X >= 0 && X < GetClientWidth() && Y >= 0 && Y < GetClientHeight()) Click();
    if (Watch.Freed()) return;
    // The hover state follows the control now under the pointer.
    if ((FFlat || Styling()) && GetEnabled()) {
      POINT Pos{};
      GetCursorPos(&Pos);
      const bool Over = FindDragTarget(Pos, true) == this;
      // FMouseOver is first set to the opposite of Over. The message then runs DoMouseEnter or
      // DoMouseLeave, which sets it to Over and repaints.
      FMouseOver = !Over;
      Perform(Over ? CM_MOUSEENTER : CM_MOUSELEAVE, 0, 0);
      if (Watch.Freed()) return;
    }
  }
  // Stops repeating at every release, including a release whose press did not start the timer.
  if (FTimer != nullptr) FTimer->SetEnabled(false);
}

// --- Painting ---------------------------------------------------------------------

void TWsControlButton::Paint() {
  TRect R = GetClientRect();
  switch (FStyle) {
    case cbsNone: {
      DrawGlyphFace(R);
      if (FGlyph->GetEmpty()) return;
      // The glyph is centred one pixel inside the face.
      R = Rect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
      TSize Size;
      GetGlyphSize(Size);
      TRect G = CenteredRect(R, Size.cx, Size.cy);
      if (FDown) {
        // A pressed glyph shifts one pixel right and, unless styled, one pixel down.
        const Integer Dy = Styling() ? 0 : 1;
        G = Rect(G.Left + 1, G.Top + Dy, G.Right + 1, G.Bottom + Dy);
      }
      DrawBitmapGlyph(G);
      break;
    }
    case cbsDropDown:
      DrawDropDownFace(R);
      break;
    default:
      DrawArrowFace(R);
      break;
  }
}

void TWsControlButton::PaintPlainFace(TRect& R) {
  TCanvas* Canvas = GetCanvas();
  if (FFlat) {
    // A flat face draws its box only while active: sunken fsStatus when pressed, fsPopup when
    // hovered. Otherwise it is only filled with Color.
    if (Active()) R = PaintFrameStyleBox(Canvas, R, FDown ? fsStatus : fsPopup);
    Canvas->GetBrush()->SetColor(GetColor());
  } else {
    if (FDown)
      R = PaintEdgeRings(Canvas, R, clBtnShadow, clBtnShadow, kAllSides, 1);
    else
      R = PaintFrameStyleBox(Canvas, R, fsButtonUp);
    Canvas->GetBrush()->SetColor(clBtnFace);
  }
  Canvas->FillRect(R);
}

bool TWsControlButton::PaintStyledFace(TRect& R, uint8_t Element, Integer First, bool Arrow) {
  TThemeServices* Services = SharedThemeServices();
  if (!Services->StylingActive()) return false;
  TCanvas* Canvas = GetCanvas();
  const TThemedElement E = TThemedElement(Element);
  if (FFlat && !Active()) {
    // A flat styled button shows only a bare arrow until it is active.
    Canvas->GetBrush()->SetColor(GetColor());
    Canvas->FillRect(R);
    if (Arrow) {
      if (FStyle == cbsDropDown)
        PaintDropArrow(Canvas, R, true, false, GetEnabled());
      else
        PaintPointingArrow(Canvas, R, true, ArrowDirection(FStyle), false, GetEnabled());
    }
  } else {
    // Pressed wins over hot, and hot over disabled. Example: First 6 (cbsDown) while pressed gives
    // detail 8.
    Integer Detail = First;  // normal
    if (FDown)
      Detail = First + 2;
    else if (Active())
      Detail = First + 1;
    else if (!GetEnabled())
      Detail = First + 3;
    const TThemePartDetails Part = TThemeServices::ResolvePart(E, Detail);
    if (E == teScrollBar) {
      // The thumb button's edges lie outside the control.
      TBitmap Face;
      // The part is painted over a rectangle reaching 1 pixel left, 2 up and 2 right and down
      // beyond the bitmap, so its edges are clipped off.
      Face.SetPixelFormat(pf24bit);
      Face.SetSize(R.Width(), R.Height());
      Services->PaintPart(Face.GetCanvas()->GetHandle(), Part,
                          Rect(-1, -2, R.Width() + 2, R.Height() + 2));
      Canvas->Draw(R.Left, R.Top, &Face);
    } else {
      Services->PaintPart(Canvas->GetHandle(), Part, R);
    }
  }
  // Both styled paths leave a content area 2 pixels inside on every side.
  R = Rect(R.Left + 2, R.Top + 2, R.Right - 2, R.Bottom - 2);
  return true;
}

void TWsControlButton::DrawGlyphFace(TRect& R) {
  // A styled glyph face uses the scroll-bar element, details 18 to 21.
  if (PaintStyledFace(R, teScrollBar, 18, false)) return;
  PaintPlainFace(R);
}

void TWsControlButton::DrawArrowFace(TRect& R) {
  // Each arrow style owns four spin details: up starts at 2, down at 6, right at 10 and left at
  // 14.
  Integer First = 2;  // cbsUp
  switch (FStyle) {
    case cbsDown:
      First = 6;
      break;
    case cbsRight:
      First = 10;
      break;
    case cbsLeft:
      First = 14;
      break;
    default:
      break;
  }
  if (PaintStyledFace(R, teSpin, First, true)) return;
  PaintPlainFace(R);
  PaintPointingArrow(GetCanvas(), R, false, ArrowDirection(FStyle), FDown, GetEnabled());
}

void TWsControlButton::DrawDropDownFace(TRect& R) {
  if (Styling()) {
    // The styled drop-down face is grown by one pixel on each side before the combo box element,
    // details 2 to 5, is painted.
    R = Rect(R.Left - 1, R.Top - 1, R.Right + 1, R.Bottom + 1);
    PaintStyledFace(R, teComboBox, 2, true);
    return;
  }
  PaintPlainFace(R);
  PaintDropArrow(GetCanvas(), R, false, FDown, GetEnabled());
}

void TWsControlButton::DrawBitmapGlyph(const TRect& R) {
  TSize Size;
  GetGlyphSize(Size);
  if (Size.cx <= 0 || Size.cy <= 0) return;
  // The second frame of the strip is used only when the button is disabled and the strip holds at
  // least two frames.
  const Integer Index = (!GetEnabled() && FNumGlyphs >= 2) ? 1 : 0;
  TCanvas* Canvas = GetCanvas();
  // What is under the glyph, the glyph over it with its bottom-left colour
  // left out, then the whole back in place.
  TBitmap Work;
  Work.SetPixelFormat(pf24bit);
  Work.SetSize(R.Width(), R.Height());
  Work.GetCanvas()->CopyRect(Rect(0, 0, R.Width(), R.Height()), Canvas, R);
  const TColor Transparent = FGlyph->GetCanvas()->GetPixel(0, FGlyph->GetHeight() - 1);
  // The frame at Index * Size.cx is stretched onto the copied background. Pixels of the
  // transparent colour leave the background showing.
  BlitTransparentStretched(Work.GetCanvas(), FGlyph, Rect(0, 0, R.Width(), R.Height()),
                           Bounds(Index * Size.cx, 0, Size.cx, Size.cy), Transparent);
  Canvas->Draw(R.Left, R.Top, &Work);
}

}  // namespace widgets
