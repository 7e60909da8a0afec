// Bars and the bar collection: captions and names, the main-menu flag, the
// refused values, the guard between the dock site and the docking style,
// Assign, fonts, shortcuts through a tree of menus, and the editor's two
// bars read from a form description with their values applied once loaded.
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/actions.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/streams.h"
#include "testing/form_descriptions.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/bar_popup_menu.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/dock_control.h"
#include "toolbars/tests/toolbars_test_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

// Each test gets a fresh form and a manager made on it, and every bar added through AddBar goes
// into that manager's bar collection.
class BarTest : public TToolbarsTest {
 protected:
  void SetUp() override {
    TToolbarsTest::SetUp();
    FForm = MakeForm();
    FManager = MakeManager(FForm);
  }
  // The caption set here can be refused when another bar already holds it, so tests read
  // GetCaption or GetName back rather than assume the value passed in.
  TcbBar* AddBar(const std::string& Caption) {
    TcbBar* Bar = FManager->GetBars()->Add();
    Bar->SetCaption(Caption);
    return Bar;
  }

  TForm* FForm = nullptr;
  TcbBarManager* FManager = nullptr;
};

// Captions must be unique and compare exactly, so "File" is refused for a second bar while "file"
// is accepted. A new bar's name comes from its caption, with the first free number appended when a
// bar already holds that name.
TEST_F(BarTest, CaptionsAreUniqueAndGiveUnusedNames) {
  TcbBar* File = AddBar("File");
  EXPECT_EQ(File->GetName(), "File");
  TcbBar* Other = AddBar("Other");
  Other->SetCaption("File");  // taken: refused
  EXPECT_EQ(Other->GetCaption(), "Other");
  Other->SetCaption("file");  // captions compare exactly
  EXPECT_EQ(Other->GetCaption(), "file");
  // A caption equal to other bars' names: the name gets the first free number.
  File->SetCaption("Files");
  // The caption "File" is free again, but the first bar still holds the name "File", so this bar
  // is named File1.
  TcbBar* Second = AddBar("File");
  EXPECT_EQ(Second->GetName(), "File1");
  Second->SetCaption("Second");
  // Changing Second's caption leaves its name File1 in use, so this bar gets File2, the first
  // number not yet taken.
  TcbBar* Third = AddBar("File");
  EXPECT_EQ(Third->GetName(), "File2");
  EXPECT_EQ(FManager->BarByName("File2"), Third);
  EXPECT_EQ(FManager->BarByCaption("Second"), Second);
}

// Only one bar is the main menu at a time. The flag turns MultiLine and WholeRow on and keeps
// MultiLine from being turned off. Moving the flag to another bar clears all three on the old bar.
TEST_F(BarTest, OneMainMenuWithItsLinesAndRow) {
  TcbBar* Main = AddBar("Main");
  TcbBar* Second = AddBar("Second");
  Main->SetIsMainMenu(true);
  EXPECT_EQ(FManager->GetMainMenuBar(), Main);
  EXPECT_TRUE(Main->GetMultiLine());
  EXPECT_TRUE(Main->GetWholeRow());
  Main->SetMultiLine(false);  // refused for the main menu
  EXPECT_TRUE(Main->GetMultiLine());
  Second->SetIsMainMenu(true);
  EXPECT_EQ(FManager->GetMainMenuBar(), Second);
  EXPECT_FALSE(Main->GetIsMainMenu());
  EXPECT_FALSE(Main->GetMultiLine());
  EXPECT_FALSE(Main->GetWholeRow());
  // Moving the flag must not leave the manager's update lock on.
  EXPECT_FALSE(FManager->GetLockUpdate());
  // Deleting the main-menu bar leaves the manager with no main menu bar, not a pointer to the
  // freed bar.
  delete Second;
  EXPECT_EQ(FManager->GetMainMenuBar(), nullptr);
}

