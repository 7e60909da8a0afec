// Push buttons, check boxes, radio buttons and group boxes over the BUTTON
// window class, and the registration of the standard controls.
#include "platform/forms/std_ctrls.h"
#include "platform/forms/internal/enum_infos.h"

#include "platform/controls/button.h"
#include "platform/controls/controls.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/free_watch.h"
#include "platform/rtl/published.h"
#include "platform/user/input.h"

namespace plat {

// Each class is tied to its parent and to a factory made from NewComponent of itself, the bases
// TButtonControl and TCustomGroupBox included.
PLAT_IMPLEMENT_CLASS(TButtonControl, TWinControl, &NewComponent<TButtonControl>)
PLAT_IMPLEMENT_CLASS(TButton, TButtonControl, &NewComponent<TButton>)
PLAT_IMPLEMENT_CLASS(TCustomCheckBox, TButtonControl, &NewComponent<TCustomCheckBox>)
PLAT_IMPLEMENT_CLASS(TCheckBox, TCustomCheckBox, &NewComponent<TCheckBox>)
PLAT_IMPLEMENT_CLASS(TRadioButton, TButtonControl, &NewComponent<TRadioButton>)
PLAT_IMPLEMENT_CLASS(TCustomGroupBox, TWinControl, &NewComponent<TCustomGroupBox>)
PLAT_IMPLEMENT_CLASS(TGroupBox, TCustomGroupBox, &NewComponent<TGroupBox>)

namespace {

// CN_COMMAND carries WM_COMMAND's WParam, whose high word is the notification (BN_CLICKED,
// BN_DOUBLECLICKED) and whose low word is the control's ID.
WORD NotifyCode(const TMessage& Message) { return HIWORD(uint32_t(Message.WParam)); }

// The height of a line of Font's text.
Integer FontLineHeight(TFont* Font) {
  // A memory DC compatible with the screen is used only to measure; the font must be selected into
  // it for GetTextMetrics to report that font's metrics.
  HDC DC = CreateCompatibleDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, Font->GetHandle());
  TEXTMETRIC Metrics{};
  GetTextMetrics(DC, &Metrics);
  // The old object goes back in before DeleteDC so the font handle is not left selected in a DC
  // being destroyed.
  SelectObject(DC, Old);
  DeleteDC(DC);
  // tmHeight is ascent plus descent, without external leading; if GetTextMetrics fails the zeroed
  // Metrics yield 0.
  return Metrics.tmHeight;
}

}  // namespace

// --- TButtonControl ---------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {
  InitControls();
  // The BUTTON window tracks the mouse and reports clicks itself.
  FControlStyle = {csSetCaption, csDoubleClicks};
}

// A first press on an unfocused button only moves the focus: FClicksDisabled is held while the
// focus changes, so any CN_COMMAND or SetState/SetChecked call made meanwhile fires no OnClick.
void TButtonControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The press that brings the focus must not also count as a change
      // made through the focus.
      if (!Focused() && HandleAllocated()) {
        // OnExit and OnEnter may free the button: the press is then gone.
        TFreeWatch Watch(this);
        // Set before SetFocus, because the OnExit and OnEnter handlers run inside that call.
        FClicksDisabled = true;
        ::plat::SetFocus(GetWindowHandle());
        // Nothing of this object may be touched after it was freed, not even the flag.
        if (Watch.Freed()) return;
        FClicksDisabled = false;
        // Another control kept the focus, so the press is swallowed. The BUTTON window never sees
        // it, so no click follows.
        if (!Focused()) return;
      }
      break;
    case CN_COMMAND:
      // A command arriving while clicks are disabled never reaches inherited WndProc.
      if (FClicksDisabled) return;
      break;
    default:
      break;
  }
  inherited::WndProc(Message);
}

// --- TButton ------------------------------------------------------------------------

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  // 75 by 25 pixels at the parent's origin until the form places it.
  SetBounds(0, 0, 75, 25);
  // Matches the default true registered for the TabStop property in StartStdCtrls.
  FTabStop = true;
}

void TButton::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  CreateSubClass(Params, WC_BUTTON);
  // The style comes from FActive, so a recreated window keeps the default-button look it had.
  Params.Style |= FActive ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

// FDefault records the wish, while FActive is the look. Without a window, FActive is set directly
// and CreateParams applies it. With one, the form re-sends CM_FOCUSCHANGED for its active control,
// and Dispatch derives the look from that sender.
void TButton::SetDefault(bool Value) {
  FDefault = Value;
  if (!HandleAllocated()) {
    FActive = Value;
    return;
  }
  // The form decides again which button looks like the default one.
  if (TCustomForm* Form = GetParentForm(this))
    Form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Form->GetActiveControl()));
  else
    SetButtonStyle(Value);
}

