// TcbBarControl's own mouse and keyboard behaviour: keyboard and drop-down
// mode, the floating close button and the main menu's close button with
// their capture loops, the more-buttons mark with its states and leave
// timer, keeping floating bars on the work area, and where a customising
// drop lands.
#include <algorithm>
#include <cstdint>

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/rtl/free_watch.h"
#include "platform/rtl/resources.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_edit.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_item_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_pump.h"
#include "toolbars/bar_quick.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/bar_system.h"
#include "toolbars/internal/capture_loop.h"
#include "toolbars/internal/mdi.h"
#include "toolbars/toolbars_messages.h"

namespace toolbars {

using namespace plat;

namespace {

constexpr UINT_PTR kMarkTimer = 1;

TPoint PointOf(LPARAM LParam) { return {GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)}; }

TCustomcbBarControl* BarWindowAt(HWND Wnd) {
  return Wnd != nullptr ? dynamic_cast<TCustomcbBarControl*>(FindControl(Wnd)) : nullptr;
}

}  // namespace

// --- Keyboard mode ------------------------------------------------------------------------------

void TcbBarControl::BeginKeyboardMode(TcbBarItemControl* Control) {
  // Enters keyboard mode. It stops hot tracking in any other bar under the cursor, cancels the
  // owner form's modes and saves the focused window for EndKeyboardMode. It then selects Control,
  // or, when Control is null, the first link whose control can be customised.
  POINT Cursor;
  GetCursorPos(&Cursor);
  HWND Under = WindowAtScreenPoint(Cursor);
  if (Under != nullptr && Under != GetWindowHandle() && BarWindowAt(Under) != nullptr) EndMouseTracking(Under);
  TCustomForm* Form = FBarManager->GetOwnerForm();
  // SendCancelMode can run code that frees this bar, so the bar's liveness is checked before any
  // member is touched.
  if (Form != nullptr) Form->SendCancelMode(nullptr);
  if (!IsBarControlAlive(this)) return;
  FSavedFocus = GetFocus();
  // Outside customising, the owner form is raised to the top without being activated.
  if (!IsCustomizing() && Form != nullptr && Form->HandleAllocated())
    SetWindowPos(Form->GetWindowHandle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  TcbBarItemLinks* Links = GetItemLinks();
  if (Control == nullptr && Links != nullptr) {
    TcbBarItemLink* Link = Links->Next(nullptr);
    // Guard stops the walk after one step more than the link count, so a chain of links that loops
    // back on itself still ends.
    for (Integer Guard = 0; Link != nullptr && Guard <= Links->GetCount(); ++Guard, Link = Links->Next(Link))
      if (Link->GetControl() != nullptr && Link->GetControl()->CanCustomize()) {
        Control = Link->GetControl();
        break;
      }
  }
  // Selecting may open a sub-menu and free this bar. The manager is only told about a bar that
  // survived the selection.
  if (!Survives(this, [&] { SetKeySelectedItem(Control); })) return;
  SetIsActive(true);
  FBarManager->SetKeyboardBarControl(this);
}

void TcbBarControl::EndKeyboardMode() {
  // Only the bar the manager holds as its keyboard bar leaves the mode, so a second call returns
  // at once.
  if (FBarManager == nullptr || FBarManager->GetKeyboardBarControl() != this) return;
  // Cleared first, so handlers run by the deselection below no longer see this bar as the keyboard
  // bar.
  FBarManager->SetKeyboardBarControl(nullptr);
  if (!Survives(this, [&] { SetKeySelectedItem(nullptr); })) return;
  if (!Survives(this, [&] { SetIsActive(false); })) return;
  // Hot tracking resumes at once under the cursor.
  POINT Cursor;
  GetCursorPos(&Cursor);
  HWND Under = WindowAtScreenPoint(Cursor);
  // The last mouse position is reset, so the posted move counts as new and the item under the
  // cursor lights up.
  if (TCustomcbBarControl* Bar = BarWindowAt(Under)) {
    Bar->ResetLastMousePos();
    POINT P = Cursor;
    ::plat::ScreenToClient(Under, &P);
    PostMessage(Under, WM_MOUSEMOVE, 0, MAKELPARAM(P.X, P.Y));
  }
  TCustomForm* Form = FBarManager->GetOwnerForm();
  // Focus goes back only when the application is active, the owner form is the active window, and
  // the saved window still exists and is visible.
  if (Application != nullptr && Application->GetActive() && Form != nullptr && Form->HandleAllocated() &&
      GetActiveWindow() == Form->GetWindowHandle() && FSavedFocus != nullptr && IsWindow(FSavedFocus) &&
      IsWindowVisible(FSavedFocus))
    ::plat::SetFocus(FSavedFocus);
}

void TcbBarControl::SetIsActive(bool Value) {
  // Deactivation clears the customising mouse selection, closes a dropped-down button and leaves
  // drop-down mode. Leaving drop-down mode also ends keyboard mode outside customising. Each step
  // may free the bar, so liveness is checked before the base class runs.
  if (!Value) {
    if (IsCustomizing()) SetMouseSelectedItem(nullptr);
    if (!IsBarControlAlive(this)) return;
    auto* Button = dynamic_cast<TcbBarButtonControl*>(FSelectedControl);
    if (FIsActive && Button != nullptr && Button->GetDroppedDown()) Button->ControlInactivate(true);
    if (!IsBarControlAlive(this)) return;
    if (FDropDownMode) {
      FDropDownMode = false;
      if (!IsCustomizing()) EndKeyboardMode();
      if (!IsBarControlAlive(this)) return;
    }
  }
  TCustomcbBarControl::SetIsActive(Value);
}

void TcbBarControl::SetKeySelectedItem(TcbBarItemControl* Control) {
  TcbBarItemControl* Old = FSelectedControl;
  TCustomcbBarControl::SetKeySelectedItem(Control);
  // Nothing more happens on deselection, on an unchanged selection, or while customising.
  if (!IsBarControlAlive(this) || FSelectedControl == Old || FSelectedControl == nullptr) return;
  if (FSelectedControl->GetPressed() || IsCustomizing()) return;
  // A newly selected sub-item is pressed, which opens its menu. Any other control is only
  // activated.
  if (dynamic_cast<TcbBarSubItemControl*>(FSelectedControl) != nullptr)
    FSelectedControl->ControlPress(false);
  else
    FSelectedControl->ControlActivate(true);
}

void TcbBarControl::WMKeyDown(TMessage& Message) {
  TCustomcbBarControl::Dispatch(Message);
  // The keys below apply only while some bar is active and the selected control does not take the
  // key itself.
  if (!IsBarControlAlive(this) || ActiveBarControl() == nullptr) return;
  const Word Key = Word(Message.WParam);
  if (SelectedWantsKey(Key) || !IsBarControlAlive(this)) return;
  switch (Key) {
    case VK_RETURN:
    case VK_UP:
    case VK_DOWN: {
      const bool SubItem = dynamic_cast<TcbBarSubItemControl*>(FSelectedControl) != nullptr;
      // Return, Up or Down on an enabled sub-item switches on drop-down mode. On a plain item,
      // only Return clicks it.
      if (!FDropDownMode && SubItem && FSelectedControl->GetEnabled()) FDropDownMode = true;
      if (FSelectedControl != nullptr && (SubItem || Key == VK_RETURN)) FSelectedControl->KeyClick(false);
      return;
    }
    case VK_ESCAPE:
      // Escape is marked as handled once all bars and menus are hidden.
      Message.Result = 1;
      HideAll();
      return;
    default:
      return;
  }
}

// --- Mouse -------------------------------------------------------------------------------------

bool TcbBarControl::IgnoreMouseMove(TPoint Point) const {
  if (TCustomcbBarControl::IgnoreMouseMove(Point)) return true;
  // Floating bars always track. Docked bars track only while the owner form, or a bar of the same
  // manager, is the active window.
  if (FDockingStyle == dsNone) return false;
  TCustomForm* Form = FBarManager != nullptr ? FBarManager->GetOwnerForm() : nullptr;
  if (Form == nullptr || !Form->HandleAllocated()) return false;
  HWND Active = GetActiveWindow();
  if (Active == Form->GetWindowHandle()) return false;
  // Another window of the same manager (a floating bar) keeps the bars
  // tracking.
  TCustomcbBarControl* Bar = BarWindowAt(Active);
  return Bar == nullptr || Bar->GetBarManager() != FBarManager;
}

void TcbBarControl::WMLButtonDown(TMessage& Message) {
  // Order of handling: edit sizing, the ignore-click flag, item selection, MDI buttons, the
  // close-only button, a caption drag, the mark, and finally presses outside the client area.
  if (EditSizingPress()) return;
  if (FIgnoreClick) {
    TCustomcbBarControl::Dispatch(Message);
    return;
  }
  const TPoint P = PointOf(Message.LParam);
  // Only a point inside the client area can hit an item. A press that hits nothing deactivates the
  // bar below.
  TcbBarItemControl* Control = PointInRect(GetClientRect(), P) ? ItemAtPos(P) : nullptr;
  if (Control != nullptr &&
      ((Control->GetEnabled() && Control->CanSelectOrClick()) || FBarManager->GetDesigning())) {
    auto* Window = dynamic_cast<TcbBarWinControl*>(Control);
    if (IsCustomizing()) {
      if (!FIsActive) BeginKeyboardMode(Control);
    } else if (FIsActive && (Control != FSelectedControl || (Window != nullptr && !Window->GetFocused()))) {
      FDropDownMode = false;
      SetKeySelectedItem(Control);
    } else if (FIsActive && dynamic_cast<TcbBarWinControl*>(FSelectedControl) != nullptr &&
               static_cast<TcbBarWinControl*>(FSelectedControl)->GetFocused()) {
      auto* Editing = static_cast<TcbBarWinControl*>(FSelectedControl);
      // A press inside the focused edit's own rectangle is left to the edit. Elsewhere on the
      // item, the press is forwarded to the edit's window in that window's coordinates.
      if (PointInRect(Editing->GetEditRect(), P)) return;
      if (Editing->GetWindow() != nullptr) {
        POINT At = P;
        MapWindowPoints(GetWindowHandle(), Editing->GetWindow(), &At, 1);
        Message.Result = SendMessage(Editing->GetWindow(), WM_LBUTTONDOWN, Message.WParam, MAKELPARAM(At.X, At.Y));
      }
      return;
    } else if (!FIsActive || (dynamic_cast<TcbBarButtonControl*>(Control) == nullptr && FDropDownMode)) {
      if (FIsActive)
        EndKeyboardMode();
      else
        BeginKeyboardMode(Control);
    }
    if (!IsBarControlAlive(this)) return;
    // A click on any control other than a window control leaves the active bar in drop-down mode,
    // so other sub-items open as the cursor passes over them.
    if (!IsCustomizing() && FIsActive && Window == nullptr) FDropDownMode = true;
  } else {
    SetIsActive(false);
  }
  if (!IsBarControlAlive(this)) return;
  if (!Survives(this, [&] { TCustomcbBarControl::Dispatch(Message); })) return;
  if (MDIButtonPress(P)) return;
  // The close-only button takes the capture. WMMouseMove tracks whether the cursor is inside it,
  // and WMLButtonUp decides the click.
  if (!HasMDIButtons() && HasCloseButtons() && !IsCustomizing() && PointInRect(GetCloseOnlyButtonRect(), P)) {
    FCloseOnlyPressed = true;
    FCloseOnlyInside = true;
    SetCapture(GetWindowHandle());
    Invalidate();
    return;
  }
  if (FHitCode == HTCAPTION) {
    if (IsCustomizing() || FBarManager->GetDesigning()) return;
    POINT Cursor;
    GetCursorPos(&Cursor);
    TRect W;
    GetWindowRect(GetWindowHandle(), &W);
    // The grab is the cursor's offset within the window. For example, a cursor at (130, 210) over
    // a window at (100, 200) sized 180 by 24 grabs at (30, 10) with size (180, 24).
    SetGrab(TPoint{Cursor.X - W.Left, Cursor.Y - W.Top}, TPoint{W.Width(), W.Height()});
    FBarManager->GetBars()->MoveBar(this);
    return;
  }
  if (!Survives(this, [&] { CheckMarkClick(P); })) return;
  // A press outside the client area is re-sent as a non-client press at its screen position, with
  // the saved hit code.
  if (!IsCustomizing() && !PointInRect(GetClientRect(), P)) {
    const TPoint Screen = ClientToScreen(P);
    SendMessage(GetWindowHandle(), WM_NCLBUTTONDOWN, WPARAM(FHitCode), MAKELPARAM(Screen.X, Screen.Y));
  }
}

void TcbBarControl::WMLButtonUp(TMessage& Message) {
  if (EditSizingRelease()) return;
  // Only the window that holds the MDI button press releases it.
  if (internal::MDIButtonState.Pressed && internal::MDIButtonState.Window == GetWindowHandle()) {
    if (!Survives(this, [&] { MDIButtonRelease(PointOf(Message.LParam)); })) return;
  } else if (FCloseOnlyPressed) {
    const TPoint P = PointOf(Message.LParam);
    FCloseOnlyPressed = false;
    if (!Survives(this, [&] { ReleaseCapture(); })) return;
    Invalidate();
    // The click counts only when the release lands on the button.
    if (PointInRect(GetCloseOnlyButtonRect(), P)) FBarManager->DoCloseButtonClick();
    if (!IsBarControlAlive(this)) return;
  }
  TCustomcbBarControl::Dispatch(Message);
}

void TcbBarControl::WMMouseMove(TMessage& Message) {
  const TPoint P = PointOf(Message.LParam);
  if (EditSizingMove(P)) return;
  if (MDIButtonTrack(P)) return;
  if (FCloseOnlyPressed) {
    FCloseOnlyInside = PointInRect(GetCloseOnlyButtonRect(), P);
    return;
  }
  const TPoint Screen = ClientToScreen(P);
  if (!IgnoreMouseMove(Screen) && ActiveBarControl() == nullptr) {
    const bool Standard = FBarManager->GetStyle() == bmsStandard;
    // In styles other than standard, the mark lights while the cursor is over it and goes dark
    // elsewhere. It stays as it is while its quick menu is open (state 2).
    if (!Standard && MarkExists() && FMarkState != 2) {
      if (PointInRect(GetMarkRect(), P)) {
        SetMarkState(1);
      } else {
        TCustomcbBarControl::Dispatch(Message);
        if (IsBarControlAlive(this)) SetMarkState(0);
        return;
      }
    }
  }
  TCustomcbBarControl::Dispatch(Message);
}

void TcbBarControl::WMNCMouseMove(TMessage& Message) {
  TCustomcbBarControl::Dispatch(Message);
  if (!IsBarControlAlive(this) || FDockingStyle != dsNone || !CloseButtonShown() || !FlatStyle()) return;
  // The flat close button is hot under the cursor.
  TRect W;
  GetWindowRect(GetWindowHandle(), &W);
  // Non-client positions arrive in screen coordinates. They are made relative to the window, as
  // GetCloseButtonRect expects.
  const TPoint At{GET_X_LPARAM(Message.LParam) - W.Left, GET_Y_LPARAM(Message.LParam) - W.Top};
  if (PointInRect(GetCloseButtonRect(), At)) {
    BeginMouseTracking(GetWindowHandle());
    SetCloseButtonState(1);
  } else {
    SetCloseButtonState(0);
  }
}

void TcbBarControl::WMNCLButtonDown(TMessage& Message) {
  if (!Survives(this, [&] { HideAll(); })) return;
  if (Message.WParam != HTCLOSE) {
    TCustomcbBarControl::Dispatch(Message);
    return;
  }
  CloseButtonLoop();
}

void TcbBarControl::CloseButtonLoop() {
  // Runs a capture loop. The close button shows state 2 while the cursor is over it and state 1
  // while it is off. Releasing over the button hides the bar and reports the close to the manager.
  HWND Wnd = GetWindowHandle();
  SetCloseButtonState(2);
  // Application code runs in the loop and may free this window.
  internal::TCaptureLoop Loop;
  Loop.Watch(this);
  Loop.Capture(Wnd);
  bool Pushed = true;
  Loop.Run([&](MSG& Msg) {
    // Button-up ends the loop. Moves only update the button and are then dropped; every other
    // message is dispatched.
    if (Msg.message == WM_LBUTTONUP) return internal::laEnd;
    if (Msg.message != WM_MOUSEMOVE) return internal::laDispatch;
    // The capture brings every move here, in client coordinates.
    POINT At{GET_X_LPARAM(Msg.lParam), GET_Y_LPARAM(Msg.lParam)};
    ::plat::ClientToScreen(Msg.hwnd != nullptr ? Msg.hwnd : Wnd, &At);
    TRect W;
    GetWindowRect(Wnd, &W);
    Pushed = PointInRect(GetCloseButtonRect(), TPoint{At.X - W.Left, At.Y - W.Top});
    SetCloseButtonState(Pushed ? 2 : 1);
    return internal::laDrop;
  });
  Loop.ReleaseCapture();
  // When the watched window was freed during the loop, no member may be touched.
  if (!Loop.Alive()) return;
  SetCloseButtonState(0);
  // Nothing closes after a release off the button, a quit request, or when there is no bar.
  if (!Pushed || Loop.GetQuit() || FBar == nullptr) return;
  TcbBar* Bar = FBar;
  TcbBarManager* Manager = FBarManager;
  // Hiding frees this window and runs OnBarVisibleChange, which may free
  // the bar or the form.
  if (Survives(Manager, [&] { Bar->SetVisible(false); }) && Manager->GetBars()->Contains(Bar))
    Manager->DoBarClose(Bar);
}

// --- The mark -------------------------------------------------------------------------------------

void TcbBarControl::SetMarkState(Integer State) {
  // Mark states: 0 plain, 1 hot, 2 quick menu open. Setting the same state again, or any state
  // while customising, does nothing.
  if (IsCustomizing() || FMarkState == State) return;
  StopMarkTimer();
  FMarkState = State;
  RepaintMark();
  if (State == 2) {
    PlayBarSound(kBarSoundPopup);
    auto* Quick = new TcbBarQuickControl(FBarManager, this);
    FQuickControl = Quick;
    const TRect M = GetMarkRect();
    const TPoint TopLeft = ClientToScreen(TPoint{M.Left, M.Top});
    // The quick control covers the mark in screen coordinates. For example, a mark at client (200,
    // 2) sized 11 by 20, with the client origin at screen (500, 300), gives (700, 302, 711, 322).
    Quick->PlaceQuick(TRect{TopLeft.X, TopLeft.Y, TopLeft.X + M.Width(), TopLeft.Y + M.Height()});
    return;
  }
  // Any state other than 2 destroys an open quick control. Deleting it may free this bar as well.
  if (TcbBarQuickControl* Quick = FQuickControl) {
    FQuickControl = nullptr;
    delete Quick;
    if (!IsBarControlAlive(this)) return;
  }
  if (State == 1) {
    // Floating bars poll the cursor so the mark goes dark after the cursor leaves.
    if (FDockingStyle == dsNone) StartMarkTimer();
    FBarManager->UpdateHint(true, LoadStr(kStrMoreButtons));
  } else if (FSelectedControl == nullptr) {
    FBarManager->UpdateHint(false, std::string());
  }
}

void TcbBarControl::CheckMarkClick(TPoint Point) {
  // The press that closed the quick menu does not open it again.
  if (TakeMarkPress(this)) return;
  if (FBarManager->GetStyle() == bmsStandard || !MarkExists() || !PointInRect(GetMarkRect(), Point)) return;
  // A click closes an open quick menu and leaves the mark hot. Otherwise it opens the menu.
  SetMarkState(FMarkState == 2 ? 1 : 2);
}

void TcbBarControl::StartMarkTimer() {
  // Ticks every 50 ms. The flag is set even without a handle, so StopMarkTimer still resets the
  // hot state.
  if (HandleAllocated()) SetTimer(GetWindowHandle(), kMarkTimer, 50, nullptr);
  FMarkTimer = true;
}

void TcbBarControl::StopMarkTimer() {
  if (!FMarkTimer) return;
  FMarkTimer = false;
  if (HandleAllocated()) KillTimer(GetWindowHandle(), kMarkTimer);
  // Only the hot state is cleared here; an open quick menu stays.
  if (FMarkState == 1) {
    FMarkState = 0;
    RepaintMark();
  }
}

void TcbBarControl::MarkTimerTick() {
  POINT Cursor;
  GetCursorPos(&Cursor);
  const TPoint P = ScreenToClient(Cursor);
  const bool Over = FDockingStyle == dsNone ? PointInRect(GetMarkRect(), P) : PointInRect(GetMarkRect(), P);
  // The timer stops once the bar is hidden, the cursor is off the mark, or another window lies
  // under the cursor.
  if (!IsWindowVisible(GetWindowHandle()) || !Over || WindowAtScreenPoint(Cursor) != GetWindowHandle())
    StopMarkTimer();
}

// --- Work area, drops --------------------------------------------------------------------------------

void TcbBarControl::WMWindowPosChanging(TMessage& Message) {
  TCustomcbBarControl::Dispatch(Message);
  auto* Pos = reinterpret_cast<WINDOWPOS*>(Message.LParam);
  if (Pos == nullptr || FDockingStyle != dsNone || !HandleAllocated()) return;
  // A change that neither moves nor sizes the window is left alone.
  if ((Pos->flags & SWP_NOMOVE) != 0 && (Pos->flags & SWP_NOSIZE) != 0) return;
  TRect W;
  GetWindowRect(GetWindowHandle(), &W);
  // Values the flags leave out are taken from the current window rectangle.
  Integer X = (Pos->flags & SWP_NOMOVE) ? W.Left : Pos->x;
  Integer Y = (Pos->flags & SWP_NOMOVE) ? W.Top : Pos->y;
  const Integer CX = (Pos->flags & SWP_NOSIZE) ? W.Width() : Pos->cx;
  const Integer CY = (Pos->flags & SWP_NOSIZE) ? W.Height() : Pos->cy;
  POINT Cursor;
  GetCursorPos(&Cursor);
  // The work area comes from the monitor under the cursor.
  const TRect Area = GetWorkAreaAt(Cursor);
  // A window dragged wholly past an edge of the work area comes back to it.
  auto Apply = [&](Integer NewX, Integer NewY) {
    X = NewX;
    Y = NewY;
    Pos->x = X;
    Pos->y = Y;
    Pos->flags &= ~UINT(SWP_NOMOVE);
  };
  // Summed wide: a window may be placed anywhere.
  if (int64_t(X) + CX <= Area.Left) Apply(Area.Left, Y);
  if (int64_t(Y) + CY <= Area.Top) Apply(X, Area.Top);
  if (X >= Area.Right) Apply(Area.Right - CX, Y);
  if (Y >= Area.Bottom) Apply(X, Area.Bottom - CY);
}

TcbBarItemControl* TcbBarControl::ItemAtPosEx(TPoint Point, bool& OutsideRect, bool& Vertical, bool& BeforeHalf) {
  TcbBarItemControl* Found = TCustomcbBarControl::ItemAtPosEx(Point, OutsideRect, Vertical, BeforeHalf);
  // The search below runs only when the base search finds nothing at a point inside the client
  // area and the bar has links.
  if (Found != nullptr || !PointInRect(GetClientRect(), Point) || GetItemLinks() == nullptr) return Found;
  OutsideRect = false;
  BeforeHalf = false;
  TcbBarItemLinks* Links = GetItemLinks();
  const bool Along = !IsVertical();
  for (Integer i = 0; i < Links->ShownItemCount(); ++i) {
    TcbBarItemControl* Control = Links->ShownItems(i)->GetControl();
    // Only a customisable control that ends a line is considered.
    if (Control == nullptr || !Control->GetLastInLine() || !Control->CanCustomize()) continue;
    const TRect R = Links->ShownItems(i)->GetItemRect();
    // On a horizontal bar, the control's horizontal extent must cover the point; on a vertical
    // bar, its vertical extent must.
    const bool Spans = Along ? (Point.X >= R.Left && Point.X < R.Right) : (Point.Y >= R.Top && Point.Y < R.Bottom);
    if (!Spans) continue;
    // The control a drop goes before is the one found, whatever its
    // alignment.
    if (Along ? Point.Y < R.Top : Point.X < R.Left) BeforeHalf = true;
    return Control;
  }
  // Null when no line-ending control covers the point.
  return nullptr;
}

}  // namespace toolbars