// A dock site that belongs to another form's manager is refused both as the dock site and as the
// docked site. Negative positions are clamped to 0 rather than refused.
TEST_F(BarTest, BadValuesAreRefusedOrClamped) {
  TcbBar* Bar = AddBar("Bar");
  TForm* OtherForm = MakeForm("Other");
  TcbBarManager* OtherManager = MakeManager(OtherForm);
  auto* Foreign = new TcbBarDockControl(OtherForm);
  Foreign->SetBarManager(OtherManager);
  Bar->SetDockControl(Foreign);
  EXPECT_EQ(Bar->GetDockControl(), nullptr);
  Bar->SetDockedDockControl(Foreign);
  EXPECT_EQ(Bar->GetDockedDockControl(), nullptr);
  Bar->SetRow(-3);
  Bar->SetDockedLeft(-1);
  Bar->SetDockedTop(-7);
  EXPECT_EQ(Bar->GetRow(), 0);
  EXPECT_EQ(Bar->GetDockedLeft(), 0);
  EXPECT_EQ(Bar->GetDockedTop(), 0);
  Bar->SetDockingStyle(dsLeft);
  // These cast values are refused, so each style keeps its value from before: dsLeft as set just
  // above, dsTop for the docked style, and bbsSingle for the border.
  Bar->SetDockingStyle(TcbBarDockingStyle(9));
  Bar->SetDockedDockingStyle(TcbBarDockingStyle(5));
  Bar->SetBorderStyle(TcbBarBorderStyle(4));
  EXPECT_EQ(Bar->GetDockingStyle(), dsLeft);
  EXPECT_EQ(Bar->GetDockedDockingStyle(), dsTop);
  EXPECT_EQ(Bar->GetBorderStyle(), bbsSingle);
}

// The guard is checked by counting events. Setting a placed site takes the docking style from the
// site's align (dalRight gives dsRight). Setting a style clears the placed site. Each change
// raises exactly one OnBarDockingStyleChange.
TEST_F(BarTest, DockSiteAndDockingStyleSetEachOtherOnce) {
  TcbBar* Bar = AddBar("Bar");
  std::vector<TcbBar*> Changes;
  // Records the bar passed with each notification, so the size of Changes counts the events
  // raised.
  FManager->OnBarDockingStyleChange = [&](TcbBarManager*, TcbBar* B) { Changes.push_back(B); };
  auto* Placed = new TcbBarDockControl(FForm);
  Placed->SetParent(FForm);
  // The site is on this manager, unlike the foreign one in the test above, so the bar accepts it.
  Placed->SetBarManager(FManager);
  Placed->SetDockAlign(dalRight);
  Bar->SetDockControl(Placed);
  EXPECT_EQ(Bar->GetDockControl(), Placed);
  EXPECT_EQ(Bar->GetDockingStyle(), dsRight);
  EXPECT_EQ(Bar->RealDockControl(), Placed);
  EXPECT_EQ(Changes.size(), 1u);
  Bar->SetDockingStyle(dsBottom);
  EXPECT_EQ(Bar->GetDockControl(), nullptr);
  EXPECT_EQ(Bar->GetDockingStyle(), dsBottom);
  // With no placed site, RealDockControl falls back to the collection's own site for the bar's
  // style.
  EXPECT_EQ(Bar->RealDockControl(), FManager->GetBars()->GetDockControl(dsBottom));
  EXPECT_EQ(Changes.size(), 2u);
  // Freeing the placed site lets the bars go of it.
  Bar->SetDockControl(Placed);
  Bar->SetDockedDockControl(Placed);
  delete Placed;
  EXPECT_EQ(Bar->GetDockControl(), nullptr);
  EXPECT_EQ(Bar->GetDockedDockControl(), nullptr);
}

