// The bar manager: owner checks, options and metrics, fonts, items, the
// hooks and hint window of the first and last manager, categories with the
// renumbering of items, groups, the manager's form description, and its
// handlers (some fired from destructors) freeing the manager or its form,
// or the owner of a collection being cleared or copied.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/published.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/streams.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/settings.h"
#include "testing/form_descriptions.h"
#include "testing/temp_folder.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_hint.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_popup_menu.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/dock_control.h"
#include "toolbars/internal/globals.h"
#include "toolbars/tests/drag_script.h"
#include "toolbars/tests/menu_support.h"
#include "toolbars/tests/toolbars_test_support.h"
#include "toolbars/toolbars_messages.h"

namespace toolbars::testing {
namespace {

using namespace plat;

using ManagerTest = TToolbarsTest;

std::string ErrorOf(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const Exception& E) {
    return E.Message;
  }
  return std::string();
}

TEST_F(ManagerTest, OwnerMustBeAFormWithoutAManager) {
  // No main form: a nil owner is refused, and nothing is installed.
  EXPECT_EQ(ErrorOf([] { delete new TcbBarManager(nullptr); }), LoadStr(kStrManagerOwnerMustBeForm));
  TComponent NotAForm(nullptr);
  EXPECT_EQ(ErrorOf([&] { delete new TcbBarManager(&NotAForm); }), LoadStr(kStrManagerOwnerMustBeForm));
  EXPECT_EQ(BarManagers->GetCount(), 0);
  EXPECT_EQ(BarHintWindow(), nullptr);
  EXPECT_EQ(internal::KeyboardHook, nullptr);
  EXPECT_EQ(NotAForm.GetComponentCount(), 0);

  // A nil owner takes the main form.
  TForm* Main = nullptr;
  Application->CreateForm(Main);
  auto* OnMain = new TcbBarManager(nullptr);
  EXPECT_EQ(OnMain->GetOwner(), Main);
  EXPECT_EQ(OnMain->GetOwnerForm(), Main);

  // A second manager on a form is refused; the first keeps working.
  EXPECT_EQ(ErrorOf([] { delete new TcbBarManager(nullptr); }), LoadStr(kStrOneManagerPerForm));
  EXPECT_EQ(BarManagers->GetCount(), 1);
  EXPECT_EQ(GetBarManagerByForm(Main), OnMain);
  auto* Item = new TcbBarButton(Main);
  EXPECT_EQ(Item->GetBarManager(), OnMain);
  EXPECT_EQ(OnMain->GetItem(0), Item);
  EXPECT_NE(BarHintWindow(), nullptr);
}

TEST_F(ManagerTest, LastManagerTakesTheHooksAndHintWindowAlong) {
  TForm* Form1 = MakeForm("Form1");
  TForm* Form2 = MakeForm("Form2");
  TcbBarManager* First = MakeManager(Form1);
  TcbBarHintWindow* Hint = BarHintWindow();
  ASSERT_NE(Hint, nullptr);
  ASSERT_NE(internal::KeyboardHook, nullptr);
  ASSERT_NE(internal::MouseHook, nullptr);
  ASSERT_NE(internal::CallWndProcHook, nullptr);
  TcbBarManager* Second = MakeManager(Form2);
  EXPECT_EQ(BarHintWindow(), Hint);
  delete First;
  EXPECT_EQ(BarHintWindow(), Hint);
  EXPECT_NE(internal::KeyboardHook, nullptr);
  delete Second;
  EXPECT_EQ(BarHintWindow(), nullptr);
  EXPECT_EQ(internal::KeyboardHook, nullptr);
  EXPECT_EQ(internal::MouseHook, nullptr);
  EXPECT_EQ(internal::CallWndProcHook, nullptr);
  MakeManager(Form1);
  EXPECT_NE(BarHintWindow(), nullptr);
  EXPECT_NE(internal::KeyboardHook, nullptr);
  EXPECT_NE(internal::CallWndProcHook, nullptr);
}

TEST_F(ManagerTest, InitialUseCountFollowsThePercentage) {
  TcbBarManager* Manager = MakeManager(MakeForm());
  EXPECT_EQ(Manager->GetInitialUseCount(), 20);
  const struct {
    Byte Percents;
    Byte Stored;
    Integer UseCount;
  } Cases[] = {{100, 100, 0}, {95, 95, 20}, {50, 50, 2}, {99, 99, 100}, {150, 100, 0}, {0, 0, 1}};
  for (const auto& c : Cases) {
    Manager->SetMostRecentItemsPercents(c.Percents);
    EXPECT_EQ(Manager->GetMostRecentItemsPercents(), c.Stored) << int(c.Percents);
    EXPECT_EQ(Manager->GetInitialUseCount(), c.UseCount) << int(c.Percents);
  }
}

TEST_F(ManagerTest, ButtonMetricsFollowIconsArrowWidthAndStyle) {
  TcbBarManager* Manager = MakeManager(MakeForm());
  const struct {
    bool Large;
    TcbBarManagerStyle Style;
    Integer Glyph, Width, Height, Arrow;
  } Cases[] = {{false, bmsEnhanced, 16, 23, 22, 9}, {false, bmsFlat, 16, 23, 22, 8},
               {true, bmsEnhanced, 32, 39, 38, 19}, {true, bmsFlat, 32, 39, 38, 18},
               {false, bmsStandard, 16, 23, 22, 9}};
  for (const auto& c : Cases) {
    Manager->SetLargeIcons(c.Large);
    Manager->SetStyle(c.Style);
    EXPECT_EQ(Manager->GetGlyphSize(), c.Glyph);
    EXPECT_EQ(Manager->GetButtonWidth(), c.Width);
    EXPECT_EQ(Manager->GetButtonHeight(), c.Height);
    EXPECT_EQ(Manager->GetDropDownArrowWidth(), c.Arrow) << c.Large << c.Style;
  }
  Manager->SetLargeIcons(false);
  Manager->SetStyle(bmsEnhanced);
  Manager->SetButtonArrowWidth(1);  // ignored
  EXPECT_EQ(Manager->GetButtonArrowWidth(), 9);
  Manager->SetButtonArrowWidth(12);
  EXPECT_EQ(Manager->GetDropDownArrowWidth(), 13);
  Manager->SetWaitForDockingTime(-1);  // ignored
  EXPECT_EQ(Manager->GetWaitForDockingTime(), 21);
}

TEST_F(ManagerTest, StyleSetsGripAndSeparatorMetrics) {
  TcbBarManager* Manager = MakeManager(MakeForm());
  EXPECT_EQ(Manager->GetStyle(), bmsEnhanced);
  const struct {
    TcbBarManagerStyle Style;
    Integer Indent, Size, Separator;
  } Cases[] = {{bmsStandard, 2, 9, 2}, {bmsEnhanced, 1, 6, 12}, {bmsFlat, 1, 6, 8}};
  for (const auto& c : Cases) {
    Manager->SetStyle(c.Style);
    EXPECT_EQ(Manager->GetGripIndent(), c.Indent) << c.Style;
    EXPECT_EQ(Manager->GetGripSize(), c.Size) << c.Style;
    EXPECT_EQ(Manager->GetMenuSeparatorIndent(), c.Separator) << c.Style;
  }
}

TEST_F(ManagerTest, DockColorFollowsTheFormUntilSet) {
  TForm* Form = MakeForm();
  TcbBarManager* Manager = MakeManager(Form);
  Form->SetColor(clTeal);
  EXPECT_TRUE(Manager->GetAutoDockColor());
  EXPECT_EQ(Manager->GetDockColor(), clTeal);
  EXPECT_EQ(ztest::DescriptionText(Form).find("DockColor = "), std::string::npos);
  Manager->SetDockColor(clMaroon);
  EXPECT_FALSE(Manager->GetAutoDockColor());
  EXPECT_EQ(Manager->GetDockColor(), clMaroon);
  EXPECT_NE(ztest::DescriptionText(Form).find("DockColor = 128"), std::string::npos);
  // The side dock sites take the colour.
  EXPECT_EQ(Manager->GetBars()->GetDockControl(dsTop)->GetColor(), clMaroon);
}

// Sets the system menu font for the test.
void SetMenuFont(const std::string& Face, Integer Height) {
  NONCLIENTMETRICS Metrics;
  SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0);
  std::snprintf(Metrics.lfMenuFont.lfFaceName, sizeof Metrics.lfMenuFont.lfFaceName, "%s", Face.c_str());
  Metrics.lfMenuFont.lfHeight = Height;
  SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0);
}

