// The list and container items: the commands a list item makes in a menu
// (numbers, the checked entry, separators), its data index, the click
// order of a chosen command, the menu put back exactly when it closes
// (also when the strings or the repeated links changed meanwhile), the own
// link while customising, and a container's own menu on a toolbar.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/user/backends/headless/headless.h"
#include "testing/golden.h"
#include "testing/ui/ui_test_kit.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/tests/menu_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

class ContainerItemTest : public TMenuFixture {
 protected:
  // "File": "&Open", the list item "&Recent" with Strings, "E&xit".
  TcbBarSubItem* FileMenu(const std::vector<std::string>& Strings) {
    // FList always points at the list made by the latest call, so tests that call FileMenu once
    // per case follow the newest list.
    FList = new TcbBarListItem(FForm);
    FList->SetCaption("&Recent");
    for (const std::string& s : Strings) FList->GetItems()->Add(s);
    // Both handlers append to FEvents, so a test can read the firing order; a chosen generated
    // command gives "clickitem &2 b", then "clickitem &Recent" for the list, then "click list".
    FList->OnClick = [this](TObject*) { FEvents.push_back("click list"); };
    FManager->OnClickItem = [this](TcbBarManager*, TcbBarItem* Item) {
      FEvents.push_back("clickitem " + Item->GetCaption());
    };
    TcbBarSubItem* File = MakeSubItem("&File", {"&Open"});
    // The list enters the menu through a single link between "&Open" and "E&xit", so its own link
    // sits at index 1 and its generated commands start there; the tests index Links on that basis.
    File->GetItemLinks()->Add()->SetItem(FList);
    AddCommand(File->GetItemLinks(), "E&xit");
    return File;
  }
  // Each link as its caption, "|" first when it stores a group start.
  static std::vector<std::string> Captions(TcbBarItemLinks* Links) {
    std::vector<std::string> Result;
    for (Integer i = 0; i < Links->GetCount(); ++i) {
      TcbBarItemLink* Link = Links->GetItem(i);
      // The "|" mark comes from the group start stored on the link itself, so a generated command
      // that begins a group reads as "|&1 a", and the restored "&Recent" link reads without one.
      Result.push_back((Link->GetStoredBeginGroup() ? "|" : "") + Link->GetCaption());
    }
    return Result;
  }
  // Lists the links in recent-use order, from RecentItems(0) onward, so a test can compare that
  // order before and after a menu opening.
  static std::vector<TcbBarItemLink*> RecentOrder(TcbBarItemLinks* Links) {
    std::vector<TcbBarItemLink*> Result;
    for (Integer i = 0; i < Links->RecentCount(); ++i) Result.push_back(Links->RecentItems(i));
    return Result;
  }
  // Lists the links in their stored order, so a test can check that closing a menu brings back the
  // very same link objects.
  static std::vector<TcbBarItemLink*> LinksOf(TcbBarItemLinks* Links) {
    std::vector<TcbBarItemLink*> Result;
    for (Integer i = 0; i < Links->GetCount(); ++i) Result.push_back(Links->GetItem(i));
    return Result;
  }
  // Integer midpoint of a rectangle. For example, Left 10, Top 20, Right 30, Bottom 40 gives (20,
  // 30).
  static TPoint Centre(const TRect& R) { return {(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; }

  // Set back to nullptr where a test frees the list, so later checks can see that the list went.
  TcbBarListItem* FList = nullptr;
  std::vector<std::string> FEvents;
};

TEST_F(ContainerItemTest, AListItemMakesOneNumberedCommandPerStringInPlaceOfItsLink) {
  // Ten strings are enough to reach the tenth number, which the list shows as "&A" after "&9".
  const std::vector<std::string> Ten = {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9"};
  const struct {
    const char* Name;
    std::vector<std::string> Strings;
    bool ShowNumbers;
    std::vector<std::string> Expected;
  } Cases[] = {
      {"a separator string starts a group", {"a", "-", "b"}, true, {"&Open", "|&1 a", "|&2 b", "E&xit"}},
      {"without numbers", {"a", "b"}, false, {"&Open", "|a", "b", "E&xit"}},
      {"no strings, no commands", {}, true, {"&Open", "E&xit"}},
      {"the tenth is A",
       Ten,
       true,
       {"&Open", "|&1 f0", "&2 f1", "&3 f2", "&4 f3", "&5 f4", "&6 f5", "&7 f6", "&8 f7", "&9 f8", "&A f9",
        "E&xit"}},
  };
  // A fresh menu is built for each case. With {"a", "-", "b"} the "-" makes no command of its own:
  // it only marks "b" as a group start, and the numbers count real strings only, so "b" gets "&2"
  // rather than "&3".
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    TcbBarSubItem* File = FileMenu(c.Strings);
    FList->SetShowNumbers(c.ShowNumbers);
    TcbBarItemLinks* Links = File->GetItemLinks();
    TcbBarSubMenuControl* Menu = Open(Links, {100, 100});
    EXPECT_EQ(Captions(Links), c.Expected);
    // While the menu shows, the list keeps its single link, but that link is taken out of Links
    // (its GetLinks() is null) and the generated commands stand in its place.
    EXPECT_EQ(FList->GetLinkCount(), 1);
    EXPECT_EQ(FList->GetLink(0)->GetLinks(), nullptr);  // out of the menu while it shows
    Menu->CloseMenu();
    // After closing, the list's link is back as "&Recent", with no group mark, whatever the case
    // added.
    EXPECT_EQ(Captions(Links), (std::vector<std::string>{"&Open", "&Recent", "E&xit"}));
  }
}

// Strings "a", "-", "b", "-", "c" have item indexes 0 to 4, with separators at 1 and 3. The data
// index counts only the real strings before the selected one, so ItemIndex 4 gives DataIndex 2.
TEST_F(ContainerItemTest, DataIndexCountsOnlyTheStringsThatAreNotSeparators) {
  auto* List = new TcbBarListItem(FForm);
  for (const char* s : {"a", "-", "b", "-", "c"}) List->GetItems()->Add(s);
  const struct {
    Integer ItemIndex, DataIndex;
  } Reads[] = {{-1, -1}, {0, 0}, {2, 1}, {4, 2}};
  for (const auto& r : Reads) {
    List->SetItemIndex(r.ItemIndex);
    EXPECT_EQ(List->GetDataIndex(), r.DataIndex) << r.ItemIndex;
  }
  const struct {
    Integer DataIndex, ItemIndex;
  } Writes[] = {{0, 0}, {1, 2}, {2, 4}, {5, -1}, {-1, -1}};
  for (const auto& w : Writes) {
    List->SetDataIndex(w.DataIndex);
    EXPECT_EQ(List->GetItemIndex(), w.ItemIndex) << w.DataIndex;
  }
  List->GetItems()->Clear();
  // With no strings at all, even DataIndex 0 has no string to land on, so ItemIndex stays -1.
  List->SetDataIndex(0);
  EXPECT_EQ(List->GetItemIndex(), -1);
}

TEST_F(ContainerItemTest, ChoosingACommandSetsItemIndexAndFiresTheButtonThenTheList) {
  TcbBarSubItem* File = FileMenu({"a", "-", "b"});
  FList->SetShowCheck(true);
  // ItemIndex 0 selects "a", which becomes the checked entry of the menu.
  FList->SetItemIndex(0);
  TcbBarItemLinks* Links = File->GetItemLinks();
  TcbBarSubMenuControl* Menu = Open(Links, {100, 100});
  // The entry of ItemIndex is checked, the other not.
  ASSERT_EQ(FList->GetButtonCount(), 2);
  EXPECT_TRUE(FList->GetButton(0)->GetDown());
  EXPECT_EQ(FList->GetButton(0)->GetButtonStyle(), bsChecked);
  EXPECT_FALSE(FList->GetButton(1)->GetDown());
  // Link index 2 is the second generated command, "&2 b".
  const TPoint P = Centre(RectOf(Links, 2));
  TUITest::ClickAt(Menu, P.X, P.Y);
  TUITest::RunUntilIdle();
  EXPECT_EQ(FEvents, (std::vector<std::string>{"clickitem &2 b", "clickitem &Recent", "click list"}));
  // ItemIndex counts the separator string, so "b" is 2, while its DataIndex is 1.
  EXPECT_EQ(FList->GetItemIndex(), 2);
  EXPECT_EQ(FList->GetDataIndex(), 1);
  // The click closed the menu, so Links has no bar control left and its captions are restored.
  EXPECT_EQ(Links->GetBarControl(), nullptr);
  EXPECT_EQ(Captions(Links), (std::vector<std::string>{"&Open", "&Recent", "E&xit"}));
  // The next opening checks the new entry.
  FEvents.clear();
  Menu = Open(Links, {100, 100});
  // "a" still begins a group after reopening; only the checked state moved to the second button.
  EXPECT_EQ(Captions(Links)[1], "|&1 a");
  EXPECT_FALSE(FList->GetButton(0)->GetDown());
  EXPECT_TRUE(FList->GetButton(1)->GetDown());
  Menu->CloseMenu();
  // Opening and closing the menu without choosing fires none of the click handlers.
  EXPECT_TRUE(FEvents.empty());
}

TEST_F(ContainerItemTest, ClosingPutsTheMenuBackExactlyAfterEveryOpening) {
  TcbBarSubItem* File = FileMenu({"a", "b"});
  TcbBarItemLinks* Links = File->GetItemLinks();
  TcbBarItemLink* Own = Links->GetItem(1);
  // The list's own link is given a use count of 7 and moved to recent position 2, so the test can
  // check that the generated links inherit both.
  Own->SetUseCount(7);
  Links->MoveInRecentOrder(Own, 2);
  const std::vector<TcbBarItemLink*> Order = LinksOf(Links);
  const std::vector<TcbBarItemLink*> Recent = RecentOrder(Links);
  Integer GetData = 0;
  // OnGetData is counted so that the test can show it is asked at every opening (at least 3 times
  // over the 3 rounds).
  FList->OnGetData = [&](TObject*) { ++GetData; };
  for (int Round = 0; Round < 3; ++Round) {
    SCOPED_TRACE(Round);
    TcbBarSubMenuControl* Menu = Open(Links, {100, 100});
    // Four links while open: "&Open", two generated commands, "E&xit".
    ASSERT_EQ(Links->GetCount(), 4);
    for (Integer i : {1, 2}) {
      TcbBarItemLink* Made = Links->GetItem(i);
      EXPECT_EQ(Made->GetSourceLink(), Own);
      EXPECT_EQ(Made->GetUseCount(), 7);
      // Generated link i uses button i - 1, so link 1 shows button 0 and link 2 shows button 1.
      EXPECT_EQ(Made->GetItem(), FList->GetButton(i - 1));
    }
    // Both stand where the list's link stood in the recent order.
    const Integer A = Links->RecentPosition(Links->GetItem(1)), B = Links->RecentPosition(Links->GetItem(2));
    // The two generated links take positions 2 and 3 in the recent order, in either order.
    EXPECT_EQ(std::min(A, B), 2);
    EXPECT_EQ(std::max(A, B), 3);
    // A rebuild while open makes them anew.
    Menu->RecalcBar();
    EXPECT_EQ(Captions(Links), (std::vector<std::string>{"&Open", "|&1 a", "&2 b", "E&xit"}));
    Menu->CloseMenu();
    // After closing, the link objects, the recent order and the use count of 7 are all exactly as
    // before.
    EXPECT_EQ(LinksOf(Links), Order);
    EXPECT_EQ(RecentOrder(Links), Recent);
    EXPECT_EQ(Own->GetUseCount(), 7);
    // After closing, the list only marks its buttons for clearing; they are not freed at once.
    EXPECT_TRUE(FList->GetNeedsClear());
  }
  EXPECT_GE(GetData, 3);
  // Closed, the buttons go at the next opening; none is left shown.
  FList->ClearItems();
  EXPECT_EQ(FList->GetButtonCount(), 0);
}

TEST_F(ContainerItemTest, ClosingFreesOnlyTheGeneratedLinksWhateverChangedMeanwhile) {
  // A list item whose strings change and a container whose repeated link
  // is hidden while the menu is open: the other commands survive.
  auto* Windows = new TcbBarContainerItem(FForm);
  // A container with two commands of its own, placed after "E&xit" and followed by "&Last".
  Windows->SetCaption("&Windows");
  AddCommand(Windows->GetItemLinks(), "1 one.gif");
  AddCommand(Windows->GetItemLinks(), "2 two.gif");
  TcbBarSubItem* File = FileMenu({"a", "b"});
  TcbBarItemLinks* Links = File->GetItemLinks();
  Links->Add()->SetItem(Windows);
  AddCommand(Links, "&Last");
  const std::vector<TcbBarItemLink*> Order = LinksOf(Links);
  TcbBarSubMenuControl* Menu = Open(Links, {100, 100});
  // While open, the container's commands show in its place, and the first of them begins a group.
  EXPECT_EQ(Captions(Links), (std::vector<std::string>{"&Open", "|&1 a", "&2 b", "E&xit", "|1 one.gif",
                                                       "2 two.gif", "&Last"}));
  // Two strings are added and one container link is hidden while the menu is still open; closing
  // must still free only what the opening made.
  FList->GetItems()->Add("c");
  FList->GetItems()->Add("d");
  Windows->GetItemLinks()->GetItem(1)->SetVisible(false);
  Menu->CloseMenu();
  EXPECT_EQ(LinksOf(Links), Order);
  // Everything comes back in order, including the container's own link as "&Windows".
  EXPECT_EQ(Captions(Links), (std::vector<std::string>{"&Open", "&Recent", "E&xit", "&Windows", "&Last"}));
  // The grown strings get buttons of their own at the next opening, even
  // while the old ones are kept.
  FList->SetNeedsClear(false);
  Menu = Open(Links, {100, 100});
  EXPECT_EQ(FList->GetButtonCount(), 4);
  EXPECT_EQ(Captions(Links), (std::vector<std::string>{"&Open", "|&1 a", "&2 b", "&3 c", "&4 d", "E&xit",
                                                       "|1 one.gif", "&Last"}));
  Menu->CloseMenu();
  EXPECT_EQ(LinksOf(Links), Order);
}

TEST_F(ContainerItemTest, AContainerFreedWhileItsLinksShowTakesThemAway) {
  TcbBarSubItem* File = FileMenu({"a", "b"});
  TcbBarItemLinks* Links = File->GetItemLinks();
  TcbBarSubMenuControl* Menu = Open(Links, {100, 100});
  ASSERT_EQ(Links->GetCount(), 4);
  // Freeing the list while its commands show takes those commands out of the menu at once, so four
  // links drop to "&Open" and "E&xit".
  delete FList;
  EXPECT_EQ(Captions(Links), (std::vector<std::string>{"&Open", "E&xit"}));
  Menu->CloseMenu();
  EXPECT_EQ(Captions(Links), (std::vector<std::string>{"&Open", "E&xit"}));
}

// The list's OnGetData, asked as its menu opens, frees the list item or
// the whole menu item: the menu shows what is left, or nothing, and
// touches nothing that went.
TEST_F(ContainerItemTest, AnOnGetDataThatFreesTheListOrItsMenuOpensWhatIsLeft) {
  // The same case runs twice: once freeing the list item, once freeing the whole "&File" item.
  for (bool FreeMenu : {false, true}) {
    SCOPED_TRACE(FreeMenu ? "the menu item" : "the list item");
    TcbBarSubItem* File = FileMenu({"a", "b"});
    // File is captured by value and FList by reference, so the handler can set the fixture member
    // to nullptr after freeing.
    FList->OnGetData = [&, File](TObject*) {
      if (FreeMenu)
        delete File;
      else
        delete FList;
      FList = nullptr;
    };
    TcbBarItemLinks* Links = File->GetItemLinks();
    TcbBarSubMenuControl* Menu = Open(Links, {100, 100});
    if (FreeMenu) {
      // Freeing the "&File" item also takes its open menu away.
      EXPECT_FALSE(IsBarControlAlive(Menu));
    } else {
      ASSERT_TRUE(IsBarControlAlive(Menu));
      EXPECT_EQ(Captions(Links), (std::vector<std::string>{"&Open", "E&xit"}));
      Menu->CloseMenu();
    }
    EXPECT_EQ(FList, nullptr);
    // In both passes, no bar control is left active afterwards.
    EXPECT_EQ(ActiveBarControl(), nullptr);
  }
}

// The commands a list or a container makes in a menu as it opens fire
// OnItemLinkChange as each is set up; a handler that frees, at any of
// them, the list or container or a link the container copies is the last
// thing done with what went (the sanitizer build proves it), and the menu
// shows what is left.
TEST_F(ContainerItemTest, AnOnItemLinkChangeThatFreesWhileTheMenuIsMadeIsTheLastThingDoneWithIt) {
  // A list or a container is tested, and either the item itself or one link the container copies
  // is freed.
  enum TKind { kList, kContainer };
  enum TVictim { vItem, vCopied };
  const char* Victims[] = {"the list or container", "a link copied"};
  for (const TKind Kind : {kList, kContainer})
    for (const TVictim Victim : {vItem, vCopied}) {
      // A list has no link for a container to copy, so that pairing is skipped.
      if (Kind == kList && Victim == vCopied) continue;
      // Nth picks which OnItemLinkChange call does the freeing; a case where the opening fires
      // fewer than Nth changes ends the loop for that pairing.
      for (int Nth = 1; Nth <= 6; ++Nth) {
        SCOPED_TRACE(std::string(Kind == kList ? "a list" : "a container") + ", change " + std::to_string(Nth) +
                     " frees " + Victims[Victim]);
        // The previous case deleted the form, so a new form and manager are made with the same
        // bounds.
        if (FForm == nullptr) {
          FForm = MakeForm();
          FForm->SetBounds(50, 40, 400, 300);
          FForm->Show();
          FManager = MakeManager(FForm);
        }
        TcbBarSubItem* File = nullptr;
        TCustomcbBarContainerItem* Item = nullptr;
        if (Kind == kList) {
          File = FileMenu({"a", "b", "c"});
          Item = FList;
        } else {
          auto* Windows = new TcbBarContainerItem(FForm);
          Windows->SetCaption("&Windows");
          for (const char* Caption : {"1 one.gif", "2 two.gif", "3 three.gif"})
            AddCommand(Windows->GetItemLinks(), Caption);
          // The second copied command begins a group, so the copies include a separator.
          Windows->GetItemLinks()->GetItem(1)->SetBeginGroup(true);
          File = MakeSubItem("&File", {"&Open"});
          File->GetItemLinks()->Add()->SetItem(Windows);
          Item = Windows;
        }
        int Changes = 0;
        bool Freed = false;
        FManager->OnItemLinkChange = [&](TcbBarManager*, TcbBarItemLink*) {
          // Counts the calls and frees once, at the Nth call; any later calls do nothing.
          if (Freed || ++Changes < Nth) return;
          Freed = true;
          switch (Victim) {
            case vItem:
              delete Item;
              break;
            case vCopied:
              delete Item->GetItemLinks()->GetItem(1);
              break;
          }
        };
        TcbBarSubMenuControl* Menu = Open(File->GetItemLinks(), {100, 100});
        // Idle processing runs after the opening, so any deferred work meets the freed objects;
        // the menu is closed only if it is still alive.
        TUITest::RunUntilIdle();
        if (IsBarControlAlive(Menu)) Menu->CloseMenu();
        TUITest::RunUntilIdle();
        EXPECT_EQ(ActiveBarControl(), nullptr);
        // A fresh form for the next case.
        FManager->OnItemLinkChange = nullptr;
        // The handler is cleared first, so tearing down the form fires no more freeing.
        ForgetForm(FForm);
        delete FForm;
        FForm = nullptr;
        FManager = nullptr;
        FList = nullptr;
        // No bar control may outlive its form.
        EXPECT_TRUE(LiveBarControls().empty());
        // The test stops at the first failing case, so one fault does not repeat across the rest
        // of the loop.
        if (HasFailure()) return;
        if (!Freed) {
          // The list sets up each command's command and separator.
          EXPECT_GT(Nth, 2);
          break;
        }
      }
    }
}

TEST_F(ContainerItemTest, WhileCustomisingTheOwnLinkShowsInParentheses) {
  TcbBarSubItem* File = FileMenu({"a", "b"});
  TcbBarItemLinks* Links = File->GetItemLinks();
  // With customising on, the opening generates nothing: the list's own link stays, its caption is
  // shown in parentheses, and it does not expand.
  FManager->SetCustomizing(true);
  TcbBarSubMenuControl* Menu = Open(Links, {100, 100});
  EXPECT_EQ(Captions(Links), (std::vector<std::string>{"&Open", "&Recent", "E&xit"}));
  ASSERT_NE(Links->GetItem(1)->GetControl(), nullptr);
  EXPECT_EQ(Links->GetItem(1)->GetControl()->GetCaption(), "(&Recent)");
  EXPECT_FALSE(Links->GetItem(1)->GetControl()->IsExpandable());
  Menu->CloseMenu();
  FManager->SetCustomizing(false);
}

TEST_F(ContainerItemTest, GoldenMenuWithANumberedCheckedList) {
  // ItemIndex 1 checks "two.gif", and the "-" string makes "three.gif" begin a group.
  TcbBarSubItem* File = FileMenu({"one.gif", "two.gif", "-", "three.gif"});
  FList->SetShowCheck(true);
  FList->SetItemIndex(1);
  TcbBarSubMenuControl* Menu = Open(File->GetItemLinks(), {100, 100});
  EXPECT_TRUE(ztest::MatchesGolden(Menu->GetHandle(), "golden/menu_list_item.png"));
  Menu->CloseMenu();
}

class ContainerToolbarTest : public ContainerItemTest {
 protected:
  // A floating toolbar with "&Tools" and the container Item.
  TcbBar* FloatingBar(TcbBarItem* Item) {
    // The bar floats at (80, 60) with a client width of 200. The idle run lays it out before any
    // test reads its item rectangles.
    TcbBar* Bar = FManager->GetBars()->Add();
    Bar->SetCaption("Bar");
    AddCommand(Bar->GetItemLinks(), "&Tools");
    Bar->GetItemLinks()->Add()->SetItem(Item);
    Bar->SetFloatLeft(80);
    Bar->SetFloatTop(60);
    Bar->SetFloatClientWidth(200);
    Bar->SetDockingStyle(dsNone);
    Bar->SetVisible(true);
    TUITest::RunUntilIdle();
    return Bar;
  }
  static TContainerItemSubMenuControl* MenuOf(TCustomcbBarContainerItem* Item) {
    // The cast yields nullptr when the container's links have no bar control or when that control
    // is of another kind; tests use this to tell an open container menu from a closed one.
    return dynamic_cast<TContainerItemSubMenuControl*>(Item->GetItemLinks()->GetBarControl());
  }
};

TEST_F(ContainerToolbarTest, OnAToolbarAContainerOpensAMenuOfItsOwn) {
  auto* Windows = new TcbBarContainerItem(FForm);
  Windows->SetCaption("&Windows");
  AddCommand(Windows->GetItemLinks(), "1 one.gif");
  AddCommand(Windows->GetItemLinks(), "2 two.gif");
  TcbBar* Bar = FloatingBar(Windows);
  TcbBarControl* Window = Bar->GetControl();
  // Link 1 of the bar is the container, because "&Tools" is link 0.
  const TPoint P = Centre(Bar->GetItemLinks()->GetItem(1)->GetItemRect());
  TUITest::ClickAt(Window, P.X, P.Y);
  TUITest::RunUntilIdle();
  TContainerItemSubMenuControl* Menu = MenuOf(Windows);
  ASSERT_NE(Menu, nullptr);
  EXPECT_EQ(Menu->GetContainer(), Windows);
  EXPECT_FALSE(Menu->IsCustomizing());
  // On a toolbar the container shows its own links in its own menu, unchanged, rather than
  // generating copies.
  EXPECT_EQ(Captions(Windows->GetItemLinks()), (std::vector<std::string>{"1 one.gif", "2 two.gif"}));
  ztest::TPicturePixels Screen;
  ASSERT_TRUE(headless::CaptureScreen(Screen));
  TRect Area;
  // A 200 by 110 area is copied row by row from the captured screen, starting at the bar window's
  // top-left corner, so the picture holds the bar and the menu below it.
  GetWindowRect(Window->GetHandle(), &Area);
  ztest::TPicturePixels Shot;
  Shot.Width = 200;
  Shot.Height = 110;
  for (int y = 0; y < Shot.Height; ++y)
    for (int x = 0; x < Shot.Width; ++x) Shot.Pixels.push_back(Screen.At(Area.Left + x, Area.Top + y));
  EXPECT_TRUE(ztest::MatchesGolden(Shot, "golden/toolbar_container_menu.png"));
  Menu->CloseMenu();
  // Closing leaves the container with just its own two links.
  EXPECT_EQ(Windows->GetItemLinks()->GetCount(), 2);
}

TEST_F(ContainerToolbarTest, OnAToolbarAListMakesItsCommandsInItsOwnMenuAndTakesThemAway) {
  // FileMenu is called only to make FList and set the event handlers.
  TcbBarSubItem* Unused = FileMenu({"a", "-", "b"});
  (void)Unused;
  TcbBar* Bar = FloatingBar(FList);
  TcbBarControl* Window = Bar->GetControl();
  const TPoint P = Centre(Bar->GetItemLinks()->GetItem(1)->GetItemRect());
  TUITest::ClickAt(Window, P.X, P.Y);
  TUITest::RunUntilIdle();
  TContainerItemSubMenuControl* Menu = MenuOf(FList);
  ASSERT_NE(Menu, nullptr);
  TcbBarItemLinks* Own = FList->GetItemLinks();
  // Here both generated commands begin a group: "a" because it is first, "b" because the "-"
  // string comes before it.
  EXPECT_EQ(Captions(Own), (std::vector<std::string>{"|&1 a", "|&2 b"}));
  // Each generated command records the bar's link to the list as its source.
  EXPECT_EQ(Own->GetItem(0)->GetSourceLink(), Bar->GetItemLinks()->GetItem(1));
  const TPoint Q = Centre(Own->GetItem(1)->GetItemRect());
  TUITest::ClickAt(Menu, Q.X, Q.Y);
  TUITest::RunUntilIdle();
  // The same click order as in a menu: the button, then the list through the manager, then the
  // list's OnClick.
  EXPECT_EQ(FEvents, (std::vector<std::string>{"clickitem &2 b", "clickitem &Recent", "click list"}));
  EXPECT_EQ(FList->GetItemIndex(), 2);
  EXPECT_EQ(MenuOf(FList), nullptr);
  // After the click the list's own menu is gone, its generated links are removed, and its buttons
  // are only marked for clearing.
  EXPECT_EQ(Own->GetCount(), 0);
  EXPECT_TRUE(FList->GetNeedsClear());
}

}  // namespace
}  // namespace toolbars::testing