void TButton::SetButtonStyle(bool ADefault) {
  FActive = ADefault;
  HWND Wnd = GetWindowHandle();
  if (Wnd == nullptr) return;
  // BS_TYPEMASK isolates the button type from the other style bits, so BM_SETSTYLE is sent only
  // when the window's look actually differs.
  const bool IsDefault = (GetWindowLong(Wnd, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  if (IsDefault != ADefault)
    SendMessage(Wnd, BM_SETSTYLE, ADefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, 1);
}

void TButton::Click() {
  // The form's result is set before inherited Click runs, so anything run from there already sees
  // it.
  if (TCustomForm* Form = GetParentForm(this)) Form->SetModalResult(FModalResult);
  inherited::Click();
}

bool IsButtonDialogKey(TWinControl* Button, const TMessage& Message, bool Active, bool Cancel) {
  switch (Message.Msg) {
    case CM_DIALOGKEY:
      // Enter depends on Active (the current look), not on Default. A focused non-default button
      // is Active, so Enter clicks it. Any Shift, Ctrl or Alt held, read from the key data in
      // LParam, refuses the key.
      return ((Message.WParam == VK_RETURN && Active) || (Message.WParam == VK_ESCAPE && Cancel)) &&
             KeyDataToShiftState(Message.LParam).Empty() && Button->CanFocus();
    case CM_DIALOGCHAR:
      // The accelerator works whether or not the button is active or a cancel button.
      return IsAccel(Word(Message.WParam), Button->GetCaption()) && Button->CanFocus();
    default:
      return false;
  }
}

void TButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
      if (IsButtonDialogKey(this, Message, FActive, FCancel)) {
        Click();
        // A result of 1 tells the form the key was used, so it goes no further.
        Message.Result = 1;
        return;
      }
      break;
    case CM_FOCUSCHANGED: {
      // A focused button is the one Enter clicks; otherwise the default one.
      auto* Sender = reinterpret_cast<TWinControl*>(Message.LParam);
      // Tabbing from a default OK button to Cancel gives Cancel the default look and takes it from
      // OK. Tabbing on to an edit gives it back to OK. A null sender casts to null, so it also
      // restores FDefault.
      if (dynamic_cast<TButton*>(Sender) != nullptr)
        SetButtonStyle(Sender == this);
      else
        SetButtonStyle(FDefault);
      break;
    }
    case CN_COMMAND:
      if (NotifyCode(Message) == BN_CLICKED) Click();
      // Every CN_COMMAND ends here; notifications other than BN_CLICKED are dropped without
      // reaching inherited Dispatch.
      return;
    default:
      break;
  }
  inherited::Dispatch(Message);
}

// --- TCustomCheckBox ----------------------------------------------------------------

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 97, 17);
  FTabStop = true;
}

void TCustomCheckBox::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  CreateSubClass(Params, WC_BUTTON);
  // BS_3STATE is the non-automatic style: the window never changes its own check. Toggle and
  // SetState drive it through BM_SETCHECK.
  Params.Style |= BS_3STATE;
  if (FAlignment == taLeftJustify) Params.Style |= BS_LEFTTEXT;
}

void TCustomCheckBox::CreateWnd() {
  inherited::CreateWnd();
  // The new window starts unchecked, so FState is pushed into it. The values 0, 1 and 2 of
  // TCheckBoxState equal BST_UNCHECKED, BST_CHECKED and BST_INDETERMINATE.
  SendMessage(GetWindowHandle(), BM_SETCHECK, WPARAM(FState), 0);
}

void TCustomCheckBox::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  // BS_LEFTTEXT is only read when the window is created, so a new alignment needs a new window.
  RecreateWnd();
}

void TCustomCheckBox::SetState(TCheckBoxState Value) {
  // Setting the current state again returns before Click, so it fires no OnClick.
  if (FState == Value) return;
  FState = Value;
  // Without a window only the field changes; CreateWnd shows it later.
  if (HWND Wnd = GetWindowHandle()) SendMessage(Wnd, BM_SETCHECK, WPARAM(FState), 0);
  if (!FClicksDisabled) Click();
}

