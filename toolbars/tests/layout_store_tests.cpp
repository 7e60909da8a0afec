// The layout store: what a save writes to the settings store and the INI
// file, round trips through both, stored layouts as outside input, saves
// that fail part-way, the save on the form's end, and the temporary form of
// the manager as designed with the resets built on it.
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/msgbox.h"
#include "platform/forms/controls.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/registry.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/streams.h"
#include "platform/user/metrics.h"
#include "testing/file_replacements.h"
#include "testing/temp_folder.h"
#include "testing/ui/ui_test_kit.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_layout_store.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/dock_control.h"
#include "toolbars/tests/toolbar_layout_support.h"
#include "toolbars/tests/toolbars_test_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

const char kPath[] = "\\Software\\Zandrel Tests\\Bars";
const char kPrefix[] = "Form1.cbBarManager1.";

class LayoutStoreTest : public TToolbarLayoutFixture {
 protected:
  void SetUp() override {
    TToolbarLayoutFixture::SetUp();
    // The earlier value of the variable is kept so that TearDown can put it back, or remove the
    // variable if it had none.
    const char* Old = getenv("XDG_CONFIG_HOME");
    FHadOld = Old != nullptr;
    if (FHadOld) FOldConfig = Old;
    // The settings store's file then lies under the temporary folder; the tests read it as
    // "zandrel/HKEY_CURRENT_USER.settings" there. The last argument 1 overwrites any value already
    // set.
    setenv("XDG_CONFIG_HOME", FDir.Path().c_str(), 1);
    FOldOnException = Application->OnException;
    // Exceptions that reach the application are collected instead of shown. Most tests expect
    // FErrors to stay empty, and the failed-save test expects one message per failing save.
    Application->OnException = [this](TObject*, Exception* E) { FErrors.push_back(E->Message); };
    // Every INI save and load in these tests goes to this one file in the temporary folder.
    FIni = FDir / "bars.ini";
  }
  void TearDown() override {
    // The steps undo SetUp in reverse: the exception handler first, then the environment, then the
    // base fixture.
    Application->OnException = FOldOnException;
    if (FHadOld)
      setenv("XDG_CONFIG_HOME", FOldConfig.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    TToolbarLayoutFixture::TearDown();
  }

  // The button is owned by the form, and its name doubles as its caption. The name is what a save
  // stores as a link's ItemName and what a load looks the item up by.
  TcbBarButton* Button(const std::string& Name) {
    auto* b = new TcbBarButton(FForm);
    b->SetName(Name);
    b->SetCaption(Name);
    return b;
  }
  // Adds a new link to Links and points it at Item. The link is returned so a caller can set more
  // on it, as Build does with BeginGroup.
  static TcbBarItemLink* Link(TcbBarItemLinks* Links, TcbBarItem* Item) {
    TcbBarItemLink* l = Links->Add();
    l->SetItem(Item);
    return l;
  }

  // Two bars and a named sub-item: "Standard" (btnA, btnB, subFile) docked
  // at the top, "Extra" (btnC and an unnamed button) at the bottom;
  // subFile holds btnC and btnD.
  void Build(TcbBarManagerStyle Style = bmsEnhanced) {
    // The style is set before any bar exists. bmsEnhanced is the default here; only the
    // standard-style test passes bmsStandard.
    FManager->SetStyle(Style);
    FA = Button("btnA");
    FB = Button("btnB");
    FC = Button("btnC");
    FD = Button("btnD");
    FSub = new TcbBarSubItem(FForm);
    FSub->SetName("subFile");
    FSub->SetCaption("File");
    // btnC is linked both here and on "Extra", so one item can appear under two scopes of a saved
    // layout.
    Link(FSub->GetItemLinks(), FC);
    Link(FSub->GetItemLinks(), FD);
    TcbBar* Standard = FManager->GetBars()->Add();
    Standard->SetCaption("Standard");
    Link(Standard->GetItemLinks(), FA);
    // btnB starts a group, so a saved layout stores BeginGroup "1" for Standard's second link.
    Link(Standard->GetItemLinks(), FB)->SetBeginGroup(true);
    Link(Standard->GetItemLinks(), FSub);
    Standard->SetDockingStyle(dsTop);
    Standard->SetVisible(true);
    TcbBar* Extra = FManager->GetBars()->Add();
    Extra->SetCaption("Extra");
    Link(Extra->GetItemLinks(), FC);
    // This button has no name. The first test shows that its link is counted in Extra's
    // ItemLinkCount of 2, but gets no key of its own.
    Link(Extra->GetItemLinks(), new TcbBarButton(FForm));
    Extra->SetDockingStyle(dsBottom);
    Extra->SetVisible(true);
  }
  // Bars are taken by index, so after a bar is deleted the later bars move down by one.
  TcbBar* Bar(Integer i) const { return FManager->GetBars()->GetItem(i); }
  // Builds the rectangle covering all monitors from the system metrics. Its left and top can be
  // negative when a monitor lies left of or above the primary one.
  static TRect VirtualScreen() {
    const Integer X = GetSystemMetrics(SM_XVIRTUALSCREEN), Y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return TRect{X, Y, X + GetSystemMetrics(SM_CXVIRTUALSCREEN), Y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  }
  // A floating bar's window lies on the work area, and what the bar keeps
  // (and would save) is within reach of the screen: off it by no more than
  // a floating window can be wide.
  static void ExpectOnTheWorkArea(TcbBar* Bar) {
    // ASSERT_NE in a void helper only ends the helper, not the calling test.
    TcbBarControl* Window = Bar->GetControl();
    ASSERT_NE(Window, nullptr);
    TRect R;
    GetWindowRect(Window->GetWindowHandle(), &R);
    const TRect Work = Screen->GetWorkAreaRect();
    EXPECT_GE(R.Left, Work.Left);
    EXPECT_GE(R.Top, Work.Top);
    EXPECT_LE(R.Right, Work.Right);
    EXPECT_LE(R.Bottom, Work.Bottom);
    const TRect Virtual = VirtualScreen();
    // The stored corner may lie left of or above the virtual screen by at most 30000, the
    // allowance the checks treat as a floating window's largest width; to the right and below it
    // must stay within the virtual screen.
    EXPECT_GE(Bar->GetFloatLeft(), Virtual.Left - 30000);
    EXPECT_LE(Bar->GetFloatLeft(), Virtual.Right);
    EXPECT_GE(Bar->GetFloatTop(), Virtual.Top - 30000);
    EXPECT_LE(Bar->GetFloatTop(), Virtual.Bottom);
  }

  // The names of the sub-keys (or of the values) under a key of the store.
  static std::vector<std::string> NamesUnder(const std::string& Key,
                                             void (TRegistry::*List)(TStrings*)) {
    // Opening with false never creates the key, so a missing key yields an empty list rather than
    // a new key. Names come back in the order TRegistry lists them, and the tests compare that
    // order exactly.
    TRegistry Reg;
    std::vector<std::string> Out;
    if (!Reg.OpenKey(Key, false)) return Out;
    TStringList Names;
    (Reg.*List)(&Names);
    for (Integer i = 0; i < Names.GetCount(); ++i) Out.push_back(Names.Get(i));
    return Out;
  }
  static std::vector<std::string> KeyNames(const std::string& Key) {
    return NamesUnder(Key, &TRegistry::GetKeyNames);
  }
  static std::vector<std::string> ValueNames(const std::string& Key) {
    return NamesUnder(Key, &TRegistry::GetValueNames);
  }
  std::vector<std::string> Sections() const {
    // A fresh TMemIniFile rereads the file, so each call sees what the last save wrote to disk.
    TMemIniFile Ini(FIni);
    TStringList Names;
    Ini.ReadSections(&Names);
    std::vector<std::string> Out;
    for (Integer i = 0; i < Names.GetCount(); ++i) Out.push_back(Names.Get(i));
    return Out;
  }
  static std::vector<std::string> Items(TcbBarItemLinks* Links) {
    std::vector<std::string> Out;
    // A link whose item is gone shows as "?", so an emptied link still shows up in the comparison.
    for (Integer i = 0; i < Links->GetCount(); ++i)
      Out.push_back(Links->GetItem(i)->GetItem() != nullptr ? Links->GetItem(i)->GetItem()->GetName() : "?");
    return Out;
  }
  static std::vector<std::string> RecentItems(TcbBarItemLinks* Links) {
    std::vector<std::string> Out;
    // Names come in recent-list order, from the first recent place on. Every recent link is taken
    // to have an item.
    for (Integer i = 0; i < Links->RecentCount(); ++i) Out.push_back(Links->RecentItems(i)->GetItem()->GetName());
    return Out;
  }

  // The temporary folder holding both the INI file and, through XDG_CONFIG_HOME, the settings
  // store's file.
  ztest::TTempFolder FDir;
  std::string FIni;
  std::vector<std::string> FErrors;
  TcbBarButton* FA = nullptr;
  TcbBarButton* FB = nullptr;
  TcbBarButton* FC = nullptr;
  TcbBarButton* FD = nullptr;
  TcbBarSubItem* FSub = nullptr;

 private:
  bool FHadOld = false;
  std::string FOldConfig;
  TExceptionEvent FOldOnException;
};

// --- What a save writes ------------------------------------------------------------------

TEST_F(LayoutStoreTest, ASaveWritesOneKeyPerBarLinkAndNamedSubItemAndNothingStale) {
  Build();
  // The file behind the settings store, watched to count how many times a save replaces it.
  const std::string Store = FDir / "zandrel/HKEY_CURRENT_USER.settings";
  TRegistry().CreateKey("\\Software");  // the store's folder, to watch
  // Counts each replacement of the store's file from here on, so 1 after the first save means the
  // save changed the file only once.
  ztest::TFileReplacements Writes(Store);
  FManager->SaveToRegistry(kPath);
  EXPECT_EQ(Writes.Count(), 1);  // the whole layout in one change of the store
  const std::string P = kPath;
  // One key per bar, numbered from 0, and one "SubItem_" key per named sub-item. Items themselves
  // get no key.
  EXPECT_EQ(KeyNames(P), (std::vector<std::string>{"Bar0", "Bar1", "SubItem_subFile"}));
  EXPECT_EQ(KeyNames(P + "\\Bar0"), (std::vector<std::string>{"ItemLink0", "ItemLink1", "ItemLink2"}));
  // The unnamed button's link is counted but not kept.
  EXPECT_EQ(KeyNames(P + "\\Bar1"), (std::vector<std::string>{"ItemLink0"}));
  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKey(P + "\\Bar1", false));
  // ItemLinkCount counts every link, 2 here, while only ItemLink0 exists as a key.
  EXPECT_EQ(Reg.ReadInteger("ItemLinkCount"), 2);
  EXPECT_EQ(KeyNames(P + "\\SubItem_subFile"), (std::vector<std::string>{"ItemLink0", "ItemLink1"}));
  // The manager's own values sit directly under the path. The first two are the personalised-menu
  // values that the standard style leaves out.
  EXPECT_EQ(ValueNames(P), (std::vector<std::string>{"MenusShowRecentItemsFirst", "ShowFullMenusAfterDelay",
                                                     "LargeIcons", "MenuAnimations", "ShowHint",
                                                     "ShowShortCutInHint", "BarCount"}));

  // Deleting the second bar and saving again must remove the old Bar1 key, not leave it stale
  // beside Bar0.
  delete Bar(1);
  FManager->SaveToRegistry(kPath);
  EXPECT_EQ(Writes.Count(), 2);
  EXPECT_EQ(KeyNames(P), (std::vector<std::string>{"Bar0", "SubItem_subFile"}));
  // Only "Bars" remains under the parent, so no ".saving" or other sibling key is left behind by
  // the save.
  EXPECT_EQ(KeyNames("\\Software\\Zandrel Tests"), (std::vector<std::string>{"Bars"}));
  EXPECT_TRUE(FErrors.empty());
}

TEST_F(LayoutStoreTest, TheIniFormWritesTheSameSectionsAndKeepsOtherForms) {
  Build();
  // The file already holds another form's section and a stale Bar7 section of this form. The save
  // must keep the first and drop the second.
  ztest::WriteFile(FIni, "[Other.cbBarManager1.Main]\nBarCount=4\n\n[Form1.cbBarManager1.Bar7]\nRow=1\n");
  FManager->SaveToIniFile(FIni);
  const std::string S = kPrefix;
  // Nested scopes become dotted section names under the form and manager prefix, for example
  // "Form1.cbBarManager1.Bar0.ItemLink1". The "Other" section keeps its place at the head.
  EXPECT_EQ(Sections(), (std::vector<std::string>{"Other.cbBarManager1.Main", S + "Main", S + "Bar0",
                                                  S + "Bar0.ItemLink0", S + "Bar0.ItemLink1", S + "Bar0.ItemLink2",
                                                  S + "Bar1", S + "Bar1.ItemLink0", S + "SubItem_subFile",
                                                  S + "SubItem_subFile.ItemLink0", S + "SubItem_subFile.ItemLink1"}));
  TMemIniFile Ini(FIni);
  EXPECT_EQ(Ini.ReadInteger(S + "Bar1", "ItemLinkCount", -1), 2);
  EXPECT_EQ(Ini.ReadString(S + "Bar0.ItemLink1", "BeginGroup", ""), "1");
  EXPECT_TRUE(FErrors.empty());
}

// With the standard style no personalised-menu value is written, and such
// values in a stored layout are not taken.
TEST_F(LayoutStoreTest, TheStandardStyleNeitherWritesNorReadsUsageData) {
  Build(bmsStandard);
  // The use count is set but must not be saved under this style.
  Bar(0)->GetItemLinks()->GetItem(0)->SetUseCount(9);
  FManager->SaveToRegistry(kPath);
  const std::string P = kPath;
  EXPECT_EQ(ValueNames(P), (std::vector<std::string>{"LargeIcons", "MenuAnimations", "ShowHint",
                                                     "ShowShortCutInHint", "BarCount"}));
  // Each link stores only these four values under this style; UseCount and RecentIndex are absent.
  EXPECT_EQ(ValueNames(P + "\\Bar0\\ItemLink0"),
            (std::vector<std::string>{"ItemName", "BeginGroup", "UserDefine", "Visible"}));

  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKey(P, false));
  // Values the enhanced style would write are planted by hand, to show that a load under the
  // standard style does not take them.
  Reg.WriteBool("MenusShowRecentItemsFirst", false);
  Reg.WriteBool("ShowFullMenusAfterDelay", false);
  ASSERT_TRUE(Reg.OpenKey(P + "\\SubItem_subFile\\ItemLink1", false));
  Reg.WriteInteger("UseCount", 50);
  Reg.WriteInteger("RecentIndex", 0);
  Reg.CloseKey();
  FManager->LoadFromRegistry(kPath);
  // Both manager settings keep their true values despite the stored false.
  EXPECT_TRUE(FManager->GetMenusShowRecentItemsFirst());
  EXPECT_TRUE(FManager->GetShowFullMenusAfterDelay());
  // The recent order stays btnC, btnD, and the use count stays unchanged, despite the planted
  // RecentIndex 0 and UseCount 50 for btnD.
  EXPECT_EQ(RecentItems(FSub->GetItemLinks()), (std::vector<std::string>{"btnC", "btnD"}));
  EXPECT_NE(FSub->GetItemLinks()->GetItem(1)->GetUseCount(), 50);
}

