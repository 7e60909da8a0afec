// TcbBar, one toolbar of a manager (its caption and name, where it docks,
// its docked and floating geometry, its flags and the links of its
// commands; a toolbar window exists while it is visible), and TcbBars, the
// manager's collection of bars, which makes the four side dock sites of the
// form.
//
// Implemented in bar.cpp.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/graphics_fwd.h"
#include "platform/rtl/collections.h"
#include "platform/rtl/free_watch.h"
#include "toolbars/bar_types.h"

namespace toolbars {

class TcbBar : public plat::TCollectionItem {
  PLAT_DECLARE_CLASS(TcbBar, plat::TCollectionItem)
  explicit TcbBar(plat::TCollection* Collection);
  ~TcbBar() override;

  void Assign(plat::TPersistent* Source) override;

  TcbBarManager* GetBarManager() const;
  TcbBars* GetBars() const;
  // The bar's toolbar window, nil while hidden.
  TcbBarControl* GetControl() const;
  TcbBarItemLinks* GetItemLinks() const { return FItemLinks; }
  void SetItemLinks(TcbBarItemLinks* Value);
  TcbDockControl* RealDockControl() const;

  bool GetAllowClose() const { return FAllowClose; }
  void SetAllowClose(bool Value);
  bool GetAllowCustomizing() const { return FAllowCustomizing; }
  void SetAllowCustomizing(bool Value) { FAllowCustomizing = Value; }
  bool GetAllowQuickCustomizing() const { return FAllowQuickCustomizing; }
  void SetAllowQuickCustomizing(bool Value);
  bool GetAllowReset() const { return FAllowReset; }
  void SetAllowReset(bool Value) { FAllowReset = Value; }
  TcbBarBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TcbBarBorderStyle Value);
  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  TcbBarDockControl* GetDockControl() const { return FDockControl; }
  void SetDockControl(TcbBarDockControl* Value);
  TcbBarDockControl* GetDockedDockControl() const { return FDockedDockControl; }
  void SetDockedDockControl(TcbBarDockControl* Value);
  TcbBarDockingStyle GetDockedDockingStyle() const;
  void SetDockedDockingStyle(TcbBarDockingStyle Value);
  Integer GetDockedLeft() const { return FDockedLeft; }
  void SetDockedLeft(Integer Value);
  Integer GetDockedTop() const { return FDockedTop; }
  void SetDockedTop(Integer Value);
  TcbBarDockingStyle GetDockingStyle() const;
  void SetDockingStyle(TcbBarDockingStyle Value);
  Integer GetFloatLeft() const { return FFloatLeft; }
  void SetFloatLeft(Integer Value);
  Integer GetFloatTop() const { return FFloatTop; }
  void SetFloatTop(Integer Value);
  Integer GetFloatClientWidth() const { return FFloatClientWidth; }
  void SetFloatClientWidth(Integer Value);
  Integer GetFloatClientHeight() const { return FFloatClientHeight; }
  void SetFloatClientHeight(Integer Value);
  plat::TFont* GetFont() const { return FFont; }
  void SetFont(plat::TFont* Value);
  bool GetHidden() const { return FHidden; }
  void SetHidden(bool Value);
  bool GetIsMainMenu() const { return FIsMainMenu; }
  void SetIsMainMenu(bool Value);
  bool GetMultiLine() const { return FMultiLine; }
  void SetMultiLine(bool Value);
  const std::string& GetName() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  TcbBarDockingStyles GetNotDocking() const { return FNotDocking; }
  void SetNotDocking(TcbBarDockingStyles Value) { FNotDocking = Value; }
  bool GetOneOnRow() const { return FOneOnRow; }
  void SetOneOnRow(bool Value) { FOneOnRow = Value; }
  bool GetRotateWhenVertical() const { return FRotateWhenVertical; }
  void SetRotateWhenVertical(bool Value);
  Integer GetRow() const { return FRow; }
  void SetRow(Integer Value) { FRow = Value < 0 ? 0 : Value; }
  bool GetShowMark() const { return FShowMark; }
  void SetShowMark(bool Value);
  bool GetSizeGrip() const { return FSizeGrip; }
  void SetSizeGrip(bool Value);
  bool GetUseOwnFont() const { return FUseOwnFont; }
  void SetUseOwnFont(bool Value);
  bool GetUseRecentItems() const { return FUseRecentItems; }
  void SetUseRecentItems(bool Value);
  bool GetUseRestSpace() const { return FUseRestSpace; }
  void SetUseRestSpace(bool Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  bool GetWholeRow() const { return FWholeRow; }
  void SetWholeRow(bool Value);

  // Pending values read while the manager loads; its Loaded applies them.
  TcbBarDockControl* GetLoadedDockControl() const { return FLoadedDockControl; }
  TcbBarDockingStyle GetLoadedDockingStyle() const { return FLoadedDockingStyle; }
  bool GetLoadedVisible() const { return FLoadedVisible; }
  bool GetPredefined() const { return FPredefined; }
  void SetPredefined(bool Value) { FPredefined = Value; }
  bool GetHiddenBecauseEmpty() const { return FHiddenBecauseEmpty; }
  void SetHiddenBecauseEmpty(bool Value) { FHiddenBecauseEmpty = Value; }
  bool GetLockUpdate() const { return FLockUpdate; }
  void SetLockUpdate(bool Value);
  // Takes the manager's lock as it is, without the window recalculating.
  void StoreLockUpdate(bool Value) { FLockUpdate = Value; }
  plat::HFONT GetFontHandle() const { return FFontHandle; }

  void SetDockingParams(TcbBarDockingStyle Style, TcbDockControl* DockControl);
  // The window was freed by its dock site: the bar is hidden.
  void WindowFreed() { FVisible = false; }
  bool CloseButtonVisible() const;
  bool CanReset() const { return FPredefined && FAllowReset; }
  bool FlatStyle() const;
  bool BottomNoBorder() const;
  bool SizeGripVisible() const;
  Integer BorderSizeX(TcbBarDockingStyle Style) const;
  Integer BorderSizeY(TcbBarDockingStyle Style) const;
  // Runs the first enabled command with ShortCut in the bar's links, their
  // sub-menus and drop-down menus; true when one ran.
  bool FindShortCut(TShortCut ShortCut);
  void Reset();
  void ResetWithConfirmation();
  void AddDetachingSubItem(TCustomcbBarSubItem* SubItem);
  void RemoveDetachingSubItem(TCustomcbBarSubItem* SubItem);
  void FontChanged(TObject* Sender);
  // The manager's handlers that the bar's changes fire (its links', its
  // docking's, its showing's) may free the bar (with the manager or the
  // form): code that goes on with it afterwards makes a plat::TFreeMark on
  // these first.
  plat::TFreeMarks* FreeMarks() { return &FFreeMarks; }

 private:
  void LinksChanged(TObject* Sender);
  // Puts a new window where the bar stands: into its dock site or on the
  // screen.
  void PlaceWindow(TcbBarControl* Window);

  plat::TFreeMarks FFreeMarks;

  // True from the start of the destructor: a manager that OnBarDelete
  // frees lets the bar leave its collection instead of freeing it again.
  friend class TcbBars;
  bool FDestroying = false;
  bool FAllowClose = true;
  bool FAllowCustomizing = true;
  bool FAllowQuickCustomizing = true;
  bool FAllowReset = true;
  TcbBarBorderStyle FBorderStyle = bbsSingle;
  std::string FCaption;
  TcbBarDockControl* FDockControl = nullptr;
  TcbBarDockControl* FDockedDockControl = nullptr;
  TcbBarDockingStyle FDockedDockingStyle = dsTop;
  Integer FDockedLeft = 0;
  Integer FDockedTop = 0;
  TcbBarDockingStyle FDockingStyle = dsNone;
  Integer FFloatLeft = 0;
  Integer FFloatTop = 0;
  Integer FFloatClientWidth = 0;
  Integer FFloatClientHeight = 0;
  plat::TFont* FFont = nullptr;
  plat::HFONT FFontHandle = nullptr;
  bool FHidden = false;
  bool FHiddenBecauseEmpty = false;
  bool FIsMainMenu = false;
  TcbBarItemLinks* FItemLinks = nullptr;
  bool FMultiLine = false;
  std::string FName;
  TcbBarDockingStyles FNotDocking;
  bool FOneOnRow = false;
  bool FRotateWhenVertical = true;
  Integer FRow = 0;
  bool FShowMark = true;
  bool FSizeGrip = true;
  bool FUseOwnFont = false;
  bool FUseRecentItems = true;
  bool FUseRestSpace = false;
  bool FVisible = false;
  bool FWholeRow = false;
  bool FDockGuard = false;
  TcbBarDockControl* FLoadedDockControl = nullptr;
  TcbBarDockingStyle FLoadedDockingStyle = dsNone;
  bool FLoadedVisible = false;
  bool FLockUpdate = false;
  bool FPredefined = false;
  std::vector<TCustomcbBarSubItem*> FDetachingSubItems;
};

class TcbBars : public plat::TCollection {
  PLAT_DECLARE_CLASS(TcbBars, plat::TCollection)
  // Makes the four side dock sites of the manager's form.
  explicit TcbBars(TcbBarManager* ABarManager);
  ~TcbBars() override;

