// TcbBarSubMenuControl, the window of every drop-down menu, sub-menu and
// popup menu of the framework (a top-most pop-up laying out its shown links
// in one column), and TContainerItemSubMenuControl, the menu of a container
// item.
//
// Implemented in bar_menu.cpp.
#pragma once

#include "toolbars/bar_control.h"

namespace toolbars {

class TcbBarSubMenuControl : public TCustomcbBarControl {
  PLAT_DECLARE_CLASS(TcbBarSubMenuControl, TCustomcbBarControl)
  explicit TcbBarSubMenuControl(TcbBarManager* AOwner);
  ~TcbBarSubMenuControl() override;

  bool CanCustomize() const override;
  Integer BeginGroupSize() const override;
  plat::HFONT GetFontHandle() const override;
  bool IsPopup() const override { return true; }
  bool MarkExists() const override;
  void InitFont() override;
  void SetMarkState(Integer State) override;
  void HideAll() override;
  void RecalcBar() override;

  // Shows the window at its Left and Top, which the opener has set.
  virtual void ShowMenu();
  // Once only: destroys the window and frees it.
  virtual void CloseMenu();
  virtual void DoCloseUp();
  virtual void DoPopup();

  Integer SideBarWidth() const;
  Integer MenuBorderInset() const;
  // The glyph box size menu glyphs are stretched against.
  Integer MenuGlyphBaseSize() const { return FlatStyle() ? 20 : 19; }
  TcbBarItemControl* GetDropDownButton() const { return FDropDownButton; }
  void SetDropDownButton(TcbBarItemControl* Value) { FDropDownButton = Value; }
  TcbBarSubItemControl* GetSubItemControl() const { return FSubItemControl; }
  void SetSubItemControl(TcbBarSubItemControl* Value) { FSubItemControl = Value; }
  Integer GetExclusionWidth() const { return FExclusionWidth; }
  void SetExclusionWidth(Integer Value) { FExclusionWidth = Value; }
  Integer GetExclusionHeight() const { return FExclusionHeight; }
  void SetExclusionHeight(Integer Value) { FExclusionHeight = Value; }
  bool GetAnimate() const { return FAnimate; }
  void SetAnimate(bool Value) { FAnimate = Value; }
  plat::HWND GetOwnerWindow() const { return FOwnerWindow; }
  void SetOwnerWindow(plat::HWND Value) { FOwnerWindow = Value; }
  Integer GetScrollOffset() const { return FScrollOffset; }

  TNotifyEvent CloseUpHandler;
  TNotifyEvent PopupHandler;

 protected:
  bool FClosing = false;
  bool FCaptionHot = false;
  TcbBarItemControl* FDropDownButton = nullptr;
  plat::HBRUSH FRareBrush = nullptr;
  Integer FRequestedLeft = 0;
  Integer FRequestedTop = 0;
  Integer FExclusionWidth = 0;
  Integer FExclusionHeight = 0;
  bool FAnimate = false;
  Integer FScrollOffset = 0;
  TcbBarSubItemControl* FSubItemControl = nullptr;
  plat::HWND FOwnerWindow = nullptr;
};

class TContainerItemSubMenuControl : public TcbBarSubMenuControl {
  PLAT_DECLARE_CLASS(TContainerItemSubMenuControl, TcbBarSubMenuControl)
  explicit TContainerItemSubMenuControl(TcbBarManager* AOwner);
  ~TContainerItemSubMenuControl() override;
  bool IsCustomizing() const override { return false; }
  void DoCloseUp() override;
  TCustomcbBarContainerItem* GetContainer() const { return FContainer; }
  void SetContainer(TCustomcbBarContainerItem* Value) { FContainer = Value; }

 private:
  TCustomcbBarContainerItem* FContainer = nullptr;
};

}  // namespace toolbars
