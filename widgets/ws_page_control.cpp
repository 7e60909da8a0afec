// The page control and its pages.
#include "widgets/ws_page_control.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/forms/docking.h"
#include "platform/forms/forms.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/rtl_messages.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/input.h"
#include "platform/rtl/free_watch.h"
#include "widgets/internal/ws_tab_texts.h"

namespace widgets {

// Pairs each class with its base class and with NewComponent of that class as its maker.
PLAT_IMPLEMENT_CLASS(TWsTabSheet, TCustomControl, &NewComponent<TWsTabSheet>)
PLAT_IMPLEMENT_CLASS(TWsPageControl, TWsCustomTabControl, &NewComponent<TWsPageControl>)

namespace {

// The form's active control, when Control may take it.
void MakeFormActive(TCustomForm* Form, TWinControl* Control) {
  // Nothing happens when either pointer is null or Control cannot take the focus, so a hidden or
  // disabled control never becomes the form's active control.
  if (Form != nullptr && Control != nullptr && Control->CanFocus()) Form->SetActiveControl(Control);
}

}  // namespace

// --- TWsTabSheet -------------------------------------------------------------------

TWsTabSheet::TWsTabSheet(TComponent* AOwner) : TCustomControl(AOwner) {
  // The base SetVisible is called directly because this class's own SetVisible always throws; a
  // page starts hidden and only the page control shows it.
  TCustomControl::SetVisible(false);
  FControlStyle.Include(csAcceptsControls);
  FControlStyle.Include(csOpaque);
  FControlStyle.Include(csNoDesignVisible);
  SetAlign(alClient);
  TCustomControl::SetColor(clBtnFace);
  SetParentColor(false);
}

TWsTabSheet::~TWsTabSheet() {
  // Leaves the control's page list so FPages never keeps a freed page; RemovePage also clears the
  // active page and the default page when this page was either.
  if (FPageControl != nullptr) FPageControl->RemovePage(this);
}

void TWsTabSheet::SetPageControl(TWsPageControl* Control) {
  // The same control again returns at once, so the page is never appended to FPages a second time.
  if (Control == FPageControl) return;
  // The old control lets go first, so a page sits in only one page list; the window parent is set
  // before InsertPage appends the page at the end.
  if (FPageControl != nullptr) FPageControl->RemovePage(this);
  SetParent(Control);
  if (Control != nullptr) Control->InsertPage(this);
}

void TWsTabSheet::ReadState(TReader* Reader) {
  TCustomControl::ReadState(Reader);
  // While a form description is read, the reader's parent decides which page control the page
  // joins; a parent of any other type leaves it unattached.
  if (auto* Control = dynamic_cast<TWsPageControl*>(Reader->GetParent())) SetPageControl(Control);
}

void TWsTabSheet::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Without the horizontal and vertical redraw class styles, a resize does not invalidate the
  // whole page.
  Params.WindowClass.style &= ~UINT(CS_HREDRAW | CS_VREDRAW);
}

void TWsTabSheet::Changed() {
  // Every tab-related setter ends here: the control rebuilds its whole tab list from all pages.
  if (FPageControl != nullptr) FPageControl->UpdateTabs();
}

void TWsTabSheet::SetColor(TColor Value) {
  if (Value == GetColor()) return;
  // With coloured tabs off, a page colour different from the control's switches coloured tabs on,
  // so the tab can show that colour.
  if (FPageControl != nullptr && !FPageControl->GetUseColoredTabs()) {
    if (Value != FPageControl->GetColor())
      FPageControl->SetUseColoredTabs(true);
    else if (GetColor() == FPageControl->GetColor())
      return;
  }
  TCustomControl::SetColor(Value);
  Changed();
}

void TWsTabSheet::SetDisabledIndex(Integer Value) {
  // Equal values return early here and in the setters below, so no tab rebuild runs.
  if (Value == FDisabledIndex) return;
  FDisabledIndex = Value;
  Changed();
}