  TcbBar* Add();
  TcbBar* GetItem(Integer Index) const;
  // Whether Bar is one of these bars (only compared, never touched): a
  // handler may have freed it.
  bool Contains(const TcbBar* Bar) const;
  TcbBarManager* GetBarManager() const { return FBarManager; }
  plat::TPersistent* GetOwner() override;
  // The side dock site of a docking style (nil for dsNone).
  TcbDockControl* GetDockControl(TcbBarDockingStyle Style) const;
  void ClearDockControl(TcbDockControl* DockControl);
  Integer GetDockZoneMargin() const { return 23; }
  bool GetRestoringLayout() const { return FRestoringLayout; }
  // Ending a restore drops the dock rows it left empty.
  void SetRestoringLayout(bool Value);
  // The drag in progress: whether a window is being moved, the window, and
  // the offset of the grab point.
  bool GetMoving() const { return FMoving; }
  void SetMoving(bool Value) { FMoving = Value; }
  TcbBarControl* GetDragControl() const { return FDragControl; }
  void SetDragControl(TcbBarControl* Value) { FDragControl = Value; }
  TPoint GetDragOffset() const { return FDragOffset; }
  void SetDragOffset(TPoint Value) { FDragOffset = Value; }
  // Base followed by the first number that makes a name no bar has.
  std::string UniqueBarName(const std::string& Base) const;

