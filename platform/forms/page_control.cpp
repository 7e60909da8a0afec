// The page control and its tab sheets over the standard TAB control.
#include <algorithm>
#include <string>

#include "platform/controls/tabctrl.h"
#include "platform/forms/com_ctrls.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/free_watch.h"
#include "platform/rtl/rtl_messages.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/input.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TTabSheet, TWinControl, &NewComponent<TTabSheet>)
PLAT_IMPLEMENT_CLASS(TPageControl, TWinControl, &NewComponent<TPageControl>)

// --- TTabSheet ------------------------------------------------------------------------

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
  // The sheet holds other controls and is aligned to fill its parent's client area.
  FControlStyle.Include(csAcceptsControls);
  FAlign = alClient;
  // Only the active page shows.
  FVisible = false;
}

TTabSheet::~TTabSheet() {
  // Leaving the page list here keeps it from ever holding a freed sheet, and RemovePage picks
  // another active page if this one was active.
  if (FPageControl != nullptr) FPageControl->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* Value) {
  // Going through SetParent keeps the window parent and the page list in step.
  if (Value != FPageControl) SetParent(Value);
}

void TTabSheet::SetParent(TWinControl* AParent) {
  // The old page control is read before the inherited call. A parent that is not a page control
  // gives New as null, so the sheet only leaves the old list. A move within the same page control
  // leaves the list alone.
  TPageControl* Old = FPageControl;
  inherited::SetParent(AParent);
  auto* New = dynamic_cast<TPageControl*>(AParent);
  if (Old == New) return;
  if (Old != nullptr) Old->RemovePage(this);
  if (New != nullptr) New->InsertPage(this);
}

Integer TTabSheet::GetPageIndex() const {
  if (FPageControl == nullptr) return -1;
  const auto& Pages = FPageControl->FPages;
  // The position in FPages, the page order, which also counts pages whose tab is hidden.
  return static_cast<Integer>(std::find(Pages.begin(), Pages.end(), this) - Pages.begin());
}

void TTabSheet::SetPageIndex(Integer Value) {
  if (FPageControl != nullptr) FPageControl->MovePage(this, Value);
}

void TTabSheet::SetTabVisible(bool Value) {
  if (Value == FTabVisible) return;
  FTabVisible = Value;
  // The tabs are rebuilt so that this page's tab appears or goes.
  if (FPageControl != nullptr) FPageControl->UpdateTabs();
}

// Only pages with visible tabs are counted. With pages A, B (tab hidden) and C, C gets tab 1 and B
// gets -1.
Integer TTabSheet::GetTabIndex() const {
  if (FPageControl == nullptr || !FTabVisible) return -1;
  Integer Index = 0;
  for (const TTabSheet* Page : FPageControl->FPages) {
    if (Page == this) return Index;
    if (Page->FTabVisible) ++Index;
  }
  return -1;
}

void TTabSheet::Dispatch(TMessage& Message) {
  inherited::Dispatch(Message);
  // The inherited handler runs first, so the rebuilt tab reads the new caption.
  if (Message.Msg == CM_TEXTCHANGED && FPageControl != nullptr) FPageControl->UpdateTabs();
}

// --- TPageControl ----------------------------------------------------------------------

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner) {
  FWidth = 289;
  FHeight = 193;
  FTabStop = true;
  FControlStyle.Include(csDoubleClicks);
}

TPageControl::~TPageControl() {
  Destroying();
  // The pages are freed with the other children; they leave no page list.
  for (TTabSheet* Page : FPages) Page->FPageControl = nullptr;
  FPages.clear();
  FActivePage = nullptr;
}

void TPageControl::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // WS_CLIPCHILDREN keeps the tab window's own painting off the sheets. The style bits below are
  // read only when the window is made, which is why their setters call RecreateWnd.
  CreateSubClass(Params, WC_TABCONTROL);
  Params.Style |= WS_CLIPCHILDREN;
  if (FTabPosition == tpBottom) Params.Style |= TCS_BOTTOM;
  if (FHotTrack) Params.Style |= TCS_HOTTRACK;
}

void TPageControl::CreateWnd() {
  inherited::CreateWnd();
  // A new or recreated window starts with no tabs, so they are inserted again after the font is
  // set.
  SendMessage(Window(), WM_SETFONT, reinterpret_cast<WPARAM>(GetFont()->GetHandle()), 0);
  UpdateTabs();
}

void TPageControl::AdjustClientRect(TRect& Rect) {
  Rect = GetClientRect();
  // With FALSE, TCM_ADJUSTRECT shrinks the rectangle to the display area beside the tabs. Without
  // a window, the whole client rectangle is used.
  if (HWND W = Window()) SendMessage(W, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&Rect));
}

TTabSheet* TPageControl::GetPage(Integer Index) const {
  // An index outside 0 to count-1 goes to ListIndexError before FPages is read.
  if (Index < 0 || Index >= GetPageCount()) ListIndexError(Index);
  return FPages[static_cast<size_t>(Index)];
}

