// The framework's standard button controls and labels: TButton (over a
// BUTTON push button: Default, Cancel, ModalResult), TCheckBox (two or
// three states), TRadioButton (one checked per parent), TGroupBox (a
// BUTTON group box holding controls) and TLabel (a windowless caption with
// an accelerator for its FocusControl). Setting Checked or State to a new
// value from code fires OnClick; clicks of the user arrive as BN_CLICKED.
//
// Implemented in std_ctrls.cpp (buttons, check boxes, group box) and
// labels.cpp (TCustomLabel); StdCtrlsUnit registers them for form streaming.
#pragma once

#include <string>

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"

namespace plat {

enum TTextLayout : uint8_t { tlTop, tlCenter, tlBottom };
enum TCheckBoxState : uint8_t { cbUnchecked, cbChecked, cbGrayed };

// A windowed control over a BUTTON window: clicks come back as CN_COMMAND.
class TButtonControl : public TWinControl {
  PLAT_DECLARE_CLASS(TButtonControl, TWinControl)
  explicit TButtonControl(TComponent* AOwner);

 protected:
  virtual bool GetChecked() { return false; }
  virtual void SetChecked(bool Value) {}
  // While set, a change of the check fires no OnClick (the mouse's first
  // press only takes the focus).
  bool FClicksDisabled = false;
  void WndProc(TMessage& Message) override;
};

class TButton : public TButtonControl {
  PLAT_DECLARE_CLASS(TButton, TButtonControl)
  explicit TButton(TComponent* AOwner);

  // Enter clicks the default button while no other button has the focus.
  bool GetDefault() const { return FDefault; }
  void SetDefault(bool Value);
  // Esc clicks a cancel button.
  bool GetCancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  // A click sets the form's ModalResult to this (mrNone: leaves it).
  TModalResult GetModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  // Shows the button as the one Enter would click.
  bool GetActive() const { return FActive; }

  void Click() override;
  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  // Switches the window between the default and the plain push look.
  virtual void SetButtonStyle(bool ADefault);

  bool FDefault = false;
  bool FCancel = false;
  bool FActive = false;
  TModalResult FModalResult = mrNone;
};

// Whether a push button clicks on a key its form offers it: Enter
// (CM_DIALOGKEY) when it is the active button, Esc when it is a cancel
// button, both without modifiers, or its caption's accelerator
// (CM_DIALOGCHAR); never while it cannot take the focus. Push buttons
// painted by other libraries answer the keys the same way.
bool IsButtonDialogKey(TWinControl* Button, const TMessage& Message, bool Active, bool Cancel);

class TCustomCheckBox : public TButtonControl {
  PLAT_DECLARE_CLASS(TCustomCheckBox, TButtonControl)
  explicit TCustomCheckBox(TComponent* AOwner);

  // The text right of the box (taRightJustify, the default) or left of it
  // (taLeftJustify).
  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool GetAllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  TCheckBoxState GetState() const { return FState; }
  // A new state is shown and fires OnClick.
  void SetState(TCheckBoxState Value);
  bool GetChecked() override { return FState == cbChecked; }
  void SetChecked(bool Value) override { SetState(Value ? cbChecked : cbUnchecked); }

  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  // The user's click: unchecked, checked, then grayed when allowed.
  virtual void Toggle();

  TAlignment FAlignment = taRightJustify;
  bool FAllowGrayed = false;
  TCheckBoxState FState = cbUnchecked;
};

class TCheckBox : public TCustomCheckBox {
  PLAT_DECLARE_CLASS(TCheckBox, TCustomCheckBox)
  using TCustomCheckBox::TCustomCheckBox;
};

class TRadioButton : public TButtonControl {
  PLAT_DECLARE_CLASS(TRadioButton, TButtonControl)
  explicit TRadioButton(TComponent* AOwner);

  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  bool GetChecked() override { return FChecked; }
  // Checking unchecks the other radio buttons of the same parent and fires
  // OnClick; unchecking fires nothing.
  void SetChecked(bool Value) override;

  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;

  TAlignment FAlignment = taRightJustify;
  bool FChecked = false;
};

// A frame with a caption around a group of controls; a container.
class TCustomGroupBox : public TWinControl {
  PLAT_DECLARE_CLASS(TCustomGroupBox, TWinControl)
  explicit TCustomGroupBox(TComponent* AOwner);
  void Dispatch(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  // Below the caption line and inside the frame.
  void AdjustClientRect(TRect& Rect) override;
};

class TGroupBox : public TCustomGroupBox {
  PLAT_DECLARE_CLASS(TGroupBox, TCustomGroupBox)
  using TCustomGroupBox::TCustomGroupBox;
};

// A caption drawn on its parent. Its "&" letter focuses FocusControl; with
// AutoSize the bounds follow the text (AdjustBounds).
class TCustomLabel : public TGraphicControl {
  PLAT_DECLARE_CLASS(TCustomLabel, TGraphicControl)
  explicit TCustomLabel(TComponent* AOwner);

  TAlignment GetAlignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);
  TTextLayout GetLayout() const { return FLayout; }
  void SetLayout(TTextLayout Value);
  bool GetWordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  bool GetShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool Value);
  // A transparent label lets its parent show through; an opaque one fills
  // its bounds with Color.
  bool GetTransparent() const { return !FControlStyle.Contains(csOpaque); }
  void SetTransparent(bool Value);
  TWinControl* GetFocusControl() const { return FFocusControl; }
  void SetFocusControl(TWinControl* Value);
  void SetAutoSize(bool Value) override;

  void Dispatch(TMessage& Message) override;

 protected:
  // The text drawn (the caption; subclasses may add to it).
  virtual std::string GetLabelText() { return GetCaption(); }
  // Draws the text with DrawText's Flags into Rect (DT_CALCRECT measures).
  virtual void DoDrawText(TRect& Rect, UINT Flags);
  // With AutoSize: the bounds take the text's size, keeping the side the
  // alignment anchors.
  virtual void AdjustBounds();
  void Paint() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TAlignment FAlignment = taLeftJustify;
  TTextLayout FLayout = tlTop;
  bool FWordWrap = false;
  bool FShowAccelChar = true;
  TWinControl* FFocusControl = nullptr;
};

class TLabel : public TCustomLabel {
  PLAT_DECLARE_CLASS(TLabel, TCustomLabel)
  using TCustomLabel::TCustomLabel;
};

// The unit that registers these classes and their published properties.
const TUnitInfo* StdCtrlsUnit();

}  // namespace plat
