/*
 * Implements the list box and combo box over the system LISTBOX and COMBOBOX window classes. Each
 * control's Items is a TItemStrings. While a window exists, it sends the item messages of that
 * kind of window, taken from a message table; otherwise it uses the control's saved TStringList.
 * DestroyWnd copies the items, selection (and, for the list box, top row) into the saved fields
 * unless the control is being destroyed, and CreateWnd puts them back, finding the selected item
 * again where sorting moved it. Owner drawing for both controls goes through OwnerDrawMessage,
 * which prepares the shared canvas and calls DrawItem or MeasureItem. The combo box subclasses its
 * edit and list child windows, so that focus and keys there pass through the control. Survives and
 * TFreeWatch guard each step that follows a handler which could free the control.
 */
#include "platform/forms/std_lists.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/controls/combobox.h"
#include "platform/controls/controls.h"
#include "platform/controls/edit.h"
#include "platform/controls/listbox.h"
#include "platform/forms/forms_messages.h"
#include "platform/forms/internal/enum_infos.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/free_watch.h"
#include "platform/rtl/published.h"
#include "platform/rtl/rtl_messages.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TCustomListBox, TWinControl, nullptr)
PLAT_IMPLEMENT_CLASS(TListBox, TCustomListBox, &NewComponent<TListBox>)
PLAT_IMPLEMENT_CLASS(TCustomComboBox, TWinControl, nullptr)
PLAT_IMPLEMENT_CLASS(TComboBox, TCustomComboBox, &NewComponent<TComboBox>)

TOwnerDrawState OwnerDrawStateOf(UINT ItemState) {
  // Bit n of ItemState becomes enum value n, for bits 0 through odComboBoxEdit, so the enum's
  // order has to follow the bit positions. Bits 0 and 4 set give the values 0 and 4.
  TOwnerDrawState State;
  for (unsigned Bit = 0; Bit <= unsigned(odComboBoxEdit); ++Bit)
    if (ItemState & (1u << Bit)) State.Include(static_cast<TOwnerDrawStateItem>(Bit));
  return State;
}

namespace {

// The messages one kind of list window answers for its items.
struct TItemMessages {
  UINT AddString;
  UINT InsertString;
  UINT DeleteString;
  UINT ResetContent;
  UINT GetCount;
  UINT GetText;
  UINT GetTextLen;
  UINT GetItemData;
  UINT SetItemData;
  UINT FindStringExact;
};
// The entries follow the field order of TItemMessages. The combo box reads item text with
// CB_GETLBTEXT, the counterpart of LB_GETTEXT.
constexpr TItemMessages kListBoxMessages{LB_ADDSTRING,  LB_INSERTSTRING, LB_DELETESTRING,
                                         LB_RESETCONTENT, LB_GETCOUNT,   LB_GETTEXT,
                                         LB_GETTEXTLEN, LB_GETITEMDATA,  LB_SETITEMDATA,
                                         LB_FINDSTRINGEXACT};
constexpr TItemMessages kComboBoxMessages{CB_ADDSTRING,   CB_INSERTSTRING, CB_DELETESTRING,
                                          CB_RESETCONTENT, CB_GETCOUNT,    CB_GETLBTEXT,
                                          CB_GETLBTEXTLEN, CB_GETITEMDATA, CB_SETITEMDATA,
                                          CB_FINDSTRINGEXACT};

// The items of a list or combo box: the window's while it has one (each
// change sent to the window, so it passes the control's WndProc), the
// control's saved list otherwise.
class TItemStrings : public TStrings {
  PLAT_DECLARE_CLASS(TItemStrings, TStrings)
  TItemStrings(TWinControl* Control, TStringList*& Saved, const TItemMessages& Messages)
      : FControl(Control), FSaved(Saved), FMessages(Messages) {}

