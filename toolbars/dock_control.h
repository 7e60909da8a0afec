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
  void InsertBar(TcbBarControl* Control, TPoint ScreenPoint, bool Apply);
  void RemoveBar(TcbBarControl* Control, TcbDockCol* Col, bool Apply);
  void MoveBar(TcbBarControl* Control, TPoint ScreenPoint);
  void SavePositions();
  // Lays out the rows and sizes the site (nothing while the manager's
  // update lock is set).
  void UpdateDock();
  void UpdateBorder();
  Integer GetNeededSize() const;
  TRect GetDockZone() const;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void ClearRows();

  bool FAllowDocking = true;
  TcbBarManager* FBarManager = nullptr;
  TcbBarDockingStyle FSideStyle = dsNone;
  std::vector<TcbDockRow*> FRows;
  bool FDestroyingSite = false;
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
  Integer DesignMinSize() const;
  bool IsRestoring() const;

  void BarManagerChanged() override;
  bool CanDockBar(TcbBar* Bar) const override;
  void UpdateColor() override;
  Integer RowsSize() const override;
  bool GetSunkenBorder() const override;

 private:
  bool FAllowZeroSizeInDesignTime = false;
  bool FSunkenBorder = false;
  bool FUseOwnColor = false;
  bool FUseOwnSunkenBorder = false;
};

}  // namespace toolbars
