// TWsSpinEdit: a framed edit holding a decimal number as its text, with
// spin buttons embedded at its right edge. Reading Value parses the text
// (Min when it is no number); writing it clamps to Min..Max and writes the
// number with Decimals digits after the decimal separator. The arrow and
// page keys and the mouse wheel step the value; a key filter keeps the
// text a number; AllowKeyEdit decides whether the text may be typed,
// deleted, pasted or cut at all.
#pragma once

#include <string>

#include "widgets/ws_edit.h"
#include "widgets/ws_spin_buttons.h"

namespace widgets {

enum TSpinButtonType : uint8_t { sbtUp, sbtDown };
using TSpinChangingEvent = TEvent<void(TObject* Sender, bool& AllowChange)>;
using TSpinButtonEvent = TEvent<void(TObject* Sender, TSpinButtonType Button)>;

class TWsSpinEdit : public TWsCustomEdit {
  PLAT_DECLARE_CLASS(TWsSpinEdit, TWsCustomEdit)
  // 47 wide, right-aligned, range 0..100, showing "0".
  explicit TWsSpinEdit(TComponent* AOwner);

  // The text as a number: Min when it is no number; with an empty text,
  // BlankValue when AllowBlank, else Min's text is written (firing
  // OnChange) and read back.
  double GetValue();
  // Clamped (ClampValue), then written with Decimals digits. While the
  // form loads, the value waits for Loaded, after Min, Max and Decimals.
  virtual void SetValue(double X);
  // Value to the nearest integer, halves to even; outside the Integer
  // range it stops at the range's ends.
  Integer GetIntegerValue();
  void SetIntegerValue(Integer Value) { SetValue(Value); }
  // Min..Max when Min and Max differ or CheckRange is on; X itself
  // otherwise.
  virtual double ClampValue(double X);

  double GetMin() const { return FMin; }
  // Above Max raises Max with it; the value is clamped again.
  virtual void SetMin(double Value);
  double GetMax() const { return FMax; }
  // Below Min lowers Min with it; the value is clamped again.
  virtual void SetMax(double Value);
  bool GetCheckRange() const { return FCheckRange; }
  virtual void SetCheckRange(bool Value);
  Byte GetDecimals() const { return FDecimals; }
  // 0 .. 18; the text is written again.
  virtual void SetDecimals(Byte Value);
  bool GetIntegersOnly() const { return FIntegersOnly; }
  // On: no decimals, and the value rounds to an integer.
  virtual void SetIntegersOnly(bool Value);
  double GetIncrement() const { return FIncrement; }
  void SetIncrement(double Value) { FIncrement = Value; }
  double GetPageSize() const { return FPageSize; }
  void SetPageSize(double Value) { FPageSize = Value; }
  bool GetAllowBlank() const { return FAllowBlank; }
  void SetAllowBlank(bool Value) { FAllowBlank = Value; }
  double GetBlankValue() const { return FBlankValue; }
  void SetBlankValue(double Value) { FBlankValue = Value; }
  bool GetAllowKeyEdit() const { return FAllowKeyEdit; }
  void SetAllowKeyEdit(bool Value) { FAllowKeyEdit = Value; }
  Integer GetButtonWidth() const { return FButtonWidth; }
  virtual void SetButtonWidth(Integer Value);
  TSpinDirection GetDirection() const { return FButtons->GetDirection(); }
  virtual void SetDirection(TSpinDirection Value) { FButtons->SetDirection(Value); }
  TOrientation GetOrientation() const { return FButtons->GetOrientation(); }
  virtual void SetOrientation(TOrientation Value);
  TBitmap* GetButtonUpGlyph() const { return FButtons->GetGlyphUpRight(); }
  virtual void SetButtonUpGlyph(TBitmap* Value) { FButtons->SetGlyphUpRight(Value); }
  TBitmap* GetButtonDownGlyph() const { return FButtons->GetGlyphDownLeft(); }
  virtual void SetButtonDownGlyph(TBitmap* Value) { FButtons->SetGlyphDownLeft(Value); }
  Integer GetButtonUpNumGlyphs() const { return FButtons->GetNumGlyphsUpRight(); }
  virtual void SetButtonUpNumGlyphs(Integer Value) { FButtons->SetNumGlyphsUpRight(Value); }
  Integer GetButtonDownNumGlyphs() const { return FButtons->GetNumGlyphsDownLeft(); }
  virtual void SetButtonDownNumGlyphs(Integer Value) { FButtons->SetNumGlyphsDownLeft(Value); }
  void SetFlatButtons(bool Value) override;
  void SetFrameStyle(TFrameStyle Value) override;

  // The embedded pair, and its up (0) or down (1) button.
  TWsSpinButtons* GetButtons() const { return FButtons; }
  virtual TWsControlButton* ButtonOf(Integer Index);
  // Where the text goes: the client area left of the buttons.
  TRect GetEditArea() override;

  void Loaded() override;
  void Dispatch(TMessage& Message) override;

  TSpinChangingEvent OnChanging;
  TSpinButtonEvent OnButtonClick;

 protected:
  // Places the buttons at the right edge (growing the edit to the font's
  // text height first).
  virtual void PositionButtons();
  // Keeps the text off the buttons through the edit's right margin.
  virtual void SetEditRect();
  virtual bool IsValidChar(char Key);
  virtual void UpClick(TObject* Sender);
  virtual void DownClick(TObject* Sender);
  // ReadOnly beeps; OnChanging may refuse; then the step and OnButtonClick.
  virtual void IncreaseValue(double Amount);
  virtual void DecreaseValue(double Amount);
  virtual bool CanChange();
  virtual void NotifyButtonClick(TSpinButtonType Button);
  void UpdateFrame(bool MouseFlag, bool Value) override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void KeyPress(char& Key) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  bool DoMouseWheelDown(TShiftState Shift, const TPoint& MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, const TPoint& MousePos) override;
  // Reads and drops the obsolete "FlatButtonParentColor".
  void DefineProperties(TFiler* Filer) override;

 private:
  // The text as a number, or Min.
  double TextValue();
  // A step of IncreaseValue or DecreaseValue: asks OnChanging, moves the
  // value by Amount, reports Button; nothing after a handler that freed
  // the edit.
  void StepValue(double Amount, TSpinButtonType Button);
  // The value written again as read; false when OnChange freed the edit.
  bool RewriteValue();
  bool Loading() const { return GetComponentState().Contains(csLoading); }

  TWsSpinButtons* FButtons;
  double FMin = 0;
  double FMax = 100;
  double FIncrement = 1;
  double FPageSize = 10;
  double FBlankValue = 0;
  bool FCheckRange = false;
  Byte FDecimals = 0;
  bool FIntegersOnly = true;
  bool FAllowBlank = false;
  bool FAllowKeyEdit = false;
  Integer FButtonWidth = 17;
  // A Value read from the form, applied in Loaded.
  double FLoadedValue = 0;
  bool FValueLoaded = false;
  // The value written last and its text at FShownDecimals: a list that
  // shows each row's value in the edit writes the same number again and
  // again, and formatting it is the dear part.
  double FShownValue = 0;
  Byte FShownDecimals = 0;
  std::string FShownText;
};

}  // namespace widgets
