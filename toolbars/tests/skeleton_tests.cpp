// Every class of the framework can be made and freed in the places the
// framework puts it, and freeing the form frees the lot in a sound order.
#include "platform/forms/forms.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_edit.h"
#include "toolbars/bar_hint.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_menu.h"
#include "toolbars/bar_popup_menu.h"
#include "toolbars/bar_quick.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/dock_control.h"
#include "toolbars/tests/toolbars_test_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

using SkeletonTest = TToolbarsTest;

// Builds a form owning a manager, a bar, a sub-item carrying one link of each listed item class, a
// popup menu, a dock control, a group, a quick control and a container's sub-menu window, then
// deletes only the form. The counts in the middle confirm the manager registered what was made.
// The checks after the delete confirm the quick control, the form lookup, the manager list and the
// hint window were all cleared with it.
TEST_F(SkeletonTest, EveryClassIsMadeAndFreedWithItsForm) {
  auto* Form = new TForm(nullptr);
  auto* Manager = new TcbBarManager(Form);
  // Making a manager is enough to create the shared hint window; the last check confirms it goes
  // with the form.
  ASSERT_NE(BarHintWindow(), nullptr);
  TcbBar* Bar = Manager->GetBars()->Add();
  Bar->SetCaption("Toolbar");
  auto* SubItem = new TcbBarSubItem(Form);
  TcbBarItemLinks* Links = SubItem->GetItemLinks();
  // One link of every registered item class, each with its control.
  TcbBarItem* Items[] = {new TcbBarButton(Form),         new TcbBarEdit(Form),
                         new TCustomcbBarCombo(Form),    new TcbBarCombo(Form),
                         new TcbBarSubItem(Form),        new TcbBarListItem(Form),
                         new TcbBarContainerItem(Form),  new TcbBarQuickCustExtButton(Form),
                         new TcbBarQuickCustItem(Form),  new TSystemMenuSubItem(Form)};
  Links->CreateBarControl();
  for (TcbBarItem* Item : Items) {
    TcbBarItemLink* Link = Links->Add();
    Link->SetItem(Item);
    Link->CreateControl();
    // The message names the class whose control came back null.
    EXPECT_NE(Link->GetControl(), nullptr) << Item->ClassName();
    // The same item also gets a second link on the bar, so each item is linked from two places
    // when the form frees them.
    Bar->GetItemLinks()->Add()->SetItem(Item);
  }
  // The ten items of the array plus the sub-item made above give 11.
  EXPECT_EQ(Manager->GetItemCount(), 11);
  Bar->GetItemLinks()->CreateBarControl();
  ASSERT_NE(Bar->GetControl(), nullptr);

  auto* Popup = new TcbBarPopupMenu(Form);
  Popup->GetItemLinks()->Add()->SetItem(Items[0]);
  TcbBarPopupMenuLink* PopupLink = Manager->GetPopupMenuLinks()->Add();
  PopupLink->SetPopupMenu(Popup);
  auto* Dock = new TcbBarDockControl(Form);
  Dock->SetParent(Form);
  Dock->SetBarManager(Manager);
  Bar->SetDockControl(Dock);
  TcbBarGroup* Group = Manager->CreateGroup();
  Group->Add(Items[0]);
  auto* Quick = new TcbBarQuickControl(Manager, Bar->GetControl());
  EXPECT_EQ(QuickControl(), Quick);
  // A container's menu window is the window of the container's own links.
  auto* ContainerItem = static_cast<TCustomcbBarContainerItem*>(Items[6]);
  auto* Container = new TContainerItemSubMenuControl(Manager);
  Container->SetContainer(ContainerItem);
  Container->SetItemLinks(ContainerItem->GetItemLinks());
  // Linked both ways: the window holds the container's links and the links name the window as
  // their bar control.
  ContainerItem->GetItemLinks()->SetBarControl(Container);
  EXPECT_EQ(Manager->GetPopupMenuCount(), 1);
  EXPECT_EQ(Manager->GetGroupCount(), 1);
  EXPECT_EQ(Manager->GetDockControlCount(), 5);

  delete Form;
  EXPECT_EQ(QuickControl(), nullptr);
  // Form is already freed here and is only compared as a pointer, so the lookup must have dropped
  // it.
  EXPECT_EQ(GetBarManagerByForm(Form), nullptr);
  EXPECT_EQ(BarManagers->GetCount(), 0);
  EXPECT_EQ(BarHintWindow(), nullptr);
}

}  // namespace
}  // namespace toolbars::testing