void TCustomCheckBox::Toggle() {
  switch (FState) {
    // With AllowGrayed, clicks run unchecked, grayed, checked, unchecked. Without it, the box
    // alternates between unchecked and checked. A grayed box set from code still goes to checked.
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TCustomCheckBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DIALOGCHAR:
      if (IsAccel(Word(Message.WParam), GetCaption()) && CanFocus()) {
        // OnExit and OnEnter may free the box as the focus comes.
        if (Survives(this, [&] { SetFocus(); }) && Focused()) Toggle();
        // The character counts as used even when the focus was refused.
        Message.Result = 1;
        return;
      }
      break;
    case CN_COMMAND:
      if (NotifyCode(Message) == BN_CLICKED) Toggle();
      return;
    default:
      break;
  }
  inherited::Dispatch(Message);
}

// --- TRadioButton ------------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  // TabStop is not set here: SetChecked makes it follow the check.
  SetBounds(0, 0, 113, 17);
}

void TRadioButton::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  CreateSubClass(Params, WC_BUTTON);
  Params.Style |= BS_RADIOBUTTON;
  if (FAlignment == taLeftJustify) Params.Style |= BS_LEFTTEXT;
}

void TRadioButton::CreateWnd() {
  inherited::CreateWnd();
  // The new window starts unchecked, so FChecked is pushed into it.
  SendMessage(GetWindowHandle(), BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  RecreateWnd();
}

void TRadioButton::SetChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  // The checked button of a group is the one Tab reaches.
  SetTabStop(Value);
  if (HWND Wnd = GetWindowHandle())
    SendMessage(Wnd, BM_SETCHECK, Value ? BST_CHECKED : BST_UNCHECKED, 0);
  // Unchecking touches no sibling and fires nothing, which also ends the recursion below.
  if (!Value) return;
  if (FParent != nullptr)
    for (Integer i = 0; i < FParent->GetControlCount(); ++i) {
      auto* Sibling = dynamic_cast<TRadioButton*>(FParent->GetControl(i));
      if (Sibling != nullptr && Sibling != this) Sibling->SetChecked(false);
    }
  // OnClick fires only after the siblings are unchecked, so a handler sees a consistent group.
  if (!FClicksDisabled) Click();
}

void TRadioButton::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DIALOGCHAR:
      if (IsAccel(Word(Message.WParam), GetCaption()) && CanFocus()) {
        if (Survives(this, [&] { SetFocus(); }) && Focused()) SetChecked(true);
        Message.Result = 1;
        return;
      }
      break;
    case CN_COMMAND:
      switch (NotifyCode(Message)) {
        // A click on the already-checked button hits SetChecked's early return and fires no
        // OnClick.
        case BN_CLICKED: SetChecked(true); break;
        case BN_DOUBLECLICKED: DblClick(); break;
        default: break;
      }
      return;
    default:
      break;
  }
  inherited::Dispatch(Message);
}

// --- TCustomGroupBox ------------------------------------------------------------------------

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TWinControl(AOwner) {
  InitControls();
  // csAcceptsControls makes the box a container for the controls placed on it.
  FControlStyle = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption,
                   csDoubleClicks, csReplicatable};
  // 185 by 105 pixels at the parent's origin.
  SetBounds(0, 0, 185, 105);
}

void TCustomGroupBox::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  CreateSubClass(Params, WC_BUTTON);
  Params.Style |= BS_GROUPBOX;
}

void TCustomGroupBox::AdjustClientRect(TRect& Rect) {
  inherited::AdjustClientRect(Rect);
  Rect.Top += FontLineHeight(FFont);
  Rect = TRect{Rect.Left + 2, Rect.Top + 2, Rect.Right - 2, Rect.Bottom - 2};
}

void TCustomGroupBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCHITTEST:
      // The window class lets the mouse through; the framework's group box
      // takes it for the controls drawn on it.
      Message.Result = HTCLIENT;
      return;
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
      // The inherited handler runs first, so the new text or font is in place before Realign.
      // Realign then lays out the children again with AdjustClientRect's new caption height.
      // Invalidate redraws the caption and frame.
      inherited::Dispatch(Message);
      Realign();
      Invalidate();
      return;
    default:
      break;
  }
  inherited::Dispatch(Message);
}

// --- Registration ----------------------------------------------------------------------------

namespace {

// The names follow the enum order, so a name's index is its value.
const TEnumInfo CheckBoxStateInfo{"TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"}};
const TEnumInfo TextLayoutInfo{"TTextLayout", {"tlTop", "tlCenter", "tlBottom"}};