TEST_F(ManagerTest, FontFollowsTheSystemMenuFontWithoutFlipping) {
  SetMenuFont(kFixedMetricFace, -13);
  TcbBarManager* Manager = MakeManager(MakeForm());
  // Made with UseSystemFont: the menu font itself.
  EXPECT_TRUE(Manager->GetUseSystemFont());
  EXPECT_EQ(Manager->GetFont()->GetName(), kFixedMetricFace);
  EXPECT_EQ(Manager->GetFont()->GetHeight(), -13);

  // A font of the program's own, scaled: the menu font's height, and no
  // longer the system font.
  TFont Own;
  Own.SetName("Sans");
  Own.SetHeight(-20);
  Manager->SetFont(&Own);
  EXPECT_FALSE(Manager->GetUseSystemFont());
  EXPECT_EQ(Manager->GetFont()->GetName(), "Sans");
  EXPECT_EQ(Manager->GetFont()->GetHeight(), -13);

  // Back to the system font, which stays.
  Manager->SetUseSystemFont(true);
  EXPECT_TRUE(Manager->GetUseSystemFont());
  EXPECT_EQ(Manager->GetFont()->GetName(), kFixedMetricFace);
  EXPECT_EQ(Manager->GetFont()->GetHeight(), -13);

  // Unscaled, a font keeps its own height.
  Manager->SetScaled(false);
  Manager->SetFont(&Own);
  EXPECT_EQ(Manager->GetFont()->GetHeight(), -20);
  EXPECT_FALSE(Manager->GetUseSystemFont());
  ResetSystemParameters();
}

TEST_F(ManagerTest, LockUpdateNestsBySavingAndRestoring) {
  TcbBarManager* Manager = MakeManager(MakeForm());
  const bool Outer = Manager->GetLockUpdate();
  Manager->SetLockUpdate(true);
  const bool Inner = Manager->GetLockUpdate();
  Manager->SetLockUpdate(true);
  Manager->SetLockUpdate(Inner);
  EXPECT_TRUE(Manager->GetLockUpdate());
  Manager->SetLockUpdate(Outer);
  EXPECT_FALSE(Manager->GetLockUpdate());
}

TEST_F(ManagerTest, ItemQueries) {
  TForm* Form = MakeForm();
  TcbBarManager* Manager = MakeManager(Form);
  Manager->GetCategories()->Add("File");
  auto* Open = new TcbBarButton(Form);
  Open->SetName("btnOpen");
  Open->SetCategory(1);
  auto* Save = new TcbBarButton(Form);
  Save->SetCategory(1);
  new TcbBarButton(Form);
  EXPECT_EQ(Manager->GetItem(-1), nullptr);
  EXPECT_EQ(Manager->GetItem(3), nullptr);
  EXPECT_EQ(Manager->ItemByName("BTNOPEN"), Open);
  EXPECT_EQ(Manager->ItemByName("btnClose"), nullptr);
  std::vector<TcbBarItem*> List{Open};
  EXPECT_EQ(Manager->GetItemsByCategory(1, List), 2);
  EXPECT_EQ(List, (std::vector<TcbBarItem*>{Open, Save}));
  EXPECT_EQ(Manager->GetItemsByCategory(5, List), 0);
  EXPECT_TRUE(List.empty());
  // Outside the categories a category is refused, except while loading.
  Save->SetCategory(2);
  EXPECT_EQ(Save->GetCategory(), 1);
}

TEST_F(ManagerTest, ItemByNameFindsTheFirstOfANameAsItemsComeGoAndMove) {
  TForm* Form = MakeForm();
  TcbBarManager* Manager = MakeManager(Form);
  auto* Open = new TcbBarButton(Form);
  Open->SetName("btnOpen");
  // Items of another owner may repeat a name: the first in the manager's
  // list stands for it.
  auto Other = std::make_unique<TComponent>(nullptr);
  auto* Twin = new TcbBarButton(Other.get());
  Twin->SetName("BtnOpen");
  ASSERT_EQ(Manager->GetItem(1), Twin);
  EXPECT_EQ(Manager->ItemByName("BTNOPEN"), Open);
  Manager->MoveItem(1, 0);
  EXPECT_EQ(Manager->ItemByName("btnOpen"), Twin);
  Manager->ExchangeItems(0, 1);
  EXPECT_EQ(Manager->ItemByName("btnOpen"), Open);
  // Renamed, an item is found by its new name only, and by the old one
  // again when it takes it back before the twin.
  Open->SetName("btnSave");
  EXPECT_EQ(Manager->ItemByName("btnsave"), Open);
  EXPECT_EQ(Manager->ItemByName("btnOpen"), Twin);
  Open->SetName("btnOpen");
  EXPECT_EQ(Manager->ItemByName("btnOpen"), Open);
  EXPECT_EQ(Manager->ItemByName("btnSave"), nullptr);
  // One that goes leaves the name to the next; an unnamed one is found
  // only by the empty name.
  delete Open;
  EXPECT_EQ(Manager->ItemByName("btnOpen"), Twin);
  Twin->SetName("");
  EXPECT_EQ(Manager->ItemByName("btnOpen"), nullptr);
  EXPECT_EQ(Manager->ItemByName(""), Twin);
  // An item that joins another manager is found there only.
  Twin->SetName("btnTwin");
  TForm* Form2 = MakeForm("Form2");
  TcbBarManager* Manager2 = MakeManager(Form2);
  Twin->SetBarManager(Manager2);
  EXPECT_EQ(Manager->ItemByName("btnTwin"), nullptr);
  EXPECT_EQ(Manager2->ItemByName("btnTwin"), Twin);
  EXPECT_EQ(Manager->IndexOfItem(Twin), -1);
  EXPECT_EQ(Manager2->IndexOfItem(Twin), 0);
  Manager2->DestroyItems();
  EXPECT_EQ(Manager2->ItemByName("btnTwin"), nullptr);
  EXPECT_EQ(Other->GetComponentCount(), 0);
}

