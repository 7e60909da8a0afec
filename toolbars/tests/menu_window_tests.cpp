// The menu window: its layout in one column, fitting to the work area of
// the nearest monitor (with flips across the opener), cutting a menu taller
// than the screen, personalised menus and their expand strip, recalculation
// while open, the side bar painted when the items fail, and golden pictures
// of both looks.
#include <algorithm>
#include <climits>

#include "platform/forms/forms.h"
#include "platform/forms/menus.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/paint.h"
#include "testing/golden.h"
#include "toolbars/bar_registry.h"
#include "toolbars/tests/menu_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

// A command whose row fails to paint.
class TFailingButton : public TcbBarButton {
  // Gives the button a class of its own, so that RegisterBarItem can pair it with TFailingControl
  // and each of its links gets a control that throws when drawn.
  PLAT_DECLARE_CLASS(TFailingButton, TcbBarButton)
  using TcbBarButton::TcbBarButton;
};
PLAT_IMPLEMENT_CLASS(TFailingButton, TcbBarButton, &NewComponent<TFailingButton>)

class TFailingControl : public TcbBarButtonControl {
  PLAT_DECLARE_CLASS(TFailingControl, TcbBarButtonControl)
  using TcbBarButtonControl::TcbBarButtonControl;
  // Every paint of the row throws; the side-bar test expects this message to reach
  // Application->OnException while the side bar is still painted.
  void Draw(const TRect&, Integer) override { throw Exception("paint failed"); }
};
PLAT_IMPLEMENT_CLASS(TFailingControl, TcbBarButtonControl, &NewItemControl<TFailingControl>)

class MenuWindowTest : public TMenuFixture {
 protected:
  // 16 by 16: a blue frame round a yellow square, magenta corners.
  TBitmap* Glyph() {
    // FGlyphs owns each bitmap made here, so it lives as long as the fixture and is freed with it.
    auto* G = new TBitmap();
    FGlyphs.emplace_back(G);
    ztest::MakeBitmap24(*G, 16, 16, TColor(0xFF00FF));
    G->GetCanvas()->GetBrush()->SetColor(TColor(0x800000));
    // Pixels 1 to 14 take the frame colour, and 4 to 11 are then painted over, which leaves a
    // frame three pixels wide inside a one-pixel background edge.
    G->GetCanvas()->FillRect({1, 1, 15, 15});
    G->GetCanvas()->GetBrush()->SetColor(TColor(0x00FFFF));
    G->GetCanvas()->FillRect({4, 4, 12, 12});
    return G;
  }
  // The menu of the golden pictures: glyph, shortcuts, a group, a disabled
  // and a checked command, a sub-menu; Print and Exit used rarely.
  TcbBarSubItem* RichMenu() {
    TcbBarSubItem* Item = MakeSubItem("&File", {});
    TcbBarItemLinks* Links = Item->GetItemLinks();
    TcbBarButton* Open = AddCommand(Links, "&Open...");
    Open->SetGlyph(Glyph());
    Open->SetShortCut(ShortCut('O', TShiftState{ssCtrl}));
    AddCommand(Links, "&Save")->SetShortCut(ShortCut('S', TShiftState{ssCtrl}));
    TcbBarButton* Wrap = AddCommand(Links, "&Word wrap");
    Wrap->SetButtonStyle(bsChecked);
    Wrap->SetDown(true);
    // Index 2 is Word wrap, so a separator falls between Save and it; index 6 below puts another
    // before Exit.
    Links->GetItem(2)->SetBeginGroup(true);
    AddCommand(Links, "&Undo")->SetEnabled(false);
    auto* Recent = MakeSubItem("&Recent files", {"a.gif"});
    // The sub-menu joins through a link of its own, as index 4, between Undo and Print.
    Links->Add()->SetItem(Recent);
    AddCommand(Links, "&Print");
    AddCommand(Links, "E&xit")->SetShortCut(ShortCut(VK_F4, TShiftState{ssAlt}));
    Links->GetItem(6)->SetBeginGroup(true);
    // Print (5) and Exit (6) become rare, so the short menu shows 5 of the 7 links, which
    // GoldenMenusInBothLooks asserts.
    Links->GetItem(5)->SetMostRecentlyUsed(false);
    Links->GetItem(6)->SetMostRecentlyUsed(false);
    return Item;
  }