void TWsTabSheet::SetImageIndex(Integer Value) {
  if (Value == FImageIndex) return;
  FImageIndex = Value;
  Changed();
}

void TWsTabSheet::SetTabEnabled(bool Value) {
  if (Value == FTabEnabled) return;
  FTabEnabled = Value;
  Changed();
}

void TWsTabSheet::SetTabVisible(bool Value) {
  if (Value == FTabVisible) return;
  FTabVisible = Value;
  Changed();
}

Integer TWsTabSheet::GetPageIndex() const {
  // The index is the page's position in FPages, found by a linear search; a page outside any
  // control reports -1.
  if (FPageControl == nullptr) return -1;
  for (Integer i = 0; i < FPageControl->PageCount(); ++i)
    if (FPageControl->Pages(i) == this) return i;
  return -1;
}

void TWsTabSheet::SetPageIndex(Integer Value) {
  if (FPageControl == nullptr) return;
  const Integer Last = FPageControl->PageCount() - 1;
  // Example: with three pages Last is 2, so 3 or -1 throws EListError; a page with no control
  // ignores the call.
  if (Value < 0 || Value > Last) throw EListError(Format(internal::sPageIndexError, {Value, Last}));
  FPageControl->MovePage(this, Value);
}

Integer TWsTabSheet::VisibleTabIndex() const {
  // The index counts shown tabs only. Example: pages A (tab hidden), B, C give C the index 1; a
  // page with a hidden tab gets -1.
  if (!FTabVisible || FPageControl == nullptr) return -1;
  Integer Index = 0;
  for (Integer i = 0; i < FPageControl->PageCount(); ++i) {
    TWsTabSheet* Page = FPageControl->Pages(i);
    if (Page == this) return Index;
    if (Page->FTabVisible) ++Index;
  }
  return -1;
}

// A page's visibility belongs to its page control, which uses the base SetVisible; any direct call
// throws, whatever the value.
void TWsTabSheet::SetVisible(bool /*Value*/) { throw EInvalidOperation(internal::sCantChangePageVisible); }

void TWsTabSheet::AssignTo(TPersistent* Dest) {
  // Tab data receives everything a tab shows from the page; CopyPagesToTabs relies on this through
  // Assign.
  if (auto* Tab = dynamic_cast<TWsTabData*>(Dest)) {
    Tab->SetCaption(GetCaption());
    Tab->SetColor(GetColor());
    Tab->SetEnabled(FTabEnabled);
    Tab->SetVisible(FTabVisible);
    Tab->SetHint(GetHint());
    Tab->SetImageIndex(FImageIndex);
    Tab->SetDisabledIndex(FDisabledIndex);
    return;
  }
  TCustomControl::AssignTo(Dest);
}

void TWsTabSheet::Paint() {
  TCanvas* Canvas = GetCanvas();
  const TRect R = Rect(0, 0, GetWidth(), GetHeight());
  bool Handled = false;
  // The handler may free the page: nothing more is painted then.
  if (!Survives(this, [&] {
        if (OnPaintBackground) OnPaintBackground(this, Canvas, R, Handled);
      }))
    return;
  // A handler that set Handled has painted the page itself.
  if (Handled) return;
  Canvas->GetBrush()->SetStyle(bsSolid);
  Canvas->GetBrush()->SetColor(GetColor());
  Canvas->FillRect(R);
}

void TWsTabSheet::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      // Erasing is reported as done because Paint fills the whole client rectangle, so the area is
      // painted only once.
      Message.Result = 1;
      return;
    case CM_TEXTCHANGED:
      // The base handles the text change first, so PageCaptionChanged reads the new caption.
      TCustomControl::Dispatch(Message);
      if (FPageControl != nullptr) FPageControl->PageCaptionChanged(this);
      return;
    default:
      TCustomControl::Dispatch(Message);
  }
}

// --- TWsPageControl ----------------------------------------------------------------

