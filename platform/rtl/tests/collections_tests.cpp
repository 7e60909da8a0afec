#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/rtl/collections.h"
#include "platform/rtl/components.h"
#include "platform/rtl/exceptions.h"

using namespace plat;

namespace {

class TPanelItem : public TCollectionItem {
  PLAT_DECLARE_CLASS(TPanelItem, TCollectionItem)
  explicit TPanelItem(TCollection* Collection) : TCollectionItem(Collection), Width(50) {}
  int Width;
  void SetWidth(int Value) {
    Width = Value;
    Changed(false);
  }
  void Assign(TPersistent* Source) override {
    if (auto* p = dynamic_cast<TPanelItem*>(Source)) {
      Width = p->Width;
      return;
    }
    inherited::Assign(Source);
  }
};
PLAT_IMPLEMENT_CLASS(TPanelItem, TCollectionItem, &NewCollectionItem<TPanelItem>)

// Logs each Update: "*" for the whole collection with every width, or the
// changed item's index.
class TPanels : public TOwnedCollection {
  PLAT_DECLARE_CLASS(TPanels, TOwnedCollection)
  explicit TPanels(TPersistent* Owner = nullptr)
      : TOwnedCollection(Owner, TPanelItem::StaticClass()) {}
  std::string log;

 protected:
  void Update(TCollectionItem* Item) override {
    if (Item != nullptr) {
      log += std::to_string(Item->GetIndex()) + " ";
      return;
    }
    log += "*";
    for (int32_t i = 0; i < GetCount(); ++i)
      log += std::to_string(static_cast<TPanelItem*>(GetItem(i))->Width) + ",";
    log += " ";
  }
};
PLAT_IMPLEMENT_CLASS(TPanels, TOwnedCollection, nullptr)

TPanelItem* Panel(TCollection& c, int32_t i) { return static_cast<TPanelItem*>(c.GetItem(i)); }

// Runs a copy of Handler: the handler may free the object that holds it.
void Fire(std::function<void()> Handler) {
  if (Handler) Handler();
}

// A collection whose items' going and copying, and whose changes, run
// handlers, as a toolbar's links run their manager's; its owner frees it.
class TWatchedItems : public TCollection {
  PLAT_DECLARE_CLASS(TWatchedItems, TCollection)
  TWatchedItems();
  // Its items go while it is still what they know.
  ~TWatchedItems() override { Clear(); }
  std::function<void()> OnItemDelete, OnItemCopy, OnChange;

 protected:
  void Update(TCollectionItem*) override { Fire(OnChange); }
};
PLAT_IMPLEMENT_CLASS(TWatchedItems, TCollection, nullptr)

class TWatchedItem : public TCollectionItem {
  PLAT_DECLARE_CLASS(TWatchedItem, TCollectionItem)
  explicit TWatchedItem(TCollection* Collection) : TCollectionItem(Collection) {}
  // Leaves first, so that a handler freeing the collection does not free
  // the item again.
  ~TWatchedItem() override {
    auto* Items = static_cast<TWatchedItems*>(GetCollection());
    SetCollection(nullptr);
    if (Items != nullptr) Fire(Items->OnItemDelete);
  }
  void Assign(TPersistent* Source) override {
    auto* Items = static_cast<TWatchedItems*>(GetCollection());
    if (Items != nullptr) Fire(Items->OnItemCopy);
  }
};
PLAT_IMPLEMENT_CLASS(TWatchedItem, TCollectionItem, &NewCollectionItem<TWatchedItem>)

TWatchedItems::TWatchedItems() : TCollection(TWatchedItem::StaticClass()) {}

class TItemsHolder : public TComponent {
 public:
  explicit TItemsHolder(int Count) : TComponent(nullptr) {
    for (int i = 0; i < Count; ++i) Items->Add();
  }
  ~TItemsHolder() override { delete Items; }
  TWatchedItems* Items = new TWatchedItems();
};

}  // namespace

TEST(Collections, ItemsJoinLeaveAndMoveWithUpdates) {
  TPanels Panels;
  // The update for a new item comes once the item is fully built.
  auto* First = static_cast<TPanelItem*>(Panels.Add());
  EXPECT_EQ(Panels.log, "*50, ");
  Panels.Add();
  Panels.Add();
  Panel(Panels, 1)->Width = 10;
  Panel(Panels, 2)->Width = 20;
  Panels.log.clear();

  Panel(Panels, 1)->SetWidth(11);  // one item changed
  EXPECT_EQ(Panels.log, "1 ");
  Panels.log.clear();

  First->SetIndex(2);  // moves, and the whole collection updates
  EXPECT_EQ(Panels.log, "*11,20,50, ");
  EXPECT_EQ(First->GetIndex(), 2);
  EXPECT_THROW(First->SetIndex(3), EListError);
  Panels.log.clear();

  delete Panel(Panels, 0);  // freeing an item removes it
  EXPECT_EQ(Panels.GetCount(), 2);
  EXPECT_EQ(Panels.log, "*20,50, ");
  Panels.log.clear();

  // Inside an update, one Update at the end.
  Panels.BeginUpdate();
  Panels.Add();
  Panel(Panels, 0)->SetWidth(1);
  Panels.Delete(1);
  Panels.Insert(0)->SetIndex(1);
  Panels.EndUpdate();
  EXPECT_EQ(Panels.log, "*1,50,50, ");
  Panels.log.clear();

  Panels.Clear();
  EXPECT_EQ(Panels.GetCount(), 0);
  EXPECT_EQ(Panels.log, "* ");
  EXPECT_THROW(Panels.GetItem(0), EListError);
  EXPECT_THROW(Panels.Insert(1), EListError);
}

