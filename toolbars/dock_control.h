// Dock sites: TcbDockControl, a child window of a form holding docked
// toolbar windows in rows (TcbDockRow) of columns (TcbDockCol, one toolbar
// window each); every manager has four along the form's edges, and
// TcbBarDockControl is a site placed anywhere on a form.
//
// Implemented in dock_control.cpp.
#pragma once

#include <vector>

#include "platform/forms/controls.h"
#include "toolbars/bar_types.h"

namespace toolbars {

using plat::TComponent;
using plat::TOperation;

class TcbDockCol : public TObject {
  PLAT_DECLARE_CLASS(TcbDockCol, TObject)
  TcbDockCol(TcbDockRow* ARow, TcbBarControl* ABarControl);
  TcbBarControl* GetBarControl() const { return FBarControl; }
  TcbDockRow* GetDockRow() const { return FDockRow; }
  TPoint GetPos() const { return FPos; }
  void SetPos(TPoint Value) { FPos = Value; }
  void SavePosition();

 private:
  TcbDockRow* FDockRow;
  TcbBarControl* FBarControl;
  TPoint FPos;
};

class TcbDockRow : public TObject {
  PLAT_DECLARE_CLASS(TcbDockRow, TObject)
  explicit TcbDockRow(TcbDockControl* ADockControl);
  TcbDockRow(const TcbDockRow&) = delete;
  TcbDockRow& operator=(const TcbDockRow&) = delete;
  ~TcbDockRow() override;
  TcbDockControl* GetDockControl() const { return FDockControl; }
  Integer GetColCount() const { return static_cast<Integer>(FColList.size()); }
  TcbDockCol* GetCol(Integer Index) const;
  TcbDockCol* AddCol(TcbBarControl* BarControl, Integer Index = -1);
  void DeleteCol(TcbDockCol* Col);

 private:
  TcbDockControl* FDockControl;
  std::vector<TcbDockCol*> FColList;
};

class TcbDockControl : public plat::TCustomControl {
  PLAT_DECLARE_CLASS(TcbDockControl, plat::TCustomControl)
  // A placed site (or the base of one).
  explicit TcbDockControl(TComponent* AOwner);
  // A side site of Manager's form along the edge of Style.
  TcbDockControl(TComponent* AOwner, TcbBarDockingStyle Style, TcbBarManager* Manager);
  ~TcbDockControl() override;

  TcbBarManager* GetBarManager() const { return FBarManager; }
  void SetBarManager(TcbBarManager* Value);
  bool GetAllowDocking() const { return FAllowDocking; }
  void SetAllowDocking(bool Value) { FAllowDocking = Value; }
  bool IsSideDock() const { return FSideStyle != dsNone; }
  TcbBarDockingStyle DockingStyle() const;
  bool IsHorizontal() const;
  bool IsVertical() const;
  bool GrowsFromOrigin() const;
  TcbBars* Bars() const;

  virtual void BarManagerChanged() {}
  virtual bool CanDockBar(TcbBar* Bar) const { return FAllowDocking; }
  virtual void UpdateColor();
  virtual Integer RowsSize() const;
  virtual bool GetSunkenBorder() const;

  Integer GetRowCount() const { return static_cast<Integer>(FRows.size()); }
  TcbDockRow* GetRow(Integer Index) const;
  // Puts a window into a row: its bar's row while the program places it,
  // else the row and column at ScreenPoint; with Apply the rows are laid
  // out again.
  void InsertBar(TcbBarControl* Control, TPoint ScreenPoint, bool Apply);
  void RemoveBar(TcbBarControl* Control, TcbDockCol* Col, bool Apply);
  void DeleteCol(TcbDockCol* Col, bool Apply);
  void MoveBar(TcbBarControl* Control, TPoint ScreenPoint);
  void SavePositions();
  // Lays out the rows and sizes the site (nothing while the manager's
  // update lock is set).
  void UpdateDock();
  // The same after a change of Window alone (its contents, its bounds, its
  // coming or going): only its row and the rows after it are laid out, when
  // the others stand as the last layout left them; all rows otherwise.
  void UpdateDockFor(TcbBarControl* Window);
  void UpdateBorder();
  Integer GetNeededSize() const;
  TRect GetDockZone() const;
  // Drops the rows a layout restore left empty.
  void RemoveEmptyRows();

