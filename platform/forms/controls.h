// TControl and TWinControl: the visual components every control, widget and
// form derives from. A control has bounds within its parent, alignment,
// anchors and size constraints, looks (colour, font, caption, cursor, hint)
// that it may take from its parent, and a message path: Perform calls
// WindowProc (normally WndProc), which hands each message to Dispatch, the
// switch of message methods; a message no class handles reaches
// DefaultHandler. A windowed control (TWinControl) owns a window made on
// demand and re-made by RecreateWnd with its state kept, holds the child
// controls and tracks tab order and focus.
//
// TControl is implemented in control.cpp (and align.cpp for alignment),
// TWinControl in win_control.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/control_messages.h"
#include "platform/forms/forms_fwd.h"
#include "platform/graphics/graphics_fwd.h"
#include "platform/graphics/graphics_types.h"
#include "platform/rtl/components.h"
#include "platform/rtl/units.h"
#include "platform/user/user.h"

namespace plat {

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
using TAlignSet = TSet<TAlign>;

enum TAnchorKind : uint8_t { akLeft, akTop, akRight, akBottom };
using TAnchors = TSet<TAnchorKind>;
inline constexpr TAnchors AnchorAlign[] = {
    {akLeft, akTop},          {akLeft, akTop, akRight}, {akLeft, akRight, akBottom},
    {akLeft, akTop, akBottom}, {akRight, akTop, akBottom}, {akLeft, akTop, akRight, akBottom},
    {akLeft, akTop},
};

enum TControlStyleItem : uint8_t {
  csAcceptsControls,
  csCaptureMouse,
  csDesignInteractive,
  csClickEvents,
  csFramed,
  csSetCaption,
  csOpaque,
  csDoubleClicks,
  csFixedWidth,
  csFixedHeight,
  csNoDesignVisible,
  csReplicatable,
  csNoStdEvents,
  csDisplayDragImage,
  csReflector,
  csActionClient,
  csMenuEvents,
};
using TControlStyle = TSet<TControlStyleItem>;

enum TControlStateItem : uint8_t {
  csLButtonDown,
  csClicked,
  csPalette,
  csReadingState,
  csAlignmentNeeded,
  csFocusing,
  csCreating,
  csPaintCopy,
  csCustomPaint,
  csDestroyingHandle,
  csDocking,
};
using TControlState = TSet<TControlStateItem>;

// Cursors: the standard ones are negative; applications register their own
// with positive ids.
using TCursor = int16_t;
enum : TCursor {
  crDefault = 0,
  crNone = -1,
  crArrow = -2,
  crCross = -3,
  crIBeam = -4,
  crSizeNESW = -6,
  crSizeNS = -7,
  crSizeNWSE = -8,
  crSizeWE = -9,
  crUpArrow = -10,
  crHourGlass = -11,
  crDrag = -12,
  crNoDrop = -13,
  crHSplit = -14,
  crVSplit = -15,
  crMultiDrag = -16,
  crSQLWait = -17,
  crNo = -18,
  crAppStart = -19,
  crHelp = -20,
  crHandPoint = -21,
  crSizeAll = -22,
  crSize = -22,
};
// The type of cursor properties in form descriptions: the controls unit
// registers every cr... name above for it (crSizeAll is written for the
// value crSize shares).
extern const TIntegerInfo CursorInfo;
// The system cursor of a standard cursor value; nil for crDefault, crNone
// and values without one.
HCURSOR StandardCursor(TCursor Cursor);

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
enum TShiftStateItem : uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;
// The shift state of a mouse message's key flags (MK_...), with Alt from
// the key state.
TShiftState KeysToShiftState(WPARAM Keys);
// The shift state while a key message is handled (Alt from its key data).
TShiftState KeyDataToShiftState(LPARAM KeyData);
// The shift state of a keyboard state (256 bytes, GetKeyboardState).
TShiftState KeyboardStateToShiftState(const BYTE* KeyboardState);
// The shift state of the keyboard now.
TShiftState GetKeyboardShiftState();

enum TDragMode : uint8_t { dmManual, dmAutomatic };
// What dragging a control does: drag and drop, or docking.
enum TDragKind : uint8_t { dkDrag, dkDock };
enum TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

using TMouseEvent = TEvent<void(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                Integer X, Integer Y)>;
using TMouseMoveEvent = TEvent<void(TObject* Sender, TShiftState Shift, Integer X, Integer Y)>;
using TKeyEvent = TEvent<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = TEvent<void(TObject* Sender, char& Key)>;
using TMouseWheelEvent = TEvent<void(TObject* Sender, TShiftState Shift, Integer WheelDelta,
                                     TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent =
    TEvent<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TContextPopupEvent = TEvent<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TDragOverEvent = TEvent<void(TObject* Sender, TObject* Source, Integer X, Integer Y,
                                   TDragState State, bool& Accept)>;
using TDragDropEvent = TEvent<void(TObject* Sender, TObject* Source, Integer X, Integer Y)>;
using TStartDragEvent = TEvent<void(TObject* Sender, TObject*& DragObject)>;
using TEndDragEvent = TEvent<void(TObject* Sender, TObject* Target, Integer X, Integer Y)>;
using TStartDockEvent = TEvent<void(TObject* Sender, TDragDockObject*& DragObject)>;
using TDockDropEvent = TEvent<void(TObject* Sender, TDragDockObject* Source, Integer X, Integer Y)>;
using TDockOverEvent = TEvent<void(TObject* Sender, TDragDockObject* Source, Integer X, Integer Y,
                                   TDragState State, bool& Accept)>;
using TGetSiteInfoEvent = TEvent<void(TObject* Sender, TControl* DockClient, TRect& InfluenceRect,
                                      TPoint MousePos, bool& CanDock)>;
using TUnDockEvent = TEvent<void(TObject* Sender, TControl* Client, TWinControl* NewTarget,
                                 bool& Allow)>;

using TConstraintSize = Integer;

// Minimum and maximum sizes of a control (0: none).
class TSizeConstraints : public TPersistent {
  PLAT_DECLARE_CLASS(TSizeConstraints, TPersistent)
  explicit TSizeConstraints(TControl* Control) : FControl(Control) {}
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() override;

  TConstraintSize GetMaxHeight() const { return FMaxHeight; }
  void SetMaxHeight(TConstraintSize Value);
  TConstraintSize GetMaxWidth() const { return FMaxWidth; }
  void SetMaxWidth(TConstraintSize Value);
  TConstraintSize GetMinHeight() const { return FMinHeight; }
  void SetMinHeight(TConstraintSize Value);
  TConstraintSize GetMinWidth() const { return FMinWidth; }
  void SetMinWidth(TConstraintSize Value);
  TControl* GetControl() const { return FControl; }

  TNotifyEvent OnChange;

 protected:
  virtual void Change();

 private:
  TControl* FControl;
  TConstraintSize FMaxHeight = 0;
  TConstraintSize FMaxWidth = 0;
  TConstraintSize FMinHeight = 0;
  TConstraintSize FMinWidth = 0;
};

// What CreateWnd makes a window of.
struct TCreateParams {
  std::string Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  Integer X = 0;
  Integer Y = 0;
  Integer Width = 0;
  Integer Height = 0;
  HWND WndParent = nullptr;
  void* Param = nullptr;
  WNDCLASS WindowClass;
  std::string WinClassName;
};

// Called, inside a catch block, with the exception that escaped a message
// handler of a control; the application installs its handler here. Without
// one the message is written to the debug output (EAbort silently).
using TExceptionHandler = TEvent<void(TObject* Sender)>;
extern TExceptionHandler ApplicationHandleException;
// Hands the exception being caught to ApplicationHandleException.
void HandleControlException(TObject* Sender);

class TControl : public TComponent {
  PLAT_DECLARE_CLASS(TControl, TComponent)
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // --- Messages ---------------------------------------------------------
  // Calls WindowProc at once, with or without a window, and returns the
  // message's Result.
  LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);
  // The message methods of the class, by number: each class handles its
  // messages and passes the rest (and "inherited" calls) to its parent
  // class; what no class takes reaches DefaultHandler.
  virtual void Dispatch(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);
  // The entry of every message; replaceable to watch or redirect messages
  // (the replacement calls the previous value to pass them on).
  TWndMethod GetWindowProc() const { return FWindowProc; }
  void SetWindowProc(TWndMethod Value) { FWindowProc = std::move(Value); }

  // --- Parent and position -------------------------------------------------
  TWinControl* GetParent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);
  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;

