// TcbBarItemLinks: the links of one bar, sub-menu or popup menu, the
// available, visible and shown lists derived from them, the recent order
// and the cut-off of personalised menus, accelerators and keyboard
// navigation.
#include <algorithm>
#include <climits>

#include "platform/forms/controls.h"
#include "platform/rtl/numeric.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_item_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_popup_menu.h"
#include "toolbars/bar_sub_item.h"

namespace toolbars {

using namespace plat;

namespace {

Integer IndexIn(const std::vector<TcbBarItemLink*>& List, const TcbBarItemLink* Link) {
  auto It = std::find(List.begin(), List.end(), Link);
  return It == List.end() ? -1 : Integer(It - List.begin());
}

TcbBarItemLink* At(const std::vector<TcbBarItemLink*>& List, Integer Index) {
  if (Index < 0 || Index >= Integer(List.size())) return nullptr;
  return List[size_t(Index)];
}

}  // namespace

PLAT_IMPLEMENT_CLASS(TcbBarItemLinks, TCollection, nullptr)

TcbBarItemLinks::TcbBarItemLinks(TcbBarManager* ABarManager)
    : TCollection(TcbBarItemLink::StaticClass()), FBarManager(ABarManager) {}

TcbBarItemLinks::~TcbBarItemLinks() {
  // A window that is going has already let go of its links, so a window
  // still set is freed here (its owner may be marked as going already).
  if (FBarControl != nullptr) {
    TCustomcbBarControl* Bar = FBarControl;
    FBarControl = nullptr;
    delete Bar;
  }
  // The links go while the lists they leave still exist. A link whose
  // OnItemLinkDelete freed this collection is in its destructor already:
  // it leaves, the rest are freed.
  BeginUpdate();
  for (Integer i = GetCount() - 1; i >= 0; --i)
    if (TcbBarItemLink* Link = GetItem(i); Link->FDestroying) Link->SetCollection(nullptr);
  Clear();
  OnChange = nullptr;
}

TcbBarItemLink* TcbBarItemLinks::Add() { return static_cast<TcbBarItemLink*>(TCollection::Add()); }

TcbBarItemLink* TcbBarItemLinks::GetItem(Integer Index) const {
  return static_cast<TcbBarItemLink*>(TCollection::GetItem(Index));
}

TPersistent* TcbBarItemLinks::GetOwner() { return dynamic_cast<TPersistent*>(FOwner); }

void TcbBarItemLinks::Assign(TPersistent* Source) {
  auto* Other = dynamic_cast<TcbBarItemLinks*>(Source);
  if (Other == nullptr) {
    TCollection::Assign(Source);
    return;
  }
  // A child window's system-menu item stays first on a main menu.
  TSystemMenuSubItem* SystemItem = nullptr;
  if (GetCount() > 0) SystemItem = dynamic_cast<TSystemMenuSubItem*>(GetItem(0)->GetItem());
  if (Other == this) return;
  // Each copied link's setters may fire OnItemLinkChange, whose handler may
  // free this collection or the source (with their owners, the manager or
  // the form): the copy ends with the first of them that goes.
  const TFreeMark Mine(FreeMarks()), Theirs(Other->FreeMarks());
  FAssigning = true;
  BeginUpdate();
  try {
    Clear();
    if (Mine.Freed()) return;
    for (Integer i = 0; !Theirs.Freed() && i < Other->GetCount(); ++i) {
      Add()->Assign(Other->GetItem(i));
      if (Mine.Freed()) return;
    }
  } catch (...) {
    if (!Mine.Freed()) {
      EndUpdate();
      if (!Mine.Freed()) FAssigning = false;
    }
    throw;
  }
  EndUpdate();
  if (Mine.Freed()) return;
  FAssigning = false;
  for (Integer i = 0; i < GetCount(); ++i) {
    GetItem(i)->SetVisible(GetItem(i)->GetLoadedVisible());
    if (Mine.Freed()) return;
  }
  if (SystemItem != nullptr) {
    TcbBarItemLink* Link = Add();
    const TFreeMark Made(Link->FreeMarks());
    Link->SetItem(SystemItem);
    if (!Made.Freed()) Link->SetIndex(0);
  }
}

TCustomcbBarControl* TcbBarItemLinks::CreateBarControl() {
  if (auto* Bar = dynamic_cast<TcbBar*>(FOwner)) {
    FBarControl = new TcbBarControl(FBarManager, Bar);
  } else {
    TcbBarManager* Manager = FBarManager;
    if (auto* SubItem = dynamic_cast<TCustomcbBarSubItem*>(FOwner))
      if (TcbBarItemLink* Pressed = SubItem->PressedLink(); Pressed != nullptr && Pressed->BarManager() != nullptr)
        Manager = Pressed->BarManager();
    FBarControl = new TcbBarSubMenuControl(Manager);
  }
  FBarControl->SetItemLinks(this);
  return FBarControl;
}

bool TcbBarItemLinks::HasItem(const TcbBarItem* AItem) const {
  for (Integer i = 0; i < GetCount(); ++i)
    if (GetItem(i)->HasItem(AItem)) return true;
  return false;
}

void TcbBarItemLinks::Update(TCollectionItem* Item) {
  if (FBarManager != nullptr && dynamic_cast<TcbBarPopupMenu*>(FOwner) == nullptr)
    FBarManager->DesignerModified();
  TCollection::Update(Item);
  RebuildLists();
  if (OnChange) OnChange(this);
}

// --- The derived lists ----------------------------------------------------------------

TcbBarItemLink* TcbBarItemLinks::AvailableItems(Integer Index) const { return At(FAvailableItems, Index); }
TcbBarItemLink* TcbBarItemLinks::VisibleItems(Integer Index) const { return At(FVisibleItems, Index); }
TcbBarItemLink* TcbBarItemLinks::ShownItems(Integer Index) const { return At(FShownItems, Index); }
Integer TcbBarItemLinks::IndexOfAvailable(const TcbBarItemLink* Link) const {
  return IndexIn(FAvailableItems, Link);
}
Integer TcbBarItemLinks::IndexOfVisible(const TcbBarItemLink* Link) const {
  return IndexIn(FVisibleItems, Link);
}
Integer TcbBarItemLinks::IndexOfShown(const TcbBarItemLink* Link) const {
  return IndexIn(FShownItems, Link);
}

void TcbBarItemLinks::RebuildLists() {
  FAvailableItems.clear();
  FVisibleItems.clear();
  FShownItems.clear();
  const bool Designing = FBarManager != nullptr && FBarManager->GetDesigning();
  for (Integer i = 0; i < GetCount(); ++i) {
    TcbBarItemLink* Link = GetItem(i);
    if (Link->GetItem() == nullptr) continue;
    if (!Designing && !Link->GetItem()->ActuallyVisible()) continue;
    FAvailableItems.push_back(Link);
    if (!Designing && !Link->GetVisible()) continue;
    FVisibleItems.push_back(Link);
    if (Designing || FShownRecentCount == -1) FShownItems.push_back(Link);
  }
  if (Designing || FShownRecentCount < 1) return;
  // The first links of the recent order that are visible, in collection
  // order.
  for (TcbBarItemLink* Link : FRecentOrder) {
    if (Integer(FShownItems.size()) >= FShownRecentCount) break;
    if (IndexIn(FVisibleItems, Link) >= 0) FShownItems.push_back(Link);
  }
  std::sort(FShownItems.begin(), FShownItems.end(), [this](TcbBarItemLink* a, TcbBarItemLink* b) {
    return IndexIn(FVisibleItems, a) < IndexIn(FVisibleItems, b);
  });
}

// --- The recent order -------------------------------------------------------------------

TcbBarItemLink* TcbBarItemLinks::RecentItems(Integer Index) const { return At(FRecentOrder, Index); }

Integer TcbBarItemLinks::RecentPosition(const TcbBarItemLink* Link) const {
  return IndexIn(FRecentOrder, Link);
}

void TcbBarItemLinks::MoveInRecentOrder(TcbBarItemLink* Link, Integer Position) {
  auto It = std::find(FRecentOrder.begin(), FRecentOrder.end(), Link);
  if (It == FRecentOrder.end()) return;
  FRecentOrder.erase(It);
  Position = std::clamp<Integer>(Position, 0, Integer(FRecentOrder.size()));
  FRecentOrder.insert(FRecentOrder.begin() + Position, Link);
  RebuildLists();
}

bool TcbBarItemLinks::UsesRecentItems() const {
  if (FBarManager == nullptr || FBarManager->GetStyle() == bmsStandard) return false;
  const TcbBarItemLinks* Links = this;
  // A sub-menu follows the bar or popup menu its chain of menus starts at.
  for (int Depth = 0; Depth < 64; ++Depth) {
    if (dynamic_cast<TcbBar*>(Links->FOwner) != nullptr ||
        dynamic_cast<TcbBarPopupMenu*>(Links->FOwner) != nullptr)
      return Links->FUseRecentItems;
    TCustomcbBarControl* Bar = Links->FBarControl;
    if (Bar == nullptr || Bar->GetParentBar() == nullptr || Bar->GetParentBar()->GetItemLinks() == nullptr)
      return Links->FUseRecentItems;
    Links = Bar->GetParentBar()->GetItemLinks();
  }
  return Links->FUseRecentItems;
}

Integer TcbBarItemLinks::RecentItemCount() const {
  if (!UsesRecentItems()) return -1;
  Integer Min = INT_MAX, Max = 0;
  for (TcbBarItemLink* Link : FVisibleItems) {
    Min = std::min(Min, Link->GetUseCount());
    Max = std::max(Max, Link->GetUseCount());
  }
  const Integer Percents = FBarManager->GetMostRecentItemsPercents();
  const Integer Threshold = FVisibleItems.empty() ? 0 : Min + MulDiv(Max - Min, 100 - Percents, 100);
  // The visible links in recent order: the rank of the last one used at
  // least Threshold times is how many stay shown.
  std::vector<TcbBarItemLink*> Ranked;
  for (TcbBarItemLink* Link : FRecentOrder)
    if (IndexIn(FVisibleItems, Link) >= 0) Ranked.push_back(Link);
  Integer Result = 0;
  for (Integer i = Integer(Ranked.size()) - 1; i >= 0; --i)
    if (Ranked[size_t(i)]->GetUseCount() >= Threshold) {
      Result = i + 1;
      break;
    }
  return Result == VisibleItemCount() ? -1 : Result;
}

void TcbBarItemLinks::SetShownRecentCount(Integer Count) {
  FSavedShownRecentCount = FShownRecentCount;
  FShownRecentCount = UsesRecentItems() ? Count : -1;
  RebuildLists();
}

void TcbBarItemLinks::RestoreShownRecentCount() {
  FShownRecentCount = FSavedShownRecentCount;
  RebuildLists();
}

void TcbBarItemLinks::RefreshRecentOrder(bool ApplyVisibility) {
  for (Integer i = GetCount() - 1; i >= 0; --i)
    if (GetItem(i)->GetItem() != nullptr) GetItem(i)->ApplyMostRecentlyUsed();
  if (ApplyVisibility) {
    // A link shown or hidden fires OnItemLinkChange, whose handler may free
    // these links (with their owner, the manager or the form).
    const TFreeMark Mark(FreeMarks());
    for (Integer i = GetCount() - 1; i >= 0; --i) {
      // The handler may have deleted more links than the one just passed.
      if (i >= GetCount()) continue;
      GetItem(i)->SetVisible(GetItem(i)->GetLoadedVisible());
      if (Mark.Freed()) return;
    }
  }
  // Places read from a stored layout: beyond the links they count as the
  // last place, negative ones as none.
  const Integer Last = GetCount() - 1;
  for (Integer i = 0; i < GetCount(); ++i)
    if (GetItem(i)->GetLoadedRecentIndex() < 0) GetItem(i)->SetLoadedRecentIndex(-1);
  for (Integer p = 0; p <= Last; ++p)
    for (Integer i = 0; i < GetCount(); ++i) {
      TcbBarItemLink* Link = GetItem(i);
      const Integer Loaded = Link->GetLoadedRecentIndex();
      if (Loaded < 0 || std::min(Loaded, Last) != p) continue;
      Link->SetUseCount(Link->GetLoadedUseCount());
      Link->MoveToRecentPosition(p);
      Link->SetLoadedRecentIndex(-1);
    }
}

void TcbBarItemLinks::AssignRecentSettings(TcbBarItemLinks* Other) {
  const Integer Count = std::min(GetCount(), Other->GetCount());
  for (Integer i = 0; i < Count; ++i) GetItem(i)->FMostRecentlyUsed = Other->GetItem(i)->FMostRecentlyUsed;
  RefreshRecentOrder(false);
  PackRecentOrder();
}

void TcbBarItemLinks::PackRecentOrder() {
  auto IsVisible = [this](TcbBarItemLink* Link) { return IndexIn(FVisibleItems, Link) >= 0; };
  auto FirstHidden = std::find_if_not(FRecentOrder.begin(), FRecentOrder.end(), IsVisible);
  if (FirstHidden == FRecentOrder.end()) return;
  std::stable_partition(FirstHidden, FRecentOrder.end(), IsVisible);
  RebuildLists();
}

// --- Navigation and accelerators -------------------------------------------------------

void TcbBarItemLinks::ExtractLink(TcbBarItemLink* Link) {
  if (Link == nullptr || Link->GetLinks() != this) return;
  FRecentOrder.erase(std::remove(FRecentOrder.begin(), FRecentOrder.end(), Link), FRecentOrder.end());
  Link->SetCollection(nullptr);
}

void TcbBarItemLinks::InsertLink(TcbBarItemLink* Link, Integer Index, Integer RecentPosition) {
  if (Link == nullptr || Link->GetLinks() != nullptr) return;
  BeginUpdate();
  Link->SetCollection(this);
  const Integer Position = std::clamp<Integer>(RecentPosition, 0, Integer(FRecentOrder.size()));
  FRecentOrder.insert(FRecentOrder.begin() + Position, Link);
  Link->SetIndex(std::clamp<Integer>(Index, 0, GetCount() - 1));
  EndUpdate();
}

bool TcbBarItemLinks::CanSelectLink(const TcbBarItemLink* Link) const {
  return Link != nullptr && Link->GetControl() != nullptr && Link->GetControl()->CanSelect();
}

Integer TcbBarItemLinks::CanVisibleItemCount() const {
  if (dynamic_cast<TcbBar*>(FOwner) == nullptr || FBarControl == nullptr) return ShownItemCount();
  const TRect Client = FBarControl->GetClientRect();
  for (Integer i = 0; i < ShownItemCount(); ++i) {
    const TRect& R = FShownItems[size_t(i)]->GetItemRect();
    if (R.Width() <= 0 || R.Height() <= 0) return i;
    if (R.Left < Client.Left || R.Top < Client.Top || R.Right > Client.Right || R.Bottom > Client.Bottom)
      return i;
  }
  return ShownItemCount();
}

TcbBarItemLink* TcbBarItemLinks::First() const {
  const Integer Count = CanVisibleItemCount();
  for (Integer i = 0; i < Count; ++i)
    if (CanSelectLink(FShownItems[size_t(i)])) return FShownItems[size_t(i)];
  return nullptr;
}

TcbBarItemLink* TcbBarItemLinks::Last() const {
  for (Integer i = CanVisibleItemCount() - 1; i >= 0; --i)
    if (CanSelectLink(FShownItems[size_t(i)])) return FShownItems[size_t(i)];
  return nullptr;
}

TcbBarItemLink* TcbBarItemLinks::Next(TcbBarItemLink* Link) const {
  if (Link == nullptr) return First();
  const Integer Count = CanVisibleItemCount();
  if (Count == 0) return nullptr;
  Integer i = IndexOfShown(Link);
  for (Integer Step = 0; Step < Count; ++Step) {
    i = i + 1 >= Count ? 0 : i + 1;
    if (CanSelectLink(FShownItems[size_t(i)])) return FShownItems[size_t(i)];
  }
  return nullptr;
}

TcbBarItemLink* TcbBarItemLinks::Prev(TcbBarItemLink* Link) const {
  if (Link == nullptr) return Last();
  const Integer Count = CanVisibleItemCount();
  if (Count == 0) return nullptr;
  Integer i = IndexOfShown(Link);
  if (i < 0 || i >= Count) i = Count;
  for (Integer Step = 0; Step < Count; ++Step) {
    i = i - 1 < 0 ? Count - 1 : i - 1;
    if (CanSelectLink(FShownItems[size_t(i)])) return FShownItems[size_t(i)];
  }
  return nullptr;
}

TcbBarItemLink* TcbBarItemLinks::FindItemByAccel(Word Key, TShiftState Shift,
                                                 TcbBarItemLink* Start) const {
  Shift.Exclude(ssAlt);
  auto Matches = [&](TcbBarItemLink* Link) {
    return Link != nullptr && Link->GetItem() != nullptr && Link->GetItem()->CanAccelerate(Link) &&
           Link->IsAccelerator(Key, Shift);
  };
  if (dynamic_cast<TcbBarControl*>(FBarControl) != nullptr) {
    // On a toolbar: the selectable links that fit, from after Start round
    // to Start itself.
    TcbBarItemLink* Link = Start != nullptr ? Next(Start) : First();
    TcbBarItemLink* Begin = Link;
    for (Integer Guard = 0; Link != nullptr && Guard <= GetCount(); ++Guard) {
      if (Matches(Link)) return Link;
      if (Start != nullptr && Link == Start) break;
      Link = Next(Link);
      if (Start == nullptr && Link == Begin) break;
    }
    return nullptr;
  }
  // Elsewhere: the visible links, from after Start (or after the first)
  // round to Start (or the first) itself.
  const Integer Count = VisibleItemCount();
  if (Count == 0) return nullptr;
  Integer From = Start != nullptr ? IndexOfVisible(Start) : 0;
  if (From < 0) From = 0;
  for (Integer Step = 1; Step <= Count; ++Step) {
    TcbBarItemLink* Link = FVisibleItems[size_t((From + Step) % Count)];
    if (Matches(Link)) return Link;
  }
  return nullptr;
}

void TcbBarItemLinks::EmptyItemRects() {
  for (Integer i = 0; i < GetCount(); ++i) GetItem(i)->SetItemRect(TRect());
}

void TcbBarItemLinks::UpdateActions() {
  for (Integer i = 0; i < GetCount(); ++i) GetItem(i)->UpdateActions();
}

}  // namespace toolbars