// The last argument of each property matches the field's initial value in the header and the
// constructors.
void StartStdCtrls() {
  RegisterProperties(
      TButton::StaticClass(),
      {
          BooleanProperty<TButton>("Cancel", &TButton::GetCancel, &TButton::SetCancel, false),
          BooleanProperty<TButton>("Default", &TButton::GetDefault, &TButton::SetDefault, false),
          IntegerProperty<TButton>("ModalResult", &TButton::GetModalResult,
                                   &TButton::SetModalResult, mrNone),
          BooleanProperty<TButton>("TabStop", &TButton::GetTabStop, &TButton::SetTabStop, true),
      });
  // TCheckBox registers no properties of its own; the box's properties sit on TCustomCheckBox.
  RegisterProperties(
      TCustomCheckBox::StaticClass(),
      {
          EnumProperty<TCustomCheckBox, TAlignment>("Alignment", AlignmentInfo,
                                                    &TCustomCheckBox::GetAlignment,
                                                    &TCustomCheckBox::SetAlignment, taRightJustify),
          BooleanProperty<TCustomCheckBox>("AllowGrayed", &TCustomCheckBox::GetAllowGrayed,
                                           &TCustomCheckBox::SetAllowGrayed, false),
          // State says it all; Checked is only read from older descriptions.
          BooleanProperty<TCustomCheckBox>("Checked", &TCustomCheckBox::GetChecked,
                                           &TCustomCheckBox::SetChecked, false)
              .StoredWhen([](TObject*) { return false; }),
          EnumProperty<TCustomCheckBox, TCheckBoxState>("State", CheckBoxStateInfo,
                                                        &TCustomCheckBox::GetState,
                                                        &TCustomCheckBox::SetState, cbUnchecked),
          BooleanProperty<TCustomCheckBox>("TabStop", &TCustomCheckBox::GetTabStop,
                                           &TCustomCheckBox::SetTabStop, true),
      });
  RegisterProperties(
      TRadioButton::StaticClass(),
      {
          EnumProperty<TRadioButton, TAlignment>("Alignment", AlignmentInfo,
                                                 &TRadioButton::GetAlignment,
                                                 &TRadioButton::SetAlignment, taRightJustify),
          BooleanProperty<TRadioButton>("Checked", &TRadioButton::GetChecked,
                                        &TRadioButton::SetChecked, false),
      });
  RegisterProperties(
      TCustomLabel::StaticClass(),
      {
          EnumProperty<TCustomLabel, TAlignment>("Alignment", AlignmentInfo,
                                                 &TCustomLabel::GetAlignment,
                                                 &TCustomLabel::SetAlignment, taLeftJustify),
          BooleanProperty<TCustomLabel>("AutoSize", &TCustomLabel::GetAutoSize,
                                        &TCustomLabel::SetAutoSize, true),
          ComponentProperty<TCustomLabel, TWinControl>("FocusControl",
                                                       &TCustomLabel::GetFocusControl,
                                                       &TCustomLabel::SetFocusControl),
          EnumProperty<TCustomLabel, TTextLayout>("Layout", TextLayoutInfo,
                                                  &TCustomLabel::GetLayout,
                                                  &TCustomLabel::SetLayout, tlTop),
          BooleanProperty<TCustomLabel>("ShowAccelChar", &TCustomLabel::GetShowAccelChar,
                                        &TCustomLabel::SetShowAccelChar, true),
          BooleanProperty<TCustomLabel>("Transparent", &TCustomLabel::GetTransparent,
                                        &TCustomLabel::SetTransparent, false),
          BooleanProperty<TCustomLabel>("WordWrap", &TCustomLabel::GetWordWrap,
                                        &TCustomLabel::SetWordWrap, false),
      });
  // Only the concrete classes are registered; the Custom bases only carry the properties.
  for (TClass C : {TButton::StaticClass(), TCheckBox::StaticClass(),
                   TRadioButton::StaticClass(), TGroupBox::StaticClass(),
                   TLabel::StaticClass()})
    RegisterClass(C);
}

// This undoes StartStdCtrls in reverse order: classes first, then the published properties of the
// four classes that received any.
void StopStdCtrls() {
  for (TClass C : {TLabel::StaticClass(), TGroupBox::StaticClass(),
                   TRadioButton::StaticClass(), TCheckBox::StaticClass(),
                   TButton::StaticClass()})
    UnRegisterClass(C);
  for (TClass C : {TCustomLabel::StaticClass(), TRadioButton::StaticClass(),
                   TCustomCheckBox::StaticClass(), TButton::StaticClass()})
    UnRegisterPublished(C);
}

}  // namespace

const TUnitInfo* StdCtrlsUnit() {
  // A function-local static, built once on first call, that names ControlsUnit as its dependency
  // and these two functions as its start and stop steps.
  static const TUnitInfo Unit{"StdCtrls", {ControlsUnit()}, &StartStdCtrls, &StopStdCtrls};
  return &Unit;
}

}  // namespace plat
