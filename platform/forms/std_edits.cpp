/*
 * Implements the edit and memo controls over the system EDIT window class. Setters for values the
 * window can change in place send the matching EM_ message to a live window; setters for style
 * bits rebuild the window through RecreateWnd, so that CreateParams reads the new field. State
 * that must outlive the window, such as the modified flag, is kept in fields while no window
 * exists: DestroyWnd reads it from the old window and CreateWnd sends it to the new one.
 * TMemoStrings presents the memo's text as lines. On each call it re-reads and re-splits the whole
 * text, then edits it through a selection replace on the window, or by rewriting the text when
 * there is no window.
 */
#include "platform/forms/std_edits.h"

#include <algorithm>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/controls/edit.h"
#include "platform/forms/forms_messages.h"
#include "platform/forms/internal/enum_infos.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/published.h"
#include "platform/rtl/rtl_messages.h"
#include "platform/user/metrics.h"
#include "platform/user/modules.h"
#include "platform/user/paint.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TCustomEdit, TWinControl, nullptr)
PLAT_IMPLEMENT_CLASS(TEdit, TCustomEdit, &NewComponent<TEdit>)
PLAT_IMPLEMENT_CLASS(TCustomMaskEdit, TCustomEdit, nullptr)
PLAT_IMPLEMENT_CLASS(TMemoStrings, TStrings, nullptr)
PLAT_IMPLEMENT_CLASS(TCustomMemo, TCustomEdit, nullptr)
PLAT_IMPLEMENT_CLASS(TMemo, TCustomMemo, &NewComponent<TMemo>)

namespace {

// A line of a memo's text: its bytes [Start, End) and where the next line
// starts (past the break).
struct TLineSpan {
  size_t Start;
  size_t End;
  // Where the next line begins. It is End + 1 after "\n", End + 2 after "\r\n", and Text.size()
  // for the final span, which has no break.
  size_t Next;
};

// The lines as the edit shows them before wrapping: a break at the very
// end leaves an empty last line, which the memo's Lines do not count.
std::vector<TLineSpan> SplitLines(const std::string& Text) {
  std::vector<TLineSpan> Lines;
  size_t Start = 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\n') {
      // A "\r" directly before the "\n" belongs to the break, not the line. The i > Start test
      // stops an empty line from reaching back into the previous line's bytes. For "ab\r\ncd", at
      // i = 3 this gives End = 2 and the span {0, 2, 4}.
      const size_t End = (i > Start && Text[i - 1] == '\r') ? i - 1 : i;
      Lines.push_back({Start, End, i + 1});
      Start = i + 1;
    }
  }
  // The span after the last break is pushed even when it is empty. The vector therefore never
  // comes back empty: "" gives {0, 0, 0}, and "ab\r\ncd" gives a final span of {4, 6, 6}.
  Lines.push_back({Start, Text.size(), Text.size()});
  return Lines;
}

int32_t CountedLines(const std::vector<TLineSpan>& Lines) {
  const auto Count = static_cast<int32_t>(Lines.size());
  // An empty final span is not counted. "ab\r\n" gives spans {0,2,4} and {4,4,4}, so the count is
  // 1; "" gives 0. Relies on SplitLines never returning an empty vector.
  return Lines.back().Start == Lines.back().End ? Count - 1 : Count;
}

}  // namespace

// --- TCustomEdit -------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  // csFixedHeight starts on because the defaults (AutoSize and a single border) match the case
  // where UpdateHeight keeps it.
  FControlStyle = TControlStyle{csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight};
  FWidth = 121;
  FHeight = 25;
  SetTabStop(true);
  SetParentColor(false);
  FAutoSize = true;
  // Replaces the height of 25 set above with one measured from the font.
  AdjustHeight();
}

void TCustomEdit::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  UpdateHeight();
}

void TCustomEdit::AdjustHeight() {
  HDC DC = GetDC(nullptr);
  // The font is selected into a screen DC only to read its metrics. The previous object is put
  // back before the DC is released.
  HGDIOBJ Saved = SelectObject(DC, FFont->GetHandle());
  TEXTMETRIC Metrics{};
  GetTextMetrics(DC, &Metrics);
  SelectObject(DC, Saved);
  ReleaseDC(nullptr, DC);
  // Room for the border and the edit's padding inside it.
  const Integer Extra = GetSystemMetrics(SM_CYBORDER) * (GetCtl3D() ? 8 : 6);
  SetHeight(Metrics.tmHeight + Extra);
}