  // --- Row geometry (client coordinates across the rows) ----------------------------
  Integer RowThickness(Integer Row) const;
  TRect GetRowRect(Integer Row) const;
  // The band [Start, End) of Part 0 (joins Row), 1 (a new row after it) or
  // 2 (joins the next row) of Row; Row -1 is before the first row and
  // RowCount after the last.
  void GetRowGap(Integer Row, Integer Part, Integer& Start, Integer& End) const;
  void RowAtPoint(TPoint ScreenPoint, Integer& Row, bool& NewRow) const;
  Integer ColAtPoint(Integer Row, TPoint ScreenPoint) const;
  void GetRowMidPoint(Integer Row, bool OneOnRow, TPoint& ScreenPoint) const;
  // Lays out the rows from FromRow on; the rows before it keep their
  // places.
  void LayoutRows(Integer FromRow = 0);
  void UpdateSize();

  void Dispatch(plat::TMessage& Message) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateParams(plat::TCreateParams& Params) override;
  void AlignControls(plat::TControl* AControl, TRect& Rect) override;
  void WndProc(plat::TMessage& Message) override;
  void ClearRows();
  bool OwnerFormDestroying() const;
  bool Moving() const;
  // The client length of Window across the row for Length along it (its
  // border along the row taken off first).
  Integer SizeForLength(TcbBarControl* Window, Integer Length) const;
  // UpdateDock from FromRow on when the rows before it are laid out for the
  // site as it is, else from the first row.
  void Relayout(Integer FromRow);
  // The index of the row holding Window, -1 when none does.
  Integer RowOf(TcbBarControl* Window) const;

  bool FAllowDocking = true;
  TcbBarManager* FBarManager = nullptr;
  TcbBarDockingStyle FSideStyle = dsNone;
  std::vector<TcbDockRow*> FRows;
  bool FDestroyingSite = false;
  bool FUpdating = false;
  // Every row was laid out by the layouts since the rows last changed
  // without one, for this length along the rows and docking style.
  bool FRowsLaidOut = false;
  Integer FLaidLength = -1;
  TcbBarDockingStyle FLaidStyle = dsNone;
};

class TcbBarDockControl : public TcbDockControl {
  PLAT_DECLARE_CLASS(TcbBarDockControl, TcbDockControl)
  explicit TcbBarDockControl(TComponent* AOwner);

  TcbBarDockAlign GetDockAlign() const;
  void SetDockAlign(TcbBarDockAlign Value);
  bool GetAllowZeroSizeInDesignTime() const { return FAllowZeroSizeInDesignTime; }
  void SetAllowZeroSizeInDesignTime(bool Value) { FAllowZeroSizeInDesignTime = Value; }
  bool GetUseOwnColor() const { return FUseOwnColor; }
  void SetUseOwnColor(bool Value);
  bool GetUseOwnSunkenBorder() const { return FUseOwnSunkenBorder; }
  void SetUseOwnSunkenBorder(bool Value);
  void SetSunkenBorder(bool Value);
  // Setting the colour from code makes it the site's own (not while
  // restoring).
  void SetColor(plat::TColor Value);
  void SetParentColor(bool Value);
  Integer DesignMinSize() const;
  bool IsRestoring() const;

  void BarManagerChanged() override;
  bool CanDockBar(TcbBar* Bar) const override;
  void UpdateColor() override;
  Integer RowsSize() const override;
  bool GetSunkenBorder() const override;
  void Dispatch(plat::TMessage& Message) override;

 private:
  bool FAllowZeroSizeInDesignTime = false;
  bool FSunkenBorder = false;
  bool FUseOwnColor = false;
  bool FUseOwnSunkenBorder = false;
};

}  // namespace toolbars
