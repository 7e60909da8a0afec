/*
 * Implements the base control: Perform runs a message through the replaceable window procedure
 * into WndProc. WndProc rewrites double clicks, starts automatic drags and tracks the left button,
 * then hands the message to Dispatch, which turns mouse, context-menu, wheel and change messages
 * into the control's methods and events; DefaultHandler keeps the text of a windowless control. A
 * size change passes CheckNewSize (CanResize, auto size, constraints) and then asks the parent to
 * realign. A windowless control's mouse capture is kept in a per-thread record beside the parent
 * window's capture. Handlers may free the control, so each step after one is guarded by Survives
 * or a TFreeWatch before members are touched again.
 */
#include <algorithm>
#include <cstring>

#include "platform/forms/actions.h"
#include "platform/forms/controls.h"
#include "platform/forms/docking.h"
#include "platform/forms/internal/drag.h"
#include "platform/forms/forms_messages.h"
#include "platform/forms/menus.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/debug_output.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/free_watch.h"
#include "platform/rtl/numeric.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"
#include "platform/user/paint.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TSizeConstraints, TPersistent, nullptr)
PLAT_IMPLEMENT_CLASS(TControl, TComponent, nullptr)

TExceptionHandler ApplicationHandleException;

// Must run inside a catch block, because the bare throw rethrows the exception being handled. An
// installed application handler takes over entirely; otherwise EAbort is swallowed and any other
// exception's message goes to the debug output.
void HandleControlException(TObject* Sender) {
  if (ApplicationHandleException) {
    ApplicationHandleException(Sender);
    return;
  }
  try {
    throw;
  } catch (EAbort&) {
  } catch (Exception& E) {
    OutputDebugString(E.Message);
  } catch (std::exception& E) {
    OutputDebugString(E.what());
  } catch (...) {
    OutputDebugString("Unknown exception");
  }
}

// Several framework values share one system cursor: crVSplit uses the north-south sizing cursor,
// and crDrag and crMultiDrag use the plain arrow. crDefault, crNone and unlisted values return nil
// without loading anything.
HCURSOR StandardCursor(TCursor Cursor) {
  int Id = 0;
  switch (Cursor) {
    case crArrow: Id = IDC_ARROW; break;
    case crCross: Id = IDC_CROSS; break;
    case crIBeam: Id = IDC_IBEAM; break;
    case crSizeNESW: Id = IDC_SIZENESW; break;
    case crSizeNS: case crVSplit: Id = IDC_SIZENS; break;
    case crSizeNWSE: Id = IDC_SIZENWSE; break;
    case crSizeWE: case crHSplit: Id = IDC_SIZEWE; break;
    case crUpArrow: Id = IDC_UPARROW; break;
    case crHourGlass: case crSQLWait: Id = IDC_WAIT; break;
    case crNo: case crNoDrop: Id = IDC_NO; break;
    case crAppStart: Id = IDC_APPSTARTING; break;
    case crHelp: Id = IDC_HELP; break;
    case crHandPoint: Id = IDC_HAND; break;
    case crSizeAll: Id = IDC_SIZEALL; break;
    case crDrag: case crMultiDrag: Id = IDC_ARROW; break;
    default: return nullptr;
  }
  return LoadCursor(nullptr, MAKEINTRESOURCE(Id));
}

// --- TSizeConstraints ---------------------------------------------------------

void TSizeConstraints::Assign(TPersistent* Source) {
  // Copies all four limits together and fires Change once, without the ordering adjustments the
  // setters make; any other source goes to the inherited Assign.
  auto* Other = dynamic_cast<TSizeConstraints*>(Source);
  if (Other == nullptr) {
    inherited::Assign(Source);
    return;
  }
  FMinHeight = Other->FMinHeight;
  FMaxHeight = Other->FMaxHeight;
  FMinWidth = Other->FMinWidth;
  FMaxWidth = Other->FMaxWidth;
  Change();
}

TPersistent* TSizeConstraints::GetOwner() { return FControl; }

