// The container items: the protocol of items whose links are made when
// they are shown (TCustomcbBarContainerItem), the list item that makes one
// command per string, the container item that repeats its own links, and
// their control.
#include <algorithm>
#include <list>
#include <string>

#include "platform/rtl/classes.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "platform/rtl/free_watch.h"

namespace toolbars {

using namespace plat;

PLAT_IMPLEMENT_CLASS(TCustomcbBarContainerItem, TCustomcbBarSubItem, nullptr)
PLAT_IMPLEMENT_CLASS(TcbBarListItem, TCustomcbBarContainerItem, &NewComponent<TcbBarListItem>)
PLAT_IMPLEMENT_CLASS(TcbBarContainerItem, TCustomcbBarContainerItem, &NewComponent<TcbBarContainerItem>)
PLAT_IMPLEMENT_CLASS(TcbBarContainerItemControl, TcbBarSubItemControl,
                     &NewItemControl<TcbBarContainerItemControl>)

namespace {

// A generated link's setters may fire OnItemLinkChange, whose handler may
// free the container item, the links the menu shows, the link made, or the
// link that opened the menu: the menu's making stops when the item or the
// links went, and skips a made link that went.
class TGeneratedLinkMarks {
 public:
  TGeneratedLinkMarks(TComponent* Item, TcbBarItemLinks* Links, TcbBarItemLink* Link, TcbBarItemLink* SourceLink)
      : FItem(Item),
        FLinks(Links->FreeMarks()),
        FLink(Link->FreeMarks()),
        FSourceMark(SourceLink != nullptr ? SourceLink->FreeMarks() : nullptr),
        FSource(SourceLink) {}
  bool Stop() const { return FItem.Freed() || FLinks.Freed(); }
  bool LinkGone() const { return FLink.Freed(); }
  // The link that opened the menu while it lives, else nil.
  TcbBarItemLink* Source() const { return FSourceMark.Freed() ? nullptr : FSource; }

