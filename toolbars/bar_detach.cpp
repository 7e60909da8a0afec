// Tearing a detachable sub-menu off: the loop that follows the cursor from
// a press on the menu's caption, closing the menu and floating its
// detaching bar once the cursor leaves the caption's zone, and opening the
// menu again when it comes back.
#include <climits>

#include "platform/forms/control_canvas.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/queue.h"
#include "platform/user/user.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_globals.h"
#include "toolbars/bar_hooks.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_sub_item.h"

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
  SubItem->DoDetaching();
  if (!IsBarControlAlive(this)) return;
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
  auto OpenerAlive = [&] { return IsBarControlAlive(Parent) && Parent->IsOwnControl(Opener); };
  Manager->SetDetaching(true);
  HWND Capture = Parent->GetWindowHandle();
  SetCapture(Capture);
  const bool SavedKeysBlocked = KeysBlocked;
  KeysBlocked = true;
  bool Detached = false, MenuClosed = false, Dropped = false, Quit = false, Reopen = false;
  int ExitCode = 0;
  TPoint Last{INT_MIN, INT_MIN};
  try {
    while (GetCapture() == Capture) {
      FreeDeviceContexts();
      MSG Msg;
      const BOOL Got = GetMessage(&Msg, nullptr, 0, 0);
      if (Got == 0) {
        Quit = true;
        ExitCode = int(Msg.wParam);
        break;
      }
      if (Got < 0) break;
      if (Msg.message == WM_KEYDOWN || Msg.message == WM_KEYUP) {
        if (Msg.wParam == VK_ESCAPE) {
          Reopen = true;
          break;
        }
        continue;
      }
      if (Msg.message == WM_MOUSEMOVE) {
        POINT At{GET_X_LPARAM(Msg.lParam), GET_Y_LPARAM(Msg.lParam)};
        if (Msg.hwnd != nullptr) ::plat::ClientToScreen(Msg.hwnd, &At);
        const TPoint P{At.X, At.Y};
        if (P == Last) continue;
        Last = P;
        const bool Inside = PointInRect(Zone, P);
        if (!Detached) {
          if (Inside) continue;
          Detached = true;
          if (!MenuClosed && OpenerAlive()) Opener->ControlInactivate(true);
          MenuClosed = true;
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
          break;
        } else if (TcbBarControl* Window = Bar->GetControl(); Window != nullptr && Window->HandleAllocated()) {
          SetWindowPos(Window->GetWindowHandle(), nullptr, P.X - Window->GetWidth() / 2, P.Y - HalfCaption, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        continue;
      }
      if (Msg.message == WM_LBUTTONUP) {
        Dropped = true;
        break;
      }
      TranslateMessage(&Msg);
      DispatchMessage(&Msg);
    }
  } catch (...) {
    KeysBlocked = SavedKeysBlocked;
    if (GetCapture() == Capture) ReleaseCapture();
    Manager->SetDetaching(false);
    throw;
  }
  KeysBlocked = SavedKeysBlocked;
  if (GetCapture() == Capture) ReleaseCapture();
  if (Detached) {
    if (Dropped)
      Manager->HideAll();
    else
      Bar->SetVisible(false);
  }
  Manager->SetDetaching(false);
  if (Reopen && MenuClosed && OpenerAlive()) Opener->ControlActivate(true);
  if (Quit) PostQuitMessage(ExitCode);
}

}  // namespace toolbars