TWsPageControl::TWsPageControl(TComponent* AOwner) : TWsCustomTabControl(AOwner) {
  // Only pages are children here, so the control does not accept other controls dropped on it.
  FControlStyle.Exclude(csAcceptsControls);
  FControlStyle.Include(csOpaque);
  SetHeight(150);
  // Plain tabs at first: pages follow the control's colour through CM_COLORCHANGED until a page
  // gets a colour of its own.
  SetUseColoredTabs(false);
}

TWsPageControl::~TWsPageControl() {
  // The back pointers are cleared so a page destroyed afterwards does not call RemovePage on this
  // control.
  for (TWsTabSheet* Page : FPages) Page->FPageControl = nullptr;
  FPages.clear();
}

void TWsPageControl::CreateParams(TCreateParams& Params) {
  TWsCustomTabControl::CreateParams(Params);
  // WS_CLIPCHILDREN keeps the control's own painting off its pages.
  Params.Style |= WS_CLIPCHILDREN;
}

TWsTabSheet* TWsPageControl::Pages(Integer Index) const {
  // Out-of-range indexes go to ListIndexError before the vector is indexed.
  if (Index < 0 || Index >= PageCount()) ListIndexError(Index);
  return FPages[size_t(Index)];
}

Integer TWsPageControl::GetActivePageIndex() const {
  // The index is the page's place among all pages, hidden tabs included, not its tab index.
  return FActivePage != nullptr ? FActivePage->GetPageIndex() : -1;
}

void TWsPageControl::SetActivePageIndex(Integer Index) { SetActivePage(Pages(Index)); }

void TWsPageControl::SetActivePageDefault(TWsTabSheet* Page) {
  if (Page == FActivePageDefault) return;
  FActivePageDefault = Page;
  // FreeNotification makes Notification clear the default when that page is freed.
  if (Page != nullptr) Page->FreeNotification(this);
}

void TWsPageControl::SetSaveResources(bool Value) {
  if (Value == FSaveResources) return;
  FSaveResources = Value;
  // Switching it off keeps the existing windows; switching it on releases at once the window of
  // every page but the active one, outside design time.
  if (!Value || IsDesigning()) return;
  for (TWsTabSheet* Page : FPages)
    if (Page != FActivePage) Page->ReleaseWindow();
}

void TWsPageControl::SetActivePage(TWsTabSheet* Page) {
  // A page belonging to another control, or to none, is ignored.
  if (Page != nullptr && Page->FPageControl != this) return;
  if (Page != nullptr) Page->TCustomControl::SetVisible(true);
  // While a form is read only the field is set; Loaded later picks the page, fixes visibility and
  // selects its tab.
  if (IsLoadingOrReading()) {
    FActivePage = Page;
    return;
  }
  const Integer Index = Page != nullptr ? Page->VisibleTabIndex() : -1;
  // A null page or one with a hidden tab has no tab to select, so it is shown directly and the
  // selection becomes -1; otherwise SetTabIndex reaches ShowPage through DoChanging.
  if (Index < 0) ShowPage(Page);
  SetTabIndex(Index);
}

void TWsPageControl::ShowPage(TWsTabSheet* Page) {
  if (Page == FActivePage) return;
  TCustomForm* Form = GetParentForm(this);
  TWsTabSheet* Old = FActivePage;
  // Every move of the focus runs the exit and enter handlers, which may
  // free this control (its pages with it) or the form.
  plat::TFreeWatch Watch(this);
  // Focus inside the old page first moves onto the page itself, so the next step can tell from the
  // active control whether focus should follow to the new page.
  if (Form != nullptr && Old != nullptr && Form->GetActiveControl() != nullptr &&
      Old->ContainsControl(Form->GetActiveControl()))
    MakeFormActive(Form, Old);
  if (Watch.Freed()) return;
  if (Page != nullptr) {
    // The new page is put above the other pages before it is made visible.
    Page->BringToFront();
    Page->TCustomControl::SetVisible(true);
    if (Form != nullptr && Old != nullptr && Form->GetActiveControl() == Old) {
      // Focus moves to the new page if it can take it, else to the page control, so it never stays
      // on the page about to be hidden.
      if (Page->CanFocus())
        Form->SetActiveControl(Page);
      else
        MakeFormActive(Form, this);
      if (Watch.Freed()) return;
    }
  }
  if (Old != nullptr) {
    Old->TCustomControl::SetVisible(false);
    if (Watch.Freed()) return;
    // With SaveResources the hidden page loses its window outside design time, so only the active
    // page keeps one.
    if (FSaveResources && !IsDesigning()) Old->ReleaseWindow();
  }
  // Every earlier return leaves the old page recorded; the field changes only once the old page is
  // hidden.
  FActivePage = Page;
  // A page that received the focus passes it on to its first control.
  if (Form != nullptr && Page != nullptr && Form->GetActiveControl() == Page) Page->SelectFirst();
}

