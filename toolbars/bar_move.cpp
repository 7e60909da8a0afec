// Moving toolbars with the mouse: the move loop of TcbBars, which follows
// the cursor, finds the dock site under it and moves, docks or floats the
// window; the docking timer that docks a floating bar once the cursor
// rests over a site; the toolbar window's moving state with its docked and
// floating window handles; the grab point kept through a change of shape;
// writing the window's place back into its bar; the bar following its
// window; and double clicks that toggle docked and floating.
#include <algorithm>

#include "platform/forms/forms.h"
#include "platform/rtl/numeric.h"
#include "platform/user/input.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_edit.h"
#include "toolbars/bar_hooks.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_pump.h"
#include "toolbars/bar_registry.h"
#include "toolbars/dock_control.h"
#include "toolbars/internal/capture_loop.h"

namespace toolbars {

using namespace plat;

namespace {

// The one docking timer of the program and the manager it runs for.
UINT_PTR DockingTimer = 0;
TcbBarManager* DockingTimerManager = nullptr;

void KillDockingTimer() {
  if (DockingTimer != 0) KillTimer(nullptr, DockingTimer);
  DockingTimer = 0;
  DockingTimerManager = nullptr;
}

void DockingTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  TcbBarManager* Manager = DockingTimerManager;
  KillDockingTimer();
  if (Manager != nullptr && Manager->GetBars() != nullptr) Manager->GetBars()->DockingTimerStep();
}

void StartDockingTimer(TcbBarManager* Manager) {
  KillDockingTimer();
  DockingTimer = SetTimer(nullptr, 0, UINT(std::max<Integer>(Manager->GetWaitForDockingTime(), 0)), DockingTimerProc);
  if (DockingTimer != 0) DockingTimerManager = Manager;
}

bool ContainsPoint(const TRect& R, TPoint P) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

TPoint Minus(TPoint A, TPoint B) { return TPoint{A.X - B.X, A.Y - B.Y}; }
TPoint Plus(TPoint A, TPoint B) { return TPoint{A.X + B.X, A.Y + B.Y}; }

TPoint CursorPoint() {
  POINT P;
  GetCursorPos(&P);
  return TPoint{P.X, P.Y};
}

// The column of Window in Site, with its row's index.
TcbDockCol* ColumnOf(TcbDockControl* Site, const TcbBarControl* Window, Integer& RowIndex) {
  if (Site == nullptr) return nullptr;
  for (Integer r = 0; r < Site->GetRowCount(); ++r) {
    TcbDockRow* Row = Site->GetRow(r);
    for (Integer c = 0; c < Row->GetColCount(); ++c)
      if (Row->GetCol(c)->GetBarControl() == Window) {
        RowIndex = r;
        return Row->GetCol(c);
      }
  }
  return nullptr;
}

constexpr UINT kShowFlags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;

}  // namespace

// --- The move loop --------------------------------------------------------------------------

