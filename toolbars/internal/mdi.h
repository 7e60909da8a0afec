// Internal to the toolbar library: what the framework asks the window
// system about multiple-document frames and system menus, in one place.
// The window system has neither, so the production host answers "no MDI
// client", "no active child" and "no system menu"; a test installs a host
// that answers otherwise to reach the framework's MDI paths.
#pragma once

#include "platform/rtl/wintypes.h"

namespace plat {
struct MENUITEMINFO;
}

namespace toolbars::internal {

class TMDIHost {
 public:
  virtual ~TMDIHost() = default;
  // The MDI client window of Frame; nil when Frame is no MDI frame.
  virtual plat::HWND MDIClientOf(plat::HWND Frame) = 0;
  // WM_MDIGETACTIVE sent to Client.
  virtual plat::HWND MDIGetActive(plat::HWND Client) = 0;
  // The frame of an MDI child (its parent is an "MDICLIENT"); nil when Wnd
  // is no MDI child.
  virtual plat::HWND MDIFrameOf(plat::HWND Wnd) = 0;
  virtual bool IsZoomed(plat::HWND Wnd) = 0;
  virtual plat::HMENU GetSystemMenu(plat::HWND Wnd, plat::BOOL Revert) = 0;
  virtual int GetMenuItemCount(plat::HMENU Menu) = 0;
  virtual plat::BOOL GetMenuItemInfo(plat::HMENU Menu, plat::UINT Item, plat::BOOL ByPosition,
                                     plat::MENUITEMINFO* Info) = 0;
  virtual int GetMenuString(plat::HMENU Menu, plat::UINT Item, char* Text, int Max, plat::UINT Flags) = 0;
  virtual plat::UINT GetMenuDefaultItem(plat::HMENU Menu, plat::UINT ByPos, plat::UINT Flags) = 0;
  virtual plat::UINT GetMenuState(plat::HMENU Menu, plat::UINT Id, plat::UINT Flags) = 0;
};

// The host in use: the window system's unless a test put another.
TMDIHost* MDIHost();
// Puts Host in place (nil: the window system's again) and answers the one
// it replaced. The caller keeps ownership.
TMDIHost* SetMDIHost(TMDIHost* Host);

// The program-wide state of the main menu's MDI caption buttons: whether
// one is held, whether the mouse is over it, and which (0 minimise,
// 1 restore, 2 close).
struct TMDIButtonState {
  bool Pressed = false;
  bool Inside = false;
  int Index = -1;
  plat::HWND Window = nullptr;  // the bar window that holds it
};
extern TMDIButtonState MDIButtonState;

}  // namespace toolbars::internal
