// Dock sites: TcbDockControl with its rows and columns, and the placed
// TcbBarDockControl.
#include "toolbars/dock_control.h"

#include <algorithm>

#include "platform/forms/control_messages.h"
#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "platform/user/user.h"

#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_quick.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_system.h"
#include "toolbars/bar_toolbars_popup.h"

namespace toolbars {

using namespace plat;

// Keeps the bars docked on one side of a form as rows of columns: each TcbDockRow owns its
// TcbDockCol entries, and each column ties one bar window to its wanted place along the row.
// InsertBar, RemoveBar and MoveBar change the rows, then Relayout runs LayoutRows, which gives the
// windows of each complete row a place, a length and a shared row thickness, and then UpdateSize,
// which fits the site to the sum of its row thicknesses. FRowsLaidOut, FLaidLength and FLaidStyle
// record whether the rows stand laid out for the current length and side, so a later layout may
// start at a changed row instead of row 0. TcbBarDockControl is the site placed on a form; it adds
// its own side setting, color and sunken border over the manager's.
PLAT_IMPLEMENT_CLASS(TcbDockCol, TObject, nullptr)
PLAT_IMPLEMENT_CLASS(TcbDockRow, TObject, nullptr)
PLAT_IMPLEMENT_CLASS(TcbDockControl, TCustomControl, &NewComponent<TcbDockControl>)
PLAT_IMPLEMENT_CLASS(TcbBarDockControl, TcbDockControl, &NewComponent<TcbBarDockControl>)

// --- Rows and columns ----------------------------------------------------------------------

TcbDockCol::TcbDockCol(TcbDockRow* ARow, TcbBarControl* ABarControl)
    : FDockRow(ARow), FBarControl(ABarControl) {}

// Records the window's current left and top as the column's wanted place; LayoutRows reads it back
// as the position along the row that the window tries to keep.
void TcbDockCol::SavePosition() {
  if (FBarControl != nullptr) FPos = TPoint{FBarControl->GetLeft(), FBarControl->GetTop()};
}

TcbDockRow::TcbDockRow(TcbDockControl* ADockControl) : FDockControl(ADockControl) {}

// The row owns its columns and deletes each of them; the bar windows they point to are not deleted
// here.
TcbDockRow::~TcbDockRow() {
  while (!FColList.empty()) {
    delete FColList.back();
    FColList.pop_back();
  }
}

// Out-of-range indexes give nullptr rather than failing, so callers must check the result.
TcbDockCol* TcbDockRow::GetCol(Integer Index) const {
  if (Index < 0 || Index >= GetColCount()) return nullptr;
  return FColList[size_t(Index)];
}

TcbDockCol* TcbDockRow::AddCol(TcbBarControl* BarControl, Integer Index) {
  auto* Col = new TcbDockCol(this, BarControl);
  // A negative index or one past the end appends the column; an index equal to the count also
  // lands at the end through insert.
  if (Index < 0 || Index > GetColCount())
    FColList.push_back(Col);
  else
    FColList.insert(FColList.begin() + Index, Col);
  return Col;
}

// A column that is not in this row is left alone and not deleted, so only the owning row frees a
// column.
void TcbDockRow::DeleteCol(TcbDockCol* Col) {
  auto It = std::find(FColList.begin(), FColList.end(), Col);
  if (It == FColList.end()) return;
  FColList.erase(It);
  delete Col;
}

// --- TcbDockControl --------------------------------------------------------------------------

TcbDockControl::TcbDockControl(TComponent* AOwner) : TCustomControl(AOwner) { SetParentColor(true); }

// Style indexes the table directly, so it must be one of its five entries; the align chosen here
// is what DockingStyle later reads back.
TcbDockControl::TcbDockControl(TComponent* AOwner, TcbBarDockingStyle Style, TcbBarManager* Manager)
    : TcbDockControl(AOwner) {
  static constexpr TAlign kAligns[] = {alNone, alLeft, alTop, alRight, alBottom};
  SetAlign(kAligns[Style]);
  FControlStyle.Include(csNoDesignVisible);
  // Only the top site of the manager is marked as an action client.
  if (Style == dsTop) FControlStyle.Include(csActionClient);
  FSideStyle = Style;
  SetBarManager(Manager);
}

// The order matters: the flag set here makes BarManagerChanged a no-op while
// SetBarManager(nullptr) detaches the site, and the windows stop pointing at the site before their
// rows are deleted.
TcbDockControl::~TcbDockControl() {
  Destroying();
  FDestroyingSite = true;
  // The windows go with the site (they are its children, or are hidden as
  // it leaves the manager) and must not look for it any more.
  for (TcbDockRow* Row : FRows)
    for (Integer c = 0; c < Row->GetColCount(); ++c)
      if (TcbBarControl* Window = Row->GetCol(c)->GetBarControl()) Window->ForgetDockControl();
  SetBarManager(nullptr);
  ClearRows();
}

// Once the rows are gone no layout can be kept, so the laid-out mark is cleared first.
void TcbDockControl::ClearRows() {
  FRowsLaidOut = false;
  while (!FRows.empty()) {
    delete FRows.back();
    FRows.pop_back();
  }
}

// The field holds the new manager before the old one is told to drop the site and the new one to
// add it, so any callback during those calls already sees the new value.
void TcbDockControl::SetBarManager(TcbBarManager* Value) {
  if (FBarManager == Value) return;
  TcbBarManager* Old = FBarManager;
  FBarManager = Value;
  if (Old != nullptr) Old->RemoveDockControl(this);
  if (FBarManager != nullptr) FBarManager->AddDockControl(this);
  BarManagerChanged();
}

// The side comes from the current align, not from FSideStyle: alNone and alTop both read as dsTop.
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

// Left and top sites fill from coordinate 0 outward; right and bottom sites grow toward their far
// edge, which GetRowRect and GetRowGap handle separately.
bool TcbDockControl::GrowsFromOrigin() const {
  return DockingStyle() == dsLeft || DockingStyle() == dsTop;
}

TcbBars* TcbDockControl::Bars() const { return FBarManager != nullptr ? FBarManager->GetBars() : nullptr; }

// With no manager, or with automatic dock color, the site takes its parent's color; otherwise it
// takes the manager's dock color.
void TcbDockControl::UpdateColor() {
  if (FBarManager == nullptr || FBarManager->GetAutoDockColor())
    SetParentColor(true);
  else
    SetColor(FBarManager->GetDockColor());
}

// The site's thickness across its rows is the sum of each row's thickness, and an empty site gives
// 0.
Integer TcbDockControl::RowsSize() const {
  Integer Sum = 0;
  for (Integer r = 0; r < GetRowCount(); ++r) Sum += RowThickness(r);
  return Sum;
}

bool TcbDockControl::GetSunkenBorder() const {
  return FBarManager != nullptr && FBarManager->GetSunkenBorder();
}

TcbDockRow* TcbDockControl::GetRow(Integer Index) const {
  if (Index < 0 || Index >= GetRowCount()) return nullptr;
  return FRows[size_t(Index)];
}

// Used to skip layouts while the manager's owner form is being torn down.
bool TcbDockControl::OwnerFormDestroying() const {
  TCustomForm* Form = FBarManager != nullptr ? FBarManager->GetOwnerForm() : nullptr;
  return Form != nullptr && Form->GetComponentState().Contains(csDestroying);
}

bool TcbDockControl::Moving() const { return Bars() != nullptr && Bars()->GetMoving(); }

// --- Row geometry ------------------------------------------------------------------------------

Integer TcbDockControl::RowThickness(Integer Row) const {
  // A row is as thick as its thickest window across the row: widths for left and right sites,
  // heights for top and bottom ones; a missing row gives 0.
  TcbDockRow* R = GetRow(Row);
  Integer Result = 0;
  for (Integer c = 0; R != nullptr && c < R->GetColCount(); ++c) {
    TcbBarControl* Window = R->GetCol(c)->GetBarControl();
    if (Window != nullptr) Result = std::max(Result, IsVertical() ? Window->GetWidth() : Window->GetHeight());
  }
  return Result;
}

TRect TcbDockControl::GetRowRect(Integer Row) const {
  // Rows are laid end to end; for example with rows 20 and 30 thick, row 1 starts at 20 from the
  // origin, or, on a right site 100 wide while a bar moves, row 0 starts at 100 - 50 = 50 and row
  // 1 at 100 - 30 = 70.
  if (Row < 0 || Row >= GetRowCount()) return TRect();
  auto* Self = const_cast<TcbDockControl*>(this);
  const Integer Thick = RowThickness(Row);
  Integer Start = 0;
  if (Moving() && !GrowsFromOrigin()) {
    // While a bar moves, rows of right and bottom sites stand at the far
    // edge.
    Start = IsVertical() ? Self->GetClientWidth() : Self->GetClientHeight();
    for (Integer r = Row; r < GetRowCount(); ++r) Start -= RowThickness(r);
  } else {
    for (Integer r = 0; r < Row; ++r) Start += RowThickness(r);
  }
  return IsVertical() ? TRect{Start, 0, Start + Thick, Self->GetClientHeight()}
                      : TRect{0, Start, Self->GetClientWidth(), Start + Thick};
}

// Splits the band around a row into three parts for hit tests: part 0 belongs to the row itself,
// part 1 is a thin band that means a new row, part 2 belongs to the next row; Row -1 and Row equal
// to the count are the margin bands before the first and after the last row.
void TcbDockControl::GetRowGap(Integer Row, Integer Part, Integer& Start, Integer& End) const {
  // The margin comes from the bars, with a fixed fallback when there are none.
  const Integer Margin = Bars() != nullptr ? Bars()->GetDockZoneMargin() : 23;
  auto* Self = const_cast<TcbDockControl*>(this);
  const Integer S = IsVertical() ? Self->GetClientWidth() : Self->GetClientHeight();
  if (Row < 0) {
    // The band before row 0 lies outside the client area on a growing-from-origin site, and just
    // before the far-edge stack on the others.
    Start = GrowsFromOrigin() ? -Margin : S - RowsSize() - Margin;
    End = Start + Margin;
  } else if (Row < GetRowCount()) {
    const TRect R = GetRowRect(Row);
    Start = IsVertical() ? R.Left : R.Top;
    End = IsVertical() ? R.Right : R.Bottom;
  } else {
    Start = GrowsFromOrigin() ? RowsSize() : S;
    End = Start + Margin;
  }
  constexpr Integer kNewRowBand = 5;
  // With a margin of 23, M is (23 - 5) / 2 = 9; for a top-site row from 0 to 25, B is 9 and the
  // parts are [0,9), [9,14) and [14,25), while on a bottom site B is 25 - 9 - 5 = 11 and the parts
  // are [0,11), [11,16) and [16,25).
  const Integer M = (Margin - kNewRowBand) / 2;
  const Integer B = GrowsFromOrigin() ? Start + M : End - M - kNewRowBand;
  switch (Part) {
    case 0:
      End = B;
      break;
    case 1:
      Start = B;
      End = B + kNewRowBand;
      break;
    default:
      Start = B + kNewRowBand;
      break;
  }
}

// An empty site always answers row 0 as a new row; otherwise the client coordinate across the rows
// is tested against every part of every gap, starting from the band before row 0.
void TcbDockControl::RowAtPoint(TPoint ScreenPoint, Integer& Row, bool& NewRow) const {
  if (GetRowCount() == 0) {
    Row = 0;
    NewRow = true;
    return;
  }
  const TPoint P = const_cast<TcbDockControl*>(this)->ScreenToClient(ScreenPoint);
  const Integer C = IsVertical() ? P.X : P.Y;
  for (Integer r = -1; r < GetRowCount(); ++r)
    for (Integer Part = 0; Part < 3; ++Part) {
      Integer Start, End;
      GetRowGap(r, Part, Start, End);
      if (Start <= C && C < End) {
        // Part 0 keeps row r and part 2 means row r + 1 without a new row unless that is past the
        // end; part 1 always asks for a new row at r + 1; part 0 of the band before row 0 answers
        // row -1, which InsertBar clamps to 0.
        Row = Part == 0 ? r : r + 1;
        NewRow = Part == 1 || Row >= GetRowCount();
        return;
      }
    }
  // A point outside every band asks for a new row, before all rows when it is closer than their
  // total thickness, after them otherwise.
  NewRow = true;
  Row = C < RowsSize() ? 0 : GetRowCount();
}

// Finds the column a bar dropped at the point should take: the first column whose bar is docked at
// or past the point, or the column count to append; columns without a bar are skipped.
Integer TcbDockControl::ColAtPoint(Integer Row, TPoint ScreenPoint) const {
  TcbDockRow* R = GetRow(Row);
  if (R == nullptr || R->GetColCount() == 0) return 0;
  TPoint P = const_cast<TcbDockControl*>(this)->ScreenToClient(ScreenPoint);
  // While a bar is dragged, not placed, the drag offset is taken off so that the bar's leading
  // edge, not the cursor, is compared.
  if (Moving() && Bars()->GetDragControl() != nullptr && !Bars()->GetDragControl()->IsPlacing()) {
    const TPoint Offset = Bars()->GetDragControl()->GetDragOffset(DockingStyle());
    P.X -= Offset.X;
    P.Y -= Offset.Y;
  }
  for (Integer c = 0; c < R->GetColCount(); ++c) {
    TcbBarControl* Window = R->GetCol(c)->GetBarControl();
    TcbBar* Bar = Window != nullptr ? Window->GetBar() : nullptr;
    if (Bar == nullptr) continue;
    if (IsHorizontal() ? Bar->GetDockedLeft() >= P.X : Bar->GetDockedTop() >= P.Y) return c;
  }
  return R->GetColCount();
}

// Only the coordinate across the rows is written; the other one in ScreenPoint stays as passed in.
void TcbDockControl::GetRowMidPoint(Integer Row, bool OneOnRow, TPoint& ScreenPoint) const {
  OneOnRow = OneOnRow && Row < GetRowCount();
  Integer Start, End;
  if (OneOnRow) {
    // For a bar alone on its row the point is the middle of the new-row band just before Row.
    GetRowGap(Row - 1, 1, Start, End);
  } else {
    Integer Start0, End0, Start2, End2;
    GetRowGap(Row - 1, 2, Start2, End2);
    GetRowGap(Row, 0, Start0, End0);
    Start = Start2;
    End = End0;
    // When the part after the previous row is wider than the part of this row, the span becomes
    // twice part 0 centered on its start, so the midpoint lands on Start0; with part 0 from 0 to 9
    // the span is -9 to 9 and the midpoint is 0.
    if (End2 - Start2 > End0 - Start0) Start = Start0 - (End0 - Start0);
  }
  const TPoint Origin = const_cast<TcbDockControl*>(this)->ClientToScreen(TPoint{0, 0});
  const Integer Mid = (Start + End) / 2;
  if (IsVertical())
    ScreenPoint.X = Origin.X + Mid;
  else
    ScreenPoint.Y = Origin.Y + Mid;
}

// --- Inserting, removing, moving ------------------------------------------------------------

void TcbDockControl::InsertBar(TcbBarControl* Control, TPoint ScreenPoint, bool Apply) {
  // Does nothing without a manager, a window or bars.
  if (FBarManager == nullptr || Control == nullptr || Bars() == nullptr) return;
  TcbBar* Bar = Control->GetBar();
  const bool Placing = Control->IsPlacing();
  Integer Row = 0;
  bool NewRow = false;
  // A window being placed takes the row and alone-on-row setting stored on its bar instead of the
  // row under the point.
  if (Placing) {
    Row = Bar != nullptr ? Bar->GetRow() : 0;
    NewRow = Bar != nullptr && Bar->GetOneOnRow();
  } else {
    RowAtPoint(ScreenPoint, Row, NewRow);
  }
  if (Bar != nullptr && Bar->GetWholeRow()) NewRow = true;
  // A restore may ask for rows that do not exist yet; empty rows are added up to that index so
  // bars of later rows can land in their stored row.
  const bool Restoring = Placing && Bars()->GetRestoringLayout();
  if (Restoring && Row >= GetRowCount()) {
    // The row comes from a stored layout: no site needs more rows than
    // the manager has bars.
    Row = std::clamp<Integer>(Row, 0, std::max<Integer>(0, Bars()->GetCount() - 1));
    while (GetRowCount() <= Row) FRows.push_back(new TcbDockRow(this));
  } else {
    // Outside a restore the row is clamped into range: with 3 rows, row 7 becomes 2, or 3 when a
    // new row is wanted; with no rows and no new row it becomes -1 and then 0, which makes it a
    // new row below.
    if (Row > GetRowCount() - 1 + (NewRow ? 1 : 0)) Row = NewRow ? GetRowCount() : GetRowCount() - 1;
    if (Row < 0) Row = 0;
  }
  if (Row >= GetRowCount()) {
    NewRow = true;
  } else {
    // A row that already holds a whole-row bar of another window cannot share, so the window gets
    // a new row.
    TcbDockRow* Existing = FRows[size_t(Row)];
    for (Integer c = 0; c < Existing->GetColCount(); ++c) {
      TcbBarControl* Other = Existing->GetCol(c)->GetBarControl();
      if (Other != nullptr && Other != Control && Other->GetBar() != nullptr && Other->GetBar()->GetWholeRow())
        NewRow = true;
    }
  }
  TcbDockCol* Col;
  if (NewRow) {
    TcbDockRow* Target;
    // A restore puts bars of one stored row into that row.
    if (Restoring && Row < GetRowCount()) {
      Target = FRows[size_t(Row)];
    } else {
      Target = new TcbDockRow(this);
      // The new row is inserted at the clamped index, so it is placed before the row that had that
      // index.
      FRows.insert(FRows.begin() + std::min<Integer>(Row, GetRowCount()), Target);
    }
    Col = Target->AddCol(Control);
  } else {
    Col = FRows[size_t(Row)]->AddCol(Control, ColAtPoint(Row, ScreenPoint));
  }
  TPoint P = ScreenPoint;
  // For a drop, the cursor point is moved back by the global drag offset while moving and by the
  // window's own grab offset, so the window's corner, not the cursor, becomes its wanted place.
  if (!Placing) {
    if (Moving()) {
      P.X -= Bars()->GetDragOffset().X;
      P.Y -= Bars()->GetDragOffset().Y;
    }
    const TPoint Grab = Control->GetDragOffset(Control->GetDockingStyle());
    P.X -= Grab.X;
    P.Y -= Grab.Y;
  }
  P = ScreenToClient(P);
  // The position along the row is kept at or past 0, so a bar dropped before the origin starts the
  // row.
  if (IsHorizontal())
    P.X = std::max<Integer>(0, P.X);
  else
    P.Y = std::max<Integer>(0, P.Y);
  Col->SetPos(P);
  // Without Apply the column is stored but no layout runs, and the laid-out mark is cleared so the
  // next Relayout starts from row 0.
  if (!Apply) {
    FRowsLaidOut = false;
    return;
  }
  // A window being dragged is not moved here, since the drag moves it.
  if (!Control->GetMoving()) Control->SetBounds(P.X, P.Y, Control->GetWidth(), Control->GetHeight());
  // The rows before the window's keep their places.
  Relayout(std::max<Integer>(RowOf(Control), 0));
  // After layout the column takes the place the window really got, so later layouts start from it;
  // a restore keeps the stored place instead.
  if (!Bars()->GetRestoringLayout()) Col->SetPos(TPoint{Control->GetLeft(), Control->GetTop()});
}

// Matches by the column when one is given, otherwise by the window; only the first match is
// removed.
void TcbDockControl::RemoveBar(TcbBarControl* Control, TcbDockCol* Col, bool Apply) {
  for (TcbDockRow* Row : FRows)
    for (Integer i = 0; i < Row->GetColCount(); ++i) {
      TcbDockCol* C = Row->GetCol(i);
      if ((Col != nullptr && C == Col) || (Col == nullptr && C->GetBarControl() == Control)) {
        DeleteCol(C, Apply);
        return;
      }
    }
}

void TcbDockControl::DeleteCol(TcbDockCol* Col, bool Apply) {
  TcbDockRow* Row = Col->GetDockRow();
  auto It = std::find(FRows.begin(), FRows.end(), Row);
  // The row's index is taken before the row can be erased; if the row is not in the list, layout
  // restarts from row 0.
  const Integer Index = It != FRows.end() ? Integer(It - FRows.begin()) : 0;
  Row->DeleteCol(Col);
  // An emptied row is deleted, so the index now names the row that followed it, and that is where
  // the relayout starts.
  if (Row->GetColCount() == 0) {
    if (It != FRows.end()) FRows.erase(It);
    delete Row;
  }
  if (Apply)
    Relayout(Index);
  else
    FRowsLaidOut = false;
}

// Removes without layout, then the insert lays out once at the new place.
void TcbDockControl::MoveBar(TcbBarControl* Control, TPoint ScreenPoint) {
  RemoveBar(Control, nullptr, false);
  InsertBar(Control, ScreenPoint, true);
}

void TcbDockControl::SavePositions() {
  for (TcbDockRow* Row : FRows)
    for (Integer i = 0; i < Row->GetColCount(); ++i) Row->GetCol(i)->SavePosition();
}

// Walks from the end so erasing a row does not skip the one after it; rows are removed, so the
// layout mark is cleared.
void TcbDockControl::RemoveEmptyRows() {
  FRowsLaidOut = false;
  for (size_t r = FRows.size(); r-- > 0;)
    if (FRows[r]->GetColCount() == 0) {
      delete FRows[r];
      FRows.erase(FRows.begin() + Integer(r));
    }
}

// --- Layout --------------------------------------------------------------------------------

Integer TcbDockControl::SizeForLength(TcbBarControl* Window, Integer Length) const {
  // Turns a length along the row into the thickness across it: border sizes along come off first,
  // and a truncated window of a standard-style manager loses 11 more before the window measures
  // itself.
  TcbBar* Bar = Window->GetBar();
  const TcbBarDockingStyle Style = DockingStyle();
  Length -= IsHorizontal() ? Bar->BorderSizeX(Style) : Bar->BorderSizeY(Style);
  if (FBarManager->GetStyle() == bmsStandard && Window->GetTruncated()) Length -= 11;
  const TPoint Size = IsHorizontal() ? Window->GetSizeForWidth(Style, Length) : Window->GetSizeForHeight(Style, Length);
  return IsHorizontal() ? Size.Y : Size.X;
}

// Lays out rows from FromRow to the end; rows before FromRow keep their windows, and only their
// thicknesses are summed to find where FromRow starts.
void TcbDockControl::LayoutRows(Integer FromRow) {
  FromRow = std::clamp<Integer>(FromRow, 0, GetRowCount());
  // Rows before FromRow can be trusted only if the previous layout left them laid out; this is
  // read before the mark is cleared.
  const bool KeepsEarlier = FromRow == 0 || FRowsLaidOut;
  FRowsLaidOut = false;
  // Any early return leaves the mark cleared, so the next Relayout starts from row 0.
  if (FRows.empty() || FBarManager == nullptr || OwnerFormDestroying() || Bars() == nullptr ||
      Bars()->GetRestoringLayout() || !HandleAllocated())
    return;
  // Outside design time the site is raised above its siblings first.
  if (!GetComponentState().Contains(csDesigning))
    SetWindowPos(GetWindowHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  DisableAlign();
  const TcbBarDockingStyle Style = DockingStyle();
  const bool Horizontal = IsHorizontal();
  const Integer L = Horizontal ? GetClientWidth() : GetClientHeight();
  TcbBarControl* Dragged = Moving() ? Bars()->GetDragControl() : nullptr;
  // Rows stand one after the other from the origin, each where the rows
  // before it end (while a bar moves, those of right and bottom sites stand
  // at the far edge instead).
  const bool FromFarEdge = Moving() && !GrowsFromOrigin();
  Integer Start = 0;
  for (Integer r = 0; r < FromRow; ++r) Start += RowThickness(r);
  bool AllLaidOut = true;
  for (Integer r = FromRow; r < GetRowCount(); ++r) {
    TcbDockRow* Row = FRows[size_t(r)];
    const Integer n = Row->GetColCount();
    // The thickness of the previous row is read after its windows got their new bounds, so each
    // row starts where the one laid out before it now ends.
    if (r > FromRow) Start += RowThickness(r - 1);
    if (n == 0) continue;
    std::vector<TcbBarControl*> W(size_t(n), nullptr);
    std::vector<Integer> Pos(size_t(n), 0), Len(size_t(n), 0), Thick(size_t(n), 0);
    std::vector<Integer> SumMin(size_t(n) + 1, 0), SumMax(size_t(n) + 1, 0);
    bool Missing = false;
    for (Integer c = 0; c < n; ++c) {
      TcbBarControl* Window = Row->GetCol(c)->GetBarControl();
      W[size_t(c)] = Window;
      // A row with a window that has no bar or no handle is left as it is, and the whole layout
      // then does not count as complete.
      if (Window == nullptr || Window->GetBar() == nullptr || !Window->HandleAllocated()) {
        Missing = true;
        AllLaidOut = false;
        continue;
      }
      TcbBar* Bar = Window->GetBar();
      // Truncation and the shown recent count are reset before measuring, so each layout measures
      // the windows from scratch.
      Window->SetTruncated(false);
      Window->GetItemLinks()->SetShownRecentCount(-1);
      const Integer BorderAlong = Horizontal ? Bar->BorderSizeX(Style) : Bar->BorderSizeY(Style);
      Integer MinLen = (Horizontal ? Window->GetMinWidth(Style) : Window->GetMinHeight(Style)) + BorderAlong;
      const Integer MaxLen = (Horizontal ? Window->GetMaxWidth(Style) : Window->GetMaxHeight(Style)) + BorderAlong;
      // Room for the mark it will need when shortened.
      if (!Window->MarkExists() && MinLen != MaxLen) MinLen += 11;
      Window->SetMinLen(MinLen);
      Window->SetMaxLen(MaxLen);
    }
    // SumMin and SumMax hold prefix sums: SumMin[c] is the least length the columns before c need,
    // SumMax[c] the length they take at full size.
    if (Missing) continue;
    Integer Total = 0;
    for (Integer c = 0; c < n; ++c) {
      SumMin[size_t(c) + 1] = SumMin[size_t(c)] + W[size_t(c)]->GetMinLen();
      SumMax[size_t(c) + 1] = SumMax[size_t(c)] + W[size_t(c)]->GetMaxLen();
      Total += W[size_t(c)]->GetMaxLen();
    }
    Integer Top = Start;
    // While a bar moves on a right or bottom site, the row takes the position GetRowRect gives at
    // the far edge instead of the running start.
    if (FromFarEdge) {
      const TRect RowRect = GetRowRect(r);
      Top = Horizontal ? RowRect.Top : RowRect.Left;
    }
    Integer RowThick = 0;
    auto Along = [&](Integer c) {
      const TPoint P = Row->GetCol(c)->GetPos();
      return Horizontal ? P.X : P.Y;
    };
    auto BorderAcross = [&](TcbBarControl* Window) {
      return Horizontal ? Window->GetBar()->BorderSizeY(Style) : Window->GetBar()->BorderSizeX(Style);
    };
    // The one-line thickness of a window at its full length.
    auto FullThick = [&](TcbBarControl* Window) {
      if (Window->Wraps()) return SizeForLength(Window, Window->GetMaxLen());
      return Horizontal ? Window->GetMaxHeight(Style) : Window->GetMaxWidth(Style);
    };
    TcbBarControl* First = W[0];
    // A whole-row bar takes the entire length, or its least length when the site is shorter, and
    // is truncated when that is below its full length and it does not wrap.
    if (First->GetBar()->GetWholeRow()) {
      Pos[0] = 0;
      Len[0] = std::max(L, First->GetMinLen());
      First->SetTruncated(!First->Wraps() && Len[0] < First->GetMaxLen());
      Thick[0] = SizeForLength(First, Len[0]) + BorderAcross(First);
      RowThick = Thick[0];
    } else if (L < Total) {
      // Too short: from the end, each window keeps its wanted place while
      // the ones before it fit at their least length.
      Integer Remaining = L;
      for (Integer c = n - 1; c >= 0; --c) {
        TcbBarControl* Window = W[size_t(c)];
        // The wanted place is kept between what the earlier columns need at least and at most;
        // with L 100, two windows of least 30 and full 70, and column 1 wanting 50, it gets place
        // 50 and length 50, truncated, and column 0 gets place 0 and length 50.
        Integer Want = std::max(SumMin[size_t(c)], std::min(Along(c), SumMax[size_t(c)]));
        if (c > 0 && W[size_t(c) - 1] == Dragged && Dragged != nullptr) {
          // A window behind the dragged one follows it without a gap.
          const Integer End = std::max(Along(c - 1), SumMin[size_t(c) - 1]) + Dragged->GetMaxLen();
          if (End < Want) {
            TPoint P = Row->GetCol(c)->GetPos();
            (Horizontal ? P.X : P.Y) = End;
            Row->GetCol(c)->SetPos(P);
            Want = End;
          }
        }
        // The room left from the wanted place to the end decides whether the window fits at full
        // length or must be shortened, never below its least length.
        const Integer Avail = Remaining - Want;
        if (Avail < Window->GetMaxLen()) {
          Window->SetTruncated(!Window->Wraps() && Window->GetMinLen() != Window->GetMaxLen());
          Len[size_t(c)] = std::max(Window->GetMinLen(), Avail);
          Thick[size_t(c)] = SizeForLength(Window, Len[size_t(c)]);
        } else {
          Len[size_t(c)] = Window->GetMaxLen();
          Thick[size_t(c)] = FullThick(Window);
        }
        // The first column takes everything left, so the row has no gap at its start.
        if (c == 0) Len[0] = std::max(Len[0], Remaining);
        Pos[size_t(c)] = std::max(SumMin[size_t(c)], std::min(Remaining - Len[size_t(c)], SumMax[size_t(c)]));
        Thick[size_t(c)] += BorderAcross(Window);
        RowThick = std::max(RowThick, Thick[size_t(c)]);
        Remaining -= Len[size_t(c)];
      }
    } else {
      // Long enough: wanted places, pushed back from the end.
      Integer Limit = L;
      // Each window keeps its full length and wanted place unless it would pass the limit set by
      // the window after it; with L 200, full lengths 70 and 50 and wanted places 100 and 170,
      // column 1 moves to 150 and column 0 to 80.
      for (Integer c = n - 1; c >= 0; --c) {
        TcbBarControl* Window = W[size_t(c)];
        Len[size_t(c)] = Window->GetMaxLen();
        Thick[size_t(c)] = FullThick(Window) + BorderAcross(Window);
        const Integer Want = Along(c);
        Pos[size_t(c)] = Want + Len[size_t(c)] > Limit ? Limit - Len[size_t(c)] : Want;
        // A place is never before the full lengths of the windows ahead of it, even if that pushes
        // it over the next one's limit.
        Pos[size_t(c)] = std::max(Pos[size_t(c)], SumMax[size_t(c)]);
        Limit = Pos[size_t(c)];
        RowThick = std::max(RowThick, Thick[size_t(c)]);
      }
    }
    for (Integer c = 0; c < n; ++c) {
      // A window that uses the rest space is moved to the end of the one before it and stretched
      // to the start of the next, or to the row end, but not below its least length.
      if (!W[size_t(c)]->GetBar()->GetUseRestSpace()) continue;
      Pos[size_t(c)] = c == 0 ? 0 : Pos[size_t(c) - 1] + Len[size_t(c) - 1];
      const Integer Next = c == n - 1 ? L : Pos[size_t(c) + 1];
      Len[size_t(c)] = std::max(Next - Pos[size_t(c)], W[size_t(c)]->GetMinLen());
    }
    for (Integer c = 0; c < n; ++c) {
      TcbBarControl* Window = W[size_t(c)];
      // A truncated last window is stretched to the row end.
      if (c == n - 1 && Window->GetTruncated())
        Len[size_t(c)] = std::max(L - Pos[size_t(c)], Window->GetMinLen());
      // Lays the window's lines out for its length.
      SizeForLength(Window, Len[size_t(c)]);
      const TRect Bounds = Horizontal ? TRect{Pos[size_t(c)], Top, Pos[size_t(c)] + Len[size_t(c)], Top + RowThick}
                                      : TRect{Top, Pos[size_t(c)], Top + RowThick, Pos[size_t(c)] + Len[size_t(c)]};
      // Bounds are set only when they differ, which keeps unchanged windows from starting another
      // align pass.
      if (Window->GetLeft() != Bounds.Left || Window->GetTop() != Bounds.Top ||
          Window->GetWidth() != Bounds.Width() || Window->GetHeight() != Bounds.Height())
        Window->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height());
      Window->CalcItemRects();
      Window->Invalidate();
    }
  }
  EnableAlign();
  Invalidate();
  // The rows count as laid out only if every row was complete, the earlier rows were valid, and,
  // for a partial layout, the length and side match those of the last one.
  FRowsLaidOut = AllLaidOut && KeepsEarlier && (FromRow == 0 || (FLaidLength == L && FLaidStyle == Style));
  FLaidLength = L;
  FLaidStyle = Style;
}

// Resizes the site across its rows to the needed size; right and bottom sites keep their far edge,
// so a right site at left 500 and 30 wide that needs 60 moves to left 470.
void TcbDockControl::UpdateSize() {
  const Integer Needed = GetNeededSize();
  const Integer Old = IsHorizontal() ? GetHeight() : GetWidth();
  if (Needed == Old) return;
  TWinControl* Parent = GetParent();
  // The parent's alignment is held off while resizing and restored even when setting the bounds
  // throws.
  if (Parent != nullptr) Parent->DisableAlign();
  try {
    switch (DockingStyle()) {
      case dsRight:
        SetBounds(GetLeft() + GetWidth() - Needed, GetTop(), Needed, GetHeight());
        break;
      case dsBottom:
        SetBounds(GetLeft(), GetTop() + GetHeight() - Needed, GetWidth(), Needed);
        break;
      case dsLeft:
        SetWidth(Needed);
        break;
      default:
        SetHeight(Needed);
        break;
    }
  } catch (...) {
    if (Parent != nullptr) Parent->EnableAlign();
    throw;
  }
  if (Parent != nullptr) Parent->EnableAlign();
  // Menus opened from the bars would stand in the wrong place now.
  TCustomcbBarControl* Head = ActiveBarControl();
  // Open menus of the active bar are hidden unless its top control is the quick control or the
  // head window holds the mouse capture.
  if (Head != nullptr && static_cast<TCustomcbBarControl*>(QuickControl()) != GetTopBarControl(Head) &&
      !(Head->HandleAllocated() && GetCapture() == Head->GetWindowHandle()))
    Head->HideAll();
}

void TcbDockControl::UpdateDock() { Relayout(0); }

void TcbDockControl::UpdateDockFor(TcbBarControl* Window) {
  // Finds the window's row to lay out from there; -1 means the window is not docked here.
  const Integer Row = RowOf(Window);
  // A window in no row moves no row.
  if (Row < 0 && FRowsLaidOut) return;
  Relayout(std::max<Integer>(Row, 0));
}

// Returns the index of the first row holding the window, or -1.
Integer TcbDockControl::RowOf(TcbBarControl* Window) const {
  for (Integer r = 0; r < GetRowCount(); ++r)
    for (Integer c = 0; c < FRows[size_t(r)]->GetColCount(); ++c)
      if (FRows[size_t(r)]->GetCol(c)->GetBarControl() == Window) return r;
  return -1;
}

// Runs LayoutRows and UpdateSize once at a time: FUpdating makes calls that arrive during a
// layout, such as from AlignControls after SetBounds, return at once.
void TcbDockControl::Relayout(Integer FromRow) {
  if (FBarManager == nullptr || OwnerFormDestroying() || FBarManager->GetLockUpdate() || FUpdating) {
    // A layout left out, unless another is running now: it will be done
    // whole.
    if (!FUpdating) FRowsLaidOut = false;
    return;
  }
  // Only rows laid out for the site as it stands may be kept.
  const Integer L = IsHorizontal() ? GetClientWidth() : GetClientHeight();
  // A partial layout is allowed only when the rows are laid out for the same length and side and
  // no bar is moving; otherwise it starts at row 0.
  if (!FRowsLaidOut || L != FLaidLength || DockingStyle() != FLaidStyle || Moving()) FromRow = 0;
  FUpdating = true;
  try {
    LayoutRows(FromRow);
    UpdateSize();
  } catch (...) {
    FUpdating = false;
    FRowsLaidOut = false;
    throw;
  }
  FUpdating = false;
}

// Makes the window recompute its frame, so a change of sunken border takes effect, then updates
// each docked window's frame and lays out from row 0.
void TcbDockControl::UpdateBorder() {
  if (HandleAllocated())
    SetWindowPos(GetWindowHandle(), nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (TcbDockRow* Row : FRows)
    for (Integer c = 0; c < Row->GetColCount(); ++c)
      if (TcbBarControl* Window = Row->GetCol(c)->GetBarControl()) Window->UpdateFrame();
  UpdateDock();
}

Integer TcbDockControl::GetNeededSize() const {
  const Integer Size = RowsSize();
  // A sunken border adds 2, one pixel on each side as WM_NCCALCSIZE takes off; an empty site stays
  // at 0.
  return Size > 0 && GetSunkenBorder() ? Size + 2 : Size;
}

// The area where a dragged bar may dock: the window rectangle grown by the margin at both ends,
// and across as well for top and bottom sites.
TRect TcbDockControl::GetDockZone() const {
  if (!HandleAllocated()) return TRect();
  TRect R;
  GetWindowRect(GetWindowHandle(), &R);
  const Integer Margin = Bars() != nullptr ? Bars()->GetDockZoneMargin() : 23;
  R.Left -= Margin;
  R.Right += Margin;
  if (IsHorizontal()) {
    R.Top -= Margin;
    R.Bottom += Margin;
  }
  return R;
}

// --- Platform overrides ------------------------------------------------------------------

void TcbDockControl::CreateParams(TCreateParams& Params) {
  // The style is replaced, not added to, so the site has no border style of its own; the sunken
  // border comes from the non-client handling.
  TCustomControl::CreateParams(Params);
  Params.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  Params.ExStyle = 0;
  // Without CS_DBLCLKS the window would not receive WM_LBUTTONDBLCLK, which WndProc uses to start
  // customizing.
  Params.WindowClass.style = CS_DBLCLKS;
}

// The base alignment is never called: the rows place the windows, and nothing is laid out while
// the manager loads.
void TcbDockControl::AlignControls(TControl* AControl, TRect& Rect) {
  // The rows place the windows, not the platform's alignment.
  if (FBarManager != nullptr && FBarManager->IsLoading()) return;
  // A window's own change (its bounds, its showing) moves its row and the
  // rows after it.
  if (auto* Window = dynamic_cast<TcbBarControl*>(AControl))
    UpdateDockFor(Window);
  else
    UpdateDock();
}

void TcbDockControl::WndProc(TMessage& Message) {
  // A double-click on the bare site starts customizing when the manager allows it; the message
  // goes no further.
  if (Message.Msg == WM_LBUTTONDBLCLK && FBarManager != nullptr && FBarManager->GetCanCustomize()) {
    FBarManager->SetCustomizing(true);
    return;
  }
  TCustomControl::WndProc(Message);
}

void TcbDockControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // The background is filled with the site's own color, and a result of 1 tells the system it
    // was erased.
    case WM_ERASEBKGND: {
      HBRUSH Brush = CreateSolidBrush(ColorToRGB(GetColor()));
      const TRect R = GetClientRect();
      FillRect(reinterpret_cast<HDC>(Message.WParam), &R, Brush);
      DeleteObject(Brush);
      Message.Result = 1;
      return;
    }
    // Clicking the site does not activate it; outside design time the owner form is raised in the
    // z-order instead, also without activation.
    case WM_MOUSEACTIVATE: {
      TCustomControl::Dispatch(Message);
      if (GetComponentState().Contains(csDesigning)) return;
      Message.Result = MA_NOACTIVATE;
      TCustomForm* Form = FBarManager != nullptr ? FBarManager->GetOwnerForm() : nullptr;
      if (Form != nullptr && Form->HandleAllocated())
        SetWindowPos(Form->GetWindowHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      return;
    }
    case WM_NCCALCSIZE:
      TCustomControl::Dispatch(Message);
      if (GetSunkenBorder() && Message.LParam != 0) {
        // With WParam set, LParam points to NCCALCSIZE_PARAMS and the client rectangle is its
        // first entry; otherwise it is a plain rectangle.
        RECT* R = Message.WParam != 0 ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0]
                                      : reinterpret_cast<RECT*>(Message.LParam);
        R->Left += 1;
        R->Top += 1;
        R->Right -= 1;
        R->Bottom -= 1;
      }
      return;
    case WM_NCPAINT:
      TCustomControl::Dispatch(Message);
      if (GetSunkenBorder() && HandleAllocated()) {
        TRect R;
        GetWindowRect(GetWindowHandle(), &R);
        // The edge is drawn in window coordinates, so the rectangle is moved to start at 0,0.
        R = TRect{0, 0, R.Width(), R.Height()};
        HDC DC = GetWindowDC(GetWindowHandle());
        DrawEdge(DC, &R, BDR_SUNKENOUTER, BF_RECT);
        ReleaseDC(GetWindowHandle(), DC);
      }
      return;
    case WM_RBUTTONDOWN:
      TCustomControl::Dispatch(Message);
      if (FBarManager != nullptr && !FBarManager->IsCustomizing())
        ShowToolbarsPopup(FBarManager, ClientToScreen(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)}));
      return;
    case WM_WINDOWPOSCHANGED: {
      TCustomControl::Dispatch(Message);
      const auto* Pos = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
      if (Pos == nullptr || DockingStyle() != dsBottom || !IsSideDock() || FBarManager == nullptr) return;
      // Only a bottom side site that really moved or resized has its borderless windows
      // recalculate their frames.
      if ((Pos->flags & SWP_NOMOVE) != 0 && (Pos->flags & SWP_NOSIZE) != 0) return;
      // A size grip of a borderless bottom bar comes and goes with the
      // form's corner.
      const bool Saved = FBarManager->GetLockUpdate();
      // Updates are locked while the frames change, and the previous lock state is restored, not
      // cleared, so an outer lock stays in force.
      FBarManager->SetLockUpdate(true);
      for (TcbDockRow* Row : FRows)
        for (Integer c = 0; c < Row->GetColCount(); ++c) {
          TcbBarControl* Window = Row->GetCol(c)->GetBarControl();
          if (Window != nullptr && Window->GetBar() != nullptr && Window->GetBar()->GetBorderStyle() == bbsNone)
            Window->FrameChanged();
        }
      FBarManager->SetLockUpdate(Saved);
      return;
    }
    case WM_DESTROY:
      // The windows of the bars go with the site; they wait here to be
      // shown again when it is made anew.
      if (FBarManager != nullptr) FBarManager->MakePendingVisibleBars();
      TCustomControl::Dispatch(Message);
      return;
    case CM_SYSCOLORCHANGE:
      TCustomControl::Dispatch(Message);
      // Only a left side site forwards the color change, and only when IsWin9x holds.
      if (IsWin9x && FSideStyle == dsLeft && FBarManager != nullptr)
        FBarManager->FormMessage(WM_SYSCOLORCHANGE, 0, 0);
      return;
    default:
      TCustomControl::Dispatch(Message);
  }
}

void TcbDockControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  // The manager is only a component here: its lists are gone already.
  if (Operation == opRemove && AComponent == static_cast<TComponent*>(FBarManager)) FBarManager = nullptr;
}

// --- TcbBarDockControl ----------------------------------------------------------------------

TcbBarDockControl::TcbBarDockControl(TComponent* AOwner) : TcbDockControl(AOwner) { SetDockAlign(dalTop); }

// Maps the current align to the placed site's side; any other align reads as dalNone.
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
  // Value indexes both tables directly; dalNone gives alNone in align and dsTop for the windows.
  static constexpr TAlign kAligns[] = {alNone, alTop, alBottom, alLeft, alRight};
  static constexpr TcbBarDockingStyle kStyles[] = {dsTop, dsTop, dsBottom, dsLeft, dsRight};
  // Without a manager only the align changes, since there are no docked windows to tell.
  if (FBarManager == nullptr) {
    SetAlign(kAligns[Value]);
    return;
  }
  // The docked windows take the new side under the lock, then recalculate
  // once.
  const bool Saved = FBarManager->GetLockUpdate();
  FBarManager->SetLockUpdate(true);
  try {
    for (TcbDockRow* Row : FRows)
      for (Integer c = 0; c < Row->GetColCount(); ++c)
        if (TcbBarControl* Window = Row->GetCol(c)->GetBarControl()) Window->SetDockingStyle(kStyles[Value]);
    SetAlign(kAligns[Value]);
  } catch (...) {
    FBarManager->SetLockUpdate(Saved);
    throw;
  }
  FBarManager->SetLockUpdate(Saved);
  for (TcbDockRow* Row : FRows)
    for (Integer c = 0; c < Row->GetColCount(); ++c)
      if (TcbBarControl* Window = Row->GetCol(c)->GetBarControl()) Window->RecalcBar();
  if (GetParent() != nullptr) GetParent()->Invalidate();
}

