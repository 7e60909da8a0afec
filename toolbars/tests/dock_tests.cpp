// Dock sites: the rows of toolbar windows on the editor-like form, row
// bands that tell a dragged bar where it lands, inserting bars (whole-row
// bars, limits, restored rows), the row layout along each edge (short and
// long rows, rest space, a dragged window), the site's size, placed sites,
// and showing, hiding and re-placing bars.
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "platform/user/paint.h"
#include "platform/user/user.h"
#include "testing/ui/ui_test_kit.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/dock_control.h"
#include "toolbars/tests/toolbar_layout_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

class DockTest : public TToolbarLayoutFixture {
 protected:
  TcbDockControl* Site(TcbBarDockingStyle Style) { return FManager->GetBars()->GetDockControl(Style); }
  // The bars of each row of Dock, by caption.
  static std::vector<std::vector<std::string>> Rows(TcbDockControl* Dock) {
    std::vector<std::vector<std::string>> Result;
    for (Integer r = 0; r < Dock->GetRowCount(); ++r) {
      Result.emplace_back();
      for (Integer c = 0; c < Dock->GetRow(r)->GetColCount(); ++c)
        Result.back().push_back(Dock->GetRow(r)->GetCol(c)->GetBarControl()->GetBar()->GetCaption());
    }
    return Result;
  }
  // A bar of three 22x22 boxes wanting Row (and At along it) in the side
  // site of Style.
  TcbBar* NamedBar(const std::string& Caption, TcbBarDockingStyle Style, Integer Row, bool OneOnRow,
                   bool WholeRow = false, Integer At = 0, bool Show = true) {
    TcbBar* Bar = FManager->GetBars()->Add();
    Bar->SetCaption(Caption);
    Bar->SetShowMark(false);
    AddBoxes(Bar->GetItemLinks(), std::vector<TBox>(3, TBox{22, 22}));
    Bar->SetDockingStyle(Style);
    Bar->SetRow(Row);
    Bar->SetOneOnRow(OneOnRow);
    Bar->SetWholeRow(WholeRow);
    if (Style == dsLeft || Style == dsRight)
      Bar->SetDockedTop(At);
    else
      Bar->SetDockedLeft(At);
    if (Show) Bar->SetVisible(true);
    return Bar;
  }
};

TcbBar* BarOf(TcbBarManager* Manager, const std::string& Caption) { return Manager->BarByCaption(Caption); }

// --- The editor-like form -------------------------------------------------------------------------