// --- Categories -------------------------------------------------------------------

class CategoriesTest : public TToolbarsTest {
 protected:
  void SetUp() override {
    TToolbarsTest::SetUp();
    FForm = MakeForm();
    FManager = MakeManager(FForm);
    FManager->GetCategories()->Add("File");
    FManager->GetCategories()->Add("Edit");
    for (Integer Category : {0, 1, 1, 2}) {
      auto* Item = new TcbBarButton(FForm);
      Item->SetCategory(Category);
      FItems.push_back(Item);
    }
  }
  std::vector<Integer> Categories() const {
    std::vector<Integer> Out;
    for (Integer i = 0; i < FManager->GetItemCount(); ++i) Out.push_back(FManager->GetItem(i)->GetCategory());
    return Out;
  }
  std::string Names() const {
    std::string Out;
    for (Integer i = 0; i < FManager->GetCategories()->GetCount(); ++i) {
      if (i > 0) Out += ',';
      Out += FManager->GetCategories()->Get(i);
    }
    return Out;
  }

  TForm* FForm = nullptr;
  TcbBarManager* FManager = nullptr;
  std::vector<TcbBarItem*> FItems;
};

TEST_F(CategoriesTest, ListChangesRenumberTheItems) {
  const struct {
    const char* What;
    std::function<void(TStrings*)> Change;
    std::string Names;
    std::vector<Integer> Categories;
  } Cases[] = {
      {"delete 1", [](TStrings* C) { C->Delete(1); }, "Default,Edit", {0, 1}},
      {"insert at 0", [](TStrings* C) { C->Insert(0, "New"); }, "New,Default,File,Edit", {1, 2, 2, 3}},
      {"insert at end", [](TStrings* C) { C->Insert(3, "New"); }, "Default,File,Edit,New", {0, 1, 1, 2}},
      {"move 0 to 2", [](TStrings* C) { C->Move(0, 2); }, "File,Edit,Default", {2, 0, 0, 1}},
      {"move 2 to 0", [](TStrings* C) { C->Move(2, 0); }, "Edit,Default,File", {1, 2, 2, 0}},
      {"exchange 0 and 2", [](TStrings* C) { C->Exchange(0, 2); }, "Edit,File,Default", {2, 1, 1, 0}},
      {"out of range", [](TStrings* C) { C->Exchange(0, 7); }, "Default,File,Edit", {0, 1, 1, 2}},
  };
  for (const auto& c : Cases) {
    TearDown();
    SetUp();
    c.Change(FManager->GetCategories());
    EXPECT_EQ(Names(), c.Names) << c.What;
    EXPECT_EQ(Categories(), c.Categories) << c.What;
  }
}

TEST_F(CategoriesTest, DeletingTheLastCategoryLeavesDefault) {
  TStrings* List = FManager->GetCategories();
  List->Delete(2);
  List->Delete(1);
  EXPECT_EQ(FManager->GetItemCount(), 1);
  List->Delete(0);
  EXPECT_EQ(Names(), "Default");
  EXPECT_EQ(FManager->GetItemCount(), 0);
}

TEST_F(CategoriesTest, SettingsTravelWithTheirCategory) {
  FManager->SetCategoryVisible(1, false);
  FManager->SetCategoryItemsVisible(2, ivInCustomizing);
  FManager->GetCategories()->Move(1, 2);
  EXPECT_TRUE(FManager->CategoryVisible(1));
  EXPECT_FALSE(FManager->CategoryVisible(2));
  EXPECT_EQ(FManager->CategoryItemsVisible(1), ivInCustomizing);
  FManager->GetCategories()->Exchange(0, 1);
  EXPECT_EQ(FManager->CategoryItemsVisible(0), ivInCustomizing);
  // Outside the list: fixed answers, and changes are ignored.
  EXPECT_EQ(FManager->CategoryItemsVisible(3), ivNever);
  EXPECT_FALSE(FManager->CategoryVisible(-1));
  FManager->SetCategoryVisible(9, false);
  FManager->SetCategoryItemsVisible(-1, ivNever);
  EXPECT_EQ(FManager->VisibleCategoryIndex(1), 1);
  EXPECT_EQ(FManager->VisibleCategoryIndex(2), -1);
}

TEST_F(CategoriesTest, ItemsVisibleChangesOnlyItemsThatShowedTheOldValue) {
  FItems[2]->SetVisible(ivInCustomizing);
  FManager->SetCategoryItemsVisible(1, ivNever);
  EXPECT_EQ(FItems[1]->GetVisible(), ivNever);
  EXPECT_EQ(FItems[2]->GetVisible(), ivInCustomizing);
  EXPECT_EQ(FItems[0]->GetVisible(), ivAlways);
  FManager->SetCategoryItemsVisible(1, ivAlways);
  EXPECT_EQ(FItems[1]->GetVisible(), ivAlways);
  EXPECT_EQ(FItems[2]->GetVisible(), ivInCustomizing);
  EXPECT_FALSE(FManager->GetLockUpdate());
}

TEST_F(CategoriesTest, HiddenCategoryEmptiesABarThatShowsAgain) {
  FManager->SetAutoHideEmptyBars(true);
  TcbBar* Bar = FManager->GetBars()->Add();
  Bar->SetVisible(true);
  Bar->GetItemLinks()->Add()->SetItem(FItems[1]);
  Bar->GetItemLinks()->Add()->SetItem(FItems[2]);
  FManager->SetCategoryItemsVisible(1, ivNever);
  EXPECT_FALSE(Bar->GetVisible());
  EXPECT_TRUE(Bar->GetHiddenBecauseEmpty());
  FManager->SetCategoryItemsVisible(1, ivAlways);
  EXPECT_TRUE(Bar->GetVisible());
  EXPECT_FALSE(Bar->GetHiddenBecauseEmpty());
}

// --- Groups --------------------------------------------------------------------------

