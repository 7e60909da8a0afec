// TCollection: an owning, ordered list of items of one class; the items
// (TCollectionItem) know their collection and index, and tell it when they
// change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/free_watch.h"
#include "platform/rtl/persist.h"

namespace plat {

class TCollection;

class TCollectionItem : public TPersistent {
  PLAT_DECLARE_CLASS(TCollectionItem, TPersistent)
  // Joins Collection (when not nullptr) at its end.
  explicit TCollectionItem(TCollection* Collection);
  TCollectionItem(const TCollectionItem&) = delete;
  TCollectionItem& operator=(const TCollectionItem&) = delete;
  // Leaves the collection, which then updates.
  ~TCollectionItem() override;

  TCollection* GetCollection() const { return FCollection; }
  // Moves the item to another collection (or none).
  void SetCollection(TCollection* Value);
  // A number unique within the collection, kept when the item moves.
  int32_t GetID() const { return FId; }
  // The position in the collection, -1 without one. Setting it moves the
  // item (EListError for a bad index) and updates the whole collection.
  int32_t GetIndex() const;
  virtual void SetIndex(int32_t Value);
  virtual std::string GetDisplayName() const { return ClassName(); }
  TPersistent* GetOwner() override;
  std::string GetNamePath() override;

 protected:
  // Reports a change to the collection (outside BeginUpdate/EndUpdate): of
  // this item, or of all items when AllItems.
  virtual void Changed(bool AllItems);

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int32_t FId = 0;
};

// The item factory of a collection item class, for PLAT_IMPLEMENT_CLASS:
// `cls->Create(Collection)` constructs T in that collection. The
// collection's update for the new item comes once T is fully built.
template <class T>
TObject* NewCollectionItem(TObject* Collection);

class TCollection : public TPersistent {
  PLAT_DECLARE_CLASS(TCollection, TPersistent)
  // ItemClass: a TCollectionItem class registered with NewCollectionItem.
  explicit TCollection(TClass ItemClass);
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;
  // Frees the items without updates.
  ~TCollection() override;

  // A new item of the item class at the end.
  TCollectionItem* Add();
  // A new item at Index.
  TCollectionItem* Insert(int32_t Index);
  // Frees the item at Index.
  void Delete(int32_t Index);
  // Frees every item (the last first), with one update at the end; ends
  // at once when a handler an item's going runs frees the collection.
  void Clear();
  TCollectionItem* FindItemID(int32_t ID) const;

  // Nested; Update(nullptr) runs once at the outermost EndUpdate.
  void BeginUpdate() { ++FUpdateCount; }
  virtual void EndUpdate();
  int32_t GetUpdateCount() const { return FUpdateCount; }

  int32_t GetCount() const { return static_cast<int32_t>(FItems.size()); }
  // Items[Index]; EListError for a bad index.
  TCollectionItem* GetItem(int32_t Index) const;
  // Assigns Value to the item at Index.
  void SetItem(int32_t Index, TCollectionItem* Value);
  TClass GetItemClass() const { return FItemClass; }

  // Clears, then adds one item per item of Source and assigns it; ends at
  // once when a handler frees this collection, and copies no more once one
  // frees Source.
  void Assign(TPersistent* Source) override;

  // The handlers an item's going or a change runs may free the collection
  // (with its owner): code that goes on with it afterwards makes a
  // TFreeMark on these first.
  TFreeMarks* FreeMarks() { return &FFreeMarks; }

 protected:
  // Called when Item changed, or with nullptr when the items as a whole
  // changed (added, removed, moved); never inside BeginUpdate/EndUpdate.
  virtual void Update(TCollectionItem* Item) {}
  // Update(nullptr) unless updating.
  void Changed();

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item);
  void RemoveItem(TCollectionItem* Item);

  TFreeMarks FFreeMarks;
  TClass FItemClass;
  std::vector<TCollectionItem*> FItems;
  int32_t FUpdateCount = 0;
  int32_t FNextId = 0;
};

// A collection that reports its owner (for naming and streaming).
class TOwnedCollection : public TCollection {
  PLAT_DECLARE_CLASS(TOwnedCollection, TCollection)
  TOwnedCollection(TPersistent* AOwner, TClass ItemClass)
      : TCollection(ItemClass), FOwner(AOwner) {}
  TPersistent* GetOwner() override { return FOwner; }

 private:
  TPersistent* FOwner;
};

template <class T>
TObject* NewCollectionItem(TObject* Collection) {
  auto* Target = dynamic_cast<TCollection*>(Collection);
  if (Collection != nullptr && Target == nullptr) RaiseInvalidCast();
  if (Target == nullptr) return new T(nullptr);
  Target->BeginUpdate();
  T* Item = nullptr;
  try {
    Item = new T(Target);
  } catch (...) {
    Target->EndUpdate();
    throw;
  }
  Target->EndUpdate();
  return Item;
}

}  // namespace plat