TEST_F(DockTest, EditorBarsStandInTheTopDockAndTheToolbarTruncatesFromItsEnd) {
  TEditorBarsForm* Form = MakeEditorForm();
  TcbBarManager* Manager = GetBarManagerByForm(Form);
  ASSERT_NE(Manager, nullptr);
  TcbDockControl* Top = Manager->GetBars()->GetDockControl(dsTop);
  EXPECT_EQ(Rows(Top), (std::vector<std::vector<std::string>>{{"Main"}, {"Toolbar"}}));
  TcbBarControl* Menu = BarOf(Manager, "Main")->GetControl();
  TcbBarControl* Tool = BarOf(Manager, "Toolbar")->GetControl();
  ASSERT_NE(Menu, nullptr);
  ASSERT_NE(Tool, nullptr);
  EXPECT_TRUE(Menu->GetVisible());
  EXPECT_TRUE(Tool->GetVisible());
  // The menu bar is one whole row as wide as the dock; its titles follow
  // one another, each as wide as its control.
  EXPECT_EQ(Menu->GetLeft(), 0);
  EXPECT_EQ(Menu->GetTop(), 0);
  EXPECT_EQ(Menu->GetWidth(), Top->GetClientWidth());
  TcbBarItemLinks* Titles = Menu->GetItemLinks();
  ASSERT_EQ(Titles->ShownItemCount(), 5);
  for (Integer i = 0, Left = 0; i < 5; ++i) {
    const TRect R = Titles->ShownItems(i)->GetItemRect();
    EXPECT_EQ(R.Left, Left) << i;
    EXPECT_EQ(R.Width(), Titles->ShownItems(i)->GetControl()->Width()) << i;
    Left = R.Right;
  }
  EXPECT_EQ(Tool->GetTop(), Menu->GetHeight());
  EXPECT_EQ(Top->GetHeight(), Menu->GetHeight() + Tool->GetHeight());

  // At the editor's least width the toolbar shows all its commands, groups
  // apart by their gaps (the drop-down's own width W in the middle).
  TcbBarItemLinks* Links = Tool->GetItemLinks();
  ASSERT_EQ(Links->ShownItemCount(), 11);
  const Integer W = Links->ShownItems(2)->GetControl()->Width();
  const Integer Lefts[] = {0, 29, 58, 64 + W, 87 + W, 116 + W, 139 + W, 168 + W, 197 + W, 220 + W, 243 + W};
  for (Integer i = 0; i < 11; ++i) {
    const TRect R = Links->ShownItems(i)->GetItemRect();
    EXPECT_EQ(R.Left, Lefts[i]) << i;
    if (i != 2) {
      EXPECT_EQ(R, (TRect{Lefts[i], 0, Lefts[i] + 23, 22})) << i;
    }
  }
  EXPECT_FALSE(Tool->GetTruncated());

  // Narrowed, it hides its commands from the end and keeps room for the
  // mark; widened, it shows them all again.
  Form->SetClientWidth(200);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Tool->GetWidth(), 200);
  EXPECT_TRUE(Tool->GetTruncated());
  EXPECT_TRUE(Tool->MarkExists());
  // Links are placed in order (a personalised bar shows the leading part
  // of its recent order, here the link order), up to the first that does
  // not fit before the mark.
  Integer Placed = 0;
  while (Placed < Links->ShownItemCount() && Links->ShownItems(Placed)->GetItemRect().Width() > 0) ++Placed;
  ASSERT_GT(Placed, 0);
  ASSERT_LT(Placed, Links->VisibleItemCount());
  for (Integer i = 0; i < Placed; ++i) EXPECT_EQ(Links->ShownItems(i), Links->VisibleItems(i)) << i;
  EXPECT_EQ(Links->VisibleItems(Placed)->GetItem()->GetCaption(), "Move Frame &Up");
  EXPECT_LE(Links->ShownItems(Placed - 1)->GetItemRect().Right, Tool->GetClientWidth() - 11);
  EXPECT_EQ(Menu->GetWidth(), Top->GetClientWidth());
  Form->SetClientWidth(527);
  TUITest::RunUntilIdle();
  EXPECT_FALSE(Tool->GetTruncated());
  ASSERT_EQ(Links->ShownItemCount(), 11);
  EXPECT_GT(Links->ShownItems(10)->GetItemRect().Width(), 0);
  EXPECT_EQ(Top->GetHeight(), Menu->GetHeight() + Tool->GetHeight());
}

// --- Row bands ------------------------------------------------------------------------------------

TEST_F(DockTest, RowAtPointFindsBandsBeforeInAndAfterTheRows) {
  struct TBand {
    Integer C, Row;
    bool NewRow;
  };
  // Two rows 26 thick; the near sites' bands split 9/5/9 from the row's
  // start, the far sites' from its end.
  const std::vector<TBand> Near = {{-20, -1, false}, {-12, 0, true}, {-5, 0, false}, {4, 0, false},
                                   {10, 1, true},    {20, 1, false}, {30, 1, false}, {37, 2, true},
                                   {45, 2, true},    {60, 2, true}};
  const std::vector<TBand> Far = {{-20, -1, false}, {-12, 0, true}, {-5, 0, false}, {5, 0, false},
                                  {14, 1, true},    {20, 1, false}, {30, 1, false}, {40, 2, true},
                                  {50, 2, true},    {60, 2, true}};
  for (TcbBarDockingStyle Style : {dsTop, dsLeft, dsBottom, dsRight}) {
    SCOPED_TRACE(int(Style));
    TcbDockControl* Dock = Site(Style);
    Integer Row = -9;
    bool NewRow = false;
    Dock->RowAtPoint(Dock->ClientToScreen(TPoint{5, 5}), Row, NewRow);
    EXPECT_EQ(Row, 0);
    EXPECT_TRUE(NewRow);
    NamedBar("A" + std::to_string(Style), Style, 0, true);
    NamedBar("B" + std::to_string(Style), Style, 1, true);
    ASSERT_EQ(Dock->GetRowCount(), 2);
    ASSERT_EQ(Dock->RowsSize(), 52);
    for (const TBand& Band : Style == dsTop || Style == dsLeft ? Near : Far) {
      SCOPED_TRACE(Band.C);
      const TPoint Client = Dock->IsVertical() ? TPoint{Band.C, 5} : TPoint{5, Band.C};
      Dock->RowAtPoint(Dock->ClientToScreen(Client), Row, NewRow);
      EXPECT_EQ(Row, Band.Row);
      EXPECT_EQ(NewRow, Band.NewRow);
    }
  }
}

