// Items that open menus: TCustomcbBarSubItem with its own links and
// TcbBarSubItem, which publishes them; TcbBarSubItemControl, which draws a
// sub-menu item and opens and closes its menu window; the container items
// (TCustomcbBarContainerItem, TcbBarListItem, TcbBarContainerItem) whose
// links are produced when they are shown, and their control; the system
// menu item of a maximised child window and its control.
//
// Implemented in bar_sub_item.cpp (the sub-menu items),
// bar_container_items.cpp (the container items) and bar_system_menu.cpp
// (the system-menu item).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "toolbars/bar_item.h"
#include "toolbars/bar_item_control.h"

namespace toolbars {

class TCustomcbBarSubItem : public TcbBarItem {
  PLAT_DECLARE_CLASS(TCustomcbBarSubItem, TcbBarItem)
  explicit TCustomcbBarSubItem(TComponent* AOwner);
  ~TCustomcbBarSubItem() override;

  TcbBarItemLinks* GetItemLinks() const { return FItemLinks; }
  void SetItemLinks(TcbBarItemLinks* Value);
  Integer GetBarSize() const { return FBarSize; }
  void SetBarSize(Integer Value) { FBarSize = Value < 0 ? 0 : Value; }
  bool GetDetachable() const { return FDetachable; }
  void SetDetachable(bool Value) { FDetachable = Value; }
  // The index of the floating toolbar the menu was dragged off into; -1.
  Integer GetDetachingBar() const;
  void SetDetachingBar(Integer Value);
  bool GetShowCaption() const { return FShowCaption; }
  void SetShowCaption(bool Value);

  TNotifyEvent OnCloseUp;
  TNotifyEvent OnDetaching;
  TcbBarPaintSubMenuBarEvent OnPaintBar;
  TNotifyEvent OnPopup;

  void BarManagerChanged() override;
  bool CanClicked() const override { return false; }
  void BarNotification(TOperation Operation, TcbBar* Bar) override;
  virtual void DoPaintBar(plat::TCanvas* Canvas, const TRect& R);
  virtual void DoCloseUp();
  virtual void DoDetaching();
  virtual void DoPopup();

 protected:
  TcbBarItemLinks* FItemLinks = nullptr;
  Integer FBarSize = 0;
  bool FDetachable = false;
  TcbBar* FDetachingBar = nullptr;
  bool FShowCaption = true;
};

class TcbBarSubItem : public TCustomcbBarSubItem {
  PLAT_DECLARE_CLASS(TcbBarSubItem, TCustomcbBarSubItem)
  explicit TcbBarSubItem(TComponent* AOwner);
  bool GetAllowCustomizing() const { return FAllowCustomizing; }
  void SetAllowCustomizing(bool Value) { FAllowCustomizing = Value; }

 private:
  bool FAllowCustomizing = true;
};

class TcbBarSubItemControl : public TcbBarItemControl {
  PLAT_DECLARE_CLASS(TcbBarSubItemControl, TcbBarItemControl)
  explicit TcbBarSubItemControl(TcbBarItemLink* ALink);
  ~TcbBarSubItemControl() override;

  void GlyphChanged() override;
  bool CanClicked() const override { return false; }
  // Opens the menu (at once, or after a delay in a menu).
  void ControlActivate(bool Immediately) override;
  // Closes the menu (at once, or after a delay in a menu).
  void ControlInactivate(bool Immediately) override;
  void ControlPress(bool ByMouse) override;
  void KeyDown(Word Key) override;
  bool WantsKey(Word Key) const override;
  Integer GetHeight() const override;
  Integer GetWidth() const override;
  bool CloseMenusOnClick() const override { return false; }
  bool IsExpandable() const override { return true; }
  void Draw(const TRect& R, Integer Kind) override;
  bool WantsDblClick() const override;