TEST_F(CategoriesTest, GroupsRefuseRecursionAndSwitchNestedItems) {
  TcbBarGroup* Outer = FManager->CreateGroup();
  TcbBarGroup* Inner = FManager->CreateGroup();
  Outer->Add(FItems[0]);
  Outer->Add(Inner);
  Inner->Add(FItems[1]);
  Inner->Add(FItems[1]);     // already a member
  Inner->Add(FManager);      // neither an item nor a group
  Inner->Add(nullptr);
  EXPECT_EQ(Inner->GetCount(), 1);
  EXPECT_EQ(ErrorOf([&] { Outer->Add(Outer); }), LoadStr(kStrRecursiveGroups));
  EXPECT_EQ(ErrorOf([&] { Inner->Add(Outer); }), LoadStr(kStrRecursiveGroups));
  EXPECT_EQ(Outer->GetCount(), 2);
  EXPECT_EQ(Inner->GetCount(), 1);

  Outer->SetEnabled(false);
  EXPECT_FALSE(FItems[0]->GetEnabled());
  EXPECT_FALSE(FItems[1]->GetEnabled());
  EXPECT_TRUE(FItems[2]->GetEnabled());
  Outer->SetVisible(ivNever);
  EXPECT_EQ(FItems[1]->GetVisible(), ivNever);
  EXPECT_FALSE(FManager->GetLockUpdate());

  // A freed member leaves its groups.
  delete FItems[1];
  EXPECT_EQ(Inner->GetCount(), 0);
  delete Inner;
  EXPECT_EQ(Outer->GetCount(), 1);
  EXPECT_EQ(FManager->GetGroupCount(), 1);
}

// --- The form description ---------------------------------------------------------

// Builds the editor-like manager: six categories, a few items, a group.
void BuildEditorManager(TForm* Form) {
  auto* Manager = new TcbBarManager(Form);
  Manager->SetName("cbBarManager1");
  Manager->SetCanCustomize(false);
  TStrings* Categories = Manager->GetCategories();
  for (const char* Name : {"File", "Edit", "View", "Tools", "Help"}) Categories->Add(Name);
  const struct {
    const char* Name;
    Integer Category;
  } Items[] = {{"btnNew", 1}, {"btnOpen", 1}, {"btnCopy", 2}, {"btnAbout", 5}};
  TcbBarGroup* Group = Manager->CreateGroup();
  Group->SetName("grpFile");
  for (const auto& I : Items) {
    auto* Item = new TcbBarButton(Form);
    Item->SetName(I.Name);
    Item->SetCategory(I.Category);
    if (I.Category == 1) Group->Add(Item);
  }
  Manager->SetCategoryItemsVisible(2, ivInCustomizing);
  Manager->SetCategoryVisible(4, false);
}

TForm* ReadForm(const std::string& Text) {
  TMemoryStream Stream;
  Stream.WriteBuffer(Text.data(), Integer(Text.size()));
  Stream.SetPosition(0);
  auto* Form = new TForm(nullptr);
  ReadComponentFromStream(&Stream, Form);
  return Form;
}

TEST_F(ManagerTest, DescriptionKeepsCategoriesItemsAndGroups) {
  std::unique_ptr<TForm> Original(new TForm(nullptr));
  Original->SetName("frmMain");
  BuildEditorManager(Original.get());
  const std::string Text = ztest::DescriptionText(Original.get());
  Original.reset();

  std::unique_ptr<TForm> Read(ReadForm(Text));
  TcbBarManager* Manager = GetBarManagerByForm(Read.get());
  ASSERT_NE(Manager, nullptr);
  EXPECT_EQ(Manager->GetCategories()->GetText(), "Default\r\nFile\r\nEdit\r\nView\r\nTools\r\nHelp\r\n");
  EXPECT_FALSE(Manager->GetCanCustomize());
  for (Integer i = 0; i < 6; ++i) {
    EXPECT_EQ(Manager->CategoryItemsVisible(i), i == 2 ? ivInCustomizing : ivAlways) << i;
    EXPECT_EQ(Manager->CategoryVisible(i), i != 4) << i;
  }
  ASSERT_EQ(Manager->GetItemCount(), 4);
  EXPECT_EQ(Manager->ItemByName("btnCopy")->GetCategory(), 2);
  EXPECT_EQ(Manager->ItemByName("btnAbout")->GetCategory(), 5);
  // The category's ItemsVisible applied to its items once loaded.
  EXPECT_EQ(Manager->ItemByName("btnCopy")->GetVisible(), ivInCustomizing);
  EXPECT_EQ(Manager->ItemByName("btnNew")->GetVisible(), ivAlways);
  ASSERT_EQ(Manager->GetGroupCount(), 1);
  TcbBarGroup* Group = Manager->GetGroup(0);
  ASSERT_EQ(Group->GetCount(), 2);
  EXPECT_EQ(Group->GetItem(0), Manager->ItemByName("btnNew"));
  EXPECT_EQ(Group->GetItem(1), Manager->ItemByName("btnOpen"));
  EXPECT_EQ(Manager->GetReadStateCount(), 1);

  // Written again, the description is the same.
  EXPECT_EQ(ztest::DescriptionText(Read.get()), Text);
}

// Replaces the values of a list property "Name = (...)" in a description.
std::string WithList(std::string Text, const std::string& Name, const std::string& Values) {
  const size_t Start = Text.find(Name + " = (");
  const size_t End = Text.find(')', Start);
  return Text.replace(Start, End + 1 - Start, Name + " = (" + Values + ")");
}

TEST_F(ManagerTest, DescriptionListsOfOtherLengthsStayInStep) {
  std::unique_ptr<TForm> Original(new TForm(nullptr));
  Original->SetName("frmMain");
  BuildEditorManager(Original.get());
  std::string Text = ztest::DescriptionText(Original.get());
  Original.reset();
  const struct {
    const char* ItemsVisibles;
    const char* Visibles;
    std::vector<TcbBarItemVisible> Items;
    std::vector<bool> Shown;
  } Cases[] = {
      // One value short: the last category keeps its defaults.
      {"2 2 1 2 2", "True True True True False",
       {ivAlways, ivAlways, ivInCustomizing, ivAlways, ivAlways, ivAlways},
       {true, true, true, true, false, true}},
      // One value long, and an ordinal outside 0..2: dropped.
      {"2 2 0 7 2 2 1", "True False True True True True True",
       {ivAlways, ivAlways, ivNever, ivAlways, ivAlways, ivAlways},
       {true, false, true, true, true, true}},
  };
  for (const auto& c : Cases) {
    std::string Changed = WithList(Text, "Categories.ItemsVisibles", c.ItemsVisibles);
    Changed = WithList(Changed, "Categories.Visibles", c.Visibles);
    std::unique_ptr<TForm> Read(ReadForm(Changed));
    TcbBarManager* Manager = GetBarManagerByForm(Read.get());
    ASSERT_NE(Manager, nullptr);
    for (Integer i = 0; i < 6; ++i) {
      EXPECT_EQ(Manager->CategoryItemsVisible(i), c.Items[size_t(i)]) << c.ItemsVisibles << " " << i;
      EXPECT_EQ(Manager->CategoryVisible(i), c.Shown[size_t(i)]) << c.Visibles << " " << i;
    }
    // What follows the lists is still read in place.
    EXPECT_EQ(Manager->ItemByName("btnAbout")->GetCategory(), 5);
  }
}

