// The bar windows: TCustomcbBarControl, the abstract window that shows one
// link collection (it makes and frees the item controls of its links, keeps
// the selected one, turns mouse and keys into selection, pressing and
// clicking, and keeps the chain of active bar windows), and TcbBarControl,
// the window of one bar, docked in a dock site or floating.
//
// Implemented in bar_control.cpp (the base window) and bar_toolbar.cpp
// (the toolbar window).
#pragma once

#include "platform/forms/controls.h"
#include "toolbars/bar_types.h"

namespace toolbars {

using plat::TComponent;
using plat::TMessage;

class TCustomcbBarControl : public plat::TCustomControl {
  PLAT_DECLARE_CLASS(TCustomcbBarControl, plat::TCustomControl)
  // The owner is the manager. The window joins the live-window list.
  explicit TCustomcbBarControl(TcbBarManager* AOwner);
  ~TCustomcbBarControl() override;

  TcbBarManager* GetBarManager() const { return FBarManager; }
  TcbBarItemLinks* GetItemLinks() const { return FItemLinks; }
  void SetItemLinks(TcbBarItemLinks* Value) { FItemLinks = Value; }

  // --- Virtual operations -------------------------------------------------------
  virtual void CreateControls();
  virtual void DestroyControls();
  virtual void CalcMetrics();
  virtual bool AllowItemAlign() const { return false; }
  virtual bool DefaultNCCalcSize() const { return true; }
  virtual bool CanCustomize() const;
  virtual Integer BeginGroupSize() const = 0;
  virtual plat::HFONT GetFontHandle() const;
  virtual TRect GetItemRect(TcbBarItemControl* Control) const;
  virtual bool IsCustomizing() const;
  virtual TRect GetItemRectEx(TcbBarItemControl* Control, bool Flag) const;
  virtual plat::HRGN GetItemRegion(TcbBarItemControl* Control) const;
  virtual plat::HBRUSH GetFaceBrush() const;
  virtual plat::HBRUSH GetDownBrush() const;
  virtual plat::HBRUSH GetSelFaceBrush() const;
  virtual plat::HBRUSH GetSelBrush() const;
  virtual bool IsPopup() const { return false; }
  virtual bool IsChildBar(const TCustomcbBarControl* Bar) const;
  virtual TcbBarItemControl* ItemAtPosEx(TPoint Point, bool& OutsideRect, bool& Vertical,
                                         bool& BeforeHalf);
  virtual bool MarkExists() const { return false; }
  virtual bool IgnoreMouseMove(TPoint Point) const;
  virtual void DrawItem(TcbBarItemControl* Control);
  virtual void RepaintSelection(TcbBarItemControl* OldControl);
  virtual void SetDockingStyle(TcbBarDockingStyle Style);
  virtual void InitFont() = 0;
  virtual void SetIsActive(bool Value);
  virtual void SetKeySelectedItem(TcbBarItemControl* Control);
  virtual void SetMarkState(Integer State) = 0;
  virtual void SetMouseSelectedItem(TcbBarItemControl* Control);
  virtual void SetSelectedItem(TcbBarItemControl* Control);
  // Closes the whole chain from this window up to the one that opened it.
  virtual void HideAll();
  virtual void RecalcBar() {}
  virtual bool LeavesClient(Integer HitTest) const;
  virtual void DoubleClickItem(TcbBarItemControl* Control);

  // --- State ---------------------------------------------------------------------
  TCustomcbBarControl* GetChildBar() const { return FChildBar; }
  void SetChildBar(TCustomcbBarControl* Value) { FChildBar = Value; }
  TCustomcbBarControl* GetParentBar() const { return FParentBar; }
  void SetParentBar(TCustomcbBarControl* Value) { FParentBar = Value; }
  TCustomcbBarControl* GetNextActive() const { return FNextActive; }
  TcbBarItemControl* GetSelectedControl() const { return FSelectedControl; }
  // Clears the selection field without any repaint.
  void ClearSelectedControl() { FSelectedControl = nullptr; }
  TcbBarItemControl* GetCapturedControl() const { return FCapturedControl; }
  TcbDockControl* GetDockControl() const { return FDockControl; }
  TcbBarDockingStyle GetDockingStyle() const { return FDockingStyle; }
  bool GetIsActive() const { return FIsActive; }
  bool GetIgnoreClick() const { return FIgnoreClick; }
  void SetIgnoreClick(bool Value) { FIgnoreClick = Value; }
  Integer GetMarkState() const { return FMarkState; }
  bool GetUpdateLock() const { return FUpdateLock; }
  void SetUpdateLock(bool Value) { FUpdateLock = Value; }
  Integer GetItemHeight() const { return FItemHeight; }
  Integer GetButtonHeight() const { return FButtonHeight; }
  Integer GetSeparatorSize() const { return FSeparatorSize; }
  Integer GetDigitWidth2() const { return FDigitWidth2; }
  TPoint GetLastMousePos() const { return FLastMousePos; }
  // The face brush the item being drawn stands on (taken by DrawItem).
  plat::HBRUSH GetCurrentBrush() const { return FCurrentBrush != nullptr ? FCurrentBrush : GetFaceBrush(); }