  std::vector<std::unique_ptr<TBitmap>> FGlyphs;
};

TEST_F(MenuWindowTest, LayoutStacksRowsWithGroupSeparatorsInBothLooks) {
  // Both passes share one manager and form; each switches the style first and builds fresh items,
  // so the layout checked below follows that look.
  for (TcbBarManagerStyle Style : {bmsEnhanced, bmsFlat}) {
    const bool Flat = Style == bmsFlat;
    FManager->SetStyle(Style);
    TcbBarSubItem* Item = MakeSubItem("&File", {"&Open", "&Save As...", "E&xit"});
    TcbBarItemLinks* Links = Item->GetItemLinks();
    Links->GetItem(2)->SetBeginGroup(true);
    // A side bar only in the flat pass, 20 pixels wide, which the Left and width checks add back.
    Item->SetBarSize(Flat ? 20 : 0);
    TcbBarSubMenuControl* Menu = Open(Links, {100, 100});
    // The row height follows the menu font: with a text height of 13, rows are 19 high in the
    // enhanced look and 20 in the flat one.
    const Integer Row = Menu->GetCanvas()->TextHeight("0") + 6 + (Flat ? 1 : 0);
    EXPECT_EQ(Menu->GetItemHeight(), Row) << Flat;
    const TRect R0 = RectOf(Links, 0), R1 = RectOf(Links, 1), R2 = RectOf(Links, 2);
    // In the flat look a link's rect is 2 taller than the item height, so 20 gives a first rect 22
    // high.
    EXPECT_EQ(R0.Height(), Row + (Flat ? 2 : 0)) << Flat;
    // Rows start after the side bar and the frame: 20 + 1 = 21 in the flat look, 0 + 2 = 2 in the
    // enhanced one.
    EXPECT_EQ(R0.Left, Item->GetBarSize() + (Flat ? 1 : 2)) << Flat;
    EXPECT_EQ(R0.Top, Flat ? 1 : 2) << Flat;
    EXPECT_EQ(R1.Top, R0.Bottom) << Flat;
    // Exit begins a group, so the gap above it holds the separator: 5 pixels flat, 10 enhanced.
    EXPECT_EQ(R2.Top - R1.Bottom, Flat ? 5 : 10) << Flat;
    Integer Widest = 0;
    for (Integer i = 0; i < 3; ++i) Widest = std::max(Widest, Links->GetItem(i)->GetControl()->Width());
    const TRect W = WindowRect(Menu);
    // The window is as wide as its widest control plus the side bar and 6 for the frame, e.g. 80 +
    // 20 + 6 = 106 when flat.
    EXPECT_EQ(W.Width(), Widest + Item->GetBarSize() + 6) << Flat;
    EXPECT_EQ(W.Height(), R2.Bottom + (Flat ? 5 : 4)) << Flat;
    // The point has room on the screen, so the window sits exactly where it was asked.
    EXPECT_EQ(W.Left, 100);
    EXPECT_EQ(W.Top, 100);
    // Every row spans the client area less the frame and the side bar.
    TRect Client;
    GetClientRect(Menu->GetHandle(), &Client);
    EXPECT_EQ(R0.Right, Client.Right - (Flat ? 1 : 2)) << Flat;
    Menu->CloseMenu();

    // A menu with no links: 100 wide, one row plus the borders high.
    TcbBarSubItem* Empty = MakeSubItem("&Empty", {});
    Menu = Open(Empty->GetItemLinks(), {100, 100});
    EXPECT_EQ(WindowRect(Menu).Width(), 100) << Flat;
    EXPECT_EQ(WindowRect(Menu).Height(), Menu->GetItemHeight() + 6) << Flat;
    Menu->CloseMenu();
  }
}