  Integer GetLeft() const { return FLeft; }
  void SetLeft(Integer Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  Integer GetTop() const { return FTop; }
  void SetTop(Integer Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  Integer GetWidth() const { return FWidth; }
  void SetWidth(Integer Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  Integer GetHeight() const { return FHeight; }
  void SetHeight(Integer Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  // Moves and sizes the control within its parent's client area; the size
  // passes the control's auto-size, resize and constraint checks first.
  // Overrides call the inherited one first and may then read the new
  // bounds and ComponentState.
  virtual void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
  TRect GetBoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  void SetBoundsRect(const TRect& Rect) {
    SetBounds(Rect.Left, Rect.Top, Rect.Width(), Rect.Height());
  }
  // Sets only the recorded bounds: the window is not moved and nothing is
  // realigned (for a caller that changed the window itself, or will put
  // the record back).
  void UpdateBoundsRect(const TRect& R);
  // The client area in the control's own coordinates: the bounds less
  // borders and window scroll bars.
  virtual TRect GetClientRect();
  Integer GetClientWidth() { return GetClientRect().Width(); }
  void SetClientWidth(Integer Value);
  Integer GetClientHeight() { return GetClientRect().Height(); }
  void SetClientHeight(Integer Value);
  // The screen position of the client area's top-left corner.
  virtual TPoint GetClientOrigin();
  TPoint ClientToScreen(const TPoint& Point);
  TPoint ScreenToClient(const TPoint& Point);

  // --- Alignment -----------------------------------------------------------
  TAlign GetAlign() const { return FAlign; }
  void SetAlign(TAlign Value);
  TAnchors GetAnchors() const { return FAnchors; }
  void SetAnchors(TAnchors Value);
  TSizeConstraints* GetConstraints() const { return FConstraints; }
  void SetConstraints(TSizeConstraints* Value) { FConstraints->Assign(Value); }
  bool GetAutoSize() const { return FAutoSize; }
  virtual void SetAutoSize(bool Value);

  // --- Looks and state -------------------------------------------------------
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  void Show();
  void Hide();
  // Visible here and up the parent chain (a windowless control's notion of
  // being on screen).
  virtual bool GetShowing() const;
  virtual bool GetEnabled() const { return FEnabled; }
  virtual void SetEnabled(bool Value);
  TColor GetColor() const { return FColor; }
  void SetColor(TColor Value);
  bool GetParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  TFont* GetFont() const { return FFont; }
  void SetFont(TFont* Value);
  bool GetParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);
  // Caption and Text are one string; setting it sends WM_SETTEXT and then
  // CM_TEXTCHANGED when it differs.
  std::string GetText() { return RealGetText(); }
  void SetText(const std::string& Value);
  std::string GetCaption() { return GetText(); }
  void SetCaption(const std::string& Value) { SetText(Value); }
  const std::string& GetHint() const { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }
  bool GetShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  bool GetParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool Value);
  TCursor GetCursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  TPopupMenu* GetPopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TPopupMenu* Value);
  TControlStyle GetControlStyle() const { return FControlStyle; }
  void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }
  TControlState GetControlState() const { return FControlState; }
  void SetControlState(TControlState Value) { FControlState = Value; }
  // Holds the mouse for this control while a button is down (the parent
  // window holds the window system's capture for a windowless control).
  bool GetMouseCapture();
  void SetMouseCapture(bool Value);

