// The categories of a manager's items (a string list that renumbers the
// items as categories are deleted, inserted, exchanged and moved, and
// streams each category's settings) and the groups of items.
#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/resources.h"
#include "toolbars/bar.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/toolbars_messages.h"

namespace toolbars {

using namespace plat;

// A category's settings, kept as the object of its string.
struct TcbBarManagerCategories::TSettings : public TObject {
  // ItemsVisible is the value in effect. LoadedItemsVisible holds what was read while the manager
  // was loading, and ApplyLoaded applies it once loading is done.
  TcbBarItemVisible ItemsVisible = ivAlways;
  TcbBarItemVisible LoadedItemsVisible = ivAlways;
  bool Visible = true;
};

namespace {

// Restores the manager's update lock when it goes out of scope.
class TSavedLock {
 public:
  // Takes the lock state when constructed and restores it when destroyed, so an exception thrown
  // between the two cannot leave the manager locked.
  explicit TSavedLock(TcbBarManager* Manager) : FManager(Manager), FSaved(Manager->GetLockUpdate()) {}
  TSavedLock(const TSavedLock&) = delete;
  TSavedLock& operator=(const TSavedLock&) = delete;
  ~TSavedLock() { FManager->SetLockUpdate(FSaved); }

 private:
  TcbBarManager* FManager;
  bool FSaved;
};

// A bar counts as empty when none of its links is visible.
bool BarShowsLinks(TcbBar* Bar) { return Bar->GetItemLinks()->VisibleItemCount() > 0; }

}  // namespace

// --- TcbBarManagerCategories -----------------------------------------------------

PLAT_IMPLEMENT_CLASS(TcbBarManagerCategories, TStringList, nullptr)

TcbBarManagerCategories::TcbBarManagerCategories(TcbBarManager* ABarManager)
    : FBarManager(ABarManager) {}

// OnChange is cleared first so freeing the records raises no change events. The list owns the
// TSettings object of each string.
TcbBarManagerCategories::~TcbBarManagerCategories() {
  OnChange = nullptr;
  for (Integer i = 0; i < GetCount(); ++i) delete Settings(i);
}

// Returns null for an index out of range and for a category whose settings were never written;
// callers read null as the defaults, visible and ivAlways.
TcbBarManagerCategories::TSettings* TcbBarManagerCategories::Settings(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) return nullptr;
  return static_cast<TSettings*>(GetObject(Index));
}

// The record is created on the first write to a category.
TcbBarManagerCategories::TSettings* TcbBarManagerCategories::NeedSettings(Integer Index) {
  TSettings* Result = Settings(Index);
  if (Result == nullptr) {
    Result = new TSettings();
    PutObject(Index, Result);
  }
  return Result;
}

// Renumbers every item of category From as To. From must be in range but To only non-negative, so
// Insert can shift the last category one past the end.
void TcbBarManagerCategories::SetItemsCategory(Integer From, Integer To) {
  if (From < 0 || From >= GetCount() || To < 0) return;
  for (Integer i = 0; i < FBarManager->GetItemCount(); ++i) {
    TcbBarItem* Item = FBarManager->GetItem(i);
    if (Item->GetCategory() == From) Item->StoreCategory(To);
  }
}

void TcbBarManagerCategories::Delete(Integer Index) {
  // During Move, the base list's move deletes and re-inserts the string. The items are already
  // renumbered, so only the string is removed and its record is kept.
  if (FMoving) {
    TStringList::Delete(Index);
    return;
  }
  // Deleting a category frees its items and shifts each later category down by one. Example:
  // deleting 1 of 4 renumbers the items of 2 as 1, then those of 3 as 2.
  if (Index >= 0 && Index < GetCount()) {
    std::vector<TcbBarItem*> Items;
    FBarManager->GetItemsByCategory(Index, Items);
    for (TcbBarItem* Item : Items) delete Item;
    for (Integer i = Index + 1; i < GetCount(); ++i) SetItemsCategory(i, i - 1);
    delete Settings(Index);
    PutObject(Index, nullptr);
    TStringList::Delete(Index);
  }
  // The list is never left empty: a default category is added once the last one goes.
  if (GetCount() == 0) Add(LoadStr(kStrDefaultCategory));
}