TWsTabSheet* TWsPageControl::PageForTab(Integer Index) const {
  // Negative indexes, such as -1 for no selection, give no page.
  if (Index < 0) return nullptr;
  for (TWsTabSheet* Page : FPages)
    if (Page->VisibleTabIndex() == Index) return Page;
  return nullptr;
}

TWsTabSheet* TWsPageControl::FindNextPage(TWsTabSheet* Current, bool GoForward,
                                          bool TabVisibleOnly) const {
  const Integer Count = PageCount();
  if (Count == 0) return nullptr;
  auto It = std::find(FPages.begin(), FPages.end(), Current);
  // When Current is not a page, forward starts from the last slot so the first step lands on page
  // 0, and backward starts from 0 so it lands on the last page.
  Integer Start = It != FPages.end() ? Integer(It - FPages.begin()) : (GoForward ? Count - 1 : 0);
  Integer i = Start;
  for (Integer n = 0; n < Count; ++n) {
    // Wraps around. Example: with 4 pages, forward from 3 gives 0 and backward from 0 gives 3;
    // after Count steps i is back at Start, so Current can be returned itself.
    i = GoForward ? (i + 1) % Count : (i + Count - 1) % Count;
    TWsTabSheet* Page = FPages[size_t(i)];
    if (!TabVisibleOnly || Page->GetTabVisible()) return Page;
  }
  // Reached only when TabVisibleOnly is set and no page's tab is shown.
  return nullptr;
}

void TWsPageControl::SelectNextPage(bool GoForward) {
  // With no shown tab anywhere, the active page stays.
  if (TWsTabSheet* Page = FindNextPage(FActivePage, GoForward, true)) SetActivePage(Page);
}

void TWsPageControl::InsertPage(TWsTabSheet* Page) {
  // Not while a form is read: a window made now would make the form's too,
  // and the controls read after the pages would never get theirs.
  if (GetParent() != nullptr && !IsLoadingOrReading()) HandleNeeded();
  // A new page goes at the end; UpdateTabs then rebuilds the tab list.
  FPages.push_back(Page);
  Page->FPageControl = this;
  UpdateTabs();
}

void TWsPageControl::RemovePage(TWsTabSheet* Page) {
  // The active page is cleared first, while the page is still in FPages, so it is hidden and the
  // tab selection is cleared.
  if (Page == FActivePage) SetActivePage(nullptr);
  if (Page == FActivePageDefault) FActivePageDefault = nullptr;
  // Erase-remove drops every copy of the pointer.
  FPages.erase(std::remove(FPages.begin(), FPages.end(), Page), FPages.end());
  UpdateTabs();
  Page->FPageControl = nullptr;
}

void TWsPageControl::MovePage(TWsTabSheet* Page, Integer Index) {
  auto It = std::find(FPages.begin(), FPages.end(), Page);
  // A page not in the list is ignored; Index must lie within 0 to PageCount - 1, which
  // SetPageIndex checks.
  if (It == FPages.end()) return;
  FPages.erase(It);
  FPages.insert(FPages.begin() + Index, Page);
  UpdateTabs();
}