  // --- Non-virtual operations ----------------------------------------------------
  bool FlatStyle() const;
  bool IsDestroying() const;
  bool HasShadow() const;
  TRect GetWindowRectNoShadow() const;
  TcbBarItemControl* ItemAtPos(TPoint Point) const;
  bool IsOwnControl(const TcbBarItemControl* Control) const;
  bool SelectedWantsKey(Word Key);
  void UpdateDoubleClicks();
  bool IsCursorOverWindow() const;
  bool IsInActiveChain() const;
  void DrawCustomizingFrame(TcbBarItemControl* Control);

  void Dispatch(TMessage& Message) override;

 protected:
  void CreateWindowHandle(const plat::TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWindowHandle() override;
  void AdjustSize() override {}
  void WndProc(TMessage& Message) override;

  // The messages every bar window handles; each runs the platform's
  // handling where the order needs it.
  void WMKeyDown(TMessage& Message);
  void WMLButtonDown(TMessage& Message);
  void WMLButtonUp(TMessage& Message);
  void WMLButtonDblClk(TMessage& Message);
  void WMMouseMove(TMessage& Message);
  void WMMouseLeave(TMessage& Message);
  void WMRButtonDown(TMessage& Message);
  void WMCaptureChanged(TMessage& Message);
  void WMNCHitTest(TMessage& Message);
  void WMSetCursor(TMessage& Message);
  void WMEraseBkgnd(TMessage& Message);
  void WMDestroy(TMessage& Message);
  void WMNCCalcSize(TMessage& Message);
  void WMNCPaint(TMessage& Message);
  void WMSize(TMessage& Message);
  // The selection is an in-place window control that is editing.
  bool SelectionEditing() const;
  // Hands a mouse message on to the in-place window of Control when the
  // point lies outside its editor part; true when it did.
  bool ForwardToInPlaceWindow(TcbBarItemControl* Control, const TMessage& Message);

  TcbBarManager* FBarManager;
  plat::HBRUSH FCurrentBrush = nullptr;
  TCustomcbBarControl* FChildBar = nullptr;
  TcbBarItemControl* FCapturedControl = nullptr;
  bool FUpdateLock = false;
  TcbDockControl* FDockControl = nullptr;
  TcbBarDockingStyle FDockingStyle = dsNone;
  bool FDragPending = false;
  TPoint FPressPoint;
  bool FIgnoreClick = false;
  bool FIsActive = false;
  TcbBarItemLinks* FItemLinks = nullptr;
  Integer FMarkState = 0;
  bool FMouseInsideCaptured = false;
  bool FMovingGuard = false;
  TCustomcbBarControl* FParentBar = nullptr;
  TCustomcbBarControl* FNextActive = nullptr;
  TcbBarItemControl* FSelectedControl = nullptr;
  Integer FItemHeight = 0;
  Integer FButtonHeight = 0;
  Integer FSeparatorSize = 4;
  Integer FExtraMetric = 0;
  Integer FDigitWidth2 = 0;
  TPoint FLastMousePos{-1, -1};
};

// The window of one bar: docked in a dock site or floating.
class TcbBarControl : public TCustomcbBarControl {
  PLAT_DECLARE_CLASS(TcbBarControl, TCustomcbBarControl)
  TcbBarControl(TcbBarManager* AOwner, TcbBar* ABar);
  ~TcbBarControl() override;

  TcbBar* GetBar() const { return FBar; }

  void CalcMetrics() override;
  bool AllowItemAlign() const override;
  bool DefaultNCCalcSize() const override;
  bool CanCustomize() const override;
  Integer BeginGroupSize() const override;
  plat::HFONT GetFontHandle() const override;
  TRect GetItemRect(TcbBarItemControl* Control) const override;
  plat::HBRUSH GetFaceBrush() const override;
  bool MarkExists() const override;
  void SetDockingStyle(TcbBarDockingStyle Style) override;
  void InitFont() override;
  void SetMarkState(Integer State) override;
  void HideAll() override;
  void RecalcBar() override;

  virtual void CaptionChanged();
  // Keyboard mode with Control (nil: nothing) selected.
  virtual void BeginKeyboardMode(TcbBarItemControl* Control);
  virtual void EndKeyboardMode();

  bool IsHorizontal() const;
  bool IsVertical() const;
  bool Wraps() const;
  void UpdateFrame();
  void FrameChanged();
  void StyleChanged();
  void StorePosition();
  // The docking style and dock site the window stands in (nil: floating or
  // a side site not yet known).
  void SetDockingParams(TcbBarDockingStyle Style, TcbDockControl* DockControl);
  bool GetDropDownMode() const { return FDropDownMode; }
  void SetDropDownMode(bool Value) { FDropDownMode = Value; }
  bool GetTruncated() const { return FTruncated; }
  Integer GetHitCode() const { return FHitCode; }
  TcbBarQuickControl* GetQuickControl() const { return FQuickControl; }
  void SetQuickControl(TcbBarQuickControl* Value) { FQuickControl = Value; }

 protected:
  plat::HWND FSavedFocus = nullptr;
  TcbBar* FBar;
  Integer FCloseButtonState = 0;
  bool FHasCaption = true;
  bool FSizeGripShown = false;
  Integer FHitCode = 0;
  Integer FPlacingCount = 0;
  bool FDropDownMode = false;
  Integer FMDIButtonWidth = 0;
  Integer FMDIButtonHeight = 0;
  Integer FMinLen = 0;
  Integer FMaxLen = 0;
  bool FTruncated = false;
  TcbBarQuickControl* FQuickControl = nullptr;
};

}  // namespace toolbars
