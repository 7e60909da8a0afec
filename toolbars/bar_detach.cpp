// Tearing a detachable sub-menu off: the loop that follows the cursor from
// a press on the menu's caption, closing the menu and floating its
// detaching bar once the cursor leaves the caption's zone, and opening the
// menu again when it comes back.
#include <climits>

#include "platform/rtl/free_watch.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_hooks.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/internal/capture_loop.h"

namespace toolbars {

using namespace plat;

namespace {

// How far around the caption the menu stays attached.
constexpr Integer kTearOffMargin = 15;

}  // namespace

void TcbBarSubMenuControl::DragDetach() {
  TcbBarSubItemControl* Opener = FSubItemControl;
  auto* SubItem = Opener != nullptr ? dynamic_cast<TCustomcbBarSubItem*>(Opener->GetItem()) : nullptr;
  if (SubItem == nullptr || FBarManager == nullptr) return;
  if (!Survives(this, [&] { SubItem->DoDetaching(); })) return;
  TcbBarManager* Manager = FBarManager;
  TcbBars* Bars = Manager->GetBars();
  const Integer Index = SubItem->GetDetachingBar();
  TcbBar* Bar = Bars != nullptr && Index >= 0 && Index < Bars->GetCount() ? Bars->GetItem(Index) : nullptr;
  if (Bar == nullptr) return;
  TCustomcbBarControl* Root = this;
  while (Root->GetParentBar() != nullptr) Root = Root->GetParentBar();
  if (auto* Toolbar = dynamic_cast<TcbBarControl*>(Root); Toolbar != nullptr && Toolbar->GetBar() == Bar) return;
  TCustomcbBarControl* Parent = FParentBar;
  if (Parent == nullptr || !Parent->HandleAllocated() || !HandleAllocated()) return;
  TRect W;
  GetWindowRect(GetWindowHandle(), &W);
  const TRect Zone{W.Left - kTearOffMargin, W.Top - kTearOffMargin, W.Right + kTearOffMargin,
                   W.Top + MenuBorderInset() + DetachCaptionHeight() + kTearOffMargin};
  const Integer HalfCaption = GetSystemMetrics(SM_CYSMCAPTION) / 2;
  // The menu window may go in the loop: nothing of it is touched there.
  // Application code runs in the loop too and may free the manager with its
  // bars (its form released meanwhile), or the bar alone: nothing that went
  // is touched again.
  internal::TCaptureLoop Loop;
  Loop.Watch(Manager);
  auto BarLives = [&] {
    if (!Loop.Lives(Manager)) return false;
    for (Integer i = 0; i < Bars->GetCount(); ++i)
      if (Bars->GetItem(i) == Bar) return true;
    return false;
  };
  auto OpenerAlive = [&] { return Loop.Lives(Manager) && IsBarControlAlive(Parent) && Parent->IsOwnControl(Opener); };
  Manager->SetDetaching(true);
  Loop.Capture(Parent->GetWindowHandle());
  const bool SavedKeysBlocked = KeysBlocked;
  KeysBlocked = true;
  bool Detached = false, MenuClosed = false, Dropped = false, Reopen = false;
  TPoint Last{INT_MIN, INT_MIN};
  auto Finish = [&] {
    KeysBlocked = SavedKeysBlocked;
    Loop.ReleaseCapture();
    if (Detached && BarLives()) {
      if (Dropped)
        Manager->HideAll();
      else
        Bar->SetVisible(false);
    }
    if (Loop.Lives(Manager)) Manager->SetDetaching(false);
  };
  try {
    Loop.Run(
        [&](MSG& Msg) {
          if (Msg.message == WM_KEYDOWN || Msg.message == WM_KEYUP) {
            if (Msg.wParam != VK_ESCAPE) return internal::laDrop;
            Reopen = true;
            return internal::laEnd;
          }
          if (Msg.message == WM_LBUTTONUP) {
            Dropped = true;
            return internal::laEnd;
          }
          if (Msg.message != WM_MOUSEMOVE) return internal::laDispatch;
          POINT At{GET_X_LPARAM(Msg.lParam), GET_Y_LPARAM(Msg.lParam)};
          if (Msg.hwnd != nullptr) ::plat::ClientToScreen(Msg.hwnd, &At);
          const TPoint P{At.X, At.Y};
          if (P == Last) return internal::laDrop;
          Last = P;
          const bool Inside = PointInRect(Zone, P);
          if (!Detached) {
            if (Inside) return internal::laDrop;
            Detached = true;
            if (!MenuClosed && OpenerAlive()) Opener->ControlInactivate(true);
            MenuClosed = true;
            // Closing the menu ran application code.
            if (!BarLives()) return internal::laEnd;
            if (Bar->GetVisible() && Bar->GetDockingStyle() != dsNone) {
              Bar->SetVisible(false);
              Bar->SetDockingStyle(dsNone);
            }
            if (!Bar->GetVisible()) {
              Bar->SetDockingStyle(dsNone);
              Bar->SetFloatLeft(P.X - 100);
              Bar->SetFloatTop(P.Y - HalfCaption);
              Bar->SetVisible(true);
            }
          } else if (Inside) {
            Bar->SetVisible(false);
            Detached = false;
            Reopen = true;
            return internal::laEnd;
          } else if (TcbBarControl* Window = Bar->GetControl(); Window != nullptr && Window->HandleAllocated()) {
            SetWindowPos(Window->GetWindowHandle(), nullptr, P.X - Window->GetWidth() / 2, P.Y - HalfCaption, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
          }
          return internal::laDrop;
        },
        BarLives);
  } catch (...) {
    Finish();
    throw;
  }
  Finish();
  if (Reopen && MenuClosed && OpenerAlive()) Opener->ControlActivate(true);
}

}  // namespace toolbars