// --- Inserting ------------------------------------------------------------------------------------

TEST_F(DockTest, InsertBarKeepsWholeRowBarsAloneAndLimitsTheRow) {
  TcbDockControl* Top = Site(dsTop);
  using TRows = std::vector<std::vector<std::string>>;
  NamedBar("A", dsTop, 0, true);
  // A whole-row bar takes a row of its own even when asked to share.
  NamedBar("Whole", dsTop, 1, false, true);
  EXPECT_EQ(Rows(Top), (TRows{{"A"}, {"Whole"}}));
  // Asking for the whole-row bar's row makes a new row in its place.
  NamedBar("B", dsTop, 1, false);
  EXPECT_EQ(Rows(Top), (TRows{{"A"}, {"B"}, {"Whole"}}));
  // A row past the last: the last row when sharing, else a new last row.
  NamedBar("C", dsTop, 7, true);
  EXPECT_EQ(Rows(Top), (TRows{{"A"}, {"B"}, {"Whole"}, {"C"}}));
  NamedBar("D", dsTop, 9, false, false, 100);
  EXPECT_EQ(Rows(Top), (TRows{{"A"}, {"B"}, {"Whole"}, {"C", "D"}}));
  // A new row asked for at a row's index comes before it.
  NamedBar("E", dsTop, 0, true);
  EXPECT_EQ(Rows(Top), (TRows{{"E"}, {"A"}, {"B"}, {"Whole"}, {"C", "D"}}));
}