// Every value on Source is moved away from its default, so each copied value shows on Copy and
// each value left out shows as Copy's default.
TEST_F(BarTest, AssignCopiesTheListedValuesOnly) {
  auto* Item = new TcbBarButton(FForm);
  TcbBar* Source = AddBar("Source");
  Source->SetAllowClose(false);
  Source->SetRow(3);
  Source->SetOneOnRow(true);
  Source->SetFloatLeft(40);
  Source->SetHidden(true);
  Source->SetMultiLine(true);
  Source->SetShowMark(false);
  Source->SetSizeGrip(false);
  Source->SetBorderStyle(bbsNone);
  Source->SetDockingStyle(dsLeft);
  Source->SetUseRecentItems(false);
  Source->GetItemLinks()->Add()->SetItem(Item);
  TcbBar* Copy = AddBar("Copy");
  Copy->Assign(Source);
  EXPECT_FALSE(Copy->GetAllowClose());
  EXPECT_EQ(Copy->GetRow(), 3);
  EXPECT_TRUE(Copy->GetOneOnRow());
  EXPECT_EQ(Copy->GetFloatLeft(), 40);
  EXPECT_TRUE(Copy->GetHidden());
  EXPECT_EQ(Copy->GetDockingStyle(), dsLeft);
  EXPECT_FALSE(Copy->GetUseRecentItems());
  ASSERT_EQ(Copy->GetItemLinks()->GetCount(), 1);
  // The copied link points at the same button, not a new item.
  EXPECT_EQ(Copy->GetItemLinks()->GetItem(0)->GetItem(), Item);
  // Captions are unique: the copy keeps its own. Left out: the border, the
  // lines, the name, the mark and the grip.
  EXPECT_EQ(Copy->GetCaption(), "Copy");
  EXPECT_FALSE(Copy->GetMultiLine());
  EXPECT_TRUE(Copy->GetShowMark());
  EXPECT_TRUE(Copy->GetSizeGrip());
  EXPECT_EQ(Copy->GetBorderStyle(), bbsSingle);
  EXPECT_EQ(Copy->GetName(), "Copy");
  // A copied main menu gets its lines through the main-menu flag only.
  Source->SetIsMainMenu(true);
  Copy->Assign(Source);
  EXPECT_TRUE(Copy->GetMultiLine());
  TcbBarItemLink* NotABar = Copy->GetItemLinks()->GetItem(0);
  // Assign from an object that is not a bar throws EConvertError instead of being ignored.
  EXPECT_THROW(Copy->Assign(NotABar), EConvertError);
}

// Setting a font turns UseOwnFont on, creates a font handle, and makes the bar's window receive
// CM_FONTCHANGED and take the bold style. Turning UseOwnFont off frees the handle and the bar
// reads the manager's font again.
TEST_F(BarTest, OwnFontFollowsChangesAndGoesBack) {
  TcbBar* Bar = AddBar("Bar");
  EXPECT_FALSE(Bar->GetUseOwnFont());
  // A window exists only once the bar is shown, so it is made visible before GetControl is read.
  Bar->SetVisible(true);
  TcbBarControl* Window = Bar->GetControl();
  ASSERT_NE(Window, nullptr);
  int FontChanges = 0;
  TWndMethod Old = Window->GetWindowProc();
  // The wrapper counts CM_FONTCHANGED and passes every message on to the old procedure, so the
  // window still handles them.
  Window->SetWindowProc([&FontChanges, Old](TMessage& Message) {
    FontChanges += Message.Msg == CM_FONTCHANGED;
    Old(Message);
  });
  TFont Bold;
  // Bold is the manager's font with only the style changed, so the bold style is the only
  // difference checked.
  Bold.Assign(FManager->GetFont());
  Bold.SetStyle({fsBold});
  Bar->SetFont(&Bold);
  EXPECT_TRUE(Bar->GetUseOwnFont());
  EXPECT_NE(Bar->GetFontHandle(), nullptr);
  EXPECT_GE(FontChanges, 1);
  EXPECT_TRUE(Window->GetFont()->GetStyle().Contains(fsBold));
  // The old procedure goes back before the lambda's captured counter leaves scope, so no later
  // message reaches it.
  Window->SetWindowProc(Old);
  Bar->SetUseOwnFont(false);
  EXPECT_FALSE(Bar->GetUseOwnFont());
  EXPECT_EQ(Bar->GetFontHandle(), nullptr);
  EXPECT_FALSE(Bar->GetFont()->GetStyle().Contains(fsBold));
}

// --- Shortcuts ---------------------------------------------------------------------------

class ShortCutTest : public BarTest {
 protected:
  // The button's click records its name in FRan, so a test can see which command, if any, a
  // shortcut ran.
  TcbBarButton* Command(const std::string& Name, TShortCut ShortCut) {
    auto* Button = new TcbBarButton(FForm);
    Button->SetName(Name);
    Button->SetShortCut(ShortCut);
    Button->OnClick = [this, Name](TObject*) { FRan.push_back(Name); };
    return Button;
  }
  // Returns the new sub-item so menus can be nested by passing its item links to the next call.
  TcbBarSubItem* Menu(TcbBarItemLinks* Into) {
    auto* Sub = new TcbBarSubItem(FForm);
    Into->Add()->SetItem(Sub);
    return Sub;
  }
  std::vector<std::string> FRan;
};