  int32_t GetCount() const override {
    if (HWND Wnd = FControl->GetWindowHandle())
      return static_cast<int32_t>(std::max<LRESULT>(0, SendMessage(Wnd, FMessages.GetCount, 0, 0)));
    return FSaved->GetCount();
  }
  std::string Get(int32_t Index) const override {
    HWND Wnd = FControl->GetWindowHandle();
    if (Wnd == nullptr) return FSaved->Get(Index);
    // A negative index is refused without asking the window. An index past the end gets a negative
    // length back, and either way Error raises.
    const LRESULT Length = Index < 0 ? -1 : SendMessage(Wnd, FMessages.GetTextLen, WPARAM(Index), 0);
    if (Length < 0) Error(sListIndexError, Index);
    // One byte more than the length, for the terminating NUL the window writes.
    std::string Text(size_t(Length) + 1, '\0');
    const LRESULT Got =
        SendMessage(Wnd, FMessages.GetText, WPARAM(Index), reinterpret_cast<LPARAM>(Text.data()));
    // Trims to the count the window reports, clamped to [0, Length], which drops the NUL.
    Text.resize(size_t(std::clamp<LRESULT>(Got, 0, Length)));
    return Text;
  }
  TObject* GetObject(int32_t Index) const override {
    HWND Wnd = FControl->GetWindowHandle();
    if (Wnd == nullptr) return FSaved->GetObject(Index);
    // The index is checked here because the reply to GetItemData is the stored pointer itself,
    // which cannot signal a bad index.
    if (Index < 0 || Index >= GetCount()) Error(sListIndexError, Index);
    return reinterpret_cast<TObject*>(SendMessage(Wnd, FMessages.GetItemData, WPARAM(Index), 0));
  }
  void PutObject(int32_t Index, TObject* AObject) override {
    HWND Wnd = FControl->GetWindowHandle();
    if (Wnd == nullptr) return FSaved->PutObject(Index, AObject);
    if (Index < 0 || Index >= GetCount()) Error(sListIndexError, Index);
    SendMessage(Wnd, FMessages.SetItemData, WPARAM(Index), reinterpret_cast<LPARAM>(AObject));
  }
  int32_t Add(const std::string& S) override {
    HWND Wnd = FControl->GetWindowHandle();
    if (Wnd == nullptr) return FSaved->Add(S);
    // The new line's OnMeasureItem may free the control and these strings
    // with it: the line then went with them.
    LRESULT Index = -1;
    // Survives runs the send and reports whether FControl still exists. On false, these strings
    // are gone, so the code returns before touching any member.
    if (!Survives(FControl, [&] {
          Index = SendMessage(Wnd, FMessages.AddString, 0, reinterpret_cast<LPARAM>(S.c_str()));
        }))
      return -1;
    // A negative reply means the window could not add the line. Otherwise the reply is where the
    // line went, which in a sorted window need not be the end.
    if (Index < 0) throw EOutOfResources(sInsertLineError);
    return static_cast<int32_t>(Index);
  }
  void Insert(int32_t Index, const std::string& S) override {
    HWND Wnd = FControl->GetWindowHandle();
    if (Wnd == nullptr) return FSaved->Insert(Index, S);
    // Index may equal the count, which inserts after the last item.
    if (Index < 0 || Index > GetCount()) Error(sListIndexError, Index);
    LRESULT Inserted = -1;
    if (!Survives(FControl, [&] {
          Inserted = SendMessage(Wnd, FMessages.InsertString, WPARAM(Index),
                                 reinterpret_cast<LPARAM>(S.c_str()));
        }))
      return;
    if (Inserted < 0) throw EOutOfResources(sInsertLineError);
  }
  void Delete(int32_t Index) override {
    HWND Wnd = FControl->GetWindowHandle();
    if (Wnd == nullptr) return FSaved->Delete(Index);
    if (Index < 0 || Index >= GetCount()) Error(sListIndexError, Index);
    SendMessage(Wnd, FMessages.DeleteString, WPARAM(Index), 0);
  }
  void Clear() override {
    HWND Wnd = FControl->GetWindowHandle();
    if (Wnd == nullptr) return FSaved->Clear();
    SendMessage(Wnd, FMessages.ResetContent, 0, 0);
  }
  int32_t IndexOf(const std::string& S) const override {
    HWND Wnd = FControl->GetWindowHandle();
    if (Wnd == nullptr) return FSaved->IndexOf(S);
    const LRESULT Index =
        SendMessage(Wnd, FMessages.FindStringExact, WPARAM(-1), reinterpret_cast<LPARAM>(S.c_str()));
    return Index < 0 ? -1 : static_cast<int32_t>(Index);
  }

