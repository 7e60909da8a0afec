// The page control of the widget set: a tab control whose tabs mirror an
// ordered list of pages.
// - TWsTabSheet: one page; its caption, colour, images, enabling and
//   visibility feed its tab; only the page control shows or hides it.
// - TWsPageControl: ActivePage (ActivePageDefault wins after loading),
//   showing a page with the focus handed over from the old one, hidden
//   tabs, Ctrl+Tab, reordering by PageIndex, closing the active page,
//   page colours, a silent Loaded, and pages streamed in page order. As a
//   dock site every docked window becomes a page of its own, captioned and
//   shown with it; a press on its tab drags it out, a double click floats
//   it.
#pragma once

#include <vector>

#include "widgets/ws_tabs.h"

namespace widgets {

class TWsPageControl;

class TWsTabSheet : public TCustomControl {
  PLAT_DECLARE_CLASS(TWsTabSheet, TCustomControl)
  explicit TWsTabSheet(TComponent* AOwner);
  ~TWsTabSheet() override;

  TWsPageControl* GetPageControl() const { return FPageControl; }
  virtual void SetPageControl(TWsPageControl* Control);
  // A colour other than the page control's turns its UseColoredTabs on.
  virtual void SetColor(TColor Value);
  Integer GetDisabledIndex() const { return FDisabledIndex; }
  virtual void SetDisabledIndex(Integer Value);
  Integer GetImageIndex() const { return FImageIndex; }
  virtual void SetImageIndex(Integer Value);
  Integer GetPageIndex() const;
  // Outside 0 .. PageCount - 1 raises EListError; ignored without a page
  // control.
  virtual void SetPageIndex(Integer Value);
  bool GetTabEnabled() const { return FTabEnabled; }
  virtual void SetTabEnabled(bool Value);
  bool GetTabVisible() const { return FTabVisible; }
  virtual void SetTabVisible(bool Value);
  // The page's place among the shown tabs; -1 when its tab is hidden.
  Integer VisibleTabIndex() const;
  // Only the page control shows and hides pages: raises EInvalidOperation.
  void SetVisible(bool Value);
  // Frees the window of a hidden page (SaveResources); it is made again
  // when the page is shown.
  void ReleaseWindow() { DestroyHandle(); }

  void Paint() override;
  void Dispatch(TMessage& Message) override;

  TWsPaintBackgroundEvent OnPaintBackground;

 protected:
  friend class TWsPageControl;
  void ReadState(TReader* Reader) override;
  void CreateParams(TCreateParams& Params) override;
  // Into a tab record: caption, colour, enabling, visibility, hint, images.
  void AssignTo(TPersistent* Dest) override;

 private:
  void Changed();
  TWsPageControl* FPageControl = nullptr;
  Integer FImageIndex = -1;
  Integer FDisabledIndex = -1;
  bool FTabEnabled = true;
  bool FTabVisible = true;
};

class TWsPageControl : public TWsCustomTabControl {
  PLAT_DECLARE_CLASS(TWsPageControl, TWsCustomTabControl)
  explicit TWsPageControl(TComponent* AOwner);
  ~TWsPageControl() override;

  virtual TWsTabSheet* Pages(Integer Index) const;
  virtual Integer PageCount() const { return Integer(FPages.size()); }
  TWsTabSheet* GetActivePage() const { return FActivePage; }
  virtual void SetActivePage(TWsTabSheet* Page);
  TWsTabSheet* GetActivePageDefault() const { return FActivePageDefault; }
  void SetActivePageDefault(TWsTabSheet* Page);
  virtual Integer GetActivePageIndex() const;
  virtual void SetActivePageIndex(Integer Index);
  bool GetSaveResources() const { return FSaveResources; }
  virtual void SetSaveResources(bool Value);

  // The first page whose tab is the Index-th shown one, or nil.
  TWsTabSheet* PageForTab(Integer Index) const;
  // The next (previous) page after Current, wrapping; with TabVisibleOnly
  // only pages whose tab shows. Nil after a full turn.
  TWsTabSheet* FindNextPage(TWsTabSheet* Current, bool GoForward, bool TabVisibleOnly) const;
  void SelectNextPage(bool GoForward);
  void InsertPage(TWsTabSheet* Page);
  void RemovePage(TWsTabSheet* Page);
  // Shows Page and hides the old active page, handing the form's focus
  // over from inside the old page.
  void ShowPage(TWsTabSheet* Page);
  // Puts Page at Index in the page order.
  void MovePage(TWsTabSheet* Page, Integer Index);

  void UpdateTabs() override;
  // A page's caption changed: its tab repaints, not the card.
  void PageCaptionChanged(TWsTabSheet* Page);
  void SetUseColoredTabs(bool Value) override;
  void ShowControl(TControl* AControl) override;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;
  void SetChildOrder(TComponent* Child, int32_t Order) override;
  void Dispatch(TMessage& Message) override;

  // Docking: the page Client is docked on (nil: not docked here), and the
  // client docked on the page of tab Index (nil: none).
  TWsTabSheet* DockPageOf(TControl* Client) const;
  TControl* DockClientOfTab(Integer Index) const;
  // A client docked here already may not dock again.
  void GetSiteInfo(TControl* Client, TRect& InfluenceRect, const TPoint& MousePos,
                   bool& CanDock) override;
  // A client is offered the whole control.
  void PositionDockRect(TDragDockObject* Source) override;

 protected:
  void DoChanging(Integer NewIndex, bool& AllowChange) override;
  void DoChange() override;
  void DoPaintCardBackground(TCanvas* ACanvas, Integer Row, const TRect& R,
                             bool& Handled) override;
  void CloseActiveTab() override;
  void MoveActiveTab(Integer NewIndex) override;
  void HideAllTabs() override;
  void ShowAllTabs() override;
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateParams(TCreateParams& Params) override;
  // A client arriving goes on the page made for it; one leaving frees its
  // page after the next page is selected.
  void DoAddDockClient(TControl* Client, const TRect& ARect) override;
  void DoRemoveDockClient(TControl* Client) override;

 private:
  void DockClient(TDragDockObject* Source);
  // The tabs made anew from the pages, the selected one the active page's.
  void CopyPagesToTabs();
  // Whether the tabs stand as CopyPagesToTabs would leave them, Page's
  // caption aside.
  bool TabShowsAllButCaption(const TWsTabSheet* Page);
  std::vector<TWsTabSheet*> FPages;
  // The page being made for a client docking, and the page of a client
  // leaving.
  TWsTabSheet* FNewDockSheet = nullptr;
  TWsTabSheet* FUndockingPage = nullptr;
  TWsTabSheet* FActivePage = nullptr;
  TWsTabSheet* FActivePageDefault = nullptr;
  bool FSaveResources = false;
  bool FSilentLoad = false;
};

}  // namespace widgets