// --- Round trips ------------------------------------------------------------------------------

struct TStore {
  const char* Name;
  bool Registry;
};
const TStore kStores[] = {{"settings store", true}, {"INI file", false}};

TEST_F(LayoutStoreTest, ALoadRestoresWhatTheSaveKept) {
  for (const TStore& Store : kStores) {
    SCOPED_TRACE(Store.Name);
    // Each pass makes a new "Form1" and manager, so both stores start from the same layout and the
    // section prefix stays "Form1.cbBarManager1.".
    FForm = MakeForm("Form1");
    FForm->SetBounds(50, 40, 600, 400);
    FManager = MakeManager(FForm);
    FForm->Show();
    Build();
    TcbBarItemLinks* Std = Bar(0)->GetItemLinks();
    TcbBarItemLinks* Sub = FSub->GetItemLinks();
    // The float position is set first; switching to dsNone then makes the bar float there.
    Bar(1)->SetFloatLeft(140);
    Bar(1)->SetFloatTop(150);
    Bar(1)->SetDockingStyle(dsNone);
    Std->GetItem(0)->SetUserCaption("Alpha");
    Std->GetItem(1)->SetVisible(false);
    // btnD moves to the front of the recent list, so the saved recent order is btnD, btnC.
    Sub->GetItem(1)->BringToTopInRecentList(true);
    Sub->GetItem(1)->SetUseCount(7);
    FManager->SetLargeIcons(true);
    // The width taken after floating is the value the load must give back.
    const Integer FloatWidth = Bar(1)->GetFloatClientWidth();
    // Both lambdas pick the store for this pass, so the same steps run over both.
    auto Save = [&] { Store.Registry ? FManager->SaveToRegistry(kPath) : FManager->SaveToIniFile(FIni); };
    auto Load = [&] { Store.Registry ? FManager->LoadFromRegistry(kPath) : FManager->LoadFromIniFile(FIni); };
    Save();

    // Each change below differs from what was saved, so every check after Load shows a value the
    // load restored. The extra btnD link must be gone, leaving Standard's three links.
    Bar(0)->SetCaption("Renamed");
    Bar(1)->SetDockingStyle(dsLeft);
    Bar(1)->SetFloatLeft(0);
    Std->GetItem(0)->SetUserDefine({});
    Std->GetItem(1)->SetVisible(true);
    Sub->GetItem(0)->BringToTopInRecentList(true);
    FManager->SetLargeIcons(false);
    Link(Std, FD);
    Load();

    EXPECT_EQ(Bar(0)->GetCaption(), "Standard");
    EXPECT_EQ(Bar(0)->GetDockingStyle(), dsTop);
    EXPECT_TRUE(Bar(0)->GetVisible());
    EXPECT_EQ(Bar(1)->GetDockingStyle(), dsNone);
    EXPECT_EQ(Bar(1)->GetFloatLeft(), 140);
    EXPECT_EQ(Bar(1)->GetFloatTop(), 150);
    EXPECT_EQ(Bar(1)->GetFloatClientWidth(), FloatWidth);
    EXPECT_TRUE(Bar(1)->GetVisible());
    EXPECT_EQ(Items(Std), (std::vector<std::string>{"btnA", "btnB", "subFile"}));
    EXPECT_EQ(Std->GetItem(0)->GetCaption(), "Alpha");
    EXPECT_FALSE(Std->GetItem(1)->GetVisible());
    // The BeginGroup of btnB's link comes back from the stored "1".
    EXPECT_TRUE(Std->GetItem(1)->GetStoredBeginGroup());
    EXPECT_EQ(RecentItems(Sub), (std::vector<std::string>{"btnD", "btnC"}));
    EXPECT_EQ(Sub->GetItem(1)->GetUseCount(), 7);
    EXPECT_TRUE(FManager->GetLargeIcons());
    // On failure, the first collected exception message is printed.
    EXPECT_TRUE(FErrors.empty()) << (FErrors.empty() ? "" : FErrors[0]);
  }
}

