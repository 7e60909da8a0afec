// TcbBarSubMenuControl's input: the scroll arrows and their timer, the
// expand button and the timers of personalised menus, keys, the mouse and
// the detach caption's hot state.
#include <algorithm>

#include "platform/forms/forms.h"
#include "platform/rtl/free_watch.h"
#include "platform/rtl/resources.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "platform/user/queue.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_edit.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_pump.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/toolbars_messages.h"

namespace toolbars {

using namespace plat;

namespace {

// Timer ids on this window. The hot and expand ids are both kept in FExpandTimer, so at most one
// of them runs at a time.
constexpr UINT_PTR kScrollTimer = 1;
constexpr UINT_PTR kHotTimer = 2;
constexpr UINT_PTR kExpandTimer = 3;
// kUntouchedElapse (4000 ms) runs from activation or a selection before the button turns hot or
// the menu expands. kHoverElapse (1000 ms) runs while the cursor rests on the expand button.
constexpr UINT kScrollElapse = 80;
constexpr UINT kUntouchedElapse = 4000;
constexpr UINT kHoverElapse = 1000;

// GetKeyState sets the high bit of its result while the key is down.
bool KeyHeld(int Key) { return (GetKeyState(Key) & 0x8000) != 0; }

// GET_X_LPARAM and GET_Y_LPARAM keep the sign, so points above the client area come out with a
// negative Y.
TPoint PointOf(LPARAM LParam) { return {GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)}; }

}  // namespace

// --- Timers ---------------------------------------------------------------------------

void TcbBarSubMenuControl::KillScrollTimer() {
  // Id 0 means no timer. The field is cleared even without a handle.
  if (FScrollTimer != 0 && HandleAllocated()) KillTimer(GetWindowHandle(), FScrollTimer);
  FScrollTimer = 0;
}

void TcbBarSubMenuControl::KillExpandTimer() {
  if (FExpandTimer != 0 && HandleAllocated()) KillTimer(GetWindowHandle(), FExpandTimer);
  FExpandTimer = 0;
}

void TcbBarSubMenuControl::StartExpandTimer(UINT_PTR Id, UINT Elapse) {
  KillExpandTimer();
  if (!HandleAllocated()) return;
  // FExpandTimer holds the id only when SetTimer succeeds, so after a failed start KillExpandTimer
  // does nothing.
  FExpandTimer = SetTimer(GetWindowHandle(), Id, Elapse, nullptr) != 0 ? Id : 0;
}

void TcbBarSubMenuControl::WMTimer(TMessage& Message) {
  const UINT_PTR Id = Message.WParam;
  if (Id == kScrollTimer) {
    // A tick already queued when the timer was killed is dropped.
    if (FScrollTimer == 0) return;
    POINT Cursor;
    GetCursorPos(&Cursor);
    const TPoint P = ScreenToClient(Cursor);
    // FScrollUp picks the arrow the cursor must still be over. IsCursorOverWindow rules out
    // another window covering that point.
    const bool StillOver = IsCursorOverWindow() && (FScrollUp ? FHasUpArrow && PointInRect(FUpArrowRect, P)
                                                              : FHasDownArrow && PointInRect(FDownArrowRect, P));
    // Leaving the arrow stops scrolling and replays a move at the cursor, so the item now under it
    // can react. FLastMousePos is reset so no earlier point counts as the last one.
    if (!StillOver) {
      KillScrollTimer();
      FLastMousePos = TPoint{-1, -1};
      const LPARAM At = MAKELPARAM(P.X, P.Y);
      // While the manager drags, the move is posted to the owner form, so it runs after this
      // handler. Otherwise it is sent to this window at once.
      if (FBarManager != nullptr && FBarManager->GetDragging() && FBarManager->GetOwnerForm() != nullptr)
        PostMessage(FBarManager->GetOwnerForm()->GetHandle(), WM_MOUSEMOVE, 0, At);
      else
        SendMessage(GetWindowHandle(), WM_MOUSEMOVE, 0, At);
      return;
    }
    // One row per tick. With 10 shown items and offset 9, a down step gives 10 and is clamped to
    // 9. An up step from 0 gives -1 and is clamped to 0.
    FScrollOffset += FScrollUp ? -1 : 1;
    FScrollOffset = std::clamp<Integer>(FScrollOffset, 0, std::max<Integer>(0, FItemLinks->ShownItemCount() - 1));
    CalcLayout();
    Invalidate();
    return;
  }
  // Both ids fire once, so the timer is killed first. The expand id expands the menu. The hot id
  // only marks the button, and not while a child menu is open.
  if (Id == kHotTimer || Id == kExpandTimer) {
    KillExpandTimer();
    if (Id == kExpandTimer) {
      SetMarkState(2);
    } else if (FChildBar == nullptr) {
      SetMarkState(1);
    }
    return;
  }
  TCustomcbBarControl::Dispatch(Message);
}