 private:
  const TFreeWatch FItem;
  const TFreeMark FLinks, FLink, FSourceMark;
  TcbBarItemLink* FSource;
};

// A generated link counts as used as often as the link it stands for, and
// sits where that one sits in the recent order.
void TakeUsageOf(TcbBarItemLink* Link, TcbBarItemLink* SourceLink) {
  if (SourceLink == nullptr) return;
  Link->SetUseCount(SourceLink->GetUseCount());
  TcbBarItemLinks* SourceLinks = SourceLink->GetLinks();
  if (SourceLinks == nullptr) return;
  const Integer Position = SourceLinks->RecentPosition(SourceLink);
  if (Position >= 0) Link->MoveToRecentPosition(Position);
}

// "&1 " to "&9 ", then "&A " to "&Z "; later entries get no accelerator.
std::string NumberPrefix(Integer n) {
  if (n < 9) return std::string("&").append(std::to_string(n + 1)).append(" ");
  if (n + 56 <= 'Z') return std::string("&") + char(n + 56) + " ";
  return "";
}

}  // namespace

// --- The protocol ------------------------------------------------------------------------

TCustomcbBarContainerItem::TCustomcbBarContainerItem(TComponent* AOwner)
    : TCustomcbBarSubItem(AOwner) {}

TCustomcbBarContainerItem::~TCustomcbBarContainerItem() {
  ReleaseGeneratedLinks();
  if (FNeedsClear) ClearItems();
  // The menu window goes with the links, after this part of the item.
  if (auto* Menu = dynamic_cast<TContainerItemSubMenuControl*>(FItemLinks->GetBarControl());
      Menu != nullptr && Menu->GetContainer() == this)
    Menu->SetContainer(nullptr);
}

void TCustomcbBarContainerItem::CreateLinks(TcbBarItemLinks* Links, Integer Index,
                                            TcbBarItemLink* SourceLink, bool GetData) {
  if (FNeedsClear) ClearItems();
  if (GetData && OnGetData) OnGetData(this);
}

void TCustomcbBarContainerItem::DoGetData() {
  if (FNeedsClear) ClearItems();
  if (OnGetData) OnGetData(this);
}

void TCustomcbBarContainerItem::ReleaseGeneratedLinks() {
  // Menus showing generated links put them away and take this item's links
  // back before the item goes; what it made in its own links goes too.
  Destroying();
  TcbBarSubMenuControl::ContainerItemGoing(this);
  FreeAllGeneratedLinks(FItemLinks);
  FGenerated.clear();
}

bool TCustomcbBarContainerItem::HasGeneratedLinks(const TcbBarItemLinks* Links) const {
  for (const TGeneratedBatch& Batch : FGenerated)
    if (Batch.Links == Links) {
      for (const auto& [Link, Id] : Batch.Made)
        if (Links->FindItemID(Id) == Link) return true;
    }
  return false;
}

void TCustomcbBarContainerItem::BeginGeneratedBatch(TcbBarItemLinks* Links) {
  FGenerated.push_back(TGeneratedBatch{Links, {}});
}

TcbBarItemLink* TCustomcbBarContainerItem::AddGeneratedLink(TcbBarItemLinks* Links, Integer Index,
                                                            TcbBarItemLink* SourceLink) {
  TcbBarItemLink* Link = Links->Add();
  Link->SetSourceLink(SourceLink);
  Link->SetIndex(std::clamp<Integer>(Index, 0, Links->GetCount() - 1));
  if (FGenerated.empty() || FGenerated.back().Links != Links) BeginGeneratedBatch(Links);
  FGenerated.back().Made.emplace_back(Link, Link->GetID());
  return Link;
}

void TCustomcbBarContainerItem::FreeGeneratedLinks(TcbBarItemLinks* Links, Integer Index) {
  // The batch that holds the link at Index; else the oldest in Links.
  auto Chosen = FGenerated.end();
  TcbBarItemLink* AtIndex = Index >= 0 && Index < Links->GetCount() ? Links->GetItem(Index) : nullptr;
  for (auto It = FGenerated.begin(); It != FGenerated.end(); ++It) {
    if (It->Links != Links) continue;
    if (Chosen == FGenerated.end()) Chosen = It;
    const bool Holds = std::any_of(It->Made.begin(), It->Made.end(),
                                   [AtIndex](const auto& Made) { return Made.first == AtIndex; });
    if (AtIndex != nullptr && Holds) {
      Chosen = It;
      break;
    }
  }
  if (Chosen == FGenerated.end()) return;
  const auto Made = std::move(Chosen->Made);
  FGenerated.erase(Chosen);
  FreeLinksOf(Links, Made);
}

void TCustomcbBarContainerItem::FreeAllGeneratedLinks(TcbBarItemLinks* Links) {
  for (size_t b = FGenerated.size(); b-- > 0;) {
    if (b >= FGenerated.size() || FGenerated[b].Links != Links) continue;
    const auto Made = std::move(FGenerated[b].Made);
    FGenerated.erase(FGenerated.begin() + std::ptrdiff_t(b));
    FreeLinksOf(Links, Made);
  }
}

void TCustomcbBarContainerItem::FreeLinksOf(TcbBarItemLinks* Links,
                                            const std::vector<std::pair<TcbBarItemLink*, Integer>>& Made) {
  // Each is looked up again, since freeing one runs application code.
  for (size_t i = Made.size(); i-- > 0;)
    if (TCollectionItem* Link = Links->FindItemID(Made[i].second); Link == Made[i].first) delete Link;
}

// --- The list item -----------------------------------------------------------------------

TcbBarListItem::TcbBarListItem(TComponent* AOwner)
    : TCustomcbBarContainerItem(AOwner), FItems(new TStringList()) {}

TcbBarListItem::~TcbBarListItem() {
  ReleaseGeneratedLinks();
  ClearItems();
  // Buttons still shown somewhere stay with the form; their clicks no
  // longer reach this item.
  for (TcbBarButton* Button : FButtons) {
    Button->OnClick = nullptr;
    Button->RemoveFreeNotification(this);
  }
  FButtons.clear();
  delete FItems;
}

TStrings* TcbBarListItem::GetItems() const { return FItems; }

void TcbBarListItem::SetItems(TStrings* Value) { FItems->Assign(Value); }

TcbBarButton* TcbBarListItem::GetButton(Integer Index) const {
  if (Index < 0 || Index >= GetButtonCount()) return nullptr;
  return FButtons[size_t(Index)];
}

Integer TcbBarListItem::GetDataIndex() const {
  if (FItemIndex < 0) return -1;
  Integer Count = 0;
  for (Integer i = 0; i <= FItemIndex && i < FItems->GetCount(); ++i)
    if (FItems->Get(i) != "-") ++Count;
  return Count - 1;
}

void TcbBarListItem::SetDataIndex(Integer Value) {
  Integer n = 0;
  for (Integer i = 0; i < FItems->GetCount(); ++i) {
    if (FItems->Get(i) == "-") continue;
    if (n++ == Value) {
      FItemIndex = i;
      return;
    }
  }
  FItemIndex = -1;
}

void TcbBarListItem::CreateLinks(TcbBarItemLinks* Links, Integer Index, TcbBarItemLink* SourceLink,
                                 bool GetData) {
  // OnGetData may free this item: it makes nothing then. (The menus ask
  // for the data first, through DoGetData.)
  if (!Survives(this,
                [&] { TCustomcbBarContainerItem::CreateLinks(Links, Index, SourceLink, GetData); }))
    return;
  TComponent* Form = FBarManager != nullptr ? FBarManager->GetOwner() : GetOwner();
  BeginGeneratedBatch(Links);
  bool Separator = false;
  Integer n = 0;
  for (Integer p = 0; p < FItems->GetCount(); ++p) {
    const std::string Entry = FItems->Get(p);
    if (Entry == "-") {
      Separator = true;
      continue;
    }
    // Items may have grown past the buttons kept from an earlier opening.
    if (n >= GetButtonCount()) {
      auto* Made = new TcbBarButton(Form);
      Made->FreeNotification(this);
      FButtons.push_back(Made);
    }
    TcbBarButton* Button = FButtons[size_t(n)];
    const bool Checked = FShowCheck && p == FItemIndex;
    Button->SetButtonStyle(Checked ? bsChecked : bsDefault);
    Button->SetDown(Checked);
    Button->StoreCaption((FShowNumbers ? NumberPrefix(n) : std::string()) + GetDisplayText(Entry));
    Button->SetTag(p);
    Button->OnClick = [this](TObject* Sender) { ButtonClick(Sender); };
    Button->SetEnabled(GetEnabled());
    TcbBarItemLink* Link = AddGeneratedLink(Links, Index + n, SourceLink);
    const TGeneratedLinkMarks Marks(this, Links, Link, SourceLink);
    Link->SetItem(Button);
    if (Marks.Stop()) return;
    if (!Marks.LinkGone() && (n == 0 || Separator)) Link->SetBeginGroup(true);
    if (Marks.Stop()) return;
    if (!Marks.LinkGone()) TakeUsageOf(Link, Marks.Source());
    if (Marks.Stop()) return;
    Separator = false;
    ++n;
  }
}

void TcbBarListItem::DeleteLinks(TcbBarItemLinks* Links, Integer Index) { FreeGeneratedLinks(Links, Index); }

void TcbBarListItem::ClearItems() {
  // Buttons are freed only once no link shows any of them.
  const bool Shown = std::any_of(FButtons.begin(), FButtons.end(),
                                 [](TcbBarButton* Button) { return Button->GetLinkCount() > 0; });
  if (!Shown) {
    while (!FButtons.empty()) {
      TcbBarButton* Button = FButtons.back();
      FButtons.pop_back();
      Button->RemoveFreeNotification(this);
      delete Button;
    }
  }
  TCustomcbBarContainerItem::ClearItems();
}

void TcbBarListItem::Click() {
  // The list's own click fires only once its menu is closed (a command was
  // chosen), not when the menu opens.
  if (PressedLink() == nullptr) TCustomcbBarContainerItem::Click();
}

void TcbBarListItem::ButtonClick(TObject* Sender) {
  if (auto* Button = dynamic_cast<TcbBarButton*>(Sender)) FItemIndex = Integer(Button->GetTag());
  Click();
}

void TcbBarListItem::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomcbBarContainerItem::Notification(AComponent, Operation);
  if (Operation == opRemove)
    FButtons.erase(std::remove(FButtons.begin(), FButtons.end(), AComponent), FButtons.end());
}