void TcbBarManagerCategories::Insert(Integer Index, const std::string& S) {
  // Shifts from the last category down to Index, so no category is renumbered onto one not yet
  // shifted. Example: inserting at 1 of 3 maps 2 to 3, then 1 to 2. Inserting at the end (Index
  // equal to the count) renumbers nothing.
  if (!FMoving && Index >= 0 && Index < GetCount())
    for (Integer i = GetCount() - 1; i >= Index; --i) SetItemsCategory(i, i + 1);
  TStringList::Insert(Index, S);
}

void TcbBarManagerCategories::Exchange(Integer Index1, Integer Index2) {
  if (Index1 < 0 || Index1 >= GetCount() || Index2 < 0 || Index2 >= GetCount()) return;
  std::vector<TcbBarItem*> Items1, Items2;
  // Both sets of items are collected before any renumbering, so the items moved into Index2 are
  // not moved back.
  FBarManager->GetItemsByCategory(Index1, Items1);
  FBarManager->GetItemsByCategory(Index2, Items2);
  for (TcbBarItem* Item : Items1) Item->StoreCategory(Index2);
  for (TcbBarItem* Item : Items2) Item->StoreCategory(Index1);
  TStringList::Exchange(Index1, Index2);
}

void TcbBarManagerCategories::Move(Integer CurIndex, Integer NewIndex) {
  if (CurIndex < 0 || CurIndex >= GetCount() || NewIndex < 0 || NewIndex >= GetCount() ||
      CurIndex == NewIndex)
    return;
  std::vector<TcbBarItem*> Moved;
  FBarManager->GetItemsByCategory(CurIndex, Moved);
  // The moved items are parked at -1000, which no category uses, so the shifting loops leave them
  // alone. Example: moving 1 to 3 shifts 2 to 1 and 3 to 2, then the parked items become 3.
  for (TcbBarItem* Item : Moved) Item->StoreCategory(-1000);
  if (CurIndex < NewIndex)
    for (Integer i = CurIndex + 1; i <= NewIndex; ++i) SetItemsCategory(i, i - 1);
  else
    for (Integer i = CurIndex - 1; i >= NewIndex; --i) SetItemsCategory(i, i + 1);
  for (TcbBarItem* Item : Moved) Item->StoreCategory(NewIndex);
  // The list's own move deletes and re-inserts the string with its record.
  FMoving = true;
  try {
    TStringList::Move(CurIndex, NewIndex);
  } catch (...) {
    FMoving = false;
    throw;
  }
  FMoving = false;
}

void TcbBarManagerCategories::Clear() {
  // Records are freed and detached first, because the base Clear drops the objects without freeing
  // them.
  for (Integer i = 0; i < GetCount(); ++i) {
    delete Settings(i);
    PutObject(i, nullptr);
  }
  TStringList::Clear();
}

