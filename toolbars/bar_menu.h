// TcbBarSubMenuControl, the window of every drop-down menu, sub-menu and
// popup menu of the framework (a top-most pop-up laying out its shown links
// in one column), and TContainerItemSubMenuControl, the menu of a container
// item.
//
// Implemented in bar_menu.cpp.
#pragma once

#include <vector>

#include "toolbars/bar_control.h"

namespace toolbars {

class TcbBarSubMenuControl : public TCustomcbBarControl {
  PLAT_DECLARE_CLASS(TcbBarSubMenuControl, TCustomcbBarControl)
  explicit TcbBarSubMenuControl(TcbBarManager* AOwner);
  ~TcbBarSubMenuControl() override;

  void CalcMetrics() override;
  bool CanCustomize() const override;
  Integer BeginGroupSize() const override;
  plat::HFONT GetFontHandle() const override;
  bool IsPopup() const override { return true; }
  // The whole window answers as client area, the detach caption too: the
  // mouse leaves it only by leaving the window.
  bool LeavesClient(Integer HitTest) const override { return false; }
  TcbBarItemControl* ItemAtPosEx(TPoint Point, bool& OutsideRect, bool& Vertical, bool& BeforeHalf) override;
  bool MarkExists() const override;
  void DrawItem(TcbBarItemControl* Control) override;
  void InitFont() override;
  void SetIsActive(bool Value) override;
  // The expand button: 0 normal, 1 hot, 2 expanded (the window is made
  // again with every link).
  void SetMarkState(Integer State) override;
  void SetSelectedItem(TcbBarItemControl* Control) override;
  void HideAll() override;
  void RecalcBar() override;
  // Outside customising, the links of container items are made first: a
  // container's generated links follow its link, or take its place.
  void CreateControls() override;
  // Frees the generated links and puts replaced container links back at
  // their index and recent position.
  void DestroyControls() override;
  void Paint() override;
  void Dispatch(TMessage& Message) override;

  // Shows the window at its Left and Top, which the opener has set.
  virtual void ShowMenu();
  // Once only: destroys the window and frees it.
  virtual void CloseMenu();
  virtual void DoCloseUp();
  virtual void DoPopup();
  // Shows every link of a menu with hidden links: the window is made again
  // at the place it was asked for.
  void ExpandMenu();
  // Ends the opening animation of this menu at once (a no-op when it does
  // not animate): the window gets its final bounds and is painted. Called
  // before every key, press, mouse move and handle destruction
  // (bar_menu_animation.cpp).
  void FinishAnimation();
  void SetCaptionHot(bool Value);
  // A press on the hot caption of a detachable sub-menu: dragged out of the
  // caption's zone the menu closes and its detaching bar floats under the
  // cursor; back in the zone the menu opens again (bar_detach.cpp).
  void DragDetach();

  Integer SideBarWidth() const;
  Integer MenuBorderInset() const;
  // The glyph box size menu glyphs are stretched against.
  Integer MenuGlyphBaseSize() const { return FlatStyle() ? 20 : 19; }
  // Rare links are drawn on the lighter brush once the menus are expanded.
  bool RareItemsMarked() const;
  bool Detachable() const;
  Integer DetachCaptionHeight() const { return FlatStyle() ? 8 : 10; }
  Integer ExpandStripHeight() const { return FExpandStripHeight; }
  Integer ChevronSize() const { return (FExpandStripHeight - 6) / 2; }
  // The links laid out from ScrollOffset, and whether the scroll arrows
  // take the first or the last of their rows.
  Integer FittingCount() const { return FFitCount; }
  bool HasUpArrow() const { return FHasUpArrow; }
  bool HasDownArrow() const { return FHasDownArrow; }
  TRect GetUpArrowRect() const { return FUpArrowRect; }
  TRect GetDownArrowRect() const { return FDownArrowRect; }
  // The expand button in client coordinates (empty without hidden links).
  TRect GetExpandButtonRect() const;
  plat::HBRUSH GetRareBrush() const { return FRareBrush; }
  bool GetFlippedHorizontally() const { return FFlippedH; }
  bool GetFlippedVertically() const { return FFlippedV; }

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
  TPoint GetRequestedPos() const { return {FRequestedLeft, FRequestedTop}; }
  bool GetCaptionHot() const { return FCaptionHot; }