TEST_F(MenuWindowTest, MenusFitTheWorkAreaOfTheirMonitorAndFlipAcrossTheOpener) {
  // The primary monitor, and one at its left (negative coordinates).
  const TRect Primary{0, 0, 1024, 768}, PrimaryWork{0, 0, 1024, 738};
  const TRect Left{-800, 0, 0, 600};
  // The primary work area stops 30 pixels above the monitor's bottom; the left monitor's work area
  // is the whole monitor.
  ASSERT_TRUE(headless::SetMonitors({{Primary, PrimaryWork, true}, {Left, Left, false}}));
  TcbBarSubItem* Item = MakeSubItem("&Edit", {"&Undo", "Cu&t", "&Copy", "&Paste", "&Delete"});
  TcbBarSubMenuControl* Menu = Open(Item->GetItemLinks(), {100, 100});
  // The size is taken at a point that fits; every case below must keep it, so fitting only moves
  // the window and never shrinks it.
  const Integer W = WindowRect(Menu).Width(), H = WindowRect(Menu).Height();
  Menu->CloseMenu();
  // A bound of INT_MIN in a case means that edge goes unchecked.
  constexpr Integer Any = INT_MIN;
  const struct {
    const char* Name;
    TPoint At;
    Integer ExclusionWidth, ExclusionHeight;
    Integer Left, Top, Right, Bottom;
  } Cases[] = {
      {"fits", {100, 100}, 0, 0, 100, 100, Any, Any},
      {"popup near the bottom opens upwards", {100, 700}, 0, 0, 100, Any, Any, 700},
      {"sub-menu flips left of its item", {1000, 100}, 90, 0, Any, 100, 1000 - 90, Any},
      {"popup at the right edge moves left", {1000, 100}, 0, 0, Any, 100, 1024, Any},
      {"drop-down flips above its title", {100, 730}, 0, 20, 100, Any, Any, 710},
      {"popup on the left monitor stays on it", {-20, 100}, 0, 0, Any, 100, 0, Any},
      {"sub-menu on the left monitor flips", {-10, 100}, 60, 0, Any, 100, -70, Any},
      {"popup near the left monitor's bottom", {-500, 590}, 0, 0, -500, Any, Any, 590},
  };
  // Worked cases: a sub-menu at x 1000 with its 90-wide opener ends at 910, the opener's left; a
  // drop-down at y 730 under a 20-high title ends at 710; a popup at x -20 ends at the left
  // monitor's right edge, 0.
  for (const auto& c : Cases) {
    Menu = Open(Item->GetItemLinks(), c.At, c.ExclusionWidth, c.ExclusionHeight);
    const TRect R = WindowRect(Menu);
    EXPECT_EQ(R.Width(), W) << c.Name;
    EXPECT_EQ(R.Height(), H) << c.Name;
    if (c.Left != Any) {
      EXPECT_EQ(R.Left, c.Left) << c.Name;
    }
    if (c.Top != Any) {
      EXPECT_EQ(R.Top, c.Top) << c.Name;
    }
    if (c.Right != Any) {
      EXPECT_EQ(R.Right, c.Right) << c.Name;
    }
    if (c.Bottom != Any) {
      EXPECT_EQ(R.Bottom, c.Bottom) << c.Name;
    }
    // No menu crosses onto the other monitor.
    const bool OnPrimary = R.Left >= PrimaryWork.Left && R.Right <= PrimaryWork.Right &&
                           R.Top >= PrimaryWork.Top && R.Bottom <= PrimaryWork.Bottom;
    const bool OnLeft = R.Left >= Left.Left && R.Right <= Left.Right && R.Top >= Left.Top && R.Bottom <= Left.Bottom;
    EXPECT_TRUE(OnPrimary || OnLeft) << c.Name;
    Menu->CloseMenu();
  }
}