 private:
  TWinControl* FControl;
  // A reference to the control's own pointer member, so this object always reads the list the
  // control holds in FSaveItems.
  TStringList*& FSaved;
  // Refers to one of the two static tables, kListBoxMessages or kComboBoxMessages.
  const TItemMessages& FMessages;
};
PLAT_IMPLEMENT_CLASS(TItemStrings, TStrings, nullptr)

TStringList* NewSaveList() {
  auto* List = new TStringList();
  // Duplicates are accepted, because a window list may hold the same text more than once.
  List->SetDuplicates(dupAccept);
  return List;
}

// Moves a window's items into Saved (which is emptied first).
void SaveItems(TStrings* Items, TStringList* Saved) {
  // Saved is emptied first, so saving twice does not double the items.
  Saved->Clear();
  const int32_t Count = Items->GetCount();
  // Each text is copied together with its object.
  for (int32_t i = 0; i < Count; ++i) Saved->AddObject(Items->Get(i), Items->GetObject(i));
}

// Where the saved item at Index is after RestoreItems, which may have sorted
// the items; -1 for none.
Integer RestoredIndex(TStrings* Items, const std::string& Text, TObject* Object, Integer Index) {
  if (Index < 0) return -1;
  const Integer Count = Items->GetCount();
  // The old position is tried first. If sorting moved the item, the scan finds it: saved ["b","a"]
  // with 0 selected becomes ["a","b"] in a sorted window, Items[0] is "a", and the scan returns 1.
  if (Index < Count && Items->Get(Index) == Text && Items->GetObject(Index) == Object) return Index;
  for (Integer i = 0; i < Count; ++i)
    if (Items->Get(i) == Text && Items->GetObject(i) == Object) return i;
  return -1;
}

// Puts saved items into the window made now; Saved empties. Returns where
// the saved item at Selected went (-1 for none).
Integer RestoreItems(TStrings* Items, TStringList* Saved, Integer Selected) {
  // An out-of-range selection becomes none.
  if (Selected < 0 || Selected >= Saved->GetCount()) Selected = -1;
  const std::string SelectedText = Selected >= 0 ? Saved->Get(Selected) : std::string();
  TObject* SelectedObject = Selected >= 0 ? Saved->GetObject(Selected) : nullptr;
  // Items are read from a local copy, and Saved is emptied before the adds, so the control's saved
  // list holds nothing once the window has the items.
  std::unique_ptr<TStringList> Taken(NewSaveList());
  for (int32_t i = 0; i < Saved->GetCount(); ++i) Taken->AddObject(Saved->Get(i), Saved->GetObject(i));
  Saved->Clear();
  for (int32_t i = 0; i < Taken->GetCount(); ++i) {
    // Add's return value is used, not i, because a sorted window places each line itself.
    const int32_t At = Items->Add(Taken->Get(i));
    // Only non-null objects are attached, at the position the line actually went to.
    if (TObject* Object = Taken->GetObject(i)) Items->PutObject(At, Object);
  }
  return RestoredIndex(Items, SelectedText, SelectedObject, Selected);
}

// Owner drawing shared by the two controls. CN_DRAWITEM: the canvas takes
// the item's DC, the control's font and brush (highlighted when selected);
// CN_MEASUREITEM: rows are ItemHeight high unless Variable, when MeasureIt
// may change each. False for other messages.
template <class Draw, class Measure>
bool OwnerDrawMessage(TMessage& Message, TControlCanvas* Canvas, TWinControl* Control,
                      Integer ItemHeight, bool Variable, Draw DrawIt, Measure MeasureIt) {
  if (Message.Msg == CN_MEASUREITEM) {
    auto* Item = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
    // A null LParam is treated as handled, with nothing done.
    if (Item == nullptr) return true;
    Integer Height = ItemHeight;
    // itemID is cast through int32_t so that -1 stays negative. Only the variable style lets
    // MeasureIt change a row.
    if (Variable) MeasureIt(static_cast<Integer>(static_cast<int32_t>(Item->itemID)), Height);
    // A negative height from the handler becomes 0.
    Item->itemHeight = UINT(std::max(0, Height));
    Message.Result = 1;
    return true;
  }
  if (Message.Msg != CN_DRAWITEM) return false;
  const auto* Item = reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam);
  if (Item == nullptr) return true;
  const TOwnerDrawState State = OwnerDrawStateOf(Item->itemState);
  // The canvas borrows the item's DC and takes the control's font and brush again for every item,
  // so a previous item's highlight does not carry over.
  Canvas->SetHandle(Item->hDC);
  Canvas->SetFont(Control->GetFont());
  Canvas->SetBrush(Control->GetBrush());
  const auto Index = static_cast<Integer>(static_cast<int32_t>(Item->itemID));
  // Highlight colours apply only to real items. An item of -1, sent for a list with no items, is
  // just filled at 1079.
  if (Index >= 0 && State.Contains(odSelected)) {
    Canvas->GetBrush()->SetColor(clHighlight);
    Canvas->GetFont()->SetColor(clHighlightText);
  }
  const TRect R = Item->rcItem;
  Message.Result = 1;
  if (Index >= 0) {
    // OnDrawItem may free the control, and its canvas with it.
    if (!Survives(Control, [&] { DrawIt(Index, R, State); })) return true;
  } else {
    Canvas->FillRect(R);
  }
  // The focus rectangle is drawn after the item, so it lies over it.
  if (State.Contains(odFocused)) DrawFocusRect(Item->hDC, &Item->rcItem);
  // Detaches the DC, which belongs to the window's drawing and not to the canvas.
  Canvas->SetHandle(nullptr);
  return true;
}

}  // namespace

// --- TCustomListBox -------------------------------------------------------------------

TCustomListBox::TCustomListBox(TComponent* AOwner) : TWinControl(AOwner) {
  // csOpaque, plus a fixed size set here; the list box's height is not tied to its font.
  FControlStyle = TControlStyle{csSetCaption, csDoubleClicks, csOpaque};
  FWidth = 121;
  FHeight = 97;
  SetTabStop(true);
  SetParentColor(false);
  // The saved list is made before TItemStrings, which binds to the FSaveItems member.
  FSaveItems = NewSaveList();
  FItems = new TItemStrings(this, FSaveItems, kListBoxMessages);
  FCanvas = new TControlCanvas();
  FCanvas->SetControl(this);
}

TCustomListBox::~TCustomListBox() {
  Destroying();
  // The handle is destroyed before the canvas and the lists it may still use. DestroyWnd skips the
  // save once csDestroying is in the component state.
  DestroyHandle();
  delete FCanvas;
  delete FItems;
  delete FSaveItems;
}

Integer TCustomListBox::GetItemIndex() {
  // With no selection, LB_GETCURSEL replies -1.
  if (HWND Wnd = GetWindowHandle()) return static_cast<Integer>(SendMessage(Wnd, LB_GETCURSEL, 0, 0));
  return FSaveItemIndex;
}

