// The framework's program-wide structures: the item-class registry, the
// string table, accelerator stripping, live bar windows, temporary items,
// manager lookups, window lookups, and the unit's start-up and shutdown.
#include <string>
#include <vector>

#include "platform/rtl/resources.h"
#include "platform/user/user.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_draw.h"
#include "toolbars/bar_edit.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/tests/toolbars_test_support.h"
#include "toolbars/toolbars_messages.h"
#include "toolbars/toolbars_unit.h"

namespace toolbars::testing {
namespace {

using namespace plat;

// A button class of the program's own, without a registry row.
class TOwnButton : public TcbBarButton {
  // Gives the subclass a class identity of its own, so the registry, which matches exact classes,
  // treats it apart from TcbBarButton.
  PLAT_DECLARE_CLASS(TOwnButton, TcbBarButton)
  using TcbBarButton::TcbBarButton;
};
PLAT_IMPLEMENT_CLASS(TOwnButton, TcbBarButton, &NewComponent<TOwnButton>)

class TOwnButtonControl : public TcbBarButtonControl {
  PLAT_DECLARE_CLASS(TOwnButtonControl, TcbBarButtonControl)
  using TcbBarButtonControl::TcbBarButtonControl;
};
// Pairs the own button with an own control class, used below when the test registers a row for
// TOwnButton.
PLAT_IMPLEMENT_CLASS(TOwnButtonControl, TcbBarButtonControl, &NewItemControl<TOwnButtonControl>)

using GlobalsTest = TToolbarsTest;

TEST_F(GlobalsTest, RegistryListsTheSevenCustomisableClassesInOrder) {
  const std::vector<TClass> Expected = {
      TcbBarButton::StaticClass(),      TcbBarEdit::StaticClass(),  TCustomcbBarCombo::StaticClass(),
      TcbBarCombo::StaticClass(),       TcbBarSubItem::StaticClass(), TcbBarListItem::StaticClass(),
      TcbBarContainerItem::StaticClass()};
  // Asserted first so that the loop below only indexes rows that exist.
  ASSERT_EQ(RegisteredItemClassCount(), 7);
  for (size_t i = 0; i < Expected.size(); ++i)
    EXPECT_EQ(GetRegisteredItemClass(Integer(i)), Expected[i]) << i;
  // Indexes just past the last row and below zero both give nullptr rather than failing.
  EXPECT_EQ(GetRegisteredItemClass(7), nullptr);
  EXPECT_EQ(GetRegisteredItemClass(-1), nullptr);
  // The hidden rows still give their controls.
  EXPECT_EQ(GetItemControlClass(TSystemMenuSubItem::StaticClass()), TSystemMenuSubItemControl::StaticClass());
  // Registered items are found by name for streaming.
  EXPECT_EQ(GetClass("TcbBarSubItem"), TcbBarSubItem::StaticClass());
}

TEST_F(GlobalsTest, RegistryMatchesTheExactClassOnly) {
  // An unregistered subclass gets no control, though its base has one.
  EXPECT_EQ(GetItemControlClass(TOwnButton::StaticClass()), nullptr);
  // The base class keeps its row, which proves the nullptr above comes from exact matching and not
  // from an empty registry.
  EXPECT_EQ(GetItemControlClass(TcbBarButton::StaticClass()), TcbBarButtonControl::StaticClass());

  // A subclass's row does not serve its base class either.
  RegisterBarItem(TOwnButton::StaticClass(), TOwnButtonControl::StaticClass(), false);
  // With the subclass registered and the base removed, each lookup below can show that a row
  // serves only its own class.
  UnregisterBarItem(TcbBarButton::StaticClass());
  EXPECT_EQ(GetItemControlClass(TOwnButton::StaticClass()), TOwnButtonControl::StaticClass());
  EXPECT_EQ(GetItemControlClass(TcbBarButton::StaticClass()), nullptr);
  // Name lookup for streaming follows the registry: removing the row also removes the class name.
  EXPECT_EQ(GetClass("TcbBarButton"), nullptr);

  // Removing a class without a row changes nothing.
  const Integer Count = RegisteredItemClassCount();
  // The row was already removed above, and the manager class never had one, so neither call may
  // change the count.
  UnregisterBarItem(TcbBarButton::StaticClass());
  UnregisterBarItem(TcbBarManager::StaticClass());
  EXPECT_EQ(RegisteredItemClassCount(), Count);
  // Drops the row this test added for its own class.
  UnregisterBarItem(TOwnButton::StaticClass());
}

TEST_F(GlobalsTest, LinkOfUnregisteredSubclassHasNoControl) {
  TForm* Form = MakeForm();
  TcbBarManager* Manager = MakeManager(Form);
  auto* Menu = new TcbBarSubItem(Form);
  auto* Own = new TOwnButton(Form);
  auto* Plain = new TcbBarButton(Form);
  TcbBarItemLink* OwnLink = Menu->GetItemLinks()->Add();
  OwnLink->SetItem(Own);
  TcbBarItemLink* PlainLink = Menu->GetItemLinks()->Add();
  PlainLink->SetItem(Plain);
  // The menu's bar control is created before any link's control.
  Menu->GetItemLinks()->CreateBarControl();
  OwnLink->CreateControl();
  PlainLink->CreateControl();
  // The own button has no registry row, so its link gets no control even though its base class has
  // one.
  EXPECT_EQ(OwnLink->GetControl(), nullptr);
  ASSERT_NE(PlainLink->GetControl(), nullptr);
  EXPECT_EQ(PlainLink->GetControl()->ClassType(), TcbBarButtonControl::StaticClass());
  // The menu, the own button and the plain button all have the form as owner, and the manager
  // counts all three.
  EXPECT_EQ(Manager->GetItemCount(), 3);
}

// The expected texts keep their leading and trailing spaces, so any trimming or changed wording
// fails here.
TEST_F(GlobalsTest, StringTableKeepsTextsExactly) {
  EXPECT_EQ(LoadStr(kStrToolbarsPage), " Toolbars ");
  EXPECT_EQ(LoadStr(kStrDescription), "Description  ");
  EXPECT_EQ(LoadStr(kStrPersonalizedMenus), "Personalized Menus and Toolbars  ");
  EXPECT_EQ(LoadStr(kStrCustomBarName), "Custom ");
  EXPECT_EQ(LoadStr(kStrResetBarQuestion),
            "Are you sure you want to reset the changes made to the '%s' toolbar?");
  EXPECT_EQ(LoadStr(kStrResetUsageDataQuestion),
            "This will delete the record of the commands you've used in this application and "
            "restore the default set of visible commands to the menus and toolbars. It will not "
            "undo any explicit customizations.   Are you sure you want to proceed?");
  EXPECT_EQ(LoadStr(kStrRecursiveGroups), "You cannot create recursive groups");
  EXPECT_EQ(LoadStr(kStrAnimationSlide), "Slide");
  EXPECT_EQ(LoadStr(39214), "");
}

// Traced on "a&&&b": the first pair "&&" becomes a literal "&", then "&b" drops its mark, giving
// "a&b"; a lone "&" at the end has no character to mark and stays.
TEST(StripAccelChars, RemovesMarksButKeepsLiteralAndTrailingOnes) {
  const struct {
    const char* Caption;
    const char* Expected;
  } Cases[] = {{"&File", "File"}, {"Sa&ve", "Save"}, {"A&&B", "A&B"}, {"File&", "File&"},
               {"&", "&"},        {"", ""},         {"&&", "&"},     {"a&&&b", "a&b"}};
  for (const auto& c : Cases) EXPECT_EQ(StripAccelChars(c.Caption), c.Expected) << c.Caption;
}

TEST_F(GlobalsTest, BarWindowIsAliveFromConstructionToDestruction) {
  EXPECT_FALSE(IsBarControlAlive(nullptr));
  TForm* Form = MakeForm();
  TcbBarManager* Manager = MakeManager(Form);
  auto* Menu = new TcbBarSubMenuControl(Manager);
  EXPECT_TRUE(IsBarControlAlive(Menu));
  delete Menu;
  // Liveness ends with the destructor, although the pointer value is unchanged.
  EXPECT_FALSE(IsBarControlAlive(Menu));
}

TEST_F(GlobalsTest, ManagerIsFoundByItsFormOnly) {
  TForm* Plain = MakeForm("Plain");
  TForm* WithManager = MakeForm("WithManager");
  TcbBarManager* Manager = MakeManager(WithManager);
  EXPECT_EQ(GetBarManagerByForm(nullptr), nullptr);
  EXPECT_EQ(GetBarManagerByForm(Plain), nullptr);
  EXPECT_EQ(GetBarManagerByForm(WithManager), Manager);
  // The manager is not a form, so passing it finds nothing.
  EXPECT_EQ(GetBarManagerByForm(Manager), nullptr);
  delete Manager;
  // Deleting the manager removes its entry for the form.
  EXPECT_EQ(GetBarManagerByForm(WithManager), nullptr);
}

TEST_F(GlobalsTest, FreeUnusedTempItemsKeepsItemsShownByAControl) {
  TForm* Form = MakeForm();
  MakeManager(Form);
  auto* Menu = new TcbBarSubItem(Form);
  Menu->GetItemLinks()->CreateBarControl();
  std::vector<std::string> Freed;
  // Each temporary item has no owner and records its caption on destruction, so the test can see
  // which ones were freed and in what order.
  auto Temp = [&](const std::string& Name) {
    auto* Item = new TcbBarButton(nullptr);
    Item->SetCaption(Name);
    Item->OnDestroy = [&Freed](TObject* Sender) {
      Freed.push_back(static_cast<TcbBarItem*>(Sender)->GetCaption());
    };
    AddTempItem(Item);
    return Item;
  };
  TcbBarButton* Shown = Temp("shown");
  Temp("unlinked");
  TcbBarButton* LinkedOnly = Temp("linked");
  TcbBarButton* AlsoShown = Temp("also shown");
  TcbBarItemLink* Link = Menu->GetItemLinks()->Add();
  Link->SetItem(Shown);
  Link->CreateControl();
  // A link alone does not keep a temporary item: only a created control does.
  Menu->GetItemLinks()->Add()->SetItem(LinkedOnly);  // a link, but no control
  TcbBarItemLink* Other = Menu->GetItemLinks()->Add();
  Other->SetItem(AlsoShown);
  Other->CreateControl();

  FreeUnusedTempItems();

  // Freed in reverse order of adding: "linked" was added third and "unlinked" second.
  EXPECT_EQ(Freed, (std::vector<std::string>{"linked", "unlinked"}));  // last first
  ASSERT_EQ(TempItemCount(), 2);
  EXPECT_EQ(TempItem(0), Shown);
  EXPECT_EQ(TempItem(1), AlsoShown);
  // The freed item's link went with it.
  EXPECT_EQ(Menu->GetItemLinks()->GetCount(), 2);
  // The handlers capture the local vector by reference, so they are cleared before the vector goes
  // out of scope and the surviving items are destroyed later.
  Shown->OnDestroy = nullptr;
  AlsoShown->OnDestroy = nullptr;
}

// Start-up and shutdown are counted: each start needs a matching shutdown, and only the one that
// brings the count back to zero frees anything.
TEST_F(GlobalsTest, StartUpAndShutdownRunOnceAndFreeWhatIsLeft) {
  // A second start only counts.
  InitializeUnit(ToolbarsUnit());
  // Kept so that the next checks can show that the matching shutdown leaves the same list in
  // place.
  TcbBarManagerList* Managers = BarManagers;
  EXPECT_EQ(RegisteredItemClassCount(), 7);

  TForm* Form = MakeForm();
  TcbBarManager* Manager = MakeManager(Form);
  new TcbBarButton(Form);
  AddTempItem(new TcbBarButton(nullptr));
  // The two components are the manager and the button; the temporary item has no owner.
  ASSERT_EQ(Form->GetComponentCount(), 2);

  FinalizeUnit(ToolbarsUnit());  // matches the second start: nothing happens
  EXPECT_EQ(BarManagers, Managers);
  EXPECT_EQ(GetBarManagerByForm(Form), Manager);
  EXPECT_EQ(TempItemCount(), 1);

  // This shutdown matches the first start, so the unit now frees its managers, their items, the
  // temporary items and the registry.
  FinalizeUnit(ToolbarsUnit());
  // The manager, its item and the temporary item are freed with the unit.
  EXPECT_EQ(BarManagers, nullptr);
  EXPECT_EQ(Form->GetComponentCount(), 0);
  EXPECT_EQ(TempItemCount(), 0);
  EXPECT_EQ(RegisteredItemClassCount(), 0);
  EXPECT_EQ(GetClass("TcbBarButton"), nullptr);
  // One shutdown too many, when the unit is not started, does nothing.
  FinalizeUnit(ToolbarsUnit());  // not started: nothing
  EXPECT_FALSE(UnitInitialized(ToolbarsUnit()));

  // Starting again after a shutdown works.
  InitializeUnit(ToolbarsUnit());
  EXPECT_NE(BarManagers, nullptr);
  EXPECT_EQ(RegisteredItemClassCount(), 7);
  TcbBarManager* Again = MakeManager(Form);
  EXPECT_EQ(GetBarManagerByForm(Form), Again);
}

// Each drag and sizing cursor must be loaded into the screen's table and must differ from the
// default cursor.
TEST_F(GlobalsTest, DragCursorsAreInTheScreensTable) {
  for (TCursor Id : {crcbBarDrag, crcbBarDragCopy, crcbBarDragNoDrop, crcbBarEditSizing}) {
    HCURSOR Cursor = Screen->GetCursors(Id);
    EXPECT_NE(Cursor, nullptr) << Id;
    EXPECT_NE(Cursor, Screen->GetCursors(crDefault)) << Id;
  }
}

}  // namespace
}  // namespace toolbars::testing