TEST_F(DockTest, RestoredRowsAreBoundedAndEmptyOnesDropped) {
  TcbDockControl* Top = Site(dsTop);
  const struct {
    Integer RowA, RowB;
    std::vector<std::vector<std::string>> Rows;
  } Cases[] = {
      // Two bars restored into one stored row share it; rows left empty go.
      {2, 2, {{"A", "B"}}},
      {1, 0, {{"B"}, {"A"}}},
      // A corrupt row reaches no further than the manager's bars.
      {INT_MAX, INT_MAX, {{"A", "B"}}},
      {-5, INT_MAX, {{"A"}, {"B"}}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(std::to_string(Case.RowA) + " " + std::to_string(Case.RowB));
    TcbBar* A = NamedBar("A", dsTop, Case.RowA, true, false, 0, false);
    TcbBar* B = NamedBar("B", dsTop, Case.RowB, true, false, 100, false);
    FManager->GetBars()->SetRestoringLayout(true);
    A->SetVisible(true);
    B->SetVisible(true);
    EXPECT_LE(Top->GetRowCount(), FManager->GetBars()->GetCount());
    FManager->GetBars()->SetRestoringLayout(false);
    Top->UpdateDock();
    EXPECT_EQ(Rows(Top), Case.Rows);
    delete A;
    delete B;
    EXPECT_EQ(Top->GetRowCount(), 0);
  }
}

// --- Row layout ----------------------------------------------------------------------------------

TEST_F(DockTest, RowLayoutAlongEachEdge) {
  // Bars of three 22x22 items: 76 long with their border, 43 at least
  // (their first item, the border and room for a mark), 26 thick.
  struct TWant {
    Integer Pos, Len;
    bool Truncated;
  };
  const struct {
    const char* Name;
    Integer L;
    std::vector<Integer> Wants;
    bool RestSpace;
    std::vector<TWant> Out;
  } Cases[] = {
      {"long row keeps places", 300, {0, 200}, false, {{0, 76, false}, {200, 76, false}}},
      {"long row pushes back", 300, {0, 260}, false, {{0, 76, false}, {224, 76, false}}},
      {"rest space", 300, {0, 200}, true, {{0, 200, false}, {200, 76, false}}},
      // The last bar keeps its place and is cut first; the first fills the
      // row's start.
      {"short row", 120, {0, 80}, false, {{0, 76, false}, {76, 44, true}}},
      {"short row, both cut", 110, {0, 60}, false, {{0, 60, true}, {60, 50, true}}},
  };
  for (TcbBarDockingStyle Style : {dsTop, dsBottom, dsLeft, dsRight}) {
    for (const auto& Case : Cases) {
      SCOPED_TRACE(std::string(Case.Name) + " " + std::to_string(Style));
      const bool Vertical = Style == dsLeft || Style == dsRight;
      if (Vertical)
        FForm->SetClientHeight(Case.L);
      else
        FForm->SetClientWidth(Case.L);
      TcbBar* A = NamedBar("A", Style, 0, true);
      A->SetUseRestSpace(Case.RestSpace);
      TcbBar* B = NamedBar("B", Style, 0, false, false, 100);
      TcbDockControl* Dock = Site(Style);
      ASSERT_EQ(Dock->GetRowCount(), 1);
      ASSERT_EQ(Dock->GetRow(0)->GetColCount(), 2);
      for (Integer c = 0; c < 2; ++c)
        Dock->GetRow(0)->GetCol(c)->SetPos(Vertical ? TPoint{0, Case.Wants[size_t(c)]}
                                                    : TPoint{Case.Wants[size_t(c)], 0});
      Dock->UpdateDock();
      Integer c = 0;
      for (TcbBar* Bar : {A, B}) {
        TcbBarControl* Window = Bar->GetControl();
        const TWant& Want = Case.Out[size_t(c++)];
        EXPECT_EQ(Vertical ? Window->GetTop() : Window->GetLeft(), Want.Pos) << c;
        EXPECT_EQ(Vertical ? Window->GetHeight() : Window->GetWidth(), Want.Len) << c;
        EXPECT_EQ(Vertical ? Window->GetLeft() : Window->GetTop(), 0) << c;
        EXPECT_EQ(Vertical ? Window->GetWidth() : Window->GetHeight(), 26) << c;
        EXPECT_EQ(Window->GetTruncated(), Want.Truncated) << c;
      }
      EXPECT_EQ(Vertical ? Dock->GetWidth() : Dock->GetHeight(), 26);
      delete A;
      delete B;
    }
  }
}

TEST_F(DockTest, WindowBehindTheDraggedOneFollowsIt) {
  FForm->SetClientWidth(150);
  TcbBar* A = NamedBar("A", dsTop, 0, true);
  TcbBar* B = NamedBar("B", dsTop, 0, false, false, 20);
  TcbBar* C = NamedBar("C", dsTop, 0, false, false, 140);
  TcbDockControl* Top = Site(dsTop);
  ASSERT_EQ(Rows(Top), (std::vector<std::vector<std::string>>{{"A", "B", "C"}}));
  TcbDockRow* Row = Top->GetRow(0);
  for (const bool Dragging : {false, true}) {
    SCOPED_TRACE(Dragging);
    Row->GetCol(0)->SetPos(TPoint{0, 0});
    Row->GetCol(1)->SetPos(TPoint{20, 0});
    Row->GetCol(2)->SetPos(TPoint{140, 0});
    FManager->GetBars()->SetMoving(Dragging);
    FManager->GetBars()->SetDragControl(Dragging ? B->GetControl() : nullptr);
    Top->UpdateDock();
    // B ends at 43 + 76 = 119 at the latest: C waits there, not at 140.
    EXPECT_EQ(Row->GetCol(2)->GetPos().X, Dragging ? 119 : 140);
    EXPECT_EQ(C->GetControl()->GetLeft(), 107);
    EXPECT_EQ(A->GetControl()->GetLeft(), 0);
  }
  FManager->GetBars()->SetMoving(false);
  FManager->GetBars()->SetDragControl(nullptr);
}

// --- The site's size ------------------------------------------------------------------------------

TEST_F(DockTest, SitesSizeToTheirRowsAndFarSitesKeepTheirOuterEdge) {
  FManager->SetSunkenBorder(true);
  for (TcbBarDockingStyle Style : {dsTop, dsBottom, dsLeft, dsRight}) {
    SCOPED_TRACE(int(Style));
    TcbDockControl* Dock = Site(Style);
    // Empty: nothing at all, not even the sunken border.
    EXPECT_EQ(Dock->IsVertical() ? Dock->GetWidth() : Dock->GetHeight(), 0);
    TcbBar* Bar = NamedBar("A", Style, 0, true);
    EXPECT_EQ(Dock->IsVertical() ? Dock->GetWidth() : Dock->GetHeight(), 26 + 2);
    if (Style == dsBottom) {
      EXPECT_EQ(Dock->GetTop() + Dock->GetHeight(), FForm->GetClientHeight());
    }
    if (Style == dsRight) {
      EXPECT_EQ(Dock->GetLeft() + Dock->GetWidth(), FForm->GetClientWidth());
    }
    delete Bar;
    EXPECT_EQ(Dock->IsVertical() ? Dock->GetWidth() : Dock->GetHeight(), 0);
  }
}

// --- Placed sites ----------------------------------------------------------------------------------

TEST_F(DockTest, PlacedSiteColourAndAlign) {
  auto* Dock = new TcbBarDockControl(FForm);
  Dock->SetParent(FForm);
  Dock->SetBarManager(FManager);
  Dock->SetColor(clRed);
  EXPECT_TRUE(Dock->GetUseOwnColor());
  Dock->SetUseOwnColor(false);
  FManager->GetBars()->SetRestoringLayout(true);
  Dock->SetParentColor(true);
  EXPECT_FALSE(Dock->GetUseOwnColor());
  FManager->GetBars()->SetRestoringLayout(false);
  Dock->SetParentColor(false);
  EXPECT_TRUE(Dock->GetUseOwnColor());

  TcbBar* Bar = DockBar(dsTop, {{22, 22}, {22, 22}}, 0, Dock);
  ASSERT_NE(Bar->GetControl(), nullptr);
  EXPECT_EQ(Bar->GetControl()->GetDockControl(), Dock);
  Dock->SetDockAlign(dalLeft);
  EXPECT_EQ(Bar->GetControl()->GetDockingStyle(), dsLeft);
  EXPECT_EQ(Bar->GetDockingStyle(), dsLeft);
  EXPECT_FALSE(FManager->GetLockUpdate());
}

TEST_F(DockTest, ReMadeSiteShowsItsBarsAgain) {
  auto* Dock = new TcbBarDockControl(FForm);
  Dock->SetParent(FForm);
  Dock->SetBarManager(FManager);
  TcbBar* Bar = DockBar(dsTop, {{22, 22}, {22, 22}}, 0, Dock);
  Bar->SetDockedDockControl(Dock);
  TcbBarControl* Before = Bar->GetControl();
  ASSERT_NE(Before, nullptr);
  Dock->RecreateWnd();
  TUITest::RunUntilIdle();
  ASSERT_TRUE(Bar->GetVisible());
  TcbBarControl* After = Bar->GetControl();
  ASSERT_NE(After, nullptr);
  EXPECT_TRUE(After->HandleAllocated());
  EXPECT_TRUE(After->GetVisible());
  EXPECT_EQ(After->GetDockControl(), Dock);
  ASSERT_EQ(Dock->GetRowCount(), 1);
  EXPECT_EQ(Dock->GetRow(0)->GetCol(0)->GetBarControl(), After);
  EXPECT_TRUE(FManager->GetPendingVisibleBars()->empty());
}

// --- Showing, hiding, re-placing ---------------------------------------------------------------------

TEST_F(DockTest, ShowingHidingAndMovingBars) {
  std::vector<std::string> Changes;
  FManager->OnBarVisibleChange = [&](TObject*, TcbBar* Bar) {
    Changes.push_back(Bar->GetCaption() + (Bar->GetVisible() ? "+" : "-"));
  };
  TcbBar* Bar = NamedBar("A", dsTop, 0, true);
  TcbBarControl* Window = Bar->GetControl();
  ASSERT_NE(Window, nullptr);
  EXPECT_TRUE(Window->GetVisible());
  EXPECT_EQ(Window->GetParent(), Site(dsTop));
  // Moved to another side: a new window in the new site.
  Bar->SetDockingStyle(dsLeft);
  ASSERT_NE(Bar->GetControl(), nullptr);
  EXPECT_EQ(Bar->GetControl()->GetDockControl(), Site(dsLeft));
  EXPECT_EQ(Site(dsTop)->GetRowCount(), 0);
  EXPECT_EQ(Rows(Site(dsLeft)), (std::vector<std::vector<std::string>>{{"A"}}));
  // Floating: placed at its stored place, shown with the active form.
  Bar->SetFloatLeft(300);
  Bar->SetFloatTop(200);
  Bar->SetDockingStyle(dsNone);
  TcbBarControl* Floating = Bar->GetControl();
  ASSERT_NE(Floating, nullptr);
  EXPECT_EQ(Floating->GetParent(), nullptr);
  EXPECT_EQ(Floating->GetLeft(), 300);
  EXPECT_EQ(Floating->GetTop(), 200);
  EXPECT_TRUE(IsWindowVisible(Floating->GetHandle()));
  EXPECT_EQ(Site(dsLeft)->GetRowCount(), 0);
  // Hiding stores where the window stood.
  Floating->SetBounds(320, 210, Floating->GetWidth(), Floating->GetHeight());
  Bar->SetVisible(false);
  EXPECT_EQ(Bar->GetFloatLeft(), 320);
  EXPECT_EQ(Bar->GetFloatTop(), 210);
  EXPECT_EQ(Bar->GetControl(), nullptr);
  // A bar shown while its form is hidden waits for the form.
  FForm->Hide();
  Bar->SetVisible(true);
  ASSERT_NE(Bar->GetControl(), nullptr);
  EXPECT_FALSE(Bar->GetControl()->GetVisible());
  EXPECT_EQ(Changes, (std::vector<std::string>{"A+", "A-", "A+", "A-", "A+", "A-", "A+"}));
}

TEST_F(DockTest, LockedManagerLaysOutOnceWhenUnlocked) {
  TcbBar* Bar = NamedBar("Whole", dsTop, 0, true, true);
  TcbBarControl* Window = Bar->GetControl();
  const Integer Width = Window->GetWidth();
  FManager->SetLockUpdate(true);
  FManager->SetLockUpdate(true);
  FForm->SetClientWidth(FForm->GetClientWidth() - 100);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Window->GetWidth(), Width);
  FManager->SetLockUpdate(false);
  EXPECT_EQ(Window->GetWidth(), Width - 100);
}