TEST_F(ManagerTest, DescriptionSkipsMissingMembersAndLaysOutItsDocksOnceLoaded) {
  std::unique_ptr<TForm> Original(new TForm(nullptr));
  Original->SetName("frmMain");
  BuildEditorManager(Original.get());
  std::string Text = ztest::DescriptionText(Original.get());
  Original.reset();
  Text = WithList(Text, "Items", "'btnNew' 'btnGone' 'btnOpen'");
  // Stored dock sizes, short or long lists alike, give way to the rows
  // once the manager is loaded: docks without bars close.
  for (const char* Heights : {"6 7 49", "1 2 3 4 5 6"}) {
    std::unique_ptr<TForm> Read(ReadForm(WithList(Text, "DockControlHeights", Heights)));
    TcbBarManager* Manager = GetBarManagerByForm(Read.get());
    ASSERT_NE(Manager, nullptr);
    TcbBarGroup* Group = Manager->GetGroup(0);
    ASSERT_EQ(Group->GetCount(), 2);
    EXPECT_EQ(Group->GetItem(1), Manager->ItemByName("btnOpen"));
    TcbBars* Bars = Manager->GetBars();
    EXPECT_EQ(Bars->GetDockControl(dsLeft)->GetWidth(), 0) << Heights;
    EXPECT_EQ(Bars->GetDockControl(dsRight)->GetWidth(), 0) << Heights;
    EXPECT_EQ(Bars->GetDockControl(dsTop)->GetHeight(), 0) << Heights;
    EXPECT_EQ(Bars->GetDockControl(dsBottom)->GetHeight(), 0) << Heights;
  }
}

// A manager's handler that frees the manager, or the form it is on, from a
// bar, an item or a link going (their destructors fire OnBarDelete,
// OnDestroy and OnItemLinkDelete) or from the toolbars popup a right click
// builds: whatever goes is freed
// once and not touched again (the sanitizer build proves it), and a form
// that stays works on.
//
// A form read from a description binds its manager's handlers to its
// published methods, which run what the test sets.
class THandlersForm : public TForm {
  PLAT_DECLARE_CLASS(THandlersForm, TForm)
  using TForm::TForm;
  void ItemLinkChange(TcbBarManager* Sender, TcbBarItemLink* Link) {
    if (OnLink) OnLink(Sender, Link);
  }
  void BarVisibleChange(TcbBarManager* Sender, TcbBar* Bar) {
    if (OnBar) OnBar(Sender, Bar);
  }
  static inline std::function<void(TcbBarManager*, TcbBarItemLink*)> OnLink;
  static inline std::function<void(TcbBarManager*, TcbBar*)> OnBar;
};
PLAT_IMPLEMENT_CLASS(THandlersForm, TForm, &NewComponent<THandlersForm>)

class ManagerHandlerTest : public TMenuFixture {
 protected:
  void SetUp() override {
    TMenuFixture::SetUp();
    RegisterClass(THandlersForm::StaticClass());
    RegisterMethods(
        THandlersForm::StaticClass(),
        {PublishedMethod<TcbBarItemLinkEvent>("ItemLinkChange", &THandlersForm::ItemLinkChange),
         PublishedMethod<TcbBarVisibleChangeEvent>("BarVisibleChange",
                                                   &THandlersForm::BarVisibleChange)});
  }
  void TearDown() override {
    THandlersForm::OnLink = nullptr;
    THandlersForm::OnBar = nullptr;
    UnRegisterPublished(THandlersForm::StaticClass());
    UnRegisterClass(THandlersForm::StaticClass());
    TMenuFixture::TearDown();
  }
};

TEST_F(ManagerHandlerTest, AHandlerThatFreesTheManagerOrItsFormIsTheLastThingDoneWithThem) {
  enum TVictim { vManager, vForm };
  enum THandler { hBarDelete, hDestroy, hItemLinkDelete, hShowToolbarsPopup };
  enum TWay { wDeleteBar, wDeleteItem, wDeleteLink, wRightClickBar, wRightClickDock };
  const struct {
    const char* Name;
    THandler Handler;
    TVictim Victim;
    TWay Way;
  } Cases[] = {
      {"OnBarDelete, a bar freed, frees the manager", hBarDelete, vManager, wDeleteBar},
      {"OnBarDelete, a bar freed, frees the form", hBarDelete, vForm, wDeleteBar},
      {"OnDestroy, a command freed, frees the manager", hDestroy, vManager, wDeleteItem},
      {"OnDestroy, a command freed, frees the form", hDestroy, vForm, wDeleteItem},
      {"OnItemLinkDelete, a link freed, frees the manager", hItemLinkDelete, vManager, wDeleteLink},
      {"OnItemLinkDelete, a link freed, frees the form", hItemLinkDelete, vForm, wDeleteLink},
      {"OnShowToolbarsPopup, a right click on a bar, frees the manager", hShowToolbarsPopup, vManager,
       wRightClickBar},
      {"OnShowToolbarsPopup, a right click on a bar, frees the form", hShowToolbarsPopup, vForm, wRightClickBar},
      {"OnShowToolbarsPopup, a right click on a dock site, frees the form", hShowToolbarsPopup, vForm,
       wRightClickDock},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    if (FForm == nullptr) {
      FForm = MakeForm();
      FForm->SetBounds(50, 40, 400, 300);
      FForm->Show();
    }
    if (FManager == nullptr) FManager = MakeManager(FForm);
    TcbBar* One = Docked("One", dsTop, 0, {"A", "B"});
    Docked("Two", dsTop, 1, {"C"});
    TcbBarItem* Command = One->GetItemLinks()->GetItem(0)->GetItem();
    bool Freed = false;
    auto Free = [&] {
      if (Freed) return;
      Freed = true;
      if (c.Victim == vManager) {
        delete FManager;
      } else {
        ForgetForm(FForm);
        delete FForm;
        FForm = nullptr;
      }
      FManager = nullptr;
    };
    switch (c.Handler) {
      case hBarDelete:
        FManager->OnBarDelete = [&](TcbBarManager*, TcbBar*) { Free(); };
        break;
      case hDestroy:
        Command->OnDestroy = [&](TObject*) { Free(); };
        break;
      case hItemLinkDelete:
        FManager->OnItemLinkDelete = [&](TcbBarManager*, TcbBarItemLink*) { Free(); };
        break;
      case hShowToolbarsPopup:
        FManager->OnShowToolbarsPopup = [&](TcbBarManager*, TcbBarItemLinks*) { Free(); };
        break;
    }
    auto RightClick = [](TPoint At) {
      headless::InjectMouseMove(At.X, At.Y);
      headless::InjectButton(1, true);
      headless::InjectButton(1, false);
    };
    switch (c.Way) {
      case wDeleteBar:
        delete One;
        break;
      case wDeleteItem:
        delete Command;
        break;
      case wDeleteLink:
        delete One->GetItemLinks()->GetItem(0);
        break;
      case wRightClickBar: {
        const TRect R = One->GetItemLinks()->GetItem(1)->GetItemRect();
        RightClick(One->GetControl()->ClientToScreen(TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}));
        break;
      }
      case wRightClickDock: {
        TcbDockControl* Top = FManager->GetBars()->GetDockControl(dsTop);
        RightClick(Top->ClientToScreen(TPoint{Top->GetClientWidth() - 2, Top->GetClientHeight() - 2}));
        break;
      }
    }
    TUITest::RunUntilIdle();
    EXPECT_TRUE(Freed);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(ActiveBarControl(), nullptr);
    EXPECT_TRUE(LiveBarControls().empty());
    if (FForm != nullptr) {
      // The form goes on, and takes a manager again.
      EXPECT_EQ(GetBarManagerByForm(FForm), nullptr);
      FManager = MakeManager(FForm);
      Docked("Again", dsTop, 0, {"D"});
      EXPECT_EQ(FManager->GetBars()->GetCount(), 1);
      delete FManager;
      FManager = nullptr;
    }
    if (HasFailure()) break;
  }
}