void TWsPageControl::UpdateTabs() {
  // Tab data is rebuilt from the pages before the base recomputes the tab strip.
  CopyPagesToTabs();
  TWsCustomTabControl::UpdateTabs();
}

void TWsPageControl::PageCaptionChanged(TWsTabSheet* Page) {
  // A caption that keeps its tab's size changes only that tab's text.
  if (TabShowsAllButCaption(Page) && ChangeCaptionInPlace(Page->VisibleTabIndex(), Page->GetCaption()))
    return;
  // Otherwise the tabs shown before the rebuild are kept and handed to UpdateTabStrip along with
  // the rebuilt list.
  const std::vector<TTabShown> Before = TabsShown();
  CopyPagesToTabs();
  UpdateTabStrip(Before);
}

// True only when the tab list has one entry per shown page, the selected tab matches the active
// page, and this page's tab equals the page in everything but the caption.
bool TWsPageControl::TabShowsAllButCaption(const TWsTabSheet* Page) {
  TWsTabDataList* Tabs = GetTabDataList();
  Integer Shown = 0;
  for (const TWsTabSheet* Each : FPages) Shown += Each->GetTabVisible() ? 1 : 0;
  const Integer Index = Page->VisibleTabIndex();
  // A page with a hidden tab, or a tab list out of step with the pages, needs the full rebuild.
  if (Index < 0 || Tabs->Count() != Shown) return false;
  if (FActivePage != nullptr && FActivePage->VisibleTabIndex() != GetTabIndex()) return false;
  const TWsTabData* Tab = Tabs->Items(Index);
  return Tab->GetVisible() && Tab->GetColor() == Page->GetColor() &&
         Tab->GetEnabled() == Page->GetTabEnabled() && Tab->GetHint() == Page->GetHint() &&
         Tab->GetImageIndex() == Page->GetImageIndex() &&
         Tab->GetDisabledIndex() == Page->GetDisabledIndex();
}

void TWsPageControl::CopyPagesToTabs() {
  TWsTabDataList* Tabs = GetTabDataList();
  // The list is rebuilt from scratch, skipping pages with hidden tabs, so each tab's index equals
  // its page's VisibleTabIndex.
  Tabs->Clear();
  for (TWsTabSheet* Page : FPages) {
    if (!Page->GetTabVisible()) continue;
    auto* Tab = new TWsTabData;
    Tab->Assign(Page);
    Tabs->Add(Tab);
  }
  // The selected tab follows the active page.
  if (FActivePage != nullptr) {
    const Integer Index = FActivePage->VisibleTabIndex();
    // Example: active page C after hidden page A is tab 1; a stored selection of 2 becomes 1.
    if (Index != GetTabIndex()) StoreTabIndex(Index);
  }
}

void TWsPageControl::DoChanging(Integer NewIndex, bool& AllowChange) {
  // OnChanging may free this control: nothing more is shown then.
  plat::TFreeWatch Watch(this);
  // During Loaded the user's OnChanging is not called and AllowChange keeps its value.
  if (!FSilentLoad) TWsCustomTabControl::DoChanging(NewIndex, AllowChange);
  // A permitted change shows the page behind the new tab; PageForTab(-1) gives nullptr, which
  // hides the current page.
  if (AllowChange && !Watch.Freed()) ShowPage(PageForTab(NewIndex));
}

void TWsPageControl::DoChange() {
  // OnChange is held back during Loaded in the same way.
  if (!FSilentLoad) TWsCustomTabControl::DoChange();
}

void TWsPageControl::DoPaintCardBackground(TCanvas* ACanvas, Integer Row, const TRect& R,
                                           bool& Handled) {
  // OnPaintCardBackground may free the control.
  if (!Survives(this,
                [&] { TWsCustomTabControl::DoPaintCardBackground(ACanvas, Row, R, Handled); }))
    return;
  // Only when no handler painted, for row 0, with a selected tab and an active page, is the card
  // filled with the active page's colour.
  if (Handled || Row != 0 || GetTabIndex() < 0 || FActivePage == nullptr) return;
  ACanvas->GetBrush()->SetStyle(bsSolid);
  ACanvas->GetBrush()->SetColor(FActivePage->GetColor());
  ACanvas->FillRect(R);
  Handled = true;
}

