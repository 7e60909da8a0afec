/*
 * Manages owning lists of items, all created from one item class. An item joins or leaves through
 * SetCollection, whose InsertItem and RemoveItem set the back pointer and id and report the
 * change. Changed calls Update only while FUpdateCount is zero. Clear and Assign hold TFreeMarks
 * so they stop touching memory once a handler has freed a collection.
 */
#include "platform/rtl/collections.h"

#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_messages.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TCollectionItem, TPersistent, &NewCollectionItem<TCollectionItem>)
PLAT_IMPLEMENT_CLASS(TCollection, TPersistent, nullptr)
PLAT_IMPLEMENT_CLASS(TOwnedCollection, TCollection, nullptr)

namespace {


}  // namespace

// -------------------------------------------------------- TCollectionItem

TCollectionItem::TCollectionItem(TCollection* Collection) { SetCollection(Collection); }

// RemoveItem drops the item from the list and reports a change unless the collection is updating.
TCollectionItem::~TCollectionItem() { SetCollection(nullptr); }

void TCollectionItem::SetCollection(TCollection* Value) {
  if (FCollection == Value) return;
  // FCollection is not set here; RemoveItem clears it and InsertItem sets it.
  if (FCollection != nullptr) FCollection->RemoveItem(this);
  if (Value != nullptr) Value->InsertItem(this);
}

int32_t TCollectionItem::GetIndex() const {
  if (FCollection == nullptr) return -1;
  const auto& Items = FCollection->FItems;
  return static_cast<int32_t>(std::find(Items.begin(), Items.end(), this) - Items.begin());
}

void TCollectionItem::SetIndex(int32_t Value) {
  const int32_t Current = GetIndex();
  if (Current < 0 || Current == Value) return;
  auto& Items = FCollection->FItems;
  // Erasing and then inserting at Value puts the item exactly at Value: moving A from 0 to 2 in A
  // B C gives B C A.
  if (Value < 0 || Value >= static_cast<int32_t>(Items.size())) ListIndexError(Value);
  Items.erase(Items.begin() + Current);
  Items.insert(Items.begin() + Value, this);
  Changed(true);
}

TPersistent* TCollectionItem::GetOwner() { return FCollection; }

std::string TCollectionItem::GetNamePath() {
  if (FCollection == nullptr) return ClassName();
  return FCollection->GetNamePath() + "[" + std::to_string(GetIndex()) + "]";
}

void TCollectionItem::Changed(bool AllItems) {
  // A change made while updating is dropped, not queued; the outermost EndUpdate reports
  // Update(nullptr) instead.
  if (FCollection != nullptr && FCollection->FUpdateCount == 0)
    FCollection->Update(AllItems ? nullptr : this);
}

// ------------------------------------------------------------ TCollection

TCollection::TCollection(TClass ItemClass) : FItemClass(ItemClass) {
  if (ItemClass == nullptr || !ItemClass->InheritsFrom(TCollectionItem::StaticClass()))
    RaiseInvalidCast();
}

TCollection::~TCollection() {
  // With the count held at 1, neither the removals nor Clear's own EndUpdate reach Update during
  // destruction.
  FUpdateCount = 1;
  Clear();
}

TCollectionItem* TCollection::Add() {
  // Create hands this collection to the item factory, which builds the item already inside it.
  TObject* Object = FItemClass->Create(this);
  auto* Item = dynamic_cast<TCollectionItem*>(Object);
  if (Item == nullptr) {
    delete Object;
    // An object of the wrong type is freed before raising, so it is not leaked.
    RaiseInvalidCast();
  }
  return Item;
}

TCollectionItem* TCollection::Insert(int32_t Index) {
  if (Index < 0 || Index > GetCount()) ListIndexError(Index);
  TCollectionItem* Item = Add();
  // The index is checked before Add, so Index may equal the old count; Add appends and SetIndex
  // moves the item into place.
  Item->SetIndex(Index);
  return Item;
}

void TCollection::Delete(int32_t Index) { delete GetItem(Index); }

void TCollection::Clear() {
  if (FItems.empty()) return;
  const TFreeMark Mark(&FFreeMarks);
  BeginUpdate();
  while (!FItems.empty()) {
    // The item's destructor takes it out of FItems, which ends the loop; if a handler freed the
    // collection, returning skips EndUpdate on freed memory.
    delete FItems.back();
    if (Mark.Freed()) return;
  }
  EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int32_t ID) const {
  for (TCollectionItem* Item : FItems)
    if (Item->FId == ID) return Item;
  return nullptr;
}

void TCollection::EndUpdate() {
  // Only when the count returns to zero does Changed reach Update.
  if (FUpdateCount > 0) --FUpdateCount;
  Changed();
}

TCollectionItem* TCollection::GetItem(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) ListIndexError(Index);
  return FItems[Index];
}

void TCollection::SetItem(int32_t Index, TCollectionItem* Value) { GetItem(Index)->Assign(Value); }

void TCollection::Assign(TPersistent* Source) {
  auto* Other = dynamic_cast<TCollection*>(Source);
  if (Other == nullptr) {
    inherited::Assign(Source);
    return;
  }
  if (Other == this) return;
  // The items going and the copies made may run handlers that free either
  // collection; the items of Source are counted again after each copy.
  const TFreeMark Mine(&FFreeMarks), Theirs(&Other->FFreeMarks);
  BeginUpdate();
  try {
    Clear();
    // The count of Source is read again on each pass, because copying may run handlers that change
    // it.
    for (int32_t i = 0; !Mine.Freed() && !Theirs.Freed() && i < Other->GetCount(); ++i)
      Add()->Assign(Other->FItems[static_cast<size_t>(i)]);
  } catch (...) {
    if (!Mine.Freed()) EndUpdate();
    throw;
  }
  if (!Mine.Freed()) EndUpdate();
}

void TCollection::Changed() {
  if (FUpdateCount == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* Item) {
  FItems.push_back(Item);
  Item->FCollection = this;
  // Each insertion, including one from another collection, takes the next id of this collection,
  // so ids here are not reused.
  Item->FId = FNextId++;
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
  const auto It = std::find(FItems.begin(), FItems.end(), Item);
  // An item not in the list is tolerated; it still loses its back pointer and a change is
  // reported.
  if (It != FItems.end()) FItems.erase(It);
  Item->FCollection = nullptr;
  Changed();
}

}  // namespace plat