// --- The container item ------------------------------------------------------------------

TcbBarContainerItem::TcbBarContainerItem(TComponent* AOwner) : TCustomcbBarContainerItem(AOwner) {}

void TcbBarContainerItem::CreateLinks(TcbBarItemLinks* Links, Integer Index,
                                      TcbBarItemLink* SourceLink, bool GetData) {
  // OnGetData may free this item: it makes nothing then. (The menus ask
  // for the data first, through DoGetData.)
  plat::TFreeWatch Watch(this);
  TCustomcbBarContainerItem::CreateLinks(Links, Index, SourceLink, GetData);
  // Its own menu window shows its links directly.
  if (Watch.Freed() || Links == FItemLinks) return;
  std::vector<TcbBarItemLink*> Visible;
  // A handler fired by a copy may free the links still to copy.
  std::list<TFreeMark> VisibleMarks;
  for (Integer v = 0; v < FItemLinks->VisibleItemCount(); ++v) {
    Visible.push_back(FItemLinks->VisibleItems(v));
    VisibleMarks.emplace_back(Visible.back()->FreeMarks());
  }
  BeginGeneratedBatch(Links);
  Integer i = 0;
  auto OwnMark = VisibleMarks.begin();
  for (TcbBarItemLink* Own : Visible) {
    if ((OwnMark++)->Freed()) continue;
    TcbBarItemLink* Link = AddGeneratedLink(Links, Index + i, SourceLink);
    const TGeneratedLinkMarks Marks(this, Links, Link, SourceLink);
    try {
      Link->Assign(Own);
    } catch (...) {
      if (Marks.Stop()) return;
      // A copy that cannot stand in Links (a sub-menu inside its own
      // menu) is left out.
      if (!Marks.LinkGone()) delete Link;
      if (Marks.Stop()) return;
      continue;
    }
    if (Marks.Stop()) return;
    if (Marks.LinkGone()) continue;
    if (i == 0 && ReplacesOwnLink()) Link->SetBeginGroup(true);
    if (Marks.Stop()) return;
    if (!Marks.LinkGone()) TakeUsageOf(Link, Marks.Source());
    if (Marks.Stop()) return;
    ++i;
  }
}