  TcbBarSubMenuControl* GetSubMenuControl() const;
  virtual TCustomcbBarControl* CreateSubMenuControl();
  virtual Integer GetThickness() const;
  virtual Integer GetLength() const;
  virtual bool CanOpenSubMenu() const { return true; }
  void DrawSubMenuArrow(const TRect& R, Integer Kind);
  bool GetAnimateOpen() const { return FAnimateOpen; }
  void SetAnimateOpen(bool Value) { FAnimateOpen = Value; }
  // Stops a delayed opening or closing aimed at this control.
  void CancelPending();

 protected:
  TCustomcbBarSubItem* SubItem() const;
  bool FAnimateOpen = false;
};

// The sub-item control waiting for the 400 ms timer to open or close its
// menu; nil when none.
TcbBarSubItemControl* PendingSubItem();

// The protocol of items whose links are made when they are shown.
class TCustomcbBarContainerItem : public TCustomcbBarSubItem {
  PLAT_DECLARE_CLASS(TCustomcbBarContainerItem, TCustomcbBarSubItem)
  explicit TCustomcbBarContainerItem(TComponent* AOwner);
  ~TCustomcbBarContainerItem() override;

  // Inserts the links made for SourceLink into Links from Index on; the
  // base clears old data when asked to, then fires OnGetData.
  virtual void CreateLinks(TcbBarItemLinks* Links, Integer Index, TcbBarItemLink* SourceLink,
                           bool GetData);
  // Clears old data when asked to, then fires OnGetData: what the menus
  // call before CreateLinks (without GetData), watching what the handler
  // may free.
  void DoGetData();
  // Frees the links that CreateLinks made in Links (the batch that holds
  // the link at Index, else the oldest one there), and no others.
  virtual void DeleteLinks(TcbBarItemLinks* Links, Integer Index) {}
  virtual void ClearItems() { FNeedsClear = false; }
  // In a menu, the generated links take the place of the item's own link.
  virtual bool ReplacesOwnLink() const { return true; }
  bool GetNeedsClear() const { return FNeedsClear; }
  void SetNeedsClear(bool Value) { FNeedsClear = Value; }
  // Whether links made by CreateLinks are still in Links.
  bool HasGeneratedLinks(const TcbBarItemLinks* Links) const;
  // Frees every link CreateLinks made in Links.
  void FreeAllGeneratedLinks(TcbBarItemLinks* Links);

  TNotifyEvent OnGetData;

 protected:
  // A new link at Index of Links (clamped to the collection), made for
  // SourceLink and recorded as generated in the batch last begun.
  TcbBarItemLink* AddGeneratedLink(TcbBarItemLinks* Links, Integer Index, TcbBarItemLink* SourceLink);
  void BeginGeneratedBatch(TcbBarItemLinks* Links);
  void FreeGeneratedLinks(TcbBarItemLinks* Links, Integer Index);
  // For the destructors: no link made by this item stays anywhere.
  void ReleaseGeneratedLinks();

  bool FNeedsClear = false;

 private:
  // The links one CreateLinks made in one collection, by identity and id
  // (a link freed by someone else is not found again).
  struct TGeneratedBatch {
    TcbBarItemLinks* Links;
    std::vector<std::pair<TcbBarItemLink*, Integer>> Made;
  };
  static void FreeLinksOf(TcbBarItemLinks* Links, const std::vector<std::pair<TcbBarItemLink*, Integer>>& Made);
  std::vector<TGeneratedBatch> FGenerated;
};

// One command per string of Items; the chosen one is ItemIndex.
class TcbBarListItem : public TCustomcbBarContainerItem {
  PLAT_DECLARE_CLASS(TcbBarListItem, TCustomcbBarContainerItem)
  explicit TcbBarListItem(TComponent* AOwner);
  ~TcbBarListItem() override;