// --- Laying out only what a change moves ----------------------------------------------------

// The bounds of every docked window of Dock, row by row, and the site's
// size.
std::vector<TRect> Placement(TcbDockControl* Dock) {
  std::vector<TRect> Result{Dock->GetBoundsRect()};
  for (Integer r = 0; r < Dock->GetRowCount(); ++r)
    for (Integer c = 0; c < Dock->GetRow(r)->GetColCount(); ++c)
      Result.push_back(Dock->GetRow(r)->GetCol(c)->GetBarControl()->GetBoundsRect());
  return Result;
}

// A change of one bar lays out its row and the rows after it only; every
// step leaves the windows where a layout of all rows puts them.
TEST_F(DockTest, AChangeOfOneBarLeavesTheRowsAsAWholeLayoutDoes) {
  const struct {
    const char* What;
    std::function<void()> Step;
  } Steps[] = {
      {"bars on rows of their own", [&] {
         for (const char* Caption : {"A", "B", "C"}) NamedBar(Caption, dsTop, 9, true);
       }},
      {"a bar joins the second row", [&] { NamedBar("D", dsTop, 1, false, false, 300); }},
      {"a new first row", [&] { NamedBar("E", dsTop, 0, true); }},
      {"a taller bar in the middle", [&] {
         TcbBar* Bar = NamedBar("F", dsTop, 2, false, false, 500, false);
         AddBoxes(Bar->GetItemLinks(), {TBox{30, 40}});
         Bar->SetVisible(true);
       }},
      {"boxes added to a shown bar", [&] {
         AddBoxes(BarOf(FManager, "B")->GetItemLinks(), {TBox{22, 50}, TBox{40, 22}});
         BarOf(FManager, "B")->GetControl()->RecalcBar();
       }},
      {"a link of a shown bar deleted", [&] { delete BarOf(FManager, "D")->GetItemLinks()->GetItem(0); }},
      {"a bar leaves", [&] { BarOf(FManager, "A")->SetVisible(false); }},
      {"a bar crowds the first row", [&] {
         TcbBar* Bar = NamedBar("G", dsTop, 0, false, false, 0, false);
         AddBoxes(Bar->GetItemLinks(), std::vector<TBox>(30, TBox{22, 22}));
         Bar->SetVisible(true);
       }},
      {"a whole-row bar", [&] { NamedBar("H", dsTop, 1, false, true); }},
      {"a bar on the left", [&] { NamedBar("L", dsLeft, 0, true); }},
  };
  for (const auto& s : Steps) {
    SCOPED_TRACE(s.What);
    s.Step();
    for (TcbDockControl* Dock : {Site(dsTop), Site(dsLeft)}) {
      const std::vector<TRect> After = Placement(Dock);
      Dock->UpdateDock();
      EXPECT_EQ(After, Placement(Dock)) << Dock->GetName();
    }
  }
  EXPECT_EQ(Rows(Site(dsTop)), (std::vector<std::vector<std::string>>{{"G", "E"}, {"H"}, {"B", "D", "F"}, {"C"}}));
  EXPECT_EQ(Rows(Site(dsLeft)), (std::vector<std::vector<std::string>>{{"L"}}));
}