TEST_F(LayoutStoreTest, AUserGlyphSurvivesTheSettingsStoreButNotTheIniFile) {
  Build();
  TBitmap Glyph;
  // A 16 by 15 bitmap, so width and height can each be checked after the load.
  Glyph.SetWidth(16);
  Glyph.SetHeight(15);
  Bar(0)->GetItemLinks()->GetItem(0)->SetUserGlyph(&Glyph);
  FManager->SaveToRegistry(kPath);
  FManager->SaveToIniFile(FIni);
  TcbBarItemLink* A = Bar(0)->GetItemLinks()->GetItem(0);
  // Clearing the overrides drops the glyph, so only a load can bring it back.
  A->SetUserDefine({});

  FManager->LoadFromRegistry(kPath);
  // The link at index 0 is fetched again after each load, and the checks read that link.
  A = Bar(0)->GetItemLinks()->GetItem(0);
  EXPECT_TRUE(A->GetUserDefine().Contains(udGlyph));
  EXPECT_EQ(A->GetUserGlyph()->GetWidth(), 16);
  EXPECT_EQ(A->GetUserGlyph()->GetHeight(), 15);

  // This load runs after the registry load that restored the glyph. Its result shows that the INI
  // layout carries no glyph and clears the bit.
  FManager->LoadFromIniFile(FIni);
  A = Bar(0)->GetItemLinks()->GetItem(0);
  EXPECT_FALSE(A->GetUserDefine().Contains(udGlyph));
  EXPECT_TRUE(FErrors.empty());
}

// --- Stored layouts as outside input -------------------------------------------------------

