// Bar items: the fan-out of attribute changes to the controls of their
// links, the hint that follows the caption, visibility, customising, the
// click path with its exception policy, actions, and items read from a form
// description.
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/forms/actions.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/published.h"
#include "platform/rtl/streams.h"
#include "toolbars/bar.h"
#include "toolbars/bar_action_link.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_popup_menu.h"
#include "toolbars/bar_registry.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/tests/toolbars_test_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

// What the controls of the test heard, as "event" counts.
std::map<std::string, int> Heard;

// A button control that counts the notifications it gets.
class TCountingControl : public TcbBarButtonControl {
  PLAT_DECLARE_CLASS(TCountingControl, TcbBarButtonControl)
  using TcbBarButtonControl::TcbBarButtonControl;
  // Counts the notification, then still lets the base class handle it; the other notifications
  // below are only counted.
  void EnabledChanged() override {
    ++Heard["enabled"];
    TcbBarButtonControl::EnabledChanged();
  }
  void CaptionChanged() override { ++Heard["caption"]; }
  void GlyphChanged() override { ++Heard["glyph"]; }
  void ShortCutChanged() override { ++Heard["shortcut"]; }
  void VisibleChanged() override { ++Heard["visible"]; }
};
// Registers the class with a factory that builds a counting control, so the button registration in
// SetUp can name it.
PLAT_IMPLEMENT_CLASS(TCountingControl, TcbBarButtonControl, &NewItemControl<TCountingControl>)

class ItemsTest : public TToolbarsTest {
 protected:
  void SetUp() override {
    TToolbarsTest::SetUp();
    Heard.clear();
    // Replaces the control class registered for buttons, so every button link in these tests makes
    // a counting control.
    UnregisterBarItem(TcbBarButton::StaticClass());
    RegisterBarItem(TcbBarButton::StaticClass(), TCountingControl::StaticClass(), true);
    FForm = MakeForm();
    FManager = MakeManager(FForm);
    FManager->GetCategories()->Add("File");
    FButton = new TcbBarButton(FForm);
    FButton->SetCategory(1);
    // FButton is linked into two sub-menus, each of which also holds a separate neighbour button;
    // a change of FButton should therefore be heard twice, once per link.
    for (int i = 0; i < 2; ++i) {
      auto* Menu = new TcbBarSubItem(FForm);
      FMenus.push_back(Menu);
      TcbBarItemLinks* Links = Menu->GetItemLinks();
      // The bar window is created before the controls of its links.
      Links->CreateBarControl();
      Links->Add()->SetItem(new TcbBarButton(FForm));  // a neighbour
      TcbBarItemLink* Link = Links->Add();
      // FLinks[i] is FButton's link in menu i, the second entry after the neighbour.
      Link->SetItem(FButton);
      for (Integer j = 0; j < Links->GetCount(); ++j) Links->GetItem(j)->CreateControl();
      FLinks.push_back(Link);
    }
  }
  // Heard is global, so it is cleared here as well as in SetUp to keep counts from crossing tests.
  void TearDown() override {
    Heard.clear();
    TToolbarsTest::TearDown();
  }

  TForm* FForm = nullptr;
  TcbBarManager* FManager = nullptr;
  TcbBarButton* FButton = nullptr;
  std::vector<TcbBarSubItem*> FMenus;
  std::vector<TcbBarItemLink*> FLinks;
};