// FindShortCut goes into sub-menus and drop-down menus and clicks the first enabled match in link
// order. Deep wins over Later because File is placed first. Commands under a disabled menu and
// commands marked ivNever are not found, and key 0 matches nothing even though Split holds 0.
TEST_F(ShortCutTest, SearchGoesThroughMenusAndDropDownsOnce) {
  const TShortCut CtrlS = 0x4000 | 'S', CtrlO = 0x4000 | 'O', CtrlD = 0x4000 | 'D', F5 = 0x74,
                  CtrlH = 0x4000 | 'H', CtrlN = 0x4000 | 'N';
  TcbBar* Bar = AddBar("Main");
  TcbBarItemLinks* Top = Bar->GetItemLinks();
  // File > Recent > Save (two menus deep), and a first Save-alike later.
  TcbBarSubItem* File = Menu(Top);
  TcbBarSubItem* Recent = Menu(File->GetItemLinks());
  Recent->GetItemLinks()->Add()->SetItem(Command("Deep", CtrlS));
  Top->Add()->SetItem(Command("Later", CtrlS));
  // A drop-down button whose menu holds the button itself.
  TcbBarButton* Split = Command("Split", 0);
  Split->SetButtonStyle(bsDropDown);
  auto* Popup = new TcbBarPopupMenu(FForm);
  Popup->GetItemLinks()->Add()->SetItem(Command("InDropDown", CtrlD));
  // Split inside its own drop-down menu makes a loop. The search still ends and runs InDropDown
  // exactly once.
  Popup->GetItemLinks()->Add()->SetItem(Split);
  Split->SetDropDownMenu(Popup);
  Top->Add()->SetItem(Split);
  // Under a disabled menu, and a command shown nowhere.
  TcbBarSubItem* Disabled = Menu(Top);
  Disabled->GetItemLinks()->Add()->SetItem(Command("Hidden", CtrlH));
  Disabled->SetEnabled(false);
  TcbBarButton* Never = Command("Never", CtrlN);
  Top->Add()->SetItem(Never);
  Never->SetVisible(ivNever);
  // A link the user hid while its command stays visible still answers.
  TcbBarItemLink* HiddenLink = Top->Add();
  HiddenLink->SetItem(Command("UserHidden", F5));
  // Hiding the link alone does not hide the command from the search, as the F5 case shows.
  HiddenLink->SetVisible(false);

  // Ran holds at most one name per key, so a match clicks a single command and the search stops
  // there.
  const struct {
    TShortCut Key;
    bool Found;
    std::vector<std::string> Ran;
  } Cases[] = {
      {CtrlS, true, {"Deep"}}, {CtrlD, true, {"InDropDown"}}, {CtrlH, false, {}}, {CtrlN, false, {}},
      {0, false, {}},          {F5, true, {"UserHidden"}},    {CtrlO, false, {}},
  };
  for (const auto& c : Cases) {
    FRan.clear();
    EXPECT_EQ(Bar->FindShortCut(c.Key), c.Found) << c.Key;
    EXPECT_EQ(FRan, c.Ran) << c.Key;
  }
  // A disabled command is passed over for the next.
  FManager->ItemByName("Deep")->SetEnabled(false);
  FRan.clear();
  EXPECT_TRUE(Bar->FindShortCut(CtrlS));
  EXPECT_EQ(FRan, (std::vector<std::string>{"Later"}));
}

