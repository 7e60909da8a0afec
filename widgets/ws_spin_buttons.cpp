// The spin buttons.
#include "widgets/ws_spin_buttons.h"

#include "platform/controls/controls.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/exceptions.h"
#include "platform/user/input.h"
#include "platform/rtl/free_watch.h"

namespace widgets {

PLAT_IMPLEMENT_CLASS(TWsSpinButtons, TWinControl, &NewComponent<TWsSpinButtons>)

TWsSpinButtons::TWsSpinButtons(TComponent* AOwner) : TWinControl(AOwner) {
  // Removing csAcceptsControls and csSetCaption from the control style keeps other controls from
  // being dropped into the pair and keeps it from taking a caption.
  FControlStyle = FControlStyle - TControlStyle{csAcceptsControls, csSetCaption};
  // Both buttons must exist before the glyph setters below run, since SetGlyphUpRight and
  // SetGlyphDownLeft use them without a null check.
  FUpRight = CreateButton();
  FDownLeft = CreateButton();
  // Null glyphs give each button the arrow of the starting direction, sdUpDown: cbsUp for the
  // up/right button and cbsDown for the other.
  SetGlyphUpRight(nullptr);
  SetGlyphDownLeft(nullptr);
  SetColor(clBtnFace);
  SetParentColor(true);
  // SetBounds places the buttons before the pair takes its size. Stacked and 25 high, the up
  // button gets 12 and the down button gets 25 - 12 - 1 = 12.
  SetBounds(GetLeft(), GetTop(), 16, 25);
}

TWsControlButton* TWsSpinButtons::CreateButton() {
  auto* Button = new TWsControlButton(this);
  // Both buttons share one click handler and one mouse-down handler; ButtonClicked tells them
  // apart by Sender.
  Button->OnClick = TNotifyEvent(this, &TWsSpinButtons::ButtonClicked);
  Button->OnMouseDown = TMouseEvent(this, &TWsSpinButtons::ButtonMouseDown);
  Button->SetVisible(true);
  Button->SetEnabled(true);
  Button->SetRepeatClicks(true);
  Button->SetParent(this);
  // GlyphChanged is handed the glyph bitmap rather than the button as Sender, and it matches that
  // bitmap against each button's GetGlyph().
  Button->OnGlyphChange = TNotifyEvent(this, &TWsSpinButtons::GlyphChanged);
  Button->SetNumGlyphs(2);
  return Button;
}

void TWsSpinButtons::ButtonClicked(TObject* Sender) {
  // Any sender other than the up/right button counts as the down/left one.
  if (Sender == FUpRight)
    UpRightClick();
  else
    DownLeftClick();
}

void TWsSpinButtons::UpRightClick() {
  if (OnUpRightClick) OnUpRightClick(this);
}

void TWsSpinButtons::DownLeftClick() {
  if (OnDownLeftClick) OnDownLeftClick(this);
}

void TWsSpinButtons::ButtonMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                     Integer X, Integer Y) {
  // Only a left-button press moves the focus; other buttons press without touching it.
  if (Button != mbLeft) return;
  // The focus moving runs the exit and enter handlers, which may free
  // these buttons: the press then ends quietly.
  plat::TFreeWatch Watch(this);
  // When a focusable FocusControl lacks the focus, the focus goes there instead of to the pair,
  // and the return skips the pair's own focusing.
  if (FFocusControl != nullptr && FFocusControl->GetTabStop() && FFocusControl->CanFocus() &&
      !FFocusControl->Focused()) {
    FFocusControl->SetFocus();
    if (Watch.Freed()) return;
    // A control that keeps the focus elsewhere cancels the press quietly.
    if (FFocusControl == nullptr || !FFocusControl->Focused()) Abort();
    return;
  }
  // With no FocusControl to take it, the pair itself takes the focus if it is a tab stop.
  if (GetTabStop() && CanFocus() && !Focused()) {
    SetFocus();
    if (Watch.Freed()) return;
    if (!Focused()) Abort();
  }
}

TWsControlButtonStyle TWsSpinButtons::ArrowStyle(bool UpRight) const {
  // For left-right the up/right button shows a right arrow and the other a left arrow; for any
  // other direction they show up and down.
  if (FDirection == sdLeftRight) return UpRight ? cbsRight : cbsLeft;
  return UpRight ? cbsUp : cbsDown;
}

void TWsSpinButtons::GlyphChanged(TObject* Sender) {
  // Any bitmap other than the up/right button's glyph is taken as the down/left button's.
  const bool UpRight = FUpRight != nullptr && Sender == FUpRight->GetGlyph();
  TWsControlButton* Button = UpRight ? FUpRight : FDownLeft;
  if (Button == nullptr) return;
  // A non-empty glyph marks the button custom and drops its arrow; an empty one clears the flag
  // and restores the arrow for the current Direction.
  const bool Custom = !Button->GetGlyph()->GetEmpty();
  (UpRight ? FCustomUpRight : FCustomDownLeft) = Custom;
  Button->SetStyle(Custom ? cbsNone : ArrowStyle(UpRight));
}

// The flag and cbsNone are set before the glyph is handed over, so a change notice that reaches
// GlyphChanged can still settle both from the bitmap.
void TWsSpinButtons::SetGlyphUpRight(TBitmap* Value) {
  if (Value != nullptr) {
    FCustomUpRight = true;
    FUpRight->SetStyle(cbsNone);
    FUpRight->SetGlyph(Value);  // an empty bitmap brings the arrow back
  } else {
    // The glyph is cleared before the arrow style is set back, and the custom flag drops last.
    FUpRight->SetGlyph(nullptr);
    FUpRight->SetStyle(ArrowStyle(true));
    FCustomUpRight = false;
  }
}