TEST_F(ItemsTest, ChangesReachTheControlsOfEveryLinkOnce) {
  FButton->SetEnabled(true);  // the current value: nothing
  EXPECT_EQ(Heard["enabled"], 0);
  FButton->SetEnabled(false);
  // One notification per link: two links give 2.
  EXPECT_EQ(Heard["enabled"], 2);
  FButton->SetShortCut(0x4000 | 'S');
  // Setting the same shortcut again is not heard, so the count stays at 2.
  FButton->SetShortCut(0x4000 | 'S');
  EXPECT_EQ(Heard["shortcut"], 2);
  // A new image index reaches the controls as a glyph change.
  FButton->SetImageIndex(3);
  EXPECT_EQ(Heard["glyph"], 2);
  // A link with its own caption (or glyph) does not hear the item's.
  FLinks[1]->SetUserCaption("Mine");
  Heard.clear();
  FButton->SetCaption("Open");
  EXPECT_EQ(Heard["caption"], 1);
  EXPECT_EQ(FLinks[0]->GetCaption(), "Open");
  EXPECT_EQ(FLinks[1]->GetCaption(), "Mine");
}

TEST_F(ItemsTest, DisablingTheSelectedControlUnselectsIt) {
  TCustomcbBarControl* Window = FMenus[0]->GetItemLinks()->GetBarControl();
  Window->SetSelectedItem(FLinks[0]->GetControl());
  ASSERT_EQ(Window->GetSelectedControl(), FLinks[0]->GetControl());
  FButton->SetEnabled(false);
  EXPECT_EQ(Window->GetSelectedControl(), nullptr);
}

// Example for the first case: "&Open..." read without '&' and "..." is "Open", the hint's first
// part, so the new caption replaces that part and "|long" is kept. A hint whose first part differs
// is left alone. An empty hint takes the new caption read the same way.
TEST_F(ItemsTest, HintFollowsTheCaption) {
  const struct {
    const char* Hint;
    const char* OldCaption;
    const char* NewCaption;
    const char* Expected;
  } Cases[] = {
      {"Open|long", "&Open...", "Load", "Load|long"},
      {"Open", "&Open...", "&Load...", "Load"},
      {"Something else|long", "&Open...", "Load", "Something else|long"},
      {"", "&Open...", "Sa&ve As...", "Save As"},
  };
  for (const auto& c : Cases) {
    // A fresh item for each case, so no hint carries over.
    auto* Item = new TcbBarButton(FForm);
    Item->SetCaption(c.OldCaption);
    Item->SetHint(c.Hint);
    Item->SetCaption(c.NewCaption);
    EXPECT_EQ(Item->GetHint(), c.Expected) << c.Hint;
  }
  // A sub-menu item's hint never follows.
  FMenus[0]->SetCaption("&File");
  EXPECT_EQ(FMenus[0]->GetHint(), "");
}

// FButton has category 1; the uncategorised button stays disabled while customising, and turning
// customising off restores FButton's own value.
TEST_F(ItemsTest, CustomisingAtRunTimeEnablesCategorisedItems) {
  auto* Uncategorised = new TcbBarButton(FForm);
  FButton->SetEnabled(false);
  Uncategorised->SetEnabled(false);
  FManager->SetCustomizing(true);
  EXPECT_TRUE(FButton->GetEnabled());
  EXPECT_FALSE(Uncategorised->GetEnabled());
  FManager->SetCustomizing(false);
  EXPECT_FALSE(FButton->GetEnabled());
}

TEST_F(ItemsTest, HiddenItemLosesItsControlsAndComesBackToTheFront) {
  TcbBarItemLinks* Links = FMenus[0]->GetItemLinks();
  const Integer UseCount = FLinks[0]->GetUseCount();
  // Puts FButton's link first in the recent order, so the test can see it move to the end when
  // hidden.
  Links->MoveInRecentOrder(FLinks[0], 0);
  // Hiding frees the controls of both links, moves the link to the end of the recent order and
  // leaves only the neighbour visible.
  FButton->SetVisible(ivNever);
  EXPECT_EQ(FLinks[0]->GetControl(), nullptr);
  EXPECT_EQ(FLinks[1]->GetControl(), nullptr);
  EXPECT_EQ(Links->RecentItems(Links->RecentCount() - 1), FLinks[0]);
  EXPECT_EQ(Links->VisibleItemCount(), 1);
  EXPECT_EQ(Heard["visible"], 2);
  // Showing the item again makes new controls and puts the link back first in the recent order.
  FButton->SetVisible(ivAlways);
  EXPECT_NE(FLinks[0]->GetControl(), nullptr);
  EXPECT_NE(FLinks[1]->GetControl(), nullptr);
  EXPECT_EQ(Links->RecentItems(0), FLinks[0]);
  EXPECT_EQ(FLinks[0]->GetUseCount(), UseCount);  // not counted as a use
  EXPECT_EQ(Links->VisibleItemCount(), 2);
}