// Only the strings of another string list are copied; the new categories start with default
// settings.
void TcbBarManagerCategories::Assign(TPersistent* Source) {
  auto* Other = dynamic_cast<TStrings*>(Source);
  if (Other == nullptr) {
    TStringList::Assign(Source);
    return;
  }
  BeginUpdate();
  try {
    Clear();
    for (Integer i = 0; i < Other->GetCount(); ++i) Add(Other->Get(i));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

// SetCategoryItemsVisible only stores values while the manager is loading, so this applies them
// once loading has ended.
void TcbBarManagerCategories::ApplyLoaded() {
  for (Integer i = 0; i < GetCount(); ++i)
    if (TSettings* S = Settings(i)) FBarManager->SetCategoryItemsVisible(i, S->LoadedItemsVisible);
}

// Two extra streamed lists hold, in category order, each category's item visibility and its
// visibility.
void TcbBarManagerCategories::DefineProperties(TFiler* Filer) {
  TStringList::DefineProperties(Filer);
  Filer->DefineProperty(
      "ItemsVisibles", [this](TReader* Reader) { ReadItemsVisibles(Reader); },
      [this](TWriter* Writer) { WriteItemsVisibles(Writer); }, true);
  Filer->DefineProperty(
      "Visibles", [this](TReader* Reader) { ReadVisibles(Reader); },
      [this](TWriter* Writer) { WriteVisibles(Writer); }, true);
}

// Both lists are read to their end whatever their length, so the values
// after them stay in step; values past the last category are dropped.
void TcbBarManagerCategories::ReadItemsVisibles(TReader* Reader) {
  BeginUpdate();
  try {
    Reader->ReadListBegin();
    for (Integer i = 0; !Reader->EndOfList(); ++i) {
      const Integer Value = Reader->ReadInteger();
      // A value outside ivNever..ivAlways is read but ignored.
      if (i < GetCount() && Value >= ivNever && Value <= ivAlways)
        FBarManager->SetCategoryItemsVisible(i, TcbBarItemVisible(Value));
    }
    Reader->ReadListEnd();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TcbBarManagerCategories::WriteItemsVisibles(TWriter* Writer) {
  Writer->WriteListBegin();
  // One value is written for every category, default ones included.
  for (Integer i = 0; i < GetCount(); ++i) Writer->WriteInteger(FBarManager->CategoryItemsVisible(i));
  Writer->WriteListEnd();
}

void TcbBarManagerCategories::ReadVisibles(TReader* Reader) {
  BeginUpdate();
  try {
    Reader->ReadListBegin();
    for (Integer i = 0; !Reader->EndOfList(); ++i) {
      const bool Value = Reader->ReadBoolean();
      if (i < GetCount()) FBarManager->SetCategoryVisible(i, Value);
    }
    Reader->ReadListEnd();
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TcbBarManagerCategories::WriteVisibles(TWriter* Writer) {
  Writer->WriteListBegin();
  for (Integer i = 0; i < GetCount(); ++i) Writer->WriteBoolean(FBarManager->CategoryVisible(i));
  Writer->WriteListEnd();
}

// --- The manager's category operations -------------------------------------------

TStrings* TcbBarManager::GetCategories() const { return FCategories; }

void TcbBarManager::SetCategories(TStrings* Value) { FCategories->Assign(Value); }

TcbBarItemVisible TcbBarManager::CategoryItemsVisible(Integer Index) const {
  // A category out of range reports ivNever; one without a record reports ivAlways.
  if (Index < 0 || Index >= FCategories->GetCount()) return ivNever;
  auto* S = FCategories->Settings(Index);
  return S == nullptr ? ivAlways : S->ItemsVisible;
}

bool TcbBarManager::CategoryVisible(Integer Index) const {
  // A category out of range is invisible; one without a record is visible.
  if (Index < 0 || Index >= FCategories->GetCount()) return false;
  auto* S = FCategories->Settings(Index);
  return S == nullptr || S->Visible;
}

void TcbBarManager::SetCategoryItemsVisible(Integer Index, TcbBarItemVisible Value) {
  if (Index < 0 || Index >= FCategories->GetCount()) return;
  // Old is read before NeedSettings, so a new record yields the default ivAlways as the previous
  // value.
  const TcbBarItemVisible Old = CategoryItemsVisible(Index);
  auto* S = FCategories->NeedSettings(Index);
  // While loading, the value is only kept for ApplyLoaded and no item changes.
  if (IsLoading()) {
    S->LoadedItemsVisible = Value;
    return;
  }
  S->ItemsVisible = Value;
  {
    // Saved restores the lock state at the end of this block, before DesignerModified runs.
    TSavedLock Saved(this);
    std::vector<TcbBar*> Empty;
    // Bars empty before the change are recorded, so hiding items never hides a bar that was
    // already showing empty.
    const bool AutoHide = !FDesigning && FAutoHideEmptyBars;
    if (AutoHide)
      for (Integer i = 0; i < FBars->GetCount(); ++i)
        if (!BarShowsLinks(FBars->GetItem(i))) Empty.push_back(FBars->GetItem(i));
    if (!FDesigning) SetLockUpdate(true);
    std::vector<TcbBarItem*> Items;
    GetItemsByCategory(Index, Items);
    // Shown from the last, hidden from the first.
    if (Value == ivAlways) std::reverse(Items.begin(), Items.end());
    // Only items whose visibility equals the category's old value follow the new one; items set on
    // their own keep theirs.
    for (TcbBarItem* Item : Items)
      if (Item->GetVisible() == Old) Item->SetVisible(Value);
    if (AutoHide)
      for (Integer i = 0; i < FBars->GetCount(); ++i) {
        TcbBar* Bar = FBars->GetItem(i);
        const bool WasEmpty = std::find(Empty.begin(), Empty.end(), Bar) != Empty.end();
        // After hiding, a bar that has just become empty is hidden and marked as hidden because
        // empty. After showing, a bar hidden that way that shows links again is made visible and
        // unmarked.
        if ((Value == ivNever && !BarShowsLinks(Bar) && !WasEmpty) ||
            (Value == ivAlways && BarShowsLinks(Bar) && Bar->GetHiddenBecauseEmpty())) {
          Bar->SetVisible(Value == ivAlways);
          Bar->SetHiddenBecauseEmpty(Value == ivNever);
        }
      }
  }
  // The designer is told only when the value changed.
  if (Value != Old) DesignerModified();
}

void TcbBarManager::SetCategoryVisible(Integer Index, bool Value) {
  // Does nothing when the index is out of range or the value is unchanged.
  if (Index < 0 || Index >= FCategories->GetCount() || CategoryVisible(Index) == Value) return;
  FCategories->NeedSettings(Index)->Visible = Value;
  DesignerModified();
}

// Maps the N-th visible category to its index; at design time every category counts, so N is
// returned as it is. Example: with category 1 hidden, N = 1 gives 2. An N past the visible
// categories gives -1.
Integer TcbBarManager::VisibleCategoryIndex(Integer N) const {
  if (FDesigning) return N;
  for (Integer i = 0; i < FCategories->GetCount(); ++i)
    if (CategoryVisible(i) && N-- == 0) return i;
  return -1;
}

// --- TcbBarGroup ---------------------------------------------------------------------

PLAT_IMPLEMENT_CLASS(TcbBarGroup, TComponent, NewComponent<TcbBarGroup>)

TcbBarGroup::TcbBarGroup(TComponent* AOwner) : TComponent(AOwner) {}

TcbBarGroup::~TcbBarGroup() {
  // The group leaves its manager. FItemNames is freed in case loading left it set.
  if (FBarManager != nullptr) FBarManager->RemoveGroup(this);
  delete FItemNames;
}

Integer TcbBarGroup::GetCount() const { return Integer(FItems.size()); }

TComponent* TcbBarGroup::GetItem(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) return nullptr;
  return FItems[size_t(Index)];
}

Integer TcbBarGroup::IndexOf(TComponent* Component) const {
  auto It = std::find(FItems.begin(), FItems.end(), Component);
  return It == FItems.end() ? -1 : Integer(It - FItems.begin());
}

void TcbBarGroup::MoveItem(Integer CurIndex, Integer NewIndex) {
  // Does nothing unless both indices are in range.
  if (CurIndex < 0 || CurIndex >= GetCount() || NewIndex < 0 || NewIndex >= GetCount()) return;
  TComponent* Item = FItems[size_t(CurIndex)];
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, Item);
}

// True for this group itself and for a group nested in it at any depth.
bool TcbBarGroup::Contains(const TcbBarGroup* Group) const {
  if (Group == this) return true;
  for (TComponent* Member : FItems)
    if (auto* Nested = dynamic_cast<TcbBarGroup*>(Member); Nested != nullptr && Nested->Contains(Group))
      return true;
  return false;
}

void TcbBarGroup::Add(TComponent* Component) {
  // Only items and groups are accepted, each once; other components and null are ignored.
  if (Component == nullptr || IndexOf(Component) >= 0) return;
  auto* Group = dynamic_cast<TcbBarGroup*>(Component);
  if (Group == nullptr && dynamic_cast<TcbBarItem*>(Component) == nullptr) return;
  // Adding a group that contains this one, or this group itself, throws, so nesting never forms a
  // cycle.
  if (Group != nullptr && Group->Contains(this)) throw Exception(LoadStr(kStrRecursiveGroups));
  FItems.push_back(Component);
  // With the free notification, Notification removes the member when it is freed.
  Component->FreeNotification(this);
}

void TcbBarGroup::Remove(TComponent* Component) {
  auto It = std::find(FItems.begin(), FItems.end(), Component);
  if (It == FItems.end()) return;
  FItems.erase(It);
  Component->RemoveFreeNotification(this);
}

Integer TcbBarGroup::GetIndex() const {
  return FBarManager == nullptr ? -1 : FBarManager->IndexOfGroup(const_cast<TcbBarGroup*>(this));
}

void TcbBarGroup::SetIndex(Integer Value) {
  if (FBarManager != nullptr) FBarManager->MoveGroup(GetIndex(), Value);
}

// The flag is stored even without a manager or while loading, but only passed to members when
// there is a manager. During loading or destruction the update lock is left as it is.
void TcbBarGroup::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  const bool Busy = GetComponentState().Contains(csLoading) ||
                    GetComponentState().Contains(csDestroying);
  if (FBarManager == nullptr) return;
  TSavedLock Saved(FBarManager);
  if (!Busy) FBarManager->SetLockUpdate(true);
  // The loop runs over a copy, so a change to FItems during the members' setters does not disturb
  // it.
  for (TComponent* Member : std::vector<TComponent*>(FItems)) {
    if (auto* Item = dynamic_cast<TcbBarItem*>(Member))
      Item->SetEnabled(Value);
    else if (auto* Group = dynamic_cast<TcbBarGroup*>(Member))
      Group->SetEnabled(Value);
  }
}

void TcbBarGroup::SetVisible(TcbBarItemVisible Value) {
  // Works like SetEnabled: the value is stored, then passed to each member item and to nested
  // groups in turn.
  if (FVisible == Value) return;
  FVisible = Value;
  const bool Busy = GetComponentState().Contains(csLoading) ||
                    GetComponentState().Contains(csDestroying);
  if (FBarManager == nullptr) return;
  TSavedLock Saved(FBarManager);
  if (!Busy) FBarManager->SetLockUpdate(true);
  for (TComponent* Member : std::vector<TComponent*>(FItems)) {
    if (auto* Item = dynamic_cast<TcbBarItem*>(Member))
      Item->SetVisible(Value);
    else if (auto* Group = dynamic_cast<TcbBarGroup*>(Member))
      Group->SetVisible(Value);
  }
}

// Member names read during loading are resolved once every component exists: on the manager's
// owner, or on the group's own owner without a manager. FItemNames is detached before the loop and
// freed on every path.
void TcbBarGroup::Loaded() {
  TComponent::Loaded();
  if (FItemNames == nullptr) return;
  std::vector<std::string>* Names = FItemNames;
  FItemNames = nullptr;
  try {
    TComponent* Form = FBarManager != nullptr ? FBarManager->GetOwner() : GetOwner();
    // A name that matches nothing on the form is skipped.
    if (Form != nullptr)
      for (const std::string& Name : *Names) Add(Form->FindComponent(Name));
  } catch (...) {
    delete Names;
    throw;
  }
  delete Names;
}

void TcbBarGroup::ReadState(TReader* Reader) {
  // The group joins the manager that is the reader's parent before its own properties are read.
  if (auto* Manager = dynamic_cast<TcbBarManager*>(Reader->GetParent())) Manager->AddGroup(this);
  TComponent::ReadState(Reader);
}

void TcbBarGroup::SetName(const std::string& NewName) {
  TComponent::SetName(NewName);
  // The customising dialog's list of groups follows the name.
}

TComponent* TcbBarGroup::GetParentComponent() const { return FBarManager; }

void TcbBarGroup::SetParentComponent(TComponent* Value) {
  TComponent::SetParentComponent(Value);
  if (auto* Manager = dynamic_cast<TcbBarManager*>(Value)) Manager->AddGroup(this);
}

void TcbBarGroup::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  Filer->DefineProperty(
      "Items", [this](TReader* Reader) { ReadItems(Reader); },
      [this](TWriter* Writer) { WriteItems(Writer); }, !FItems.empty());
}

void TcbBarGroup::ReadItems(TReader* Reader) {
  // The names wait for Loaded; a second read replaces the earlier list.
  if (FItemNames == nullptr) FItemNames = new std::vector<std::string>();
  FItemNames->clear();
  Reader->ReadListBegin();
  while (!Reader->EndOfList()) FItemNames->push_back(Reader->ReadString());
  Reader->ReadListEnd();
}

void TcbBarGroup::WriteItems(TWriter* Writer) {
  Writer->WriteListBegin();
  // Members are written by component name; Loaded turns the names back into components.
  for (TComponent* Member : FItems) Writer->WriteString(Member->GetName());
  Writer->WriteListEnd();
}

void TcbBarGroup::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Drops a member that is being freed; the group's own removal is ignored.
  if (Operation == opRemove && AComponent != this) {
    auto It = std::find(FItems.begin(), FItems.end(), AComponent);
    if (It != FItems.end()) FItems.erase(It);
  }
}

}  // namespace toolbars
