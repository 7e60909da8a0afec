// The spin edit.
#include "widgets/ws_spin_edit.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/controls/controls.h"
#include "platform/controls/edit.h"
#include "platform/forms/control_messages.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/numeric.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/input.h"
#include "platform/user/modules.h"
#include "platform/rtl/free_watch.h"
#include "widgets/ws_theme_srv.h"

namespace widgets {

PLAT_IMPLEMENT_CLASS(TWsSpinEdit, TWsCustomEdit, &NewComponent<TWsSpinEdit>)

namespace {

// Upper limit for SetDecimals; larger values are cut down to this.
constexpr Byte kMaxDecimals = 18;

}  // namespace

TWsSpinEdit::TWsSpinEdit(TComponent* AOwner) : TWsCustomEdit(AOwner) {
  // The pair is owned by and parented in this edit. With FocusControl set to this edit, a press on
  // a button moves the focus to the edit.
  FButtons = new TWsSpinButtons(this);
  FButtons->SetBounds(0, 0, 17, 17);
  FButtons->SetVisible(true);
  FButtons->SetParent(this);
  FButtons->SetFocusControl(this);
  FButtons->OnUpRightClick = TNotifyEvent(this, &TWsSpinEdit::UpClick);
  FButtons->OnDownLeftClick = TNotifyEvent(this, &TWsSpinEdit::DownClick);
  // SetValue(0) writes "0", since Decimals starts at 0 and 0 lies within 0..100.
  SetWidth(47);
  SetAlignment(taRightJustify);
  SetValue(0);
}

// --- value ------------------------------------------------------------------------------

double TWsSpinEdit::TextValue() {
  // Text that does not parse, such as "abc" or a lone "-", reads as FMin instead of failing.
  double X = 0;
  if (!TryStrToFloat(GetText(), X)) return FMin;
  return X;
}

double TWsSpinEdit::GetValue() {
  if (!GetText().empty()) return TextValue();
  if (FAllowBlank) return FBlankValue;
  // Min is copied before SetText because OnChange may free the edit, and in that case the copy is
  // what gets returned.
  const double Min = FMin;
  // OnChange may free this edit.
  plat::TFreeWatch Watch(this);
  SetText(FloatToStr(Min));
  return Watch.Freed() ? Min : TextValue();
}

double TWsSpinEdit::ClampValue(double X) {
  // Clamping is skipped only when Min equals Max and CheckRange is off: 0..0 lets any value
  // through, while with 0..100, 150 becomes 100.
  if (FMin != FMax || FCheckRange) {
    if (X < FMin) return FMin;
    if (X > FMax) return FMax;
  }
  return X;
}

void TWsSpinEdit::SetValue(double X) {
  // While loading only the last value is kept; Loaded writes it once Min, Max and Decimals are
  // known.
  if (Loading()) {
    FLoadedValue = X;
    FValueLoaded = true;
    return;
  }
  // No infinity or NaN is ever written: they read back as no number.
  if (std::isnan(X)) X = FMin;
  if (std::isinf(X)) X = X > 0 ? FMax : FMin;
  double Y = ClampValue(X);
  if (!std::isfinite(Y)) Y = FMin;
  // The same number at the same decimals reads the same.
  if (FShownText.empty() || Y != FShownValue || std::signbit(Y) != std::signbit(FShownValue) ||
      FDecimals != FShownDecimals) {
    FShownText = FloatToStrF(Y, ffFixed, 18, FDecimals);
    FShownValue = Y;
    FShownDecimals = FDecimals;
  }
  // SetText runs even when the cached text is reused, so the edit shows it whatever was typed
  // since.
  SetText(FShownText);
}

Integer TWsSpinEdit::GetIntegerValue() {
  const double X = GetValue();
  // Both bounds are held as doubles, so a value at or past either end saturates instead of
  // overflowing the cast. Within range, 2.5 gives 2 and 3.5 gives 4, since Round takes halves to
  // even.
  constexpr double Low = std::numeric_limits<Integer>::min();
  constexpr double High = std::numeric_limits<Integer>::max();
  if (!std::isfinite(X)) return 0;
  if (X <= Low) return std::numeric_limits<Integer>::min();
  if (X >= High) return std::numeric_limits<Integer>::max();
  return static_cast<Integer>(Round(X));
}

void TWsSpinEdit::SetMin(double Value) {
  // NaN is refused. A Min above Max drags Max up with it: Min 120 with Max 100 sets both to 120,
  // and a shown 50 is rewritten as 120.
  if (Value == FMin || std::isnan(Value)) return;
  FMin = Value;
  if (FMin > FMax) FMax = FMin;
  // Invalidate is skipped when rewriting the value freed the edit.
  if (!Loading() && !RewriteValue()) return;
  Invalidate();
}

void TWsSpinEdit::SetMax(double Value) {
  if (Value == FMax || std::isnan(Value)) return;
  FMax = Value;
  if (FMax < FMin) FMin = FMax;
  if (!Loading() && !RewriteValue()) return;
  Invalidate();
}

void TWsSpinEdit::SetCheckRange(bool Value) {
  if (Value == FCheckRange) return;
  FCheckRange = Value;
  // Turning the check on while Min equals Max clamps the value to that single number.
  if (!Loading()) RewriteValue();
}

void TWsSpinEdit::SetDecimals(Byte Value) {
  // Values are cut to 18 before the equality test, so setting 25 and then 30 counts as no change
  // the second time.
  if (Value > kMaxDecimals) Value = kMaxDecimals;
  if (Value == FDecimals) return;
  FDecimals = Value;
  if (!Loading()) RewriteValue();
}

// Reading and then writing the value applies the current Min, Max, CheckRange and Decimals to the
// shown text: with Decimals 2 and '.' as the separator, a text of "3" becomes "3.00".
bool TWsSpinEdit::RewriteValue() {
  // Reading an empty text writes Min's; OnChange may free this edit then,
  // or when the value is written.
  plat::TFreeWatch Watch(this);
  const double X = GetValue();
  if (Watch.Freed()) return false;
  SetValue(X);
  return !Watch.Freed();
}

void TWsSpinEdit::SetIntegersOnly(bool Value) {
  if (Value == FIntegersOnly) return;
  FIntegersOnly = Value;
  if (Value) {
    plat::TFreeWatch Watch(this);
    // Decimals drop to 0 first, so the value read below is already written without decimals.
    SetDecimals(0);
    if (Watch.Freed()) return;
    if (!Loading()) {
      const double X = GetValue();
      // Only finite values below 9e18 in size are rounded; a double that large already has no
      // fractional part, so it is written unchanged.
      if (!Watch.Freed()) SetValue(std::isfinite(X) && std::fabs(X) < 9.0e18 ? double(Round(X)) : X);
    }
  }
}

void TWsSpinEdit::Loaded() {
  TWsCustomEdit::Loaded();
  // Min, Max and Decimals are all read now.
  plat::TFreeWatch Watch(this);
  // A Value read from the form is written now and clamped by the final range; without one, the
  // text already there is rewritten to match Min, Max and Decimals.
  if (FValueLoaded) {
    FValueLoaded = false;
    SetValue(FLoadedValue);
  } else {
    RewriteValue();
  }
  // PositionButtons placed nothing while loading, so the buttons are placed here.
  if (!Watch.Freed()) PositionButtons();
}

// --- steps ------------------------------------------------------------------------------

bool TWsSpinEdit::CanChange() {
  bool AllowChange = true;
  // AllowChange starts true, and a handler refuses the step by setting it false.
  if (OnChanging) OnChanging(this, AllowChange);
  return AllowChange;
}

void TWsSpinEdit::NotifyButtonClick(TSpinButtonType Button) {
  if (OnButtonClick) OnButtonClick(this, Button);
}

void TWsSpinEdit::IncreaseValue(double Amount) { StepValue(Amount, sbtUp); }

void TWsSpinEdit::DecreaseValue(double Amount) { StepValue(-Amount, sbtDown); }

void TWsSpinEdit::StepValue(double Amount, TSpinButtonType Button) {
  // A read-only edit beeps and does not step.
  if (GetReadOnly()) {
    MessageBeep(0);
    return;
  }
  // OnChanging, OnChange (the value read or written) and OnButtonClick may
  // each free this edit, or its form.
  plat::TFreeWatch Watch(this);
  if (!CanChange() || Watch.Freed()) return;
  const double X = GetValue();
  if (Watch.Freed()) return;
  // The step starts from the value read: at 98 with Increment 1 and range 0..100, up gives 99. At
  // 100, up stays at 100 through clamping, yet OnButtonClick still fires.
  SetValue(X + Amount);
  if (!Watch.Freed()) NotifyButtonClick(Button);
}

void TWsSpinEdit::UpClick(TObject* Sender) { IncreaseValue(FIncrement); }
void TWsSpinEdit::DownClick(TObject* Sender) { DecreaseValue(FIncrement); }

TWsControlButton* TWsSpinEdit::ButtonOf(Integer Index) {
  // Any index other than 1 gives the up button.
  return Index == 1 ? FButtons->GetDownLeftButton() : FButtons->GetUpRightButton();
}

// --- keys and the wheel -----------------------------------------------------------------

bool TWsSpinEdit::IsValidChar(char Key) {
  // The cast makes high bytes read as codes 128..255, not negatives, in the control-character
  // test.
  const auto Code = static_cast<unsigned char>(Key);
  const bool Sign = Key == '+' || Key == '-';
  const bool Separator = Key == DecimalSeparator && !FIntegersOnly;
  // Control characters below 32 pass, except Enter. The only printable keys that pass are digits,
  // signs and the decimal separator, and the separator only when IntegersOnly is off.
  bool Result = Sign || Separator || (Key >= '0' && Key <= '9') || (Code < 32 && Key != '\r');
  const std::string Text = GetText();
  // A second separator is refused unless the selection it types over holds the first one.
  if (Result && Separator && Text.find(DecimalSeparator) != std::string::npos) {
    // Typing over a selection that holds the separator replaces it.
    Result = GetSelLength() > 0 && GetSelText().find(DecimalSeparator) != std::string::npos;
  }
  // A sign is allowed only at the start of a text that has none, or over a selection of the whole
  // text. In "12" with the caret at 0, '-' gives "-12"; in "-12" it is refused unless all of it is
  // selected.
  if (Result && Sign) {
    const bool NoSign = Text.find_first_of("+-") == std::string::npos;
    Result = (GetSelStart() == 0 && NoSign) || GetSelLength() == Integer(Text.size());
  }
  // With AllowKeyEdit off, backspace and printable keys are refused, while other control
  // characters still pass through.
  if (Result && !FAllowKeyEdit && (Code == 8 || Code >= 32)) Result = false;
  return Result;
}

void TWsSpinEdit::KeyPress(char& Key) {
  plat::TFreeWatch Watch(this);
  TWsCustomEdit::KeyPress(Key);
  // A handler that freed this edit uses the key up.
  if (Watch.Freed()) Key = '\0';
  if (Key == '\0') return;
  // Ctrl+V and Ctrl+X paste and cut as WM_PASTE and WM_CUT would.
  if ((Key == 0x16 || Key == 0x18) && (!FAllowKeyEdit || GetReadOnly())) {
    Key = '\0';
    return;
  }
  // An invalid key is dropped with a beep.
  if (!IsValidChar(Key)) {
    Key = '\0';
    MessageBeep(0);
  }
}

void TWsSpinEdit::KeyDown(Word& Key, TShiftState Shift) {
  // OnKeyDown and the step's handlers may free this edit, which then uses
  // the key up.
  plat::TFreeWatch Watch(this);
  TWsCustomEdit::KeyDown(Key, Shift);
  if (Watch.Freed()) {
    Key = 0;
    return;
  }
  // Delete arrives only through KeyDown, never IsValidChar, so it is swallowed here with a beep
  // when key editing is off.
  if (!FAllowKeyEdit && Key == VK_DELETE) {
    Key = 0;
    MessageBeep(0);
  }
  // Page Up and Page Down step by PageSize; the arrow keys step by Increment.
  switch (Key) {
    case VK_PRIOR:
      IncreaseValue(FPageSize);
      break;
    case VK_NEXT:
      DecreaseValue(FPageSize);
      break;
    case VK_UP:
      IncreaseValue(FIncrement);
      break;
    case VK_DOWN:
      DecreaseValue(FIncrement);
      break;
    default:
      break;
  }
  // A step whose handler freed the edit consumes the key.
  if (Watch.Freed()) Key = 0;
}

bool TWsSpinEdit::DoMouseWheelDown(TShiftState Shift, const TPoint& MousePos) {
  // The wheel steps only if the base handler left the edit alive, and Ctrl makes it a page step.
  // Returning true marks the wheel as handled either way.
  if (Survives(this, [&] { TWsCustomEdit::DoMouseWheelDown(Shift, MousePos); }))
    DecreaseValue(Shift.Contains(ssCtrl) ? FPageSize : FIncrement);
  return true;
}

bool TWsSpinEdit::DoMouseWheelUp(TShiftState Shift, const TPoint& MousePos) {
  if (Survives(this, [&] { TWsCustomEdit::DoMouseWheelUp(Shift, MousePos); }))
    IncreaseValue(Shift.Contains(ssCtrl) ? FPageSize : FIncrement);
  return true;
}

// --- layout -----------------------------------------------------------------------------

void TWsSpinEdit::SetButtonWidth(Integer Value) {
  // Negative widths become 0. A side-by-side pair gets twice the width: ButtonWidth 17 makes it 34
  // wide.
  if (Value < 0) Value = 0;
  if (Value == FButtonWidth) return;
  FButtonWidth = Value;
  FButtons->SetWidth(GetOrientation() == orVertical ? Value : Value * 2);
  PositionButtons();
  Invalidate();
}

void TWsSpinEdit::SetOrientation(TOrientation Value) {
  // The pair resizes its own width for the new orientation; the edit then places it again.
  FButtons->SetOrientation(Value);
  PositionButtons();
  Invalidate();
}

void TWsSpinEdit::SetFlatButtons(bool Value) {
  TWsCustomEdit::SetFlatButtons(Value);
  FButtons->SetFlat(Value);
  PositionButtons();
}

void TWsSpinEdit::SetFrameStyle(TFrameStyle Value) {
  TWsCustomEdit::SetFrameStyle(Value);
  PositionButtons();
}

TRect TWsSpinEdit::GetEditArea() {
  TRect R = GetClientRect();
  // The 2 extra pixels match the right margin that SetEditRect sets.
  R.Right -= FButtons->GetWidth() + 2;
  return R;
}

void TWsSpinEdit::PositionButtons() {
  if (Loading() || FButtons == nullptr) return;
  // An edit shorter than the font's text height grows first, and its WM_SIZE handler then calls
  // PositionButtons again.
  const Integer h = FontTextHeight(GetFont());
  if (GetHeight() < h) {
    SetHeight(h);  // the resize places the buttons
    return;
  }
  const Integer w = FButtons->GetWidth();
  const Integer H = GetHeight();
  const Integer W = GetWidth();
  // Offsets depend on the frame and on styling. Unstyled and framed, a 100x21 edit with buttons 17
  // wide puts them at x = 100 - 17 - 4 = 79, y = 0, with height 18.
  if (GetFrameVisible() || GetCtl3D()) {
    if (SharedThemeServices()->StylingActive())
      FButtons->SetBounds(W - w - 3, -1, w, H - 1);
    else
      FButtons->SetBounds(W - w - 4, 0, w, H - 3);
  } else {
    FButtons->SetBounds(W - w - 1, 1, w, H - 3);
  }
  SetEditRect();
}

void TWsSpinEdit::SetEditRect() {
  if (Loading() || FButtons == nullptr) return;
  HWND Wnd = GetWindowHandle();
  if (Wnd == nullptr) return;
  // The right margin keeps typed text clear of the buttons by their width plus 2; the left margin
  // is 0.
  SendMessage(Wnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
              MAKELONG(0, FButtons->GetWidth() + 2));
}

void TWsSpinEdit::UpdateFrame(bool MouseFlag, bool Value) {
  TWsCustomEdit::UpdateFrame(MouseFlag, Value);
  // Only flat buttons react to being hot.
  if (!GetFlatButtons()) return;
  // The buttons are hot when Value is set or the edit holds the focus flag. With styling, hot
  // buttons stop being flat; without it, they take the flat-button color.
  const bool Hot = Value || IsFocusedFlag();
  if (SharedThemeServices()->StylingActive()) {
    FButtons->SetFlat(!Hot);
    FButtons->SetColor(GetColor());
  } else {
    FButtons->SetColor(Hot ? GetFlatButtonColor() : GetColor());
  }
}

void TWsSpinEdit::CreateParams(TCreateParams& Params) {
  TWsCustomEdit::CreateParams(Params);
  // WS_CLIPCHILDREN keeps the edit's painting from drawing over the embedded buttons.
  Params.Style |= WS_CLIPCHILDREN;
}

void TWsSpinEdit::CreateWnd() {
  TWsCustomEdit::CreateWnd();
  // Margins belong to the window, so each new handle needs them set again.
  SetEditRect();
}

void TWsSpinEdit::DefineProperties(TFiler* Filer) {
  TWsCustomEdit::DefineProperties(Filer);
  // Older forms may store this boolean; it is read and discarded, and nothing is ever written
  // back.
  Filer->DefineProperty("FlatButtonParentColor", &TWsOldPropReader::SkipBooleanProp, nullptr,
                        false);
}

void TWsSpinEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PASTE:
    case WM_CUT:
      // Paste and cut are swallowed entirely when key editing is off or the edit is read-only.
      if (FAllowKeyEdit && !GetReadOnly()) TWsCustomEdit::Dispatch(Message);
      return;
    case CM_ENTER: {
      // OnEnter and OnExit may free this edit.
      if (!Survives(this, [&] { TWsCustomEdit::Dispatch(Message); })) return;
      SetEditRect();
      // Select-all on entry is skipped during a left-button press, so a click can place the caret.
      if (GetAutoSelect() && !FControlState.Contains(csLButtonDown)) SelectAll();
      return;
    }
    case CM_EXIT: {
      if (!Survives(this, [&] { TWsCustomEdit::Dispatch(Message); })) return;
      SetEditRect();
      // On leaving, a blank text kept by AllowBlank stays blank. Otherwise the text is rewritten
      // through SetValue: "150" with Max 100 becomes "100", and text that does not parse becomes
      // Min.
      if (FAllowBlank && GetText().empty()) return;
      SetValue(TextValue());
      return;
    }
    case WM_SIZE:
      // OnResize may free the edit.
      if (Survives(this, [&] { TWsCustomEdit::Dispatch(Message); })) PositionButtons();
      return;
    case CM_ENABLEDCHANGED:
      TWsCustomEdit::Dispatch(Message);
      SetEditRect();
      // The buttons follow the edit's enabled state, and flat buttons also take its color.
      FButtons->SetEnabled(GetEnabled());
      if (GetFlatButtons()) FButtons->SetColor(GetColor());
      return;
    case CM_FONTCHANGED:
      TWsCustomEdit::Dispatch(Message);
      // After a font change the margins are set again, but only once a window exists.
      if (HandleAllocated()) SetEditRect();
      FButtons->SetEnabled(GetEnabled());
      return;
    default:
      TWsCustomEdit::Dispatch(Message);
  }
}

}  // namespace widgets
