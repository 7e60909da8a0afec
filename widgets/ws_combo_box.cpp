// The combo box.
#include "widgets/ws_combo_box.h"

#include <algorithm>

#include "platform/controls/combobox.h"
#include "platform/controls/controls.h"
#include "platform/controls/edit.h"
#include "platform/forms/control_messages.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/utf8.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/modules.h"
#include "platform/user/paint.h"
#include "platform/rtl/free_watch.h"
#include "widgets/ws_borders.h"
#include "widgets/ws_theme_srv.h"

namespace widgets {

PLAT_IMPLEMENT_CLASS(TWsCustomComboBox, TCustomComboBox, nullptr)
PLAT_IMPLEMENT_CLASS(TWsComboBox, TWsCustomComboBox, &NewComponent<TWsComboBox>)

namespace {

// Interval of the search timer: once it runs out without a restart, SearchTimerFired clears the
// typed search text, so the next key starts a fresh search.
constexpr Cardinal kSearchResetMs = 1500;

// The start of the code point that ends at Pos (0 when Pos is 0).
size_t PrevCodePoint(const std::string& S, size_t Pos) {
  // Pos is clamped to the string first, so a caller may pass any size. For bytes 61 C3 A9 and Pos
  // 3, the loop backs Start from 2 to 1. If the code point read from 1 ends at 3, then 1 is
  // returned; otherwise 2 is returned.
  Pos = std::min(Pos, S.size());
  if (Pos == 0) return 0;
  size_t Start = Pos - 1;
  // Back over at most three continuation bytes to a lead byte.
  for (int i = 0; i < 3 && Start > 0 && (static_cast<unsigned char>(S[Start]) & 0xC0) == 0x80; ++i)
    --Start;
  // The lead must reach Pos exactly; otherwise the last byte stands alone.
  size_t Next = Start;
  // NextCodePoint takes Next by reference and moves it past the code point that starts there.
  NextCodePoint(S, Next);
  // A stray continuation byte or a cut-short sequence falls back to Pos - 1. A backspace therefore
  // removes at least one byte, and never more than one whole sequence.
  return Next == Pos ? Start : Pos - 1;
}

// The end of the code point that starts at Pos.
size_t NextCodePointEnd(const std::string& S, size_t Pos) {
  // At or past the end the size is returned, so the erase ranges built from it stay inside the
  // string.
  if (Pos >= S.size()) return S.size();
  NextCodePoint(S, Pos);
  return Pos;
}

// A byte offset of the edit part moved back to the start of its code point.
size_t AtCodePoint(const std::string& S, Integer Offset) {
  // A negative selection offset becomes 0 and one past the end becomes the size. An offset inside
  // a multi-byte sequence is then walked back to its lead byte.
  size_t Pos = std::min(static_cast<size_t>(std::max(Offset, 0)), S.size());
  while (Pos > 0 && Pos < S.size() && (static_cast<unsigned char>(S[Pos]) & 0xC0) == 0x80) --Pos;
  return Pos;
}

// Besides the arrow, Home/End and page keys, Escape also counts. Dispatch clears the search text
// on each of these key-downs.
bool IsArrowOrPageKey(WPARAM Key) {
  switch (Key) {
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The timer is owned by this combo box and stays disabled until a character typed in a list style
// restarts it.
TWsCustomComboBox::TWsCustomComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {
  FSearchTimer = new TTimer(this);
  FSearchTimer->SetEnabled(false);
  FSearchTimer->SetInterval(kSearchResetMs);
  FSearchTimer->SetOnTimer(TNotifyEvent(this, &TWsCustomComboBox::SearchTimerFired));
}

TWsCustomComboBox::~TWsCustomComboBox() { FFrameLink.Release(this); }

// Only csDropDown and csSimple have an edit part. Every other style is a list style, where typed
// characters search the items through ListChar.
bool TWsCustomComboBox::HasEditPart() const {
  return GetStyle() == csDropDown || GetStyle() == csSimple;
}

bool TWsCustomComboBox::IsListStyle() const { return !HasEditPart(); }

// --- search text ------------------------------------------------------------------------

void TWsCustomComboBox::SearchTimerFired(TObject* Sender) {
  // A tick that arrives while ListChar is still searching leaves both the timer and the search
  // text alone.
  if (FSearching) return;
  FSearchTimer->SetEnabled(false);
  FSearchText.clear();
}

// Turning the timer off and then on restarts its countdown from this key rather than keeping what
// was left of the last one.
void TWsCustomComboBox::RestartSearchTimer() {
  FSearchTimer->SetEnabled(false);
  FSearchTimer->SetEnabled(true);
}

void TWsCustomComboBox::InvalidKey() {
  if (FBeepOnInvalidKey) MessageBeep(0);
}

// Empty text is answered with -1 without asking the control. CB_FINDSTRING with a start index of
// -1 searches the whole list for the first item that begins with Text, case-insensitively. It
// returns -1 when no item does.
Integer TWsCustomComboBox::FindItem(const std::string& Text) {
  if (Text.empty()) return -1;
  return static_cast<Integer>(
      SendMessage(GetHandle(), CB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(Text.c_str())));
}

// An exact match through the item list, unlike FindItem's prefix search. CM_EXIT uses it to decide
// whether OnNotInList runs.
Integer TWsCustomComboBox::IndexOfText(const std::string& Text) {
  return GetItems()->IndexOf(Text);
}

// Setting the text with FAutoComplete off keeps TextChanged from completing it. The flag is
// restored on both the normal path and the exception path.
void TWsCustomComboBox::AssignText(const std::string& Value) {
  if (GetText() == Value) return;
  const bool Saved = FAutoComplete;
  FAutoComplete = false;
  try {
    SetText(Value);
  } catch (...) {
    FAutoComplete = Saved;
    throw;
  }
  FAutoComplete = Saved;
}

// The handlers a choice runs (OnClick, OnChange, OnKeyPress, OnMatch, the
// text's) may free this combo box: nothing of it is touched after one that
// did, and the callers watch it too.

void TWsCustomComboBox::SearchList(const std::string& Text, TMessage& Message) {
  // When nothing matches, FSearchText keeps its old value, so the next character extends the last
  // prefix that did match.
  const Integer i = FindItem(Text);
  if (i < 0) {
    InvalidKey();
    return;
  }
  // Selection and search text are set before any handler runs. Click, Change and the key press
  // each run only if the one before left the combo box alive.
  SetItemIndex(i);
  FSearchText = Text;
  plat::TFreeWatch Watch(this);
  Click();
  if (Watch.Freed()) return;
  Change();
  if (Watch.Freed()) return;
  DoKeyPress(Message);
}

// Returns true whenever an item matched, even if a handler freed the combo box. Callers must
// therefore check their own watch.
bool TWsCustomComboBox::AutoCompleteText(const std::string& Text) {
  const Integer i = FindItem(Text);
  if (i < 0) return false;
  const std::string Item = GetItems()->Get(i);
  plat::TFreeWatch Watch(this);
  // With FKeepSearchCase, the text keeps the case as typed: Text "ap" and Item "Apple" give "ap" +
  // "ple" = "apple". FSkipCompletion stops TextChanged from redoing the completion. Otherwise the
  // item is selected and the control shows it as stored.
  if (FKeepSearchCase) {
    FSkipCompletion = true;
    SetText(Text + Item.substr(std::min(Text.size(), Item.size())));
  } else {
    SetItemIndex(i);
  }
  if (Watch.Freed()) return true;
  Click();
  if (Watch.Freed()) return true;
  Change();
  if (Watch.Freed()) return true;
  // The completed tail is selected so that the next typed character replaces it. For "ap" and
  // "Apple", SelStart is 2 and SelLength is 3. The min keeps Start within the item.
  const auto Start = static_cast<Integer>(std::min(Text.size(), Item.size()));
  SetSelStart(Start);
  SetSelLength(static_cast<Integer>(Item.size()) - Start);
  // OnMatch runs only after the completed tail has been selected.
  if (OnMatch) OnMatch(this);
  return true;
}

void TWsCustomComboBox::SelectBy(Integer Index) {
  SetItemIndex(Index);
  // Change follows only if Click left the combo box alive.
  if (Survives(this, [&] { Click(); })) Change();
}

// --- list styles ------------------------------------------------------------------------

bool TWsCustomComboBox::ListChar(TMessage& Message) {
  // Returns true when the character was handled here. False sends it on to the inherited Dispatch.
  // T starts as a copy of the current search text.
  const auto Char = static_cast<char32_t>(Message.WParam);
  std::string T = FSearchText;
  plat::TFreeWatch Watch(this);
  if (Char == 8) {
    if (T.empty()) {
      InvalidKey();
      SearchList(T, Message);
      return true;
    }
    // Backspace drops the last code point of the search text, so "abé" becomes "ab". What remains
    // is searched again.
    T.erase(PrevCodePoint(T, T.size()));
    if (!T.empty()) {
      SearchList(T, Message);
    } else {
      // Back to the start of the list; a list without items has none.
      if (GetItems()->GetCount() > 0) SelectBy(0);
      if (Watch.Freed()) return true;
      FSearchText.clear();
      DoKeyPress(Message);
    }
    return true;
  }
  // When Dispatch saw this Escape close a dropped list, the character is used up once and the
  // selection stays. Otherwise Escape selects the first item.
  if (Char == 27) {
    if (FEscapeClosedList) {
      FEscapeClosedList = false;
      return true;
    }
    if (GetItems()->GetCount() > 0) SelectBy(0);
    return true;
  }
  // FSearching holds off the timer while handlers run. On an exception it is reset only if the
  // combo box still exists. After a search the timer restarts, so the text expires 1500 ms after
  // this key.
  if (Char >= 32) {
    FSearching = true;
    try {
      AppendUtf8(T, Char);
      SearchList(T, Message);
    } catch (...) {
      if (!Watch.Freed()) FSearching = false;
      throw;
    }
    if (Watch.Freed()) return true;
    RestartSearchTimer();
    FSearching = false;
    return true;
  }
  return false;
}

// --- the edit part ----------------------------------------------------------------------

void TWsCustomComboBox::EditKeyDown(TMessage& Message, bool& Swallow, bool& PasteFollows) {
  // A plain key-down ends any pending system key, so EditChar handles the character that follows.
  FSysKeyDown = false;
  const WPARAM Key = Message.WParam;
  switch (Key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
      // The control moves the selection itself on these keys. FSkipCompletion keeps the item's
      // text from being completed again, and the search starts over. When read-only, the key is
      // swallowed so the item cannot change.
      FSkipCompletion = true;
      FSearchText.clear();
      if (FReadOnly) Swallow = true;
      break;
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_RIGHT:
      // After a caret move, the whole current text becomes the search prefix.
      FSearchText = GetText();
      break;
    case VK_INSERT:
      // Shift+Insert pastes. With editing allowed, ComboWndProc cleans and completes the pasted
      // text afterwards. Otherwise WParam 0 turns the key into nothing.
      if (GetKeyState(VK_SHIFT) < 0) {
        if (FAllowEdit)
          PasteFollows = true;
        else
          Message.WParam = 0;
      }
      break;
    // FSearchText is set to the text as it will be after the delete: the selection removed, or
    // with no selection, the one code point at the caret. For "aéb" with the caret at 1, End is 3
    // and the result is "ab".
    case VK_DELETE: {
      const std::string Text = GetText();
      const size_t Start = AtCodePoint(Text, GetSelStart());
      const size_t Length = static_cast<size_t>(std::max(GetSelLength(), 0));
      FSearchText = Text;
      const size_t End =
          Length > 0 ? std::min(Text.size(), Start + Length) : NextCodePointEnd(Text, Start);
      FSearchText.erase(Start, End - Start);
      // Without FAllowEdit the key is cancelled unless the selection length reaches the text's
      // byte size.
      if (!FAllowEdit && Length < Text.size()) Message.WParam = 0;
      break;
    }
    case VK_F4:
      if (FReadOnly) Swallow = true;
      break;
    default:
      break;
  }
}

// Runs for WM_CHAR on the edit part while FAutoComplete is on. Setting Swallow keeps ComboWndProc
// from passing the message on. PasteFollows asks it to clean up after a paste.
void TWsCustomComboBox::EditChar(TMessage& Message, HWND ComboWnd, WNDPROC ComboProc,
                                 bool& Swallow, bool& PasteFollows) {
  // The first character after a system key-down is skipped once.
  if (FSysKeyDown) {
    FSysKeyDown = false;
    return;
  }
  const auto Char = static_cast<char32_t>(Message.WParam);
  // Read-only lets only Ctrl+C (code 3) through, so copying still works.
  if (FReadOnly) {
    if (Char != 3) Swallow = true;  // only Ctrl+C
    return;
  }
  plat::TFreeWatch Watch(this);
  const std::string Text = GetText();
  // The selection is turned into byte positions, with SelEnd clamped between SelStart and the text
  // size.
  const size_t SelStart = AtCodePoint(Text, GetSelStart());
  const size_t SelEnd =
      std::max(SelStart, std::min(Text.size(), SelStart + size_t(std::max(GetSelLength(), 0))));
  switch (Char) {
    case 8: {
      if (Text.empty()) {
        InvalidKey();
        return;
      }
      std::string T;
      // When the selection runs to the end and the caret is past 0, that tail is taken as
      // completed text. It goes together with the code point before it. Text "apple" with "ple"
      // selected from 2 gives "a".
      if (SelEnd > SelStart && SelEnd == Text.size() && SelStart > 0) {
        // The completed tail is selected: the last typed character goes.
        T = Text.substr(0, SelStart);
        T.erase(PrevCodePoint(T, T.size()));
      } else if (SelEnd > SelStart) {
        if (!FAllowEdit) return;
        T = Text;
        T.erase(SelStart, SelEnd - SelStart);
        SendMessage(GetHandle(), CB_SETCURSEL, WPARAM(-1), 0);
      } else {
        // With no selection, the code point before the caret goes, and the text after the caret is
        // dropped. Without FAllowEdit this only happens with the caret at the end.
        if (!FAllowEdit && SelStart < Text.size()) return;
        T = Text.substr(0, SelStart);
        T.erase(PrevCodePoint(T, T.size()));
      }
      // Nothing left: the selection and the text are cleared, then Click and Change fire as for a
      // new choice.
      if (T.empty()) {
        Swallow = true;
        SetItemIndex(-1);
        FSkipCompletion = true;
        SetText("");
        if (Watch.Freed()) return;
        FSearchText.clear();
        Click();
        if (!Watch.Freed()) Change();
        return;
      }
      FSearchText = T;
      Swallow = true;
      // The shortened text is completed again when some item begins with it.
      if (AutoCompleteText(T)) return;
      if (Watch.Freed()) return;
      // Nothing begins so: the shortened text stays as typed.
      FSkipCompletion = true;
      SetText(T);
      if (Watch.Freed()) return;
      SetSelStart(static_cast<Integer>(T.size()));
      Change();
      return;
    }
    // FEnterPressed makes the next TextChanged keep FSearchText once instead of rereading it from
    // the text.
    case 13:
      if (GetDroppedDown() && OnSelEndOk) OnSelEndOk(this);
      if (Watch.Freed()) {
        Swallow = true;
        return;
      }
      FEnterPressed = true;
      return;
    // Ctrl+V (0x16) and Ctrl+X (0x18) are blocked without FAllowEdit. Otherwise the paste is
    // cleaned up afterwards.
    case 0x16:
    case 0x18:
      if (!FAllowEdit)
        Swallow = true;
      else
        PasteFollows = true;
      return;
    // With the list closed, Escape clears the choice and fires Click and Change. With the list
    // open, the key passes on so the control can close the list.
    case 27:
      FSearchText.clear();
      if (!GetDroppedDown()) {
        Swallow = true;
        SetItemIndex(-1);
        Click();
        if (!Watch.Freed()) Change();
      }
      return;
    default:
      break;
  }
  if (Char < 32) return;
  // The typed character replaces the selection at the caret.
  if (DoKeyPress(Message) || Watch.Freed()) {
    Swallow = true;
    return;
  }
  // The handler may have changed the character. A control character it turned into is handed
  // straight to the edit's window procedure. DefWindowProc is used when there is none.
  const auto Typed = static_cast<char32_t>(Message.WParam);
  if (Typed < 32) {
    Message.Result = CallWindowProc(ComboProc != nullptr ? ComboProc : &DefWindowProc, ComboWnd,
                                    Message.Msg, Message.WParam, Message.LParam);
    Swallow = true;
    return;
  }
  const std::string Rest = Text.substr(SelEnd);
  // Typed before a completed tail, the prefix is the search text as typed.
  std::string Prefix = Text.substr(0, SelStart);
  // A completed tail may show the item's case. If the search text still matches and is as long as
  // the prefix, the typed case is kept. With "ap" typed and "Apple" shown, typing "p" searches
  // "app".
  if (Rest.empty() && SelEnd > SelStart && FSearchText.size() == SelStart &&
      FindItem(FSearchText) >= 0)
    Prefix = FSearchText;
  std::string T = Prefix;
  AppendUtf8(T, Typed);
  // Old is the text with the selection taken out, which the edit holds before the character goes
  // in.
  const std::string Old = Prefix + Rest;
  // Completion applies to a prefix typed at the end of the text.
  if (Rest.empty() && AutoCompleteText(T)) {
    Swallow = true;
    if (!Watch.Freed()) FSearchText = T;
    return;
  }
  if (!FAllowEdit) {
    InvalidKey();
    Swallow = true;
    return;
  }
  // Typed as it is: the text without the selection, then the character.
  // The text is no item now.
  SendMessage(GetHandle(), CB_SETCURSEL, WPARAM(-1), 0);
  FSkipCompletion = true;
  Swallow = true;
  if (GetText() != Old) SetText(Old);
  if (Watch.Freed()) return;
  FSkipCompletion = false;
  SetSelStart(static_cast<Integer>(SelStart));
  FSearchText = T + Rest;
  Message.Result = CallWindowProc(ComboProc != nullptr ? ComboProc : &DefWindowProc, ComboWnd,
                                  Message.Msg, Message.WParam, Message.LParam);
  Swallow = true;
}

// Compares the screen cursor position with the window rectangle. The right and bottom edges count
// as outside.
bool TWsCustomComboBox::PointerInside() {
  HWND Wnd = GetWindowHandle();
  if (Wnd == nullptr) return false;
  POINT P{};
  GetCursorPos(&P);
  RECT R{};
  GetWindowRect(Wnd, &R);
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

// The first mouse move while not hot asks for WM_MOUSELEAVE on that part and raises CM_MOUSEENTER.
// A leave counts only when the pointer is outside the whole combo box.
void TWsCustomComboBox::TrackPart(TMessage& Message, HWND ComboWnd) {
  // The parts are no controls of their own: the mouse over them is over
  // the combo box.
  if (Message.Msg == WM_MOUSEMOVE && !FMouseOver) {
    TRACKMOUSEEVENT Track{};
    Track.dwFlags = TME_LEAVE;
    Track.hwndTrack = ComboWnd;
    TrackMouseEvent(&Track);
    Perform(CM_MOUSEENTER, 0, 0);
  } else if (Message.Msg == WM_MOUSELEAVE && FMouseOver && !PointerInside()) {
    Perform(CM_MOUSELEAVE, 0, 0);
  }
}

// Handles messages of the combo box's own windows. Only the edit part with FAutoComplete on gets
// the custom key handling. The read-only edit still drops every character except Ctrl+C.
void TWsCustomComboBox::ComboWndProc(TMessage& Message, HWND ComboWnd, WNDPROC ComboProc) {
  plat::TFreeWatch Watch(this);
  if (ComboWnd != nullptr) TrackPart(Message, ComboWnd);
  if (Watch.Freed()) return;
  if (ComboWnd == nullptr || ComboWnd != GetEditHandle() || !FAutoComplete) {
    if (FReadOnly && ComboWnd == GetEditHandle() &&
        (Message.Msg == WM_CHAR && Message.WParam != 3)) {
      return;
    }
    TCustomComboBox::ComboWndProc(Message, ComboWnd, ComboProc);
    return;
  }
  bool Swallow = false;
  bool PasteFollows = false;
  switch (Message.Msg) {
    case WM_KEYDOWN:
      EditKeyDown(Message, Swallow, PasteFollows);
      break;
    case WM_SYSKEYDOWN:
      FSysKeyDown = true;
      if (FReadOnly && Message.WParam != VK_F4) Swallow = true;
      break;
    case WM_LBUTTONDOWN:
      if (GetStyle() == csDropDown) FSearchText = GetText();
      break;
    case WM_CHAR:
      EditChar(Message, ComboWnd, ComboProc, Swallow, PasteFollows);
      break;
    case WM_CUT:
    case WM_PASTE:
      // Cut and paste are dropped unless editing is allowed and the combo box is not read-only.
      if (!FAllowEdit || FReadOnly) return;
      PasteFollows = Message.Msg == WM_PASTE;
      break;
    default:
      break;
  }
  if (Swallow || Watch.Freed()) return;
  TCustomComboBox::ComboWndProc(Message, ComboWnd, ComboProc);
  if (Watch.Freed()) return;
  // Runs after the inherited procedure has applied a paste. The text is cleaned, the caret goes to
  // the end, and the pasted text is used as a search prefix.
  if (PasteFollows && FAllowEdit && !FReadOnly && GetEditHandle() != nullptr) {
    // Pasted bytes are text: ill-formed UTF-8 becomes U+FFFD first.
    const std::string Text = GetText();
    const std::string Clean = Utf8Sanitize(Text);
    if (Clean != Text) {
      FSkipCompletion = true;
      SetText(Clean);
      if (Watch.Freed()) return;
      FSkipCompletion = false;
      SetSelStart(static_cast<Integer>(Clean.size()));
    }
    FSearchText = Clean;
    AutoCompleteText(FSearchText);
  }
}

// --- text changes -----------------------------------------------------------------------

void TWsCustomComboBox::TextChanged() {
  // Completes only csDropDown text, only with the list closed and a window present, outside design
  // time, and not when skipped.
  if (FAutoComplete && !FSkipCompletion && GetStyle() == csDropDown && HandleAllocated() &&
      !GetDroppedDown() && !GetComponentState().Contains(csDesigning)) {
    if (FEnterPressed)
      FEnterPressed = false;
    else
      FSearchText = GetText();
    const Integer i = FindItem(FSearchText);
    if (i >= 0) {
      const std::string Item = GetItems()->Get(i);
      SetItemIndex(i);
      // The completed tail is selected as in AutoCompleteText: search text "ap" and item "Apple"
      // select 3 bytes from 2.
      const auto Start = static_cast<Integer>(std::min(FSearchText.size(), Item.size()));
      SetSelStart(Start);
      SetSelLength(static_cast<Integer>(Item.size()) - Start);
    }
  }
  // Cleared on every change, so one FSkipCompletion covers only one text change.
  FSkipCompletion = false;
}

// --- keys and the wheel -----------------------------------------------------------------

void TWsCustomComboBox::KeyPress(char& Key) {
  const auto Code = static_cast<unsigned char>(Key);
  // With FTabOnEnter and the list closed, Enter is eaten and a Tab key-down is posted in its
  // place.
  if (FTabOnEnter && Key == '\r' && !GetDroppedDown()) {
    Key = '\0';
    if (HandleAllocated()) PostMessage(GetHandle(), WM_KEYDOWN, VK_TAB, 0);
    return;
  }
  // MaxLength counts code points, not bytes. With MaxLength 3 and text "aéb" (3 code points, 4
  // bytes), a printable key beeps and is eaten unless a selection would be replaced.
  if (GetStyle() == csDropDown && GetMaxLength() > 0 && Code >= 32 &&
      Utf8Length(GetText()) >= size_t(GetMaxLength()) && GetSelLength() == 0) {
    MessageBeep(0);
    Key = '\0';
    return;
  }
  plat::TFreeWatch Watch(this);
  TCustomComboBox::KeyPress(Key);
  // A handler that freed this combo box uses the key up.
  if (Watch.Freed()) Key = '\0';
  // With FAutoDropDown, Tab closes the list and any other key except Backspace and Escape opens
  // it.
  if (Key == '\0' || !FAutoDropDown) return;
  if (Key == '\t') {
    if (GetDroppedDown()) SetDroppedDown(false);
  } else if (Key != '\b' && Key != 27) {
    if (!GetDroppedDown()) SetDroppedDown(true);
  }
}

// The inherited handler runs first. Read-only ignores the wheel. With the list open, the list
// scrolls by the system wheel line count. Otherwise the next item is chosen, stopping at the last
// one. With no selection and 1 item, -1 < 0 selects item 0.
bool TWsCustomComboBox::DoMouseWheelDown(TShiftState Shift, const TPoint& MousePos) {
  plat::TFreeWatch Watch(this);
  TCustomComboBox::DoMouseWheelDown(Shift, MousePos);
  if (Watch.Freed() || FReadOnly) return true;
  if (GetDroppedDown()) {
    const LRESULT Top = SendMessage(GetHandle(), CB_GETTOPINDEX, 0, 0);
    SendMessage(GetHandle(), CB_SETTOPINDEX, WPARAM(Top + Mouse->GetWheelScrollLines()), 0);
    return true;
  }
  const Integer Index = GetItemIndex();
  if (Index < GetItems()->GetCount() - 1) SelectBy(Index + 1);
  return true;
}

// The list's top index cannot go below 0.
bool TWsCustomComboBox::DoMouseWheelUp(TShiftState Shift, const TPoint& MousePos) {
  plat::TFreeWatch Watch(this);
  TCustomComboBox::DoMouseWheelUp(Shift, MousePos);
  if (Watch.Freed() || FReadOnly) return true;
  if (GetDroppedDown()) {
    const LRESULT Top = SendMessage(GetHandle(), CB_GETTOPINDEX, 0, 0);
    SendMessage(GetHandle(), CB_SETTOPINDEX,
                WPARAM(std::max<LRESULT>(0, Top - Mouse->GetWheelScrollLines())), 0);
    return true;
  }
  // No selection moves to the first item as a choice; the first stays.
  const Integer Index = GetItemIndex();
  // With no selection, the first item is chosen. With the first item already selected, nothing
  // happens.
  if (GetItems()->GetCount() == 0 || Index == 0) return true;
  SelectBy(Index < 0 ? 0 : Index - 1);
  return true;
}

void TWsCustomComboBox::CloseUp() {
  // OnCloseUp may free this combo box.
  if (Survives(this, [&] { TCustomComboBox::CloseUp(); })) Invalidate();
}

// --- colours and frame ------------------------------------------------------------------

void TWsCustomComboBox::UpdateColors() { FFrameLink.UpdateColors(this, FFocused); }

// Sets either the hover flag or the focus flag. Without hot tracking, only the button strip is
// redrawn, and RDW_UPDATENOW paints it at once. Nothing is redrawn while dropped.
void TWsCustomComboBox::UpdateFrame(bool ChangeMouseOver, bool Value) {
  (ChangeMouseOver ? FMouseOver : FFocused) = Value;
  HWND Wnd = GetWindowHandle();
  if ((Frame().FlatButtons || Frame().FrameHotTrack) && Wnd != nullptr && !GetDroppedDown()) {
    TRect R = GetClientRect();
    // The button strip is the scroll bar width plus 2 pixels at the right edge.
    if (!Frame().FrameHotTrack) R.Left = R.Right - GetSystemMetrics(SM_CXVSCROLL) - 2;
    RedrawWindow(Wnd, &R, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_UPDATENOW);
  }
  UpdateColors();
}

bool TWsCustomComboBox::UseStyledFrame() { return FFrameLink.UseStyledFrame(); }

// The new colour is applied at once only when the state it belongs to, disabled or focused, is
// current.
void TWsCustomComboBox::SetDisabledColor(TColor Value) {
  Frame().DisabledColor = Value;
  if (!GetEnabled()) UpdateColors();
}

void TWsCustomComboBox::SetFocusColor(TColor Value) {
  Frame().FocusColor = Value;
  if (FFocused) UpdateColors();
}

// Each generated setter returns on an equal value, otherwise stores it and repaints.
#define WS_COMBO_SETTER(Name, Type, Field)            \
  void TWsCustomComboBox::Set##Name(Type Value) {     \
    if (Value == Field) return;                       \
    Field = Value;                                    \
    Invalidate();                                     \
  }
WS_COMBO_SETTER(FlatButtons, bool, Frame().FlatButtons)
WS_COMBO_SETTER(FlatButtonColor, TColor, Frame().FlatButtonColor)
WS_COMBO_SETTER(FrameColor, TColor, Frame().FrameColor)
WS_COMBO_SETTER(FrameHotColor, TColor, Frame().FrameHotColor)
WS_COMBO_SETTER(FrameHotStyle, TFrameStyle, Frame().FrameHotStyle)
WS_COMBO_SETTER(FrameSides, TSides, Frame().FrameSides)
WS_COMBO_SETTER(FrameStyle, TFrameStyle, Frame().FrameStyle)
#undef WS_COMBO_SETTER

void TWsCustomComboBox::SetFrameHotTrack(bool Value) {
  // Turning hot tracking on also shows the frame and, except while loading, sets all sides. A
  // loaded FrameSides value is therefore kept.
  if (Value == Frame().FrameHotTrack) return;
  Frame().FrameHotTrack = Value;
  if (Value) {
    SetFrameVisible(true);
    if (!Loading()) SetFrameSides(kAllSides);
  }
  Invalidate();
}

// A visible frame turns Ctl3D and parent Ctl3D off, and hiding the frame turns them back on.
void TWsCustomComboBox::SetFrameVisible(bool Value) {
  if (Value == Frame().FrameVisible) return;
  Frame().FrameVisible = Value;
  SetParentCtl3D(!Value);
  SetCtl3D(!Value);
  Invalidate();
}

void TWsCustomComboBox::SetFramingPreference(TFramingPreference Value) {
  if (Value == Frame().FramingPreference) return;
  Frame().FramingPreference = Value;
  if (Value == fpCustomFraming) Invalidate();
}

void TWsCustomComboBox::SetFrameController(TWsFrameController* Value) {
  FFrameLink.Set(this, Value);
}

// After the inherited notification, the frame link drops a controller that is being removed.
void TWsCustomComboBox::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomComboBox::Notification(AComponent, Operation);
  FFrameLink.Removed(AComponent, Operation);
}

void TWsCustomComboBox::DefineProperties(TFiler* Filer) {
  TCustomComboBox::DefineProperties(Filer);
  FFrameLink.DefineFrameProps(Filer);
}

// The value reaches the edit part only when it exists. CreateWnd applies it again to a new edit
// part.
void TWsCustomComboBox::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  if (HWND Edit = GetEditHandle()) SendMessage(Edit, EM_SETREADONLY, Value ? TRUE : FALSE, 0);
  Invalidate();
}

void TWsCustomComboBox::SetDropDownWidth(Integer Value) {
  if (Value == FDropDownWidth) return;
  FDropDownWidth = Value;
  // The width is kept even without a window. A negative width is sent as 0.
  if (HWND Wnd = GetWindowHandle()) SendMessage(Wnd, CB_SETDROPPEDWIDTH, WPARAM(std::max(0, Value)), 0);
}

void TWsCustomComboBox::CreateWnd() {
  TCustomComboBox::CreateWnd();
  if (FReadOnly) {
    if (HWND Edit = GetEditHandle()) SendMessage(Edit, EM_SETREADONLY, TRUE, 0);
  }
  // FDropDownWidth is reset first so that the equality check in SetDropDownWidth does not skip
  // sending the saved width.
  if (FSavedDropDownWidth != 0) {
    const Integer Width = FSavedDropDownWidth;
    FSavedDropDownWidth = 0;
    FDropDownWidth = 0;
    SetDropDownWidth(Width);
  }
}

void TWsCustomComboBox::DestroyWnd() {
  // The width is saved so CreateWnd can send it again when the window is recreated.
  FSavedDropDownWidth = FDropDownWidth;
  TCustomComboBox::DestroyWnd();
}

// Reports the flag that CM_ENTER and CM_EXIT keep through UpdateFrame, not the window focus.
bool TWsCustomComboBox::Focused() { return FFocused; }

void TWsCustomComboBox::Loaded() {
  TCustomComboBox::Loaded();
  UpdateColors();
  // UpdateFrame(false, false) clears the focus flag after loading and redraws for it.
  UpdateFrame(false, false);
}

void TWsCustomComboBox::DeleteItem(void* Item) {
  if (OnDeleteItem) OnDeleteItem(this, Item);
}

// --- painting ---------------------------------------------------------------------------

void TWsCustomComboBox::PaintOver() {
  // Draws over the control's own paint through a window DC. It returns at once when there is no
  // frame, flat button, read-only state or theme to draw.
  HWND Wnd = GetWindowHandle();
  if (Wnd == nullptr) return;
  const bool Themed = SharedThemeServices()->StylingActive();
  const bool Framed = Frame().FrameVisible && !UseStyledFrame();
  if (!Framed && !Frame().FlatButtons && !FReadOnly && !Themed) return;
  HDC DC = GetDC(Wnd);
  if (DC == nullptr) return;
  TCanvas Canvas;
  Canvas.SetHandle(DC);
  try {
    const TRect Client = GetClientRect();
    // B is the drop button: one scroll bar width at the right, inset 1 pixel when themed and 2
    // otherwise.
    const Integer Inset = Themed ? 1 : 2;
    TRect B{Client.Right - Inset - GetSystemMetrics(SM_CXVSCROLL), Client.Top + Inset,
            Client.Right - Inset, Client.Bottom - Inset};
    const TColor Color = GetColor();
    // Colours are compared as RGB, so a system colour that resolves to white also counts as white.
    const bool White = ColorToRGB(Color) == ColorToRGB(clWhite);
    if (Framed) {
      if (Themed) {
        if (!White) PaintEdgeRings(&Canvas, Client, Color, Color, kAllSides, 1);
      } else {
        PaintEdgeRings(&Canvas, Client, Color, Color, kAllSides, 2);
      }
    }
    // Under a theme with a non-white colour, the area around the text is ringed in the control
    // colour to cover the themed edge.
    if (Themed && !White) {
      const TRect Text{Client.Left + 1, Client.Top + 1, B.Left, Client.Bottom - 1};
      PaintEdgeRings(&Canvas, Text, Color, Color, kAllSides, 2);
    }
    if (Themed) {
      Canvas.GetBrush()->SetColor(Color);
      Canvas.FillRect(TRect{B.Left - 3, B.Top, B.Left, B.Bottom});
    }
    const bool Hot = FFocused || FMouseOver;
    const bool Dropped = GetDroppedDown();
    // A read-only combo box has its button area filled with the background, so no arrow shows.
    if (FReadOnly) {
      Canvas.GetBrush()->SetColor(Color);
      Canvas.FillRect(B);
    } else if (Frame().FlatButtons) {
      if (!Hot) {
        Canvas.GetBrush()->SetColor(Color);
        Canvas.FillRect(B);
        PaintDropArrow(&Canvas, B, Themed, false, GetEnabled());
      } else if (Themed) {
        SharedThemeServices()->PaintPart(
            DC, TThemeServices::ResolvePart(teComboBox, Dropped ? 4 : 3), B);
      } else {
        TRect Inner;
        // With the button-face colour, the highlight and shadow lines swap when dropped, giving a
        // sunken look. Any other colour uses a tinted box.
        if (Frame().FlatButtonColor == clBtnFace)
          Inner = Dropped ? PaintEdgeLines(&Canvas, B, clBtnShadow, clBtnHighlight, kAllSides)
                          : PaintEdgeLines(&Canvas, B, clBtnHighlight, clBtnShadow, kAllSides);
        else
          Inner = PaintTintedFrameBox(&Canvas, B, Frame().FlatButtonColor,
                                      Dropped ? fsStatus : fsPopup);
        Canvas.GetBrush()->SetColor(Frame().FlatButtonColor);
        Canvas.FillRect(Inner);
        PaintDropArrow(&Canvas, Inner, false, Dropped, GetEnabled());
      }
    }
    if (Framed) {
      const bool HotFrame = Frame().FrameHotTrack && Hot;
      const TFrameStyle Style = HotFrame ? Frame().FrameHotStyle : Frame().FrameStyle;
      const TColor FrameColor = HotFrame ? Frame().FrameHotColor : Frame().FrameColor;
      if (Style == fsFlat)
        PaintEdgeLines(&Canvas, Client, FrameColor, FrameColor, Frame().FrameSides);
      else if (Style == fsFlatBold)
        PaintEdgeRings(&Canvas, Client, FrameColor, FrameColor, Frame().FrameSides, 2);
      else if (Color == clWindow)
        PaintFrameStyleEdges(&Canvas, Client, Style, Frame().FrameSides);
      else
        PaintTintedFrameEdges(&Canvas, Client, Color, Frame().FrameSides, Style);
    }
  } catch (...) {
    // The canvas lets go of the DC before it is released, on both the exception path and the
    // normal path.
    Canvas.SetHandle(nullptr);
    ReleaseDC(Wnd, DC);
    throw;
  }
  Canvas.SetHandle(nullptr);
  ReleaseDC(Wnd, DC);
}

void TWsCustomComboBox::DrawOwnerItem(TMessage& Message) {
  const auto* Item = reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam);
  // The message is reported as handled even when there is no draw structure.
  Message.Result = 1;
  if (Item == nullptr) return;
  TCanvas* Canvas = GetCanvas();
  const bool Selected = (Item->itemState & ODS_SELECTED) != 0;
  TOwnerDrawState State;
  if (Selected) State.Include(odSelected);
  if (Item->itemState & ODS_FOCUS) State.Include(odFocused);
  if (Item->itemState & ODS_DISABLED) State.Include(odDisabled);
  if (Item->itemState & ODS_COMBOBOXEDIT) State.Include(odComboBoxEdit);
  Canvas->SetHandle(Item->hDC);
  // OnDrawItem may free the combo box, and its canvas with it.
  const plat::TFreeWatch Watch(this);
  try {
    Canvas->SetFont(GetFont());
    Canvas->SetBrush(GetBrush());
    if (Selected) {
      Canvas->GetBrush()->SetColor(clHighlight);
      Canvas->GetFont()->SetColor(clHighlightText);
    }
    const TRect R = Item->rcItem;
    // itemID is read as signed, so the -1 sent when there is no item becomes negative and takes
    // the other branches.
    const auto Index = static_cast<Integer>(static_cast<int32_t>(Item->itemID));
    if (Index >= 0) {
      // The focus box is drawn only if DrawItem left the combo box alive.
      if (!Survives(this, [&] { DrawItem(Index, R, State); })) return;
      if (Selected) PaintDottedFocusBox(Canvas, R);
    } else if (Selected) {
      PaintDottedFocusBox(Canvas, R);
    } else {
      Canvas->FillRect(R);
    }
  } catch (...) {
    if (!Watch.Freed()) Canvas->SetHandle(nullptr);
    throw;
  }
  Canvas->SetHandle(nullptr);
}

// --- messages ---------------------------------------------------------------------------

void TWsCustomComboBox::MouseHot(TMessage& Message, bool Value) {
  // The inherited dispatch runs first. The frame and the mouse handlers run only if it left the
  // combo box alive.
  if (!Survives(this, [&] { TCustomComboBox::Dispatch(Message); })) return;
  UpdateFrame(true, Value);
  if (Value) {
    if (OnMouseEnter) OnMouseEnter(this);
  } else if (OnMouseLeave) {
    OnMouseLeave(this);
  }
}

void TWsCustomComboBox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KEYDOWN:
      if (IsArrowOrPageKey(Message.WParam)) FSearchText.clear();
      // Remembers that this Escape closes an open list, so ListChar leaves the selection alone for
      // the character that follows.
      if (Message.WParam == VK_ESCAPE && GetDroppedDown()) FEscapeClosedList = true;
      // A read-only list keeps its choice.
      if (FReadOnly && IsListStyle() && Message.WParam != VK_TAB) return;
      TCustomComboBox::Dispatch(Message);
      return;
    case WM_SYSKEYDOWN:
      if (FReadOnly && Message.WParam != VK_F4) return;
      TCustomComboBox::Dispatch(Message);
      return;
    case WM_KILLFOCUS:
      FSearchText.clear();
      TCustomComboBox::Dispatch(Message);
      return;
    case WM_CHAR:
      if (IsListStyle()) {
        if (FReadOnly) return;
        if (ListChar(Message)) return;
      }
      TCustomComboBox::Dispatch(Message);
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Read-only ignores clicks, so the list cannot be opened with the mouse.
      if (FReadOnly) return;
      TCustomComboBox::Dispatch(Message);
      return;
    case WM_PAINT:
      // OnDrawItem may free the combo box.
      if (Survives(this, [&] { TCustomComboBox::Dispatch(Message); })) PaintOver();
      return;
    case WM_SIZE:
      // So may OnResize.
      if (Survives(this, [&] { TCustomComboBox::Dispatch(Message); }) && Frame().FrameVisible &&
          !UseStyledFrame())
        Invalidate();
      return;
    case WM_DELETEITEM:
    case CN_DELETEITEM: {
      auto* Item = reinterpret_cast<DELETEITEMSTRUCT*>(Message.LParam);
      // The handler sees each item pointer once. Zeroing it before the inherited dispatch keeps it
      // from being passed on again.
      if (Item != nullptr && Item->itemData != 0) {
        plat::TFreeWatch Watch(this);
        DeleteItem(reinterpret_cast<void*>(Item->itemData));
        Item->itemData = 0;
        if (Watch.Freed()) return;
      }
      TCustomComboBox::Dispatch(Message);
      return;
    }
    case CM_TEXTCHANGED: {
      if (Survives(this, [&] { TCustomComboBox::Dispatch(Message); })) TextChanged();
      return;
    }
    case CN_DRAWITEM:
      DrawOwnerItem(Message);
      return;
    case CM_ENTER: {
      // OnEnter and OnExit may free this combo box.
      if (Survives(this, [&] { TCustomComboBox::Dispatch(Message); })) UpdateFrame(false, true);
      return;
    }
    case CM_EXIT: {
      if (!Survives(this, [&] { TCustomComboBox::Dispatch(Message); })) return;
      UpdateFrame(false, false);
      const std::string Text = GetText();
      // On exit, drop-down text that is not empty and exactly matches no item raises OnNotInList.
      if (GetStyle() == csDropDown && !Text.empty() && IndexOfText(Text) < 0 && OnNotInList)
        OnNotInList(this);
      return;
    }
    case CM_MOUSEENTER:
      MouseHot(Message, true);
      return;
    case CM_MOUSELEAVE:
      // Onto the edit part is still over the combo box.
      if (Message.LParam == 0 && PointerInside()) {
        TCustomComboBox::Dispatch(Message);
        return;
      }
      MouseHot(Message, false);
      return;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      // The parts paint in the combo box's colours.
      if (Message.LParam != 0 &&
          (reinterpret_cast<HWND>(Message.LParam) == GetEditHandle() ||
           reinterpret_cast<HWND>(Message.LParam) == GetListHandle())) {
        HDC DC = reinterpret_cast<HDC>(Message.WParam);
        SetTextColor(DC, COLORREF(ColorToRGB(GetFont()->GetColor())));
        SetBkColor(DC, COLORREF(ColorToRGB(GetBrush()->GetColor())));
        Message.Result = reinterpret_cast<LRESULT>(GetBrush()->GetHandle());
        return;
      }
      TCustomComboBox::Dispatch(Message);
      return;
    case CM_ENABLEDCHANGED:
      TCustomComboBox::Dispatch(Message);
      UpdateColors();
      return;
    case CM_COLORCHANGED:
      TCustomComboBox::Dispatch(Message);
      FFrameLink.ColorChanged(GetColor());
      return;
    case CN_COMMAND: {
      plat::TFreeWatch Watch(this);
      // The high word of WParam holds the notification code. On CBN_SELENDOK, FSkipCompletion
      // keeps the chosen item's text from being completed.
      switch (HIWORD(uint32_t(Message.WParam))) {
        case CBN_SELENDOK:
          FSkipCompletion = true;
          if (OnSelEndOk) OnSelEndOk(this);
          break;
        case CBN_SELENDCANCEL:
          if (OnSelEndCancel) OnSelEndCancel(this);
          break;
        default:
          break;
      }
      if (!Watch.Freed()) TCustomComboBox::Dispatch(Message);
      return;
    }
    default:
      TCustomComboBox::Dispatch(Message);
  }
}

// --- TWsComboBox ------------------------------------------------------------------------

void TWsComboBox::SetItemHeight(Integer Value) {
  // Item height is applied only in owner-draw styles. Other styles ignore the value.
  if (GetStyle() != csOwnerDrawFixed && GetStyle() != csOwnerDrawVariable) return;
  TWsCustomComboBox::SetItemHeight(Value);
}

}  // namespace widgets