void TPageControl::UpdateTabs() {
  HWND W = Window();
  if (W == nullptr) return;
  // While this flag is set, Dispatch ignores tab notifications and ChangeActivePage leaves the
  // selection alone.
  FUpdatingTabs = true;
  SendMessage(W, TCM_DELETEALLITEMS, 0, 0);
  int Tab = 0;
  for (TTabSheet* Page : FPages) {
    if (!Page->FTabVisible) continue;
    // The caption is held in a local string for the whole synchronous insert. The tab's lParam
    // keeps the page pointer.
    const std::string Caption = Page->GetCaption();
    TCITEM Item;
    Item.mask = TCIF_TEXT | TCIF_PARAM;
    Item.pszText = const_cast<char*>(Caption.c_str());
    Item.lParam = reinterpret_cast<LPARAM>(Page);
    SendMessage(W, TCM_INSERTITEM, static_cast<WPARAM>(Tab++), reinterpret_cast<LPARAM>(&Item));
  }
  // An active page whose tab is hidden gives -1, so no tab is selected.
  const Integer Current = FActivePage != nullptr ? FActivePage->GetTabIndex() : -1;
  SendMessage(W, TCM_SETCURSEL, static_cast<WPARAM>(Current), 0);
  FUpdatingTabs = false;
  // The display area may have moved with the first tab.
  Realign();
}

void TPageControl::InsertPage(TTabSheet* Page) {
  // New pages go last, and the first page inserted becomes active.
  FPages.push_back(Page);
  Page->FPageControl = this;
  if (FActivePage == nullptr) ChangeActivePage(Page);
  UpdateTabs();
}

void TPageControl::RemovePage(TTabSheet* Page) {
  auto Pos = std::find(FPages.begin(), FPages.end(), Page);
  if (Pos == FPages.end()) return;
  // The next page is found before the erase, because FindNextPage starts from the page's own
  // position. With pages A, B and C and B active, removing B makes C active. A lone page finds
  // itself, so nothing becomes active.
  TTabSheet* Next = FActivePage == Page ? FindNextPage(Page, true, false) : FActivePage;
  FPages.erase(Pos);
  Page->FPageControl = nullptr;
  if (FActivePage == Page) {
    // Clearing FActivePage first means ChangeActivePage neither hides the removed page nor looks
    // at its focus.
    FActivePage = nullptr;
    ChangeActivePage(Next != Page ? Next : nullptr);
  }
  UpdateTabs();
}

void TPageControl::MovePage(TTabSheet* Page, Integer NewIndex) {
  auto Pos = std::find(FPages.begin(), FPages.end(), Page);
  if (Pos == FPages.end()) return;
  FPages.erase(Pos);
  // The clamp runs after the erase. With three pages, index 10 becomes 2, the end of the remaining
  // two, so the page goes last.
  NewIndex = std::clamp<Integer>(NewIndex, 0, GetPageCount());
  FPages.insert(FPages.begin() + NewIndex, Page);
  UpdateTabs();
}

void TPageControl::ChangeActivePage(TTabSheet* Page) {
  if (Page == FActivePage) return;
  TTabSheet* Old = FActivePage;
  HWND Focus = GetFocus();
  HWND OldWindow = Old != nullptr ? Old->GetWindowHandle() : nullptr;
  // The focus is checked before anything changes. HadFocus holds when it is on the old page's
  // window or inside it.
  const bool HadFocus =
      OldWindow != nullptr && Focus != nullptr && (Focus == OldWindow || IsChild(OldWindow, Focus));
  FActivePage = Page;
  if (Page != nullptr) {
    // The new page is shown before the old one hides, so the focus can move onto it.
    Page->BringToFront();
    Page->SetVisible(true);
  }
  // The focus goes with the pages: to the new page's first control, or to
  // the tabs, before the old page hides. OnExit and OnEnter may free the
  // control, or a page.
  if (HadFocus) {
    TFreeWatch Watch(this);
    TFreeWatch PageWatch(Page);
    TFreeWatch OldWatch(Old);
    if (Page != nullptr && Page->CanFocus()) Page->SelectFirst();
    if (Watch.Freed()) return;
    HWND PageWindow = !PageWatch.Freed() ? Page->GetWindowHandle() : nullptr;
    Focus = GetFocus();
    const bool OnPage =
        PageWindow != nullptr && (Focus == PageWindow || IsChild(PageWindow, Focus));
    if (!OnPage && CanFocus()) SetFocus();
    if (Watch.Freed()) return;
    if (PageWatch.Freed()) Page = nullptr;
    if (OldWatch.Freed()) Old = nullptr;
  }
  if (Old != nullptr) Old->SetVisible(false);
  HWND W = Window();
  // Inside UpdateTabs the selection is set there after the rebuild, so it is skipped here.
  if (W != nullptr && !FUpdatingTabs)
    SendMessage(W, TCM_SETCURSEL, static_cast<WPARAM>(Page != nullptr ? Page->GetTabIndex() : -1),
                0);
}