// A copy of a link fires OnItemLinkChange for each part it changes (its
// command, what it overrides, its separator, whether it shows); a handler
// that frees, at any of them, the link made, the link copied, the bar of
// either, the manager or its form is the last thing done with what went
// (the sanitizer build proves it), on every road a copy takes: one link
// assigned another, a bar's links assigned another bar's, and a command
// dragged with Ctrl onto another bar while customising.
TEST_F(ManagerHandlerTest, AnOnItemLinkChangeThatFreesDuringACopyIsTheLastThingDoneWithIt) {
  enum TRoad { rLink, rLinks, rCopyDrag };
  enum TVictim { vMade, vSource, vMadeBar, vSourceBar, vManager, vForm };
  const char* Roads[] = {"a link assigned", "a bar's links assigned", "a copy dragged"};
  const char* Victims[] = {"the link made", "the link copied", "the bar of the link made",
                           "the bar of the link copied", "the manager", "the form"};
  for (const TRoad Road : {rLink, rLinks, rCopyDrag})
    for (const TVictim Victim : {vMade, vSource, vMadeBar, vSourceBar, vManager, vForm})
      // Each change the road fires in turn, up to six.
      for (int Nth = 1; Nth <= 6; ++Nth) {
        SCOPED_TRACE(std::string(Roads[Road]) + ", change " + std::to_string(Nth) + " frees " + Victims[Victim]);
        if (FForm == nullptr) {
          FForm = MakeForm();
          FForm->SetBounds(50, 40, 400, 300);
          FForm->Show();
        }
        if (FManager == nullptr) FManager = MakeManager(FForm);
        TcbBar* One = Docked("One", dsTop, 0, {"A", "B"});
        TcbBar* Two = Docked("Two", dsTop, 1, {"C", "D"});
        // The copied link overrides its caption and starts a group.
        TcbBarItemLink* Source = Two->GetItemLinks()->GetItem(1);
        Source->SetUserCaption("Mine");
        Source->SetBeginGroup(true);
        TcbBarItemLink* Made = nullptr;
        if (Road == rLink) {
          Made = One->GetItemLinks()->Add();
          Made->SetVisible(false);
        }
        if (Road == rCopyDrag) {
          FManager->SetCanCustomize(true);
          Two->SetAllowCustomizing(true);
          One->SetAllowCustomizing(true);
          FManager->SetCustomizing(true);
          TUITest::RunUntilIdle();
        }
        int Changes = 0;
        bool Freed = false;
        FManager->OnItemLinkChange = [&](TcbBarManager*, TcbBarItemLink* Link) {
          if (Freed || ++Changes < Nth) return;
          Freed = true;
          switch (Victim) {
            case vMade:
              delete Link;
              break;
            case vSource:
              delete Source;
              break;
            case vMadeBar:
              delete One;
              break;
            case vSourceBar:
              delete Two;
              break;
            case vManager:
              delete FManager;
              FManager = nullptr;
              break;
            case vForm:
              ForgetForm(FForm);
              delete FForm;
              FForm = nullptr;
              FManager = nullptr;
              break;
          }
        };
        switch (Road) {
          case rLink:
            Made->Assign(Source);
            break;
          case rLinks:
            One->GetItemLinks()->Assign(Two->GetItemLinks());
            break;
          case rCopyDrag: {
            const TRect From = Source->GetItemRect();
            const TPoint At = Two->GetControl()->ClientToScreen(
                TPoint{(From.Left + From.Right) / 2, (From.Top + From.Bottom) / 2});
            const TRect To = One->GetItemLinks()->GetItem(0)->GetItemRect();
            const TPoint Drop = One->GetControl()->ClientToScreen(TPoint{To.Right - 2, (To.Top + To.Bottom) / 2});
            headless::InjectKey(VK_CONTROL, true);
            TDragScript Script({MoveTo(TPoint{At.X + 10, At.Y + 10}), MoveTo(Drop), [] {
                                  headless::InjectButton(0, false);
                                  return DWORD(0);
                                }});
            PressAndRun(At, Script);
            headless::InjectKey(VK_CONTROL, false);
            break;
          }
        }
        TUITest::RunUntilIdle();
        // Every road changes the command, the overrides and the separator.
        if (!Freed) {
          EXPECT_GT(Nth, 3);
        }
        EXPECT_EQ(GetCapture(), nullptr);
        if (FManager != nullptr) {
          FManager->OnItemLinkChange = nullptr;
          if (Road == rCopyDrag) FManager->SetCustomizing(false);
          delete FManager;
          FManager = nullptr;
        }
        EXPECT_TRUE(LiveBarControls().empty());
        if (HasFailure()) return;
        if (!Freed) break;
      }
}

// A form with a manager whose bar One shows A, B (hidden) and E and whose
// bar Two shows C: the manager's Loaded shows the bars and hides B.
const char* const kLinksFormText = R"(object frmLoaded: THandlersForm
  object cbBarManager1: TcbBarManager
    Bars = <
      item
        Caption = 'One'
        DockingStyle = dsTop
        ItemLinks = <
          item
            Item = btnA
          end
          item
            Item = btnB
            Visible = False
          end
          item
            Item = btnE
          end>
        OneOnRow = True
        Visible = True
      end
      item
        Caption = 'Two'
        DockingStyle = dsTop
        ItemLinks = <
          item
            Item = btnC
          end>
        OneOnRow = True
        Row = 1
        Visible = True
      end>
    OnItemLinkChange = ItemLinkChange
    object btnA: TcbBarButton
      Caption = 'A'
    end
    object btnB: TcbBarButton
      Caption = 'B'
    end
    object btnC: TcbBarButton
      Caption = 'C'
    end
    object btnE: TcbBarButton
      Caption = 'E'
    end
  end