void TcbBars::MoveBar(TcbBarControl* Window) {
  TcbBar* Bar = Window != nullptr ? Window->GetBar() : nullptr;
  if (Bar == nullptr || FMoving || !Window->HandleAllocated()) return;
  const TcbBarDockingStyles NotDocking = Bar->GetNotDocking();
  if (NotDocking.Contains(dsNone) && NotDocking.Contains(dsLeft) && NotDocking.Contains(dsTop) &&
      NotDocking.Contains(dsRight) && NotDocking.Contains(dsBottom))
    return;
  // The bar's row and place are those the window stands at now.
  Window->StorePosition();
  if (Window->GetDockingStyle() != dsNone) {
    Integer Row = 0;
    if (TcbDockCol* Col = ColumnOf(Window->GetDockControl(), Window, Row))
      Col->SetPos(TPoint{Bar->GetDockedLeft(), Bar->GetDockedTop()});
  }
  TcbBarManager* Manager = FBarManager;
  // Application code runs in the loop and may free the manager with these
  // bars and their windows (its form released meanwhile): nothing that went
  // is touched again.
  internal::TCaptureLoop Loop;
  Loop.Watch(Manager);
  Loop.Watch(Window);
  FMoving = true;
  const TPoint Start = CursorPoint();
  FStartStyle = Window->GetDockingStyle();
  FDragOffset = TPoint{};
  FGrabPoint = TPoint{};
  const bool SavedKeysBlocked = KeysBlocked;
  auto Finish = [&](bool Completed) {
    KillDockingTimer();
    KeysBlocked = SavedKeysBlocked;
    Loop.ReleaseCapture();
    if (!Loop.Lives(Manager)) return;
    if (Loop.Lives(Window)) {
      Window->SetMoving(false);
      if (Completed && Window->GetDockingStyle() != dsNone && Window->GetDockControl() != nullptr)
        Window->GetDockControl()->SavePositions();
    }
    FMoving = false;
  };
  try {
    Window->SetMoving(true);
    TcbDockControl* Site = Window->GetDockControl();
    if (Window->GetDockingStyle() != dsNone && Site != nullptr) {
      Integer Row = 0;
      TcbDockCol* Col = ColumnOf(Site, Window, Row);
      const TPoint P = Site->ClientToScreen(Col != nullptr ? Col->GetPos() : TPoint{Window->GetLeft(), Window->GetTop()});
      const bool OneOnRow = Bar->GetOneOnRow();
      Site->RemoveBar(Window, nullptr, false);
      // The reference point stands in the middle of the band the window's
      // row takes, whatever the cursor's place across the row.
      TPoint M = Start;
      Site->GetRowMidPoint(Row, OneOnRow, M);
      if (Window->IsVertical())
        FDragOffset.X = M.X - Start.X;
      else
        FDragOffset.Y = M.Y - Start.Y;
      Window->BeginPlacing();
      try {
        Site->InsertBar(Window, P, false);
      } catch (...) {
        Window->EndPlacing();
        throw;
      }
      Window->EndPlacing();
      FGrabPoint = Minus(Start, Site->ClientToScreen(TPoint{Window->GetLeft(), Window->GetTop()}));
    }
    DispatchPaintMessages();
    // Keys reach this loop only: no shortcut or menu key runs meanwhile.
    KeysBlocked = true;
    TPoint Last{-1, -1};
    if (Loop.Alive() && Loop.Capture(Manager->CaptureWindow()))
      Loop.Run([&](MSG& Msg) {
        if ((Msg.message == WM_KEYDOWN || Msg.message == WM_KEYUP) && Msg.wParam == VK_CONTROL) {
          // Ctrl decides between docking and floating: the step runs again
          // at once where the cursor is.
          const TPoint C = CursorPoint();
          Msg.hwnd = nullptr;
          Msg.message = WM_MOUSEMOVE;
          Msg.lParam = MAKELPARAM(C.X, C.Y);
          Last = TPoint{-1, -1};
        } else if (Msg.message == WM_KEYDOWN || Msg.message == WM_KEYUP) {
          return Msg.wParam == VK_ESCAPE ? internal::laEnd : internal::laDrop;
        }
        if (Msg.message == WM_MOUSEMOVE) {
          POINT P{GET_X_LPARAM(Msg.lParam), GET_Y_LPARAM(Msg.lParam)};
          if (Msg.hwnd != nullptr) ::plat::ClientToScreen(Msg.hwnd, &P);
          const TPoint Point{P.X, P.Y};
          if (Point == Last) return internal::laDrop;
          MoveBarControl(Window, Plus(Point, FDragOffset));
          Last = Point;
          return internal::laDrop;
        }
        return Msg.message == WM_LBUTTONUP ? internal::laEnd : internal::laDispatch;
      });
  } catch (...) {
    Finish(false);
    throw;
  }
  Finish(true);
}