void TcbBarDockControl::SetColor(TColor Value) {
  TcbDockControl::SetColor(Value);
  // A color set outside loading or a restore marks the site as using its own color, so the
  // manager's color no longer replaces it.
  if (!IsRestoring()) FUseOwnColor = true;
}

void TcbBarDockControl::SetParentColor(bool Value) {
  TcbDockControl::SetParentColor(Value);
  if (!IsRestoring()) FUseOwnColor = true;
}

void TcbBarDockControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CREATE: {
      TcbDockControl::Dispatch(Message);
      // Shows again the bars that waited when this site's old window was destroyed, taking only
      // those docked here with a docking style.
      std::vector<TcbBar*>* Pending = FBarManager != nullptr ? FBarManager->GetPendingVisibleBars() : nullptr;
      if (Pending == nullptr) return;
      // The bars whose windows went with this site's old window come back,
      // from the end of the list.
      for (size_t i = Pending->size(); i-- > 0;) {
        // Showing a bar may change the list, so an index past its end is skipped instead of read.
        if (i >= Pending->size()) continue;
        TcbBar* Bar = (*Pending)[i];
        if (Bar->GetDockedDockControl() != this || Bar->GetDockingStyle() == dsNone) continue;
        Pending->erase(Pending->begin() + Integer(i));
        // Hiding and then showing the bar makes it show again on the new window.
        Bar->SetVisible(false);
        Bar->SetVisible(true);
      }
      return;
    }
    case WM_SIZE:
      TcbDockControl::Dispatch(Message);
      // An empty site outside loading or a restore is held at DesignMinSize across, and a size
      // other than that is set back.
      if (!IsRestoring() && GetRowCount() == 0) {
        if (IsHorizontal() && GetClientHeight() != DesignMinSize())
          SetClientHeight(DesignMinSize());
        else if (IsVertical() && GetClientWidth() != DesignMinSize())
          SetClientWidth(DesignMinSize());
      }
      return;
    default:
      TcbDockControl::Dispatch(Message);
  }
}