// Each case starts from the saved layout, changes stored values, loads the
// layout into the unchanged manager and checks the result; the same table
// runs over the INI file and the settings store.
TEST_F(LayoutStoreTest, HostileLayoutsLoadWithinBounds) {
  Build();
  // btnD is brought to the front before saving, so the saved recent order is btnD, btnC. The
  // recent-place case checks against that order.
  FSub->GetItemLinks()->GetItem(1)->BringToTopInRecentList(true);
  FManager->SaveToIniFile(FIni);
  // The saved text is written back before every case, so each case starts from the same layout.
  const std::string Saved = ztest::ReadFile(FIni);
  // A value of a scope: "Main" for the manager's own, else the scope's
  // parts joined by dots ("Bar0.ItemLink1").
  struct TValue {
    std::string Scope;
    std::string Ident;
    std::string Value;
  };
  struct TCase {
    const char* Name;
    std::vector<TValue> Values;
    std::function<void()> Check;
  };
  auto SetIni = [&](const TValue& V) {
    TMemIniFile Ini(FIni);
    // The scope is appended to the form and manager prefix, giving for example
    // "Form1.cbBarManager1.Bar1". UpdateFile writes the change to disk before the load reads it.
    Ini.WriteString(kPrefix + V.Scope, V.Ident, V.Value);
    Ini.UpdateFile();
  };
  // In the settings store numbers are numbers, and the override byte is
  // binary.
  auto SetRegistry = [&](const TValue& V) {
    // "Main" is the path itself. Any other scope turns its dots into sub-keys, so
    // "SubItem_subFile.ItemLink1" opens kPath\SubItem_subFile\ItemLink1.
    std::string Key = kPath;
    if (V.Scope != "Main") {
      std::string Scope = V.Scope;
      std::replace(Scope.begin(), Scope.end(), '.', '\\');
      Key += "\\" + Scope;
    }
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(Key, false)) << Key;
    char* End = nullptr;
    // The value is parsed as a whole number; End shows how far the parse got.
    const long long Number = std::strtoll(V.Value.c_str(), &End, 10);
    if (V.Ident == "UserDefine") {
      // The byte keeps only the low eight bits of the number, so "255" becomes a byte with every
      // bit set.
      const Byte Bits = Byte(Number);
      Reg.WriteBinaryData(V.Ident, &Bits, 1);
    } else if (!V.Value.empty() && *End == '\0') {
      Reg.WriteInteger(V.Ident, Integer(Number));
    } else {
      Reg.WriteString(V.Ident, V.Value);
    }
  };
  const TRect Virtual = VirtualScreen();
  // The 32-bit integer limits, kept as text so both writers can take them.
  const std::string Max = "2147483647", Min = "-2147483648";
  const TCase Cases[] = {
      {"a huge bar count is no layout", {{"Main", "BarCount", Max}},
       [&] { EXPECT_EQ(FManager->GetBars()->GetCount(), 2); }},
      {"a negative bar count is no layout", {{"Main", "BarCount", "-5"}}, [&] { EXPECT_TRUE(Bar(1)->GetVisible()); }},
      {"more bars than stored stops at the first missing", {{"Main", "BarCount", "900"}},
       [&] {
         // Bar2 has no entry, so the load stops there and no bar is added despite the stored 900.
         EXPECT_EQ(FManager->GetBars()->GetCount(), 2);
         EXPECT_TRUE(Bar(1)->GetVisible());
       }},
      {"a designed bar without an entry stays hidden", {{"Main", "BarCount", "1"}},
       [&] {
         // With a stored count of 1, the second designed bar has no entry and ends up hidden.
         EXPECT_TRUE(Bar(0)->GetVisible());
         EXPECT_FALSE(Bar(1)->GetVisible());
       }},
      {"a docking style outside the enumeration is ignored", {{"Bar1", "DockingStyle", "77"}},
       [&] { EXPECT_EQ(Bar(1)->GetDockingStyle(), dsBottom); }},
      {"a dock site name that is no dock site is nil", {{"Bar1", "DockControl", "btnA"}},
       [&] { EXPECT_EQ(Bar(1)->GetDockControl(), nullptr); }},
      {"a huge link count keeps the links", {{"Bar0", "ItemLinkCount", "2000000000"}},
       [&] { EXPECT_EQ(Items(Bar(0)->GetItemLinks()), (std::vector<std::string>{"btnA", "btnB", "subFile"})); }},
      {"a link to a missing item is dropped", {{"Bar0.ItemLink1", "ItemName", "btnGone"}},
       [&] { EXPECT_EQ(Items(Bar(0)->GetItemLinks()), (std::vector<std::string>{"btnA", "subFile"})); }},
      {"item names are compared exactly", {{"Bar0.ItemLink1", "ItemName", "BTNB"}},
       [&] { EXPECT_EQ(Items(Bar(0)->GetItemLinks()), (std::vector<std::string>{"btnA", "subFile"})); }},
      // Without a stored glyph its bit goes.
      {"the override byte keeps its four bits",
       {{"Bar0.ItemLink0", "UserDefine", "255"},
        {"Bar0.ItemLink0", "UserCaption", "Alpha"},
        {"Bar0.ItemLink0", "UserPaintStyle", "1"},
        {"Bar0.ItemLink0", "UserWidth", "50"}},
       [&] {
         // Of the stored byte with every bit set, only caption, paint style and width survive,
         // since no glyph is stored.
         EXPECT_TRUE(Bar(0)->GetItemLinks()->GetItem(0)->GetUserDefine() ==
                     (TcbBarUserDefines{udCaption, udPaintStyle, udWidth}));
       }},
      {"a paint style outside the enumeration is ignored",
       {{"Bar0.ItemLink0", "UserDefine", "4"}, {"Bar0.ItemLink0", "UserPaintStyle", "9"}},
       [&] { EXPECT_EQ(Bar(0)->GetItemLinks()->GetItem(0)->GetUserPaintStyle(), psStandard); }},
      // Counted as the last place, it would put btnD after btnC.
      {"a recent place beyond the links is ignored", {{"SubItem_subFile.ItemLink1", "RecentIndex", "50"}},
       [&] { EXPECT_EQ(RecentItems(FSub->GetItemLinks()), (std::vector<std::string>{"btnD", "btnC"})); }},
      {"a menu animation outside the enumeration is ignored", {{"Main", "MenuAnimations", "-3"}},
       [&] { EXPECT_EQ(FManager->GetMenuAnimations(), maNone); }},
      {"a long caption goes through the setter", {{"Bar1", "Caption", std::string(5000, 'c')}},
       [&] { EXPECT_EQ(Bar(1)->GetCaption().size(), 5000u); }},
      {"a caption taken by another bar is refused", {{"Bar1", "Caption", "Standard"}},
       [&] { EXPECT_EQ(Bar(1)->GetCaption(), "Extra"); }},
      {"floating places at the largest integers come back onto the work area",
       {{"Bar1", "DockingStyle", "0"}, {"Bar1", "FloatLeft", Max}, {"Bar1", "FloatTop", Max}},
       [&] { ExpectOnTheWorkArea(Bar(1)); }},
      {"floating places at the smallest integers come back onto the work area",
       {{"Bar1", "DockingStyle", "0"}, {"Bar1", "FloatLeft", Min}, {"Bar1", "FloatTop", Min}},
       [&] { ExpectOnTheWorkArea(Bar(1)); }},
      {"floating sizes at the integer limits stay within a window's",
       {{"Bar1", "DockingStyle", "0"}, {"Bar1", "FloatClientWidth", Max}, {"Bar1", "FloatClientHeight", Min}},
       [&] {
         // Both sizes are kept within 0 and 30000, whatever sign or size the stored value had.
         EXPECT_GE(Bar(1)->GetFloatClientWidth(), 0);
         EXPECT_LE(Bar(1)->GetFloatClientWidth(), 30000);
         EXPECT_GE(Bar(1)->GetFloatClientHeight(), 0);
         EXPECT_LE(Bar(1)->GetFloatClientHeight(), 30000);
         ExpectOnTheWorkArea(Bar(1));
       }},
      {"docked places at the integer limits stay within the screen",
       {{"Bar1", "DockedLeft", Max}, {"Bar1", "DockedTop", Min}},
       [&] {
         // The docked left stays within the virtual screen's width and the top does not go below
         // zero. The bar stays docked at the bottom and shown.
         EXPECT_LE(Bar(1)->GetDockedLeft(), Virtual.Width());
         EXPECT_GE(Bar(1)->GetDockedTop(), 0);
         EXPECT_EQ(Bar(1)->GetDockingStyle(), dsBottom);
         EXPECT_TRUE(Bar(1)->GetVisible());
       }},
      // The most used command stays the most used, and one more use keeps
      // it there instead of wrapping round.
      {"use counts at the integer limits",
       {{"SubItem_subFile.ItemLink0", "UseCount", Min}, {"SubItem_subFile.ItemLink1", "UseCount", Max}},
       [&] {
         // The smallest stored count becomes 0 and the largest becomes kMaxUseCount. Only the
         // second link ends up in the recent list.
         TcbBarItemLinks* Links = FSub->GetItemLinks();
         EXPECT_EQ(Links->GetItem(0)->GetUseCount(), 0);
         EXPECT_EQ(Links->GetItem(1)->GetUseCount(), TcbBarItemLink::kMaxUseCount);
         EXPECT_EQ(Links->RecentItemCount(), 1);
         // One more use leaves the count at kMaxUseCount, and the link stays the only recent one.
         Links->GetItem(1)->BringToTopInRecentList(true);
         EXPECT_EQ(Links->GetItem(1)->GetUseCount(), TcbBarItemLink::kMaxUseCount);
         EXPECT_EQ(Links->RecentItemCount(), 1);
         EXPECT_EQ(Links->RecentItems(0), Links->GetItem(1));
       }},
  };
  for (const TStore& Store : kStores) {
    for (const TCase& Case : Cases) {
      SCOPED_TRACE(std::string(Store.Name) + ": " + Case.Name);
      // For the settings store, the restored layout is first loaded from the INI file and then
      // saved to the store, so the edits below change a complete stored layout.
      ztest::WriteFile(FIni, Saved);
      FManager->LoadFromIniFile(FIni);
      if (Store.Registry) FManager->SaveToRegistry(kPath);
      for (const TValue& V : Case.Values) Store.Registry ? SetRegistry(V) : SetIni(V);
      // A snapshot of the file, taken after the edits and before the load, is compared once the
      // load is done.
      const std::string Before = ztest::ReadFile(FIni);
      Store.Registry ? FManager->LoadFromRegistry(kPath) : FManager->LoadFromIniFile(FIni);
      Case.Check();
      // A load from the file writes nothing back to it.
      if (!Store.Registry) {
        EXPECT_EQ(ztest::ReadFile(FIni), Before);
      }
    }
  }
  // Back to the designed state.
  ztest::WriteFile(FIni, Saved);
  // The final load restores the designed layout. Any exception from any case shows up in FErrors
  // here.
  FManager->LoadFromIniFile(FIni);
  EXPECT_TRUE(FErrors.empty()) << (FErrors.empty() ? "" : FErrors[0]);
}