// A maximum below the minimum lifts the minimum... the other way round: a
// new maximum pulls a larger minimum down, a new minimum pushes a smaller
// maximum up, so the pair stays ordered.
void TSizeConstraints::SetMaxHeight(TConstraintSize Value) {
  // Negative values become 0, which means no limit, and an unchanged value fires nothing. Example:
  // with MinHeight 50, a new MaxHeight of 30 pulls MinHeight down to 30, while a MaxHeight of 0
  // leaves MinHeight alone.
  if (Value < 0) Value = 0;
  if (Value == FMaxHeight) return;
  FMaxHeight = Value;
  if (Value > 0 && Value < FMinHeight) FMinHeight = Value;
  Change();
}
void TSizeConstraints::SetMaxWidth(TConstraintSize Value) {
  if (Value < 0) Value = 0;
  if (Value == FMaxWidth) return;
  FMaxWidth = Value;
  if (Value > 0 && Value < FMinWidth) FMinWidth = Value;
  Change();
}
void TSizeConstraints::SetMinHeight(TConstraintSize Value) {
  if (Value < 0) Value = 0;
  if (Value == FMinHeight) return;
  FMinHeight = Value;
  // With MaxHeight 0 there is no maximum to push. Example: with MaxHeight 40, a new MinHeight of
  // 60 lifts MaxHeight to 60.
  if (FMaxHeight > 0 && Value > FMaxHeight) FMaxHeight = Value;
  Change();
}
void TSizeConstraints::SetMinWidth(TConstraintSize Value) {
  if (Value < 0) Value = 0;
  if (Value == FMinWidth) return;
  FMinWidth = Value;
  if (FMaxWidth > 0 && Value > FMaxWidth) FMaxWidth = Value;
  Change();
}
// TControl's constructor points OnChange at ConstraintsChanged, so every accepted change runs
// AdjustSize again.
void TSizeConstraints::Change() {
  if (OnChange) OnChange(this);
}

// --- Capture ---------------------------------------------------------------------

namespace {
// The windowless control holding the mouse through its parent's window.
thread_local TControl* CaptureControl = nullptr;
}  // namespace

// The window system knows only windows, so this returns the control that owns the capturing
// window. If the recorded windowless control is a child of that control, the child is returned
// instead; a record whose parent does not hold the capture is ignored.
TControl* GetCaptureControl() {
  TControl* Result = FindControl(GetCapture());
  if (Result != nullptr && CaptureControl != nullptr && CaptureControl->GetParent() == Result)
    Result = CaptureControl;
  return Result;
}

// The windowless record is cleared first, so the mouse never stays with a stale child. Nil
// releases the capture only when a framework control holds it. A windowless control without a
// parent cannot capture and is ignored; one with a parent records itself and captures through its
// parent's window.
void SetCaptureControl(TControl* Control) {
  CaptureControl = nullptr;
  if (Control == nullptr) {
    if (FindControl(GetCapture()) != nullptr) ReleaseCapture();
    return;
  }
  auto* Win = dynamic_cast<TWinControl*>(Control);
  if (Win == nullptr) {
    if (Control->GetParent() == nullptr) return;
    CaptureControl = Control;
    Win = Control->GetParent();
  }
  SetCapture(Win->GetHandle());
}

// --- TControl ------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  // WindowProc starts out as WndProc; SetWindowProc may replace it, and Perform always goes
  // through it.
  FWindowProc = [this](TMessage& Message) { WndProc(Message); };
  FFont = new TFont();
  FFont->OnChange = TNotifyEvent(this, &TControl::FontChanged);
  FConstraints = new TSizeConstraints(this);
  FConstraints->OnChange = TNotifyEvent(this, &TControl::ConstraintsChanged);
  // The default style captures the mouse while the left button is down, turns a press and release
  // into Click, lets the name set the caption, and reports double clicks.
  FControlStyle = {csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
}

// Capture, docking and mouse or drag tracking forget this control before it leaves its parent. The
// action link, the constraints and the font are owned and freed here.
TControl::~TControl() {
  if (CaptureControl == this) SetCaptureControl(nullptr);
  DockDestroying();
  ControlDestroyed(this);
  // A windowed control has left its parent in its own destructor.
  if (FParent != nullptr) FParent->RemoveControl(this);
  delete FActionLink;
  FActionLink = nullptr;
  delete FConstraints;
  delete FFont;
}

// Builds a message whose Result starts at 0 and runs it synchronously through FWindowProc, so a
// message nobody answers returns 0.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage Message{Msg, WParam, LParam, 0};
  FWindowProc(Message);
  return Message.Result;
}