TEST(Collections, AssignIdsAndOwners) {
  TPersistent Owner;
  TPanels Source(&Owner);
  for (int w : {5, 6, 7}) static_cast<TPanelItem*>(Source.Add())->Width = w;
  EXPECT_EQ(Source.GetOwner(), &Owner);
  EXPECT_EQ(Source.GetItem(1)->GetOwner(), &Source);
  EXPECT_EQ(Source.GetItem(1)->GetCollection(), &Source);
  EXPECT_EQ(Source.GetItem(2)->GetNamePath(), "TPanels[2]");

  // IDs stay unique and follow their item.
  const int32_t Id = Source.GetItem(1)->GetID();
  delete Source.GetItem(0);
  Source.Add();
  EXPECT_EQ(Source.FindItemID(Id), Source.GetItem(0));
  EXPECT_NE(Source.GetItem(2)->GetID(), Id);
  EXPECT_EQ(Source.FindItemID(999), nullptr);

  TPanels Copy;
  Copy.Add();
  Copy.log.clear();
  Copy.Assign(&Source);
  ASSERT_EQ(Copy.GetCount(), 3);
  EXPECT_EQ(Panel(Copy, 0)->Width, 6);
  EXPECT_EQ(Panel(Copy, 1)->Width, 7);
  EXPECT_EQ(Panel(Copy, 2)->Width, 50);
  EXPECT_NE(Copy.GetItem(0), Source.GetItem(0));
  EXPECT_EQ(Copy.log, "*6,7,50, ");  // one update for the whole copy
  EXPECT_THROW(Copy.Assign(&Owner), EConvertError);

  // An item moves between collections.
  TCollectionItem* Moved = Source.GetItem(0);
  Moved->SetCollection(&Copy);
  EXPECT_EQ(Source.GetCount(), 2);
  EXPECT_EQ(Copy.GetItem(3), Moved);
  Copy.SetItem(0, Source.GetItem(1));
  EXPECT_EQ(Panel(Copy, 0)->Width, 50);

  // The item class must be a collection item.
  EXPECT_THROW(TCollection{TPersistent::StaticClass()}, EInvalidCast);
}

// A handler run as a collection is cleared or assigned (an item's going,
// an item's copy, the change at the end) that frees the collection's owner,
// or the source's, ends the work there: nothing freed is touched again (the
// sanitizer build proves it), and a collection that stays holds what was
// done up to then, with its one update at the end.
TEST(Collections, AHandlerThatFreesTheOwnerEndsAClearOrAssign) {
  enum TWay { wClear, wAssign };
  enum THandler { hItemDelete, hItemCopy, hChange };
  enum TVictim { vOwner, vSourceOwner };
  const char* Ways[] = {"cleared", "assigned"};
  const char* Handlers[] = {"an item's going", "an item's copy", "the change"};
  const char* Victims[] = {"its owner", "the source's owner"};
  constexpr int kItems = 3, kSourceItems = 2;
  for (const TWay Way : {wClear, wAssign})
    for (const THandler Handler : {hItemDelete, hItemCopy, hChange})
      for (const TVictim Victim : {vOwner, vSourceOwner})
        for (int Nth = 1; Nth <= kItems; ++Nth) {
          if (Way == wClear && (Handler == hItemCopy || Victim == vSourceOwner)) continue;
          if (Handler == hChange && Nth > 1) continue;
          if (Handler == hItemCopy && Nth > kSourceItems) continue;
          SCOPED_TRACE(std::string(Ways[Way]) + ", " + Handlers[Handler] + " " + std::to_string(Nth) +
                       " frees " + Victims[Victim]);
          auto* Owner = new TItemsHolder(kItems);
          auto* SourceOwner = new TItemsHolder(kSourceItems);
          TWatchedItems* Items = Owner->Items;
          int Fired = 0, Changes = 0;
          bool Freed = false;
          auto Free = [&] {
            if (Freed || ++Fired < Nth) return;
            Freed = true;
            if (Victim == vOwner) {
              delete Owner;
              Owner = nullptr;
            } else {
              delete SourceOwner;
              SourceOwner = nullptr;
            }
          };
          std::function<void()>& Watched =
              Handler == hItemDelete ? Items->OnItemDelete : Handler == hItemCopy ? Items->OnItemCopy : Items->OnChange;
          Items->OnChange = [&] { ++Changes; };
          Watched = Handler == hChange ? std::function<void()>([&] {
            ++Changes;
            Free();
          })
                                       : std::function<void()>(Free);
          if (Way == wClear)
            Items->Clear();
          else
            Items->Assign(SourceOwner->Items);
          EXPECT_TRUE(Freed);
          if (Owner != nullptr) {
            // The source went: the copies made before stay, one update
            // follows.
            EXPECT_EQ(Owner->Items->GetCount(),
                      Handler == hItemCopy ? Nth : Handler == hChange ? kSourceItems : 0);
            EXPECT_EQ(Changes, 1);
            Owner->Items->OnItemDelete = Owner->Items->OnChange = nullptr;
          }
          if (SourceOwner != nullptr) {
            EXPECT_EQ(SourceOwner->Items->GetCount(), kSourceItems);
          }
          delete Owner;
          delete SourceOwner;
        }
}
