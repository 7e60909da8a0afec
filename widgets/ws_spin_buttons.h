// TWsSpinButtons: a windowed pair of repeating control buttons, stacked up
// over down or side by side, with their default arrows following
// Direction unless a custom glyph is set. A press gives the focus to
// FocusControl (or takes it); the Up and Down keys click the buttons. The
// spin edit steps its value through one.
#pragma once

#include "platform/forms/controls.h"
#include "widgets/ws_control_button.h"

namespace widgets {

enum TSpinDirection : uint8_t { sdUpDown, sdLeftRight };

class TWsSpinButtons : public TWinControl {
  PLAT_DECLARE_CLASS(TWsSpinButtons, TWinControl)
  // 16 x 25, stacked, with the default arrows.
  explicit TWsSpinButtons(TComponent* AOwner);

  TSpinDirection GetDirection() const { return FDirection; }
  // Drops the custom glyphs: the arrows follow the new direction.
  virtual void SetDirection(TSpinDirection Value);
  TOrientation GetOrientation() const { return FOrientation; }
  // Side by side doubles Width, stacked halves it (not while loading).
  virtual void SetOrientation(TOrientation Value);
  bool GetFlat() const { return FFlat; }
  virtual void SetFlat(bool Value);
  void SetEnabled(bool Value) override;
  TWinControl* GetFocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* Value);
  // A glyph replaces the button's arrow; nil or an empty bitmap brings the
  // arrow back.
  TBitmap* GetGlyphUpRight() const { return FUpRight->GetGlyph(); }
  virtual void SetGlyphUpRight(TBitmap* Value);
  TBitmap* GetGlyphDownLeft() const { return FDownLeft->GetGlyph(); }
  virtual void SetGlyphDownLeft(TBitmap* Value);
  Integer GetNumGlyphsUpRight() const { return FUpRight->GetNumGlyphs(); }
  virtual void SetNumGlyphsUpRight(Integer Value) { FUpRight->SetNumGlyphs(Value); }
  Integer GetNumGlyphsDownLeft() const { return FDownLeft->GetNumGlyphs(); }
  virtual void SetNumGlyphsDownLeft(Integer Value) { FDownLeft->SetNumGlyphs(Value); }
  bool GetCustomGlyphUpRight() const { return FCustomUpRight; }
  bool GetCustomGlyphDownLeft() const { return FCustomDownLeft; }

  TWsControlButton* GetUpRightButton() const { return FUpRight; }
  TWsControlButton* GetDownLeftButton() const { return FDownLeft; }

  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  void Loaded() override;
  void Dispatch(TMessage& Message) override;

  TNotifyEvent OnUpRightClick;
  TNotifyEvent OnDownLeftClick;

 protected:
  virtual TWsControlButton* CreateButton();
  virtual void ButtonClicked(TObject* Sender);
  virtual void ButtonMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X,
                               Integer Y);
  virtual void GlyphChanged(TObject* Sender);
  // Places the buttons for a control of W x H: stacked, the up button the
  // upper half (H div 2) and the down button the rest less one pixel; side
  // by side, the down/left button the left half, both one pixel short of
  // the height.
  virtual void ArrangeButtons(Integer& W, Integer& H);
  virtual void UpRightClick();
  virtual void DownLeftClick();
  void KeyDown(Word& Key, TShiftState Shift) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  // The arrow style of a button by Direction.
  TWsControlButtonStyle ArrowStyle(bool UpRight) const;

  TWsControlButton* FUpRight = nullptr;
  TWsControlButton* FDownLeft = nullptr;
  TSpinDirection FDirection = sdUpDown;
  TOrientation FOrientation = orVertical;
  bool FFlat = false;
  TWinControl* FFocusControl = nullptr;
  bool FCustomUpRight = false;
  bool FCustomDownLeft = false;
};

}  // namespace widgets
