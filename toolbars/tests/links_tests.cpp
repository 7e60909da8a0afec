// Item links and their collections: use counts, the recent order and the
// cut-off of personalised menus, separators across hidden links,
// accelerators, the links' own values, recursion, and the lists' invariants
// under a long run of changes.
#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/forms/controls.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/resources.h"
#include "platform/user/input.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_sub_item.h"
#include "toolbars/tests/toolbars_test_support.h"
#include "toolbars/toolbars_messages.h"

namespace toolbars::testing {
namespace {

using namespace plat;

class LinksTest : public TToolbarsTest {
 protected:
  void SetUp() override {
    TToolbarsTest::SetUp();
    FForm = MakeForm();
    FManager = MakeManager(FForm);
    FMenu = new TcbBarSubItem(FForm);
    FLinks = FMenu->GetItemLinks();
  }
  // A link to a new button with Caption.
  TcbBarItemLink* AddButton(const std::string& Caption = std::string()) {
    auto* Button = new TcbBarButton(FForm);
    Button->SetCaption(Caption);
    TcbBarItemLink* Link = FLinks->Add();
    Link->SetItem(Button);
    return Link;
  }
  std::vector<TcbBarItemLink*> Recent() const {
    std::vector<TcbBarItemLink*> Out;
    for (Integer i = 0; i < FLinks->RecentCount(); ++i) Out.push_back(FLinks->RecentItems(i));
    return Out;
  }
  std::vector<TcbBarItemLink*> Shown() const {
    std::vector<TcbBarItemLink*> Out;
    for (Integer i = 0; i < FLinks->ShownItemCount(); ++i) Out.push_back(FLinks->ShownItems(i));
    return Out;
  }