  // --- Painting and order -----------------------------------------------------
  // Marks the control for painting. Safe from any thread: it only adds to
  // the window's update region, and the owning thread paints.
  virtual void Invalidate();
  // Invalidate and paint at once.
  virtual void Repaint();
  void Refresh() { Repaint(); }
  // Paints what is invalid now.
  virtual void Update();
  void BringToFront() { SetZOrder(true); }
  void SendToBack() { SetZOrder(false); }

  // --- Scaling, palettes, actions -------------------------------------------------
  // Scales bounds, constraints and an own font by M / D.
  void ScaleBy(Integer M, Integer D);
  // The palette the control paints with, or nil.
  virtual HPALETTE GetPalette() { return nullptr; }
  // Idle-time update of what the control shows of its action (the action's
  // Update); the application calls it for action clients (csActionClient,
  // which SetAction sets) when it goes idle.
  virtual void InitiateAction();
  // The action the control shows and runs on a click; nil for none.
  TBasicAction* GetAction() const;
  void SetAction(TBasicAction* Value);
  TControlActionLink* GetActionLink() const { return FActionLink; }

  // --- Dragging ---------------------------------------------------------------
  TDragMode GetDragMode() const { return FDragMode; }
  void SetDragMode(TDragMode Value) { FDragMode = Value; }
  TCursor GetDragCursor() const { return FDragCursor; }
  void SetDragCursor(TCursor Value) { FDragCursor = Value; }
  // Starts dragging this control: at once, or once the mouse has moved
  // Threshold pixels (-1: the system's drag distance) with the button held.
  void BeginDrag(bool Immediate, Integer Threshold = -1);
  // Ends the drag; Drop lets the control under the mouse take it.
  void EndDrag(bool Drop);
  bool Dragging() const;
  // Asks the control whether Source may be dropped at (X, Y) (client
  // coordinates); the base answers through OnDragOver, refusing without it.
  virtual void DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept);
  virtual void DragDrop(TObject* Source, Integer X, Integer Y);

  // --- Docking (docking.cpp) ------------------------------------------------------
  TDragKind GetDragKind() const { return FDragKind; }
  void SetDragKind(TDragKind Value) { FDragKind = Value; }
  // The dock site the control is docked in; nil while floating or never
  // docked.
  TWinControl* GetHostDockSite() const { return FHostDockSite; }
  // Not docked in a site: a form on its own, or a control in the
  // framework's floating host.
  bool GetFloating() const;
  // Docks the control into NewDockSite through the site's CM_DOCKCLIENT,
  // beside DropControl on ControlSide for a site with a dock manager; nil
  // floats it where it is on the screen. True when the control ended up
  // where it was asked to go.
  bool ManualDock(TWinControl* NewDockSite, TControl* DropControl = nullptr,
                  TAlign ControlSide = alNone);
  // Floats the control with its bounds at ScreenPos (screen coordinates):
  // a form as its own top-level window, any other control inside a
  // captioned tool window made for it, freed when it docks again.
  bool ManualFloat(const TRect& ScreenPos);
  // Moves the control into NewDockSite at ARect (the site's client
  // coordinates): the old site is told through CM_UNDOCKCLIENT and may
  // refuse; the new one takes it through DoAddDockClient.
  virtual void Dock(TWinControl* NewDockSite, const TRect& ARect);
  // The framework's floating host while the control floats in one, or nil.
  TCustomForm* GetFloatingHost() const { return FFloatHost; }

  TStartDockEvent OnStartDock;
  TEndDragEvent OnEndDock;

  // --- Right-to-left helpers: this system reads left to right -------------------
  bool UseRightToLeftAlignment() const { return false; }
  bool UseRightToLeftReading() const { return false; }
  bool UseRightToLeftScrollBar() const { return false; }
  Integer DrawTextBiDiModeFlags(Integer Flags) const { return Flags; }
  Integer DrawTextBiDiModeFlagsReadingOnly() const { return 0; }
  TAlignment GetControlsAlignment() const { return taLeftJustify; }

  // A device context for drawing on the control outside the paint cycle,
  // with the origin at the control's top-left and clipped to it;
  // WindowHandle receives the window to release it with.
  virtual HDC GetDeviceContext(HWND& WindowHandle);

  void SetName(const std::string& NewName) override;
  void Loaded() override;
  void ReadState(TReader* Reader) override;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;
  TContextPopupEvent OnContextPopup;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TStartDragEvent OnStartDrag;
  TEndDragEvent OnEndDrag;

 protected:
  friend class TWinControl;
  virtual void WndProc(TMessage& Message);
  // A press and release inside the control (csClickEvents); fires OnClick.
  virtual void Click();
  // A double click (csDoubleClicks); fires OnDblClick.
  virtual void DblClick();
  // The mouse in client coordinates; each fires its event.
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void MouseMove(TShiftState Shift, Integer X, Integer Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  // The wheel: OnMouseWheel first, then the up or down form; true when
  // handled (an unhandled turn goes on to the parent).
  virtual bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, const TPoint& MousePos);
  virtual bool DoMouseWheelDown(TShiftState Shift, const TPoint& MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, const TPoint& MousePos);
  // MousePos is (-1, -1) when the keyboard asked for the menu.
  virtual void DoContextPopup(const TPoint& MousePos, bool& Handled);
  virtual void DoStartDrag(TObject*& DragObject);
  virtual void DoEndDrag(TObject* Target, Integer X, Integer Y);
  virtual void DoStartDock(TDragDockObject*& DragObject);
  virtual void DoEndDock(TObject* Target, Integer X, Integer Y);
  // Takes the action's caption, enabling, hint, visibility and OnClick
  // (with CheckDefaults only where the control still shows its default).
  virtual void ActionChange(TObject* Sender, bool CheckDefaults);
  // The link a new action gets; derived controls return their own class.
  virtual TControlActionLink* CreateActionLink();
  void DoActionChange(TObject* Sender);

 public:
  // For the drag in progress.
  void DoStartDragOf(TObject*& DragObject) { DoStartDrag(DragObject); }
  void DoEndDragOf(TObject* Target, Integer X, Integer Y) { DoEndDrag(Target, X, Y); }
  void DoStartDockOf(TDragDockObject*& DragObject) { DoStartDock(DragObject); }
  void DoEndDockOf(TObject* Target, Integer X, Integer Y) { DoEndDock(Target, X, Y); }

 protected:
  virtual std::string RealGetText() { return FText; }
  virtual void SetZOrder(bool TopMost);
  // Invalidates the control's rectangle in its parent; a non-opaque
  // control has the background below it erased.
  void InvalidateControl(bool IsVisible, bool IsOpaque);
  virtual void ChangeScale(Integer M, Integer D);
  // Realises the palette; true when the control has one.
  virtual bool PaletteChanged(bool Foreground);

  // Size rules applied by SetBounds, in order.
  virtual bool CanAutoSize(Integer& NewWidth, Integer& NewHeight) { return true; }
  virtual bool CanResize(Integer& NewWidth, Integer& NewHeight) { return true; }
  virtual void ConstrainedResize(Integer& MinWidth, Integer& MinHeight, Integer& MaxWidth,
                                 Integer& MaxHeight) {}
  bool CheckNewSize(Integer& NewWidth, Integer& NewHeight);
  // Applies AutoSize again (after a change of what the size depends on).
  virtual void AdjustSize();
  // Asks the parent to align its controls again, this one first.
  virtual void RequestAlign();
  // Remembers the distances the anchors keep.
  void UpdateAnchorRules();
  // After the bounds changed (not while loading).
  virtual void Resize();
  virtual void VisibleChanging() {}
  void ConstraintsChanged(TObject* Sender);
  void FontChanged(TObject* Sender);
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TWinControl* FParent = nullptr;
  Integer FLeft = 0;
  Integer FTop = 0;
  Integer FWidth = 0;
  Integer FHeight = 0;
  TControlStyle FControlStyle;
  TControlState FControlState;
  bool FVisible = true;
  bool FEnabled = true;
  bool FParentFont = true;
  bool FParentColor = true;
  bool FParentShowHint = true;
  bool FShowHint = false;
  bool FAutoSize = false;
  TColor FColor = clWindow;
  TFont* FFont;
  std::string FText;
  std::string FHint;
  TCursor FCursor = crDefault;
  TAlign FAlign = alNone;
  TAnchors FAnchors{akLeft, akTop};
  // While alignment or anchors move the control, its anchor rules stay.
  bool FAnchorMove = false;
  TPoint FAnchorRules;
  TPoint FOriginalParentSize;
  TSizeConstraints* FConstraints;
  TPopupMenu* FPopupMenu = nullptr;
  TWndMethod FWindowProc;
  TDragMode FDragMode = dmManual;
  TCursor FDragCursor = crDrag;
  TDragKind FDragKind = dkDrag;
  TWinControl* FHostDockSite = nullptr;
  TCustomForm* FFloatHost = nullptr;
  TControlActionLink* FActionLink = nullptr;

 private:
  void DoMouseDown(TMessage& Message, TMouseButton Button, TShiftState Shift);
  void DoMouseUp(TMessage& Message, TMouseButton Button);
  // Docking's own steps (docking.cpp): leaving the host site (false when
  // it refuses), floating, freeing the floating host, forgetting the
  // control on destruction, and passing caption and visibility changes to
  // the host site (for WM_SETTEXT and CM_VISIBLECHANGED only).
  bool LeaveDockSite(TWinControl* NewTarget);
  void FloatAt(const TRect& ScreenRect);
  void FreeFloatHost();
  void DockDestroying();
  void NotifyDockHost(TMessage& Message);
};