  // --- Moving bars with the mouse (bar_move.cpp) ---------------------------------------
  // The modal loop that follows the cursor while the left button is held on
  // Window's drag area or caption; it ends on the release, Escape, loss of
  // the capture or WM_QUIT (posted again).
  void MoveBar(TcbBarControl* Window);
  // One step of the loop for the reference point P (cursor plus drag
  // offset, screen coordinates).
  void MoveBarControl(TcbBarControl* Window, TPoint P);
  // The site under P (Ctrl held while moving: floating, dsNone and nil).
  void FindDockControl(TcbBar* Bar, TPoint P, TcbBarDockingStyle& Style, TcbDockControl*& DockControl);
  TcbDockControl* FindDockControlOfStyle(TcbBar* Bar, TcbBarDockingStyle Style, TPoint P);
  void PlaceBarControl(TcbBarDockingStyle Style, TcbDockControl* DockControl, TPoint ScreenPoint,
                       TcbBarControl* Window);
  void RemoveBarControl(TcbBarDockingStyle Style, TcbDockControl* DockControl, TcbBarControl* Window);
  // The cursor within the docked window when the move began (screen cursor
  // minus the window's screen origin).
  TPoint GetGrabPoint() const { return FGrabPoint; }
  TcbBarDockingStyle GetStartStyle() const { return FStartStyle; }
  // The docking timer fired: one step at the cursor as it rests.
  void DockingTimerStep();

 protected:
  void Update(plat::TCollectionItem* Item) override {}

 private:
  TcbBarManager* FBarManager;
  TcbDockControl* FDockControls[5] = {};
  bool FRestoringLayout = false;
  bool FMoving = false;
  TcbBarControl* FDragControl = nullptr;
  TPoint FDragOffset;
  TPoint FGrabPoint;
  TcbBarDockingStyle FStartStyle = dsNone;
  bool FInTimer = false;
};

}  // namespace toolbars
