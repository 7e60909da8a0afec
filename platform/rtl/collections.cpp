#include "platform/rtl/collections.h"

#include <algorithm>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_messages.h"

namespace plat {

PLAT_IMPLEMENT_CLASS(TCollectionItem, TPersistent, &NewCollectionItem<TCollectionItem>)
PLAT_IMPLEMENT_CLASS(TCollection, TPersistent, nullptr)
PLAT_IMPLEMENT_CLASS(TOwnedCollection, TCollection, nullptr)

namespace {

[[noreturn]] void IndexError(int32_t Index) {
  throw EListError(sListIndexPrefix + std::to_string(Index) + ")");
}

}  // namespace

// -------------------------------------------------------- TCollectionItem

TCollectionItem::TCollectionItem(TCollection* Collection) { SetCollection(Collection); }

TCollectionItem::~TCollectionItem() { SetCollection(nullptr); }

void TCollectionItem::SetCollection(TCollection* Value) {
  if (collection_ == Value) return;
  if (collection_ != nullptr) collection_->RemoveItem(this);
  if (Value != nullptr) Value->InsertItem(this);
}

int32_t TCollectionItem::GetIndex() const {
  if (collection_ == nullptr) return -1;
  const auto& items = collection_->items_;
  return static_cast<int32_t>(std::find(items.begin(), items.end(), this) - items.begin());
}

void TCollectionItem::SetIndex(int32_t Value) {
  const int32_t current = GetIndex();
  if (current < 0 || current == Value) return;
  auto& items = collection_->items_;
  if (Value < 0 || Value >= static_cast<int32_t>(items.size())) IndexError(Value);
  items.erase(items.begin() + current);
  items.insert(items.begin() + Value, this);
  Changed(true);
}

TPersistent* TCollectionItem::GetOwner() { return collection_; }

std::string TCollectionItem::GetNamePath() {
  if (collection_ == nullptr) return ClassName();
  return collection_->GetNamePath() + "[" + std::to_string(GetIndex()) + "]";
}

void TCollectionItem::Changed(bool AllItems) {
  if (collection_ != nullptr && collection_->update_count_ == 0)
    collection_->Update(AllItems ? nullptr : this);
}

// ------------------------------------------------------------ TCollection

TCollection::TCollection(TClass ItemClass) : item_class_(ItemClass) {
  if (ItemClass == nullptr || !ItemClass->InheritsFrom(TCollectionItem::StaticClass()))
    RaiseInvalidCast();
}

TCollection::~TCollection() {
  update_count_ = 1;
  Clear();
}

TCollectionItem* TCollection::Add() {
  TObject* object = item_class_->Create(this);
  auto* item = dynamic_cast<TCollectionItem*>(object);
  if (item == nullptr) {
    delete object;
    RaiseInvalidCast();
  }
  return item;
}

TCollectionItem* TCollection::Insert(int32_t Index) {
  if (Index < 0 || Index > GetCount()) IndexError(Index);
  TCollectionItem* item = Add();
  item->SetIndex(Index);
  return item;
}

void TCollection::Delete(int32_t Index) { delete GetItem(Index); }

void TCollection::Clear() {
  if (items_.empty()) return;
  BeginUpdate();
  while (!items_.empty()) delete items_.back();
  EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int32_t ID) const {
  for (TCollectionItem* item : items_)
    if (item->id_ == ID) return item;
  return nullptr;
}

void TCollection::EndUpdate() {
  if (update_count_ > 0) --update_count_;
  Changed();
}

TCollectionItem* TCollection::GetItem(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) IndexError(Index);
  return items_[Index];
}

void TCollection::SetItem(int32_t Index, TCollectionItem* Value) { GetItem(Index)->Assign(Value); }

void TCollection::Assign(TPersistent* Source) {
  auto* source = dynamic_cast<TCollection*>(Source);
  if (source == nullptr) {
    inherited::Assign(Source);
    return;
  }
  if (source == this) return;
  BeginUpdate();
  try {
    Clear();
    for (TCollectionItem* item : source->items_) Add()->Assign(item);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCollection::Changed() {
  if (update_count_ == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* Item) {
  items_.push_back(Item);
  Item->collection_ = this;
  Item->id_ = next_id_++;
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* Item) {
  const auto it = std::find(items_.begin(), items_.end(), Item);
  if (it != items_.end()) items_.erase(it);
  Item->collection_ = nullptr;
  Changed();
}

}  // namespace plat