// A floating bar stored far off every monitor comes back onto the work
// area, at its stored size.
TEST_F(LayoutStoreTest, AFloatingBarStoredOffTheScreenComesBack) {
  Build();
  // Floating the bar gives it the float width that must come back unchanged.
  Bar(1)->SetDockingStyle(dsNone);
  const Integer Width = Bar(1)->GetFloatClientWidth();
  FManager->SaveToIniFile(FIni);
  TMemIniFile Ini(FIni);
  // One coordinate lies far to the left and the other far below, so both checks of
  // ExpectOnTheWorkArea are put to use.
  Ini.WriteInteger(std::string(kPrefix) + "Bar1", "FloatLeft", -99999);
  Ini.WriteInteger(std::string(kPrefix) + "Bar1", "FloatTop", 2000000000);
  Ini.UpdateFile();
  FManager->LoadFromIniFile(FIni);
  ExpectOnTheWorkArea(Bar(1));
  EXPECT_EQ(Bar(1)->GetFloatClientWidth(), Width);
}

// A bar in a placed dock site goes back into that site by its name.
TEST_F(LayoutStoreTest, APlacedDockSiteIsRestoredByName) {
  Build();
  // The site is named so a save can store the name and a load can find it again. It is placed on
  // the form and joined to the manager.
  auto* Site = new TcbBarDockControl(FForm);
  Site->SetName("Dock1");
  Site->SetParent(FForm);
  Site->SetBarManager(FManager);
  Bar(1)->SetDockControl(Site);
  Bar(1)->SetDockedDockControl(Site);
  ASSERT_EQ(Bar(1)->GetDockControl(), Site);
  for (const TStore& Store : kStores) {
    SCOPED_TRACE(Store.Name);
    // Each pass saves with the site in place, then moves the bar to the top dock and clears the
    // site. Only the load can put it back.
    Store.Registry ? FManager->SaveToRegistry(kPath) : FManager->SaveToIniFile(FIni);
    Bar(1)->SetDockingStyle(dsTop);
    Bar(1)->SetDockedDockControl(nullptr);
    ASSERT_EQ(Bar(1)->GetDockControl(), nullptr);
    Store.Registry ? FManager->LoadFromRegistry(kPath) : FManager->LoadFromIniFile(FIni);
    EXPECT_EQ(Bar(1)->GetDockControl(), Site);
    EXPECT_EQ(Bar(1)->GetDockedDockControl(), Site);
    EXPECT_TRUE(Bar(1)->GetVisible());
  }
}

TEST_F(LayoutStoreTest, AStoredLayoutWithMoreBarsCreatesThem) {
  Build();
  // The third bar exists only in the stored layout once it is deleted, so the load must create it.
  FManager->GetBars()->Add()->SetCaption("Third");
  FManager->SaveToIniFile(FIni);
  delete Bar(2);
  FManager->LoadFromIniFile(FIni);
  ASSERT_EQ(FManager->GetBars()->GetCount(), 3);
  EXPECT_EQ(Bar(2)->GetCaption(), "Third");
}

// A bar whose stored value cannot be read is shown as it stands and the
// load goes on with the next bar.
TEST_F(LayoutStoreTest, ABarWithABadValueIsShownAndTheNextBarStillLoads) {
  Build();
  FManager->SaveToRegistry(kPath);
  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKey(std::string(kPath) + "\\Bar0", false));
  // Bar0's caption is stored as a number. The read fails for that bar, which keeps its designed
  // caption and stays shown.
  Reg.WriteInteger("Caption", 3);  // a number where a text belongs
  ASSERT_TRUE(Reg.OpenKey(std::string(kPath) + "\\Bar1", false));
  Reg.WriteString("Caption", "Extra stored");
  Reg.WriteBool("Visible", false);
  Reg.CloseKey();
  FManager->LoadFromRegistry(kPath);
  EXPECT_TRUE(Bar(0)->GetVisible());
  EXPECT_EQ(Bar(0)->GetCaption(), "Standard");
  EXPECT_EQ(Bar(1)->GetCaption(), "Extra stored");
  EXPECT_FALSE(Bar(1)->GetVisible());
  // The update lock taken for the load is released despite the bar that failed.
  EXPECT_FALSE(FManager->GetLockUpdate());
  EXPECT_TRUE(FErrors.empty());
}