void TControl::WndProc(TMessage& Message) {
  // A dockable top-level window is dragged by its caption into dock sites
  // rather than moved by the window system.
  if (Message.Msg == WM_NCLBUTTONDOWN && Message.WParam == HTCAPTION && FDragKind == dkDock &&
      FParent == nullptr) {
    forms_internal::BeginCaptionDockDrag(this);
    return;
  }
  switch (Message.Msg) {
    // For each button, the double-click code lies the same distance above its down code, so one
    // subtraction turns any of the three into its own button's down message.
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      // Without double clicks a second click is a second press.
      if (!FControlStyle.Contains(csDoubleClicks))
        Message.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
      break;
    default:
      break;
  }
  // In automatic drag mode the press starts a drag and goes no further, so no MouseDown or click
  // follows it. csLButtonDown holds the left button's state across messages.
  if (Message.Msg == WM_LBUTTONDOWN || Message.Msg == WM_LBUTTONDBLCLK) {
    if (FDragMode == dmAutomatic) {
      BeginDrag(false);
      return;
    }
    FControlState.Include(csLButtonDown);
  }
  else if (Message.Msg == WM_LBUTTONUP)
    FControlState.Exclude(csLButtonDown);
  // Only text and visibility changes are passed on to the dock host; every other message goes
  // straight to Dispatch.
  if (Message.Msg != WM_SETTEXT && Message.Msg != CM_VISIBLECHANGED) {
    Dispatch(Message);
    return;
  }
  // A new text fires OnChange, showing or hiding a form OnShow or OnHide:
  // a handler that freed the control leaves no dock host to tell.
  if (Survives(this, [&] { Dispatch(Message); })) NotifyDockHost(Message);
}