void TCustomEdit::UpdateHeight() {
  // Only an autosized edit with a single border keeps a fixed height. In any other case
  // csFixedHeight is dropped, so the user may size the height freely.
  if (FAutoSize && FBorderStyle == bsSingle) {
    FControlStyle.Include(csFixedHeight);
    AdjustHeight();
  } else {
    FControlStyle.Exclude(csFixedHeight);
  }
}

void TCustomEdit::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  // The height rule is applied before the window is rebuilt with the new border.
  UpdateHeight();
  RecreateWnd();
}

void TCustomEdit::SetCharCase(TEditCharCase Value) {
  if (FCharCase == Value) return;
  FCharCase = Value;
  // Char case, hide-selection and OEM conversion are creation styles (see CreateParams), so the
  // window has to be rebuilt.
  RecreateWnd();
}

void TCustomEdit::SetHideSelection(bool Value) {
  if (FHideSelection == Value) return;
  FHideSelection = Value;
  RecreateWnd();
}

void TCustomEdit::SetMaxLength(Integer Value) {
  if (FMaxLength == Value) return;
  // The old value is compared before the clamp. Negative input is stored as 0, which means no
  // limit.
  FMaxLength = std::max(0, Value);
  // Without a window, CreateWnd sends the stored limit later.
  if (HWND Wnd = GetWindowHandle()) SendMessage(Wnd, EM_LIMITTEXT, WPARAM(FMaxLength), 0);
}

void TCustomEdit::SetOEMConvert(bool Value) {
  if (FOEMConvert == Value) return;
  FOEMConvert = Value;
  RecreateWnd();
}

void TCustomEdit::SetPasswordChar(char Value) {
  if (FPasswordChar == Value) return;
  FPasswordChar = Value;
  if (HWND Wnd = GetWindowHandle()) {
    // The char goes through unsigned char so that values above 127 do not sign-extend into a huge
    // WPARAM. The repaint shows the new mask at once.
    SendMessage(Wnd, EM_SETPASSWORDCHAR, WPARAM(static_cast<unsigned char>(Value)), 0);
    InvalidateRect(Wnd, nullptr, TRUE);
  }
}

void TCustomEdit::SetReadOnly(bool Value) {
  if (FReadOnly == Value) return;
  FReadOnly = Value;
  // EM_SETREADONLY switches the read-only state on the live window, so no rebuild is needed.
  if (HWND Wnd = GetWindowHandle()) SendMessage(Wnd, EM_SETREADONLY, Value ? TRUE : FALSE, 0);
}

bool TCustomEdit::GetModified() {
  // While a window exists, it holds the modified flag and FModified is stale. DestroyWnd copies
  // the flag back before the window goes.
  if (HWND Wnd = GetWindowHandle()) return SendMessage(Wnd, EM_GETMODIFY, 0, 0) != 0;
  return FModified;
}

void TCustomEdit::SetModified(bool Value) {
  if (HWND Wnd = GetWindowHandle())
    SendMessage(Wnd, EM_SETMODIFY, Value ? TRUE : FALSE, 0);
  else
    FModified = Value;
}

Integer TCustomEdit::GetSelStart() {
  DWORD Start = 0;
  // The LPARAM of 0 asks EM_GETSEL for the start only.
  SendMessage(GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&Start), 0);
  return static_cast<Integer>(Start);
}

void TCustomEdit::SetSelStart(Integer Value) {
  SendMessage(GetHandle(), EM_SETSEL, WPARAM(Value), LPARAM(Value));
}

Integer TCustomEdit::GetSelLength() {
  DWORD Start = 0;
  DWORD End = 0;
  SendMessage(GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&Start),
              reinterpret_cast<LPARAM>(&End));
  // Selection from 3 to 7 gives 4.
  return static_cast<Integer>(End) - static_cast<Integer>(Start);
}

void TCustomEdit::SetSelLength(Integer Value) {
  const Integer Start = GetSelStart();
  // A negative length becomes an end of -1, which EM_SETSEL takes as the end of the text. Start 2
  // with length 3 sends (2, 5).
  const LPARAM End = Value < 0 ? LPARAM(-1) : LPARAM(Start) + Value;
  SendMessage(GetHandle(), EM_SETSEL, WPARAM(Start), End);
  // Keeps the caret of the new selection in view.
  SendMessage(GetHandle(), EM_SCROLLCARET, 0, 0);
}

