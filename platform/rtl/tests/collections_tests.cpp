#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/collections.h"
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

}  // namespace

TEST(Collections, ItemsJoinLeaveAndMoveWithUpdates) {
  TPanels panels;
  // The update for a new item comes once the item is fully built.
  auto* first = static_cast<TPanelItem*>(panels.Add());
  EXPECT_EQ(panels.log, "*50, ");
  panels.Add();
  panels.Add();
  Panel(panels, 1)->Width = 10;
  Panel(panels, 2)->Width = 20;
  panels.log.clear();

  Panel(panels, 1)->SetWidth(11);  // one item changed
  EXPECT_EQ(panels.log, "1 ");
  panels.log.clear();

  first->SetIndex(2);  // moves, and the whole collection updates
  EXPECT_EQ(panels.log, "*11,20,50, ");
  EXPECT_EQ(first->GetIndex(), 2);
  EXPECT_THROW(first->SetIndex(3), EListError);
  panels.log.clear();

  delete Panel(panels, 0);  // freeing an item removes it
  EXPECT_EQ(panels.GetCount(), 2);
  EXPECT_EQ(panels.log, "*20,50, ");
  panels.log.clear();

  // Inside an update, one Update at the end.
  panels.BeginUpdate();
  panels.Add();
  Panel(panels, 0)->SetWidth(1);
  panels.Delete(1);
  panels.Insert(0)->SetIndex(1);
  panels.EndUpdate();
  EXPECT_EQ(panels.log, "*1,50,50, ");
  panels.log.clear();

  panels.Clear();
  EXPECT_EQ(panels.GetCount(), 0);
  EXPECT_EQ(panels.log, "* ");
  EXPECT_THROW(panels.GetItem(0), EListError);
  EXPECT_THROW(panels.Insert(1), EListError);
}

TEST(Collections, AssignIdsAndOwners) {
  TPersistent owner;
  TPanels source(&owner);
  for (int w : {5, 6, 7}) static_cast<TPanelItem*>(source.Add())->Width = w;
  EXPECT_EQ(source.GetOwner(), &owner);
  EXPECT_EQ(source.GetItem(1)->GetOwner(), &source);
  EXPECT_EQ(source.GetItem(1)->GetCollection(), &source);
  EXPECT_EQ(source.GetItem(2)->GetNamePath(), "TPanels[2]");

  // IDs stay unique and follow their item.
  const int32_t id = source.GetItem(1)->GetID();
  delete source.GetItem(0);
  source.Add();
  EXPECT_EQ(source.FindItemID(id), source.GetItem(0));
  EXPECT_NE(source.GetItem(2)->GetID(), id);
  EXPECT_EQ(source.FindItemID(999), nullptr);

  TPanels copy;
  copy.Add();
  copy.log.clear();
  copy.Assign(&source);
  ASSERT_EQ(copy.GetCount(), 3);
  EXPECT_EQ(Panel(copy, 0)->Width, 6);
  EXPECT_EQ(Panel(copy, 1)->Width, 7);
  EXPECT_EQ(Panel(copy, 2)->Width, 50);
  EXPECT_NE(copy.GetItem(0), source.GetItem(0));
  EXPECT_EQ(copy.log, "*6,7,50, ");  // one update for the whole copy
  EXPECT_THROW(copy.Assign(&owner), EConvertError);

  // An item moves between collections.
  TCollectionItem* moved = source.GetItem(0);
  moved->SetCollection(&copy);
  EXPECT_EQ(source.GetCount(), 2);
  EXPECT_EQ(copy.GetItem(3), moved);
  copy.SetItem(0, source.GetItem(1));
  EXPECT_EQ(Panel(copy, 0)->Width, 50);

  // The item class must be a collection item.
  EXPECT_THROW(TCollection(TPersistent::StaticClass()), EInvalidCast);
}