  Integer GetDataIndex() const;
  void SetDataIndex(Integer Value);
  Integer GetItemIndex() const { return FItemIndex; }
  void SetItemIndex(Integer Value) { FItemIndex = Value; }
  plat::TStrings* GetItems() const;
  void SetItems(plat::TStrings* Value);
  bool GetShowCheck() const { return FShowCheck; }
  void SetShowCheck(bool Value) { FShowCheck = Value; }
  bool GetShowNumbers() const { return FShowNumbers; }
  void SetShowNumbers(bool Value) { FShowNumbers = Value; }
  Integer GetButtonCount() const { return static_cast<Integer>(FButtons.size()); }
  TcbBarButton* GetButton(Integer Index) const;

  void CreateLinks(TcbBarItemLinks* Links, Integer Index, TcbBarItemLink* SourceLink,
                   bool GetData) override;
  void DeleteLinks(TcbBarItemLinks* Links, Integer Index) override;
  void ClearItems() override;
  void Click() override;
  virtual std::string GetDisplayText(const std::string& Entry) const { return Entry; }
  void ButtonClick(TObject* Sender);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  Integer FItemIndex = -1;
  plat::TStringList* FItems;
  bool FShowCheck = false;
  bool FShowNumbers = true;
  std::vector<TcbBarButton*> FButtons;
};

// Repeats the links of its own ItemLinks where it is shown.
class TcbBarContainerItem : public TCustomcbBarContainerItem {
  PLAT_DECLARE_CLASS(TcbBarContainerItem, TCustomcbBarContainerItem)
  explicit TcbBarContainerItem(TComponent* AOwner);
  void CreateLinks(TcbBarItemLinks* Links, Integer Index, TcbBarItemLink* SourceLink,
                   bool GetData) override;
  void DeleteLinks(TcbBarItemLinks* Links, Integer Index) override;
};

class TcbBarContainerItemControl : public TcbBarSubItemControl {
  PLAT_DECLARE_CLASS(TcbBarContainerItemControl, TcbBarSubItemControl)
  explicit TcbBarContainerItemControl(TcbBarItemLink* ALink);
  std::string GetCaption() const override;
  bool IsExpandable() const override;
  void Draw(const TRect& R, Integer Kind) override;
  TCustomcbBarControl* CreateSubMenuControl() override;
};

// The first item of a main-menu bar while a child window is maximised: its
// menu is the child's system menu, rebuilt at each opening.
class TSystemMenuSubItem : public TCustomcbBarSubItem {
  PLAT_DECLARE_CLASS(TSystemMenuSubItem, TCustomcbBarSubItem)
  explicit TSystemMenuSubItem(TComponent* AOwner);
  plat::HWND GetWindow() const { return FWindow; }
  void SetWindow(plat::HWND Value) { FWindow = Value; }
  void Click() override;
  // Frees the previous opening's items, then fills the menu anew from the
  // window's system menu.
  void Rebuild();
  // One command or sub-menu per entry of Menu, into SubItem's links;
  // sub-menus deeper than kMaxSystemMenuDepth are left empty.
  void BuildFromMenu(TCustomcbBarSubItem* SubItem, plat::HMENU Menu, Integer Depth = 0);
  static constexpr Integer kMaxSystemMenuDepth = 16;
  // Sends the command in Sender's Tag to the window.
  void CommandClick(TObject* Sender);
  // A 16 by 16 copy of the window's small (else big) icon, which the
  // caller destroys; nil without one.
  plat::HICON GetWindowIcon() const;

 private:
  plat::HWND FWindow = nullptr;
};

class TSystemMenuSubItemControl : public TcbBarSubItemControl {
  PLAT_DECLARE_CLASS(TSystemMenuSubItemControl, TcbBarSubItemControl)
  explicit TSystemMenuSubItemControl(TcbBarItemLink* ALink);
  bool CanCustomize() const override { return false; }
  bool CanSelect() const override;
  Integer GetHeight() const override;
  Integer GetWidth() const override;
  bool IsExpandable() const override { return false; }
  void Draw(const TRect& R, Integer Kind) override;
  void DblClick() override;
  bool WantsDblClick() const override { return true; }
};

}  // namespace toolbars