void TcbBarDockControl::SetUseOwnColor(bool Value) {
  // Turning own color off applies the manager's color again at once.
  FUseOwnColor = Value;
  if (!Value) UpdateColor();
}

void TcbBarDockControl::SetUseOwnSunkenBorder(bool Value) {
  if (FUseOwnSunkenBorder == Value) return;
  const bool Before = GetSunkenBorder();
  // Switching to an own border keeps the border as it was; switching back redraws only if the
  // manager's setting differs.
  if (Value) FSunkenBorder = Before;
  FUseOwnSunkenBorder = Value;
  if (!Value && GetSunkenBorder() != Before) UpdateBorder();
}

void TcbBarDockControl::SetSunkenBorder(bool Value) {
  // Setting the border always makes it the site's own.
  FSunkenBorder = Value;
  FUseOwnSunkenBorder = true;
  UpdateBorder();
}

Integer TcbBarDockControl::DesignMinSize() const {
  // During design an empty site keeps 3 across unless zero size is allowed; otherwise it gives 0.
  return GetComponentState().Contains(csDesigning) && !FAllowZeroSizeInDesignTime ? 3 : 0;
}

bool TcbBarDockControl::IsRestoring() const {
  // Restoring covers both component loading and a layout restore by the bars.
  return GetComponentState().Contains(csLoading) || (Bars() != nullptr && Bars()->GetRestoringLayout());
}