std::string TCustomEdit::GetSelText() {
  const std::string Text = GetText();
  const auto Start = static_cast<size_t>(std::max(0, GetSelStart()));
  const auto Length = static_cast<size_t>(std::max(0, GetSelLength()));
  // Negative selection values clamp to 0. A start past the text gives an empty string, and substr
  // trims a length that runs past the end.
  return Start >= Text.size() ? std::string() : Text.substr(Start, Length);
}

void TCustomEdit::SetSelText(const std::string& Value) {
  SendMessage(GetHandle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(Value.c_str()));
}

void TCustomEdit::Clear() { SetText(""); }
void TCustomEdit::ClearSelection() { SendMessage(GetHandle(), WM_CLEAR, 0, 0); }
void TCustomEdit::CopyToClipboard() { SendMessage(GetHandle(), WM_COPY, 0, 0); }
void TCustomEdit::CutToClipboard() { SendMessage(GetHandle(), WM_CUT, 0, 0); }
void TCustomEdit::PasteFromClipboard() { SendMessage(GetHandle(), WM_PASTE, 0, 0); }
void TCustomEdit::Undo() {
  // Undo and ClearUndo do nothing without a window, and CanUndo is false then, because the undo
  // buffer lives in the window.
  if (HWND Wnd = GetWindowHandle()) SendMessage(Wnd, WM_UNDO, 0, 0);
}
void TCustomEdit::ClearUndo() {
  if (HWND Wnd = GetWindowHandle()) SendMessage(Wnd, EM_EMPTYUNDOBUFFER, 0, 0);
}
bool TCustomEdit::CanUndo() {
  HWND Wnd = GetWindowHandle();
  return Wnd != nullptr && SendMessage(Wnd, EM_CANUNDO, 0, 0) != 0;
}
void TCustomEdit::SelectAll() {
  if (HWND Wnd = GetWindowHandle()) SendMessage(Wnd, EM_SETSEL, 0, LPARAM(-1));
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCustomEdit::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  InitControls();
  // Bases the control's window on the system edit class.
  CreateSubClass(Params, WC_EDIT);
  // Auto-scrolling lets typing run past the visible box. TCustomMemo takes ES_AUTOHSCROLL back off
  // when it wraps.
  Params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
  if (FBorderStyle == bsSingle) Params.Style |= WS_BORDER;
  if (FPasswordChar != '\0') Params.Style |= ES_PASSWORD;
  if (FReadOnly) Params.Style |= ES_READONLY;
  if (FCharCase == ecUpperCase) Params.Style |= ES_UPPERCASE;
  if (FCharCase == ecLowerCase) Params.Style |= ES_LOWERCASE;
  if (!FHideSelection) Params.Style |= ES_NOHIDESEL;
  if (FOEMConvert) Params.Style |= ES_OEMCONVERT;
  // With the 3D look, the flat WS_BORDER is swapped for the sunken client edge.
  if (NewStyleControls && GetCtl3D() && FBorderStyle == bsSingle) {
    Params.Style &= ~DWORD(WS_BORDER);
    Params.ExStyle |= WS_EX_CLIENTEDGE;
  }
}

void TCustomEdit::CreateWnd() {
  // While the base creates the window, the EN_CHANGE for its first text is ignored by Dispatch,
  // because FCreating is set.
  FCreating = true;
  try {
    inherited::CreateWnd();
  } catch (...) {
    // The flag is reset before rethrowing, so a failed creation does not leave later changes
    // unreported.
    FCreating = false;
    throw;
  }
  FCreating = false;
  HWND Wnd = GetWindowHandle();
  // The new window knows nothing of the stored limit, modified flag or password char, so each is
  // sent again after every creation.
  SendMessage(Wnd, EM_LIMITTEXT, WPARAM(FMaxLength), 0);
  SendMessage(Wnd, EM_SETMODIFY, FModified ? TRUE : FALSE, 0);
  if (FPasswordChar != '\0')
    SendMessage(Wnd, EM_SETPASSWORDCHAR, WPARAM(static_cast<unsigned char>(FPasswordChar)), 0);
  // Re-applies the height rule for the rebuilt window.
  UpdateHeight();
}

void TCustomEdit::DestroyWnd() {
  // Reads the flag from the window before it goes, so the next CreateWnd can restore it.
  FModified = GetModified();
  inherited::DestroyWnd();
}

void TCustomEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CN_CTLCOLORSTATIC:
      // The window asks so when it takes no typing (read-only or disabled):
      // the text then shows on the face colour, so it does not look like
      // a box to type in, unless the control was given a colour of its own.
      if (GetColor() == clWindow) {
        // For this notification, WParam carries the DC the window will draw with. The returned
        // brush paints its background.
        HDC DC = reinterpret_cast<HDC>(Message.WParam);
        SetTextColor(DC, COLORREF(ColorToRGB(GetFont()->GetColor())));
        SetBkColor(DC, GetSysColor(COLOR_BTNFACE));
        Message.Result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        return;
      }
      inherited::Dispatch(Message);
      return;
    case CN_COMMAND:
      // The high word of WParam holds the notification code.
      if (HIWORD(uint32_t(Message.WParam)) == EN_CHANGE && !FCreating) Change();
      return;
    case CM_ENTER: {
      HWND Wnd = GetWindowHandle();
      // Auto-select happens only when the edit is entered without a left mouse press, and only
      // when the window lacks ES_MULTILINE; this keeps memos out.
      if (FAutoSelect && !FControlState.Contains(csLButtonDown) && Wnd != nullptr &&
          (GetWindowLong(Wnd, GWL_STYLE) & ES_MULTILINE) == 0)
        SelectAll();
      inherited::Dispatch(Message);
      return;
    }
    case CM_TEXTCHANGED:
      inherited::Dispatch(Message);
      // With a window, its EN_CHANGE reports the change.
      if (!HandleAllocated()) Change();
      return;
    case CM_FONTCHANGED:
      inherited::Dispatch(Message);
      // The height is refitted to a new font only while it is fixed and AutoSize is on.
      if (FControlStyle.Contains(csFixedHeight) && FAutoSize) AdjustHeight();
      return;
    case WM_SETFONT: {
      inherited::Dispatch(Message);
      // A new font puts a single line's margins back to none.
      HWND Wnd = GetWindowHandle();
      if (Wnd != nullptr && (GetWindowLong(Wnd, GWL_STYLE) & ES_MULTILINE) == 0)
        SendMessage(Wnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
      return;
    }
    default:
      inherited::Dispatch(Message);
  }
}

// --- TCustomMaskEdit -----------------------------------------------------------------

void TCustomMaskEdit::ValidateError() {
  // Beeps before raising, so the refusal is heard even if the exception is handled silently.
  MessageBeep(0);
  throw EDBEditError(sMaskEditErr);
}

void TCustomMaskEdit::Dispatch(TMessage& Message) {
  if (Message.Msg == CM_EXIT) {
    try {
      // Validation runs before the base handles CM_EXIT. If it fails, the rethrow means the base
      // never sees the exit.
      ValidateEdit();
    } catch (...) {
      // The text stays to be mended where it was typed.
      if (CanFocus()) SetFocus();
      throw;
    }
  }
  inherited::Dispatch(Message);
}

// --- TMemoStrings ----------------------------------------------------------------------

std::string TMemoStrings::Get(int32_t Index) const {
  const std::string Text = FMemo->GetText();
  const std::vector<TLineSpan> Lines = SplitLines(Text);
  // The uncounted empty span after a final break is out of range too; with "ab\r\n", Index 1
  // raises.
  if (Index < 0 || Index >= CountedLines(Lines)) Error(sListIndexError, Index);
  const TLineSpan& Line = Lines[size_t(Index)];
  // The line's bytes, without its break.
  return Text.substr(Line.Start, Line.End - Line.Start);
}

int32_t TMemoStrings::GetCount() const { return CountedLines(SplitLines(FMemo->GetText())); }

void TMemoStrings::Put(int32_t Index, const std::string& S) {
  const std::vector<TLineSpan> Lines = SplitLines(FMemo->GetText());
  if (Index < 0 || Index >= CountedLines(Lines)) Error(sListIndexError, Index);
  // Put replaces only the text of the line and keeps its break.
  Replace(Lines[size_t(Index)].Start, Lines[size_t(Index)].End, S);
}

void TMemoStrings::Insert(int32_t Index, const std::string& S) {
  const std::string Text = FMemo->GetText();
  const std::vector<TLineSpan> Lines = SplitLines(Text);
  const int32_t Count = CountedLines(Lines);
  if (Index < 0 || Index > Count) Error(sListIndexError, Index);
  // With "a\r\n" the spans are {0,3,3}... counting 1, so Insert(1, "c") takes this branch and
  // writes "c\r\n" at offset 3, giving "a\r\nc\r\n".
  if (size_t(Index) < Lines.size()) {
    // Before an existing line, or on the empty line after a final break.
    const size_t At = Lines[size_t(Index)].Start;
    Replace(At, At, S + "\r\n");
  } else {
    // After a last line that has no break of its own.
    Replace(Text.size(), Text.size(), "\r\n" + S);
  }
}