void TControl::Dispatch(TMessage& Message) {
  // The window's own handling of a mouse message may run handlers too (a
  // standard button's click, a list's selection, a track bar's move, a
  // context menu): each of them may free this control, or its form.
  switch (Message.Msg) {
    case WM_LBUTTONDOWN: {
      // The capture is taken before the window's own handling, so the release reaches this control
      // even when it happens outside it. csClicked marks a press that may become a Click on
      // release.
      if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
      if (FControlStyle.Contains(csClickEvents)) FControlState.Include(csClicked);
      if (Survives(this, [&] { DefaultHandler(Message); })) DoMouseDown(Message, mbLeft, {});
      return;
    }
    case WM_LBUTTONDBLCLK: {
      // The release after a double click is no click of its own.
      if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
      TFreeWatch Watch(this);
      DefaultHandler(Message);
      // DblClick runs first and then MouseDown with ssDouble; each is skipped once a handler has
      // freed the control.
      if (!Watch.Freed() && FControlStyle.Contains(csClickEvents)) DblClick();
      if (!Watch.Freed()) DoMouseDown(Message, mbLeft, {ssDouble});
      return;
    }
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      TFreeWatch Watch(this);
      DefaultHandler(Message);
      if (!Watch.Freed())
        DoMouseDown(Message, Message.Msg == WM_RBUTTONDOWN ? mbRight : mbMiddle, {});
      return;
    }
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
      TFreeWatch Watch(this);
      DefaultHandler(Message);
      if (!Watch.Freed())
        DoMouseDown(Message, Message.Msg == WM_RBUTTONDBLCLK ? mbRight : mbMiddle, {ssDouble});
      return;
    }
    case WM_MOUSEMOVE: {
      // csNoStdEvents suppresses MouseMove and so its event.
      if (Survives(this, [&] { DefaultHandler(Message); }) &&
          !FControlStyle.Contains(csNoStdEvents))
        MouseMove(KeysToShiftState(Message.WParam), GET_X_LPARAM(Message.LParam),
                  GET_Y_LPARAM(Message.LParam));
      return;
    }
    // The release drops the capture. If this control saw the matching press, Click fires only when
    // the release point lies inside the client rectangle, whose right and bottom edges are
    // exclusive. Example: with width 80, a release at x = 80 gives no click, but MouseUp still
    // fires.
    case WM_LBUTTONUP: {
      TFreeWatch Watch(this);
      DefaultHandler(Message);
      if (Watch.Freed()) return;
      if (FControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
      if (FControlState.Contains(csClicked)) {
        FControlState.Exclude(csClicked);
        const TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        const TRect R = GetClientRect();
        if (P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom) Click();
        if (Watch.Freed()) return;
      }
      DoMouseUp(Message, mbLeft);
      return;
    }
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      TFreeWatch Watch(this);
      DefaultHandler(Message);
      // A right release the window took (its context menu) is no mouse-up.
      if (Watch.Freed() || (Message.Msg == WM_RBUTTONUP && Message.Result != 0)) return;
      DoMouseUp(Message, Message.Msg == WM_RBUTTONUP ? mbRight : mbMiddle);
      return;
    }
    case WM_CONTEXTMENU: {
      // The message carries screen coordinates, and the handler receives client coordinates. The
      // exceptions are the keyboard's (-1, -1) and a parentless windowless control, whose points
      // pass through unchanged.
      TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      // (-1, -1) comes from the keyboard: the menu opens at the control.
      const bool FromKeyboard = P.X == -1 && P.Y == -1;
      bool Handled = false;
      // A windowless control without a parent has no client coordinates.
      const bool Placed = FParent != nullptr || Is<TWinControl>(this);
      TFreeWatch Watch(this);
      DoContextPopup(FromKeyboard || !Placed ? P : ScreenToClient(P), Handled);
      // A control its handler freed shows no menu of its own.
      Message.Result = Handled || Watch.Freed() ? 1 : 0;
      if (Message.Result != 0) return;
      TPopupMenu* Menu = GetPopupMenu();
      if (Menu != nullptr && Menu->GetAutoPopup()) {
        // A keyboard request opens the menu at the control's top-left corner on screen; a mouse
        // request uses the message's screen point.
        if (FromKeyboard) P = ClientToScreen(Point(0, 0));
        Menu->SetPopupComponent(this);
        Menu->Popup(P.X, P.Y);
        Message.Result = 1;
        return;
      }
      // Without an auto-popup menu, the window's own handling gets the unhandled request.
      DefaultHandler(Message);
      return;
    }
    // The low word of wParam holds the key flags and its high word the signed delta. A turn nobody
    // handles is sent to the parent as the same message, so it climbs the chain until a control
    // takes it, and the parent's answer becomes this Result.
    case CM_MOUSEWHEEL: {
      const TShiftState Shift = KeysToShiftState(LOWORD(uint32_t(Message.WParam)));
      const Integer Delta = GET_WHEEL_DELTA_WPARAM(Message.WParam);
      const TPoint P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      // A control its handler freed has used up the turn.
      TFreeWatch Watch(this);
      if (DoMouseWheel(Shift, Delta, P) || Watch.Freed())
        Message.Result = 1;
      else if (FParent != nullptr)
        Message.Result = FParent->Perform(CM_MOUSEWHEEL, Message.WParam, Message.LParam);
      return;
    }
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      // Parents hear of the mouse entering and leaving their controls.
      if (FParent != nullptr)
        FParent->Perform(Message.Msg, 0, reinterpret_cast<LPARAM>(this));
      return;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
      if (GetMouseCapture()) SetMouseCapture(false);
      FControlState.Exclude(csClicked);
      DefaultHandler(Message);
      return;
    // A windowless control counts every point of its bounds as client area.
    case CM_HITTEST:
      Message.Result = HTCLIENT;
      return;
    case CM_FLOAT:
      FloatAt(reinterpret_cast<TDragDockObject*>(Message.WParam)->DockRect);
      return;
    case CM_VISIBLECHANGED:
      // IsVisible is forced true, so the area is repainted after hiding as well. The background is
      // erased unless the control is now visible and opaque or its parent is opaque.
      InvalidateControl(true, FVisible && FControlStyle.Contains(csOpaque));
      return;
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
    case CM_TEXTCHANGED:
      Invalidate();
      return;
    case CM_PARENTCOLORCHANGED:
      // Only a control still following its parent takes the colour. A non-zero wParam supplies the
      // colour in lParam; zero reads the parent's. SetColor clears FParentColor, so the flag is
      // set back afterwards.
      if (FParentColor) {
        SetColor(Message.WParam != 0 ? static_cast<TColor>(Message.LParam) : FParent->GetColor());
        FParentColor = true;
      }
      return;
    case CM_PARENTFONTCHANGED:
      // Assign fires FontChanged, which clears FParentFont, so the flag is restored after the
      // copy.
      if (FParentFont) {
        TFont* Source = Message.WParam != 0 ? reinterpret_cast<TFont*>(Message.LParam)
                                            : FParent->GetFont();
        FFont->Assign(Source);
        FParentFont = true;
      }
      return;
    case CM_PARENTSHOWHINTCHANGED:
      // SetShowHint clears FParentShowHint, so the flag is restored afterwards.
      if (FParentShowHint && FParent != nullptr) {
        SetShowHint(FParent->GetShowHint());
        FParentShowHint = true;
      }
      return;
    default:
      DefaultHandler(Message);
  }
}

// The text store of a windowless control. WM_GETTEXT copies at most wParam - 1 characters to the
// buffer at lParam, adds a terminator and returns the count. Example: "Hello" with wParam 4 copies
// "Hel" and returns 3. A zero wParam or a nil buffer returns 0 and writes nothing; other messages
// leave Result as it was.
void TControl::DefaultHandler(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETTEXT: {
      if (Message.LParam == 0 || Message.WParam == 0) {
        Message.Result = 0;
        return;
      }
      const size_t Count = std::min(FText.size(), size_t(Message.WParam) - 1);
      auto* Buffer = reinterpret_cast<char*>(Message.LParam);
      std::memcpy(Buffer, FText.data(), Count);
      Buffer[Count] = '\0';
      Message.Result = static_cast<LRESULT>(Count);
      return;
    }
    case WM_GETTEXTLENGTH:
      Message.Result = static_cast<LRESULT>(FText.size());
      return;
    case WM_SETTEXT:
      // A nil lParam clears the text.
      FText = Message.LParam != 0 ? reinterpret_cast<const char*>(Message.LParam) : "";
      Message.Result = 1;
      return;
    default:
      return;
  }
}