// The list of controls in tab order, deepest last.
using TControlList = std::vector<TControl*>;

class TWinControl : public TControl {
  PLAT_DECLARE_CLASS(TWinControl, TControl)
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  // --- The window -------------------------------------------------------------
  // The window, made (with the parent's) when there is none.
  HWND GetHandle();
  bool HandleAllocated() const { return FHandle.load() != nullptr; }
  void HandleNeeded();
  // A raw parent window for a control without a parent control; without
  // either the control is a top-level window.
  HWND GetParentWindow() const { return FParentWindow; }
  void SetParentWindow(HWND Value);
  // The window as it is, nil when none was made (makes none).
  HWND GetWindowHandle() const { return FHandle.load(); }
  // Re-makes the window now, keeping text, bounds, children, order,
  // enabling and focus.
  void RecreateWnd();

  // --- Children -----------------------------------------------------------------
  Integer GetControlCount() const {
    return static_cast<Integer>(FControls.size() + FWinControls.size());
  }
  // Controls[]: the windowless controls first, then the windowed ones,
  // each group bottom first.
  TControl* GetControl(Integer Index) const;
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  bool ContainsControl(TControl* Control) const;
  // The child at a client point (the topmost; windowless ones unless
  // AllowWinControls), nil when none.
  TControl* ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls = false);
  // Sends Message to each child until one answers non-zero.
  void Broadcast(TMessage& Message);
  void NotifyControls(UINT Msg);
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

  // --- Alignment ------------------------------------------------------------------
  void DisableAlign() { ++FAlignLevel; }
  void EnableAlign();
  bool AlignDisabled() const { return FAlignLevel != 0; }
  void Realign() { AlignControl(nullptr); }

  // --- Focus and tab order ------------------------------------------------------------
  Integer GetTabOrder() const;
  void SetTabOrder(Integer Value);
  bool GetTabStop() const { return FTabStop; }
  void SetTabStop(bool Value);
  // Visible and enabled up the parent chain.
  virtual bool CanFocus();
  virtual bool Focused();
  virtual void SetFocus();
  // The focusable controls below this one in tab order, depth first.
  void GetTabOrderList(std::vector<TWinControl*>& List);
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                               bool CheckParent);
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
  void SelectFirst();
  // Makes a child visible (and its parents): a page control overrides it to
  // show the page holding the child.
  virtual void ShowControl(TControl* AControl);

  // The background brush, in the control's Color.
  TBrush* GetBrush() const { return FBrush; }
  bool GetCtl3D() const { return FCtl3D; }
  void SetCtl3D(bool Value);
  bool GetParentCtl3D() const { return FParentCtl3D; }
  void SetParentCtl3D(bool Value);

  // Paints the control and its children into DC with its top-left at
  // (X, Y), outside the paint cycle.
  void PaintTo(HDC DC, Integer X, Integer Y);
  // Paints through an off-screen bitmap, so a repaint never shows its
  // steps.
  bool GetDoubleBuffered() const { return FDoubleBuffered; }
  void SetDoubleBuffered(bool Value) { FDoubleBuffered = Value; }

  // --- Docking (docking.cpp) ------------------------------------------------------
  // A dock site takes controls dragged or docked onto it.
  bool GetDockSite() const { return FDockSite; }
  void SetDockSite(bool Value);
  // Whether the site's dock manager places and paints its clients.
  bool GetUseDockManager() const { return FUseDockManager; }
  void SetUseDockManager(bool Value);
  // The site's dock manager (made by CreateDockManager when the site uses
  // one), or nil.
  TDockTree* GetDockManager() const { return FDockManager; }
  // The controls docked here, in docking order.
  Integer GetDockClientCount() const { return static_cast<Integer>(FDockClients.size()); }
  TControl* GetDockClient(Integer Index) const { return FDockClients.at(size_t(Index)); }
  // Whether Source may dock at (X, Y) (client coordinates); positions the
  // offered rectangle, then asks OnDockOver. Accepts by default.
  virtual void DockOver(TDragDockObject* Source, Integer X, Integer Y, TDragState State,
                        bool& Accept);
  // Where a client may dock: InfluenceRect (screen) is where the mouse
  // offers it to this site, the site's bounds grown by a margin by default;
  // OnGetSiteInfo may change both.
  virtual void GetSiteInfo(TControl* Client, TRect& InfluenceRect, const TPoint& MousePos,
                           bool& CanDock);
  // Docks Source's control here, then fires OnDockDrop.
  virtual void DockDrop(TDragDockObject* Source, Integer X, Integer Y);
  // Sets Source's DockRect (screen) to where its control would dock.
  virtual void PositionDockRect(TDragDockObject* Source);

  TDockDropEvent OnDockDrop;
  TDockOverEvent OnDockOver;
  TGetSiteInfoEvent OnGetSiteInfo;
  TUnDockEvent OnUnDock;
  // Paints the control's own client area into DC.
  virtual void PaintWindow(HDC DC);
  HDC GetDeviceContext(HWND& WindowHandle) override;

  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  TRect GetClientRect() override;
  TPoint GetClientOrigin() override;
  bool GetShowing() const override;
  void Invalidate() override;
  void Repaint() override;
  void Update() override;
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;
  void Loaded() override;

 protected:
  friend class TControl;
  friend class TDockTree;  // places clients in the site's client rectangle
  void WndProc(TMessage& Message) override;
  // Keys; a key set to 0 (#0) is consumed.
  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void KeyUp(Word& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  bool DoKeyDown(TMessage& Message);
  bool DoKeyUp(TMessage& Message);
  bool DoKeyPress(TMessage& Message);
  virtual void DoEnter();
  virtual void DoExit();
  // Whether a top-level control sees its controls' keys first.
  virtual bool PreviewKeys() { return false; }
  // WM_PAINT: the window's own painting, then the windowless children in
  // z-order, into the DC of wParam or of BeginPaint.
  void PaintHandler(TMessage& Message);
  // Paints the windowless children from First (nil: all) up.
  void PaintControls(HDC DC, TControl* First);
  // Routes a mouse message to the windowless child under it or holding
  // the capture; true when one took it.
  bool IsControlMouseMsg(TMessage& Message);
  virtual void CreateParams(TCreateParams& Params);
  // Makes Params a window of the registered class ControlClassName (a
  // standard control), whose procedure becomes the default one.
  void CreateSubClass(TCreateParams& Params, const char* ControlClassName);
  virtual void CreateHandle();
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams& Params);
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  // Destroys the children's windows and then this one.
  void DestroyHandle();
  // Adopts a window made elsewhere (nil lets the current one go without
  // destroying it); the previous window is given back its procedure.
  void SetWindowHandle(HWND Value);
  // The procedure below the control's: the class's, or the subclassed
  // standard control's.
  void DefWndProc(TMessage& Message);
  // The window's procedure: WindowProc inside the exception boundary.
  void MainWndProc(TMessage& Message);
  std::string RealGetText() override;
  void SetZOrder(bool TopMost) override;
  void ChangeScale(Integer M, Integer D) override;
  bool PaletteChanged(bool Foreground) override;
  bool CanAutoSize(Integer& NewWidth, Integer& NewHeight) override;

  // The dock manager a site gets: a TDockTree by default.
  virtual TDockTree* CreateDockManager();
  // A client arrives (ARect: client coordinates) or leaves; the default
  // makes the site its parent, or does nothing.
  virtual void DoAddDockClient(TControl* Client, const TRect& ARect);
  virtual void DoRemoveDockClient(TControl* Client);
  // Asks OnUnDock whether Client may leave for NewTarget.
  virtual bool DoUnDock(TWinControl* NewTarget, TControl* Client);
  // The dock messages' default handling.
  void DockMessage(TMessage& Message);

  // Alignment of the children within Rect (the client area).
  void AlignControl(TControl* AControl);
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  virtual void AdjustClientRect(TRect& Rect) { Rect = GetClientRect(); }
  // alCustom children: order and placement.
  virtual bool CustomAlignInsertBefore(TControl* C1, TControl* C2) { return false; }
  virtual void CustomAlignPosition(TControl* Control, Integer& NewLeft, Integer& NewTop,
                                   Integer& NewWidth, Integer& NewHeight, TRect& AlignRect) {}
  // Reads the bounds back from the window.
  void UpdateBounds();
  // Shows or hides the window after Visible changed.
  void UpdateControlState();
  // The top-level control tracks which control has the focus: it sends
  // CM_EXIT up from the one that lost it, CM_ENTER down to the one that got
  // it and CM_FOCUSCHANGED to its controls. Forms add their active control.
  virtual bool SetFocusedControl(TWinControl* Control);
  // On the top-level control: Control (hidden, disabled or leaving) must
  // not keep the focus record.
  virtual void DefocusChild(TWinControl* Control, bool Removing);
  void Notification(TComponent* AComponent, TOperation Operation) override;

  std::atomic<HWND> FHandle{nullptr};
  HWND FParentWindow = nullptr;
  WNDPROC FDefWndProc = nullptr;
  WNDPROC FObjectInstance = nullptr;
  std::vector<TControl*> FControls;
  std::vector<TWinControl*> FWinControls;
  std::vector<TWinControl*> FTabList;
  Integer FTabOrder = -1;
  bool FTabStop = false;
  bool FCtl3D = true;
  bool FParentCtl3D = true;
  Integer FAlignLevel = 0;
  TWinControl* FFocusedControl = nullptr;
  TBrush* FBrush;
  // Counts focus changes, so a change made by a CM_EXIT or CM_ENTER handler
  // ends the one in progress.
  Integer FFocusCount = 0;
  bool FDoubleBuffered = false;
  bool FDockSite = false;
  bool FUseDockManager = false;
  TDockTree* FDockManager = nullptr;
  std::vector<TControl*> FDockClients;

 private:
  static LRESULT InitWndProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  TWinControl* TopParent();
  HWND PrecedingWindow(TWinControl* Control) const;
  void UpdateTabOrder(Integer Value);
  // Keys, the wheel, context menus and reflected notifications; true when
  // the message was handled.
  bool DispatchInput(TMessage& Message);
  void FixupTabList();
  void DoAlign(TAlign AAlign, TControl* AControl, TRect& Rect, const TPoint& ParentSize);
  void DoPosition(TControl* Control, TAlign AAlign, TRect& Rect, const TPoint& ParentSize);
  // Lets the clients go and stops being a site (docking.cpp).
  void SiteDestroying();
};