void TWsPageControl::CloseActiveTab() {
  if (FActivePage == nullptr) return;
  const Integer Was = GetTabIndex();
  // A focused control freed with the page moves the focus, whose handlers
  // may free this control.
  plat::TFreeWatch Watch(this);
  delete FActivePage;  // its destructor takes it out of the pages
  // Selects the tab left of the closed one, or the first. Example: closing tab 2 selects 1;
  // closing tab 0 selects 0, the former tab 1.
  if (!Watch.Freed()) SetTabIndex(Was > 0 ? Was - 1 : 0);
}

void TWsPageControl::MoveActiveTab(Integer NewIndex) {
  // The target is a tab; with hidden tabs its page's place in the page
  // order is what the drop means.
  TWsTabSheet* Target = PageForTab(NewIndex);
  // Example: pages A, B (tab hidden), C; a drop on tab 1, which is C, moves the active page to
  // page index 2.
  if (FActivePage != nullptr && Target != nullptr) FActivePage->SetPageIndex(Target->GetPageIndex());
}

void TWsPageControl::HideAllTabs() {
  // A copy of the list is walked, so changes to FPages while tabs rebuild cannot break the loop.
  for (TWsTabSheet* Page : std::vector<TWsTabSheet*>(FPages)) Page->SetTabVisible(false);
}

void TWsPageControl::ShowAllTabs() {
  for (TWsTabSheet* Page : std::vector<TWsTabSheet*>(FPages)) Page->SetTabVisible(true);
}

void TWsPageControl::SetUseColoredTabs(bool Value) {
  const bool Was = GetUseColoredTabs();
  TWsCustomTabControl::SetUseColoredTabs(Value);
  // Switching coloured tabs off sends CM_COLORCHANGED, which gives every page the control's colour
  // again; only when the control has a parent.
  if (Was && !Value && GetParent() != nullptr) Perform(CM_COLORCHANGED, 0, 0);
}

void TWsPageControl::Loaded() {
  TWsCustomTabControl::Loaded();
  // FSilentLoad holds back OnChanging and OnChange while the first page is selected; it is reset
  // on both exits, and the catch rethrows.
  FSilentLoad = true;
  try {
    MeasureAndArrangeTabs();
    // The selection and FActivePage are cleared so ShowPage does not return early and really shows
    // the chosen page.
    SetTabIndex(-1);
    TWsTabSheet* Page = FActivePage;
    // A default page other than the page read wins, and the page read is hidden.
    if (FActivePageDefault != nullptr && FActivePageDefault != FActivePage) {
      if (FActivePage != nullptr) FActivePage->TCustomControl::SetVisible(false);
      Page = FActivePageDefault;
    }
    FActivePage = nullptr;
    UpdateTabs();
    SetActivePage(Page);
  } catch (...) {
    FSilentLoad = false;
    throw;
  }
  FSilentLoad = false;
}

void TWsPageControl::Notification(TComponent* AComponent, TOperation Operation) {
  TWsCustomTabControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FActivePageDefault) FActivePageDefault = nullptr;
}

void TWsPageControl::ShowControl(TControl* AControl) {
  // Showing one of this control's pages makes it active before the base handles the request.
  if (auto* Page = dynamic_cast<TWsTabSheet*>(AControl); Page != nullptr && Page->FPageControl == this)
    SetActivePage(Page);
  TWsCustomTabControl::ShowControl(AControl);
}

void TWsPageControl::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  // Only pages owned by Root are written, in page order, which SetChildOrder restores when read
  // back.
  for (TWsTabSheet* Page : FPages)
    if (Page->GetOwner() == Root) Proc(Page);
}