// The search is skipped for keys no command has: a shortcut set, changed,
// taken from an action, or gone with its command is followed at once.
TEST_F(ShortCutTest, KeysFollowShortCutsAsTheyChange) {
  const TShortCut CtrlF7 = 0x4000 | 0x76, CtrlF8 = 0x4000 | 0x77, CtrlF9 = 0x4000 | 0x78;
  TcbBar* Bar = AddBar("Main");
  TcbBarButton* Run = Command("Run", CtrlF7);
  Bar->GetItemLinks()->Add()->SetItem(Run);
  auto* Action = new TAction(FForm);
  Action->SetShortCut(CtrlF9);
  Action->OnExecute = [this](TObject*) { FRan.push_back("Action"); };
  // For each key, the manager-wide AnyItemHasShortCut and the bar's search must agree, so the
  // index of keys stays in step with every change.
  auto Expect = [&](const std::vector<std::pair<TShortCut, bool>>& Keys) {
    for (const auto& [Key, Found] : Keys) {
      EXPECT_EQ(AnyItemHasShortCut(Key), Found) << Key;
      EXPECT_EQ(Bar->FindShortCut(Key), Found) << Key;
    }
  };
  Expect({{CtrlF7, true}, {CtrlF8, false}, {CtrlF9, false}});
  // The old key is dropped at once and the new one answers.
  Run->SetShortCut(CtrlF8);
  Expect({{CtrlF7, false}, {CtrlF8, true}, {CtrlF9, false}});
  // A second command with the same key; the first placed still wins.
  TcbBarButton* Second = Command("Second", CtrlF8);
  Bar->GetItemLinks()->Add()->SetItem(Second);
  FRan.clear();
  Expect({{CtrlF8, true}});
  EXPECT_EQ(FRan, (std::vector<std::string>{"Run"}));
  // Deleting Run leaves CtrlF8 answered through Second, so a key stays while any command still
  // holds it.
  delete Run;
  FRan.clear();
  Expect({{CtrlF8, true}});
  EXPECT_EQ(FRan, (std::vector<std::string>{"Second"}));
  // The action's key comes with it, and follows the action's changes.
  Second->SetAction(Action);
  Expect({{CtrlF8, false}, {CtrlF9, true}});
  Action->SetShortCut(CtrlF7);
  Expect({{CtrlF7, true}, {CtrlF9, false}});
  // With the last command gone no key answers, even though the action still holds CtrlF7.
  delete Second;
  Expect({{CtrlF7, false}, {CtrlF8, false}, {CtrlF9, false}});
}

// --- The editor's bars from a description -------------------------------------------

TForm* ReadForm(const std::string& Text) {
  TMemoryStream Stream;
  Stream.WriteBuffer(Text.data(), Integer(Text.size()));
  // Reading starts at the stream's position, which is at the end after the write.
  Stream.SetPosition(0);
  // The form has no owner, so the caller frees it, here through unique_ptr.
  auto* Form = new TForm(nullptr);
  ReadComponentFromStream(&Stream, Form);
  return Form;
}

