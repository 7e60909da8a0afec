// TcbBarManager's watch over its form: the form's messages reach the manager
// before the form's own window procedure (through the call-window-procedure
// hook), so floating bars follow the form's activation and state, brushes
// and fonts follow the system, layouts are saved when the form goes, and
// context help finds the bar item asked about.
#include <algorithm>

#include "platform/forms/forms.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/modules.h"
#include "platform/user/nonclient.h"
#include "platform/user/paint.h"
#include "platform/user/settings.h"
#include "platform/user/user.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_hooks.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_item_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_system.h"
#include "toolbars/dock_control.h"

namespace toolbars {

using namespace plat;

namespace {

// A floating bar's window, when it has one.
TcbBarControl* FloatingWindow(TcbBar* Bar) {
  // Only bars with no docking style float. The result is null when the bar has no window handle,
  // so callers can pass the result straight to window calls.
  if (Bar->GetDockingStyle() != dsNone) return nullptr;
  TcbBarControl* Window = Bar->GetControl();
  return Window != nullptr && Window->HandleAllocated() ? Window : nullptr;
}

bool BelongsToThisProcess(HWND Wnd) {
  DWORD Process = 0;
  // The window's owning process id is compared with this process's id.
  GetWindowThreadProcessId(Wnd, &Process);
  return Process == GetCurrentProcessId();
}

// The item control that opened a window of the chain.
TcbBarItemControl* OpenerOf(TCustomcbBarControl* Window) {
  // The opener is the selected item of the parent window, that is, the item whose popup this
  // window is.
  TCustomcbBarControl* Parent = Window->GetParentBar();
  return Parent != nullptr ? Parent->GetSelectedControl() : nullptr;
}

THelpContext ContextOf(TcbBarItemControl* Control) {
  // A context of 0 means none, and the help search treats it as not found.
  return Control != nullptr && Control->GetItem() != nullptr ? Control->GetItem()->GetHelpContext() : 0;
}

}  // namespace

void TcbBarManager::FormMessage(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TCustomForm* Form = FOwnerForm;
  if (Form == nullptr) return;
  // While the form is being destroyed, or is itself the customising dialog, every message except
  // this layout save is ignored.
  if (Form->GetComponentState().Contains(csDestroying) || Form == CustomizingForm()) {
    // Only the form's real end saves the layout, never a re-made window.
    if (Msg == WM_DESTROY && !FDesigning) {
      // Both stores may be enabled; the registry is written first.
      if (FStoreInRegistry) SaveToRegistry(FRegistryPath);
      if (FStoreInIniFile) SaveToIniFile(FIniFileName);
    }
    return;
  }
  switch (Msg) {
    case WM_CREATE:
      // Bars asked to be visible before the form had a window are shown once it is created. Docks
      // get their handles first.
      if (FPendingVisibleBars != nullptr) {
        // Iterates over a copy of the dock list, so HandleNeeded cannot disturb the loop.
        for (TcbDockControl* Dock : std::vector<TcbDockControl*>(FDockControls)) Dock->HandleNeeded();
        std::vector<TcbBar*>* Pending = FPendingVisibleBars;
        // The list is detached from the field before the bars are shown, so a nested WM_CREATE
        // finds nothing pending. It is walked in reverse and freed afterwards.
        FPendingVisibleBars = nullptr;
        for (auto It = Pending->rbegin(); It != Pending->rend(); ++It) (*It)->SetVisible(true);
        delete Pending;
      }
      break;
    case WM_ACTIVATE: {
      HWND Other = reinterpret_cast<HWND>(LParam);
      const bool Active = LOWORD(uint32_t(WParam)) != WA_INACTIVE;
      // Losing activation to a bar window of this same manager leaves everything as it is, so
      // clicking into a floating bar does not hide the floating bars.
      if (!Active && Other != nullptr) {
        auto* Bar = dynamic_cast<TCustomcbBarControl*>(FindControl(Other));
        if (Bar != nullptr && Bar->GetBarManager() == this) break;
      }
      ShowFloatingBars(Active, Other);
      // Activation the manager caused itself goes no further.
      if (!FInFormActivation) ActivateMDIChildToo(WParam, LParam);
      // The customising dialog follows its form back to the front.
      TCustomForm* Dialog = CustomizingForm();
      // When the form returns to the front while disabled during customising, the dialog gets
      // WM_ACTIVATE naming the form as the other window.
      if (Active && Dialog != nullptr && IsCustomizing() && Form->HandleAllocated() &&
          !IsWindowEnabled(Form->GetWindowHandle()) && Dialog->HandleAllocated())
        SendMessage(Dialog->GetWindowHandle(), WM_ACTIVATE, WParam, reinterpret_cast<LPARAM>(Form->GetWindowHandle()));
      break;
    }
    case WM_SYSCOLORCHANGE:
      // The checkered brush is rebuilt first, then the other brushes, then MDI children follow the
      // new colours.
      CreateCheckeredBrush();
      CreateBrushes();
      SysColorChangeMDIChildren();
      break;
    case WM_SETTINGCHANGE:
      // A change to non-client metrics refreshes the system font, and a change to the work area
      // pulls floating bars back inside it.
      if (WParam == SPI_SETNONCLIENTMETRICS) UpdateSystemFont();
      if (WParam == SPI_SETWORKAREA) CheckFloatingBarsPos();
      break;
    case WM_ACTIVATEAPP:
      // WParam 0 means the application is being deactivated. Floating bars hide, the selected
      // item's window is told the mouse left once it is checked to be alive, and the selection is
      // dropped.
      if (WParam == 0) {
        ShowFloatingBars(false, nullptr);
        if (FSelectedItem != nullptr && IsBarControlAlive(FSelectedItem->GetParent()) &&
            FSelectedItem->GetParent()->HandleAllocated())
          SendMessage(FSelectedItem->GetParent()->GetWindowHandle(), WM_MOUSELEAVE, 0, 0);
        SetSelectedItem(nullptr);
      }
      break;
    case WM_WINDOWPOSCHANGING: {
      const auto* Pos = reinterpret_cast<const WINDOWPOS*>(LParam);
      // Floating bars are hidden while the form is still about to hide.
      if (Pos != nullptr && (Pos->flags & SWP_HIDEWINDOW) != 0) ShowFloatingBars(false, nullptr);
      break;
    }
    case WM_WINDOWPOSCHANGED: {
      const auto* Pos = reinterpret_cast<const WINDOWPOS*>(LParam);
      TCustomForm* Dialog = CustomizingForm();
      if (Pos == nullptr || !IsCustomizing() || Dialog == nullptr || !Dialog->HandleAllocated()) break;
      // While customising, the dialog is shown and hidden together with the form.
      if ((Pos->flags & SWP_SHOWWINDOW) != 0) ShowWindow(Dialog->GetWindowHandle(), SW_SHOW);
      if ((Pos->flags & SWP_HIDEWINDOW) != 0) ShowWindow(Dialog->GetWindowHandle(), SW_HIDE);
      break;
    }
    case WM_HELP: {
      const auto* Info = reinterpret_cast<const HELPINFO*>(LParam);
      // Only help asked for a window is handled, and not while designing.
      if (FDesigning || Info == nullptr || Info->iContextType != HELPINFO_WINDOW) break;
      // A help button in the form's caption selects popup help over full help.
      const bool PopupHelp = Form->GetBorderIcons().Contains(biHelp);
      TcbBarItemControl* Control = nullptr;
      // With a bar window active, the item comes from its selection rather than from the mouse
      // position.
      if (TCustomcbBarControl* Active = ActiveBarControl()) {
        Control = Active->GetSelectedControl();
        // Up the chain to the nearest opener that has a context.
        for (TCustomcbBarControl* Window = Active; ContextOf(Control) == 0 && Window != nullptr;
             Window = Window->GetParentBar())
          if (Window->GetParentBar() != nullptr) Control = OpenerOf(Window);
        const THelpContext Context = ContextOf(Control);
        // Menus are closed even when no context is found.
        HideAll();
        if (Context == 0) break;
        if (PopupHelp)
          BarHelpRequest(HELP_CONTEXTPOPUP, Context);
        else
          BarHelpRequest(HELP_CONTEXT, Context);
        break;
      }
      // With no active bar window, the window named in HELPINFO is resolved, and the item under
      // the mouse is found in its client coordinates.
      TCustomcbBarControl* Bar = dynamic_cast<TCustomcbBarControl*>(FindControl(static_cast<HWND>(Info->hItemHandle)));
      if (Bar == nullptr || !Bar->HandleAllocated()) break;
      POINT P = Info->MousePos;
      ScreenToClient(Bar->GetWindowHandle(), &P);
      Control = Bar->ItemAtPos(P);
      if (Control == nullptr || Control->GetLink() == nullptr) break;
      const TRect R = Control->GetLink()->GetItemRect();
      // The popup is anchored at the middle of the item's bottom edge. An item from 10 to 50 with
      // Bottom 22 anchors at client point (30, 22).
      const TPoint At = Bar->ClientToScreen(TPoint{(R.Left + R.Right) / 2, R.Bottom});
      const THelpContext Context = ContextOf(Control);
      HideAll();
      if (Context == 0) break;
      if (!PopupHelp) {
        BarHelpRequest(HELP_CONTEXT, Context);
        break;
      }
      // The position is sent before the popup request. MAKELONG puts x in the low word and y in
      // the high word.
      BarHelpRequest(HELP_SETPOPUP_POS, intptr_t(MAKELONG(WORD(At.X), WORD(At.Y))));
      BarHelpRequest(HELP_CONTEXTPOPUP, Context);
      break;
    }
    case WM_DISPLAYCHANGE:
      CheckFloatingBarsPos();
      break;
    case WM_SYSCOMMAND: {
      // The low four bits belong to the system (a caption double click
      // maximises with them set).
      const WPARAM Command = WParam & 0xFFF0;
      // While designing, closing the form first closes the open menus of this manager.
      if (Command == SC_CLOSE && FDesigning) {
        TCustomcbBarControl* Active = ActiveBarControl();
        if (Active != nullptr && Active->GetBarManager() == this) HideAll();
      }
      if (Command != SC_MINIMIZE && Command != SC_MAXIMIZE && Command != SC_RESTORE && Command != SC_CLOSE) break;
      // Minimise and close hide every floating bar window. Maximise and restore show only the
      // visible ones, without activating them.
      const bool Show = Command == SC_MAXIMIZE || Command == SC_RESTORE;
      for (Integer i = 0; FBars != nullptr && i < FBars->GetCount(); ++i) {
        TcbBar* Bar = FBars->GetItem(i);
        TcbBarControl* Window = FloatingWindow(Bar);
        if (Window == nullptr || !Bar->GetVisible()) continue;
        if (Show) {
          ShowWindow(Window->GetWindowHandle(), SW_SHOWNOACTIVATE);
          UpdateWindow(Window->GetWindowHandle());
        } else {
          ShowWindow(Window->GetWindowHandle(), SW_HIDE);
        }
      }
      break;
    }
    case WM_MDIACTIVATE:
      // An MDI child's floating bars come and go with the child.
      if (IsMDIChild() && Form->HandleAllocated())
        ShowFloatingBars(reinterpret_cast<HWND>(LParam) == Form->GetWindowHandle(), nullptr);
      break;
    default:
      break;
  }
}

void TcbBarManager::ShowFloatingBars(bool Show, HWND OtherWindow) {
  // FInFormActivation blocks re-entry while the window calls below send messages back through
  // FormMessage. WM_ACTIVATE also reads it to skip ActivateMDIChildToo, and the catch clears it
  // before rethrowing.
  if (FInFormActivation) return;
  FInFormActivation = true;
  try {
    if (Show) {
      // A minimised form shows no floating bars.
      const bool Minimised = FOwnerForm != nullptr && FOwnerForm->HandleAllocated() &&
                             IsIconic(FOwnerForm->GetWindowHandle());
      for (Integer i = 0; !Minimised && FBars != nullptr && i < FBars->GetCount(); ++i) {
        TcbBar* Bar = FBars->GetItem(i);
        TcbBarControl* Window = FloatingWindow(Bar);
        if (Window == nullptr || !Bar->GetVisible()) continue;
        // SW_SHOWNOACTIVATE keeps activation on the form.
        ShowWindow(Window->GetWindowHandle(), SW_SHOWNOACTIVATE);
        UpdateWindow(Window->GetWindowHandle());
      }
    } else {
      if (TCustomcbBarControl* Active = ActiveBarControl()) {
        TcbBarManager* Owner = Active->GetBarManager();
        // Open menus are closed if they belong to this manager, or during customising to the
        // manager whose form is the customising dialog.
        if (Owner == this || (IsCustomizing() && Owner != nullptr && Owner->GetOwnerForm() != nullptr &&
                              Owner->GetOwnerForm() == CustomizingForm()))
          Active->HideAll();
      }
      bool Keep = false;
      // The bars stay only when activation moves to another window of this process that is not the
      // application's window. That window must either be no known form or be the customising
      // dialog.
      if (OtherWindow != nullptr && IsWindow(OtherWindow) && BelongsToThisProcess(OtherWindow) &&
          (Application == nullptr || OtherWindow != Application->GetHandle())) {
        auto* OtherForm = dynamic_cast<TCustomForm*>(FindControl(OtherWindow));
        Keep = OtherForm == nullptr || (IsCustomizing() && OtherForm == CustomizingForm());
      }
      if (!Keep) {
        bool Hidden = false;
        for (Integer i = 0; FBars != nullptr && i < FBars->GetCount(); ++i) {
          TcbBarControl* Window = FloatingWindow(FBars->GetItem(i));
          if (Window == nullptr) continue;
          // Hides the window in place, without moving, resizing, changing the z-order or
          // activating it.
          SetWindowPos(Window->GetWindowHandle(), nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
          Hidden = true;
        }
        if (Hidden && FOwnerForm != nullptr && FOwnerForm->HandleAllocated())
          SendMessage(FOwnerForm->GetWindowHandle(), WM_NCACTIVATE, 0, 0);
      }
    }
  } catch (...) {
    FInFormActivation = false;
    throw;
  }
  FInFormActivation = false;
}

void TcbBarManager::CheckFloatingBarsPos() {
  if (FOwnerForm == nullptr || FBars == nullptr) return;
  // The form's stored bounds are used when it has no window handle yet.
  TRect FormRect{FOwnerForm->GetLeft(), FOwnerForm->GetTop(), FOwnerForm->GetLeft() + FOwnerForm->GetWidth(),
                 FOwnerForm->GetTop() + FOwnerForm->GetHeight()};
  if (FOwnerForm->HandleAllocated()) GetWindowRect(FOwnerForm->GetWindowHandle(), &FormRect);
  // Bars are kept inside the work area found at the form's centre.
  const TRect Work = GetWorkAreaAt(TPoint{(FormRect.Left + FormRect.Right) / 2, (FormRect.Top + FormRect.Bottom) / 2});
  for (Integer i = 0; i < FBars->GetCount(); ++i) {
    TcbBar* Bar = FBars->GetItem(i);
    if (Bar->GetDockingStyle() != dsNone) continue;
    TcbBarControl* Window = Bar->GetControl();
    TRect R;
    if (Window != nullptr && Window->HandleAllocated()) {
      GetWindowRect(Window->GetWindowHandle(), &R);
    } else {
      // A bar without a window is measured from its stored float position, client size and
      // floating borders.
      R.Left = Bar->GetFloatLeft();
      R.Top = Bar->GetFloatTop();
      R.Right = R.Left + Bar->GetFloatClientWidth() + Bar->BorderSizeX(dsNone);
      R.Bottom = R.Top + Bar->GetFloatClientHeight() + Bar->BorderSizeY(dsNone);
    }
    const TRect Old = R;
    auto Move = [&R](Integer Dx, Integer Dy) { R = TRect{R.Left + Dx, R.Top + Dy, R.Right + Dx, R.Bottom + Dy}; };
    // Bottom is fixed before top and right before left, so an oversized bar ends up aligned to the
    // top-left. With a work area from 0 to 600, a bar from 550 to 750 moves to 400 to 600, while a
    // 700-tall bar at 0 goes to -100 and then back to 0.
    if (R.Bottom > Work.Bottom) Move(0, Work.Bottom - R.Bottom);
    if (R.Top < Work.Top) Move(0, Work.Top - R.Top);
    if (R.Right > Work.Right) Move(Work.Right - R.Right, 0);
    if (R.Left < Work.Left) Move(Work.Left - R.Left, 0);
    if (R == Old) continue;
    if (Window != nullptr && Window->HandleAllocated()) {
      Window->SetBounds(R.Left, R.Top, R.Width(), R.Height());
    } else {
      // Without a window, only the stored float position changes.
      Bar->SetFloatLeft(R.Left);
      Bar->SetFloatTop(R.Top);
    }
  }
}

}  // namespace toolbars