  TForm* FForm = nullptr;
  TcbBarManager* FManager = nullptr;
  TcbBarSubItem* FMenu = nullptr;
  TcbBarItemLinks* FLinks = nullptr;
};

TEST_F(LinksTest, NewLinksStartWithTheInitialCountAtTheEnd) {
  TcbBarItemLink* A = AddButton("A");
  TcbBarItemLink* B = AddButton("B");
  EXPECT_EQ(A->GetUseCount(), 20);
  EXPECT_EQ(B->GetUseCount(), 20);
  EXPECT_EQ(FLinks->RecentCount(), 2);
  TcbBarItemLink* C = FLinks->Add();  // no item yet: joins at the end
  EXPECT_EQ(FLinks->RecentItems(2), C);
  EXPECT_EQ(FLinks->RecentItemCount(), -1);  // everything shows
}

TEST_F(LinksTest, RarelyUsedLinksBehindTheLastUsedOneAreCutOff) {
  TcbBarItemLink* A = AddButton("A");
  TcbBarItemLink* B = AddButton("B");
  TcbBarItemLink* C = AddButton("C");
  TcbBarItemLink* D = AddButton("D");
  B->SetMostRecentlyUsed(false);
  D->SetMostRecentlyUsed(false);
  EXPECT_EQ(B->GetUseCount(), 0);
  EXPECT_EQ(Recent(), (std::vector<TcbBarItemLink*>{C, A, B, D}));
  // Counts 20 and 0: threshold 0 + MulDiv(20, 5, 100) = 1.
  EXPECT_EQ(FLinks->RecentItemCount(), 2);
  FLinks->SetShownRecentCount(FLinks->RecentItemCount());
  EXPECT_EQ(Shown(), (std::vector<TcbBarItemLink*>{A, C}));
  // Expanded, everything shows again.
  FLinks->SetShownRecentCount(-1);
  EXPECT_EQ(Shown(), (std::vector<TcbBarItemLink*>{A, B, C, D}));
  FLinks->RestoreShownRecentCount();
  EXPECT_EQ(Shown(), (std::vector<TcbBarItemLink*>{A, C}));
  // In the standard style there is no cut-off.
  FManager->SetStyle(bmsStandard);
  EXPECT_EQ(FLinks->RecentItemCount(), -1);
}

TEST_F(LinksTest, CutOffCountsOnlyVisibleLinks) {
  // A link hidden by its own Visible stands first in the recent order.
  TcbBarItemLink* Used = AddButton("Used");
  TcbBarItemLink* Unused = AddButton("Unused");
  TcbBarItemLink* Hidden = AddButton("Hidden");
  Unused->SetMostRecentlyUsed(false);
  Hidden->SetVisible(false);
  FLinks->MoveInRecentOrder(Hidden, 0);
  FLinks->MoveInRecentOrder(Unused, 1);
  ASSERT_EQ(Recent(), (std::vector<TcbBarItemLink*>{Hidden, Unused, Used}));
  // The heavily used link is not hidden behind the unused one.
  const Integer Count = FLinks->RecentItemCount();
  FLinks->SetShownRecentCount(Count);
  const std::vector<TcbBarItemLink*> ShownLinks = Shown();
  EXPECT_NE(std::find(ShownLinks.begin(), ShownLinks.end(), Used), ShownLinks.end());
  EXPECT_EQ(Count, -1);
}

TEST_F(LinksTest, AUseCountsUpTheChainOfOpenMenus) {
  // Bar -> File menu -> Recent menu -> command.
  TcbBar* Bar = FManager->GetBars()->Add();
  auto* File = new TcbBarSubItem(FForm);
  auto* RecentMenu = new TcbBarSubItem(FForm);
  auto* Command = new TcbBarButton(FForm);
  TcbBarItemLink* OnBar = Bar->GetItemLinks()->Add();
  OnBar->SetItem(File);
  TcbBarItemLink* InFile = File->GetItemLinks()->Add();
  File->GetItemLinks()->Add()->SetItem(new TcbBarButton(FForm));
  InFile->SetItem(RecentMenu);
  TcbBarItemLink* InRecent = RecentMenu->GetItemLinks()->Add();
  RecentMenu->GetItemLinks()->Add()->SetItem(new TcbBarButton(FForm));
  InRecent->SetItem(Command);
  // The open menus: the toolbar in drop-down mode opens File's menu, whose
  // opener opens the Recent menu; each opener's control stays pressed.
  auto* Toolbar = dynamic_cast<TcbBarControl*>(Bar->GetItemLinks()->CreateBarControl());
  ASSERT_NE(Toolbar, nullptr);
  OnBar->CreateControl();
  Toolbar->SetDropDownMode(true);
  OnBar->GetControl()->ControlActivate(true);
  ASSERT_NE(InFile->GetControl(), nullptr);
  InFile->GetControl()->ControlActivate(true);
  ASSERT_NE(InRecent->GetControl(), nullptr);
  RecentMenu->GetItemLinks()->MoveInRecentOrder(InRecent, 1);
  File->GetItemLinks()->MoveInRecentOrder(InFile, 1);

  InRecent->BringToTopInRecentList(true);
  for (TcbBarItemLink* Link : {InRecent, InFile, OnBar}) {
    EXPECT_EQ(Link->GetUseCount(), 21);
    EXPECT_EQ(Link->GetLinks()->RecentItems(0), Link);
  }
}

TEST_F(LinksTest, SeparatorOfAHiddenLinkPassesToTheNextShownOne) {
  TcbBarItemLink* A = AddButton("A");
  TcbBarItemLink* B = AddButton("B");
  TcbBarItemLink* C = AddButton("C");
  A->SetBeginGroup(true);
  B->SetBeginGroup(true);
  EXPECT_FALSE(A->GetBeginGroup());  // shown first
  EXPECT_TRUE(B->GetBeginGroup());
  EXPECT_FALSE(C->GetBeginGroup());
  B->SetVisible(false);
  EXPECT_TRUE(C->GetBeginGroup());
  EXPECT_TRUE(B->GetBeginGroup());  // not shown: its own flag
  B->SetVisible(true);
  B->SetMostRecentlyUsed(false);
  C->GetItem()->SetVisible(ivNever);
  // The cut-off hides B: its separator passes on past it.
  TcbBarItemLink* D = AddButton("D");
  FLinks->SetShownRecentCount(FLinks->RecentItemCount());
  ASSERT_EQ(Shown(), (std::vector<TcbBarItemLink*>{A, D}));
  EXPECT_TRUE(D->GetBeginGroup());
}

TEST_F(LinksTest, DeletingTheDraggedLinkHandsItsSeparatorOn) {
  {
    // The dragged link starts a group, the next does not: the next does now.
    TcbBarItemLink* A = AddButton("A");
    TcbBarItemLink* B = AddButton("B");
    TcbBarItemLink* C = AddButton("C");
    B->SetBeginGroup(true);
    FManager->SetDraggingItemLink(B);
    delete B;
    FManager->SetDraggingItemLink(nullptr);
    EXPECT_TRUE(C->GetStoredBeginGroup());
    EXPECT_FALSE(A->GetStoredBeginGroup());
  }
  FLinks->Clear();
  {
    // The dragged link is the first and the next starts a group: no longer.
    TcbBarItemLink* A = AddButton("A");
    TcbBarItemLink* B = AddButton("B");
    B->SetBeginGroup(true);
    FManager->SetDraggingItemLink(A);
    delete A;
    FManager->SetDraggingItemLink(nullptr);
    EXPECT_FALSE(B->GetStoredBeginGroup());
  }
}

TEST_F(LinksTest, AcceleratorIsTheCharacterAfterTheLastSingleAmpersand) {
  const struct {
    const char* Caption;
    Word Key;
    bool Shift;
    bool Expected;
  } Cases[] = {
      {"&File", 'F', false, true},  {"&File", 'F', true, true},   {"&file", 'F', false, true},
      {"&file", 'F', true, false},  {"R&&D", 'D', false, false},  {"R&&D", 'R', false, false},
      {"A&&&B", 'B', true, true},   {"A&&&B", 'A', false, false}, {"Fil&", 'L', false, false},
      {"&", 'A', false, false},     {"", 'A', false, false},      {"&1 Recent", '1', false, true},
      {"&Ä", 'A', false, false},
  };
  for (const auto& c : Cases) {
    TcbBarItemLink* Link = AddButton(c.Caption);
    TShiftState Shift;
    if (c.Shift) Shift.Include(ssShift);
    EXPECT_EQ(Link->IsAccelerator(c.Key, Shift), c.Expected) << c.Caption << " " << char(c.Key) << c.Shift;
    delete Link->GetItem();
  }
}

TEST_F(LinksTest, AcceleratorSearchCyclesAndSkipsDisabledItems) {
  TcbBarItemLink* Save = AddButton("&Save");
  TcbBarItemLink* Open = AddButton("&Open");
  TcbBarItemLink* SaveAs = AddButton("Save &As");
  TcbBarItemLink* Send = AddButton("&Send");
  const TShiftState None;
  EXPECT_EQ(FLinks->FindItemByAccel('S', None, nullptr), Send);  // after the first
  EXPECT_EQ(FLinks->FindItemByAccel('S', None, Send), Save);
  EXPECT_EQ(FLinks->FindItemByAccel('S', None, Save), Send);
  EXPECT_EQ(FLinks->FindItemByAccel('O', TShiftState{ssAlt}, Save), Open);
  EXPECT_EQ(FLinks->FindItemByAccel('A', None, Open), SaveAs);
  Send->GetItem()->SetEnabled(false);
  EXPECT_EQ(FLinks->FindItemByAccel('S', None, Save), Save);
  EXPECT_EQ(FLinks->FindItemByAccel('X', None, nullptr), nullptr);
}

TEST_F(LinksTest, OwnValuesAreClampedAndResetWithTheirMask) {
  TcbBarItemLink* Link = AddButton("Item");
  Link->SetUserWidth(10);
  EXPECT_EQ(Link->GetUserWidth(), 20);
  Link->SetUserWidth(1000);
  EXPECT_EQ(Link->GetUserWidth(), 600);
  Link->SetUserCaption("Mine");
  Link->SetUserPaintStyle(psCaption);
  EXPECT_EQ(Link->GetUserDefine(), (TcbBarUserDefines{udCaption, udWidth, udPaintStyle}));
  EXPECT_EQ(Link->GetCaption(), "Mine");
  Link->SetUserDefine(TcbBarUserDefines{udWidth});
  EXPECT_EQ(Link->GetUserCaption(), "");
  EXPECT_EQ(Link->GetUserPaintStyle(), psStandard);
  EXPECT_EQ(Link->GetUserWidth(), 600);
  EXPECT_EQ(Link->GetCaption(), "Item");
  // Without an item the link frees itself.
  Link->SetItem(nullptr);
  EXPECT_EQ(FLinks->GetCount(), 0);
  EXPECT_EQ(FLinks->RecentCount(), 0);
}

TEST_F(LinksTest, RecursiveSubItemsAreRefused) {
  auto* Inner = new TcbBarSubItem(FForm);
  Inner->GetItemLinks()->Add()->SetItem(new TcbBarButton(FForm));
  FLinks->Add()->SetItem(Inner);
  // The menu into its own links, and into the links of a menu inside it.
  for (TcbBarItemLinks* Into : {FLinks, Inner->GetItemLinks()}) {
    TcbBarItemLink* Link = Into->Add();
    std::string Message;
    try {
      Link->SetItem(FMenu);
    } catch (const Exception& E) {
      Message = E.Message;
    }
    EXPECT_EQ(Message, LoadStr(kStrRecursiveSubItems));
    EXPECT_EQ(Link->GetItem(), nullptr);
    EXPECT_EQ(FMenu->GetLinkCount(), 0);
    delete Link;
  }
  EXPECT_FALSE(FLinks->HasItem(FMenu));
}

TEST_F(LinksTest, LoadedPlacesAreAppliedAndVisibleLinksPacked) {
  // Refresh: every link is put at its loaded place, in the order of the
  // places; a place beyond the links counts as the last, a negative one as
  // none.
  const struct {
    std::vector<Integer> Loaded;
    std::string Order;
  } Cases[] = {
      {{-1, -1, -1, -1}, "ABCD"},
      {{3, 2, 1, 0}, "DCBA"},
      {{0, 9, -5, 1}, "ADCB"},
      {{2, -1, 0, -1}, "CBAD"},
  };
  for (const auto& c : Cases) {
    FLinks->Clear();
    std::vector<TcbBarItemLink*> Links;
    for (const char* Name : {"A", "B", "C", "D"}) Links.push_back(AddButton(Name));
    for (size_t i = 0; i < Links.size(); ++i) {
      Links[i]->SetLoadedRecentIndex(c.Loaded[i]);
      Links[i]->SetLoadedUseCount(Integer(i) + 1);
    }
    FLinks->RefreshRecentOrder(false);
    std::string Order;
    for (TcbBarItemLink* Link : Recent()) Order += Link->GetItem()->GetCaption();
    EXPECT_EQ(Order, c.Order) << c.Loaded[0] << c.Loaded[1] << c.Loaded[2] << c.Loaded[3];
    for (size_t i = 0; i < Links.size(); ++i) {
      EXPECT_EQ(Links[i]->GetLoadedRecentIndex(), -1);
      if (c.Loaded[i] >= 0) {
        EXPECT_EQ(Links[i]->GetUseCount(), Integer(i) + 1);
      }
    }
  }
  // Pack: visible links first, each group in its order.
  FLinks->Clear();
  std::vector<TcbBarItemLink*> L;
  for (const char* Name : {"A", "B", "C", "D", "E"}) L.push_back(AddButton(Name));
  L[1]->SetVisible(false);
  L[3]->SetVisible(false);
  for (int i = 0; i < 5; ++i) FLinks->MoveInRecentOrder(L[size_t(i)], i);
  FLinks->PackRecentOrder();
  std::string Order;
  for (TcbBarItemLink* Link : Recent()) Order += Link->GetItem()->GetCaption();
  EXPECT_EQ(Order, "ACEBD");
}

// Refreshing with the stored visibility shows or hides links, firing
// OnItemLinkChange: a handler that deletes two other links there leaves
// them out, and the refresh goes on over the rest.
TEST_F(LinksTest, ARefreshWhoseHandlerDeletesOtherLinksGoesOnOverTheRest) {
  for (const char* Name : {"A", "B", "C", "D"}) AddButton(Name);
  FLinks->GetItem(0)->SetLoadedVisible(false);
  FLinks->GetItem(3)->SetLoadedVisible(false);
  bool Deleted = false;
  FManager->OnItemLinkChange = [&](TcbBarManager*, TcbBarItemLink*) {
    if (Deleted) return;
    Deleted = true;
    delete FLinks->GetItem(1);
    delete FLinks->GetItem(1);
  };
  FLinks->RefreshRecentOrder(true);
  EXPECT_TRUE(Deleted);
  ASSERT_EQ(FLinks->GetCount(), 2);
  for (Integer i = 0; i < 2; ++i) {
    EXPECT_EQ(FLinks->GetItem(i)->GetItem()->GetCaption(), i == 0 ? "A" : "D");
    EXPECT_FALSE(FLinks->GetItem(i)->GetVisible());
  }
  FManager->OnItemLinkChange = nullptr;
}

TEST_F(LinksTest, ListsStayConsistentThroughManyChanges) {
  std::mt19937 Random(1234);
  auto Pick = [&](Integer Count) { return Integer(Random() % uint32_t(Count)); };
  std::vector<TcbBarButton*> Items;
  for (int i = 0; i < 6; ++i) Items.push_back(new TcbBarButton(FForm));
  auto* Other = new TcbBarSubItem(FForm);
  Integer Most = 0;
  for (int Step = 0; Step < 600; ++Step) {
    const Integer Count = FLinks->GetCount();
    Most = std::max(Most, Count);
    const int Kind = int(Random() % 10);
    std::string What = std::to_string(Step) + ":" + std::to_string(Kind);
    if (Kind == 0 || Count < 2) {
      FLinks->Add()->SetItem(Items[size_t(Pick(6))]);
    } else if (Kind == 1) {
      delete FLinks->GetItem(Pick(Count));
    } else if (Kind == 2) {
      FLinks->GetItem(Pick(Count))->SetIndex(Pick(Count));
    } else if (Kind == 3) {
      TcbBarItemLink* Link = FLinks->GetItem(Pick(Count));
      Link->SetVisible(!Link->GetVisible());
    } else if (Kind == 4) {
      TcbBarButton* Item = Items[size_t(Pick(6))];
      Item->SetVisible(Item->GetVisible() == ivAlways ? ivNever : ivAlways);
    } else if (Kind == 5) {
      FLinks->GetItem(Pick(Count))->BringToTopInRecentList(true);
    } else if (Kind == 6) {
      TcbBarItemLink* Link = FLinks->GetItem(Pick(Count));
      Link->SetMostRecentlyUsed(!Link->GetMostRecentlyUsed());
    } else if (Kind == 7) {
      // Assign to another collection and back.
      Other->GetItemLinks()->Assign(FLinks);
      ExpectInvariants(Other->GetItemLinks(), What + " other");
      FLinks->Assign(Other->GetItemLinks());
    } else if (Kind == 8) {
      for (Integer i = 0; i < Count; ++i) FLinks->GetItem(i)->SetLoadedRecentIndex(Pick(Count + 3) - 1);
      FLinks->RefreshRecentOrder(Random() % 2 == 0);
    } else {
      FLinks->SetShownRecentCount(Random() % 2 == 0 ? -1 : FLinks->RecentItemCount());
    }
    ExpectInvariants(FLinks, What);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_GE(Most, 5);
}

}  // namespace
}  // namespace toolbars::testing