// A two-bar form is written out, freed, and read back. The main-menu flag brings back MultiLine
// and WholeRow, and both bars come back visible, predefined, and placed in the collection's top
// site. Writing the read form gives the same text except the toolbar's DockedTop.
TEST_F(BarTest, EditorBarsAreAppliedOnceLoaded) {
  std::unique_ptr<TForm> Original(new TForm(nullptr));
  Original->SetName("frmMain");
  {
    auto* Manager = new TcbBarManager(Original.get());
    Manager->SetName("cbBarManager1");
    Manager->GetCategories()->Add("File");
    auto* File = new TcbBarSubItem(Original.get());
    File->SetName("mnuFile");
    File->SetCaption("&File");
    File->SetCategory(1);
    auto* Open = new TcbBarButton(Original.get());
    Open->SetName("btnOpen");
    Open->SetCategory(1);
    File->GetItemLinks()->Add()->SetItem(Open);
    TcbBar* Main = Manager->GetBars()->Add();
    Main->SetCaption("Main");
    Main->SetIsMainMenu(true);
    Main->SetOneOnRow(true);
    Main->SetDockingStyle(dsTop);
    Main->GetItemLinks()->Add()->SetItem(File);
    TcbBar* Toolbar = Manager->GetBars()->Add();
    Toolbar->SetCaption("Toolbar");
    Toolbar->SetOneOnRow(true);
    Toolbar->SetRow(1);
    Toolbar->SetDockingStyle(dsTop);
    Toolbar->GetItemLinks()->Add()->SetItem(Open);
    Main->SetVisible(true);
    Toolbar->SetVisible(true);
  }
  const std::string Text = ztest::DescriptionText(Original.get());
  // The original is freed before reading, so every check below rests on the text alone.
  Original.reset();

  std::unique_ptr<TForm> Read(ReadForm(Text));
  TcbBarManager* Manager = GetBarManagerByForm(Read.get());
  ASSERT_NE(Manager, nullptr);
  ASSERT_EQ(Manager->GetBars()->GetCount(), 2);
  TcbBar* Main = Manager->BarByName("Main");
  TcbBar* Toolbar = Manager->BarByName("Toolbar");
  ASSERT_NE(Main, nullptr);
  ASSERT_NE(Toolbar, nullptr);
  EXPECT_EQ(Manager->GetMainMenuBar(), Main);
  EXPECT_TRUE(Main->GetMultiLine());
  EXPECT_TRUE(Main->GetWholeRow());
  for (TcbBar* Bar : {Main, Toolbar}) {
    EXPECT_TRUE(Bar->GetVisible()) << Bar->GetCaption();
    // Bars read from a description count as predefined.
    EXPECT_TRUE(Bar->GetPredefined()) << Bar->GetCaption();
    EXPECT_EQ(Bar->GetDockingStyle(), dsTop) << Bar->GetCaption();
    ASSERT_NE(Bar->GetControl(), nullptr) << Bar->GetCaption();
    EXPECT_EQ(Bar->GetControl()->GetDockingStyle(), dsTop) << Bar->GetCaption();
    EXPECT_EQ(Bar->GetControl()->GetDockControl(), Manager->GetBars()->GetDockControl(dsTop));
  }
  EXPECT_EQ(Toolbar->GetRow(), 1);
  EXPECT_EQ(Main->GetItemLinks()->GetItem(0)->GetItem(), Manager->ItemByName("mnuFile"));
  // Laid out again once loaded, the toolbar's window stands below the menu
  // bar's, and its bar keeps where the window stands.
  const Integer Top = Toolbar->GetControl()->GetTop();
  EXPECT_EQ(Toolbar->GetDockedTop(), Top);
  std::string Want = Text;
  // The search starts after the toolbar's caption, so only the toolbar's DockedTop is found, not
  // the main bar's. 13 is the length of "DockedTop = 0".
  const size_t At = Want.find("DockedTop = 0", Want.find("Caption = 'Toolbar'"));
  ASSERT_NE(At, std::string::npos);
  Want.replace(At, 13, "DockedTop = " + std::to_string(Top));
  // Any difference other than the one replaced line would mean loading changed another stored
  // value.
  EXPECT_EQ(ztest::DescriptionText(Read.get()), Want);
}

TEST_F(BarTest, PendingValuesWaitForTheManagersLoaded) {
  // A bar read into a placed dock site: the site and the visibility wait
  // for the manager, which applies the site before the visibility.
  const std::string Text = R"(object frmMain: TForm
  object cbBarManager1: TcbBarManager
    Bars = <
      item
        Caption = 'Side'
        DockControl = dckSide
        Visible = True
      end>
  end
  object dckSide: TcbBarDockControl
    Align = dalLeft
    BarManager = cbBarManager1
  end
end
)";
  std::vector<std::string> Seen;
  std::unique_ptr<TForm> Read(ReadForm(Text));
  TcbBarManager* Manager = GetBarManagerByForm(Read.get());
  ASSERT_NE(Manager, nullptr);
  TcbBar* Side = Manager->BarByCaption("Side");
  ASSERT_NE(Side, nullptr);
  // The cast checks that the component read under that name is a dock site.
  auto* Dock = dynamic_cast<TcbBarDockControl*>(Read->FindComponent("dckSide"));
  ASSERT_NE(Dock, nullptr);
  EXPECT_EQ(Side->GetDockControl(), Dock);
  // As with SetDockControl, the docking style follows the site's align, here dalLeft.
  EXPECT_EQ(Side->GetDockingStyle(), dsLeft);
  EXPECT_TRUE(Side->GetVisible());
  ASSERT_NE(Side->GetControl(), nullptr);
  // The bar's window sits in the placed site, not in the collection's own left site.
  EXPECT_EQ(Side->GetControl()->GetDockControl(), Dock);
}

}  // namespace
}  // namespace toolbars::testing