// A windowless control that paints itself: its parent's paint calls Paint
// with Canvas bound to the parent's DC, clipped to the control.
class TGraphicControl : public TControl {
  PLAT_DECLARE_CLASS(TGraphicControl, TControl)
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  TCanvas* GetCanvas() const { return FCanvas; }
  void Dispatch(TMessage& Message) override;

 protected:
  virtual void Paint() {}

 private:
  TCanvas* FCanvas;
};

// A windowed control that paints itself: Paint draws on Canvas, which is
// bound to the window's DC during WM_PAINT and takes one of its own when
// Paint is called outside it.
class TCustomControl : public TWinControl {
  PLAT_DECLARE_CLASS(TCustomControl, TWinControl)
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  TCanvas* GetCanvas() const { return FCanvas; }
  void PaintWindow(HDC DC) override;
  void Dispatch(TMessage& Message) override;
  virtual void Paint() {}

 protected:
  void DestroyWindowHandle() override;

 private:
  TCanvas* FCanvas;
};

// The control that owns a window, or nil.
TWinControl* FindControl(HWND Handle);
// The control of the window, or of its nearest ancestor that has one.
TWinControl* FindControlOrParent(HWND Handle);
// Whether Ancestor is the parent, grandparent, ... of Window.
bool IsAncestorWindow(HWND Window, HWND Ancestor);
// The deepest visible descendant of Window at Point (Window's client
// coordinates), disabled ones included; Window itself when no child holds
// it.
HWND ChildWindowAtPoint(HWND Window, TPoint Point);
// The deepest visible window at a screen point, disabled children
// included; nil when none.
HWND WindowAtScreenPoint(TPoint Point);
// The control holding the mouse: a windowed one, or a windowless one whose
// parent's window holds the window system's capture for it.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);
// The key pre-processing of message loops: offers a key message to the
// focused control as CN_KEYDOWN, CN_CHAR... before it is dispatched; true
// when the control took it (the loop then drops it).
bool IsKeyMsg(MSG& Msg);
// The control under a screen point that takes drops: windowless children
// included, disabled ones only when AllowDisabled.
TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled);
// The control being dragged, or nil.
TControl* DragControl();
// Forgets a control going away wherever the mouse tracking and dragging
// remember it.
void ControlDestroyed(TControl* Control);

// Controls use the window system's newer looks (client edges).
inline constexpr bool NewStyleControls = true;

// The unit that registers the controls' classes and published properties.
const TUnitInfo* ControlsUnit();

}  // namespace plat