TEST_F(MenuWindowTest, ATallMenuIsCutAndShowsADownArrowAboveItsExpandStrip) {
  // One monitor 200 high, so 30 rows cannot fit and the menu has to be cut.
  ASSERT_TRUE(headless::SetMonitors({{{0, 0, 640, 200}, {0, 0, 640, 200}, true}}));
  std::vector<std::string> Captions;
  for (int i = 0; i < 30; ++i) Captions.push_back("Command " + std::to_string(i));
  // The second pass makes the last command rare, which adds the expand strip under the down arrow.
  for (bool Hidden : {false, true}) {
    TcbBarSubItem* Item = MakeSubItem("&Long", Captions);
    TcbBarItemLinks* Links = Item->GetItemLinks();
    if (Hidden) Links->GetItem(29)->SetMostRecentlyUsed(false);
    TcbBarSubMenuControl* Menu = Open(Links, {100, 10});
    const TRect W = WindowRect(Menu);
    // Opened at y 10, the cut window moves up to span the whole screen height, 0 to 200.
    EXPECT_EQ(W.Top, 0) << Hidden;
    EXPECT_EQ(W.Bottom, 200) << Hidden;
    EXPECT_EQ(Menu->MarkExists(), Hidden);
    EXPECT_TRUE(Menu->HasDownArrow()) << Hidden;
    EXPECT_FALSE(Menu->HasUpArrow()) << Hidden;
    // The arrow's row holds no command, and no row reaches the strip.
    const TRect Arrow = Menu->GetDownArrowRect();
    // A point inside the arrow's row finds no item, so that row is not a command.
    EXPECT_EQ(Menu->ItemAtPos({Arrow.Left + 5, Arrow.Top + 2}), nullptr) << Hidden;
    Integer Bottom = Arrow.Bottom;
    for (Integer i = 0; i < Links->ShownItemCount(); ++i) Bottom = std::max(Bottom, Links->ShownItems(i)->GetItemRect().Bottom);
    TRect Client;
    GetClientRect(Menu->GetHandle(), &Client);
    // With a rare command the strip starts one item height above the expand button's bottom;
    // without one, only the 2-pixel frame lies below the rows.
    const Integer StripTop = Hidden ? Menu->GetExpandButtonRect().Bottom - Menu->GetItemHeight() : Client.Bottom - 2;
    EXPECT_LE(Bottom, StripTop) << Hidden;
    if (!Hidden) {
      EXPECT_TRUE(ztest::MatchesGolden(Menu->GetHandle(), "golden/menu_cut.png"));
    }
    Menu->CloseMenu();
  }
}

TEST_F(MenuWindowTest, PersonalisedMenusHideRareCommandsUntilExpanded) {
  const struct {
    const char* Name;
    std::vector<Integer> Rare;
    bool Expanded;
    Integer Shown;
    bool Strip;
  } Cases[] = {
      {"all recent", {}, false, 5, false},
      {"two rare", {1, 3}, false, 3, true},
      {"two rare, expanded in this menu mode", {1, 3}, true, 5, false},
  };
  for (const auto& c : Cases) {
    TcbBarSubItem* Item = MakeSubItem("&View", {"&Toolbar", "&Status bar", "&Grid", "&Rulers", "&Zoom"});
    TcbBarItemLinks* Links = Item->GetItemLinks();
    // Indices 1 and 3 are Status bar and Rulers, so a short menu shows 5 - 2 = 3 rows.
    for (Integer i : c.Rare) Links->GetItem(i)->SetMostRecentlyUsed(false);
    // A menu already open keeps the menu mode going.
    TcbBarSubMenuControl* Anchor = Open(MakeSubItem("&Anchor", {"&One"})->GetItemLinks(), {400, 300});
    // Set only once the anchor has opened the menu mode, so the next Open sees it.
    MenusExpanded = c.Expanded;
    TcbBarSubMenuControl* Menu = Open(Links, {100, 100});
    EXPECT_EQ(Links->ShownItemCount(), c.Shown) << c.Name;
    EXPECT_EQ(Menu->MarkExists(), c.Strip) << c.Name;
    EXPECT_EQ(Menu->GetExpandButtonRect().Height() > 0, c.Strip) << c.Name;
    // The window has room for its rows, plus the strip when links hide.
    const TRect Last = Links->ShownItems(c.Shown - 1)->GetItemRect();
    // Worked: with three rows ending at 59 and an item height of 19, the window is 59 + 4 + 19 =
    // 82 high.
    EXPECT_EQ(WindowRect(Menu).Height(), Last.Bottom + 4 + (c.Strip ? Menu->GetItemHeight() : 0)) << c.Name;
    for (Integer i = 0; i < 5; ++i) {
      const bool Rare = std::find(c.Rare.begin(), c.Rare.end(), i) != c.Rare.end();
      if (TcbBarItemControl* Control = Links->GetItem(i)->GetControl();
          Control != nullptr && c.Expanded) {
        // Once expanded, a row is flagged non-recent exactly when it was made rare.
        EXPECT_EQ(Control->GetNonRecent(), Rare) << c.Name << " " << i;
      }
    }
    Menu->CloseMenu();
    // The anchor closes after the inner menu, keeping the mode going until then.
    Anchor->CloseMenu();
  }
}

