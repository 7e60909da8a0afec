// TcbBarPopupMenu, a non-visual component that shows its links as a menu
// window at a screen point and runs its own loop until the menu closes;
// TcbBarPopupMenuLink attaches a popup menu to a windowed control, and the
// manager keeps those attachments in TcbBarPopupMenuLinks.
//
// Implemented in bar_popup_menu.cpp.
#pragma once

#include "platform/forms/forms_fwd.h"
#include "platform/graphics/graphics_fwd.h"
#include "platform/rtl/collections.h"
#include "platform/rtl/components.h"
#include "platform/rtl/wintypes.h"
#include "toolbars/bar_types.h"

namespace toolbars {

using plat::TComponent;
using plat::TOperation;

class TcbBarPopupMenu : public TComponent {
  PLAT_DECLARE_CLASS(TcbBarPopupMenu, TComponent)
  explicit TcbBarPopupMenu(TComponent* AOwner);
  ~TcbBarPopupMenu() override;

  TcbBarManager* GetBarManager() const { return FBarManager; }
  // Moves the menu between the managers' popup-menu lists; nil is ignored
  // unless the menu is being destroyed.
  void SetBarManager(TcbBarManager* Value);
  Integer GetBarSize() const { return FBarSize; }
  void SetBarSize(Integer Value) { FBarSize = Value < 0 ? 0 : Value; }
  plat::TFont* GetFont() const { return FFont; }
  void SetFont(plat::TFont* Value);
  TcbBarItemLinks* GetItemLinks() const { return FItemLinks; }
  void SetItemLinks(TcbBarItemLinks* Value);
  bool GetUseOwnFont() const { return FUseOwnFont; }
  void SetUseOwnFont(bool Value);
  bool GetUseRecentItems() const { return FUseRecentItems; }
  void SetUseRecentItems(bool Value);
  plat::HFONT GetFontHandle() const { return FFontHandle; }
  bool GetDroppedDownByButton() const { return FDropDown; }
  void SetDroppedDownByButton(bool Value) { FDropDown = Value; }

  // Shows the menu at a screen point; returns when it has closed.
  virtual void Popup(Integer X, Integer Y);
  void PopupAtCursor();
  void PopupExcluding(Integer X, Integer Y, Integer ExclusionWidth, Integer ExclusionHeight,
                      bool Animate);
  // The menu window while the menu is open, else nil.
  TcbBarSubMenuControl* GetSubMenuControl() const;
  void FontChanged(TObject* Sender);

  TNotifyEvent OnCloseUp;
  TcbBarPaintSubMenuBarEvent OnPaintBar;
  TNotifyEvent OnPopup;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  bool FDropDown = false;
  TcbBarManager* FBarManager = nullptr;
  Integer FBarSize = 0;
  plat::HFONT FFontHandle = nullptr;
  plat::TFont* FFont = nullptr;
  TcbBarItemLinks* FItemLinks = nullptr;
  Integer FExclusionWidth = 0;
  Integer FExclusionHeight = 0;
  bool FInLoop = false;
  bool FAnimate = true;
  bool FUseOwnFont = false;
  bool FUseRecentItems = false;
};

class TcbBarPopupMenuLink : public plat::TCollectionItem {
  PLAT_DECLARE_CLASS(TcbBarPopupMenuLink, plat::TCollectionItem)
  explicit TcbBarPopupMenuLink(plat::TCollection* Collection);
  void Assign(plat::TPersistent* Source) override;

  plat::TWinControl* GetControl() const { return FControl; }
  // A control on another form than the manager's is stored as nil.
  void SetControl(plat::TWinControl* Value);
  TcbBarPopupMenu* GetPopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(TcbBarPopupMenu* Value);
  TcbBarManager* GetBarManager() const;

  TcbBarPopupMenuLinkActionEvent OnAction;

 private:
  plat::TWinControl* FControl = nullptr;
  TcbBarPopupMenu* FPopupMenu = nullptr;
};

class TcbBarPopupMenuLinks : public plat::TCollection {
  PLAT_DECLARE_CLASS(TcbBarPopupMenuLinks, plat::TCollection)
  explicit TcbBarPopupMenuLinks(TcbBarManager* ABarManager);
  TcbBarPopupMenuLink* Add();
  TcbBarPopupMenuLink* GetItem(Integer Index) const;
  TcbBarManager* GetBarManager() const { return FBarManager; }
  plat::TPersistent* GetOwner() override;
  // Offers a request from Window (Control's window, or a window inside it)
  // at a screen point ((-1, -1) from the keyboard) to Control's links in
  // order: Control's own context-popup handling first, then the link's
  // OnAction, then its menu at the point (from the keyboard at the caret).
  // True when a link handled it. From the mouse hook the menu shows once
  // the message loop runs again.
  bool ShowPopupMenu(plat::TWinControl* Control, plat::HWND Window, TPoint Point, bool FromMouseHook);

 private:
  TcbBarManager* FBarManager;
};

}  // namespace toolbars