void TControl::Click() {
  // An OnClick of its own (not the action's) wins over the action.
  TBasicAction* Action = GetAction();
  // Comparing OnClick with the action's OnExecute separates an OnClick that ActionChange copied
  // from the action from one set on its own. Without an action, OnClick alone runs.
  if (OnClick && Action != nullptr && !(OnClick == Action->OnExecute))
    OnClick(this);
  else if (Action != nullptr)
    FActionLink->Execute(this);
  else if (OnClick)
    OnClick(this);
}

TBasicAction* TControl::GetAction() const {
  return FActionLink != nullptr ? FActionLink->GetAction() : nullptr;
}

// Nil frees the link and ends action-client status. Otherwise the link is made once and reused.
// While the action is still loading, ActionChange only fills properties left at their defaults.
// FreeNotification lets Notification drop the action when it is freed.
void TControl::SetAction(TBasicAction* Value) {
  if (Value == nullptr) {
    delete FActionLink;
    FActionLink = nullptr;
    FControlStyle.Exclude(csActionClient);
    return;
  }
  // An action client: the application brings its action up to date when
  // it goes idle.
  FControlStyle.Include(csActionClient);
  if (FActionLink == nullptr) FActionLink = CreateActionLink();
  FActionLink->SetAction(Value);
  // Link changes reach DoActionChange, which ignores any sender other than the current action.
  FActionLink->OnChange = TNotifyEvent(this, &TControl::DoActionChange);
  ActionChange(Value, Value->GetComponentState().Contains(csLoading));
  Value->FreeNotification(this);
}

TControlActionLink* TControl::CreateActionLink() { return new TControlActionLink(this); }

void TControl::DoActionChange(TObject* Sender) {
  if (Sender == GetAction()) ActionChange(Sender, false);
}

// Only custom actions are taken. Without CheckDefaults every property comes from the action. With
// it, only properties that still look like defaults are taken: an empty caption or hint, a control
// still enabled or visible, or no OnClick. Example: a control loaded as disabled stays disabled
// whatever the action says.
void TControl::ActionChange(TObject* Sender, bool CheckDefaults) {
  auto* Action = dynamic_cast<TCustomAction*>(Sender);
  if (Action == nullptr) return;
  if (!CheckDefaults || GetCaption().empty()) SetCaption(Action->GetCaption());
  if (!CheckDefaults || GetEnabled()) SetEnabled(Action->GetEnabled());
  if (!CheckDefaults || FHint.empty()) SetHint(Action->GetHint());
  if (!CheckDefaults || FVisible) SetVisible(Action->GetVisible());
  if (!CheckDefaults || !OnClick) OnClick = Action->OnExecute;
}

void TControl::InitiateAction() {
  if (FActionLink != nullptr) FActionLink->Update();
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* Value) {
  if (auto* Win = dynamic_cast<TWinControl*>(Value)) SetParent(Win);
}

void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  // FParent itself is not assigned here. Making a control its own parent throws EInvalidOperation.
  if (static_cast<TControl*>(AParent) == this) throw EInvalidOperation(sControlParentSetToSelf);
  if (FParent != nullptr) FParent->RemoveControl(this);
  if (AParent != nullptr) AParent->InsertControl(this);
}

void TControl::ReadState(TReader* Reader) {
  // csReadingState marks the control while its properties stream in.
  FControlState.Include(csReadingState);
  inherited::ReadState(Reader);
  FControlState.Exclude(csReadingState);
  // What was not read comes from the parent now.
  if (FParent != nullptr) {
    Perform(CM_PARENTCOLORCHANGED, 0, 0);
    Perform(CM_PARENTFONTCHANGED, 0, 0);
    Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
    if (auto* Win = dynamic_cast<TWinControl*>(this)) Win->Perform(CM_PARENTCTL3DCHANGED, 0, 0);
  }
}

// --- Bounds ---------------------------------------------------------------------------