void TcbBars::DockingTimerStep() {
  if (!FMoving || FDragControl == nullptr || !IsBarControlAlive(FDragControl)) return;
  FInTimer = true;
  try {
    MoveBarControl(FDragControl, Plus(CursorPoint(), FDragOffset));
  } catch (...) {
    FInTimer = false;
    throw;
  }
  FInTimer = false;
}

// --- Finding a site -----------------------------------------------------------------------------

void TcbBars::FindDockControl(TcbBar* Bar, TPoint P, TcbBarDockingStyle& Style, TcbDockControl*& DockControl) {
  Style = dsNone;
  DockControl = nullptr;
  if (FMoving && GetAsyncKeyState(VK_CONTROL) < 0) return;
  static constexpr TcbBarDockingStyle Order[] = {dsLeft, dsRight, dsTop, dsBottom};
  for (const TcbBarDockingStyle S : Order)
    if (TcbDockControl* Found = FindDockControlOfStyle(Bar, S, P)) {
      Style = S;
      DockControl = Found;
      return;
    }
  if (!FMoving) return;
  // The cursor itself, without the offset into the row.
  const TPoint Cursor = Minus(P, FDragOffset);
  for (const TcbBarDockingStyle S : Order)
    if (TcbDockControl* Found = FindDockControlOfStyle(Bar, S, Cursor)) {
      Style = S;
      DockControl = Found;
      return;
    }
}

TcbDockControl* TcbBars::FindDockControlOfStyle(TcbBar* Bar, TcbBarDockingStyle Style, TPoint P) {
  for (Integer i = 0; i < FBarManager->GetDockControlCount(); ++i) {
    TcbDockControl* Site = FBarManager->GetDockControl(i);
    if (Site == nullptr || Site->DockingStyle() != Style || !Site->CanFocus()) continue;
    if (!FBarManager->CanDock(Bar, Style, Site)) continue;
    if (ContainsPoint(Site->GetDockZone(), P)) return Site;
  }
  return nullptr;
}

void TcbBars::PlaceBarControl(TcbBarDockingStyle Style, TcbDockControl* DockControl, TPoint ScreenPoint,
                              TcbBarControl* Window) {
  TcbDockControl* Site = DockControl != nullptr ? DockControl : GetDockControl(Style);
  if (Style == dsNone || Site == nullptr) return;
  Site->InsertBar(Window, ScreenPoint, true);
}

void TcbBars::RemoveBarControl(TcbBarDockingStyle Style, TcbDockControl* DockControl, TcbBarControl* Window) {
  TcbDockControl* Site = DockControl != nullptr ? DockControl : GetDockControl(Style);
  if (Site != nullptr) Site->RemoveBar(Window, nullptr, true);
}

// --- One step -------------------------------------------------------------------------------------