// A layout that would hide the form's menu bar is not applied.
TEST_F(LayoutStoreTest, ALayoutWithoutTheMainMenuIsNotApplied) {
  Build();
  // Bar0 becomes the form's main menu bar.
  Bar(0)->SetIsMainMenu(true);
  ASSERT_EQ(FManager->GetMainMenuBar(), Bar(0));
  // A count of 0 stores no bars at all, and a count of 1 stores the menu bar hidden. In both cases
  // the layout is refused as a whole, so even the stored caption "Menu" is not taken.
  for (const char* Count : {"0", "1"}) {
    SCOPED_TRACE(Count);
    ztest::WriteFile(FIni, std::string("[") + kPrefix + "Main]\nBarCount=" + Count + "\n\n[" + kPrefix +
                               "Bar0]\nRow=0\nCaption=Menu\nVisible=0\n");
    FManager->LoadFromIniFile(FIni);
    EXPECT_TRUE(Bar(0)->GetVisible());
    EXPECT_TRUE(Bar(1)->GetVisible());
    EXPECT_EQ(Bar(0)->GetCaption(), "Standard");
  }
}

// --- Failed saves ---------------------------------------------------------------------------

// A file-size limit stops the write part-way; the stored layout stays
// complete and the failure is reported.
TEST_F(LayoutStoreTest, AFailedSaveLeavesThePreviousLayout) {
  Build();
  FManager->SaveToRegistry(kPath);
  FManager->SaveToIniFile(FIni);
  const std::string Store = FDir / "zandrel/HKEY_CURRENT_USER.settings";
  // Snapshots of both stored layouts from the good saves, compared after the failed ones.
  const std::string StoreBefore = ztest::ReadFile(Store);
  const std::string IniBefore = ztest::ReadFile(FIni);
  // A caption of 4000 characters makes the next save larger than the limit set below.
  Bar(0)->SetCaption(std::string(4000, 'x'));

  struct rlimit Saved;
  getrlimit(RLIMIT_FSIZE, &Saved);
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
  // process.
  auto OldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit Small = Saved;
  // The limit allows the store's old size plus 2000 bytes, and it applies to every file this
  // process writes while it is set.
  Small.rlim_cur = StoreBefore.size() + 2000;
  setrlimit(RLIMIT_FSIZE, &Small);
  FManager->SaveToRegistry(kPath);
  FManager->SaveToIniFile(FIni);
  // Limit and handler are restored before any check, so later writes run without the limit.
  setrlimit(RLIMIT_FSIZE, &Saved);
  signal(SIGXFSZ, OldHandler);

  // Each of the two failed saves reports exactly one error.
  EXPECT_EQ(FErrors.size(), 2u);
  EXPECT_EQ(ztest::ReadFile(FIni), IniBefore);
  // No ".saving" key is left under the parent after the failed save.
  EXPECT_FALSE(TRegistry().KeyExists(std::string(kPath) + ".saving"));
  Bar(0)->SetCaption("Other");
  FErrors.clear();
  // The load yields the layout of the first save, so the stored layout is still whole.
  FManager->LoadFromRegistry(kPath);
  EXPECT_EQ(Bar(0)->GetCaption(), "Standard");
  EXPECT_EQ(Items(FSub->GetItemLinks()), (std::vector<std::string>{"btnC", "btnD"}));
  EXPECT_TRUE(FErrors.empty());
}

// --- The save on the form's end ---------------------------------------------------------------

TEST_F(LayoutStoreTest, TheLayoutIsSavedWhenTheFormEndsNotWhenItsWindowIsRemade) {
  Build();
  // With storage in the settings store switched on, the manager saves itself to kPath; these calls
  // are the only setup for that save.
  FManager->SetStoreInRegistry(true);
  FManager->SetRegistryPath(kPath);
  FForm->Show();
  TUITest::RunUntilIdle();
  // Changing the border style and forcing a handle remakes the form's window, which must not
  // trigger a save.
  FForm->SetBorderStyle(bsSizeToolWin);
  FForm->HandleNeeded();
  TUITest::RunUntilIdle();
  EXPECT_FALSE(TRegistry().KeyExists(kPath));
  // FForm is cleared after the delete, since the form is gone.
  ForgetForm(FForm);
  delete FForm;
  FForm = nullptr;
  TRegistry Reg;
  ASSERT_TRUE(Reg.OpenKey(kPath, false));
  // The delete wrote the layout, with both bars counted.
  EXPECT_EQ(Reg.ReadInteger("BarCount"), 2);
}

// --- The manager as designed -------------------------------------------------------------------

TEST(ResetFormText, KeepsTheSizeLinesAndTheManagerBlockWithoutEvents) {
  const std::string Form =
      "object Form1: TForm1\n"
      "  Left = 3\n"
      "  Width = 300\n"
      "  Height = 200\n"
      "  ClientWidth = 290\n"
      "  OnCreate = FormCreate\n"
      "  object cbBarManager1: TcbBarManager\n"
      "    OnClickItem = ManagerClickItem\n"
      "    Bars = <\n"
      "      item\n"
      "        Caption = 'Tools'\n"
      "        OneOnRow = True\n"
      "      end>\n"
      "    object btnA: TcbBarButton\n"
      "      Caption = 'A'\n"
      "      OnClick = btnAClick\n"
      "    end\n"
      "  end\n"
      "  object Other: TPanel\n"
      "  end\n"
      "end\n";
  // The head becomes "object TempForm: TcbBarTempForm" and only the Width and Height lines of the
  // form stay. The manager block keeps all its lines except event handlers, and other components
  // are dropped.
  EXPECT_EQ(ResetFormText(Form, "object cbBarManager1: TcbBarManager"),
            "object TempForm: TcbBarTempForm\n"
            "  Width = 300\n"
            "  Height = 200\n"
            "  object cbBarManager1: TcbBarManager\n"
            "    Bars = <\n"
            "      item\n"
            "        Caption = 'Tools'\n"
            "        OneOnRow = True\n"
            "      end>\n"
            "    object btnA: TcbBarButton\n"
            "      Caption = 'A'\n"
            "    end\n"
            "  end\n"
            "end\n");
  // No head line, or no end line at the head's indentation: nothing.
  EXPECT_EQ(ResetFormText(Form, "object cbBarManager2: TcbBarManager"), "");
  // Cutting the text before the manager's closing "  end" leaves the head without a matching end
  // line.
  const std::string Cut = Form.substr(0, Form.find("  end\n  object Other"));
  EXPECT_EQ(ResetFormText(Cut, "object cbBarManager1: TcbBarManager"), "");
}

class ResetFormTest : public TToolbarLayoutFixture {};