// --- The active state, the selection and the expand button ----------------------------------

void TcbBarSubMenuControl::SetIsActive(bool Value) {
  // Only the change from inactive to active starts the timer. The base call may free this control,
  // hence the alive check.
  const bool Was = FIsActive;
  TCustomcbBarControl::SetIsActive(Value);
  if (!IsBarControlAlive(this) || Was || !Value || FBarManager == nullptr) return;
  if (FBarManager->RecentItemsFirst() && !MenusExpanded && FBarManager->GetShowFullMenusAfterDelay())
    StartExpandTimer(kExpandTimer, kUntouchedElapse);
}

void TcbBarSubMenuControl::SetSelectedItem(TcbBarItemControl* Control) {
  if (Control == FSelectedControl) return;
  // Survives returns false when the call freed this control, and nothing of it is touched after
  // that.
  if (!Survives(this, [&] { TCustomcbBarControl::SetSelectedItem(Control); })) return;
  // A keyboard selection scrolls its link into view; a mouse selection already lies under the
  // cursor.
  if (FSelectedControl != nullptr && !FSelectedControl->GetSelectedByMouse() && FSelectedControl->GetLink() != nullptr)
    ScrollIntoView(FSelectedControl->GetLink());
  // Each new selection restarts the untouched timer while the button is in state 0. An idle
  // selection then marks the button hot.
  if (FMarkState != 0 || FBarManager == nullptr) return;
  KillExpandTimer();
  if (FBarManager->RecentItemsFirst() && !MenusExpanded && FBarManager->GetShowFullMenusAfterDelay())
    StartExpandTimer(kHotTimer, kUntouchedElapse);
}

void TcbBarSubMenuControl::SetMarkState(Integer State) {
  if (FBarManager == nullptr || IsCustomizing() || !FBarManager->RecentItemsFirst()) return;
  // An in-place editor being edited keeps the button from turning hot.
  if (auto* Window = dynamic_cast<TcbBarWinControl*>(FSelectedControl);
      State == 1 && Window != nullptr && Window->GetFocused())
    State = 0;
  // Equal states return here, so repeated moves over the button never restart its hover timer.
  if (State == FMarkState) return;
  // Nothing is hidden any more: there is nothing to expand.
  if (State == 2 && !MarkExists()) return;
  // State 2 only expands the menu, with no repaint of the button or hint here.
  FMarkState = State;
  if (State == 2) {
    ExpandMenu();
    return;
  }
  // Only the button's rectangle is repainted, without erasing.
  if (HandleAllocated()) {
    const TRect Button = GetExpandButtonRect();
    InvalidateRect(GetWindowHandle(), &Button, FALSE);
  }
  // With delayed full menus, the hover timer runs only in state 1 while the cursor is on the
  // button. Without them, the expand hint is shown or cleared instead.
  if (FBarManager->GetShowFullMenusAfterDelay()) {
    KillExpandTimer();
    POINT Cursor;
    GetCursorPos(&Cursor);
    if (State == 1 && HandleAllocated() && IsCursorOverWindow() &&
        PointInRect(GetExpandButtonRect(), ScreenToClient(Cursor)))
      StartExpandTimer(kExpandTimer, kHoverElapse);
  } else {
    FBarManager->UpdateHint(State == 1, State == 1 ? LoadStr(kStrExpandHint) : std::string());
  }
}

void TcbBarSubMenuControl::SetCaptionHot(bool Value) {
  // While any window holds the capture, the hot state is left as it is.
  if (Value == FCaptionHot || IsCustomizing() || GetCapture() != nullptr) return;
  // Tracking starts again around the repaint; the leave that ending it
  // sends comes before the caption turns hot.
  if (Value && HandleAllocated()) {
    if (!Survives(this, [&] { EndMouseTracking(GetWindowHandle()); })) return;
  }
  FCaptionHot = Value;
  if (!HandleAllocated()) return;
  // The caption lies in the non-client area, so WM_NCPAINT repaints it.
  SendMessage(GetWindowHandle(), WM_NCPAINT, 0, 0);
  if (Value) BeginMouseTracking(GetWindowHandle());
  if (FBarManager == nullptr) return;
  // Turning cold clears the hint only when no item is selected, so a selected item's hint stays.
  if (Value)
    FBarManager->UpdateHint(true, LoadStr(kStrDetachHint));
  else if (FSelectedControl == nullptr)
    FBarManager->UpdateHint(false, std::string());
}