void TCustomListBox::SetItemIndex(Integer Value) {
  if (HWND Wnd = GetWindowHandle()) {
    // The current selection is read first, so setting the same index sends nothing.
    if (GetItemIndex() != Value) SendMessage(Wnd, LB_SETCURSEL, WPARAM(intptr_t(Value)), 0);
  } else {
    // Without a window, an index outside the saved items is stored as -1.
    FSaveItemIndex = Value < 0 || Value >= FSaveItems->GetCount() ? -1 : Value;
  }
}

Integer TCustomListBox::GetTopIndex() {
  if (HWND Wnd = GetWindowHandle()) return static_cast<Integer>(SendMessage(Wnd, LB_GETTOPINDEX, 0, 0));
  return FSaveTopIndex;
}

void TCustomListBox::SetTopIndex(Integer Value) {
  if (HWND Wnd = GetWindowHandle()) {
    // Negative top rows clamp to 0, with or without a window.
    if (GetTopIndex() != Value) SendMessage(Wnd, LB_SETTOPINDEX, WPARAM(std::max(0, Value)), 0);
  } else {
    FSaveTopIndex = std::max(0, Value);
  }
}

void TCustomListBox::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  RecreateWnd();
}

void TCustomListBox::SetStyle(TListBoxStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  RecreateWnd();
}

Integer TCustomListBox::GetItemHeight() {
  HWND Wnd = GetWindowHandle();
  // Owner-drawn styles report the stored height, which CN_MEASUREITEM gives the window; a standard
  // list asks the window.
  if (Wnd != nullptr && FStyle == lbStandard)
    return static_cast<Integer>(SendMessage(Wnd, LB_GETITEMHEIGHT, 0, 0));
  return FItemHeight;
}

void TCustomListBox::SetItemHeight(Integer Value) {
  // Heights of 0 or less are ignored.
  if (FItemHeight == Value || Value <= 0) return;
  FItemHeight = Value;
  RecreateWnd();
}

void TCustomListBox::SetSorted(bool Value) {
  if (FSorted == Value) return;
  FSorted = Value;
  RecreateWnd();
}

void TCustomListBox::SetTabWidth(Integer Value) {
  // The clamp comes before the comparison, so -3 when the width is already 0 changes nothing.
  Value = std::max(0, Value);
  if (FTabWidth == Value) return;
  FTabWidth = Value;
  RecreateWnd();
}

Integer TCustomListBox::ItemAtPos(const TPoint& Pos, bool Existing) {
  const TRect Client = GetClientRect();
  // Only points inside the client area are looked up; others give -1.
  if (Pos.X >= Client.Left && Pos.X < Client.Right && Pos.Y >= Client.Top &&
      Pos.Y < Client.Bottom) {
    const Integer Count = GetCount();
    // Rows are walked from the top visible one, stopping at the first row that starts below the
    // point.
    for (Integer i = GetTopIndex(); i < Count; ++i) {
      const TRect R = ItemRect(i);
      if (R.Top > Pos.Y) break;
      if (Pos.X >= R.Left && Pos.X < R.Right && Pos.Y >= R.Top && Pos.Y < R.Bottom) return i;
    }
    // With Existing false, a point below the last row gives Count, the position after the last
    // item.
    if (!Existing) return Count;
  }
  return -1;
}

TRect TCustomListBox::ItemRect(Integer Index) {
  const Integer Count = GetCount();
  RECT R{0, 0, 0, 0};
  HWND Wnd = GetHandle();
  // Index 0 is asked of the window even in an empty list.
  if (Index == 0 || Index < Count) {
    SendMessage(Wnd, LB_GETITEMRECT, WPARAM(Index), reinterpret_cast<LPARAM>(&R));
  } else if (Index == Count) {
    // For Count, the rect is one row past the last: a last row spanning 32 to 48 gives 48 to 64.
    // Indexes beyond Count give an empty rect.
    SendMessage(Wnd, LB_GETITEMRECT, WPARAM(Index - 1), reinterpret_cast<LPARAM>(&R));
    const LONG Height = R.Bottom - R.Top;
    R.Top += Height;
    R.Bottom += Height;
  }
  return R;
}

void TCustomListBox::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  InitControls();
  CreateSubClass(Params, WC_LISTBOX);
  // LBS_HASSTRINGS keeps item text even in the owner-draw styles, so Items->Get works. LBS_NOTIFY
  // sends the LBN_ codes Dispatch handles. LBS_NOINTEGRALHEIGHT keeps the height as it was set.
  Params.Style |= WS_HSCROLL | WS_VSCROLL | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
  if (FStyle == lbOwnerDrawFixed) Params.Style |= LBS_OWNERDRAWFIXED;
  if (FStyle == lbOwnerDrawVariable) Params.Style |= LBS_OWNERDRAWVARIABLE;
  if (FSorted) Params.Style |= LBS_SORT;
  // Tab stops are on only with a TabWidth; CreateWnd sends the width.
  if (FTabWidth != 0) Params.Style |= LBS_USETABSTOPS;
  if (FBorderStyle == bsSingle) Params.Style |= WS_BORDER;
  if (NewStyleControls && GetCtl3D() && FBorderStyle == bsSingle) {
    Params.Style &= ~DWORD(WS_BORDER);
    Params.ExStyle |= WS_EX_CLIENTEDGE;
  }
  // Resizing then does not force a repaint of the whole window.
  Params.WindowClass.style &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