void TWsPageControl::SetChildOrder(TComponent* Child, int32_t Order) {
  if (auto* Page = dynamic_cast<TWsTabSheet*>(Child)) Page->SetPageIndex(Order);
}

// --- docking ------------------------------------------------------------------------

TWsTabSheet* TWsPageControl::DockPageOf(TControl* Client) const {
  // A client docked here sits on its own page, which is returned; anything else gives nullptr.
  if (Client == nullptr || Client->GetHostDockSite() != this) return nullptr;
  auto* Page = dynamic_cast<TWsTabSheet*>(Client->GetParent());
  return Page != nullptr && Page->GetPageControl() == this ? Page : nullptr;
}

TControl* TWsPageControl::DockClientOfTab(Integer Index) const {
  if (Index < 0) return nullptr;
  TWsTabSheet* Page = PageForTab(Index);
  // The docked client is the page's first child, and only while this control is its dock site.
  if (Page == nullptr || Page->GetControlCount() == 0) return nullptr;
  TControl* Client = Page->GetControl(0);
  return Client->GetHostDockSite() == this ? Client : nullptr;
}

void TWsPageControl::GetSiteInfo(TControl* Client, TRect& InfluenceRect, const TPoint& MousePos,
                                 bool& CanDock) {
  // A client already docked here is refused; the base still runs with CanDock false.
  if (DockPageOf(Client) != nullptr) CanDock = false;
  TWsCustomTabControl::GetSiteInfo(Client, InfluenceRect, MousePos, CanDock);
}

void TWsPageControl::PositionDockRect(TDragDockObject* Source) {
  RECT Window{};
  // The dock outline covers the whole control window, in screen coordinates.
  GetWindowRect(GetHandle(), &Window);
  Source->DockRect = Window;
}

void TWsPageControl::DockClient(TDragDockObject* Source) {
  TControl* Client = Source->GetControl();
  // TForget clears FNewDockSheet on every exit, normal or thrown, so DoAddDockClient uses the
  // sheet only during this call.
  struct TForget {
    TWsTabSheet*& Sheet;
    ~TForget() { Sheet = nullptr; }
  } Forget{FNewDockSheet};
  // Client->Dock reaches DoAddDockClient, which puts the client on this sheet through
  // FNewDockSheet.
  FNewDockSheet = new TWsTabSheet(this);
  TWsTabSheet* Sheet = FNewDockSheet;
  try {
    if (auto* Form = dynamic_cast<TCustomForm*>(Client)) Sheet->SetCaption(Form->GetCaption());
    Sheet->SetPageControl(this);
    const TRect& R = Source->DockRect;
    // DockRect is in screen coordinates; the client gets the same size at the converted position.
    const TPoint TopLeft = ScreenToClient(Point(R.Left, R.Top));
    Client->Dock(this, Bounds(TopLeft.X, TopLeft.Y, R.Width(), R.Height()));
  } catch (...) {
    // A failed dock frees the sheet, whose destructor removes it from the pages, then rethrows.
    delete Sheet;
    throw;
  }
  // Its old site kept it: no page for it.
  if (Client->GetHostDockSite() != this) {
    delete Sheet;
    return;
  }
  // Only a visible client gets a shown tab and becomes the active page.
  const bool Shown = Client->GetVisible();
  Sheet->SetTabVisible(Shown);
  if (Shown) SetActivePage(Sheet);
  Client->SetAlign(alClient);
}

void TWsPageControl::DoAddDockClient(TControl* Client, const TRect& ARect) {
  if (FNewDockSheet != nullptr)
    Client->SetParent(FNewDockSheet);
  else
    TWsCustomTabControl::DoAddDockClient(Client, ARect);
}

void TWsPageControl::DoRemoveDockClient(TControl* Client) {
  // The pending page is taken and cleared in one step, so it is deleted at most once; during
  // destruction pages are left alone.
  TWsTabSheet* Page = std::exchange(FUndockingPage, nullptr);
  if (Page == nullptr || GetComponentState().Contains(csDestroying)) return;
  // A page frees its children: the client leaves it first.
  if (Client->GetParent() == Page) Client->SetParent(this);
  // The selection's handlers may free this control, its pages with it.
  if (Survives(this, [&] { SelectNextPage(true); })) delete Page;
}

void TWsPageControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DOCKCLIENT:
      // WParam carries the drag object.
      DockClient(reinterpret_cast<TDragDockObject*>(Message.WParam));
      Message.Result = 0;
      return;
    case CM_UNDOCKCLIENT: {
      auto* Client = reinterpret_cast<TControl*>(Message.LParam);
      TWsTabSheet* Page = DockPageOf(Client);
      if (Page != nullptr) {
        // The page is remembered for DoRemoveDockClient, and the client stops filling it so it can
        // float at its own size.
        FUndockingPage = Page;
        Client->SetAlign(alNone);
      }
      // OnUnDock decides; letting go ends in DoRemoveDockClient. Either
      // may free this control.
      if (!Survives(this, [&] { TWsCustomTabControl::Dispatch(Message); })) return;
      // A Result of 0 with the page still pending means the client stayed: the page is forgotten
      // and the client fills it again.
      if (Message.Result == 0 && Page != nullptr && FUndockingPage == Page) {
        FUndockingPage = nullptr;
        Client->SetAlign(alClient);
      }
      return;
    }
    case CM_DOCKNOTIFICATION:
      // A docked client's caption and visibility changes are mirrored on its page's tab; the
      // message then goes on to the base.
      if (TWsTabSheet* Page = DockPageOf(reinterpret_cast<TControl*>(Message.WParam))) {
        const TMessage& Inner = *reinterpret_cast<const TMessage*>(Message.LParam);
        if (Inner.Msg == WM_SETTEXT) {
          const char* Text = reinterpret_cast<const char*>(Inner.LParam);
          std::string Caption = Text != nullptr ? Text : "";
          // Only the first line becomes the caption; example "Log\r\nmore" gives "Log". A null
          // text gives an empty caption.
          Page->SetCaption(Caption.substr(0, Caption.find_first_of("\r\n")));
        } else if (Inner.Msg == CM_VISIBLECHANGED) {
          Page->SetTabVisible(Inner.WParam != 0);
        }
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The press's handlers (OnMouseDown, OnChanging, OnChange, OnTabClick)
      // may free this control.
      if (!Survives(this, [&] { TWsCustomTabControl::Dispatch(Message); })) return;
      // The tab under the press is looked up after the base has handled it.
      const Integer Tab = TabAtPos(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
      if (TControl* Client = DockClientOfTab(Tab)) {
        // A press on a docked window's tab drags it; a double click floats it.
        if (Message.Msg == WM_LBUTTONDOWN)
          Client->BeginDrag(false);
        else
          Client->ManualDock(nullptr, nullptr, alNone);
      }
      return;
    }
    case CM_DIALOGKEY: {
      plat::TFreeWatch Watch(this);
      TWsCustomTabControl::Dispatch(Message);
      if (Watch.Freed() || Message.Result != 0) return;
      TCustomForm* Form = GetParentForm(this);
      // Only when the base did not handle it: Ctrl+Tab with the focus inside this control selects
      // the next page, Ctrl+Shift+Tab the previous one.
      if (Message.WParam == VK_TAB && GetKeyState(VK_CONTROL) < 0 && Form != nullptr &&
          Form->GetActiveControl() != nullptr && ContainsControl(Form->GetActiveControl())) {
        SelectNextPage(GetKeyState(VK_SHIFT) >= 0);
        Message.Result = 1;
      }
      return;
    }
    case CM_COLORCHANGED:
      // With coloured tabs off, every page takes the control's colour before the base sees the
      // message.
      if (!GetUseColoredTabs())
        for (TWsTabSheet* Page : FPages) Page->SetColor(GetColor());
      break;
    default:
      break;
  }
  TWsCustomTabControl::Dispatch(Message);
}

}  // namespace widgets