void TcbBarDockControl::BarManagerChanged() {
  // Skipped while the site is destroyed, so a detaching manager does not recolor or redraw it.
  if (FDestroyingSite) return;
  UpdateColor();
  UpdateBorder();
}

bool TcbBarDockControl::CanDockBar(TcbBar* Bar) const {
  if (!TcbDockControl::CanDockBar(Bar)) return false;
  // A site inside the bar's own window cannot take it.
  TcbBarControl* Window = Bar != nullptr ? Bar->GetControl() : nullptr;
  // Walks the site's parents; if one of them is the bar's own window, the bar cannot dock here.
  for (TWinControl* P = GetParent(); P != nullptr && Window != nullptr; P = P->GetParent())
    if (P == Window) return false;
  return true;
}

void TcbBarDockControl::UpdateColor() {
  // The manager's color applies only while the site does not use its own.
  if (!FUseOwnColor) TcbDockControl::UpdateColor();
}

Integer TcbBarDockControl::RowsSize() const {
  // While restoring, the site reports its current thickness, so UpdateSize leaves its size as
  // loaded.
  if (IsRestoring()) return IsHorizontal() ? const_cast<TcbBarDockControl*>(this)->GetClientHeight()
                                           : const_cast<TcbBarDockControl*>(this)->GetClientWidth();
  const Integer Size = TcbDockControl::RowsSize();
  // An empty site asks for its design minimum instead of 0.
  return Size == 0 ? DesignMinSize() : Size;
}

bool TcbBarDockControl::GetSunkenBorder() const {
  // An own border setting wins over the manager's.
  return FUseOwnSunkenBorder ? FSunkenBorder : TcbDockControl::GetSunkenBorder();
}

}  // namespace toolbars