bool TControl::CheckNewSize(Integer& NewWidth, Integer& NewHeight) {
  // Works on copies, so when CanResize refuses, the method returns false and leaves the caller's
  // values alone. After that, auto size replaces the dimensions the alignment leaves free, and the
  // constraints (which ConstrainedResize may alter) clamp the result. The maximum is applied
  // before the minimum, so the minimum wins a conflict, and zero limits are skipped. Example:
  // width 300 with MaxWidth 200 becomes 200.
  Integer W = NewWidth;
  Integer H = NewHeight;
  if (!CanResize(W, H)) return false;
  if (FAutoSize) {
    Integer AutoW = W;
    Integer AutoH = H;
    if (CanAutoSize(AutoW, AutoH)) {
      // An aligned control keeps the size its alignment gives it.
      if (FAlign != alTop && FAlign != alBottom && FAlign != alClient) W = AutoW;
      if (FAlign != alLeft && FAlign != alRight && FAlign != alClient) H = AutoH;
    }
  }
  Integer MinW = FConstraints->GetMinWidth();
  Integer MinH = FConstraints->GetMinHeight();
  Integer MaxW = FConstraints->GetMaxWidth();
  Integer MaxH = FConstraints->GetMaxHeight();
  ConstrainedResize(MinW, MinH, MaxW, MaxH);
  if (MaxW > 0 && W > MaxW) W = MaxW;
  if (MinW > 0 && W < MinW) W = MinW;
  if (MaxH > 0 && H > MaxH) H = MaxH;
  if (MinH > 0 && H < MinH) H = MinH;
  NewWidth = W;
  NewHeight = H;
  return true;
}

void TControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  if (!CheckNewSize(AWidth, AHeight)) return;
  // A rectangle that has not changed stops here after the checks, so no repaint, realign or Resize
  // happens.
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  // The old rectangle is invalidated, with erasing, before the fields change and the new one
  // after, so both areas repaint.
  InvalidateControl(FVisible, false);
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  UpdateAnchorRules();
  Invalidate();
  // The parent aligning its controls runs their OnResize, which may free
  // this control.
  if (!Survives(this, [this] { RequestAlign(); })) return;
  // Resize, and with it OnResize, is held back while the component is loading.
  if (!GetComponentState().Contains(csLoading)) Resize();
}

void TControl::UpdateBoundsRect(const TRect& R) {
  FLeft = R.Left;
  FTop = R.Top;
  FWidth = R.Width();
  FHeight = R.Height();
}

// The base client area is the whole bounds, starting at the control's own origin.
TRect TControl::GetClientRect() { return Rect(0, 0, FWidth, FHeight); }

void TControl::SetClientWidth(Integer Value) {
  // The border size is kept: the difference between the width and the client width is added to the
  // new value. Example: width 100, client width 96 and Value 200 ask for width 204.
  SetBounds(FLeft, FTop, FWidth - GetClientWidth() + Value, FHeight);
}

void TControl::SetClientHeight(Integer Value) {
  SetBounds(FLeft, FTop, FWidth, FHeight - GetClientHeight() + Value);
}

TPoint TControl::GetClientOrigin() {
  // A windowless control's origin is its offset inside the parent's client origin, so it needs a
  // parent; without one, EInvalidOperation names the control. ClientToScreen and ScreenToClient
  // throw the same way.
  if (FParent == nullptr) throw EInvalidOperation(Format(sParentRequired, {GetName()}));
  TPoint P = FParent->GetClientOrigin();
  P.X += FLeft;
  P.Y += FTop;
  return P;
}

TPoint TControl::ClientToScreen(const TPoint& Point) {
  const TPoint Origin = GetClientOrigin();
  return TPoint{Point.X + Origin.X, Point.Y + Origin.Y};
}

TPoint TControl::ScreenToClient(const TPoint& Point) {
  const TPoint Origin = GetClientOrigin();
  return TPoint{Point.X - Origin.X, Point.Y - Origin.Y};
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::RequestAlign() {
  if (FParent != nullptr) FParent->AlignControl(this);
}

void TControl::UpdateAnchorRules() {
  // Skipped while alignment moves the control and while loading; Loaded calls it again afterwards.
  // Without a parent, or with the default left-top anchors, no rules are kept and the parent size
  // is cleared.
  if (FAnchorMove || GetComponentState().Contains(csLoading)) return;
  if (FParent == nullptr || FAnchors == TAnchors{akLeft, akTop}) {
    FOriginalParentSize = TPoint{};
    return;
  }
  // With akRight, X holds the width if akLeft is also set and the left edge otherwise; without
  // akRight it holds the centre. Example: left 10 and width 40 give 10 with akRight alone, and 10
  // + 20 = 30 with no akRight. Y follows the same pattern vertically.
  if (FAnchors.Contains(akRight))
    FAnchorRules.X = FAnchors.Contains(akLeft) ? FWidth : FLeft;
  else
    FAnchorRules.X = FLeft + FWidth / 2;
  if (FAnchors.Contains(akBottom))
    FAnchorRules.Y = FAnchors.Contains(akTop) ? FHeight : FTop;
  else
    FAnchorRules.Y = FTop + FHeight / 2;
  // The parent's client size at this moment is stored with the rules.
  const TRect R = FParent->GetClientRect();
  FOriginalParentSize = TPoint{R.Width(), R.Height()};
}

void TControl::SetAlign(TAlign Value) {
  if (FAlign == Value) return;
  FAlign = Value;
  // AnchorAlign is indexed by the alignment value; for example, alTop brings left, top and right
  // anchors.
  FAnchors = AnchorAlign[Value];
  UpdateAnchorRules();
  RequestAlign();
}

void TControl::SetAnchors(TAnchors Value) {
  if (FAnchors == Value) return;
  FAnchors = Value;
  UpdateAnchorRules();
}

void TControl::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  // Turning AutoSize off keeps the current size.
  if (Value) AdjustSize();
}