void TMemoStrings::Delete(int32_t Index) {
  const std::vector<TLineSpan> Lines = SplitLines(FMemo->GetText());
  if (Index < 0 || Index >= CountedLines(Lines)) Error(sListIndexError, Index);
  // Removes the line through Next, and so with its own break. A last line without a break ends at
  // Text.size(), so the break before it stays: "a\r\nb" with Delete(1) becomes "a\r\n".
  Replace(Lines[size_t(Index)].Start, Lines[size_t(Index)].Next, "");
}

void TMemoStrings::Clear() { FMemo->Clear(); }

std::string TMemoStrings::GetText() const { return FMemo->GetText(); }

void TMemoStrings::SetText(const std::string& Text) { FMemo->SetText(Text); }

void TMemoStrings::Replace(size_t From, size_t To, const std::string& S) {
  // The byte offsets from SplitLines are used directly as selection positions in the window.
  if (HWND Wnd = FMemo->GetWindowHandle()) {
    SendMessage(Wnd, EM_SETSEL, WPARAM(From), LPARAM(To));
    // FALSE keeps line edits out of the window's undo, unlike SetSelText.
    SendMessage(Wnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(S.c_str()));
    return;
  }
  // Without a window, the whole text is rewritten through the memo.
  std::string Text = FMemo->GetText();
  Text.replace(From, To - From, S);
  FMemo->SetText(Text);
}

// --- TCustomMemo -------------------------------------------------------------------------

TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomEdit(AOwner) {
  // The memo owns FLines and deletes it in its destructor. FLines holds no copy of the text; it
  // reads and writes the memo's text.
  FLines = new TMemoStrings(this);
  // A memo's height is free, so the fixed height and AutoSize set by the edit's constructor are
  // undone, and 89 replaces the measured height.
  FControlStyle.Exclude(csFixedHeight);
  FAutoSize = false;
  FWidth = 185;
  FHeight = 89;
}

TCustomMemo::~TCustomMemo() { delete FLines; }

void TCustomMemo::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  RecreateWnd();
}

void TCustomMemo::SetScrollBars(TScrollStyle Value) {
  if (FScrollBars == Value) return;
  FScrollBars = Value;
  RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  RecreateWnd();
}

void TCustomMemo::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // Lines wrap at the box's edge unless they may scroll sideways.
  if (FWordWrap) Params.Style &= ~DWORD(ES_AUTOHSCROLL);
  Params.Style |= ES_MULTILINE;
  if (FAlignment == taRightJustify) Params.Style |= ES_RIGHT;
  if (FAlignment == taCenter) Params.Style |= ES_CENTER;
  // ssBoth meets both tests and gets both scroll bars.
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
}

void TCustomMemo::KeyPress(char& Key) {
  inherited::KeyPress(Key);
  // The base's key handling runs first. The Enter char is blanked only when WantReturns is off.
  if (Key == '\r' && !FWantReturns) Key = '\0';
}

void TCustomMemo::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_GETDLGCODE) {
    inherited::Dispatch(Message);
    // The window's own reply is taken first and then adjusted, so only the Tab and Enter bits
    // follow WantTabs and WantReturns.
    if (FWantTabs)
      Message.Result |= DLGC_WANTTAB;
    else
      Message.Result &= ~LRESULT(DLGC_WANTTAB);
    // Without WantReturns, DLGC_WANTALLKEYS is cleared, so the memo no longer claims Enter.
    if (!FWantReturns) Message.Result &= ~LRESULT(DLGC_WANTALLKEYS);
    return;
  }
  inherited::Dispatch(Message);
}

// --- Registration ---------------------------------------------------------------------------