end
)";

// A form with a manager of two bars and nothing else: the manager is the
// last component its Loaded runs for.
const char* const kBarsFormText = R"(object frmLoaded: THandlersForm
  object cbBarManager1: TcbBarManager
    Bars = <
      item
        Caption = 'One'
        DockingStyle = dsTop
        OneOnRow = True
        Visible = True
      end
      item
        Caption = 'Two'
        DockingStyle = dsTop
        OneOnRow = True
        Row = 1
        Visible = True
      end>
    OnBarVisibleChange = BarVisibleChange
  end
end
)";

// A handler that a collection's clear or copy, or any other walk over its
// items, runs and that frees the collection's owner, the manager or its
// form (or the source's owner, as a bar is copied from another form's
// manager) ends the walk there: nothing freed is touched again (the
// sanitizer build proves it), and a form that stays works on. The
// collections of the framework whose items' going or changing runs a
// user's handler (a bar's links, a sub-menu's, a popup menu's and the
// manager's bars) on each road that walks them: cleared, assigned, loaded
// from a stored layout, set up by the manager's Loaded as a description is
// read, and a bar's links as a dragged link goes and hands its separator
// on. The handler frees at the Nth event of the collections of the kind
// tested.
TEST_F(ManagerHandlerTest, AHandlerThatFreesACollectionsOwnerEndsItsClearOrCopy) {
  enum TKind { kBarLinks, kSubMenuLinks, kPopupLinks, kBars };
  enum THandler {
    hItemLinkDelete,
    hLinksChange,
    hSourceLinkFirst,
    hItemLinkChange,
    hBarDelete,
    hBarVisibleChange,
    hBarDockingStyleChange
  };
  enum TWay { wClear, wAssign, wLoadLayout, wLoaded, wDeleteDragged };
  enum TVictim { vOwner, vSourceOwner, vManager, vForm };
  const char* Kinds[] = {"a bar's links", "a sub-menu's links", "a popup menu's links", "the bars"};
  const char* Handlers[] = {"OnItemLinkDelete",
                            "the links' OnChange",
                            "OnItemLinkDelete, freeing a source link first,",
                            "OnItemLinkChange",
                            "OnBarDelete",
                            "OnBarVisibleChange",
                            "OnBarDockingStyleChange"};
  const char* Ways[] = {"cleared", "assigned", "loaded from a stored layout",
                        "loaded from a description", "losing a dragged link"};
  const char* Victims[] = {"the owner", "the source's owner", "the manager", "the form"};
  // The handlers a road fires for a kind of collection.
  const auto Fires = [](TKind Kind, THandler Handler, TWay Way) {
    const bool OfLinks = Kind != kBars;
    switch (Way) {
      case wClear:
        return OfLinks ? Handler == hItemLinkDelete || Handler == hLinksChange
                       : Handler == hBarDelete;
      case wAssign:
        return OfLinks ? Handler == hItemLinkDelete || Handler == hLinksChange ||
                             Handler == hSourceLinkFirst
                       : Handler == hBarDelete || Handler == hItemLinkChange ||
                             Handler == hBarDockingStyleChange;
      case wLoadLayout:
        if (Kind == kBars) return Handler == hBarVisibleChange || Handler == hBarDockingStyleChange;
        return Kind != kPopupLinks && (Handler == hItemLinkDelete || Handler == hItemLinkChange);
      case wLoaded:
        if (Kind == kBars) return Handler == hBarVisibleChange;
        return Kind == kBarLinks && Handler == hItemLinkChange;
      case wDeleteDragged:
        return Kind == kBarLinks && Handler == hItemLinkChange;
    }
    return false;
  };
  const auto Frees = [](TKind Kind, THandler Handler, TWay Way, TVictim Victim) {
    switch (Victim) {
      case vOwner:
        return Kind != kBars;  // the manager owns the bars
      case vSourceOwner:
        return Kind == kBars && Way == wAssign && Handler != hBarDelete;
      case vManager:
      case vForm:
        // A dragged link going already ends when its handler frees them.
        // The reader goes on to the commands after the manager's Loaded
        // (the manager frees its commands): only on a form of bars alone
        // is the manager the last component loaded.
        return Way != wDeleteDragged && (Way != wLoaded || Kind == kBars);
    }
    return false;
  };
  ztest::TTempFolder Dir;
  const std::string Ini = Dir / "bars.ini";
  for (const TKind Kind : {kBarLinks, kSubMenuLinks, kPopupLinks, kBars})
    for (const THandler Handler : {hItemLinkDelete, hLinksChange, hSourceLinkFirst, hItemLinkChange,
                                   hBarDelete, hBarVisibleChange, hBarDockingStyleChange})
      for (const TWay Way : {wClear, wAssign, wLoadLayout, wLoaded, wDeleteDragged})
        for (const TVictim Victim : {vOwner, vSourceOwner, vManager, vForm})
          // At the first events, and on a bar's stored layout at its
          // links' showing or hiding too, after their commands are set.
          for (int Nth = 1;
               Nth <=
               (Way == wLoadLayout && Kind == kBarLinks && Handler == hItemLinkChange ? 4 : 2);
               ++Nth) {
            if (!Fires(Kind, Handler, Way) || !Frees(Kind, Handler, Way, Victim)) break;
            SCOPED_TRACE(std::string(Kinds[Kind]) + " " + Ways[Way] + ", " + Handlers[Handler] + " " +
                         std::to_string(Nth) + " frees " + Victims[Victim]);
            TcbBarItemLinks* Links = nullptr;
            TcbBarItemLinks* Source = nullptr;
            TForm* OtherForm = nullptr;
            TcbBarManager* OtherManager = nullptr;
            int Fired = 0;
            bool Freed = false, Freeing = false;
            // At the Nth event of the collections of the kind tested: Owner
            // owns the collection the event came from.
            auto OnEvent = [&](TObject* Owner, TcbBarManager* Manager) {
              // A source link freed here goes through the handler too.
              if (Freed || Freeing || ++Fired < Nth) return;
              Freeing = true;
              if (Handler == hSourceLinkFirst) delete Source->GetItem(0);
              Freed = true;
              switch (Victim) {
                case vOwner:
                  delete Owner;
                  break;
                case vSourceOwner:
                  delete OtherManager;
                  break;
                case vManager:
                  delete Manager;
                  FManager = nullptr;
                  break;
                case vForm:
                  ForgetForm(FForm);
                  delete FForm;
                  FForm = nullptr;
                  FManager = nullptr;
                  break;
              }
            };
            const auto OfKind = [&](TcbBarItemLinks* Of) {
              TObject* Owner = Of != nullptr ? Of->GetOwnerObject() : nullptr;
              switch (Kind) {
                case kBarLinks:
                  return dynamic_cast<TcbBar*>(Owner) != nullptr;
                case kSubMenuLinks:
                  return dynamic_cast<TCustomcbBarSubItem*>(Owner) != nullptr;
                case kPopupLinks:
                  return dynamic_cast<TcbBarPopupMenu*>(Owner) != nullptr;
                case kBars:
                  return true;
              }
              return false;
            };
            const auto OnLink = [&](TcbBarManager* Manager, TcbBarItemLink* Link) {
              if (OfKind(Link->GetLinks())) OnEvent(Link->GetLinks()->GetOwnerObject(), Manager);
            };
            const auto OnBar = [&](TcbBarManager* Manager, TcbBar*) { OnEvent(nullptr, Manager); };
            if (Way == wLoaded) {
              // The fixture's form gives way to one read from a description.
              if (FForm != nullptr) {
                ForgetForm(FForm);
                delete FForm;
              }
              FManager = nullptr;
              auto* Read = new THandlersForm(nullptr);
              AdoptForm(Read);
              FForm = Read;
              if (Handler == hItemLinkChange) THandlersForm::OnLink = OnLink;
              if (Handler == hBarVisibleChange) THandlersForm::OnBar = OnBar;
              const char* Text = Kind == kBars ? kBarsFormText : kLinksFormText;
              TMemoryStream Stream;
              Stream.WriteBuffer(Text, Integer(std::strlen(Text)));
              Stream.SetPosition(0);
              ReadComponentFromStream(&Stream, Read);
              if (FForm != nullptr) FManager = GetBarManagerByForm(FForm);
            } else {
              if (FForm == nullptr) {
                FForm = MakeForm();
                FForm->SetBounds(50, 40, 400, 300);
                FForm->Show();
              }
              if (FManager == nullptr) FManager = MakeManager(FForm);
              TcbBar* One = Docked("One", dsTop, 0, {"A", "B", "E"});
              TcbBar* Two = Docked("Two", dsTop, 1, {"C", "D"});
              Links = One->GetItemLinks();
              Source = Two->GetItemLinks();
              if (Kind == kSubMenuLinks) {
                Links = MakeSubItem("Sub", {"A", "B", "E"})->GetItemLinks();
                Source = MakeSubItem("Other", {"C", "D"})->GetItemLinks();
              } else if (Kind == kPopupLinks) {
                auto* Popup = new TcbBarPopupMenu(FForm);
                auto* Other = new TcbBarPopupMenu(FForm);
                for (const char* Command : {"A", "B", "E"})
                  AddCommand(Popup->GetItemLinks(), Command);
                for (const char* Command : {"C", "D"}) AddCommand(Other->GetItemLinks(), Command);
                Links = Popup->GetItemLinks();
                Source = Other->GetItemLinks();
              } else if (Kind == kBars && Way == wAssign) {
                // A docked bar with a command: copied, it changes links and
                // docking.
                OtherForm = MakeForm("Form2");
                OtherManager = MakeManager(OtherForm);
                TcbBar* Other = OtherManager->GetBars()->Add();
                Other->SetCaption("Other");
                Other->SetDockingStyle(dsTop);
                Other->GetItemLinks()->Add()->SetItem(new TcbBarButton(OtherForm));
              }
              if (Way == wLoadLayout) {
                // A stored layout of named commands, with a hidden link.
                for (Integer i = 0; i < FManager->GetItemCount(); ++i)
                  if (FManager->GetItem(i)->GetName().empty())
                    FManager->GetItem(i)->SetName("item" + std::to_string(i));
                One->GetItemLinks()->GetItem(1)->SetVisible(false);
                FManager->SaveToIniFile(Ini);
              }
              TcbBarItemLink* Dragged = nullptr;
              if (Way == wDeleteDragged) {
                // The link after it starts a group: the dragged link going
                // first hands the separator on.
                Links->GetItem(1)->SetBeginGroup(true);
                Dragged = Links->GetItem(0);
                FManager->SetDraggingItemLink(Dragged);
              }
              switch (Handler) {
                case hItemLinkDelete:
                case hSourceLinkFirst:
                  FManager->OnItemLinkDelete = OnLink;
                  break;
                case hItemLinkChange:
                  FManager->OnItemLinkChange = OnLink;
                  break;
                case hLinksChange:
                  Links->OnChange = [&](TObject* Sender) {
                    OnEvent(static_cast<TcbBarItemLinks*>(Sender)->GetOwnerObject(), FManager);
                  };
                  break;
                case hBarDelete:
                  FManager->OnBarDelete = OnBar;
                  break;
                case hBarVisibleChange:
                  FManager->OnBarVisibleChange = OnBar;
                  break;
                case hBarDockingStyleChange:
                  FManager->OnBarDockingStyleChange = OnBar;
                  break;
              }
              TCollection* Walked =
                  Kind == kBars ? static_cast<TCollection*>(FManager->GetBars()) : Links;
              switch (Way) {
                case wClear:
                  Walked->Clear();
                  break;
                case wAssign:
                  Walked->Assign(Kind == kBars ? static_cast<TCollection*>(OtherManager->GetBars())
                                               : Source);
                  break;
                case wLoadLayout:
                  FManager->LoadFromIniFile(Ini);
                  break;
                case wLoaded:
                  break;
                case wDeleteDragged:
                  delete Dragged;
                  break;
              }
            }
            TUITest::RunUntilIdle();
            if (Nth == 1) {
              EXPECT_TRUE(Freed);
            }
            const bool Reached = Freed;
            Freed = true;  // nothing more is freed as the rest goes
            EXPECT_EQ(GetCapture(), nullptr);
            if (FForm != nullptr) {
              // The form goes on, and its manager (or a new one) with it.
              if (FManager == nullptr) FManager = MakeManager(FForm);
              TcbBar* Again = Docked("Again", dsTop, 2, {"F"});
              EXPECT_TRUE(FManager->GetBars()->Contains(Again));
              EXPECT_EQ(Again->GetItemLinks()->GetCount(), 1);
              ForgetForm(FForm);
              delete FForm;
              FForm = nullptr;
              FManager = nullptr;
            }
            if (OtherForm != nullptr) {
              ForgetForm(OtherForm);
              delete OtherForm;
            }
            THandlersForm::OnLink = nullptr;
            THandlersForm::OnBar = nullptr;
            EXPECT_TRUE(LiveBarControls().empty());
            if (HasFailure()) return;
            if (!Reached) break;
          }
}

}  // namespace
}  // namespace toolbars::testing