// --- Scrolling ----------------------------------------------------------------------------

void TcbBarSubMenuControl::ScrollIntoView(TcbBarItemLink* Link) {
  if (FItemLinks == nullptr || !HandleAllocated()) return;
  const Integer Index = FItemLinks->IndexOfShown(Link);
  // A link that is not among the shown items changes nothing.
  if (Index < 0) return;
  const Integer OldOffset = FScrollOffset;
  // A link at the up arrow's row or above it: the arrow row shows the one
  // before it.
  if (FScrollOffset > 0 && Index <= FScrollOffset) FScrollOffset = std::max<Integer>(0, Index - 1);
  CalcLayout();
  // Scrolls down while the link falls on or past the down arrow's row, recomputing the layout each
  // step. With FFitCount 5, offset 0 and index 6, the offset steps 1, 2, 3 and stops at 3 because
  // 6 >= 7 fails.
  while (FHasDownArrow && Index >= FScrollOffset + FFitCount - 1 && FScrollOffset < FItemLinks->ShownItemCount() - 1) {
    ++FScrollOffset;
    CalcLayout();
  }
  if (FScrollOffset != OldOffset) Invalidate();
}

void TcbBarSubMenuControl::TrackArrows(TPoint Client) {
  const bool OverUp = FHasUpArrow && PointInRect(FUpArrowRect, Client);
  const bool OverDown = FHasDownArrow && PointInRect(FDownArrowRect, Client);
  if (!OverUp && !OverDown) {
    KillScrollTimer();
    return;
  }
  // The timer starts at most once, and never for a move at the same screen point as FLastMousePos.
  if (FScrollTimer != 0 || ClientToScreen(Client) == FLastMousePos || !HandleAllocated()) return;
  // The selection is cleared before scrolling, and clearing it may free this control.
  if (!Survives(this, [&] { SetSelectedItem(nullptr); })) return;
  FScrollUp = OverUp;
  FScrollTimer = SetTimer(GetWindowHandle(), kScrollTimer, kScrollElapse, nullptr) != 0 ? kScrollTimer : 0;
}

// --- Keys and mouse -------------------------------------------------------------------------

