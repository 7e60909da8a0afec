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
