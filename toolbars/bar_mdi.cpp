// Multiple-document frames: the window system's answers about MDI frames
// and system menus (one host, which tests may replace), the frame manager's
// following of its active child (the system-menu item first on the main
// menu, the child's main menu merged in), the MDI rows of the manager's form
// messages, and the main menu's caption buttons for a maximised child.
#include <exception>

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/modules.h"
#include "platform/user/nonclient.h"
#include "platform/user/paint.h"
#include "platform/user/user.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "platform/rtl/free_watch.h"
#include "toolbars/internal/globals.h"
#include "toolbars/internal/mdi.h"

namespace toolbars {

using namespace plat;

namespace internal {

namespace {

bool IsMDIClientWindow(HWND Wnd) {
  if (Wnd == nullptr || ClassNameBuffer == nullptr) return false;
  if (GetClassName(Wnd, ClassNameBuffer, kClassNameBufferSize) <= 0) return false;
  return SameText(ClassNameBuffer, "MDICLIENT");
}

// The window system's answers: it has no MDI client windows and no system
// menus, so every path below ends at "none".
class TWindowSystemMDIHost final : public TMDIHost {
 public:
  HWND MDIClientOf(HWND Frame) override {
    for (HWND Child = GetWindow(Frame, GW_CHILD); Child != nullptr; Child = GetWindow(Child, GW_HWNDNEXT))
      if (IsMDIClientWindow(Child)) return Child;
    return nullptr;
  }
  HWND MDIGetActive(HWND Client) override {
    return reinterpret_cast<HWND>(SendMessage(Client, WM_MDIGETACTIVE, 0, 0));
  }
  HWND MDIFrameOf(HWND Wnd) override {
    HWND Parent = GetParent(Wnd);
    return IsMDIClientWindow(Parent) ? GetParent(Parent) : nullptr;
  }
  bool IsZoomed(HWND Wnd) override { return plat::IsZoomed(Wnd) != FALSE; }
  HMENU GetSystemMenu(HWND Wnd, BOOL Revert) override { return plat::GetSystemMenu(Wnd, Revert); }
  int GetMenuItemCount(HMENU Menu) override { return plat::GetMenuItemCount(Menu); }
  BOOL GetMenuItemInfo(HMENU Menu, UINT Item, BOOL ByPosition, MENUITEMINFO* Info) override {
    return plat::GetMenuItemInfo(Menu, Item, ByPosition, Info);
  }
  int GetMenuString(HMENU Menu, UINT Item, char* Text, int Max, UINT Flags) override {
    return plat::GetMenuString(Menu, Item, Text, Max, Flags);
  }
  UINT GetMenuDefaultItem(HMENU Menu, UINT ByPos, UINT Flags) override {
    return plat::GetMenuDefaultItem(Menu, ByPos, Flags);
  }
  UINT GetMenuState(HMENU Menu, UINT Id, UINT Flags) override { return plat::GetMenuState(Menu, Id, Flags); }
};

TWindowSystemMDIHost WindowSystemHost;
TMDIHost* CurrentHost = nullptr;

}  // namespace

TMDIButtonState MDIButtonState;

TMDIHost* MDIHost() { return CurrentHost != nullptr ? CurrentHost : &WindowSystemHost; }

TMDIHost* SetMDIHost(TMDIHost* Host) {
  TMDIHost* Old = MDIHost();
  CurrentHost = Host;
  return Old;
}

}  // namespace internal

using internal::MDIButtonState;
using internal::MDIHost;

namespace {

bool IsProgramWindow(HWND Wnd) {
  if (Wnd == nullptr || !IsWindow(Wnd)) return false;
  DWORD Process = 0;
  GetWindowThreadProcessId(Wnd, &Process);
  return Process == GetCurrentProcessId();
}

bool OnMDIButton(const TRect& R, TPoint P) {
  return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom;
}

bool HasSystemMenu(HWND Wnd) { return Wnd != nullptr && MDIHost()->GetSystemMenu(Wnd, FALSE) != nullptr; }

// Runs Action with the form's recorded bounds taken from its window, and
// puts the record back afterwards: hiding or showing the child's own menu
// bar then realigns inside the window as it is, and the window stays put.
// The handler Action fires may free the form.
template <typename TAction>
void KeepingWindowBounds(TCustomForm* Form, HWND Wnd, TAction Action) {
  if (Form == nullptr) {
    Action();
    return;
  }
  const TRect Saved = Form->GetBoundsRect();
  TRect R{};
  GetWindowRect(Wnd, &R);
  if (HWND Parent = GetParent(Wnd)) MapWindowPoints(nullptr, Parent, reinterpret_cast<POINT*>(&R), 2);
  Form->UpdateBoundsRect(R);
  const TFreeWatch FormWatch(Form);
  try {
    Action();
  } catch (...) {
    if (!FormWatch.Freed()) Form->UpdateBoundsRect(Saved);
    throw;
  }
  if (!FormWatch.Freed()) Form->UpdateBoundsRect(Saved);
}

}  // namespace

// --- The manager: the active child ---------------------------------------------------------

bool TcbBarManager::IsMDIFrame() const {
  return FOwnerForm != nullptr && FOwnerForm->HandleAllocated() &&
         MDIHost()->MDIClientOf(FOwnerForm->GetWindowHandle()) != nullptr;
}

bool TcbBarManager::IsMDIChild() const {
  return FOwnerForm != nullptr && FOwnerForm->HandleAllocated() &&
         MDIHost()->MDIFrameOf(FOwnerForm->GetWindowHandle()) != nullptr;
}

HWND TcbBarManager::ActiveMDIChild() const {
  if (FOwnerForm == nullptr || !FOwnerForm->HandleAllocated()) return nullptr;
  HWND Client = MDIHost()->MDIClientOf(FOwnerForm->GetWindowHandle());
  return Client != nullptr ? MDIHost()->MDIGetActive(Client) : nullptr;
}

void TcbBarManager::UpdateMDIMenu() {
  HWND Child = ActiveMDIChild();
  const bool WasMaximized = FMDIChildMaximized;
  FMDIChildMaximized = Child != nullptr && MDIHost()->IsZoomed(Child);
  FMDIMenuLock = FMainMenuBar != nullptr && FMainMenuBar->GetLockUpdate();
  const auto Unlock = [this] {
    if (FMainMenuBar != nullptr) FMainMenuBar->SetLockUpdate(FMDIMenuLock);
  };
  // Merging fires handlers that may free this manager (with its form).
  const TFreeWatch Watch(this);
  try {
    if (Child == FActiveMDIChildHandle) {
      // With AlwaysMerge the child's menu is merged already: only the
      // system-menu item follows the maximised state.
      if (WasMaximized != FMDIChildMaximized) MergeChildMenu(Child, FMDIChildMaximized, FAlwaysMerge, false);
    } else {
      MergeChildMenu(FActiveMDIChildHandle, false, false, true);
      if (!Watch.Freed()) MergeChildMenu(Child, true, false, false);
    }
  } catch (...) {
    if (!Watch.Freed()) Unlock();
    throw;
  }
  if (Watch.Freed()) return;
  Unlock();
  if (WasMaximized != FMDIChildMaximized)
    if (TcbBarControl* Window = MainMenuControl(); Window != nullptr && Window->HandleAllocated())
      Window->RecalcBar();
  FActiveMDIChildHandle = Child;
}

void TcbBarManager::MergeChildMenu(HWND Child, bool Activate, bool SystemMenuOnly, bool Switching) {
  if (FMainMenuBar == nullptr) return;
  // A child whose window is gone still leaves: its system-menu item must
  // not outlive it on the menu.
  const bool Live = IsProgramWindow(Child);
  if (Activate && !Live) return;
  // The links made, copied and freed below fire this manager's
  // OnItemLinkChange and OnItemLinkDelete, whose handlers may free it (with
  // its form) or its main menu bar; the child's menu bar hidden or shown
  // fires the child manager's OnBarVisibleChange, and OnMenuMerge runs:
  // either may free the child's manager, its menu bar or its form. The
  // merge ends with the first of them that goes, and a link freed with
  // others is passed over.
  const TFreeWatch Watch(this);
  TcbBarItemLinks* Links = FMainMenuBar->GetItemLinks();
  const TFreeMark LinksMark(Links->FreeMarks());
  const auto Gone = [&] { return Watch.Freed() || LinksMark.Freed(); };
  if (Activate) {
    if (MDIHost()->IsZoomed(Child) && HasSystemMenu(Child)) {
      FMainMenuBar->SetLockUpdate(true);
      FreeUnusedTempItems();
      auto* Item = new TSystemMenuSubItem(FOwnerForm);
      AddTempItem(Item);
      Item->SetWindow(Child);
      TcbBarItemLink* Link = Links->Add();
      const TFreeMark Made(Link->FreeMarks());
      Link->SetItem(Item);
      if (!Made.Freed()) Link->SetIndex(0);
      if (Gone()) return;
    }
  } else if (Links->GetCount() > 0 && dynamic_cast<TSystemMenuSubItem*>(Links->GetItem(0)->GetItem()) != nullptr) {
    FMainMenuBar->SetLockUpdate(true);
    delete Links->GetItem(0);
    if (Gone()) return;
    FreeUnusedTempItems();
  }
  if (SystemMenuOnly) return;
  if (!Live) {
    // Its form cannot be found from the window any more: every link the
    // frame holds of another manager's items was merged in.
    FMainMenuBar->SetLockUpdate(true);
    for (Integer i = Links->GetCount() - 1; i >= 0; --i) {
      if (i >= Links->GetCount()) continue;
      TcbBarItem* Item = Links->GetItem(i)->GetItem();
      if (Item == nullptr || Item->GetBarManager() == this) continue;
      delete Links->GetItem(i);
      if (Gone()) return;
    }
    return;
  }
  auto* ChildForm = dynamic_cast<TCustomForm*>(FindControl(Child));
  TcbBarManager* ChildManager = GetBarManagerByForm(ChildForm);
  if (ChildManager == nullptr || ChildManager->GetMainMenuBar() == nullptr) return;
  TcbBar* ChildMenu = ChildManager->GetMainMenuBar();
  // The child's manager or form going frees its menu bar too.
  const TFreeMark ChildMenuMark(ChildMenu->FreeMarks());
  if (Activate) {
    if (!FAlwaysMerge && !MDIHost()->IsZoomed(Child)) return;
    FChildMainMenuVisible = ChildMenu->GetVisible();
    if (OnMenuMerge) {
      OnMenuMerge(this, ChildManager, true);
      if (Gone() || ChildMenuMark.Freed()) return;
    } else {
      FMainMenuBar->SetLockUpdate(true);
      try {
        TcbBarItemLinks* ChildLinks = ChildMenu->GetItemLinks();
        for (Integer i = 0; i < ChildLinks->GetCount(); ++i) {
          if (ChildLinks->GetItem(i)->GetVisible()) Links->Add()->Assign(ChildLinks->GetItem(i));
          if (Gone() || ChildMenuMark.Freed()) break;
        }
      } catch (...) {
        if (!Gone()) FMainMenuBar->SetLockUpdate(FMDIMenuLock);
        throw;
      }
      if (Gone()) return;
      FMainMenuBar->SetLockUpdate(FMDIMenuLock);
      if (ChildMenuMark.Freed()) return;
    }
    KeepingWindowBounds(ChildForm, Child, [&] { ChildMenu->SetVisible(false); });
    return;
  }
  FMainMenuBar->SetLockUpdate(true);
  for (Integer i = Links->GetCount() - 1; i >= 0; --i) {
    if (i >= Links->GetCount()) continue;
    TcbBarItem* Item = Links->GetItem(i)->GetItem();
    if (Item == nullptr || Item->GetBarManager() != ChildManager) continue;
    delete Links->GetItem(i);
    if (Gone()) return;
  }
  if (!Switching) FMainMenuBar->SetLockUpdate(FMDIMenuLock);
  if (OnMenuMerge) {
    OnMenuMerge(this, ChildManager, false);
    if (Gone()) return;
  }
  if (ChildMenuMark.Freed()) return;
  KeepingWindowBounds(ChildForm, Child, [&] {
    if (!FAlwaysMerge && !ChildMenu->GetVisible()) ChildMenu->SetVisible(FChildMainMenuVisible);
  });
}

// --- The manager: MDI rows of the form's messages ------------------------------------------

void TcbBarManager::ActivateMDIChildToo(WPARAM WParam, LPARAM LParam) {
  if (WParam != 0 && IsCustomizing()) return;
  if (HWND Child = ActiveMDIChild()) SendMessage(Child, WM_ACTIVATE, WParam, LParam);
}

void TcbBarManager::SysColorChangeMDIChildren() {
  if (!IsMDIFrame() || BarManagers == nullptr) return;
  for (Integer i = 0; i < BarManagers->GetCount(); ++i) {
    TcbBarManager* Manager = BarManagers->GetManager(i);
    if (Manager != this && Manager->IsConstructed() && Manager->IsMDIChild())
      Manager->FormMessage(WM_SYSCOLORCHANGE, 0, 0);
  }
}

// --- The main menu's caption buttons -----------------------------------------------------

bool TcbBarControl::HasMDIButtons() const {
  return FBar != nullptr && FBar->GetIsMainMenu() && FBarManager != nullptr && FBarManager->GetMDIChildMaximized() &&
         HasSystemMenu(FBarManager->ActiveMDIChild());
}

bool TcbBarControl::MDIButtonEnabled(Integer Index) const {
  if (Index == 1 || !HasMDIButtons()) return true;
  static constexpr UINT Commands[3] = {SC_MINIMIZE, SC_RESTORE, SC_CLOSE};
  HMENU Menu = MDIHost()->GetSystemMenu(FBarManager->ActiveMDIChild(), FALSE);
  const UINT State = MDIHost()->GetMenuState(Menu, Commands[Index], MF_BYCOMMAND);
  return State == UINT(-1) || (State & (MF_GRAYED | MF_DISABLED)) == 0;
}

TRect TcbBarControl::GetMDIButtonRect(Integer Index) const {
  TRect R = GetCloseOnlyButtonRect();
  if (!HasMDIButtons()) return R;
  // The close button sits where the lone one would; the other two before
  // it, 2 pixels apart from it.
  const Integer Back = (2 - Index) * (IsVertical() ? FMDIButtonHeight : FMDIButtonWidth) + (Index < 2 ? 2 : 0);
  if (IsVertical()) {
    R.Top -= Back;
    R.Bottom -= Back;
  } else {
    R.Left -= Back;
    R.Right -= Back;
  }
  return R;
}

void TcbBarControl::DrawMDIButton(HDC DC, Integer Index, bool Pushed) {
  static constexpr UINT Glyphs[3] = {DFCS_CAPTIONMIN, DFCS_CAPTIONRESTORE, DFCS_CAPTIONCLOSE};
  const bool Flat = FlatStyle();
  const TRect B = GetMDIButtonRect(Index);
  TRect R = B;
  UINT State = Glyphs[Index];
  if (Pushed && !Flat) State |= DFCS_PUSHED;
  if (Flat) State |= DFCS_FLAT;
  if (!MDIButtonEnabled(Index)) State |= DFCS_INACTIVE;
  const Integer Saved = SaveDC(DC);
  if (Flat) IntersectClipRect(DC, B.Left + 1, B.Top + 1, B.Right - 1, B.Bottom - 1);
  DrawFrameControl(DC, &R, DFC_CAPTION, State);
  RestoreDC(DC, Saved);
  if (!Flat) return;
  R = B;
  if (!Pushed) {
    FrameRect(DC, &R, GetFaceBrush());
  } else {
    DrawEdge(DC, &R, BDR_SUNKENOUTER, BF_RECT);
  }
}

void TcbBarControl::PaintMDIButtons(HDC DC) {
  const bool Held = MDIButtonState.Pressed && MDIButtonState.Inside && MDIButtonState.Window == GetWindowHandle();
  for (Integer i = 0; i < 3; ++i) DrawMDIButton(DC, i, Held && MDIButtonState.Index == i);
}

bool TcbBarControl::MDIButtonPress(TPoint P) {
  if (!HasMDIButtons() || IsCustomizing()) return false;
  for (Integer i = 0; i < 3; ++i) {
    if (!OnMDIButton(GetMDIButtonRect(i), P) || !MDIButtonEnabled(i)) continue;
    MDIButtonState = {true, true, i, GetWindowHandle()};
    SetCapture(GetWindowHandle());
    Invalidate();
    return true;
  }
  return false;
}

bool TcbBarControl::MDIButtonTrack(TPoint P) {
  if (!MDIButtonState.Pressed || MDIButtonState.Window != GetWindowHandle()) return false;
  const bool Inside = OnMDIButton(GetMDIButtonRect(MDIButtonState.Index), P);
  if (Inside != MDIButtonState.Inside) {
    MDIButtonState.Inside = Inside;
    Invalidate();
  }
  return true;
}

void TcbBarControl::MDIButtonRelease(TPoint P) {
  if (!MDIButtonState.Pressed || MDIButtonState.Window != GetWindowHandle()) return;
  const Integer Held = MDIButtonState.Index;
  MDIButtonState = {};
  if (GetCapture() == GetWindowHandle()) ReleaseCapture();
  if (!IsBarControlAlive(this) || !HasMDIButtons()) return;
  for (Integer i = 0; i < 3; ++i) {
    if (!OnMDIButton(GetMDIButtonRect(i), P)) continue;
    Invalidate();
    static constexpr WPARAM Commands[3] = {SC_MINIMIZE, SC_RESTORE, SC_CLOSE};
    if (i == Held) SendMessage(FBarManager->ActiveMDIChild(), WM_SYSCOMMAND, Commands[i], 0);
    break;
  }
}

void TcbBarControl::MDIButtonCancel() {
  if (!MDIButtonState.Pressed || MDIButtonState.Window != GetWindowHandle()) return;
  MDIButtonState = {};
  if (GetCapture() == GetWindowHandle()) ReleaseCapture();
  RecalcBar();
}

}  // namespace toolbars