TEST_F(ResetFormTest, TheTemporaryFormHoldsTheManagerAsDesigned) {
  // The editor form's manager, set up in the fixture, has two bars; the second has 11 links as
  // designed.
  TEditorBarsForm* Editor = MakeEditorForm();
  TcbBarManager* Manager = GetBarManagerByForm(Editor);
  ASSERT_NE(Manager, nullptr);
  Manager->SetStoreInRegistry(true);
  Manager->SetRegistryPath(kPath);
  TcbBarItemLinks* Tool = Manager->GetBars()->GetItem(1)->GetItemLinks();
  // The current layout now has 10 links, so the 11 in the copy show that it was built from the
  // design.
  delete Tool->GetItem(0);
  const TCursor Cursor = Screen->GetCursor();
  std::unique_ptr<TCustomForm> Temp(Manager->CreateResetForm());
  ASSERT_NE(Temp, nullptr);
  // Making the temporary form leaves the screen cursor as it was.
  EXPECT_EQ(Screen->GetCursor(), Cursor);
  auto* Copy = dynamic_cast<TcbBarManager*>(Temp->FindComponent("cbBarManager1"));
  ASSERT_NE(Copy, nullptr);
  // The copy stores in neither place.
  EXPECT_FALSE(Copy->GetStoreInRegistry());
  EXPECT_FALSE(Copy->GetStoreInIniFile());
  ASSERT_EQ(Copy->GetBars()->GetCount(), 2);
  EXPECT_EQ(Copy->GetBars()->GetItem(1)->GetItemLinks()->GetCount(), 11);
  EXPECT_TRUE(Copy->GetBars()->GetItem(0)->GetOneOnRow());
  // The temporary form takes its width, 535, from the design.
  EXPECT_EQ(Temp->GetWidth(), 535);
  EXPECT_FALSE(RestoringFromResource);
  Temp.reset();

  // A form whose class has no description has no temporary form.
  TForm* Plain = MakeForm("Plain");
  TcbBarManager* PlainManager = MakeManager(Plain);
  // For such a form the manager returns no temporary form.
  EXPECT_EQ(PlainManager->CreateResetForm(), nullptr);
}

TEST_F(ResetFormTest, ResettingABarGivesItsDesignedLinksBackAfterConfirmation) {
  TEditorBarsForm* Editor = MakeEditorForm();
  TcbBarManager* Manager = GetBarManagerByForm(Editor);
  TcbBar* Toolbar = Manager->GetBars()->GetItem(1);
  TcbBarItemLinks* Links = Toolbar->GetItemLinks();
  std::vector<std::string> Events;
  Manager->OnBarBeforeReset = [&](TcbBarManager*, TcbBar*) { Events.push_back("before"); };
  Manager->OnBarAfterReset = [&](TcbBarManager*, TcbBar*) { Events.push_back("after"); };
  const struct {
    const char* Name;
    int Answer;
    Integer Links;
  } Cases[] = {{"cancelled", IDCANCEL, 10}, {"confirmed", IDOK, 11}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // A link is deleted only when all 11 are present. The first pass starts from 11, leaving 10;
    // after the cancel the count is still 10, so nothing more is deleted before the confirmed
    // pass.
    if (Links->GetCount() == 11) delete Links->GetItem(3);
    std::string Seen;
    TUITest::AnswerNextMessageBox(Case.Answer, [&](const std::string&, const std::string& Text) { Seen = Text; });
    Toolbar->ResetWithConfirmation();
    EXPECT_EQ(Seen, "Are you sure you want to reset the changes made to the 'Toolbar' toolbar?");
    EXPECT_EQ(Links->GetCount(), Case.Links);
  }
  // Only the confirmed reset fires the two events; the cancelled one fires neither.
  EXPECT_EQ(Events, (std::vector<std::string>{"before", "after"}));
  // The link deleted before the confirmed pass is back at index 3.
  EXPECT_EQ(Links->GetItem(3)->GetItem()->GetName(), "btnInsertFrame");
  EXPECT_TRUE(Toolbar->GetVisible());
}

// A full reset gives the bar its designed caption and place too.
TEST_F(ResetFormTest, AFullResetRestoresTheDesignedBar) {
  TEditorBarsForm* Editor = MakeEditorForm();
  TcbBarManager* Manager = GetBarManagerByForm(Editor);
  // A full reset restores the bar's caption and docking too, not only its links.
  Manager->SetUseFullReset(true);
  TcbBar* Toolbar = Manager->GetBars()->GetItem(1);
  Toolbar->SetCaption("Mine");
  Toolbar->SetDockingStyle(dsBottom);
  delete Toolbar->GetItemLinks()->GetItem(0);
  Toolbar->Reset();
  // The designed caption and top docking come back, along with the first link to btnNew. The
  // update lock is released at the end.
  EXPECT_EQ(Toolbar->GetCaption(), "Toolbar");
  EXPECT_EQ(Toolbar->GetDockingStyle(), dsTop);
  EXPECT_EQ(Toolbar->GetItemLinks()->GetCount(), 11);
  EXPECT_EQ(Toolbar->GetItemLinks()->GetItem(0)->GetItem(), Manager->ItemByName("btnNew"));
  EXPECT_TRUE(Toolbar->GetVisible());
  EXPECT_FALSE(Manager->GetLockUpdate());
}