TEST_F(ItemsTest, ClickRunsTheManagerFirstAndHandsFailuresToTheApplication) {
  std::vector<std::string> Order;
  // Records whether the manager's handler gets FButton, which proves it runs before the item's
  // handler.
  FManager->OnClickItem = [&](TcbBarManager*, TcbBarItem* Item) {
    Order.push_back(Item == FButton ? "manager" : "manager?");
  };
  FButton->OnClick = [&](TObject* Sender) {
    Order.push_back(Sender == FButton ? "item" : "item?");
    throw Exception("Cannot open");
  };
  std::vector<std::string> Reported;
  // Exceptions raised in OnClick end up here, not in the test.
  Application->OnException = [&](TObject*, Exception* E) { Reported.push_back(E->Message); };

  // A toolbar's button: it shows its clicking look while the click runs.
  TcbBar* Bar = FManager->GetBars()->Add();
  TcbBarItemLink* OnBar = Bar->GetItemLinks()->Add();
  OnBar->SetItem(FButton);
  // The bar window is made before the link's control, as in SetUp.
  Bar->GetItemLinks()->CreateBarControl();
  OnBar->CreateControl();
  TcbBarItemControl* Control = OnBar->GetControl();
  bool LookedClicked = false;
  FButton->OnClick = [&](TObject* Sender) {
    Order.push_back(Sender == FButton ? "item" : "item?");
    LookedClicked = Control->GetClicking();
    throw Exception("Cannot open");
  };
  // The exception thrown by OnClick must not escape ControlClick; it is handed to the handler
  // above.
  Control->ControlClick();
  EXPECT_TRUE(LookedClicked);
  EXPECT_EQ(Order, (std::vector<std::string>{"manager", "item"}));
  EXPECT_EQ(Reported, (std::vector<std::string>{"Cannot open"}));
  // After the failed click, the item holds no click link and the control has left the clicking
  // state.
  EXPECT_EQ(FButton->GetClickItemLink(), nullptr);
  EXPECT_FALSE(Control->GetClicking());
  Application->OnException = nullptr;

  // Disabled, neither a click nor a shortcut fires anything.
  Order.clear();
  FButton->SetEnabled(false);
  // Neither Click nor DirectClick runs the manager's handler or OnClick while the item is
  // disabled.
  FButton->Click();
  FButton->DirectClick();
  EXPECT_TRUE(Order.empty());
}

TEST_F(ItemsTest, ClickMaySafelyFreeTheItem) {
  FButton->OnClick = [this](TObject*) {
    // Freeing the item from its own OnClick; DirectClick must not touch it after OnClick returns.
    delete FButton;
    FButton = nullptr;
  };
  FButton->DirectClick();
  EXPECT_EQ(FButton, nullptr);
  // Freeing the item also removed its link from the menu, leaving only the neighbour.
  EXPECT_EQ(FMenus[0]->GetItemLinks()->GetCount(), 1);
}

TEST_F(ItemsTest, CheckButtonTogglesOnlyWhileEnabled) {
  FButton->SetButtonStyle(bsChecked);
  FButton->DirectClick();
  EXPECT_TRUE(FButton->GetDown());
  FButton->SetEnabled(false);
  // A disabled check button ignores DirectClick and stays down.
  FButton->DirectClick();
  EXPECT_TRUE(FButton->GetDown());
}