namespace {

// The names are in the order of TScrollStyle's values.
const TEnumInfo ScrollStyleInfo{"TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}};

std::string PasswordCharText(TCustomEdit* Edit) {
  const char C = Edit->GetPasswordChar();
  // PasswordChar is published as a string: '\0' maps to "", and any other char maps to a one-char
  // string.
  return C == '\0' ? std::string() : std::string(1, C);
}

void StartStdEdits() {
  RegisterProperties(
      TCustomEdit::StaticClass(),
      {
          // The text is stored once, as Text.
          StringProperty<TControl>("Caption", &TControl::GetCaption, &TControl::SetCaption)
              .StoredWhen([](TObject*) { return false; }),
          BooleanProperty<TCustomEdit>("AutoSelect", &TCustomEdit::GetAutoSelect,
                                       &TCustomEdit::SetAutoSelect, true),
          BooleanProperty<TCustomEdit>("AutoSize", &TCustomEdit::GetAutoSize,
                                       &TCustomEdit::SetAutoSize, true),
          EnumProperty<TCustomEdit, TBorderStyle>("BorderStyle", BorderStyleInfo,
                                                  &TCustomEdit::GetBorderStyle,
                                                  &TCustomEdit::SetBorderStyle, bsSingle),
          EnumProperty<TCustomEdit, TEditCharCase>("CharCase", CharCaseInfo,
                                                   &TCustomEdit::GetCharCase,
                                                   &TCustomEdit::SetCharCase, ecNormal),
          BooleanProperty<TCustomEdit>("HideSelection", &TCustomEdit::GetHideSelection,
                                       &TCustomEdit::SetHideSelection, true),
          IntegerProperty<TCustomEdit>("MaxLength", &TCustomEdit::GetMaxLength,
                                       &TCustomEdit::SetMaxLength, 0),
          BooleanProperty<TCustomEdit>("OEMConvert", &TCustomEdit::GetOEMConvert,
                                       &TCustomEdit::SetOEMConvert, false),
          [] {
            TPropInfo Info;
            Info.Name = "PasswordChar";
            Info.Kind = tkString;
            Info.GetStr = [](TObject* I) { return PasswordCharText(static_cast<TCustomEdit*>(I)); };
            Info.SetStr = [](TObject* I, const std::string& V) {
              // Only the first char of a longer string is kept, so "ab" stores 'a'.
              static_cast<TCustomEdit*>(I)->SetPasswordChar(V.empty() ? '\0' : V[0]);
            };
            return Info;
          }(),
          BooleanProperty<TCustomEdit>("ReadOnly", &TCustomEdit::GetReadOnly,
                                       &TCustomEdit::SetReadOnly, false),
          StringProperty<TControl>("Text", &TControl::GetText, &TControl::SetText),
          EventProperty<TCustomEdit>("OnChange", &TCustomEdit::OnChange),
      });
  // The memo's own list overrides AutoSize's default (false) and stops Text being stored, because
  // Lines carries it.
  RegisterProperties(
      TCustomMemo::StaticClass(),
      {
          BooleanProperty<TCustomMemo>("AutoSize", &TCustomMemo::GetAutoSize,
                                       &TCustomMemo::SetAutoSize, false),
          // The text is stored as Lines.
          StringProperty<TControl>("Text", &TControl::GetText, &TControl::SetText)
              .StoredWhen([](TObject*) { return false; }),
          EnumProperty<TCustomMemo, TAlignment>("Alignment", AlignmentInfo,
                                                &TCustomMemo::GetAlignment,
                                                &TCustomMemo::SetAlignment, taLeftJustify),
          ClassProperty<TCustomMemo, TStrings>("Lines", &TCustomMemo::GetLines,
                                               &TCustomMemo::SetLines),
          EnumProperty<TCustomMemo, TScrollStyle>("ScrollBars", ScrollStyleInfo,
                                                  &TCustomMemo::GetScrollBars,
                                                  &TCustomMemo::SetScrollBars, ssNone),
          BooleanProperty<TCustomMemo>("WantReturns", &TCustomMemo::GetWantReturns,
                                       &TCustomMemo::SetWantReturns, true),
          BooleanProperty<TCustomMemo>("WantTabs", &TCustomMemo::GetWantTabs,
                                       &TCustomMemo::SetWantTabs, false),
          BooleanProperty<TCustomMemo>("WordWrap", &TCustomMemo::GetWordWrap,
                                       &TCustomMemo::SetWordWrap, true),
      });
  // The classes are registered after their properties.
  RegisterClass(TEdit::StaticClass());
  RegisterClass(TMemo::StaticClass());
}

void StopStdEdits() {
  // Stops in the reverse order of StartStdEdits.
  UnRegisterClass(TMemo::StaticClass());
  UnRegisterClass(TEdit::StaticClass());
  UnRegisterPublished(TCustomMemo::StaticClass());
  UnRegisterPublished(TCustomEdit::StaticClass());
}

}  // namespace

const TUnitInfo* StdEditsUnit() {
  // A function-local static, built on the first call and shared after. It names ControlsUnit along
  // with the start and stop functions.
  static const TUnitInfo Unit{"StdEdits", {ControlsUnit()}, &StartStdEdits, &StopStdEdits};
  return &Unit;
}

}  // namespace plat