void TcbBarSubMenuControl::WMKeyDownMenu(TMessage& Message) {
  FinishAnimation();
  const Word Key = Word(Message.WParam);
  // Two key cases expand a menu that still has hidden items. Ctrl+Down expands at once. Down or
  // Tab with no modifiers expands while the last shown link is selected.
  if (MarkExists() && FItemLinks != nullptr) {
    const bool Ctrl = KeyHeld(VK_CONTROL), Shift = KeyHeld(VK_SHIFT), Alt = KeyHeld(VK_MENU);
    if (Key == VK_DOWN && Ctrl) {
      SetMarkState(2);
      return;
    }
    TcbBarItemLink* Last = FItemLinks->ShownItemCount() > 0 ? FItemLinks->ShownItems(FItemLinks->ShownItemCount() - 1)
                                                            : nullptr;
    if ((Key == VK_DOWN || Key == VK_TAB) && !Ctrl && !Shift && !Alt && FSelectedControl != nullptr &&
        FSelectedControl->GetLink() == Last) {
      SetMarkState(2);
      // The expanded window takes the same key, moving on from that link.
      if (IsBarControlAlive(this) && HandleAllocated()) SendMessage(GetWindowHandle(), WM_KEYDOWN, Key, 1);
      return;
    }
  }
  TCustomcbBarControl::Dispatch(Message);
  // The base handler may free this control, or leave no active bar, so both are checked before the
  // menu keys.
  if (!IsBarControlAlive(this) || ActiveBarControl() == nullptr) return;
  // An item that wants the key keeps it from the menu keys below.
  if (SelectedWantsKey(Key)) return;
  switch (Key) {
    case VK_RETURN:
      if (FSelectedControl != nullptr) FSelectedControl->KeyClick(false);
      return;
    case VK_ESCAPE: {
      TCustomcbBarControl* Parent = IsBarControlAlive(FParentBar) ? FParentBar : nullptr;
      if (Parent != nullptr && Parent->GetSelectedControl() != nullptr) {
        // One level back: the opener closes this menu and stays selected.
        // The menu's OnCloseUp may free the opener's bar.
        if (!Survives(Parent, [&] { Parent->GetSelectedControl()->ControlInactivate(true); }))
          return;
        // A toolbar parent leaves drop-down mode once its menu is closed.
        if (auto* Toolbar = dynamic_cast<TcbBarControl*>(Parent)) Toolbar->SetDropDownMode(false);
      } else {
        // With no selected opener in the parent, this menu closes itself.
        CloseMenu();
      }
      return;
    }
    case VK_LEFT: {
      TCustomcbBarControl* Bar = IsBarControlAlive(FParentBar) ? FParentBar : nullptr;
      // A menu opened from a drop-down button falls back to that button's bar.
      if (Bar == nullptr && FDropDownButton != nullptr && IsBarControlAlive(FDropDownButton->GetParent()))
        Bar = FDropDownButton->GetParent();
      if (Bar == nullptr || Bar->GetSelectedControl() == nullptr) return;
      // Under a parent menu, Left closes this submenu. Under a toolbar, the top toolbar gets the
      // key, as it does for Right.
      if (dynamic_cast<TcbBarSubMenuControl*>(Bar) != nullptr) {
        Bar->GetSelectedControl()->ControlInactivate(true);
      } else if (TcbBarControl* Top = GetTopToolbarControl(this); Top != nullptr && Top->HandleAllocated()) {
        SendMessage(Top->GetWindowHandle(), WM_KEYDOWN, VK_LEFT, 0);
      }
      return;
    }
    case VK_RIGHT:
      if (TcbBarControl* Top = GetTopToolbarControl(this); Top != nullptr && Top->HandleAllocated())
        SendMessage(Top->GetWindowHandle(), WM_KEYDOWN, VK_RIGHT, 0);
      return;
    default:
      return;
  }
}

void TcbBarSubMenuControl::WMMouseMoveMenu(TMessage& Message) {
  const TPoint P = PointOf(Message.LParam);
  // Without a handle the point stays in client coordinates.
  const TPoint Screen = HandleAllocated() ? ClientToScreen(P) : P;
  // Only moves that IgnoreMouseMove lets through end the opening animation.
  if (!IgnoreMouseMove(Screen)) {
    if (!Survives(this, [&] { FinishAnimation(); })) return;
  }
  // The opener stays highlighted while the mouse is in its menu.
  if (FSubItemControl != nullptr && IsBarControlAlive(FParentBar) && FParentBar->IsOwnControl(FSubItemControl) &&
      IsCursorOverWindow()) {
    if (!Survives(this, [&] { FParentBar->SetMouseSelectedItem(FSubItemControl); })) return;
  }
  // A negative Y means the cursor is over the caption. This runs on every move, so leaving the
  // caption turns it cold.
  SetCaptionHot(Detachable() && P.Y < 0);
  if (MarkExists() && !IgnoreMouseMove(Screen)) {
    // State 1 is set while the cursor is over the button, and 0 elsewhere.
    if (!Survives(this, [&] { SetMarkState(PointInRect(GetExpandButtonRect(), P) ? 1 : 0); }))
      return;
  }
  if (!Survives(this, [&] { TrackArrows(P); })) return;
  TCustomcbBarControl::Dispatch(Message);
}

void TcbBarSubMenuControl::WMLButtonDownMenu(TMessage& Message) {
  // Presses are ignored while the arrows scroll.
  if (FScrollTimer != 0) return;
  const TPoint P = PointOf(Message.LParam);
  TCustomcbBarControl::Dispatch(Message);
  // The base handles the press first and may free this control.
  if (!IsBarControlAlive(this) || FIgnoreClick) return;
  FinishAnimation();
  // A press on the hot caption starts detaching the menu.
  if (FCaptionHot) {
    DragDetach();
    return;
  }
  if (MarkExists() && PointInRect(GetExpandButtonRect(), P)) {
    // A press on a hot button expands the menu. Otherwise the selection is cleared first, so no
    // item stays highlighted, and the button turns hot.
    if (FMarkState == 1) {
      SetMarkState(2);
    } else {
      SetSelectedItem(nullptr);
      if (IsBarControlAlive(this)) SetMarkState(1);
    }
  }
}

}  // namespace toolbars