TEST_F(ItemsTest, ActionRunsOncePerClick) {
  auto* Action = new TAction(FForm);
  int Executed = 0, Clicked = 0;
  Action->OnExecute = [&Executed](TObject*) { ++Executed; };
  Action->SetCaption("&Run");
  // The item takes over the action's caption.
  FButton->SetAction(Action);
  EXPECT_EQ(FButton->GetCaption(), "&Run");
  // OnClick is the action's own OnExecute: the action runs, once.
  FButton->Click();
  EXPECT_EQ(Executed, 1);
  // Another OnClick: only that runs.
  FButton->OnClick = [&Clicked](TObject*) { ++Clicked; };
  FButton->Click();
  EXPECT_EQ(Executed, 1);
  EXPECT_EQ(Clicked, 1);
  // The action's changes reach the item while it shows the action's value.
  Action->SetEnabled(false);
  EXPECT_FALSE(FButton->GetEnabled());
  Action->SetVisible(false);
  EXPECT_EQ(FButton->GetVisible(), ivNever);
  // Freeing the action lets the item go of it.
  delete Action;
  EXPECT_EQ(FButton->GetAction(), nullptr);
}

TEST_F(ItemsTest, ItemsLetGoOfTheirDropDownMenusWhicheverGoesFirst) {
  // Items and bar windows hear only of what they link to: a form of
  // thousands of commands makes and frees each without telling the others.
  EXPECT_FALSE(FButton->HearsOwnerNotifications());
  EXPECT_FALSE(FMenus[0]->GetItemLinks()->GetBarControl()->HearsOwnerNotifications());
  EXPECT_TRUE(FManager->HearsOwnerNotifications());
  // Owned by the form; deleting it must clear the button's reference.
  auto* Menu = new TcbBarPopupMenu(FForm);
  FButton->SetDropDownMenu(Menu);
  delete Menu;
  EXPECT_EQ(FButton->GetDropDownMenu(), nullptr);
  // Freed with their form, a menu made after its button going first and
  // one made before it last: nothing freed is touched.
  TForm* Form = MakeForm("Form2");
  MakeManager(Form);
  // Early is created before First, and Late after Second, so the two menus sit on either side of
  // their buttons in creation order.
  auto* Early = new TcbBarPopupMenu(Form);
  auto* First = new TcbBarButton(Form);
  auto* Second = new TcbBarButton(Form);
  auto* Late = new TcbBarPopupMenu(Form);
  First->SetDropDownMenu(Early);
  Second->SetDropDownMenu(Late);
  // Deleting Late clears Second's reference to it.
  delete Late;
  EXPECT_EQ(Second->GetDropDownMenu(), nullptr);
  Second->SetDropDownMenu(new TcbBarPopupMenu(Form));
  // Deleting First while its menu Early still exists leaves Second's new menu in place.
  delete First;
  EXPECT_EQ(Second->GetDropDownMenu()->GetOwner(), Form);
  ForgetForm(Form);
  delete Form;
}

// --- Items read from a form description ---------------------------------------------

class TMainForm : public TForm {
  PLAT_DECLARE_CLASS(TMainForm, TForm)
  using TForm::TForm;
  // Records the sender's Tag and the sender itself, so the test can check which item fired and how
  // often.
  void MenuItemClick(TObject* Sender) {
    Clicks.push_back(static_cast<TComponent*>(Sender)->GetTag());
    Senders.push_back(Sender);
  }
  std::vector<intptr_t> Clicks;
  std::vector<TObject*> Senders;
};
PLAT_IMPLEMENT_CLASS(TMainForm, TForm, &NewComponent<TMainForm>)

const char* const kDescription = R"(object frmMain: TMainForm
  object cbBarManager1: TcbBarManager
    Categories.Strings = (
      'Default'
      'File')
    object btnOpen: TcbBarButton
      Tag = 102
      Caption = '&Open...'
      Category = 1
      Hint = 'Open|Opens an animation'
      ShortCut = 16463
      Visible = ivAlways
      OnClick = MenuItemClick
    end
    object btnExit: TcbBarButton
      Tag = 103
      Caption = 'E&xit'
      Category = 1
      Enabled = False
      Visible = ivNever
      OnClick = MenuItemClick
    end
  end
