// The combo items (drop-down mechanics around any window, a combo with its
// own list of entries), their controls (the drop-down button, the keys that
// open, step and commit) and the drop-down list.
#include <algorithm>
#include <string>

#include "platform/controls/controls.h"
#include "platform/controls/edit.h"
#include "platform/controls/listbox.h"
#include "platform/forms/control_messages.h"
#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/nonclient.h"
#include "platform/user/paint.h"
#include "platform/user/user.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_drop_down_list.h"
#include "toolbars/bar_edit.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_system.h"
#include "platform/rtl/free_watch.h"

namespace toolbars {

using namespace plat;

PLAT_IMPLEMENT_CLASS(TCustomcbBarCombo, TcbBarEdit, &NewComponent<TCustomcbBarCombo>)
PLAT_IMPLEMENT_CLASS(TcbBarCustomCombo, TCustomcbBarCombo, &NewComponent<TcbBarCustomCombo>)
PLAT_IMPLEMENT_CLASS(TcbBarCombo, TcbBarCustomCombo, &NewComponent<TcbBarCombo>)
PLAT_IMPLEMENT_CLASS(TCustomcbBarComboControl, TcbBarEditControl, &NewItemControl<TCustomcbBarComboControl>)
PLAT_IMPLEMENT_CLASS(TcbBarComboControl, TCustomcbBarComboControl, &NewItemControl<TcbBarComboControl>)
PLAT_IMPLEMENT_CLASS(TcbBarDropDownListBox, TCustomListBox, &NewComponent<TcbBarDropDownListBox>)

namespace {

bool ShiftHeld(TShiftState Shift) {
  // True if any of Shift, Ctrl or Alt is held.
  return Shift.Contains(ssShift) || Shift.Contains(ssCtrl) || Shift.Contains(ssAlt);
}

// A menu window or a toolbar docked at a side opens its lists sideways.
bool OpensSideways(TCustomcbBarControl* Window) {
  return dynamic_cast<TcbBarSubMenuControl*>(Window) != nullptr || IsVerticalToolbar(Window);
}

}  // namespace

// --- TCustomcbBarCombo ----------------------------------------------------------------------

TCustomcbBarCombo::TCustomcbBarCombo(TComponent* AOwner) : TcbBarEdit(AOwner) {}

bool TCustomcbBarCombo::CheckKeyForDropDownWindow(Word Key, TShiftState Shift) {
  // By default every key except Tab, Enter and Escape goes to the drop-down window; the handler
  // may change that. The handler gets the shift state as a mask, with bit i set for the i-th of
  // the first eight shift items.
  bool AcceptKey = Key != VK_TAB && Key != VK_RETURN && Key != VK_ESCAPE;
  if (OnCheckKeyForDropDownWindow) {
    Cardinal Bits = 0;
    for (unsigned i = 0; i < 8; ++i)
      if (Shift.Contains(static_cast<TShiftStateItem>(i))) Bits |= 1u << i;
    OnCheckKeyForDropDownWindow(this, Key, Bits, AcceptKey);
  }
  return AcceptKey;
}

// The window comes only from OnGetDropDownWindow, so without a handler it is null.
HWND TCustomcbBarCombo::GetDropDownWindow() {
  HWND Window = nullptr;
  if (OnGetDropDownWindow) OnGetDropDownWindow(this, Window);
  return Window;
}

// Every handler of the program may free the combo: nothing of it is touched
// after one that did.

void TCustomcbBarCombo::CloseUp() {
  plat::TFreeWatch Watch(this);
  if (HWND Window = GetDropDownWindow()) ShowWindow(Window, SW_HIDE);
  // OnCloseUp runs only if the handler of GetDropDownWindow did not free the combo.
  if (!Watch.Freed() && OnCloseUp) OnCloseUp(this);
}

void TCustomcbBarCombo::FitDropDownPosition(Integer& X, Integer& Y) {
  plat::TFreeWatch Watch(this);
  HWND Window = GetDropDownWindow();
  if (Window == nullptr || Watch.Freed()) return;
  TRect W;
  GetWindowRect(Window, &W);
  const Integer Ww = W.Width(), Wh = W.Height();
  TcbBarItemLink* Link = PressedLink();
  const TRect Item = Link != nullptr ? Link->GetItemRect() : TRect();
  const Integer Lw = Item.Width(), Lh = Item.Height();
  // X and Y come in as the point at the item's edge where the list opens. The list flips to the
  // other side only when it overflows and that side has more room, and it is kept inside the work
  // area.
  const TRect Work = GetWorkAreaAt(TPoint{X, Y});
  if (Link != nullptr && OpensSideways(Link->BarControl())) {
    // Example: work area 0..1000, X = 900, Ww = 200, Lw = 150: 1100 > 1000 and 100 < 750, so X =
    // 550, and the list spans 550..750, ending at the item's left edge.
    if (X + Ww > Work.Right && Work.Right - X < X - Lw - Work.Left) X = X - Ww - Lw;
    if (Y + Wh > Work.Bottom) Y = Work.Bottom - Wh;
  } else {
    if (X + Ww > Work.Right) X = Work.Right - Ww;
    // Example: work area 0..800, Y = 700, Wh = 200, Lh = 20: 900 > 800 and 100 < 680, so Y = 480,
    // and the list ends at 680, the item's top.
    if (Y + Wh > Work.Bottom && Work.Bottom - Y < Y - Lh - Work.Top) Y = Y - (Lh + Wh);
  }
  // The list stays on the monitor of its field.
  X = std::max(X, Integer(Work.Left));
  Y = std::max(Y, Integer(Work.Top));
}

void TCustomcbBarCombo::DropDown(Integer X, Integer Y) {
  plat::TFreeWatch Watch(this);
  // Each step runs the program's handlers, so every later step first checks that the combo still
  // exists.
  if (OnDropDown) OnDropDown(this);
  if (Watch.Freed()) return;
  HWND Window = GetDropDownWindow();
  if (Window == nullptr || Watch.Freed()) return;
  InitDropDownWindow();
  if (Watch.Freed()) return;
  FitDropDownPosition(X, Y);
  if (Watch.Freed()) return;
  // The window is moved first, then shown without activating it, so the keyboard focus stays in
  // the field's editor; SWP_FRAMECHANGED recalculates its frame at the new place.
  SetWindowPos(Window, nullptr, X, Y, 0, 0, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
  SetWindowPos(Window, nullptr, 0, 0, 0, 0,
               SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  AfterDropDown();
}

// --- TcbBarCustomCombo ----------------------------------------------------------------------

TcbBarCustomCombo::TcbBarCustomCombo(TComponent* AOwner)
    : TCustomcbBarCombo(AOwner), FItems(new TStringList()) {
  // ItemsChanged keeps the index in range as entries change.
  FItems->OnChange = TNotifyEvent(this, &TcbBarCustomCombo::ItemsChanged);
  // The list has no owner; the destructor deletes it.
  FList = new TcbBarDropDownListBox(nullptr);
  FList->SetCombo(this);
}

TcbBarCustomCombo::~TcbBarCustomCombo() {
  // OnChange is detached before the entries go, so deleting them does not call back into this
  // combo.
  FItems->OnChange = nullptr;
  delete FList;
  delete FItems;
}

TStrings* TcbBarCustomCombo::GetItems() const { return FItems; }

void TcbBarCustomCombo::SetItems(TStrings* Value) { FItems->Assign(Value); }

void TcbBarCustomCombo::SetItemIndex(Integer Value) {
  if (FItemIndex == Value) return;
  // An index out of range becomes -1, and -1 shows the empty text.
  FItemIndex = Value < 0 || Value > FItems->GetCount() - 1 ? -1 : Value;
  const std::string Text = FItemIndex < 0 ? std::string() : FItems->Get(FItemIndex);
  if (Text != FText) {
    SetText(Text);
  } else {
    RepaintControls();
    if (Survives(this, [&] { DoChange(); })) RepaintControls();
  }
}

void TcbBarCustomCombo::SetSorted(bool Value) {
  if (FSorted == Value) return;
  FSorted = Value;
  // Sorting moves the entries, so the index is found again from the text.
  if (Survives(this, [&] { FItems->SetSorted(Value); })) FItemIndex = FItems->IndexOf(FText);
}

void TcbBarCustomCombo::SetText(const std::string& Value) {
  // The index is kept when its entry already equals Value, which matters for duplicate entries;
  // otherwise it becomes the first match, or -1.
  if (FItemIndex == -1 || FItemIndex >= FItems->GetCount() || FItems->Get(FItemIndex) != Value)
    FItemIndex = FItems->IndexOf(Value);
  TCustomcbBarCombo::SetText(Value);
}

void TcbBarCustomCombo::DrawValue(TCanvas* Canvas, const TRect& R, TcbBarItemLink* Link) {
  // For the active link, the control's index is drawn, which is the entry being browsed, not the
  // committed one.
  Integer Index = FItemIndex;
  if (Link != nullptr && Link == ActiveLink())
    if (auto* Control = dynamic_cast<TcbBarComboControl*>(Link->GetControl())) Index = Control->GetItemIndex();
  // FValueCanvas makes GetCanvas return the field's canvas, and FDrawingValue shifts the text in
  // flat style. Both are reset afterwards unless the combo was freed.
  FValueCanvas = Canvas;
  FDrawingValue = true;
  plat::TFreeWatch Watch(this);
  try {
    DrawItem(Index, R, 0);
  } catch (...) {
    if (!Watch.Freed()) {
      FValueCanvas = nullptr;
      FDrawingValue = false;
    }
    throw;
  }
  if (Watch.Freed()) return;
  FValueCanvas = nullptr;
  FDrawingValue = false;
}

bool TcbBarCustomCombo::CheckKeyForDropDownWindow(Word Key, TShiftState Shift) {
  // Only PageUp, PageDown, Up and Down with no Shift, Ctrl or Alt go to the combo's own list.
  if (ShiftHeld(Shift)) return false;
  return Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN;
}

HWND TcbBarCustomCombo::GetDropDownWindow() {
  // The handler's window comes first. The own list is used only if it has a handle or a parent
  // window, which DropDown sets, so no handle is created otherwise.
  if (HWND Window = TCustomcbBarCombo::GetDropDownWindow()) return Window;
  if (FList == nullptr) return nullptr;
  if (!FList->HandleAllocated() && FList->GetParentWindow() == nullptr) return nullptr;
  return FList->GetHandle();
}

// Copies the entries, gives each row its measured height, and sizes the list to the first
// DropDownCount rows plus 4 for the 2-pixel border on each side. Example: 10 rows of 16 and
// DropDownCount 8 give 4 + 128 = 132.
void TcbBarCustomCombo::InitDropDownWindow() {
  FList->GetItems()->Assign(FItems);
  const Integer Count = std::min(FItems->GetCount(), FDropDownCount);
  Integer Height = 4;
  plat::TFreeWatch Watch(this);
  for (Integer i = 0; i < FItems->GetCount(); ++i) {
    const Integer Row = GetItemHeightOf(i);
    if (Watch.Freed()) return;
    // The list asks its rows' heights of its owner; they are set here.
    if (FList->HandleAllocated())
      SendMessage(FList->GetHandle(), LB_SETITEMHEIGHT, WPARAM(i), MAKELPARAM(Row, 0));
    if (i < Count) Height += Row;
  }
  FList->SetBounds(FList->GetLeft(), FList->GetTop(), CalcDropDownWidth(), Height);
}

void TcbBarCustomCombo::AfterDropDown() {
  // If the opening press is still held, the list takes the capture so the drag goes on in it;
  // WM_MOUSEMOVE turns it into a press once the pointer enters the list.
  if (IsPrimaryButtonDown() && FList->HandleAllocated()) {
    SetCapture(FList->GetHandle());
    FList->SetCapturedByPress(true);
  } else {
    FList->SetCapturedByPress(false);
  }
}

void TcbBarCustomCombo::CloseUp() {
  if (!Survives(this, [&] { TCustomcbBarCombo::CloseUp(); })) return;
  // The list's capture is released and its parent window cleared, so GetDropDownWindow finds no
  // window until the next drop-down.
  if (FList->HandleAllocated() && GetCapture() == FList->GetHandle()) ReleaseCapture();
  FList->SetParentWindow(nullptr);
}

void TcbBarCustomCombo::DropDown(Integer X, Integer Y) {
  // The parent window is set first, so the base DropDown finds the list through GetDropDownWindow.
  FList->SetParentWindow(FList->OwnerWindow());
  if (Survives(this, [&] { TCustomcbBarCombo::DropDown(X, Y); })) SyncList();
}

void TcbBarCustomCombo::DoCurChange() {
  if (Survives(this, [&] { TCustomcbBarCombo::DoCurChange(); })) SyncList();
}

void TcbBarCustomCombo::DrawItem(Integer Index, const TRect& R, Cardinal State) {
  // OnDrawItem, when set, does all the drawing. Otherwise the row is filled and its text written 2
  // pixels in; an index out of range draws the combo's text, and the value in flat style is drawn
  // 2 pixels lower.
  if (OnDrawItem) {
    OnDrawItem(this, Index, R, State);
    return;
  }
  TCanvas* Canvas = GetCanvas();
  if (Canvas == nullptr) return;
  Canvas->FillRect(R);
  const std::string Text = Index < 0 || Index >= FItems->GetCount() ? FText : FItems->Get(Index);
  const Integer Top = R.Top + (FDrawingValue && FlatStyle() ? 2 : 0);
  Canvas->TextOut(R.Left + 2, Top, Text);
  if ((State & ODS_FOCUS) != 0) Canvas->DrawFocusRect(R);
}

TCanvas* TcbBarCustomCombo::GetCanvas() const {
  return FValueCanvas != nullptr ? FValueCanvas : FList->GetCanvas();
}

Integer TcbBarCustomCombo::CalcDropDownWidth() {
  // A DropDownWidth above zero is used as it is. Otherwise the width starts as the field without
  // its caption, less 4 and less the scroll bar if the rows scroll, and grows to the widest entry.
  // Border and scroll bar are then added. Example: field 150, caption 50, no scrolling, widest
  // 120: 96 grows to 120, giving 124.
  Integer Width = FDropDownWidth;
  const bool Scrolls = FItems->GetCount() > FDropDownCount;
  if (Width <= 0) {
    if (TcbBarItemLink* Link = PressedLink()) {
      auto* Control = dynamic_cast<TcbBarEditControl*>(Link->GetControl());
      Width = Link->GetItemRect().Width() - (Control != nullptr ? Control->GetCaptionWidth() : 0) - 4;
    }
    if (Scrolls) Width -= GetSystemMetrics(SM_CXVSCROLL);
    for (Integer i = 0; i < FItems->GetCount(); ++i) {
      Integer ItemWidth = 0;
      MeasureItemWidth(i, ItemWidth);
      Width = std::max(Width, ItemWidth);
    }
  }
  return Width + 4 + (Scrolls ? GetSystemMetrics(SM_CXVSCROLL) : 0);
}

void TcbBarCustomCombo::MeasureItem(Integer Index, Integer& Height) {
  // A fixed item height wins; otherwise the canvas's text height is used, or 16 without a canvas.
  // OnMeasureItem has the last word.
  Height = FItemHeight;
  if (Height <= 0) {
    TCanvas* Canvas = GetCanvas();
    Height = Canvas != nullptr ? Canvas->TextHeight("Qq") : 16;
  }
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

void TcbBarCustomCombo::MeasureItemWidth(Integer Index, Integer& Width) {
  TCanvas* Canvas = GetCanvas();
  Width = (Canvas != nullptr ? Canvas->TextWidth(FItems->Get(Index)) : 0) + 2;
}

Integer TcbBarCustomCombo::GetItemHeightOf(Integer Index) {
  Integer Height = 0;
  MeasureItem(Index, Height);
  return Height;
}

// Compares without case. Returns the first entry that begins with the whole text, otherwise the
// first entry matching the longest leading part of it. Example: entries Apple and Apricot with
// text Apx both match Ap; Apricot does not match more, so the result stays 0. An empty text finds
// nothing and gives -1.
Integer TcbBarCustomCombo::FindItem(const std::string& Text) const {
  const std::string Wanted = AnsiUpperCase(Text);
  size_t Matched = 0;
  Integer Result = -1;
  for (Integer i = 0; i < FItems->GetCount(); ++i) {
    const std::string Entry = AnsiUpperCase(FItems->Get(i));
    if (Entry.size() < Matched || Entry.compare(0, Matched, Wanted, 0, Matched) != 0) continue;
    size_t k = Matched;
    while (k < Wanted.size() && k < Entry.size() && Entry[k] == Wanted[k]) {
      ++k;
      Matched = k;
      Result = i;
    }
    if (Matched == Wanted.size() && Result == i) return Result;
  }
  return Result;
}

void TcbBarCustomCombo::SyncList() {
  TcbBarItemLink* Link = ActiveLink();
  auto* Control = Link != nullptr ? dynamic_cast<TcbBarComboControl*>(Link->GetControl()) : nullptr;
  if (Control == nullptr) return;
  const std::string Text = Control->GetEditText();
  Integer i = Control->GetItemIndex();
  // The control's index is kept while its entry equals the editor's text; otherwise FindItem
  // searches for it.
  if (i < 0 || FItems->GetCount() == 0 || i >= FItems->GetCount() || FItems->Get(i) != Text) i = FindItem(Text);
  // Only the index: the editor keeps what is typed.
  Control->StoreItemIndex(i);
  if (!ComboDroppedDown() || !FList->HandleAllocated()) return;
  HWND List = FList->GetHandle();
  // The row is selected only on a full match without case; for a partial match the selection is
  // cleared and the list scrolls to that row.
  if (i >= 0 && AnsiCompareText(FItems->Get(i), Text) == 0) {
    SendMessage(List, LB_SETCURSEL, WPARAM(i), 0);
  } else {
    SendMessage(List, LB_SETCURSEL, WPARAM(-1), 0);
    if (i >= 0) SendMessage(List, LB_SETTOPINDEX, WPARAM(i), 0);
  }
}

void TcbBarCustomCombo::ItemsChanged(TObject* Sender) {
  // An index past the end is reset to -1, which also updates the text; otherwise the controls are
  // only repainted.
  if (FItemIndex > FItems->GetCount() - 1)
    SetItemIndex(-1);
  else
    RepaintControls();
}

TcbBarCombo::TcbBarCombo(TComponent* AOwner) : TcbBarCustomCombo(AOwner) {}

// --- TCustomcbBarComboControl ----------------------------------------------------------------

TCustomcbBarComboControl::TCustomcbBarComboControl(TcbBarItemLink* ALink) : TcbBarEditControl(ALink) {}

void TCustomcbBarComboControl::ControlInactivate(bool Immediately) {
  // The bar is kept before the list closes, so BelongsTo can check that this control is still on
  // that bar.
  TCustomcbBarControl* Parent = FParent;
  SetDroppedDown(false);
  // Closing the list ran the program's handler, which may have freed the item.
  if (BelongsTo(this, Parent)) TcbBarEditControl::ControlInactivate(Immediately);
}

void TCustomcbBarComboControl::SetDroppedDown(bool Value) {
  auto* Combo = dynamic_cast<TCustomcbBarCombo*>(GetItem());
  // A read-only combo never drops down. The state and the repaint come before CloseUp or DropDown
  // run the program's handlers.
  if (FDroppedDown == Value || Combo == nullptr || Combo->GetReadOnly()) return;
  FDroppedDown = Value;
  Repaint();
  if (!Value) {
    Combo->CloseUp();
    return;
  }
  if (FParent == nullptr || FLink == nullptr || !FParent->HandleAllocated()) return;
  const TRect R = FLink->GetItemRect();
  // A menu window or a vertical toolbar opens the list at the item's top right; other bars open it
  // below the editor, past the caption.
  const TPoint Client = OpensSideways(FParent) ? TPoint{R.Right, R.Top} : TPoint{R.Left + GetCaptionWidth(), R.Bottom};
  const TPoint At = FParent->ClientToScreen(Client);
  Combo->DropDown(At.X, At.Y);
}

void TCustomcbBarComboControl::Draw(const TRect& R, Integer Kind) {
  if (R.Width() <= 0 || FParent == nullptr || GetBarManager() == nullptr) return;
  const bool Selected = DrawSelected();
  TRect Rest = R;
  if (ShowsCaption()) DrawEditCaption(Rest, Selected);
  DrawEditFrame(Rest, Selected);
  TRect Editor = Rest;
  // The editor's part leaves room for the button, which is GetDigitWidth2 wide, plus a 1-pixel
  // line.
  Editor.Right -= FParent->GetDigitWidth2() + 1;
  if (GetEnabled()) FEditRect = Editor;
  auto* Window = dynamic_cast<TcbBarWindowItem*>(GetItem());
  // The value's OnDrawItem may free the combo, or its bar.
  TCustomcbBarControl* Parent = FParent;
  // The control draws the value itself only when the editor window is not showing it: when
  // disabled, when unfocused, or when the editor is hidden. The button is drawn only if the bar
  // survived and still owns this control.
  if ((!GetEnabled() || !FFocused || (Window != nullptr && Window->GetHideEditor())) &&
      (!Survives(Parent, [&] { DrawEditValue(Editor); }) || !Parent->IsOwnControl(this)))
    return;
  DrawDropDownButton(Rest, Selected);
}

void TCustomcbBarComboControl::DrawDropDownButton(const TRect& R, bool Selected) {
  TCanvas* Canvas = FParent->GetCanvas();
  Canvas->RequiredState(csAllValid);
  HDC DC = Canvas->GetHandle();
  TRect Button = R;
  Button.Left = R.Right - FParent->GetDigitWidth2();
  FButtonRect = Button;
  TColor Color = 0;
  HBRUSH Brush = nullptr;
  GetArrowColors(Selected, FDroppedDown, Color, Brush);
  const bool Enabled = GetEnabled();
  TRect Inside = Button;
  bool Shift = false;
  // Flat and selected: a selection frame 1 pixel outside the button, then a fill. Otherwise the
  // button gets a raised or sunken edge, or a plain frame, with a 1-pixel line at its left, and a
  // pressed button shifts the arrow by a pixel.
  if (Flat() && Selected) {
    TRect Grown{Button.Left - 1, Button.Top - 1, Button.Right + 1, Button.Bottom + 1};
    DrawSelectionFrame(DC, Grown);
    FillRect(DC, &Button, Brush);
  } else {
    const TRect Line{Button.Left - 1, Button.Top, Button.Left, Button.Bottom};
    if (Selected && Enabled) {
      TRect Edge = Button;
      DrawEdge(DC, &Edge, FDroppedDown ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
      FillRect(DC, &Line, FParent->GetCurrentBrush());
    } else {
      HBRUSH Frame = Enabled ? GetSysColorBrush(COLOR_BTNHIGHLIGHT) : FParent->GetCurrentBrush();
      FrameRect(DC, &Button, Frame);
      FillRect(DC, &Line, Frame);
    }
    Inside = TRect{Button.Left + 1, Button.Top + 1, Button.Right - 1, Button.Bottom - 1};
    FillRect(DC, &Inside, Brush);
    Shift = FDroppedDown;
  }
  // A filled triangle pointing down, of an odd width.
  Integer W = Button.Width() / 2;
  // The arrow's width is half the button's width, made odd so the arrow has a single middle pixel.
  // Example: 13 becomes 6, then 5; the arrow is 3 rows high, from 5 across to 1.
  if (W % 2 == 0) --W;
  if (W < 1) return;
  // Example: a button from 100 to 113 and from 0 to 20 with W = 5 gives X = 104 and Y = 9, so the
  // arrow's rows are 9 to 11.
  Integer X = (Button.Left + Button.Right - W) / 2, Y = (Button.Top + Button.Bottom - W / 2) / 2;
  if (Shift) {
    ++X;
    ++Y;
  }
  auto Triangle = [&](Integer Dx, Integer Dy, TColor Fill) {
    const POINT Points[3] = {{X + Dx, Y + Dy}, {X + W - 1 + Dx, Y + Dy}, {X + W / 2 + Dx, Y + W / 2 + Dy}};
    // A pen and a brush are created for each triangle, then deselected and deleted before it
    // returns.
    HPEN Pen = CreatePen(PS_SOLID, 1, Fill);
    HBRUSH Solid = CreateSolidBrush(Fill);
    HGDIOBJ OldPen = SelectObject(DC, Pen);
    HGDIOBJ OldBrush = SelectObject(DC, Solid);
    Polygon(DC, Points, 3);
    SelectObject(DC, OldPen);
    SelectObject(DC, OldBrush);
    DeleteObject(Pen);
    DeleteObject(Solid);
  };
  if (Enabled) {
    Triangle(0, 0, Color);
  } else {
    // A disabled arrow is a shadow-colored triangle, placed over a highlight copy one pixel lower
    // and to the right unless the style is flat.
    if (!Flat()) Triangle(1, 1, TColor(GetSysColor(COLOR_BTNHIGHLIGHT)));
    Triangle(0, 0, TColor(GetSysColor(COLOR_BTNSHADOW)));
  }
}

void TCustomcbBarComboControl::WndProc(TMessage& Message) {
  auto* Combo = dynamic_cast<TCustomcbBarCombo*>(GetItem());
  TCustomcbBarControl* Parent = FParent;
  auto Alive = [this, Parent] { return IsBarControlAlive(Parent) && Parent->IsOwnControl(this); };
  switch (Message.Msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR: {
      // F4 toggles the list whether it is open or closed.
      if (Message.Msg == WM_KEYDOWN && Message.WParam == VK_F4) {
        SetDroppedDown(!FDroppedDown);
        return;
      }
      if (FDroppedDown && Combo != nullptr) {
        // OnGetDropDownWindow and OnCheckKeyForDropDownWindow may free the
        // combo, and this control with it.
        plat::TFreeWatch Watch(Combo);
        HWND DropDown = Combo->GetDropDownWindow();
        if (Watch.Freed() || !Alive()) return;
        const TShiftState Shift = KeyDataToShiftState(Message.LParam);
        const bool ToList = DropDown != nullptr && Message.Msg != WM_CHAR &&
                            Combo->CheckKeyForDropDownWindow(Word(Message.WParam), Shift);
        if (Watch.Freed() || !Alive()) return;
        if (ToList) {
          // The key is sent to the drop-down window and does not reach the editor.
          SendMessage(DropDown, Message.Msg, Message.WParam, Message.LParam);
          return;
        }
      }
      break;
    }
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      if (Message.WParam == VK_UP || Message.WParam == VK_DOWN) {
        // The release of Alt after it is dropped too: it must not close the
        // bars the list has just opened on.
        FSysKeyCount = 0;
        if (Message.Msg == WM_SYSKEYDOWN) SetDroppedDown(!FDroppedDown);
        return;
      }
      break;
    default:
      break;
  }
  const UINT Msg = Message.Msg;
  const LPARAM At = Message.LParam;
  HWND Window = FWindow;
  TcbBarEditControl::WndProc(Message);
  // The base handling may free the control, or replace or hide the editor window, so it is checked
  // before any further use.
  if (!Alive() || FWindow == nullptr || Window != FWindow || !IsWindowVisible(FWindow)) return;
  if (Msg == WM_LBUTTONDOWN || Msg == WM_LBUTTONDBLCLK) FDroppedAtPress = FDroppedDown;
  const bool Press = Msg == WM_LBUTTONDOWN || Msg == WM_LBUTTONDBLCLK;
  // A press toggles the list when it was closed at the press; when it was open, the release
  // toggles it. FDroppedAtPress keeps the release after an opening press from closing the list
  // again. With a hidden editor the whole edit area counts as the button.
  if ((!FDroppedAtPress && Press) || (FDroppedAtPress && Msg == WM_LBUTTONUP)) {
    TRect Area = FButtonRect;
    auto* Item = dynamic_cast<TcbBarWindowItem*>(GetItem());
    if (Item != nullptr && Item->GetHideEditor()) Area.Left = FEditRect.Left;
    POINT P{GET_X_LPARAM(At), GET_Y_LPARAM(At)};
    // The mouse position is in the editor window's coordinates; it is mapped into the bar's client
    // area, where FButtonRect lies.
    MapWindowPoints(FWindow, Parent->GetHandle(), &P, 1);
    if (P.X >= Area.Left && P.X < Area.Right && P.Y >= Area.Top && P.Y < Area.Bottom) SetDroppedDown(!FDroppedDown);
  }
}

// --- TcbBarComboControl -------------------------------------------------------------------------

TcbBarComboControl::TcbBarComboControl(TcbBarItemLink* ALink) : TCustomcbBarComboControl(ALink) {}

void TcbBarComboControl::SetItemIndex(Integer Index) {
  // Stores the browsed index and shows its entry in the editor, or the combo's text when the index
  // is out of range; the combo's own index is not changed.
  FItemIndex = Index;
  auto* Combo = dynamic_cast<TcbBarCustomCombo*>(GetItem());
  if (Combo == nullptr) return;
  TCustomcbBarControl* Parent = FParent;
  SetEditText(Index >= 0 && Index < Combo->GetItems()->GetCount() ? Combo->GetItems()->Get(Index)
                                                                  : Combo->GetText());
  if (BelongsTo(this, Parent) && Combo->GetHideEditor()) Repaint();
}

void TcbBarComboControl::SetFocused(bool Active) {
  // On gaining the focus, the editor starts from the combo's committed entry.
  if (Active && !FFocused)
    if (auto* Combo = dynamic_cast<TcbBarCustomCombo*>(GetItem())) {
      FSettingText = true;
      SetItemIndex(Combo->GetItemIndex());
      FSettingText = false;
    }
  TCustomcbBarComboControl::SetFocused(Active);
}

void TcbBarComboControl::WndProc(TMessage& Message) {
  auto* Combo = dynamic_cast<TcbBarCustomCombo*>(GetItem());
  if (Combo == nullptr || Message.Msg != WM_KEYDOWN) {
    TCustomcbBarComboControl::WndProc(Message);
    return;
  }
  const Word Key = Word(Message.WParam);
  // Enter and Tab commit the browsed index, then pass the key on only if the bar, the control and
  // its editor window survived the combo's change handlers.
  if (Key == VK_RETURN || Key == VK_TAB) {
    // The index is committed only while the editor still shows its entry.
    if (FItemIndex < 0 || FItemIndex >= Combo->GetItems()->GetCount() ||
        Combo->GetItems()->Get(FItemIndex) != GetEditText()) {
      TCustomcbBarComboControl::WndProc(Message);
      return;
    }
    TCustomcbBarControl* Parent = FParent;
    HWND Window = FWindow;
    Combo->SetItemIndex(FItemIndex);
    if (IsBarControlAlive(Parent) && Parent->IsOwnControl(this) && FWindow == Window && Window != nullptr &&
        IsWindowVisible(Window))
      TCustomcbBarComboControl::WndProc(Message);
    return;
  }
  const TShiftState Shift = KeyDataToShiftState(Message.LParam);
  // Unshifted Up and Down step through the entries only while the list is closed, without
  // wrapping: Up at the first entry does nothing, and Down from -1 goes to 0.
  if (FDroppedDown || ShiftHeld(Shift) || (Key != VK_UP && Key != VK_DOWN)) {
    TCustomcbBarComboControl::WndProc(Message);
    return;
  }
  if (Key == VK_UP && FItemIndex > 0)
    SetItemIndex(FItemIndex - 1);
  else if (Key == VK_DOWN && FItemIndex < Combo->GetItems()->GetCount() - 1)
    SetItemIndex(FItemIndex + 1);
}

// --- TcbBarDropDownListBox -------------------------------------------------------------------

TcbBarDropDownListBox::TcbBarDropDownListBox(TComponent* AOwner) : TCustomListBox(AOwner) {
  // A hidden, borderless list with rows of their own heights; WM_NCPAINT draws its frame.
  SetVisible(false);
  SetStyle(lbOwnerDrawVariable);
  SetBorderStyle(bsNone);
}

TcbBarDropDownListBox::~TcbBarDropDownListBox() {
  SetParentWindow(nullptr);
  if (FOwnerWindow != nullptr) ::plat::DestroyWindow(FOwnerWindow);
  if (FOwnerInstance != nullptr) FreeObjectInstance(FOwnerInstance);
}

HWND TcbBarDropDownListBox::OwnerWindow() {
  // The window is made once, on first use, and destroyed by the destructor.
  if (FOwnerWindow != nullptr) return FOwnerWindow;
  // A hidden window of its own owns the list: the list's owner-draw and
  // selection messages go to its owner, which hands them to this object.
  FOwnerWindow = CreateWindowEx(WS_EX_TOOLWINDOW, "Static", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                nullptr);
  if (FOwnerWindow == nullptr) return nullptr;
  auto Previous = reinterpret_cast<WNDPROC>(GetWindowLongPtr(FOwnerWindow, GWLP_WNDPROC));
  FOwnerInstance = MakeObjectInstance([this, Previous](TMessage& Message) {
    HWND From = nullptr;
    if (Message.Msg == WM_DRAWITEM && Message.LParam != 0)
      From = reinterpret_cast<const DRAWITEMSTRUCT*>(Message.LParam)->hwndItem;
    else if (Message.Msg == WM_COMMAND)
      From = reinterpret_cast<HWND>(Message.LParam);
    // WM_MEASUREITEM is always passed to the list; drawing and command messages are passed to it
    // only when they come from this list's own window. They arrive as CN_BASE plus the message,
    // and any other message goes to the window's original procedure.
    if (Message.Msg == WM_MEASUREITEM || (From != nullptr && HandleAllocated() && From == GetHandle())) {
      Message.Result = Perform(CN_BASE + Message.Msg, Message.WParam, Message.LParam);
      return;
    }
    Message.Result = CallWindowProc(Previous, FOwnerWindow, Message.Msg, Message.WParam, Message.LParam);
  });
  SetWindowLongPtr(FOwnerWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FOwnerInstance));
  return FOwnerWindow;
}

void TcbBarDropDownListBox::CreateParams(TCreateParams& Params) {
  TCustomListBox::CreateParams(Params);
  // A popup in place of a child window can reach outside the bar; a topmost tool window gets no
  // taskbar button, and CS_SAVEBITS lets the system restore what lies under it.
  Params.Style = (Params.Style & ~DWORD(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
  Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  Params.WindowClass.style |= CS_SAVEBITS;
}

void TcbBarDropDownListBox::CreateWnd() {
  TCustomListBox::CreateWnd();
  // The font of the window the field is on; the manager's without one.
  TcbBarItemLink* Link = FCombo != nullptr ? FCombo->PressedLink() : nullptr;
  HFONT Font = nullptr;
  if (Link != nullptr && Link->BarControl() != nullptr) Font = Link->BarControl()->GetFontHandle();
  if (Font != nullptr) {
    LOGFONT Log{};
    GetObject(Font, sizeof(Log), &Log);
    // The list gets its own copy of the bar's font, created from that font's description.
    GetFont()->SetHandle(CreateFontIndirect(&Log));
  } else if (FCombo != nullptr && FCombo->GetBarManager() != nullptr) {
    GetFont()->Assign(FCombo->GetBarManager()->GetFont());
  }
  GetFont()->SetColor(clWindowText);
  GetCanvas()->GetFont()->Assign(GetFont());
  SendMessage(GetHandle(), WM_SETFONT, reinterpret_cast<WPARAM>(GetFont()->GetHandle()), 0);
  // Drawn as focused while the focus stays in the field's editor.
  TMessage Focus{WM_SETFOCUS, 0, 0, 0};
  DefaultHandler(Focus);
}

// Without a combo the list draws itself. Otherwise the selected and focused states become ODS bits
// and colors, and the combo's DrawItem draws the row on the list's canvas.
void TcbBarDropDownListBox::DrawItem(Integer Index, const TRect& Rect, TOwnerDrawState State) {
  if (FCombo == nullptr) {
    TCustomListBox::DrawItem(Index, Rect, State);
    return;
  }
  TCanvas* Canvas = GetCanvas();
  Cardinal Bits = 0;
  if (State.Contains(odSelected)) {
    Bits |= ODS_SELECTED;
    Canvas->GetBrush()->SetColor(clHighlight);
    Canvas->GetFont()->SetColor(clHighlightText);
  } else {
    Canvas->GetBrush()->SetColor(clWindow);
    Canvas->GetFont()->SetColor(clWindowText);
  }
  if (State.Contains(odFocused)) Bits |= ODS_FOCUS;
  FCombo->DrawItem(Index, Rect, Bits);
}

void TcbBarDropDownListBox::Click() {
  // A click only moves the control's browsed index and its editor text; the release of the mouse
  // commits the choice.
  TCustomListBox::Click();
  const Integer Index = GetItemIndex();
  if (Index < 0 || FCombo == nullptr) return;
  if (TcbBarItemLink* Link = FCombo->PressedLink())
    if (auto* Control = dynamic_cast<TcbBarComboControl*>(Link->GetControl())) Control->SetItemIndex(Index);
}

void TcbBarDropDownListBox::Dispatch(TMessage& Message) {
  HWND Wnd = HandleAllocated() ? GetHandle() : nullptr;
  switch (Message.Msg) {
    // The background is not erased; each row fills its whole rectangle.
    case WM_ERASEBKGND:
      Message.Result = 1;
      return;
    case WM_NCCALCSIZE: {
      TCustomListBox::Dispatch(Message);
      // The client area is made 2 pixels smaller on each side for the frame drawn in WM_NCPAINT.
      if (Message.LParam != 0) {
        auto* R = reinterpret_cast<TRect*>(Message.LParam);
        R->Left += 2;
        R->Top += 2;
        R->Right -= 2;
        R->Bottom -= 2;
      }
      return;
    }
    case WM_NCPAINT: {
      TCustomListBox::Dispatch(Message);
      HDC DC = GetWindowDC(Wnd);
      TRect R;
      GetWindowRect(Wnd, &R);
      R = TRect{0, 0, R.Width(), R.Height()};
      if (FCombo != nullptr && FCombo->FlatStyle()) {
        FrameRect(DC, &R, GetSysColorBrush(COLOR_BTNSHADOW));
        TRect Inner{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
        FrameRect(DC, &Inner, GetSysColorBrush(COLOR_WINDOW));
      } else {
        DrawEdge(DC, &R, EDGE_RAISED, BF_RECT);
      }
      ReleaseDC(Wnd, DC);
      return;
    }
    case WM_CAPTURECHANGED:
      TCustomListBox::Dispatch(Message);
      FCapturedByPress = false;
      return;
    case WM_MOUSEMOVE: {
      const TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      TRect Client;
      ::plat::GetClientRect(Wnd, &Client);
      const bool Inside = P.X >= Client.Left && P.X < Client.Right && P.Y >= Client.Top && P.Y < Client.Bottom;
      // When the opening press is dragged into the list, a press is sent as if made there, so the
      // release that follows picks a row.
      if (FCapturedByPress && Inside) {
        // The opening press goes on as a press in the list.
        FCapturedByPress = false;
        TMessage Press{WM_LBUTTONDOWN, MK_LBUTTON, Message.LParam, 0};
        DefaultHandler(Press);
      }
      TCustomListBox::Dispatch(Message);
      const Integer Row = ItemAtPos(P, true);
      // The row under the pointer becomes the selection as the mouse moves.
      if (Row >= 0 && Row != GetItemIndex()) SetItemIndex(Row);
      return;
    }
    case WM_KEYDOWN:
      // With no selection, the first key starts from the top visible row.
      if (GetItemIndex() < 0 && GetCount() > 0) SetItemIndex(GetTopIndex());
      TCustomListBox::Dispatch(Message);
      return;
    case WM_LBUTTONUP: {
      TCustomListBox::Dispatch(Message);
      // When the opening press is released without having entered the list, only the capture goes
      // and the list stays open.
      if (FCapturedByPress) {
        FCapturedByPress = false;
        if (GetCapture() == Wnd) ReleaseCapture();
        return;
      }
      if (FCombo == nullptr) return;
      const Integer Chosen = GetItemIndex();
      TcbBarCustomCombo* Combo = FCombo;
      if (TcbBarItemLink* Link = Combo->PressedLink()) {
        // A link made as a copy credits its source link in the recent list.
        TcbBarItemLink* Counted = Link->GetSourceLink() != nullptr ? Link->GetSourceLink() : Link;
        Counted->BringToTopInRecentList(true);
      }
      plat::TFreeWatch Watch(Combo);
      // HideAll may free the combo, so the chosen index is committed only if the combo survived
      // it.
      if (TcbBarManager* Manager = Combo->GetBarManager()) Manager->HideAll();
      if (Chosen >= 0 && !Watch.Freed()) Combo->SetItemIndex(Chosen);
      return;
    }
    default:
      TCustomListBox::Dispatch(Message);
  }
}

}  // namespace toolbars