// A bar shown on a row of its own after the last (where the program put
// it) leaves the other bars' windows untouched: none is laid out or
// painted again.
TEST_F(DockTest, ABarShownOnANewLastRowTouchesNoOtherBar) {
  std::vector<TcbBarControl*> Windows;
  for (int i = 0; i < 6; ++i) Windows.push_back(NamedBar("Bar" + std::to_string(i), dsTop, i, true)->GetControl());
  TUITest::RunUntilIdle();
  for (TcbBarControl* Window : Windows) ASSERT_FALSE(GetUpdateRect(Window->GetHandle(), nullptr, FALSE));
  TcbBar* Bar = NamedBar("Last", dsTop, 6, true, false, 0, false);
  Bar->SetDockedTop(Site(dsTop)->GetClientHeight());
  Bar->SetVisible(true);
  TcbBarControl* Last = Bar->GetControl();
  for (TcbBarControl* Window : Windows)
    EXPECT_FALSE(GetUpdateRect(Window->GetHandle(), nullptr, FALSE)) << Window->GetBar()->GetCaption();
  EXPECT_TRUE(GetUpdateRect(Last->GetHandle(), nullptr, FALSE));
  EXPECT_EQ(Last->GetTop(), Windows.back()->GetTop() + Windows.back()->GetHeight());
  EXPECT_EQ(Site(dsTop)->GetHeight(), Last->GetTop() + Last->GetHeight());
}

}  // namespace
}  // namespace toolbars::testing
