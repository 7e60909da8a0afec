// The framework's own two right-click menus, menu windows that own their
// links: TcbBarToolbarsPopup (one check entry per bar the user may show or
// hide, the program's entries, "&Customize...") and TcbBarCustomizingPopup
// (reset, delete, rename and paint-style commands for one item link while
// customising). Their entries are temporary items (see FreeUnusedTempItems).
//
// Implemented in bar_toolbars_popup.cpp.
#pragma once

#include "toolbars/bar_menu.h"

namespace toolbars {

class TcbBarToolbarsPopup : public TcbBarSubMenuControl {
  PLAT_DECLARE_CLASS(TcbBarToolbarsPopup, TcbBarSubMenuControl)
  // Builds the entries through the manager's BuildToolbarsPopup.
  explicit TcbBarToolbarsPopup(TcbBarManager* AOwner);
  ~TcbBarToolbarsPopup() override;
  bool IsCustomizing() const override { return false; }
};

class TcbBarCustomizingPopup : public TcbBarSubMenuControl {
  PLAT_DECLARE_CLASS(TcbBarCustomizingPopup, TcbBarSubMenuControl)
  // Becomes the current customising popup.
  explicit TcbBarCustomizingPopup(TcbBarManager* AOwner);
  ~TcbBarCustomizingPopup() override;
  bool IsCustomizing() const override { return false; }
  void DoCloseUp() override;
  // Makes Link the current link and sets the entries' states from it.
  void PrepareForLink(TcbBarItemLink* Link);
  // Entry Index (0 reset ... 9 most recently used); nil past the last.
  TcbBarItem* Entry(Integer Index) const;

 protected:
  void DestroyWnd() override;

 private:
  // Work on the current link only: each may outlive the popup.
  static void EntryClick(TObject* Sender);
  static void NameChange(TObject* Sender);
  TcbBarItemLinks* FLinks = nullptr;
};

// Opens the toolbars popup of Manager at a screen point; a popup without
// entries is freed at once and nothing shows.
void ShowToolbarsPopup(TcbBarManager* Manager, TPoint ScreenPoint);
// Opens the customising popup for Link at a screen point.
void ShowCustomizingPopup(TcbBarManager* Manager, TcbBarItemLink* Link, TPoint ScreenPoint);
// The customising popup while one is open, else nil; the link it works on.
TcbBarCustomizingPopup* CurrentCustomizingPopup();
TcbBarItemLink* CurrentCustomizingLink();

}  // namespace toolbars
