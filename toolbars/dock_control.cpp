// Dock sites: TcbDockControl with its rows and columns, and the placed
// TcbBarDockControl.
#include "toolbars/dock_control.h"

#include <algorithm>

#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_manager.h"

namespace toolbars {

using namespace plat;

PLAT_IMPLEMENT_CLASS(TcbDockCol, TObject, nullptr)
PLAT_IMPLEMENT_CLASS(TcbDockRow, TObject, nullptr)
PLAT_IMPLEMENT_CLASS(TcbDockControl, TCustomControl, &NewComponent<TcbDockControl>)
PLAT_IMPLEMENT_CLASS(TcbBarDockControl, TcbDockControl, &NewComponent<TcbBarDockControl>)

// --- Rows and columns ----------------------------------------------------------------------

TcbDockCol::TcbDockCol(TcbDockRow* ARow, TcbBarControl* ABarControl)
    : FDockRow(ARow), FBarControl(ABarControl) {}

void TcbDockCol::SavePosition() {
  if (FBarControl != nullptr) FPos = TPoint{FBarControl->GetLeft(), FBarControl->GetTop()};
}

TcbDockRow::TcbDockRow(TcbDockControl* ADockControl) : FDockControl(ADockControl) {}

TcbDockRow::~TcbDockRow() {
  while (!FColList.empty()) {
    delete FColList.back();
    FColList.pop_back();
  }
}

TcbDockCol* TcbDockRow::GetCol(Integer Index) const {
  if (Index < 0 || Index >= GetColCount()) return nullptr;
  return FColList[size_t(Index)];
}

TcbDockCol* TcbDockRow::AddCol(TcbBarControl* BarControl, Integer Index) {
  auto* Col = new TcbDockCol(this, BarControl);
  if (Index < 0 || Index > GetColCount())
    FColList.push_back(Col);
  else
    FColList.insert(FColList.begin() + Index, Col);
  return Col;
}

void TcbDockRow::DeleteCol(TcbDockCol* Col) {
  auto It = std::find(FColList.begin(), FColList.end(), Col);
  if (It == FColList.end()) return;
  FColList.erase(It);
  delete Col;
}

// --- TcbDockControl --------------------------------------------------------------------------

TcbDockControl::TcbDockControl(TComponent* AOwner) : TCustomControl(AOwner) { SetParentColor(true); }

TcbDockControl::TcbDockControl(TComponent* AOwner, TcbBarDockingStyle Style, TcbBarManager* Manager)
    : TcbDockControl(AOwner) {
  static constexpr TAlign kAligns[] = {alNone, alLeft, alTop, alRight, alBottom};
  SetAlign(kAligns[Style]);
  FControlStyle.Include(csNoDesignVisible);
  if (Style == dsTop) FControlStyle.Include(csActionClient);
  FSideStyle = Style;
  SetBarManager(Manager);
}

TcbDockControl::~TcbDockControl() {
  Destroying();
  FDestroyingSite = true;
  SetBarManager(nullptr);
  ClearRows();
}

void TcbDockControl::ClearRows() {
  while (!FRows.empty()) {
    delete FRows.back();
    FRows.pop_back();
  }
}

void TcbDockControl::SetBarManager(TcbBarManager* Value) {
  if (FBarManager == Value) return;
  TcbBarManager* Old = FBarManager;
  FBarManager = Value;
  if (Old != nullptr) Old->RemoveDockControl(this);
  if (FBarManager != nullptr) FBarManager->AddDockControl(this);
  BarManagerChanged();
}

TcbBarDockingStyle TcbDockControl::DockingStyle() const {
  switch (GetAlign()) {
    case alLeft:
      return dsLeft;
    case alRight:
      return dsRight;
    case alBottom:
      return dsBottom;
    default:
      return dsTop;
  }
}

bool TcbDockControl::IsHorizontal() const {
  return DockingStyle() == dsTop || DockingStyle() == dsBottom;
}

bool TcbDockControl::IsVertical() const { return !IsHorizontal(); }

bool TcbDockControl::GrowsFromOrigin() const {
  return DockingStyle() == dsLeft || DockingStyle() == dsTop;
}

TcbBars* TcbDockControl::Bars() const { return FBarManager != nullptr ? FBarManager->GetBars() : nullptr; }

void TcbDockControl::UpdateColor() {
  if (FBarManager == nullptr || FBarManager->GetAutoDockColor())
    SetParentColor(true);
  else
    SetColor(FBarManager->GetDockColor());
}

Integer TcbDockControl::RowsSize() const {
  // The rows' thicknesses come with the dock sites' layout.
  return 0;
}

bool TcbDockControl::GetSunkenBorder() const {
  return FBarManager != nullptr && FBarManager->GetSunkenBorder();
}

TcbDockRow* TcbDockControl::GetRow(Integer Index) const {
  if (Index < 0 || Index >= GetRowCount()) return nullptr;
  return FRows[size_t(Index)];
}

void TcbDockControl::InsertBar(TcbBarControl* Control, TPoint ScreenPoint, bool Apply) {
  // Rows and columns are laid out with the dock sites' layout.
}

void TcbDockControl::RemoveBar(TcbBarControl* Control, TcbDockCol* Col, bool Apply) {
  for (TcbDockRow* Row : FRows)
    for (Integer i = 0; i < Row->GetColCount(); ++i) {
      TcbDockCol* C = Row->GetCol(i);
      if ((Col != nullptr && C == Col) || (Col == nullptr && C->GetBarControl() == Control)) {
        Row->DeleteCol(C);
        if (Row->GetColCount() == 0) {
          FRows.erase(std::find(FRows.begin(), FRows.end(), Row));
          delete Row;
        }
        if (Apply) UpdateDock();
        return;
      }
    }
}

void TcbDockControl::MoveBar(TcbBarControl* Control, TPoint ScreenPoint) {
  RemoveBar(Control, nullptr, false);
  InsertBar(Control, ScreenPoint, true);
}

void TcbDockControl::SavePositions() {
  for (TcbDockRow* Row : FRows)
    for (Integer i = 0; i < Row->GetColCount(); ++i) Row->GetCol(i)->SavePosition();
}

void TcbDockControl::UpdateDock() {
  // The rows' layout and the site's size come with the dock sites' layout.
}

void TcbDockControl::UpdateBorder() {
  // Borders are drawn with the dock sites' layout.
  UpdateDock();
}

Integer TcbDockControl::GetNeededSize() const {
  const Integer Size = RowsSize();
  return Size > 0 && GetSunkenBorder() ? Size + 2 : Size;
}

TRect TcbDockControl::GetDockZone() const {
  // Catching dragged bars comes with toolbar dragging.
  return TRect();
}

void TcbDockControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // The manager is only a component here: its lists are gone already.
  if (Operation == opRemove && AComponent == static_cast<TComponent*>(FBarManager)) FBarManager = nullptr;
}