TEST_F(MenuWindowTest, RecalculationWhileOpenKeepsThePlaceAndLimitsTheScroll) {
  ASSERT_TRUE(headless::SetMonitors({{{0, 0, 640, 200}, {0, 0, 640, 200}, true}}));
  std::vector<std::string> Captions;
  for (int i = 0; i < 20; ++i) Captions.push_back("Command " + std::to_string(i));
  TcbBarSubItem* Item = MakeSubItem("&Long", Captions);
  TcbBarItemLinks* Links = Item->GetItemLinks();
  // Twenty rows exceed the 200-pixel screen, so the menu opens cut and scrollable.
  TcbBarSubMenuControl* Menu = Open(Links, {100, 10});
  // Moved away meanwhile: recalculating puts it back where it was asked.
  Menu->SetBounds(300, 50, Menu->GetWidth(), Menu->GetHeight());
  // A wider command forces a new width, so RecalcBar has to lay the window out again.
  AddCommand(Links, "A much longer command than the others");
  Menu->RecalcBar();
  EXPECT_EQ(WindowRect(Menu).Left, 100);
  // The requested y of 10 gives top 0, the same fitting as the first open, not the 50 it was moved
  // to.
  EXPECT_EQ(WindowRect(Menu).Top, 0);
  EXPECT_TRUE(IsWindowVisible(Menu->GetHandle()));
  // The point is kept as it was given, not as it was fitted, so each recalculation starts from it.
  EXPECT_EQ(Menu->GetRequestedPos(), (TPoint{100, 10}));
  // Scrolled to the end, then most commands go: the offset comes down so
  // that no room is left empty.
  Menu->SetIsActive(true);
  Key(Menu, VK_END);
  ASSERT_GT(Menu->GetScrollOffset(), 0);
  EXPECT_TRUE(Menu->HasUpArrow());
  while (Links->GetCount() > 6) delete Links->GetItem(0);
  Menu->RecalcBar();
  EXPECT_EQ(Menu->GetScrollOffset(), 0);
  EXPECT_FALSE(Menu->HasUpArrow());
  EXPECT_FALSE(Menu->HasDownArrow());
  Menu->CloseMenu();
}

TEST_F(MenuWindowTest, SideBarIsPaintedEvenWhenTheItemsFailToPaint) {
  // Pairs the item class with its control class; undone at the end, so later tests get ordinary
  // controls.
  RegisterBarItem(TFailingButton::StaticClass(), TFailingControl::StaticClass(), false);
  TcbBarSubItem* Item = MakeSubItem("&File", {});
  auto* Failing = new TFailingButton(FForm);
  Failing->SetCaption("&Broken");
  Item->GetItemLinks()->Add()->SetItem(Failing);
  // A 16-pixel side bar, so the point (8, 8) checked below lies on it.
  Item->SetBarSize(16);
  std::vector<std::string> Reported;
  // The failing draw must be reported here and must not escape from Open.
  Application->OnException = [&Reported](TObject*, Exception* E) { Reported.push_back(E->Message); };
  int Painted = 0;
  Item->OnPaintBar = [&Painted](TObject*, TCanvas* Canvas, const TRect& R) {
    ++Painted;
    Canvas->GetBrush()->SetColor(TColor(0x0000FF));
    Canvas->FillRect(R);
  };
  TcbBarSubMenuControl* Menu = Open(Item->GetItemLinks(), {100, 100});
  EXPECT_GT(Painted, 0);
  ASSERT_FALSE(Reported.empty());
  EXPECT_EQ(Reported[0], "paint failed");
  // Reset before Reported goes out of scope, since the handler refers to it.
  Application->OnException = nullptr;
  HDC DC = GetDC(Menu->GetHandle());
  // The side bar keeps the colour its OnPaintBar filled, even though the row beside it threw.
  EXPECT_EQ(GetPixel(DC, 8, 8), 0x0000FFu);
  ReleaseDC(Menu->GetHandle(), DC);
  Menu->CloseMenu();
  UnregisterBarItem(TFailingButton::StaticClass());
}

