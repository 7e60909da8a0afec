// TcbBarHintWindow, the shared tooltip window of the toolbars, and the
// managers' hint timing: a second's wait before the first hint, none for a
// hint that follows another (or comes within 400 ms of one hiding), and
// ten seconds before a hint hides itself.
#include "toolbars/bar_hint.h"

#include "platform/forms/actions.h"
#include "platform/forms/forms.h"
#include "platform/forms/menus.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/user/input.h"
#include "platform/user/queue.h"
#include "platform/user/settings.h"
#include "platform/user/user.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_item_control.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_system.h"
#include "platform/rtl/free_watch.h"
#include "toolbars/internal/globals.h"

namespace toolbars {

using namespace plat;

PLAT_IMPLEMENT_CLASS(TcbBarHintWindow, TCustomControl, &NewComponent<TcbBarHintWindow>)

namespace {

// Milliseconds for SetTimer.
constexpr UINT kShowDelay = 1000;
constexpr UINT kHideDelay = 10000;
constexpr UINT kRecentTime = 400;
// kBelowCursor is the pixel gap added below the cursor; kAboveCursor is how far up a hint moves
// when it does not fit below.
constexpr Integer kBelowCursor = 20;
constexpr Integer kAboveCursor = 50;
// Added to both the measured text width and height.
constexpr Integer kTextMargins = 6;

// The manager whose hint timer runs; cleared when it goes.
TcbBarManager* HintManager = nullptr;
// The text of the last request; empty: the selected control's hint.
std::string ForcedHintText;
// One timer id serves both the show wait and the hide wait; the procedure passed to SetTimer
// decides which. Zero means none.
UINT_PTR HintTimer = 0;
UINT_PTR HintRecentTimer = 0;
// True for kRecentTime after a hint hid while the cursor was still asking for hints, so the next
// hint skips the wait.
bool HintRecentlyHidden = false;

void StopHintTimer() {
  // The timers are made without a window, so they are killed with a nil window too.
  if (HintTimer != 0) KillTimer(nullptr, HintTimer);
  HintTimer = 0;
}

void StopHintRecentTimer() {
  if (HintRecentTimer != 0) KillTimer(nullptr, HintRecentTimer);
  HintRecentTimer = 0;
  HintRecentlyHidden = false;
}

bool ManagerUsable(TcbBarManager* Manager) { return Manager != nullptr && !Manager->IsDestroying(); }

void HintShowTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  if (!ManagerUsable(HintManager)) return;
  // Thread timers repeat until killed, so the timer is stopped before acting.
  StopHintTimer();
  HintManager->ShowHintWindow();
}

void HintHideTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  if (!ManagerUsable(HintManager)) return;
  StopHintTimer();
  // Hides through UpdateHint with Show false, so the recent-hide timer is not started.
  HintManager->UpdateHint(false, std::string());
}

void HintRecentTimerProc(HWND, UINT, UINT_PTR, DWORD) { StopHintRecentTimer(); }

bool HintWindowVisible() {
  TcbBarHintWindow* Window = BarHintWindow();
  return Window != nullptr && Window->HandleAllocated() && IsWindowVisible(Window->GetWindowHandle());
}

// A hint is wanted for a forced text, or for a selected control whose bar
// window is not active (no hints inside open menus or keyboard navigation).
TcbBarItemControl* HintControl(TcbBarManager* Manager) {
  TcbBarItemControl* Control = Manager->GetSelectedItem();
  if (Control == nullptr || Control->GetParent() == nullptr || Control->GetParent()->GetIsActive()) return nullptr;
  return Control;
}

}  // namespace

// --- The window ---------------------------------------------------------------------------

TcbBarHintWindow::TcbBarHintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  // A clear brush leaves the filled background under the drawn text.
  SetColor(clInfoBk);
  SetVisible(false);
  GetCanvas()->GetBrush()->SetStyle(bsClear);
}

void TcbBarHintWindow::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Disabled, so the popup never takes clicks or focus; the tool-window style keeps it off the
  // taskbar.
  Params.Style = WS_POPUP | WS_DISABLED;
  Params.WindowClass.style |= CS_SAVEBITS;
  Params.ExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
}