// --- TcbBarDockControl ----------------------------------------------------------------------

TcbBarDockControl::TcbBarDockControl(TComponent* AOwner) : TcbDockControl(AOwner) { SetDockAlign(dalTop); }

TcbBarDockAlign TcbBarDockControl::GetDockAlign() const {
  switch (GetAlign()) {
    case alTop:
      return dalTop;
    case alBottom:
      return dalBottom;
    case alLeft:
      return dalLeft;
    case alRight:
      return dalRight;
    default:
      return dalNone;
  }
}

void TcbBarDockControl::SetDockAlign(TcbBarDockAlign Value) {
  static constexpr TAlign kAligns[] = {alNone, alTop, alBottom, alLeft, alRight};
  SetAlign(kAligns[Value]);
}

void TcbBarDockControl::SetUseOwnColor(bool Value) {
  FUseOwnColor = Value;
  if (!Value) UpdateColor();
}

void TcbBarDockControl::SetUseOwnSunkenBorder(bool Value) {
  if (FUseOwnSunkenBorder == Value) return;
  const bool Before = GetSunkenBorder();
  if (Value) FSunkenBorder = Before;
  FUseOwnSunkenBorder = Value;
  if (!Value && GetSunkenBorder() != Before) UpdateBorder();
}

void TcbBarDockControl::SetSunkenBorder(bool Value) {
  FSunkenBorder = Value;
  FUseOwnSunkenBorder = true;
  UpdateBorder();
}

Integer TcbBarDockControl::DesignMinSize() const {
  return GetComponentState().Contains(csDesigning) && !FAllowZeroSizeInDesignTime ? 3 : 0;
}

bool TcbBarDockControl::IsRestoring() const {
  return GetComponentState().Contains(csLoading) || (Bars() != nullptr && Bars()->GetRestoringLayout());
}

void TcbBarDockControl::BarManagerChanged() {
  if (FDestroyingSite) return;
  UpdateColor();
  UpdateBorder();
}

bool TcbBarDockControl::CanDockBar(TcbBar* Bar) const {
  if (!TcbDockControl::CanDockBar(Bar)) return false;
  // A site inside the bar's own window cannot take it.
  TcbBarControl* Window = Bar != nullptr ? Bar->GetControl() : nullptr;
  for (TWinControl* P = GetParent(); P != nullptr && Window != nullptr; P = P->GetParent())
    if (P == Window) return false;
  return true;
}

void TcbBarDockControl::UpdateColor() {
  if (!FUseOwnColor) TcbDockControl::UpdateColor();
}

Integer TcbBarDockControl::RowsSize() const {
  if (IsRestoring()) return IsHorizontal() ? const_cast<TcbBarDockControl*>(this)->GetClientHeight()
                                           : const_cast<TcbBarDockControl*>(this)->GetClientWidth();
  const Integer Size = TcbDockControl::RowsSize();
  return Size == 0 ? DesignMinSize() : Size;
}

bool TcbBarDockControl::GetSunkenBorder() const {
  return FUseOwnSunkenBorder ? FSunkenBorder : TcbDockControl::GetSunkenBorder();
}

}  // namespace toolbars