void TcbBarContainerItem::DeleteLinks(TcbBarItemLinks* Links, Integer Index) {
  if (Links != FItemLinks) FreeGeneratedLinks(Links, Index);
}

// --- The control ---------------------------------------------------------------------------

TcbBarContainerItemControl::TcbBarContainerItemControl(TcbBarItemLink* ALink)
    : TcbBarSubItemControl(ALink) {}

std::string TcbBarContainerItemControl::GetCaption() const {
  std::string Result = TcbBarSubItemControl::GetCaption();
  auto* Container = dynamic_cast<TCustomcbBarContainerItem*>(GetItem());
  // In a menu the own link shows only while customising.
  if (dynamic_cast<TcbBarSubMenuControl*>(FParent) != nullptr && Container != nullptr &&
      Container->ReplacesOwnLink())
    Result = "(" + Result + ")";
  return Result;
}

bool TcbBarContainerItemControl::IsExpandable() const {
  return GetBarManager() == nullptr || !GetBarManager()->IsCustomizing();
}

void TcbBarContainerItemControl::Draw(const TRect& R, Integer Kind) {
  if (dynamic_cast<TcbBarSubMenuControl*>(FParent) != nullptr) {
    DrawMenuItem(R, false, true, false);
    return;
  }
  TcbBarSubItemControl::Draw(R, Kind);
}

TCustomcbBarControl* TcbBarContainerItemControl::CreateSubMenuControl() {
  auto* Container = dynamic_cast<TCustomcbBarContainerItem*>(GetItem());
  TcbBarManager* Manager = GetBarManager();
  if (Container == nullptr || FLink == nullptr || (Manager != nullptr && Manager->IsCustomizing()))
    return TcbBarSubItemControl::CreateSubMenuControl();
  {
    // OnGetData may free the container, this control or its bar: no menu
    // then.
    TCustomcbBarControl* Parent = FParent;
    plat::TFreeWatch Watch(Container);
    Container->DoGetData();
    if (Watch.Freed() || !IsBarControlAlive(Parent) || !Parent->IsOwnControl(this)) return nullptr;
  }
  TcbBarItemLinks* Links = Container->GetItemLinks();
  auto* Menu = new TContainerItemSubMenuControl(FLink->BarManager() != nullptr ? FLink->BarManager() : Manager);
  Menu->SetItemLinks(Links);
  Links->SetBarControl(Menu);
  Menu->SetContainer(Container);
  Container->CreateLinks(Links, 0, FLink, false);
  return Menu;
}

}  // namespace toolbars