void TcbBarHintWindow::ActivateHint(TPoint Point, const std::string& Text, TcbBarManager* Manager) {
  SetText(Text);
  TCanvas* Canvas = GetCanvas();
  // With the system font, the status font from the non-client metrics is used, falling back to
  // size 8; otherwise the manager's font. A nil Manager keeps the canvas's current font.
  if (Manager != nullptr && Manager->GetUseSystemFont()) {
    NONCLIENTMETRICS Metrics{};
    Metrics.cbSize = sizeof(Metrics);
    if (SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0))
      Canvas->GetFont()->SetHandle(CreateFontIndirect(&Metrics.lfStatusFont));
    else
      Canvas->GetFont()->SetSize(8);
  } else if (Manager != nullptr) {
    Canvas->GetFont()->Assign(Manager->GetFont());
  }
  Canvas->GetFont()->SetColor(clInfoText);
  // The measuring below draws on the canvas handle, which needs the window.
  HandleNeeded();
  const TRect Work = GetWorkAreaAt(Point);
  TRect R{0, 0, Work.Width(), 0};
  // DT_CALCRECT wraps at the work-area width and writes the text height into R.
  DrawText(Canvas->GetHandle(), Text.c_str(), -1, &R, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  const Integer W = R.Width() + kTextMargins;
  const Integer H = R.Height() + kTextMargins;
  Integer Left = Point.X;
  Integer Top = Point.Y;
  // A 126-pixel-wide hint at X 950 in a work area ending at 1024 moves to 898. Point.Y already
  // holds kBelowCursor, so moving up 50 puts the hint 30 pixels above the cursor.
  if (Left + W > Work.Right) Left = Work.Right - W;
  // Near the bottom the hint stands above the cursor.
  if (Top + H > Work.Bottom) Top = Point.Y - kAboveCursor;
  if (Left < Work.Left) Left = Work.Left;
  if (Top < Work.Top) Top = Work.Top;
  // The window is sized and invalidated before it is shown, so its first paint uses the new text
  // and size.
  SetWindowPos(GetWindowHandle(), HWND_TOPMOST, Left, Top, W, H, SWP_NOACTIVATE);
  Invalidate();
  SetWindowPos(GetWindowHandle(), HWND_TOPMOST, Left, Top, 0, 0, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOSIZE);
}