void TControl::AdjustSize() {
  if (GetComponentState().Contains(csLoading)) return;
  // SetBounds applies the auto size; a size that does not change is
  // forced through by asking with a different one first.
  Integer W = FWidth;
  Integer H = FHeight;
  if (!CheckNewSize(W, H)) return;
  // SetBounds is called only when the checked size differs from the current one; it runs
  // CheckNewSize again itself. Loading skips this, and Loaded calls AdjustSize afterwards.
  if (W != FWidth || H != FHeight) SetBounds(FLeft, FTop, W, H);
}

void TControl::ConstraintsChanged(TObject* Sender) { AdjustSize(); }

// --- Looks ------------------------------------------------------------------------------

void TControl::SetVisible(bool Value) {
  if (FVisible == Value) return;
  // VisibleChanging runs while the old state still holds.
  VisibleChanging();
  FVisible = Value;
  // A form shown or hidden fires OnShow or OnHide, which may free it.
  if (Survives(this, [&] { Perform(CM_VISIBLECHANGED, Value ? 1 : 0, 0); })) RequestAlign();
}

void TControl::Show() {
  if (FParent != nullptr) FParent->ShowControl(this);
  SetVisible(true);
}

void TControl::Hide() { SetVisible(false); }

bool TControl::GetShowing() const {
  // A control without a parent never counts as showing here.
  return FVisible && FParent != nullptr && FParent->GetShowing();
}

void TControl::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  FParentColor = false;
  Perform(CM_COLORCHANGED, 0, 0);
}