end
)";

// Registers TMainForm and its published MenuItemClick, so reading a description can build the
// form's class and bind "OnClick = MenuItemClick" by name.
class DescriptionTest : public TToolbarsTest {
 protected:
  void SetUp() override {
    TToolbarsTest::SetUp();
    RegisterClass(TMainForm::StaticClass());
    RegisterMethods(TMainForm::StaticClass(),
                    {PublishedMethod<TNotifyEvent>("MenuItemClick", &TMainForm::MenuItemClick)});
  }
  // Undoes SetUp's registrations, methods before the class.
  void TearDown() override {
    UnRegisterPublished(TMainForm::StaticClass());
    UnRegisterClass(TMainForm::StaticClass());
    TToolbarsTest::TearDown();
  }
};

TEST_F(DescriptionTest, ItemsBindTheirClickByName) {
  TMemoryStream Stream;
  // Only the characters are written, without a terminator; the stream is then rewound for reading.
  Stream.WriteBuffer(kDescription, Integer(std::string(kDescription).size()));
  Stream.SetPosition(0);
  std::unique_ptr<TMainForm> Form(new TMainForm(nullptr));
  // Reads the description into the form created above.
  ReadComponentFromStream(&Stream, Form.get());
  TcbBarManager* Manager = GetBarManagerByForm(Form.get());
  ASSERT_NE(Manager, nullptr);
  TcbBarItem* Open = Manager->ItemByName("btnOpen");
  TcbBarItem* Exit = Manager->ItemByName("btnExit");
  ASSERT_NE(Open, nullptr);
  ASSERT_NE(Exit, nullptr);
  // 16463 in the description is 0x4000 | 'O', that is 16384 + 79.
  EXPECT_EQ(Open->GetShortCut(), 0x4000 | 'O');
  EXPECT_EQ(Open->GetHint(), "Open|Opens an animation");
  EXPECT_EQ(Exit->GetVisible(), ivNever);
  EXPECT_FALSE(Exit->GetEnabled());

  Open->Click();
  Open->DirectClick();
  Exit->Click();
  Exit->DirectClick();
  // Only the enabled Open fired, once per call; the disabled, hidden Exit fired nothing.
  EXPECT_EQ(Form->Clicks, (std::vector<intptr_t>{102, 102}));
  EXPECT_EQ(Form->Senders, (std::vector<TObject*>{Open, Open}));
}

TEST_F(DescriptionTest, ActionFillsOnlyWhatTheFormLeftUnset) {
  const std::string Text = R"(object frmMain: TMainForm
  object actRun: TAction
    Caption = 'Run action'
    Hint = 'From action'
    ShortCut = 120
  end
  object cbBarManager1: TcbBarManager
    object btnRun: TcbBarButton
      Action = actRun
      Caption = 'Mine'
      Visible = ivAlways
    end
  end
end
)";
  TMemoryStream Stream;
  Stream.WriteBuffer(Text.data(), Integer(Text.size()));
  Stream.SetPosition(0);
  std::unique_ptr<TMainForm> Form(new TMainForm(nullptr));
  ReadComponentFromStream(&Stream, Form.get());
  TcbBarItem* Run = GetBarManagerByForm(Form.get())->ItemByName("btnRun");
  ASSERT_NE(Run, nullptr);
  // The caption set in the description wins; the hint and shortcut the description leaves unset
  // come from actRun.
  EXPECT_EQ(Run->GetCaption(), "Mine");
  EXPECT_EQ(Run->GetHint(), "From action");
  EXPECT_EQ(Run->GetShortCut(), 120);
  ASSERT_NE(Run->GetAction(), nullptr);
  EXPECT_EQ(Run->GetAction()->GetName(), "actRun");
}

}  // namespace
}  // namespace toolbars::testing