void TcbBarHintWindow::Hide() {
  if (HandleAllocated())
    SetWindowPos(GetWindowHandle(), nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
}

void TcbBarHintWindow::Paint() {
  TCanvas* Canvas = GetCanvas();
  TRect R = GetClientRect();
  Canvas->GetBrush()->SetColor(GetColor());
  Canvas->FillRect(R);
  DrawEdge(Canvas->GetHandle(), &R, BDR_RAISEDOUTER, BF_RECT);
  // Text is inset 3 pixels from the left and top edges and 1 from the right and bottom.
  R = TRect{R.Left + 3, R.Top + 3, R.Right - 1, R.Bottom - 1};
  SetBkMode(Canvas->GetHandle(), TRANSPARENT);
  Canvas->GetFont()->SetColor(clInfoText);
  const std::string Text = GetText();
  DrawText(Canvas->GetHandle(), Text.c_str(), -1, &R, DT_NOPREFIX | DT_NOCLIP | DT_WORDBREAK);
}

// --- The managers' timing ---------------------------------------------------------------------

void TcbBarManager::UpdateHint(bool Show, const std::string& Text) {
  // When customising or with hints off, nothing changes, running timers included.
  if (IsCustomizing() || !FShowHint) return;
  ForcedHintText = Text;
  const bool Wanted = Show && (HintControl(this) != nullptr || !ForcedHintText.empty());
  StopHintTimer();
  if (Wanted) {
    // No wait while a hint shows or shortly after one hid; the new text replaces it at once.
    if (HintWindowVisible() || HintRecentlyHidden) {
      ShowHintWindow();
    } else {
      HintManager = this;
      HintTimer = SetTimer(nullptr, 0, kShowDelay, HintShowTimerProc);
    }
    return;
  }
  if (!HintWindowVisible()) return;
  BarHintWindow()->Hide();
  // The recent-hide window opens only when hints are still asked for (the cursor moved to a
  // control without one), not on a plain hide.
  if (Show) {
    StopHintRecentTimer();
    HintRecentlyHidden = true;
    HintRecentTimer = SetTimer(nullptr, 0, kRecentTime, HintRecentTimerProc);
  }
}

void TcbBarManager::ShowHintWindow() {
  TcbBarItemControl* Control = HintControl(this);
  const bool Forced = !ForcedHintText.empty();
  if (Control == nullptr && !Forced) return;
  POINT P;
  GetCursorPos(&P);
  if (!Forced) {
    TCustomcbBarControl* Bar = Control->GetParent();
    POINT InBar = P;
    if (!Bar->HandleAllocated()) return;
    ScreenToClient(Bar->GetWindowHandle(), &InBar);
    // The cursor may have left the control during the wait; no hint then.
    if (Bar->ItemAtPos(InBar) != Control) return;
  }
  P.Y += kBelowCursor;
  std::string Text = ForcedHintText;
  if (!Forced) {
    Text = GetShortHint(Control->GetHint());
    TcbBarItem* Item = Control->GetItem();
    if (auto* Action = dynamic_cast<TCustomAction*>(Item != nullptr ? Item->GetAction() : nullptr)) {
      // OnHint may free the item (its control with it), the bar or this
      // manager's form: no hint then.
      TCustomcbBarControl* Bar = Control->GetParent();
      plat::TFreeWatch ManagerWatch(this);
      plat::TFreeWatch ItemWatch(Item);
      // DoHint may rewrite Text and can veto the hint.
      const bool Show = Action->DoHint(Text);
      if (ManagerWatch.Freed()) return;
      if (!Show || ItemWatch.Freed() || !IsBarControlAlive(Bar) || !Bar->IsOwnControl(Control)) {
        UpdateHint(false, std::string());
        return;
      }
    }
  }
  TcbBarHintWindow* Window = BarHintWindow();
  // Forced texts always show; control hints show for disabled controls only when
  // FShowHintForDisabledItems is set.
  if (Window != nullptr && !Text.empty() && (Forced || Control->GetEnabled() || FShowHintForDisabledItems)) {
    if (!Forced && (FShowShortCutInHint || (Application != nullptr && Application->GetHintShortCuts()))) {
      const std::string ShortCut = ShortCutToText(Control->GetShortCut());
      // The shortcut is appended in parentheses after a space; a control without one adds nothing.
      if (!ShortCut.empty()) Text += " (" + ShortCut + ")";
    }
    Window->ActivateHint(P, Text, this);
    HintManager = this;
    StopHintTimer();
    // The same timer variable now counts down the hide delay.
    HintTimer = SetTimer(nullptr, 0, kHideDelay, HintHideTimerProc);
    return;
  }
  // Nothing to show: hides any current hint instead.
  UpdateHint(false, std::string());
}

namespace {

// Made with the first manager and freed with the last.
TcbBarHintWindow* HintWindow = nullptr;

}  // namespace

TcbBarHintWindow* BarHintWindow() { return HintWindow; }

namespace internal {

void CreateBarHintWindow() {
  // Makes the window only once; repeated calls keep the existing one.
  if (HintWindow == nullptr) HintWindow = new TcbBarHintWindow(nullptr);
}

void FreeBarHintWindow() { FreeAndNil(HintWindow); }

void HintManagerGone(TcbBarManager* Manager) {
  // Acts only for the manager that owns the timer; clearing HintManager makes any pending tick
  // fail ManagerUsable.
  if (HintManager != Manager) return;
  StopHintTimer();
  if (HintWindowVisible()) BarHintWindow()->Hide();
  StopHintRecentTimer();
  HintManager = nullptr;
}

}  // namespace internal

}  // namespace toolbars
