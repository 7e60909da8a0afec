// The bar windows: TCustomcbBarControl, the abstract window that shows one
// link collection (it makes and frees the item controls of its links, keeps
// the selected one, turns mouse and keys into selection, pressing and
// clicking, and keeps the chain of active bar windows), and TcbBarControl,
// the window of one bar, docked in a dock site or floating.
//
// Implemented in bar_control.cpp (the base window, and the lookups up the
// chain of bar windows) and bar_toolbar.cpp (the toolbar window).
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
  // Where the last press on a link in customising was (client
  // coordinates); a drag along the bar is measured from it.
  TPoint GetPressPoint() const { return FPressPoint; }
  // The next mouse move is not taken for the last one.
  void ResetLastMousePos() { FLastMousePos = TPoint{-1, -1}; }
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
  // While the window moves its in-place windows stay gone.
  void CreateControls() override;

  virtual void CaptionChanged();
  // Keyboard mode with Control (nil: nothing) selected.
  virtual void BeginKeyboardMode(TcbBarItemControl* Control);
  virtual void EndKeyboardMode();

  bool IsHorizontal() const;
  bool IsVertical() const;
  bool Wraps() const;

  // --- Layout (client sizes, without the non-client border) ------------------------
  // Lengths for a docking style, measured with every link shown.
  Integer GetMinWidth(TcbBarDockingStyle Style);
  Integer GetMinHeight(TcbBarDockingStyle Style);
  Integer GetMaxWidth(TcbBarDockingStyle Style);
  Integer GetMaxHeight(TcbBarDockingStyle Style);
  // The client size for a client width or height; a personalised one-line
  // bar is left showing the largest leading part of its recent order that
  // fits.
  TPoint GetSizeForWidth(TcbBarDockingStyle Style, Integer Width);
  TPoint GetSizeForHeight(TcbBarDockingStyle Style, Integer Height);
  // The whole window size for a docking style.
  TPoint GetSizeForStyle(TcbBarDockingStyle Style);
  // Breaks the shown links into lines of at most Length along the window,
  // keeping groups together; Size grows to the lines' extent.
  void CalcWrap(bool WithMark, Integer Length, TPoint& Size);
  // Places every shown link in the client area (links that do not fit get
  // empty rectangles).
  void CalcItemRects();
  // The caption buttons of a maximised MDI child, at the main menu's end
  // (bar_mdi.cpp): 0 minimise, 1 restore, 2 close.
  bool HasMDIButtons() const;
  bool MDIButtonEnabled(Integer Index) const;
  TRect GetMDIButtonRect(Integer Index) const;
  void DrawMDIButton(plat::HDC DC, Integer Index, bool Pushed);
  bool HasCloseButtons() const;
  Integer MDIButtonsWidth() const;
  Integer MDIButtonsHeight() const;
  Integer GetMinLen() const { return FMinLen; }
  void SetMinLen(Integer Value) { FMinLen = Value; }
  Integer GetMaxLen() const { return FMaxLen; }
  void SetMaxLen(Integer Value) { FMaxLen = Value; }
  void SetTruncated(bool Value) { FTruncated = Value; }
  // Where the mouse holds the window while it is dragged, for a docking
  // style (nothing while no drag runs).
  TPoint GetDragOffset(TcbBarDockingStyle Style) const;
  bool GetMoving() const { return FMoving; }
  // The dock site goes first.
  void ForgetDockControl() { FDockControl = nullptr; }
  // While placed by the program (shown, docked or floated from code) the
  // window keeps its selection and takes its bar's row.
  bool IsPlacing() const { return FPlacingCount > 0; }
  void BeginPlacing() { ++FPlacingCount; }
  void EndPlacing() { --FPlacingCount; }
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  void Dispatch(TMessage& Message) override;

  // --- Painting and the non-client area ------------------------------------------------
  // The floating window's caption (window coordinates; the client variant
  // in client coordinates) and its close button at the caption's right end.
  TRect GetCaptionRect() const;
  TRect GetCaptionRectClient() const;
  TRect GetCloseButtonRect() const;
  bool CloseButtonShown() const;
  // The more-buttons mark, in client coordinates (floating: in the caption).
  TRect GetMarkRect() const;
  // The size grip, right of the client area at its bottom (client
  // coordinates).
  TRect GetSizeGripRect() const;
  // The main menu's close button (client coordinates).
  TRect GetCloseOnlyButtonRect() const;
  TColor CaptionColor() const;
  Integer GetCloseButtonState() const { return FCloseButtonState; }
  void SetCloseButtonState(Integer State);
  bool GetSizeGripShown() const { return FSizeGripShown; }
  void DrawCloseButton(plat::HDC DC);
  void DrawMark(plat::HDC DC);
  void RepaintMark();
  void DrawItem(TcbBarItemControl* Control) override;

  // --- Interaction -------------------------------------------------------------------------
  void SetIsActive(bool Value) override;
  void SetKeySelectedItem(TcbBarItemControl* Control) override;
  bool IgnoreMouseMove(TPoint Point) const override;
  // A customising drop's place: the item found, or the line-ending item
  // whose span holds the point.
  TcbBarItemControl* ItemAtPosEx(TPoint Point, bool& OutsideRect, bool& Vertical, bool& BeforeHalf) override;
  // A press on the mark drops it, or makes a dropped mark hot again.
  void CheckMarkClick(TPoint Point);
  void StartMarkTimer();
  void StopMarkTimer();
  bool GetCloseOnlyPressed() const { return FCloseOnlyPressed; }
  void UpdateFrame();
  void FrameChanged();
  void StyleChanged();
  void StorePosition();
  // --- Moving (bar_move.cpp) ------------------------------------------------------------
  // Begins or ends the moving state: the window keeps a docked and a
  // floating window handle and swaps between them as it crosses; its
  // in-place windows are gone meanwhile. Ending destroys the unused handle
  // and stores the position.
  void SetMoving(bool Value);
  // Where the cursor held the window when the move began (window
  // coordinates) and the window's size then.
  void SetGrab(TPoint Grab, TPoint StartSize);
  plat::HWND GetDockedHandle() const { return FDockedHandle; }
  plat::HWND GetFloatingHandle() const { return FFloatingHandle; }
  // A double click on the drag area or caption: docked bars float, floating
  // ones dock again (in a new last row of their last side).
  void ToggleDocking();
  // The docking style and dock site the window stands in (nil: floating or
  // a side site not yet known).
  void SetDockingParams(TcbBarDockingStyle Style, TcbDockControl* DockControl);
  bool GetDropDownMode() const { return FDropDownMode; }
  void SetDropDownMode(bool Value) { FDropDownMode = Value; }
  bool GetTruncated() const { return FTruncated; }
  Integer GetHitCode() const { return FHitCode; }
  TcbBarQuickControl* GetQuickControl() const { return FQuickControl; }
  void SetQuickControl(TcbBarQuickControl* Value) { FQuickControl = Value; }

  // --- Sizing an in-place item while customising (bar_edit_sizing.cpp) ---------
  // The armed edge of the selected edit: 0 none, 1 left, 2 right.
  Integer GetEditSizingEdge() const { return FEditSizingEdge; }
  // The width being shown while the edge is dragged, 0 when none.
  Integer GetEditSizingWidth() const { return FEditSizingWidth; }
  // Inverts four 2-pixel strips on the screen around the selected link's
  // rectangle sized for Width; drawn twice they restore the pixels.
  void DrawEditSizingFrame(Integer Width);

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
  bool FRotating = false;
  bool FMoving = false;

  void CreateParams(plat::TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;

 private:
  // Moving: the dock site and style change and the window takes the
  // handle of its new kind (made now when there is none yet).
  void MovingDockingParams(TcbBarDockingStyle Style, TcbDockControl* DockControl);
  void SwitchHandle(TcbBarDockingStyle Style, TcbDockControl* DockControl);
  void DropInPlaceWindows();
  void WMWindowPosChanged(TMessage& Message);
  plat::HWND FDockedHandle = nullptr;
  plat::HWND FFloatingHandle = nullptr;
  TPoint FGrab;
  TPoint FStartSize;
  // Where the client area starts in the window.
  TPoint ClientOffset() const;
  void WMNCHitTest(TMessage& Message);
  void WMNCPaint(TMessage& Message);
  void PaintNonClient(plat::HDC DC);
  void PaintHandle(plat::HDC DC, const TRect& R);
  void PaintSeparator(plat::HDC DC, const TRect& Band, bool Across);
  void PaintDockedMark(plat::HDC DC, const TRect& M);
  void DrawCloseOnlyButton(plat::HDC DC, const TRect& B);
  // The MDI buttons' press, tracking, release and cancelling (bar_mdi.cpp).
  void PaintMDIButtons(plat::HDC DC);
  bool MDIButtonPress(TPoint P);
  bool MDIButtonTrack(TPoint P);
  void MDIButtonRelease(TPoint P);
  void MDIButtonCancel();
  void FillCaptionButton(plat::HDC DC, const TRect& R, Integer State);
  void WMKeyDown(TMessage& Message);
  void WMLButtonDown(TMessage& Message);
  void WMLButtonUp(TMessage& Message);
  void WMMouseMove(TMessage& Message);
  void WMNCMouseMove(TMessage& Message);
  void WMNCLButtonDown(TMessage& Message);
  void WMWindowPosChanging(TMessage& Message);
  // The floating close button's capture loop; hides the bar and fires
  // OnBarClose when released over the button.
  void CloseButtonLoop();
  void MarkTimerTick();

  // Each takes its message when in-place sizing has a part in it.
  bool EditSizingSetCursor();
  bool EditSizingPress();
  bool EditSizingMove(TPoint Point);
  bool EditSizingRelease();
  void EditSizingCaptureLost();
  TcbBarItemControl* EditSizingControl() const;

  Integer FEditSizingEdge = 0;
  Integer FEditSizingWidth = 0;
  bool FEditSizingCaptured = false;
  bool FCloseOnlyPressed = false;
  bool FCloseOnlyInside = false;
  bool FMarkTimer = false;
  // The client size for Length along X (width) or Y (height).
  TPoint SizeForLength(TcbBarDockingStyle Style, Integer Length, bool AlongX);
  // The row of shown links that fits in Room along X or Y; Count gets how
  // many fit.
  TPoint FitItems(Integer Room, bool AlongX, Integer& Count);
  Integer MinLength(TcbBarDockingStyle Style, bool AlongX);
  Integer MaxLength(TcbBarDockingStyle Style, bool AlongX);
  void FontChanged(TMessage& Message);
  void WMSizing(TMessage& Message);
  void WMNCCalcSize(TMessage& Message);
};

// From a bar window up through the windows that opened it: the parent bar,
// or for a button's drop-down menu that button's bar window. The toolbar
// forms give nil when the top is a menu window; the item forms start at an
// item control's bar window.
TCustomcbBarControl* GetTopBarControl(TCustomcbBarControl* Control);
TcbBarControl* GetTopToolbarControl(TCustomcbBarControl* Control);
TCustomcbBarControl* GetItemTopBarControl(TcbBarItemControl* ItemControl);
TcbBarControl* GetItemTopToolbarControl(TcbBarItemControl* ItemControl);
// A toolbar window docked left or right (and, rotated, whose bar turns its
// captions).
bool IsVerticalToolbar(TCustomcbBarControl* Control);
bool IsRotatedVerticalToolbar(TCustomcbBarControl* Control);

}  // namespace toolbars