void TCustomListBox::CreateWnd() {
  inherited::CreateWnd();
  HWND Wnd = GetWindowHandle();
  if (FTabWidth != 0) {
    int Stop = FTabWidth;
    // A single stop value sets an evenly spaced stop every TabWidth units.
    SendMessage(Wnd, LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&Stop));
  }
  // The top row is applied after the items are back, because the window cannot scroll to rows it
  // does not hold yet.
  const Integer Top = FSaveTopIndex;
  // The selection stays with its item, which a sorted list may move; then
  // the rows shown stay too.
  const Integer Index = RestoreItems(FItems, FSaveItems, FSaveItemIndex);
  if (Index >= 0) SendMessage(Wnd, LB_SETCURSEL, WPARAM(Index), 0);
  SetTopIndex(Top);
}

void TCustomListBox::DestroyWnd() {
  // Nothing is saved during destruction, since the saved list is freed just after.
  if (!GetComponentState().Contains(csDestroying)) {
    FSaveItemIndex = GetItemIndex();
    FSaveTopIndex = GetTopIndex();
    SaveItems(FItems, FSaveItems);
  }
  inherited::DestroyWnd();
}

void TCustomListBox::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State) {
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  // The default drawing fills the row, then writes the text 2 pixels in, vertically centred, with
  // "&" drawn as is.
  FCanvas->FillRect(Rect);
  if (Index < GetCount()) {
    RECT R = Rect;
    R.Left += 2;
    const std::string Text = FItems->Get(Index);
    DrawText(FCanvas->GetHandle(), Text.c_str(), static_cast<int>(Text.size()), &R,
             DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
}

void TCustomListBox::MeasureItem(Integer Index, Integer& Height) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

void TCustomListBox::Dispatch(TMessage& Message) {
  auto Draw = [this](Integer Index, const TRect& R, TOwnerDrawState State) {
    DrawItem(Index, R, State);
  };
  auto Measure = [this](Integer Index, Integer& Height) { MeasureItem(Index, Height); };
  // Owner-draw messages are handled first; the rest fall through to the switch.
  if (OwnerDrawMessage(Message, FCanvas, this, FItemHeight, FStyle == lbOwnerDrawVariable, Draw,
                       Measure))
    return;
  switch (Message.Msg) {
    case CN_COMMAND:
      switch (HIWORD(uint32_t(Message.WParam))) {
        case LBN_SELCHANGE:
          // A change of selection is reported as Click.
          Click();
          break;
        case LBN_DBLCLK:
          DblClick();
          break;
        default:
          break;
      }
      return;
    default:
      inherited::Dispatch(Message);
  }
}

// --- TCustomComboBox ----------------------------------------------------------------------

TCustomComboBox::TCustomComboBox(TComponent* AOwner) : TWinControl(AOwner) {
  FControlStyle = TControlStyle{csSetCaption, csDoubleClicks, csFixedHeight};
  FWidth = 145;
  FHeight = 25;
  SetTabStop(true);
  SetParentColor(false);
  FSaveItems = NewSaveList();
  FItems = new TItemStrings(this, FSaveItems, kComboBoxMessages);
  FCanvas = new TControlCanvas();
  FCanvas->SetControl(this);
  // Window procedures that call back into this object. CreateWnd installs them on the combo box's
  // edit and list parts.
  FEditInstance = MakeObjectInstance([this](TMessage& Message) { EditWndProc(Message); });
  FListInstance = MakeObjectInstance([this](TMessage& Message) { ListWndProc(Message); });
}

TCustomComboBox::~TCustomComboBox() {
  // The parts' procedures call into this object: the window goes first.
  Destroying();
  DestroyHandle();
  // Freed only after the window, and its parts, are gone.
  FreeObjectInstance(FListInstance);
  FreeObjectInstance(FEditInstance);
  delete FCanvas;
  delete FItems;
  delete FSaveItems;
}

Integer TCustomComboBox::GetItemIndex() {
  if (HWND Wnd = GetWindowHandle()) return static_cast<Integer>(SendMessage(Wnd, CB_GETCURSEL, 0, 0));
  return FSaveIndex;
}

void TCustomComboBox::SetItemIndex(Integer Value) {
  if (HWND Wnd = GetWindowHandle()) {
    if (GetItemIndex() != Value) SendMessage(Wnd, CB_SETCURSEL, WPARAM(intptr_t(Value)), 0);
  } else {
    // Without a window, an index outside the saved items becomes -1.
    FSaveIndex = Value < 0 || Value >= FSaveItems->GetCount() ? -1 : Value;
    // A valid index also copies the item's text into FText, so Text matches the choice before the
    // window exists.
    if (FSaveIndex >= 0) FText = FSaveItems->Get(FSaveIndex);
  }
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  RecreateWnd();
}

void TCustomComboBox::SetCharCase(TEditCharCase Value) {
  if (FCharCase == Value) return;
  FCharCase = Value;
  RecreateWnd();
}

void TCustomComboBox::SetSorted(bool Value) {
  if (FSorted == Value) return;
  FSorted = Value;
  RecreateWnd();
}

void TCustomComboBox::SetMaxLength(Integer Value) {
  // The clamp comes before the comparison, as in SetTabWidth.
  Value = std::max(0, Value);
  if (FMaxLength == Value) return;
  FMaxLength = Value;
  if (HWND Wnd = GetWindowHandle()) SendMessage(Wnd, CB_LIMITTEXT, WPARAM(Value), 0);
}

Integer TCustomComboBox::GetItemHeight() {
  HWND Wnd = GetWindowHandle();
  // The window is asked only for styles that are not owner-drawn; owner-drawn styles answer with
  // the stored height.
  if (Wnd != nullptr && FStyle != csOwnerDrawFixed && FStyle != csOwnerDrawVariable)
    return static_cast<Integer>(SendMessage(Wnd, CB_GETITEMHEIGHT, 0, 0));
  return FItemHeight;
}

void TCustomComboBox::SetItemHeight(Integer Value) {
  if (FItemHeight == Value || Value <= 0) return;
  FItemHeight = Value;
  RecreateWnd();
}

bool TCustomComboBox::GetDroppedDown() {
  HWND Wnd = GetWindowHandle();
  return Wnd != nullptr && SendMessage(Wnd, CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void TCustomComboBox::SetDroppedDown(bool Value) {
  SendMessage(GetHandle(), CB_SHOWDROPDOWN, Value ? TRUE : FALSE, 0);
}

Integer TCustomComboBox::GetSelStart() {
  DWORD Start = 0;
  SendMessage(GetHandle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&Start), 0);
  return static_cast<Integer>(Start);
}

void TCustomComboBox::SetSelStart(Integer Value) {
  // CB_SETEDITSEL takes start and end as the low and high words of LPARAM.
  SendMessage(GetHandle(), CB_SETEDITSEL, 0, MAKELPARAM(Value, Value));
}

Integer TCustomComboBox::GetSelLength() {
  DWORD Start = 0;
  DWORD End = 0;
  SendMessage(GetHandle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&Start),
              reinterpret_cast<LPARAM>(&End));
  return static_cast<Integer>(End) - static_cast<Integer>(Start);
}

void TCustomComboBox::SetSelLength(Integer Value) {
  const Integer Start = GetSelStart();
  // Start 2 with length 3 selects (2, 5).
  SendMessage(GetHandle(), CB_SETEDITSEL, 0, MAKELPARAM(Start, Start + Value));
}

// An end of -1 selects to the end of the text.
void TCustomComboBox::SelectAll() { SendMessage(GetHandle(), CB_SETEDITSEL, 0, MAKELPARAM(0, -1)); }

void TCustomComboBox::Clear() {
  // The items and the text are cleared separately, because the edit's text need not be one of the
  // items.
  FItems->Clear();
  SetText("");
}

bool TCustomComboBox::Focused() {
  HWND Focus = GetFocus();
  // Focus on the edit or list part counts as focus on the control.
  return Focus != nullptr && (Focus == GetWindowHandle() || Focus == FEditHandle ||
                              Focus == FListHandle);
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State) {
  if (OnDrawItem) {
    OnDrawItem(this, Index, Rect, State);
    return;
  }
  FCanvas->FillRect(Rect);
  if (Index >= 0 && Index < FItems->GetCount())
    FCanvas->TextOut(Rect.Left + 2, Rect.Top, FItems->Get(Index));
}

void TCustomComboBox::MeasureItem(Integer Index, Integer& Height) {
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

void TCustomComboBox::AdjustDropDown() {
  // The drop-down shows between 1 and DropDownCount rows: 3 items with a count of 8 give 3 rows, 0
  // items give 1, and 20 items give 8.
  const Integer Count = std::clamp(FItems->GetCount(), 1, std::max(1, FDropDownCount));
  // A combo box as high as its field and the rows below it drops its list
  // that high.
  SetWindowPos(GetHandle(), nullptr, 0, 0, FWidth, GetItemHeight() * Count + FHeight + 2,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

void TCustomComboBox::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  InitControls();
  CreateSubClass(Params, WC_COMBOBOX);
  // CBS_HASSTRINGS keeps text in the owner-draw styles too, so Items->Get works.
  Params.Style |= WS_VSCROLL | CBS_HASSTRINGS | CBS_AUTOHSCROLL;
  switch (FStyle) {
    case csDropDown: Params.Style |= CBS_DROPDOWN; break;
    case csSimple: Params.Style |= CBS_SIMPLE; break;
    case csDropDownList: Params.Style |= CBS_DROPDOWNLIST; break;
    // The owner-draw styles are drop-down lists, so they get no edit part.
    case csOwnerDrawFixed: Params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED; break;
    case csOwnerDrawVariable: Params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE; break;
  }
  if (FSorted) Params.Style |= CBS_SORT;
  if (FCharCase == ecUpperCase) Params.Style |= CBS_UPPERCASE;
  if (FCharCase == ecLowerCase) Params.Style |= CBS_LOWERCASE;
}

void TCustomComboBox::CreateWnd() {
  inherited::CreateWnd();
  HWND Wnd = GetWindowHandle();
  SendMessage(Wnd, CB_LIMITTEXT, WPARAM(FMaxLength), 0);
  // Both part handles are reset before the lookup, so styles without a part leave them null.
  FEditHandle = nullptr;
  FListHandle = nullptr;
  if (FStyle == csSimple) {
    // Only the simple style looks up its list part here.
    FListHandle = GetDlgItem(Wnd, kComboListId);
    if (FListHandle != nullptr) {
      // The part's old procedure is kept so ComboWndProc can forward to it, then the object
      // instance takes its place.
      FDefListProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(FListHandle, GWLP_WNDPROC));
      SetWindowLongPtr(FListHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FListInstance));
    }
  }
  if (FStyle == csDropDown || FStyle == csSimple) {
    FEditHandle = GetDlgItem(Wnd, kComboEditId);
    if (FEditHandle != nullptr) {
      FDefEditProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(FEditHandle, GWLP_WNDPROC));
      SetWindowLongPtr(FEditHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FEditInstance));
      // Clears the edit part's margins, and EditWndProc does so again after each font change.
      SendMessage(FEditHandle, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    }
  }
  // Items and selection come back after the parts are subclassed.
  const Integer Index = RestoreItems(FItems, FSaveItems, FSaveIndex);
  if (Index >= 0) SendMessage(Wnd, CB_SETCURSEL, WPARAM(Index), 0);
}

void TCustomComboBox::DestroyWnd() {
  if (!GetComponentState().Contains(csDestroying)) {
    FSaveIndex = GetItemIndex();
    SaveItems(FItems, FSaveItems);
  }
  inherited::DestroyWnd();
  // Cleared after the window has gone, so Focused and ComboWndProc never compare against dead part
  // handles.
  FEditHandle = nullptr;
  FListHandle = nullptr;
}

void TCustomComboBox::EditWndProc(TMessage& Message) {
  // The margins are reset after the part's own handling of the new font.
  ComboWndProc(Message, FEditHandle, FDefEditProc);
  if (Message.Msg == WM_SETFONT && FEditHandle != nullptr)
    SendMessage(FEditHandle, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
}

void TCustomComboBox::ListWndProc(TMessage& Message) {
  ComboWndProc(Message, FListHandle, FDefListProc);
}

void TCustomComboBox::ComboWndProc(TMessage& Message, HWND ComboWnd, WNDPROC ComboProc) {
  // The handlers the focus and the keys run may free the combo box (the
  // key is then used up); its part goes with it and gets nothing more.
  TFreeWatch Watch(this);
  try {
    switch (Message.Msg) {
      case WM_SETFOCUS: {
        // The control gets the focus when one of its parts does; its own
        // window passes the focus on to the part again, which keeps it.
        TMessage Focus{WM_SETFOCUS, Message.WParam, 0, 0};
        TWinControl::Dispatch(Focus);
        if (Watch.Freed()) return;
        break;
      }
      case WM_KILLFOCUS:
        // While the control is moving the focus itself, the part never sees its kill-focus.
        if (FControlState.Contains(csFocusing)) return;
        break;
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        // Key-downs in the list part skip the control's key handling and go straight to the list.
        if (ComboWnd != FListHandle && DoKeyDown(Message)) return;
        break;
      case WM_CHAR:
        if (DoKeyPress(Message)) return;
        // Enter or Escape with the list dropped closes it, and the part never gets the char.
        if ((Message.WParam == VK_RETURN || Message.WParam == VK_ESCAPE) && GetDroppedDown()) {
          SetDroppedDown(false);
          return;
        }
        break;
      case WM_KEYUP:
      case WM_SYSKEYUP:
        if (DoKeyUp(Message)) return;
        break;
      default:
        break;
    }
    // Falls back to DefWindowProc when no old procedure was kept.
    WNDPROC Proc = ComboProc != nullptr ? ComboProc : &DefWindowProc;
    Message.Result = CallWindowProc(Proc, ComboWnd, Message.Msg, Message.WParam, Message.LParam);
    // The double click is reported after the part's own handling, and only if the control survived
    // it and takes double clicks.
    if (Message.Msg == WM_LBUTTONDBLCLK && !Watch.Freed() && FControlStyle.Contains(csDoubleClicks))
      DblClick();
  } catch (...) {
    // Exceptions from the handlers are handled here and do not leave the window procedure.
    HandleControlException(this);
  }
}

void TCustomComboBox::Dispatch(TMessage& Message) {
  auto Draw = [this](Integer Index, const TRect& R, TOwnerDrawState State) {
    DrawItem(Index, R, State);
  };
  auto Measure = [this](Integer Index, Integer& Height) { MeasureItem(Index, Height); };
  if (OwnerDrawMessage(Message, FCanvas, this, FItemHeight, FStyle == csOwnerDrawVariable, Draw,
                       Measure))
    return;
  switch (Message.Msg) {
    case CN_COMMAND:
      switch (HIWORD(uint32_t(Message.WParam))) {
        case CBN_DBLCLK:
          DblClick();
          break;
        case CBN_EDITCHANGE:
          // Typing in the edit part fires OnChange.
          Change();
          break;
        case CBN_DROPDOWN: {
          // OnDropDown may change the items, so the list is sized after it; if the handler freed
          // the control, the list is not sized.
          if (Survives(this, [&] { DropDown(); })) AdjustDropDown();
          break;
        }
        case CBN_SELCHANGE: {
          // A selection fires Click and then Change; Change is skipped if Click freed the control.
          if (Survives(this, [&] { Click(); })) Change();
          break;
        }
        case CBN_CLOSEUP:
          CloseUp();
          break;
        default:
          break;
      }
      return;
    default:
      inherited::Dispatch(Message);
  }
}

// --- Registration ---------------------------------------------------------------------------

namespace {

// The names are in the order of each enum's values.
const TEnumInfo ListBoxStyleInfo{"TListBoxStyle",
                                 {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable"}};
const TEnumInfo ComboBoxStyleInfo{
    "TComboBoxStyle",
    {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"}};

// Caption is published but never stored, as for the edits.
TPropInfo NoCaption() {
  return StringProperty<TControl>("Caption", &TControl::GetCaption, &TControl::SetCaption)
      .StoredWhen([](TObject*) { return false; });
}

void StartStdLists() {
  RegisterProperties(
      TCustomListBox::StaticClass(),
      {
          NoCaption(),
          EnumProperty<TCustomListBox, TBorderStyle>("BorderStyle", BorderStyleInfo,
                                                     &TCustomListBox::GetBorderStyle,
                                                     &TCustomListBox::SetBorderStyle, bsSingle),
          EnumProperty<TCustomListBox, TListBoxStyle>("Style", ListBoxStyleInfo,
                                                      &TCustomListBox::GetStyle,
                                                      &TCustomListBox::SetStyle, lbStandard),
          IntegerProperty<TCustomListBox>("ItemHeight", &TCustomListBox::GetItemHeight,
                                          &TCustomListBox::SetItemHeight, 16),
          BooleanProperty<TCustomListBox>("Sorted", &TCustomListBox::GetSorted,
                                          &TCustomListBox::SetSorted, false),
          IntegerProperty<TCustomListBox>("TabWidth", &TCustomListBox::GetTabWidth,
                                          &TCustomListBox::SetTabWidth, 0),
          ClassProperty<TCustomListBox, TStrings>("Items", &TCustomListBox::GetItems,
                                                  &TCustomListBox::SetItems),
          EventProperty<TCustomListBox>("OnDrawItem", &TCustomListBox::OnDrawItem),
          EventProperty<TCustomListBox>("OnMeasureItem", &TCustomListBox::OnMeasureItem),
      });
  RegisterProperties(
      TCustomComboBox::StaticClass(),
      {
          NoCaption(),
          EnumProperty<TCustomComboBox, TComboBoxStyle>("Style", ComboBoxStyleInfo,
                                                        &TCustomComboBox::GetStyle,
                                                        &TCustomComboBox::SetStyle, csDropDown),
          EnumProperty<TCustomComboBox, TEditCharCase>("CharCase", CharCaseInfo,
                                                       &TCustomComboBox::GetCharCase,
                                                       &TCustomComboBox::SetCharCase, ecNormal),
          IntegerProperty<TCustomComboBox>("DropDownCount", &TCustomComboBox::GetDropDownCount,
                                           &TCustomComboBox::SetDropDownCount, 8),
          IntegerProperty<TCustomComboBox>("ItemHeight", &TCustomComboBox::GetItemHeight,
                                           &TCustomComboBox::SetItemHeight, 16),
          IntegerProperty<TCustomComboBox>("MaxLength", &TCustomComboBox::GetMaxLength,
                                           &TCustomComboBox::SetMaxLength, 0),
          BooleanProperty<TCustomComboBox>("Sorted", &TCustomComboBox::GetSorted,
                                           &TCustomComboBox::SetSorted, false),
          StringProperty<TControl>("Text", &TControl::GetText, &TControl::SetText),
          ClassProperty<TCustomComboBox, TStrings>("Items", &TCustomComboBox::GetItems,
                                                   &TCustomComboBox::SetItems),
          // After Items, so the index finds its item.
          IntegerProperty<TCustomComboBox>("ItemIndex", &TCustomComboBox::GetItemIndex,
                                           &TCustomComboBox::SetItemIndex, -1),
          EventProperty<TCustomComboBox>("OnChange", &TCustomComboBox::OnChange),
          EventProperty<TCustomComboBox>("OnDropDown", &TCustomComboBox::OnDropDown),
          EventProperty<TCustomComboBox>("OnCloseUp", &TCustomComboBox::OnCloseUp),
          EventProperty<TCustomComboBox>("OnDrawItem", &TCustomComboBox::OnDrawItem),
          EventProperty<TCustomComboBox>("OnMeasureItem", &TCustomComboBox::OnMeasureItem),
      });
  // The classes are registered after their properties.
  RegisterClass(TListBox::StaticClass());
  RegisterClass(TComboBox::StaticClass());
}

void StopStdLists() {
  // Stops in the reverse order of StartStdLists.
  UnRegisterClass(TComboBox::StaticClass());
  UnRegisterClass(TListBox::StaticClass());
  UnRegisterPublished(TCustomComboBox::StaticClass());
  UnRegisterPublished(TCustomListBox::StaticClass());
}

}  // namespace

const TUnitInfo* StdListsUnit() {
  // A function-local static, built on the first call. It names ControlsUnit along with the start
  // and stop functions.
  static const TUnitInfo Unit{"StdLists", {ControlsUnit()}, &StartStdLists, &StopStdLists};
  return &Unit;
}

}  // namespace plat