void TWsSpinButtons::SetGlyphDownLeft(TBitmap* Value) {
  if (Value != nullptr) {
    FCustomDownLeft = true;
    FDownLeft->SetStyle(cbsNone);
    FDownLeft->SetGlyph(Value);
  } else {
    FDownLeft->SetGlyph(nullptr);
    FDownLeft->SetStyle(ArrowStyle(false));
    FCustomDownLeft = false;
  }
}

// Changing the direction discards both custom glyphs, so each button shows the arrow for the new
// direction.
void TWsSpinButtons::SetDirection(TSpinDirection Value) {
  if (Value == FDirection) return;
  FDirection = Value;
  SetGlyphUpRight(nullptr);
  SetGlyphDownLeft(nullptr);
  Invalidate();
}

void TWsSpinButtons::SetOrientation(TOrientation Value) {
  if (Value == FOrientation) return;
  FOrientation = Value;
  // While loading, the width is left as read. Otherwise stacked halves it and side by side doubles
  // it: 32 wide becomes 16 stacked, and 33 also becomes 16.
  if (!GetComponentState().Contains(csLoading))
    SetWidth(Value == orVertical ? GetWidth() / 2 : GetWidth() * 2);
  Invalidate();
}

void TWsSpinButtons::SetFlat(bool Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  FUpRight->SetFlat(Value);
  FDownLeft->SetFlat(Value);
}

void TWsSpinButtons::SetEnabled(bool Value) {
  if (Value == GetEnabled()) return;
  TWinControl::SetEnabled(Value);
  FUpRight->SetEnabled(Value);
  FDownLeft->SetEnabled(Value);
}

// The free notification keeps FFocusControl from dangling: Notification clears it when that
// control is removed. The old control's subscription is dropped first.
void TWsSpinButtons::SetFocusControl(TWinControl* Value) {
  if (Value == FFocusControl) return;
  if (FFocusControl != nullptr) FFocusControl->RemoveFreeNotification(this);
  FFocusControl = Value;
  if (Value != nullptr) Value->FreeNotification(this);
}

void TWsSpinButtons::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FFocusControl) FFocusControl = nullptr;
}

// W and H come by reference so an override can change the size; the version here leaves them as
// they are. Nothing is placed while loading, or until both buttons exist.
void TWsSpinButtons::ArrangeButtons(Integer& W, Integer& H) {
  if (GetComponentState().Contains(csLoading) || FUpRight == nullptr || FDownLeft == nullptr)
    return;
  if (FOrientation == orVertical) {
    // Stacked and 25 high: h = 12, so the up button covers 0..12 and the down button starts at 12
    // with height 25 - 12 - 1 = 12.
    const Integer h = H / 2;
    FUpRight->SetBounds(0, 0, W, h);
    FDownLeft->SetBounds(0, h, W, H - h - 1);
  } else {
    // Side by side, 33 wide and 17 high: the down/left button gets w = 16, the up/right button
    // starts at 16 with width 17, and both are 16 high.
    const Integer w = W / 2;
    FDownLeft->SetBounds(0, 0, w, H - 1);
    FUpRight->SetBounds(w, 0, W - w, H - 1);
  }
}

// The buttons are placed for the requested size first, and the pair then takes whatever W and H
// ArrangeButtons hands back.
void TWsSpinButtons::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  Integer W = AWidth, H = AHeight;
  ArrangeButtons(W, H);
  TWinControl::SetBounds(ALeft, ATop, W, H);
}

// ArrangeButtons placed nothing while loading, so Loaded places the buttons once for the final
// size. It resizes only if an override changed W or H.
void TWsSpinButtons::Loaded() {
  TWinControl::Loaded();
  Integer W = GetWidth(), H = GetHeight();
  ArrangeButtons(W, H);
  if (W != GetWidth() || H != GetHeight()) SetBounds(GetLeft(), GetTop(), W, H);
}

// Up and Down click the buttons and run their handlers as a mouse click would; any other key goes
// straight to the base.
void TWsSpinButtons::KeyDown(Word& Key, TShiftState Shift) {
  plat::TFreeWatch Watch(this);
  if (Key == VK_UP)
    FUpRight->Click();
  else if (Key == VK_DOWN)
    FDownLeft->Click();
  // The click's handler may have freed these buttons: the key is used up.
  if (Watch.Freed()) {
    Key = 0;
    return;
  }
  TWinControl::KeyDown(Key, Shift);
}

void TWsSpinButtons::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // Asking for the arrow keys keeps them from moving focus within a dialog, so KeyDown receives
    // VK_UP and VK_DOWN.
    case WM_GETDLGCODE:
      Message.Result = DLGC_WANTARROWS;
      return;
    case WM_SIZE: {
      // OnResize may free the buttons.
      if (!Survives(this, [&] { TWinControl::Dispatch(Message); })) return;
      // After a resize the buttons are placed for the new size. SetBounds runs only if
      // ArrangeButtons changed W or H, which the version here never does.
      Integer W = GetWidth(), H = GetHeight();
      ArrangeButtons(W, H);
      if (W != GetWidth() || H != GetHeight()) SetBounds(GetLeft(), GetTop(), W, H);
      Message.Result = 0;
      return;
    }
    case CM_COLORCHANGED:
      // The buttons take the pair's color once the base has applied it.
      TWinControl::Dispatch(Message);
      if (FUpRight != nullptr) FUpRight->SetColor(GetColor());
      if (FDownLeft != nullptr) FDownLeft->SetColor(GetColor());
      return;
    default:
      TWinControl::Dispatch(Message);
  }
}

}  // namespace widgets