TEST_F(MenuWindowTest, AMenuClosedDuringACustomisingDragLeavesItsWindowToTheManager) {
  TcbBarSubItem* Item = MakeSubItem("&Edit", {"&Undo", "&Copy"});
  TcbBarItemLinks* Links = Item->GetItemLinks();
  for (bool Dragging : {false, true}) {
    TcbBarSubMenuControl* Menu = Open(Links, {100, 100});
    HWND Wnd = Menu->GetHandle();
    // The second link is the one being dragged; only whether a drag is running differs between the
    // passes.
    FManager->SetDraggingItemLink(Links->GetItem(1));
    FManager->SetDragging(Dragging);
    Menu->CloseMenu();
    // In both passes the links and the dragged link lose their controls when the menu closes.
    EXPECT_EQ(Links->GetBarControl(), nullptr) << Dragging;
    EXPECT_EQ(Links->GetItem(1)->GetControl(), nullptr) << Dragging;
    // Only during a drag does the window outlive the menu, hidden and held by the manager.
    EXPECT_EQ(IsWindow(Wnd) != FALSE, Dragging);
    EXPECT_EQ(FManager->GetDragMenuWindow(), Dragging ? Wnd : nullptr);
    if (Dragging) {
      EXPECT_FALSE(IsWindowVisible(Wnd));
      // Painting the kept window after its object went must do no harm.
      SendMessage(Wnd, WM_PAINT, 0, 0);  // no object behind it any more
      TUITest::RunUntilIdle();
    }
    // The drag state is cleared before the next pass opens a new menu.
    FManager->SetDragging(false);
    FManager->SetDraggingItemLink(nullptr);
  }
  // The manager frees the window it holds when it goes.
  const HWND Kept = FManager->GetDragMenuWindow();
  delete FManager;
  // Cleared so the fixture holds no pointer to the freed manager.
  FManager = nullptr;
  EXPECT_FALSE(IsWindow(Kept));
}

TEST_F(MenuWindowTest, GoldenMenusInBothLooks) {
  // The enhanced look short (the expand strip) and expanded (rare commands
  // on the lighter face); the flat look expanded with a painted side bar.
  TcbBarSubItem* Item = RichMenu();
  TcbBarItemLinks* Links = Item->GetItemLinks();
  // No menu mode is running, so the rare Print and Exit stay hidden: 5 of 7 links shown.
  TcbBarSubMenuControl* Menu = Open(Links, {100, 100});
  ASSERT_EQ(Links->ShownItemCount(), 5);
  EXPECT_TRUE(ztest::MatchesGolden(Menu->GetHandle(), "golden/menu_enhanced_short.png"));
  Menu->CloseMenu();
  // The anchor keeps the menu mode going, so MenusExpanded holds for the next two opens.
  TcbBarSubMenuControl* Anchor = Open(MakeSubItem("&Anchor", {"&One"})->GetItemLinks(), {400, 300});
  MenusExpanded = true;
  Menu = Open(Links, {100, 100});
  // Selects Save as if by keyboard; RunUntilIdle lets the repaint finish before the picture is
  // compared.
  Menu->SetKeySelectedItem(Links->GetItem(1)->GetControl());
  TUITest::RunUntilIdle();
  EXPECT_TRUE(ztest::MatchesGolden(Menu->GetHandle(), "golden/menu_enhanced_expanded.png"));
  Menu->CloseMenu();

  FManager->SetStyle(bmsFlat);
  // The flat look with a 20-pixel side bar that OnPaintBar fills.
  Item->SetBarSize(20);
  Item->OnPaintBar = [](TObject*, TCanvas* Canvas, const TRect& R) {
    Canvas->GetBrush()->SetColor(TColor(0x804000));
    Canvas->FillRect(R);
  };
  Menu = Open(Links, {100, 100});
  Menu->SetKeySelectedItem(Links->GetItem(1)->GetControl());
  TUITest::RunUntilIdle();
  EXPECT_TRUE(ztest::MatchesGolden(Menu->GetHandle(), "golden/menu_flat_expanded.png"));
  Menu->CloseMenu();
  Anchor->CloseMenu();
}

}  // namespace
}  // namespace toolbars::testing