void TControl::SetParentColor(bool Value) {
  if (FParentColor == Value) return;
  FParentColor = Value;
  // Turning ParentColor on fetches the parent's colour at once, except while the component is
  // being read; ReadState sends the parent messages after reading.
  if (Value && FParent != nullptr && !GetComponentState().Contains(csReading))
    Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::SetFont(TFont* Value) { FFont->Assign(Value); }

void TControl::FontChanged(TObject* Sender) {
  FParentFont = false;
  Perform(CM_FONTCHANGED, 0, 0);
}

void TControl::SetParentFont(bool Value) {
  if (FParentFont == Value) return;
  FParentFont = Value;
  if (Value && FParent != nullptr && !GetComponentState().Contains(csReading))
    Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::SetText(const std::string& Value) {
  // The comparison goes through RealGetText, so setting the same text sends no message.
  if (GetText() == Value) return;
  // The new text fires OnChange, which may free the control.
  if (Survives(this, [&] { Perform(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Value.c_str())); }))
    Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetShowHint(bool Value) {
  if (FShowHint == Value) return;
  FShowHint = Value;
  FParentShowHint = false;
  Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool Value) {
  if (FParentShowHint == Value) return;
  FParentShowHint = Value;
  if (Value && FParent != nullptr && !GetComponentState().Contains(csReading))
    Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

void TControl::SetCursor(TCursor Value) {
  if (FCursor == Value) return;
  FCursor = Value;
  Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::SetPopupMenu(TPopupMenu* Value) {
  if (FPopupMenu == Value) return;
  // Free notification moves from the old menu to the new one, so Notification clears FPopupMenu
  // when that menu is freed.
  if (FPopupMenu != nullptr) FPopupMenu->RemoveFreeNotification(this);
  FPopupMenu = Value;
  if (Value != nullptr) Value->FreeNotification(this);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FPopupMenu) FPopupMenu = nullptr;
  // A freed action goes through SetAction(nullptr), which also frees the link and clears
  // csActionClient.
  if (Operation == opRemove && FActionLink != nullptr && AComponent == FActionLink->GetAction())
    SetAction(nullptr);
}

bool TControl::GetMouseCapture() { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool Value) {
  // Taking the capture while already holding it, or releasing it when not holding it, does
  // nothing.
  if (GetMouseCapture() == Value) return;
  SetCaptureControl(Value ? this : nullptr);
}

void TControl::SetName(const std::string& NewName) {
  // A caption still showing the name follows it.
  const bool ChangeText = FControlStyle.Contains(csSetCaption) &&
                          !GetComponentState().Contains(csLoading) && GetName() == GetText();
  inherited::SetName(NewName);
  if (ChangeText) SetText(NewName);
}

// Runs the work csLoading held back: anchor rules and auto size. It then calls ActionChange with
// CheckDefaults, so streamed properties keep precedence over the action's.
void TControl::Loaded() {
  inherited::Loaded();
  UpdateAnchorRules();
  if (FAutoSize) AdjustSize();
  if (GetAction() != nullptr) ActionChange(GetAction(), true);
}

// --- Painting and order --------------------------------------------------------------------

void TControl::InvalidateControl(bool IsVisible, bool IsOpaque) {
  // Works in the parent's window, because the bounds are in the parent's client coordinates.
  // Nothing happens while hidden, without a parent, or before the parent's window exists, since
  // GetWindowHandle makes none. The background is erased unless this control or its parent is
  // opaque.
  if (!IsVisible || FParent == nullptr) return;
  HWND Wnd = FParent->GetWindowHandle();
  if (Wnd == nullptr) return;
  const TRect R = GetBoundsRect();
  const bool Erase = !(IsOpaque || FParent->GetControlStyle().Contains(csOpaque));
  InvalidateRect(Wnd, &R, Erase ? TRUE : FALSE);
}

void TControl::Invalidate() { InvalidateControl(FVisible, FControlStyle.Contains(csOpaque)); }

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::Update() {
  // A windowless control has no window of its own, so painting what is invalid is left to the
  // parent.
  if (FParent != nullptr) FParent->Update();
}

void TControl::SetZOrder(bool TopMost) {
  // Only the parent's list of windowless controls is reordered, with its end as the top; a control
  // missing from it is left alone. The area is invalidated with erasing so the new stacking
  // repaints.
  if (FParent == nullptr) return;
  auto& List = FParent->FControls;
  auto It = std::find(List.begin(), List.end(), this);
  if (It == List.end()) return;
  List.erase(It);
  if (TopMost)
    List.push_back(this);
  else
    List.insert(List.begin(), this);
  InvalidateControl(FVisible, false);
}

// --- Scaling and palettes ---------------------------------------------------------------------

void TControl::ScaleBy(Integer M, Integer D) { ChangeScale(M, D); }

void TControl::ChangeScale(Integer M, Integer D) {
  // M equal to D means no change and D of 0 would divide by zero, so both return at once. Only
  // constraints that are set (positive) are scaled.
  if (M == D || D == 0) return;
  auto Scale = [M, D](Integer Value) { return Value > 0 ? MulDiv(Value, M, D) : Value; };
  FConstraints->SetMinWidth(Scale(FConstraints->GetMinWidth()));
  FConstraints->SetMinHeight(Scale(FConstraints->GetMinHeight()));
  FConstraints->SetMaxWidth(Scale(FConstraints->GetMaxWidth()));
  FConstraints->SetMaxHeight(Scale(FConstraints->GetMaxHeight()));
  // Each edge is scaled and the size is taken as the difference, so controls whose edges met
  // before still meet after rounding. Example: left 10, width 20, M 3, D 2 give left 15, right 45
  // and width 30.
  SetBounds(MulDiv(FLeft, M, D), MulDiv(FTop, M, D), MulDiv(FLeft + FWidth, M, D) - MulDiv(FLeft, M, D),
            MulDiv(FTop + FHeight, M, D) - MulDiv(FTop, M, D));
  // Only a font of the control's own is scaled.
  if (!FParentFont) {
    const bool Keep = FParentFont;
    FFont->SetSize(MulDiv(FFont->GetSize(), M, D));
    FParentFont = Keep;
  }
}

// Selects the palette into a DC of the parent's window, as a background palette unless Foreground,
// realises it, and repaints when any entries were mapped. The old palette is then restored and the
// DC released. Returns false without a palette, a parent, visibility or a parent window.
bool TControl::PaletteChanged(bool Foreground) {
  HPALETTE Palette = GetPalette();
  if (Palette == nullptr || FParent == nullptr || !FVisible) return false;
  HWND Wnd = FParent->GetWindowHandle();
  if (Wnd == nullptr) return false;
  HDC DC = GetDC(Wnd);
  HPALETTE Old = SelectPalette(DC, Palette, Foreground ? FALSE : TRUE);
  if (RealizePalette(DC) != 0) Invalidate();
  SelectPalette(DC, Old, TRUE);
  ReleaseDC(Wnd, DC);
  return true;
}

}  // namespace plat
