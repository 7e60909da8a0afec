// Window items (edits and combos), their controls and the combos'
// drop-down list.
#include "toolbars/bar_edit.h"

#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/sysutils.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_drop_down_list.h"
#include "toolbars/bar_globals.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"

namespace toolbars {

using namespace plat;

PLAT_IMPLEMENT_CLASS(TcbBarWindowItem, TcbBarItem, nullptr)
PLAT_IMPLEMENT_CLASS(TcbBarEdit, TcbBarWindowItem, &NewComponent<TcbBarEdit>)
PLAT_IMPLEMENT_CLASS(TCustomcbBarCombo, TcbBarEdit, &NewComponent<TCustomcbBarCombo>)
PLAT_IMPLEMENT_CLASS(TcbBarCustomCombo, TCustomcbBarCombo, &NewComponent<TcbBarCustomCombo>)
PLAT_IMPLEMENT_CLASS(TcbBarCombo, TcbBarCustomCombo, &NewComponent<TcbBarCombo>)
PLAT_IMPLEMENT_CLASS(TCustomcbBarComboControl, TcbBarEditControl,
                     &NewItemControl<TCustomcbBarComboControl>)
PLAT_IMPLEMENT_CLASS(TcbBarComboControl, TCustomcbBarComboControl,
                     &NewItemControl<TcbBarComboControl>)
PLAT_IMPLEMENT_CLASS(TcbBarDropDownListBox, TCustomListBox, &NewComponent<TcbBarDropDownListBox>)

// --- TcbBarWindowItem -----------------------------------------------------------------------

TcbBarWindowItem::TcbBarWindowItem(TComponent* AOwner) : TcbBarItem(AOwner) {}

void TcbBarWindowItem::SetText(const std::string& Value) {
  if (FText == Value) return;
  FText = Value;
  RepaintControls();
  DoChange();
  RepaintControls();
}

TcbBarItemLink* TcbBarWindowItem::ActiveLink() const {
  TcbBarItemLink* Link = PressedLink();
  if (Link == nullptr) return nullptr;
  auto* Control = dynamic_cast<TcbBarWinControl*>(Link->GetControl());
  return Control != nullptr && Control->GetFocused() ? Link : nullptr;
}

std::string TcbBarWindowItem::CurText() const {
  TcbBarItemLink* Link = PressedLink();
  if (Link == nullptr) return FText;
  if (auto* Control = dynamic_cast<TcbBarWinControl*>(Link->GetControl())) return Control->GetEditText();
  return FText;
}

void TcbBarWindowItem::DoChange() {
  if (!IsLoading() && OnChange) OnChange(this);
}

void TcbBarWindowItem::DoCurChange() {
  if (OnCurChange) OnCurChange(this);
}

void TcbBarWindowItem::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TcbBarWindowItem::DoExit() {
  if (OnExit) OnExit(this);
}

void TcbBarWindowItem::DoKeyDown(Word& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TcbBarWindowItem::DoKeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

void TcbBarWindowItem::DoKeyUp(Word& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

// --- TcbBarEdit ---------------------------------------------------------------------------------

TcbBarEdit::TcbBarEdit(TComponent* AOwner) : TcbBarWindowItem(AOwner) {}

void TcbBarEdit::SetShowCaption(bool Value) {
  if (FShowCaption == Value) return;
  FShowCaption = Value;
  if (!IsLoading()) RecalcBars();
}

void TcbBarEdit::SetWidth(Integer Value) {
  ClampItemWidth(Value);
  if (FWidth == Value) return;
  FWidth = Value;
  if (!IsLoading()) WidthChanged();
}

bool TcbBarEdit::CanAccelerate(TcbBarItemLink* Link) const {
  if (!TcbBarWindowItem::CanAccelerate(Link)) return false;
  const bool OnBar = Link != nullptr && Link->GetLinks() != nullptr &&
                     dynamic_cast<TcbBar*>(Link->GetLinks()->GetOwnerObject()) != nullptr;
  return !(OnBar && !FShowCaption);
}

void TcbBarEdit::DrawValue(TCanvas* Canvas, const TRect& R, TcbBarItemLink* Link) {
  Canvas->FillRect(R);
  TRect Text{R.Left + 2, R.Top + (FlatStyle() ? 2 : 0), R.Right - 2, R.Bottom};
  const std::string Value = Link != nullptr && Link == ActiveLink() ? CurText() : FText;
  Canvas->RequiredState(csAllValid);
  HDC DC = Canvas->GetHandle();
  const int OldMode = SetBkMode(DC, TRANSPARENT);
  DrawText(DC, Value.c_str(), int(Value.size()), &Text, DT_LEFT | DT_TOP | DT_NOPREFIX | DT_SINGLELINE);
  SetBkMode(DC, OldMode);
}

void TcbBarEdit::WidthChanged() {
  for (TcbBarItemLink* Link : std::vector<TcbBarItemLink*>(FLinks))
    if (auto* Control = dynamic_cast<TcbBarEditControl*>(Link->GetControl());
        Control != nullptr && !Link->GetUserDefine().Contains(udWidth))
      Control->WidthChanged();
}

bool TcbBarEdit::ComboDroppedDown() const {
  TcbBarItemLink* Link = PressedLink();
  auto* Combo = Link != nullptr ? dynamic_cast<TCustomcbBarComboControl*>(Link->GetControl()) : nullptr;
  return Combo != nullptr && Combo->GetDroppedDown();
}

// --- Combos ----------------------------------------------------------------------------------

TCustomcbBarCombo::TCustomcbBarCombo(TComponent* AOwner) : TcbBarEdit(AOwner) {}

bool TCustomcbBarCombo::CheckKeyForDropDownWindow(Word Key, TShiftState Shift) {
  bool AcceptKey = Key != 9 && Key != 13 && Key != 27;
  if (OnCheckKeyForDropDownWindow) {
    Cardinal Bits = 0;
    for (unsigned i = 0; i < 8; ++i)
      if (Shift.Contains(static_cast<TShiftStateItem>(i))) Bits |= 1u << i;
    OnCheckKeyForDropDownWindow(this, Key, Bits, AcceptKey);
  }
  return AcceptKey;
}

HWND TCustomcbBarCombo::GetDropDownWindow() {
  HWND Window = nullptr;
  if (OnGetDropDownWindow) OnGetDropDownWindow(this, Window);
  return Window;
}

void TCustomcbBarCombo::CloseUp() {
  if (HWND Window = GetDropDownWindow()) ShowWindow(Window, SW_HIDE);
  if (OnCloseUp) OnCloseUp(this);
}

void TCustomcbBarCombo::DropDown(Integer X, Integer Y) {
  // Placing the drop-down window comes with the in-place controls.
  if (OnDropDown) OnDropDown(this);
}

TcbBarCustomCombo::TcbBarCustomCombo(TComponent* AOwner)
    : TCustomcbBarCombo(AOwner), FItems(new TStringList()) {
  FItems->OnChange = TNotifyEvent(this, &TcbBarCustomCombo::ItemsChanged);
}

TcbBarCustomCombo::~TcbBarCustomCombo() {
  FItems->OnChange = nullptr;
  delete FList;
  delete FItems;
}

TStrings* TcbBarCustomCombo::GetItems() const { return FItems; }

void TcbBarCustomCombo::SetItems(TStrings* Value) { FItems->Assign(Value); }

void TcbBarCustomCombo::SetItemIndex(Integer Value) {
  if (FItemIndex == Value) return;
  FItemIndex = Value < 0 || Value > FItems->GetCount() - 1 ? -1 : Value;
  const std::string Text = FItemIndex < 0 ? std::string() : FItems->Get(FItemIndex);
  if (Text != FText) {
    SetText(Text);
  } else {
    RepaintControls();
    DoChange();
    RepaintControls();
  }
}

void TcbBarCustomCombo::SetSorted(bool Value) {
  if (FSorted == Value) return;
  FSorted = Value;
  FItems->SetSorted(Value);
  FItemIndex = FItems->IndexOf(FText);
}

void TcbBarCustomCombo::SetText(const std::string& Value) {
  if (FItemIndex == -1 || FItemIndex >= FItems->GetCount() || FItems->Get(FItemIndex) != Value)
    FItemIndex = FItems->IndexOf(Value);
  TCustomcbBarCombo::SetText(Value);
}

void TcbBarCustomCombo::DrawValue(TCanvas* Canvas, const TRect& R, TcbBarItemLink* Link) {
  // Painted once bar windows paint their controls.
}

bool TcbBarCustomCombo::CheckKeyForDropDownWindow(Word Key, TShiftState Shift) {
  if (Shift.Contains(ssShift) || Shift.Contains(ssCtrl) || Shift.Contains(ssAlt)) return false;
  return Key == 33 || Key == 34 || Key == 38 || Key == 40;
}

HWND TcbBarCustomCombo::GetDropDownWindow() {
  if (HWND Window = TCustomcbBarCombo::GetDropDownWindow()) return Window;
  return FList != nullptr && FList->HandleAllocated() ? FList->GetHandle() : nullptr;
}

void TcbBarCustomCombo::DrawItem(Integer Index, const TRect& R, Cardinal State) {
  if (OnDrawItem) OnDrawItem(this, Index, R, State);
}

Integer TcbBarCustomCombo::MeasureItemHeight(Integer Index) {
  Integer Height = FItemHeight;
  if (OnMeasureItem) OnMeasureItem(this, Index, Height);
  return Height;
}

Integer TcbBarCustomCombo::FindItem(const std::string& Text) const {
  const std::string Wanted = AnsiUpperCase(Text);
  size_t Matched = 0;
  Integer Result = -1;
  for (Integer i = 0; i < FItems->GetCount(); ++i) {
    const std::string Entry = AnsiUpperCase(FItems->Get(i));
    if (Entry.compare(0, Matched, Wanted, 0, Matched) != 0 || Entry.size() < Matched) continue;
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

void TcbBarCustomCombo::ItemsChanged(TObject* Sender) {
  if (FItemIndex > FItems->GetCount() - 1)
    SetItemIndex(-1);
  else
    RepaintControls();
}

TcbBarCombo::TcbBarCombo(TComponent* AOwner) : TcbBarCustomCombo(AOwner) {}

// --- Combo controls ---------------------------------------------------------------------

TCustomcbBarComboControl::TCustomcbBarComboControl(TcbBarItemLink* ALink) : TcbBarEditControl(ALink) {}

void TCustomcbBarComboControl::ControlInactivate(bool Immediately) {
  SetDroppedDown(false);
  TcbBarEditControl::ControlInactivate(Immediately);
}

void TCustomcbBarComboControl::Draw(const TRect& R, Integer Kind) {
  // Painted once bar windows paint their controls.
}

void TCustomcbBarComboControl::SetDroppedDown(bool Value) {
  auto* Combo = dynamic_cast<TCustomcbBarCombo*>(GetItem());
  if (FDroppedDown == Value || Combo == nullptr || Combo->GetReadOnly()) return;
  FDroppedDown = Value;
  Repaint();
  if (!Value) Combo->CloseUp();
}

TcbBarComboControl::TcbBarComboControl(TcbBarItemLink* ALink) : TCustomcbBarComboControl(ALink) {}

void TcbBarComboControl::SetItemIndex(Integer Index) {
  FItemIndex = Index;
  auto* Combo = dynamic_cast<TcbBarCustomCombo*>(GetItem());
  if (Combo == nullptr) return;
  SetEditText(Index >= 0 && Index < Combo->GetItems()->GetCount() ? Combo->GetItems()->Get(Index)
                                                                  : Combo->GetText());
  if (Combo->GetHideEditor()) Repaint();
}

// --- TcbBarDropDownListBox ---------------------------------------------------------------

TcbBarDropDownListBox::TcbBarDropDownListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}

}  // namespace toolbars