void TcbBars::MoveBarControl(TcbBarControl* Window, TPoint P) {
  TcbBar* Bar = Window->GetBar();
  if (Bar == nullptr || !Window->HandleAllocated()) return;
  TcbBarDockingStyle Style;
  TcbDockControl* Site;
  FindDockControl(Bar, P, Style, Site);
  if (!FBarManager->CanDock(Bar, Style, Site)) return;
  // A floating bar docks only once the cursor rests over the site.
  if (!FInTimer && Window->GetDockingStyle() == dsNone && Site != nullptr) {
    StartDockingTimer(FBarManager);
    Style = dsNone;
    Site = nullptr;
  }
  if (Style == dsNone) P = Minus(P, FDragOffset);
  if (Style == Window->GetDockingStyle() && (Style == dsNone || Site == Window->GetDockControl())) {
    if (Style != dsNone) {
      Site->MoveBar(Window, P);
    } else {
      const TPoint Grab = Window->GetDragOffset(dsNone);
      SetWindowPos(Window->GetWindowHandle(), nullptr, P.X - Grab.X, P.Y - Grab.Y, 0, 0,
                   SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    return;
  }
  SetWindowPos(Window->GetWindowHandle(), nullptr, 0, 0, 0, 0, kShowFlags | SWP_HIDEWINDOW);
  if (Window->GetDockingStyle() != dsNone) {
    RemoveBarControl(Window->GetDockingStyle(), Window->GetDockControl(), Window);
    Window->GetItemLinks()->SetShownRecentCount(-1);
  }
  if (Style != dsNone) {
    Window->BeginPlacing();
    try {
      Window->SetDockingParams(Style, Site);
    } catch (...) {
      Window->EndPlacing();
      throw;
    }
    Window->EndPlacing();
    PlaceBarControl(Style, Site, P, Window);
  } else {
    Window->BeginPlacing();
    try {
      Window->SetDockingParams(dsNone, nullptr);
    } catch (...) {
      Window->EndPlacing();
      throw;
    }
    Window->EndPlacing();
    const TPoint Size = Window->GetSizeForStyle(dsNone);
    const TPoint Grab = Window->GetDragOffset(dsNone);
    Window->SetBounds(P.X - Grab.X, P.Y - Grab.Y, Size.X, Size.Y);
  }
  // Shown: the window's move reaches its bar (docking style and site).
  SetWindowPos(Window->GetWindowHandle(), nullptr, 0, 0, 0, 0, kShowFlags | SWP_SHOWWINDOW);
}

// --- The toolbar window while it moves -------------------------------------------------------------

TPoint TcbBarControl::GetDragOffset(TcbBarDockingStyle Style) const {
  TcbBars* Bars = FBarManager != nullptr ? FBarManager->GetBars() : nullptr;
  if (Bars == nullptr || !Bars->GetMoving() || Bars->GetDragControl() != this) return TPoint{};
  // A bar that began docked keeps the cursor where it held the window,
  // across the row in the middle of the row's band.
  const TcbBarDockingStyle Start = Bars->GetStartStyle();
  if (Style == Start && Start != dsNone) {
    const bool Vertical = Style == dsLeft || Style == dsRight;
    return Vertical ? TPoint{-Bars->GetDragOffset().X, Bars->GetGrabPoint().Y}
                    : TPoint{Bars->GetGrabPoint().X, -Bars->GetDragOffset().Y};
  }
  // Another shape: the grab keeps its relative place in the window.
  const TPoint Size = const_cast<TcbBarControl*>(this)->GetSizeForStyle(Style);
  return TPoint{MulDiv(Size.X, FGrab.X, FStartSize.X), MulDiv(Size.Y, FGrab.Y, FStartSize.Y)};
}

void TcbBarControl::SetGrab(TPoint Grab, TPoint StartSize) {
  FGrab = Grab;
  FStartSize = StartSize;
}

void TcbBarControl::DropInPlaceWindows() {
  TcbBarItemLinks* Links = GetItemLinks();
  if (Links == nullptr) return;
  for (Integer i = 0; i < Links->VisibleItemCount(); ++i)
    if (auto* Control = dynamic_cast<TcbBarWinControl*>(Links->VisibleItems(i)->GetControl()))
      Control->DestroyWindow();
}

void TcbBarControl::CreateControls() {
  TCustomcbBarControl::CreateControls();
  if (FMoving) DropInPlaceWindows();
}

void TcbBarControl::SwitchHandle(TcbBarDockingStyle Style, TcbDockControl* DockControl) {
  // The handle in use is kept as its kind's, hidden: the window takes the
  // other kind's (made now when there is none yet).
  if (HandleAllocated()) {
    HWND Current = GetWindowHandle();
    if (FDockingStyle == dsNone)
      FFloatingHandle = Current;
    else
      FDockedHandle = Current;
    ShowWindow(Current, SW_HIDE);
    DestroyControls();
    SetWindowHandle(nullptr);
  }
  FDockControl = DockControl;
  TCustomcbBarControl::SetDockingStyle(Style);
  BeginPlacing();
  try {
    if (Style != dsNone && DockControl != nullptr) {
      if (GetParent() != DockControl) SetParent(DockControl);
    } else {
      if (GetParent() != nullptr) SetParent(nullptr);
      TCustomForm* Form = FBarManager->GetOwnerForm();
      if (Form != nullptr && Form->HandleAllocated()) SetParentWindow(Form->GetWindowHandle());
    }
    HandleNeeded();
  } catch (...) {
    EndPlacing();
    throw;
  }
  EndPlacing();
  // A docked handle not in use belongs to no site.
  if (FDockingStyle == dsNone && FDockedHandle != nullptr && IsWindow(FDockedHandle)) {
    const auto Kind = DWORD(GetWindowLongPtr(FDockedHandle, GWL_STYLE));
    SetWindowLongPtr(FDockedHandle, GWL_STYLE, LONG_PTR((Kind & ~DWORD(WS_CHILD)) | WS_POPUP));
    ::plat::SetParent(FDockedHandle, nullptr);
  }
}

void TcbBarControl::CreateWnd() {
  HWND Held = FDockingStyle != dsNone ? FDockedHandle : FFloatingHandle;
  if (FMoving && IsPlacing() && Held != nullptr && IsWindow(Held)) {
    if (FDockingStyle != dsNone && GetParent() != nullptr) {
      GetParent()->HandleNeeded();
      const auto Kind = DWORD(GetWindowLongPtr(Held, GWL_STYLE));
      SetWindowLongPtr(Held, GWL_STYLE, LONG_PTR((Kind & ~DWORD(WS_POPUP)) | WS_CHILD));
      ::plat::SetParent(Held, GetParent()->GetWindowHandle());
    }
    SetWindowHandle(Held);
    CreateControls();
    InitFont();
    CalcMetrics();
  } else {
    TCustomcbBarControl::CreateWnd();
  }
  if (FBar != nullptr) SetText(FBar->GetCaption());
  SendMessage(GetWindowHandle(), WM_NCACTIVATE, TRUE, 0);
}

void TcbBarControl::MovingDockingParams(TcbBarDockingStyle Style, TcbDockControl* DockControl) {
  if (FBar == nullptr || IsDestroying()) return;
  if (Style == FDockingStyle && DockControl == FDockControl && HandleAllocated()) return;
  SwitchHandle(Style, DockControl);
  RecalcBar();
}

void TcbBarControl::SetMoving(bool Value) {
  if (FMoving == Value) return;
  TcbBars* Bars = FBarManager != nullptr ? FBarManager->GetBars() : nullptr;
  const bool Destroying = GetComponentState().Contains(csDestroying);
  FMovingGuard = true;
  try {
    FMoving = Value;
    if (Bars != nullptr) Bars->SetDragControl(Value ? this : nullptr);
    if (Value) {
      DropInPlaceWindows();
      if (HandleAllocated()) {
        const TcbBarDockingStyle Style = FDockingStyle;
        TcbDockControl* Site = FDockControl;
        HWND Original = GetWindowHandle();
        const bool Shown = IsWindowVisible(Original) != FALSE;
        if (Style == dsNone) {
          // The docked handle is made as if the window docked on the left.
          TcbDockControl* Left = Bars != nullptr ? Bars->GetDockControl(dsLeft) : nullptr;
          if (Left != nullptr) SwitchHandle(dsLeft, Left);
        } else {
          SwitchHandle(dsNone, nullptr);
        }
        SwitchHandle(Style, Site);
        if (Shown && HandleAllocated()) ShowWindow(GetWindowHandle(), SW_SHOWNA);
      }
    } else {
      HWND Unused = FDockingStyle == dsNone ? FDockedHandle : FFloatingHandle;
      FDockedHandle = nullptr;
      FFloatingHandle = nullptr;
      if (Unused != nullptr && IsWindow(Unused) && (!HandleAllocated() || Unused != GetWindowHandle())) {
        SetWindowLongPtr(Unused, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProc));
        ::plat::DestroyWindow(Unused);
      }
      if (!Destroying) {
        TcbBarItemLinks* Links = GetItemLinks();
        for (Integer i = 0; Links != nullptr && i < Links->VisibleItemCount(); ++i)
          if (auto* Control = dynamic_cast<TcbBarWinControl*>(Links->VisibleItems(i)->GetControl()))
            Control->CreateWindow();
        StorePosition();
      }
    }
    if (!Destroying && HandleAllocated()) {
      SendMessage(GetWindowHandle(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(GetClientWidth(), GetClientHeight()));
      RecalcBar();
    }
  } catch (...) {
    FMovingGuard = false;
    throw;
  }
  FMovingGuard = false;
}

// --- The bar follows its window ---------------------------------------------------------------------

void TcbBarControl::StorePosition() {
  if (FBar == nullptr || !HandleAllocated() || !FBar->GetVisible() || FMoving || FBarManager == nullptr ||
      FBarManager->IsDestroying())
    return;
  if (FDockingStyle == dsNone) {
    const TRect Client = GetClientRect();
    FBar->SetFloatLeft(GetLeft());
    FBar->SetFloatTop(GetTop());
    FBar->SetFloatClientWidth(Client.Width());
    FBar->SetFloatClientHeight(Client.Height());
    return;
  }
  FBar->SetDockedDockingStyle(FDockingStyle);
  FBar->SetDockedDockControl(FDockControl != nullptr && !FDockControl->IsSideDock()
                                 ? dynamic_cast<TcbBarDockControl*>(FDockControl)
                                 : nullptr);
  Integer Row = 0;
  if (TcbDockCol* Col = ColumnOf(FDockControl, this, Row)) {
    FBar->SetRow(Row);
    FBar->SetOneOnRow(Col->GetDockRow()->GetColCount() == 1);
  }
  FBar->SetDockedLeft(GetLeft());
  FBar->SetDockedTop(GetTop());
}

void TcbBarControl::WMWindowPosChanged(TMessage& Message) {
  TCustomcbBarControl::Dispatch(Message);
  if (FBar == nullptr || IsPlacing() || IsDestroying() || !IsBarControlAlive(this)) return;
  // The bar takes the window's side and site when the window changed them.
  TcbDockControl* Placed = FDockControl != nullptr && !FDockControl->IsSideDock() ? FDockControl : nullptr;
  if (FBar->GetDockingStyle() != FDockingStyle || FBar->GetDockControl() != Placed)
    FBar->SetDockingParams(FDockingStyle, FDockControl);
  if (IsBarControlAlive(this)) StorePosition();
}

// --- Double clicks ---------------------------------------------------------------------------------------

void TcbBarControl::ToggleDocking() {
  if (FBar == nullptr || FBarManager == nullptr) return;
  TcbBar* Bar = FBar;
  TcbBars* Bars = Bar->GetBars();
  TcbBarDockingStyle Target = dsNone;
  TcbDockControl* Site = nullptr;
  const bool Docked = FDockingStyle != dsNone;
  if (!Docked) {
    Target = Bar->GetDockedDockingStyle();
    if (Target == dsNone) Target = dsTop;
    Site = Bar->GetDockedDockControl() != nullptr ? Bar->GetDockedDockControl() : Bars->GetDockControl(Target);
  }
  if (!FBarManager->CanDock(Bar, Target, Site)) return;
  // The window goes with the bar's hiding: nothing of it is touched after.
  Bar->SetVisible(false);
  if (Docked) {
    Bar->SetDockingStyle(dsNone);
  } else {
    Bar->SetDockingParams(Target, Site);
    Bar->SetOneOnRow(true);
    Bar->SetRow(Site != nullptr ? Site->GetRowCount() : 0);
  }
  Bar->SetVisible(true);
}

}  // namespace toolbars