// A reset whose OnBarBeforeReset, or the OnBarVisibleChange of a full
// reset, frees the bar or the form ends there, touching nothing that went;
// so does one whose OnItemLinkDelete or OnItemLinkChange frees the bar, the
// manager or the form as the links are cleared and copied, given their own
// commands, or copied into a sub-item the bar holds. One that frees that
// sub-item leaves it out, and one that deletes two other links of the bar
// as a link is given its own command leaves them out; the reset goes on.
TEST_F(ResetFormTest, AResetWhoseHandlerFreesTheBarOrTheFormEndsThere) {
  // The handler that frees something during the reset.
  enum THandler { hBefore, hVisible, hLinkDelete, hLinkChange };
  // Where a link handler frees: at its first event, at the first link of
  // the bar given its own command, or at the first event of the sub-item's
  // links.
  enum TPhase { pFirst, pOwnItems, pSubItems };
  // What the handler frees; vTwoLinks deletes two links of the bar other than the one whose event
  // fired.
  enum TVictim { vBar, vSubItem, vManager, vForm, vTwoLinks };
  const struct {
    const char* Name;
    THandler Handler;
    TPhase Phase;
    TVictim Victim;
    bool Full;
  } Cases[] = {
      {"OnBarBeforeReset frees the bar", hBefore, pFirst, vBar, false},
      {"OnBarBeforeReset frees the form, a full reset", hBefore, pFirst, vForm, true},
      {"OnBarVisibleChange frees the bar, a full reset", hVisible, pFirst, vBar, true},
      {"OnBarVisibleChange frees the form, a full reset", hVisible, pFirst, vForm, true},
      {"OnItemLinkDelete, the links cleared, frees the bar", hLinkDelete, pFirst, vBar, false},
      {"OnItemLinkChange, a link given its own command, frees the bar", hLinkChange, pOwnItems,
       vBar, false},
      {"OnItemLinkChange, a link given its own command, frees the manager", hLinkChange, pOwnItems,
       vManager, false},
      {"OnItemLinkChange, a sub-item's link copied, frees the sub-item", hLinkChange, pSubItems,
       vSubItem, false},
      {"OnItemLinkChange, a sub-item's link copied, frees the bar", hLinkChange, pSubItems, vBar,
       false},
      {"OnItemLinkDelete, a sub-item's links cleared, frees the form", hLinkDelete, pSubItems,
       vForm, false},
      {"OnItemLinkChange, a link copied, frees the bar, a full reset", hLinkChange, pFirst, vBar,
       true},
      {"OnItemLinkDelete, the links cleared, frees the manager, a full reset", hLinkDelete, pFirst,
       vManager, true},
      {"OnItemLinkChange, a link given its own command, frees the form, a full reset", hLinkChange,
       pOwnItems, vForm, true},
      {"OnItemLinkChange, a sub-item's link copied, frees the sub-item, a full reset", hLinkChange,
       pSubItems, vSubItem, true},
      {"OnItemLinkDelete, a sub-item's links cleared, frees the bar, a full reset", hLinkDelete,
       pSubItems, vBar, true},
      {"OnItemLinkChange, a link given its own command, deletes two others", hLinkChange,
       pOwnItems, vTwoLinks, false},
      {"OnItemLinkChange, a link given its own command, deletes two others, a full reset",
       hLinkChange, pOwnItems, vTwoLinks, true},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Each case works on a new editor form, so what an earlier case freed is never touched again.
    TEditorBarsForm* Editor = MakeEditorForm();
    TcbBarManager* Manager = GetBarManagerByForm(Editor);
    Manager->SetUseFullReset(Case.Full);
    TcbBar* Toolbar = Manager->BarByCaption("Toolbar");
    ASSERT_NE(Toolbar, nullptr);
    auto* SubItem = dynamic_cast<TCustomcbBarSubItem*>(Manager->ItemByName("subSave"));
    ASSERT_NE(SubItem, nullptr);
    TcbBarItemLinks* ToolLinks = Toolbar->GetItemLinks();
    TcbBarItemLinks* SubLinks = SubItem->GetItemLinks();
    // Deleting the first link gives the reset a link to restore.
    delete ToolLinks->GetItem(0);
    bool Freed = false, After = false;
    TcbBarItemLink* Fired = nullptr;
    // Freeing happens at most once per case, even if more events fire afterwards.
    auto Free = [&] {
      if (Freed) return;
      Freed = true;
      switch (Case.Victim) {
        case vBar:
          delete Toolbar;
          break;
        case vSubItem:
          delete SubItem;
          break;
        case vManager:
          delete Manager;
          break;
        case vForm:
          ForgetForm(Editor);
          delete Editor;
          break;
        case vTwoLinks:
          for (int n = 0; n < 2; ++n)
            delete ToolLinks->GetItem(ToolLinks->GetItem(0) == Fired ? 1 : 0);
          break;
      }
    };
    auto OnLink = [&](TcbBarManager*, TcbBarItemLink* Link) {
      // pFirst takes any link event. pOwnItems takes only a Toolbar link whose item belongs to
      // this manager. pSubItems takes only links of subSave.
      const bool InPhase =
          Case.Phase == pFirst ||
          (Case.Phase == pOwnItems && Link->GetLinks() == ToolLinks && Link->GetItem() != nullptr &&
           Link->GetItem()->GetBarManager() == Manager) ||
          (Case.Phase == pSubItems && Link->GetLinks() == SubLinks);
      if (!InPhase) return;
      Fired = Link;
      Free();
    };
    switch (Case.Handler) {
      case hBefore:
        Manager->OnBarBeforeReset = [&](TcbBarManager*, TcbBar*) { Free(); };
        break;
      case hVisible:
        Manager->OnBarVisibleChange = [&](TcbBarManager*, TcbBar*) { Free(); };
        break;
      case hLinkDelete:
        Manager->OnItemLinkDelete = OnLink;
        break;
      case hLinkChange:
        Manager->OnItemLinkChange = OnLink;
        break;
    }
    Manager->OnBarAfterReset = [&](TcbBarManager*, TcbBar*) { After = true; };
    Toolbar->Reset();
    EXPECT_TRUE(Freed);
    // Only freeing the sub-item or two links lets the reset run on to OnBarAfterReset.
    const bool GoesOn = Case.Victim == vSubItem || Case.Victim == vTwoLinks;
    EXPECT_EQ(After, GoesOn);
    if (Case.Victim == vBar) {
      EXPECT_EQ(Manager->BarByCaption("Toolbar"), nullptr);
      EXPECT_FALSE(Manager->GetLockUpdate());
    }
    if (Case.Victim == vSubItem) {
      // The designed links, but the sub-item's.
      EXPECT_EQ(ToolLinks->GetCount(), 10);
      EXPECT_EQ(ToolLinks->GetItem(2)->GetItem()->GetName(), "btnInsertFrame");
      EXPECT_TRUE(Toolbar->GetVisible());
      EXPECT_FALSE(Toolbar->GetLockUpdate());
      EXPECT_FALSE(Manager->GetLockUpdate());
    }
    if (Case.Victim == vTwoLinks) {
      // The designed 11 links less the two deleted; every remaining link points at an item of this
      // manager.
      EXPECT_EQ(ToolLinks->GetCount(), 9);
      for (Integer i = 0; i < ToolLinks->GetCount(); ++i)
        EXPECT_EQ(ToolLinks->GetItem(i)->GetItem()->GetBarManager(), Manager);
      EXPECT_TRUE(Toolbar->GetVisible());
      EXPECT_FALSE(Toolbar->GetLockUpdate());
      EXPECT_FALSE(Manager->GetLockUpdate());
    }
  }
}

TEST_F(ResetFormTest, ResettingUsageDataAsksAndRestoresTheDesignedRecentOrder) {
  TEditorBarsForm* Editor = MakeEditorForm();
  TcbBarManager* Manager = GetBarManagerByForm(Editor);
  auto* File = dynamic_cast<TCustomcbBarSubItem*>(Manager->ItemByName("subFile"));
  ASSERT_NE(File, nullptr);
  TcbBarItemLinks* Links = File->GetItemLinks();
  ASSERT_GE(Links->GetCount(), 3);
  // The last link of subFile is sent to the bottom of the recent list before each pass.
  TcbBarItemLink* Last = Links->GetItem(Links->GetCount() - 1);
  for (const int Answer : {IDNO, IDYES}) {
    Last->SendToBottomInRecentList();
    // The first link is marked not recently used, so only a confirmed reset marks it again.
    Links->GetItem(0)->SetMostRecentlyUsed(false);
    ASSERT_FALSE(Links->GetItem(0)->GetMostRecentlyUsed());
    std::string Caption;
    TUITest::AnswerNextMessageBox(Answer, [&](const std::string& c, const std::string&) { Caption = c; });
    Manager->ResetUsageData();
    // The question is asked under the application's title.
    EXPECT_EQ(Caption, Application->GetTitle());
    // Answering No leaves the link unmarked; Yes restores its designed recent mark.
    EXPECT_EQ(Links->GetItem(0)->GetMostRecentlyUsed(), Answer == IDYES) << Answer;
  }
}

}  // namespace
}  // namespace toolbars::testing