void TPageControl::SetActivePage(TTabSheet* Value) {
  // A sheet of another page control, or of none, is ignored. Null clears the active page.
  if (Value != nullptr && Value->FPageControl != this) return;
  ChangeActivePage(Value);
}

Integer TPageControl::GetActivePageIndex() const {
  return FActivePage != nullptr ? FActivePage->GetPageIndex() : -1;
}

void TPageControl::SetActivePageIndex(Integer Value) {
  // An index out of range clears the active page.
  SetActivePage(Value >= 0 && Value < GetPageCount() ? FPages[static_cast<size_t>(Value)]
                                                     : nullptr);
}

void TPageControl::SetHotTrack(bool Value) {
  if (Value == FHotTrack) return;
  FHotTrack = Value;
  RecreateWnd();
}

void TPageControl::SetTabPosition(TTabPosition Value) {
  if (Value == FTabPosition) return;
  FTabPosition = Value;
  RecreateWnd();
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward,
                                      bool CheckTabVisible) const {
  const auto Count = static_cast<Integer>(FPages.size());
  if (Count == 0) return nullptr;
  auto Pos = std::find(FPages.begin(), FPages.end(), CurPage);
  // A page not in the list starts from the end going forward, or from the start going back, so the
  // first step lands on page 0 or on the last page.
  Integer i = Pos != FPages.end() ? static_cast<Integer>(Pos - FPages.begin())
                                  : (GoForward ? Count - 1 : 0);
  for (Integer n = 0; n < Count; ++n) {
    // The index wraps around. With three pages, going forward from index 2 gives 0. The current
    // page is visited last, so a single page finds itself.
    i = GoForward ? (i + 1) % Count : (i + Count - 1) % Count;
    TTabSheet* Page = FPages[static_cast<size_t>(i)];
    if (!CheckTabVisible || Page->FTabVisible) return Page;
  }
  return nullptr;
}

void TPageControl::SelectNextPage(bool GoForward, bool CheckTabVisible) {
  TTabSheet* Page = FindNextPage(FActivePage, GoForward, CheckTabVisible);
  if (Page == nullptr || Page == FActivePage) return;
  // OnChanging, and the focus moving with the pages, may free the control.
  TFreeWatch Watch(this);
  // A refusal from OnChanging leaves the pages as they are.
  if (!CanChange() || Watch.Freed()) return;
  ChangeActivePage(Page);
  if (!Watch.Freed()) Change();
}

bool TPageControl::CanChange() {
  bool Allow = true;
  if (OnChanging) OnChanging(this, Allow);
  return Allow;
}

void TPageControl::Change() {
  if (OnChange) OnChange(this);
}

void TPageControl::ShowControl(TControl* AControl) {
  // Walking up through the parents finds the sheet of this control that holds AControl. That sheet
  // is made active before the inherited call shows the control.
  for (TControl* C = AControl; C != nullptr && C != this; C = C->GetParent()) {
    auto* Page = dynamic_cast<TTabSheet*>(C);
    if (Page != nullptr && Page->FPageControl == this) {
      SetActivePage(Page);
      break;
    }
  }
  inherited::ShowControl(AControl);
}

// Only pages owned by Root are passed to Proc.
void TPageControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Pages in page order, whatever their z-order.
  for (TTabSheet* Page : FPages)
    if (Page->GetOwner() == Root) Proc(Page);
}

void TPageControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CN_NOTIFY: {
      auto* Note = reinterpret_cast<NMHDR*>(Message.LParam);
      Message.Result = 0;
      if (Note == nullptr || FUpdatingTabs) return;
      if (Note->code == TCN_SELCHANGING) {
        // A result of 1 makes the tab window refuse the selection change.
        Message.Result = CanChange() ? 0 : 1;
      } else if (Note->code == TCN_SELCHANGE) {
        const auto Tab = static_cast<Integer>(SendMessage(Window(), TCM_GETCURSEL, 0, 0));
        TTabSheet* Chosen = nullptr;
        // Pages with hidden tabs have tab index -1, so they never match a selected tab.
        for (TTabSheet* Page : FPages)
          if (Page->GetTabIndex() == Tab) Chosen = Page;
        // The focus moving with the pages may free the control.
        TFreeWatch Watch(this);
        if (Chosen != nullptr) ChangeActivePage(Chosen);
        if (!Watch.Freed()) Change();
      }
      return;
    }
    case CM_DIALOGKEY: {
      // Ctrl+Tab and Ctrl+Shift+Tab turn the pages while the focus is here.
      HWND W = Window();
      if (Message.WParam == VK_TAB && GetKeyState(VK_CONTROL) < 0 && W != nullptr &&
          (GetFocus() == W || IsChild(W, GetFocus()))) {
        // Shift held turns the pages backward, otherwise forward.
        SelectNextPage(GetKeyState(VK_SHIFT) >= 0);
        Message.Result = 1;
        return;
      }
      inherited::Dispatch(Message);
      return;
    }
    default:
      inherited::Dispatch(Message);
  }
}

}  // namespace plat