  // A menu closed by CloseMenu calls its close-up handler once the window
  // is freed, with no Sender: the handler may free what holds the window.
  TNotifyEvent CloseUpHandler;
  TNotifyEvent PopupHandler;

  // A container item that is going: every menu window showing links it
  // made frees them and takes the item's own link back.
  static void ContainerItemGoing(TCustomcbBarContainerItem* Item);

 protected:
  void CreateParams(plat::TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  // A menu closed while a link of it is dragged in customising leaves its
  // window to the manager (see TcbBarManager::GetDragMenuWindow).
  void DestroyWindowHandle() override;

  // Lays the shown links out from ScrollOffset; with Needed, measures the
  // size the window asks for.
  virtual void CalcLayout(plat::TSize* Needed = nullptr);
  // Places and sizes the window in the work area of the nearest monitor,
  // flipping across the opener when there is more room on the other side.
  void FitToWorkArea();
  // The bottom the rows may reach in the client area.
  Integer LowerLimit() const;
  // Starts the opening animation of a fitted window that is to animate
  // (bar_menu_animation.cpp); a menu too small for one step gets none.
  void StartAnimation();
  // Draws frame K of this menu's animation (on the window's own thread).
  void DrawAnimationFrame(Integer K);
  void PaintArrow(plat::HDC DC, const TRect& R, bool Up);
  void PaintExpandStrip(plat::HDC DC);
  void PaintSideBar();
  void PaintNonClient();
  void PaintDetachCaption(plat::HDC DC);
  plat::HBRUSH BackgroundBrush() const;
  // The timers of a menu: scrolling, the expand button turning hot, and
  // expanding.
  void KillScrollTimer();
  void KillExpandTimer();
  void StartExpandTimer(plat::UINT_PTR Id, plat::UINT Elapse);
  void WMKeyDownMenu(TMessage& Message);
  void WMLButtonDownMenu(TMessage& Message);
  void WMMouseMoveMenu(TMessage& Message);
  void WMTimer(TMessage& Message);
  // Scrolls until Link is among the links drawn.
  void ScrollIntoView(TcbBarItemLink* Link);
  void TrackArrows(TPoint Client);

  // The containers whose data ShowMenu asked for before making the window;
  // the links made then ask no more.
  std::vector<TCustomcbBarContainerItem*> FContainersAsked;
  bool FClosing = false;
  // Closing by CloseMenu, and the close-up due once the window is freed.
  bool FCloseUpAfterFree = false;
  bool FCloseUpDue = false;
  bool FContainerBusy = false;
  bool FCaptionHot = false;
  bool FReCreating = false;
  TcbBarItemControl* FDropDownButton = nullptr;
  plat::UINT_PTR FExpandTimer = 0;
  plat::UINT_PTR FScrollTimer = 0;
  bool FScrollUp = false;
  plat::HBRUSH FRareBrush = nullptr;
  plat::HPALETTE FRarePalette = nullptr;
  Integer FExpandStripHeight = 0;
  TcbBarMenuAnimations FAnimationKind = maNone;
  Integer FRequestedLeft = 0;
  Integer FRequestedTop = 0;
  Integer FExclusionWidth = 0;
  Integer FExclusionHeight = 0;
  bool FAnimate = false;
  Integer FScrollOffset = 0;
  TcbBarSubItemControl* FSubItemControl = nullptr;
  plat::HWND FOwnerWindow = nullptr;
  bool FFlippedH = false;
  bool FFlippedV = false;
  Integer FFitCount = 0;
  bool FHasUpArrow = false;
  bool FHasDownArrow = false;
  TRect FUpArrowRect;
  TRect FDownArrowRect;
  bool FPaintingBar = false;

 private:
  // A container link of this window whose generated links stand in the
  // collection, with the place it had.
  struct TSavedContainerLink {
    TcbBarItemLink* Link;
    TCustomcbBarContainerItem* Container;
    Integer Index;
    Integer RecentPosition;
    bool Replaced;
  };
  void ExpandContainers();
  // Asks each container among the visible links for its data (OnGetData);
  // false when a handler freed this window.
  bool AskContainersForData();
  void PutContainerLinksBack();
  std::vector<TSavedContainerLink> FSavedContainerLinks;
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
