// The combo items on a docked toolbar: prefix search, the list's size,
// stepping a closed combo and committing only an entry still shown, the
// press-drag-release pick, read-only, sorting and shrinking, handlers that
// free the combo, its bar or its menu, where the list opens near the edges
// and on a monitor left of the primary one, and pictures of the field
// closed and open.
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/listbox.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/paint.h"
#include "platform/user/user.h"
#include "testing/golden.h"
#include "testing/ui/ui_test_kit.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_drop_down_list.h"
#include "toolbars/bar_edit.h"
#include "toolbars/tests/menu_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

// Fixture for the combo tests: each test starts with a toolbar docked at the top that holds a
// "&Go" command as link 0 and the combo as link 1, the combo filled with four fruit entries and
// showing Apple. OnChange records "change <text>" in FEvents, so a test can check which commits
// fired and in what order.
class ComboItemTest : public TMenuFixture {
 protected:
  // The bar is made visible only after both links are added and it is docked, and RunUntilIdle
  // lets its window be created and laid out before any test reads an item rect.
  void SetUp() override {
    TMenuFixture::SetUp();
    FCombo = new TcbBarCombo(FForm);
    FCombo->SetCaption("&Fruit");
    FCombo->SetShowCaption(true);
    // The order matters to the prefix tests: Apple and Apricot share "Ap", and Apple comes first.
    for (const char* s : {"Apple", "Apricot", "Banana", "Cherry"}) FCombo->GetItems()->Add(s);
    FCombo->SetItemIndex(0);
    // Reads the text when the event fires, so an entry shows the value that was committed.
    FCombo->OnChange = [this](TObject*) { FEvents.push_back("change " + FCombo->GetText()); };
    FBar = FManager->GetBars()->Add();
    FBar->SetCaption("Bar");
    FBar->SetShowMark(false);
    AddCommand(FBar->GetItemLinks(), "&Go");
    FBar->GetItemLinks()->Add()->SetItem(FCombo);
    FBar->SetDockingStyle(dsTop);
    FBar->SetVisible(true);
    TUITest::RunUntilIdle();
  }
  // The combo is the second link because "&Go" is added first; adding a link before it would shift
  // this index.
  TcbBarItemLink* Link() const { return FBar->GetItemLinks()->GetItem(1); }
  // The cast gives null when the link's control is not a combo control.
  TcbBarComboControl* Control() const { return dynamic_cast<TcbBarComboControl*>(Link()->GetControl()); }
  TcbBarControl* Window() const { return FBar->GetControl(); }
  // Clicks 10 pixels past the caption, at the row's vertical centre, so the press lands in the
  // field and not on the caption; e.g. a rect starting at 40 with a caption 45 wide is clicked at
  // x 95. RunUntilIdle lets focus and activation settle before keys are sent.
  void Activate() {
    const TRect R = Link()->GetItemRect();
    const Integer Caption = Control()->GetCaptionWidth();
    TUITest::ClickAt(Window(), R.Left + Caption + 10, (R.Top + R.Bottom) / 2);
    TUITest::RunUntilIdle();
  }
  // Null both when the list has no handle yet and when it is hidden, so "never opened" and "closed
  // again" are one check against nullptr.
  HWND ListWindow() const {
    TcbBarDropDownListBox* List = FCombo->GetList();
    return List->HandleAllocated() && IsWindowVisible(List->GetHandle()) ? List->GetHandle() : nullptr;
  }
  // Converts a client rect's centre to screen coordinates, which the headless injected input works
  // in.
  static TPoint ScreenCentre(HWND Wnd, const TRect& R) {
    POINT P{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    ClientToScreen(Wnd, &P);
    return {P.X, P.Y};
  }

  // Set to null by the freeing handlers in the free test, whose loop takes null as the sign to
  // build a new combo.
  TcbBarCombo* FCombo = nullptr;
  TcbBar* FBar = nullptr;
  std::vector<std::string> FEvents;
};

// Case-insensitive ("aPR" finds Apricot), the first entry wins among those sharing the longest
// prefix ("Ap" gives Apple, not Apricot; "Applesauce" shares "Apple" with entry 0), and both no
// shared letter and empty text give -1.
TEST_F(ComboItemTest, FindItemTakesTheFirstEntryWithTheLongestCommonPrefix) {
  const struct {
    const char* Text;
    Integer Found;
  } Cases[] = {{"Ap", 0}, {"Apr", 1}, {"aPR", 1}, {"b", 2}, {"Applesauce", 0}, {"x", -1}, {"", -1}};
  for (const auto& c : Cases) EXPECT_EQ(FCombo->FindItem(c.Text), c.Found) << c.Text;
}

TEST_F(ComboItemTest, TypingAPrefixMovesTheIndexAndAnOpenListFollows) {
  Activate();
  // Alt+Down opens the list while the field keeps the focus.
  TUITest::PressKey(VK_DOWN, TShiftState{ssAlt});
  ASSERT_NE(ListWindow(), nullptr);
  EXPECT_TRUE(Control()->GetFocused());
  const struct {
    const char* Typed;
    Integer Index;
    Integer Selected;  // in the open list
  } Steps[] = {{"a", 0, -1}, {"p", 0, -1}, {"r", 1, -1}, {"icot", 1, 1}};
  for (const auto& s : Steps) {
    TUITest::TypeText(s.Typed);
    EXPECT_EQ(Control()->GetItemIndex(), s.Index) << s.Typed;
    EXPECT_EQ(SendMessage(ListWindow(), LB_GETCURSEL, 0, 0), s.Selected) << s.Typed;
  }
  TUITest::TypeText("z");  // "apricotz": no entry continues it
  EXPECT_EQ(SendMessage(ListWindow(), LB_GETCURSEL, 0, 0), -1);
  TUITest::PressKey(VK_ESCAPE);
}

// Height is the row count times the row height plus 4; width is the drop-down width of 120 plus 4,
// plus a vertical scroll bar when the entries pass 8 rows; e.g. 20 entries give 8 rows and 124 +
// SM_CXVSCROLL.
TEST_F(ComboItemTest, TheListIsDropDownCountRowsHighAndAScrollBarWiderWhenLonger) {
  FCombo->SetDropDownWidth(120);
  const struct {
    Integer Entries, Rows;
    bool ScrollBar;
  } Cases[] = {{4, 4, false}, {8, 8, false}, {20, 8, true}};
  for (const auto& c : Cases) {
    FCombo->GetItems()->Clear();
    for (Integer i = 0; i < c.Entries; ++i) FCombo->GetItems()->Add("Entry " + std::to_string(i));
    Activate();
    // F4 toggles: the first press opens the list, the second closes it, and Escape then leaves the
    // field so the next case activates from scratch.
    TUITest::PressKey(VK_F4);
    ASSERT_NE(ListWindow(), nullptr) << c.Entries;
    TRect R;
    GetWindowRect(ListWindow(), &R);
    EXPECT_EQ(R.Height(), c.Rows * FCombo->GetItemHeightOf(0) + 4) << c.Entries;
    EXPECT_EQ(R.Width(), 124 + (c.ScrollBar ? GetSystemMetrics(SM_CXVSCROLL) : 0)) << c.Entries;
    TUITest::PressKey(VK_F4);
    EXPECT_EQ(ListWindow(), nullptr);
    TUITest::PressKey(VK_ESCAPE);
  }
}

// Up and Down stop at the ends rather than wrapping, a typed text matching no entry is stored with
// index -1, and Escape brings back the index the field had.
TEST_F(ComboItemTest, ArrowsStepAClosedComboAndOnlyAShownEntryIsCommitted) {
  const struct {
    const char* Name;
    std::vector<Word> Keys;
    std::string Typed;
    Word Commit;
    Integer Index;
    std::string Text;
  } Cases[] = {
      {"down, enter", {VK_DOWN}, "", VK_RETURN, 1, "Apricot"},
      {"down down up, tab", {VK_DOWN, VK_DOWN, VK_UP}, "", VK_TAB, 1, "Apricot"},
      {"up at the first stays", {VK_UP}, "", VK_RETURN, 0, "Apple"},
      {"down past the last stays", {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}, "", VK_RETURN, 3, "Cherry"},
      {"an edited text is stored as text", {VK_DOWN}, "Kiwi", VK_RETURN, -1, "Kiwi"},
      {"escape commits nothing", {VK_DOWN}, "", VK_ESCAPE, 0, "Apple"},
  };
  for (const auto& c : Cases) {
    // Each case starts from Apple with every bar hidden, so no chain from the case before
    // survives.
    FCombo->SetItemIndex(0);
    FManager->HideAll();
    Activate();
    for (Word Key : c.Keys) {
      TUITest::PressKey(Key);
      EXPECT_EQ(ListWindow(), nullptr) << c.Name;  // it never opens
    }
    if (!c.Typed.empty()) TUITest::TypeText(c.Typed);
    TUITest::PressKey(c.Commit);
    EXPECT_EQ(FCombo->GetItemIndex(), c.Index) << c.Name;
    EXPECT_EQ(FCombo->GetText(), c.Text) << c.Name;
    FManager->HideAll();
    TUITest::RunUntilIdle();
  }
}

// With the list open the arrows move its row and the editor shows that row's text, but ItemIndex
// changes only on Enter, which fires OnChange once and closes the list.
TEST_F(ComboItemTest, ArrowsGoToTheOpenListWhoseChoiceTheEditorShows) {
  Activate();
  TUITest::PressKey(VK_F4);
  ASSERT_NE(ListWindow(), nullptr);
  TUITest::PressKey(VK_DOWN);
  TUITest::PressKey(VK_DOWN);
  EXPECT_EQ(SendMessage(ListWindow(), LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Control()->GetEditText(), "Banana");
  EXPECT_EQ(FCombo->GetItemIndex(), 0);  // not yet committed
  TUITest::PressKey(VK_RETURN);
  EXPECT_EQ(FCombo->GetItemIndex(), 2);
  EXPECT_EQ(FEvents, (std::vector<std::string>{"change Banana"}));
  EXPECT_EQ(ListWindow(), nullptr);
}

TEST_F(ComboItemTest, PressOnTheButtonDragIntoTheListAndReleasePicksARow) {
  const Integer Uses = Link()->GetUseCount();
  Activate();
  // The button rect is in the bar window's client coordinates, hence the conversion before
  // injecting.
  const TPoint Button = ScreenCentre(Window()->GetHandle(), Control()->GetButtonRect());
  headless::InjectMouseMove(Button.X, Button.Y);
  headless::InjectButton(0, true);
  TUITest::RunUntilIdle();
  HWND List = ListWindow();
  ASSERT_NE(List, nullptr);
  EXPECT_EQ(GetCapture(), List);
  TRect Row{};
  SendMessage(List, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&Row));
  const TPoint Over = ScreenCentre(List, Row);
  // Two moves, the last one ending on the centre of row 2; the list holds the capture, so it
  // tracks the pointer while the button stays down.
  headless::InjectMouseMove(Over.X, Over.Y - 1);
  headless::InjectMouseMove(Over.X, Over.Y);
  TUITest::RunUntilIdle();
  EXPECT_EQ(SendMessage(List, LB_GETCURSEL, 0, 0), 2);  // the row follows the mouse
  headless::InjectButton(0, false);
  TUITest::RunUntilIdle();
  EXPECT_EQ(FCombo->GetItemIndex(), 2);
  EXPECT_EQ(FEvents, (std::vector<std::string>{"change Banana"}));
  // A pick by mouse counts as one use of the link.
  EXPECT_EQ(Link()->GetUseCount(), Uses + 1);
  EXPECT_EQ(ListWindow(), nullptr);
  // The release closes the list and the chain and gives the capture back.
  EXPECT_FALSE(Window()->GetIsActive());
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ComboItemTest, ReadOnlyNeverOpensSortingAndShrinkingRederiveTheIndex) {
  // A read-only combo opens its list neither with F4 nor with Alt+Down.
  FCombo->SetReadOnly(true);
  Activate();
  TUITest::PressKey(VK_F4);
  EXPECT_EQ(ListWindow(), nullptr);
  TUITest::PressKey(VK_DOWN, TShiftState{ssAlt});
  EXPECT_EQ(ListWindow(), nullptr);
  TUITest::PressKey(VK_ESCAPE);
  FManager->HideAll();

  FCombo->GetItems()->Clear();
  for (const char* s : {"pear", "fig", "lime"}) FCombo->GetItems()->Add(s);
  FCombo->SetItemIndex(2);  // lime
  // Sorting reorders to fig, lime, pear, and the index follows lime from 2 to 1; deleting pear
  // after it keeps 1, deleting lime itself gives -1.
  FCombo->SetSorted(true);  // fig lime pear
  EXPECT_EQ(FCombo->GetItemIndex(), 1);
  EXPECT_EQ(FCombo->GetText(), "lime");
  FCombo->GetItems()->Delete(2);
  EXPECT_EQ(FCombo->GetItemIndex(), 1);
  FCombo->GetItems()->Delete(1);
  EXPECT_EQ(FCombo->GetItemIndex(), -1);
}

// A handler that frees its own combo, or the bar the combo is on: neither
// the combo nor the bar window touches anything of what went, and the
// program goes on (the bar with its other link, or the manager without the
// bar).
TEST_F(ComboItemTest, AHandlerThatFreesItsComboOrItsBarIsTheLastThingTheComboDoes) {
  // Which object the handler frees in the current case.
  enum TVictim { vCombo, vBar };
  TVictim Victim = vCombo;
  // Both branches null FCombo so the loop builds a new combo; freeing the bar also nulls FBar, so
  // a new bar is built as well.
  auto Free = [this, &Victim](TObject*) {
    if (Victim == vCombo) {
      delete FCombo;
    } else {
      delete FBar;
      FBar = nullptr;
    }
    FCombo = nullptr;
  };
  // OnDrawItem frees where the value is drawn, or where a row of the open
  // list is.
  auto DrawFree = [Free](TcbBarCustomCombo* Sender, Integer, const TRect&, Cardinal) { Free(Sender); };
  // Tells a list row from the field by canvas: only drawing on the list's canvas frees.
  auto ListDrawFree = [Free](TcbBarCustomCombo* Sender, Integer, const TRect&, Cardinal) {
    if (Sender->GetCanvas() == Sender->GetList()->GetCanvas()) Free(Sender);
  };
  // The bar painted again, as a window over it going would ask, once
  // OnDrawItem frees.
  auto Repainted = [this, DrawFree] {
    FCombo->OnDrawItem = DrawFree;
    Window()->Invalidate();
    UpdateWindow(Window()->GetHandle());
  };
  // A click on the list's third row, the list open.
  auto ClickRow = [this] {
    HWND List = ListWindow();
    ASSERT_NE(List, nullptr);
    TRect Row{};
    SendMessage(List, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&Row));
    const TPoint Over = ScreenCentre(List, Row);
    headless::InjectMouseMove(Over.X, Over.Y);
    headless::InjectButton(0, true);
    headless::InjectButton(0, false);
  };
  const struct {
    const char* Name;
    TVictim Victim;
    std::function<void()> Hook;
    std::vector<Word> Keys;  // pressed in the active field
    std::string Typed;
    std::function<void()> Then = nullptr;  // after the keys
  } Cases[] = {
      {"OnCurChange, typing", vCombo, [&] { FCombo->OnCurChange = Free; }, {}, "b"},
      {"OnCurChange, Down in the closed field", vCombo, [&] { FCombo->OnCurChange = Free; }, {VK_DOWN}, ""},
      {"OnCurChange, Down in the open list", vCombo, [&] { FCombo->OnCurChange = Free; }, {VK_F4, VK_DOWN}, ""},
      {"OnChange, Enter on the next entry", vCombo, [&] { FCombo->OnChange = Free; }, {VK_DOWN, VK_RETURN}, ""},
      {"OnChange, Enter in the open list", vCombo, [&] { FCombo->OnChange = Free; }, {VK_F4, VK_DOWN, VK_RETURN}, ""},
      {"OnChange, Enter, the bar", vBar, [&] { FCombo->OnChange = Free; }, {VK_DOWN, VK_RETURN}, ""},
      {"OnDropDown", vCombo, [&] { FCombo->OnDropDown = Free; }, {VK_F4}, ""},
      {"OnCloseUp", vCombo, [&] { FCombo->OnCloseUp = Free; }, {VK_F4, VK_F4}, ""},
      {"OnCloseUp, Escape in the open list", vCombo, [&] { FCombo->OnCloseUp = Free; }, {VK_F4, VK_ESCAPE}, ""},
      {"OnCloseUp, Escape in the open list, the bar", vBar, [&] { FCombo->OnCloseUp = Free; }, {VK_F4, VK_ESCAPE},
       ""},
      {"OnCloseUp, a click on a row, the bar", vBar, [&] { FCombo->OnCloseUp = Free; }, {VK_F4}, "", ClickRow},
      {"OnExit, Escape", vCombo, [&] { FCombo->OnExit = Free; }, {VK_ESCAPE}, ""},
      {"OnExit, Escape, the bar", vBar, [&] { FCombo->OnExit = Free; }, {VK_ESCAPE}, ""},
      {"OnExit, Enter", vCombo, [&] { FCombo->OnExit = Free; }, {VK_RETURN}, ""},
      {"OnEnter, the click", vCombo, [&] { FCombo->OnEnter = Free; }, {}, ""},
      {"OnEnter, the click, the bar", vBar, [&] { FCombo->OnEnter = Free; }, {}, ""},
      {"OnMeasureItem",
       vCombo,
       [&] { FCombo->OnMeasureItem = [Free](TObject* Sender, Integer, Integer&) { Free(Sender); }; },
       {VK_F4},
       ""},
      {"OnDrawItem, the value painted by the click", vCombo, [&] { FCombo->OnDrawItem = DrawFree; }, {}, ""},
      {"OnDrawItem, the value painted by the click, the bar", vBar, [&] { FCombo->OnDrawItem = DrawFree; }, {},
       ""},
      {"OnDrawItem, the value painted again", vCombo, [] {}, {VK_ESCAPE}, "", Repainted},
      {"OnDrawItem, the value painted again, the bar", vBar, [] {}, {VK_ESCAPE}, "", Repainted},
      {"OnDrawItem, a row of the open list", vCombo, [&] { FCombo->OnDrawItem = ListDrawFree; }, {VK_F4}, ""},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    // After a bar was freed, a new one gets only the "&Go" link here; the combo link is added
    // below.
    if (FBar == nullptr) {
      FBar = FManager->GetBars()->Add();
      FBar->SetCaption("Bar");
      FBar->SetShowMark(false);
      AddCommand(FBar->GetItemLinks(), "&Go");
      FBar->SetDockingStyle(dsTop);
    }
    // The bar is hidden while the combo's link is added and shown again, so its window is laid out
    // anew with both links.
    if (FCombo == nullptr) {
      FCombo = new TcbBarCombo(FForm);
      FCombo->SetShowCaption(true);
      FCombo->SetCaption("&Fruit");
      for (const char* s : {"Apple", "Apricot", "Banana", "Cherry"}) FCombo->GetItems()->Add(s);
      FCombo->SetItemIndex(0);
      FBar->SetVisible(false);
      FBar->GetItemLinks()->Add()->SetItem(FCombo);
      FBar->SetVisible(true);
      TUITest::RunUntilIdle();
    }
    Victim = c.Victim;
    // Drops the fixture's recorder, which reads FCombo and so cannot run once a case has nulled
    // it.
    FCombo->OnChange = nullptr;
    c.Hook();
    Activate();
    for (Word Key : c.Keys) TUITest::PressKey(Key);
    if (!c.Typed.empty()) TUITest::TypeText(c.Typed);
    if (c.Then) c.Then();
    TUITest::RunUntilIdle();
    // Null only if the freeing handler actually ran.
    EXPECT_EQ(FCombo, nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
    FManager->HideAll();
    TUITest::RunUntilIdle();
    // With the bar freed the manager has no bars and no chain is active; with the combo freed the
    // bar is left with "&Go" alone.
    if (c.Victim == vBar) {
      EXPECT_EQ(FBar, nullptr);
      EXPECT_EQ(FManager->GetBars()->GetCount(), 0);
      EXPECT_EQ(ActiveBarControl(), nullptr);
    } else {
      EXPECT_EQ(FBar->GetItemLinks()->GetCount(), 1);
      ASSERT_NE(Window(), nullptr);
      EXPECT_EQ(Window()->GetItemLinks()->ShownItemCount(), 1);
    }
    // Later cases build on what earlier ones leave, so the loop stops at the first failure.
    if (HasFailure()) break;
  }
}

// The list opens with its top-left corner on the row's top-right corner, in screen coordinates.
TEST_F(ComboItemTest, InAMenuTheListOpensBesideTheRow) {
  TcbBarSubItem* Menu = MakeSubItem("&Tools", {"&Options"});
  Menu->GetItemLinks()->Add()->SetItem(FCombo);
  TcbBarSubMenuControl* Window = Open(Menu->GetItemLinks(), {200, 150});
  TcbBarItemLink* InMenu = Menu->GetItemLinks()->GetItem(1);
  auto* Field = dynamic_cast<TcbBarComboControl*>(InMenu->GetControl());
  ASSERT_NE(Field, nullptr);
  const TRect R = InMenu->GetItemRect();
  // 30 pixels in from the row's right end, inside the field.
  TUITest::ClickAt(Window, R.Right - 30, (R.Top + R.Bottom) / 2);
  ASSERT_TRUE(Field->GetFocused());
  TUITest::PressKey(VK_F4);
  ASSERT_NE(ListWindow(), nullptr);
  TRect List;
  GetWindowRect(ListWindow(), &List);
  POINT Corner{R.Right, R.Top};
  ClientToScreen(Window->GetHandle(), &Corner);
  EXPECT_EQ(List.Left, Corner.X);
  EXPECT_EQ(List.Top, Corner.Y);
  TUITest::PressKey(VK_ESCAPE);
  Window->CloseMenu();
}

// In a menu, the combo's OnDrawItem frees the combo, or the menu's item
// (and the menu window with it), while the menu paints: the paint goes on
// without what went (the side bar last, when the menu stays), and nothing
// freed is touched.
TEST_F(ComboItemTest, InAMenuAnOnDrawItemThatFreesTheComboOrTheMenuEndsWithIt) {
  for (bool FreeMenu : {false, true}) {
    SCOPED_TRACE(FreeMenu ? "the menu" : "the combo");
    auto* Combo = new TcbBarCombo(FForm);
    Combo->GetItems()->Add("Apple");
    Combo->SetItemIndex(0);
    TcbBarSubItem* Menu = MakeSubItem("&Tools", {"&Options"});
    Menu->GetItemLinks()->Add()->SetItem(Combo);
    AddCommand(Menu->GetItemLinks(), "&Close");
    // A side bar makes OnPaintBar a sign that the menu's paint went on after the free.
    Menu->SetBarSize(16);
    bool SideBar = false;
    Menu->OnPaintBar = [&](TObject*, TCanvas*, const TRect&) { SideBar = true; };
    bool Freed = false;
    Combo->OnDrawItem = [&, Combo, Menu, FreeMenu](TcbBarCustomCombo*, Integer, const TRect&, Cardinal) {
      // Frees once only; draw calls that come later do nothing.
      if (Freed) return;
      Freed = true;
      if (FreeMenu)
        delete Menu;
      else
        delete Combo;
    };
    Open(Menu->GetItemLinks(), {200, 150});
    EXPECT_TRUE(Freed);
    EXPECT_EQ(GetCapture(), nullptr);
    if (!FreeMenu) {
      EXPECT_TRUE(SideBar);
      // Options and Close remain of the three links once the combo is gone.
      EXPECT_EQ(Menu->GetItemLinks()->GetCount(), 2);
    }
    FManager->HideAll();
    TUITest::RunUntilIdle();
    EXPECT_EQ(ActiveBarControl(), nullptr);
    // In the menu case the item is already gone.
    if (!FreeMenu) delete Menu;
  }
}

TEST_F(ComboItemTest, TheListKeepsToTheWorkAreaOfItsMonitor) {
  // A window of the program's own as the drop-down window, 100 x 50.
  auto* Custom = new TCustomcbBarCombo(FForm);
  // A plain popup of known size, 100 by 50, so the fitted positions can be worked out.
  HWND Popup = CreateWindowEx(WS_EX_TOOLWINDOW, "Static", "", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr,
                              nullptr, nullptr);
  Custom->OnGetDropDownWindow = [Popup](TObject*, HWND& Window) { Window = Popup; };
  // The primary work area is 30 pixels shorter than the screen; the second monitor spans x from
  // -800 to 0.
  const TRect Primary{0, 0, 1024, 768}, PrimaryWork{0, 0, 1024, 738}, Left{-800, 0, 0, 600};
  ASSERT_TRUE(headless::SetMonitors({{Primary, PrimaryWork, true}, {Left, Left, false}}));
  // Traced: x 1000 + 100 passes 1024, so x becomes 924; y 720 + 50 passes 738, so the window goes
  // above at 720 - 50 = 670; at -50 the right edge passes 0, the left monitor's edge, giving -100.
  const struct {
    const char* Name;
    TPoint At, Expected;
  } Cases[] = {
      {"room enough", {100, 100}, {100, 100}},
      {"past the right edge: shifted", {1000, 100}, {924, 100}},
      {"past the bottom: above", {100, 720}, {100, 670}},
      {"on a monitor left of the primary", {-700, 100}, {-700, 100}},
      {"its right edge there", {-50, 100}, {-100, 100}},
  };
  for (const auto& c : Cases) {
    Integer X = c.At.X, Y = c.At.Y;
    // X and Y are adjusted in place.
    Custom->FitDropDownPosition(X, Y);
    EXPECT_EQ((TPoint{X, Y}), c.Expected) << c.Name;
  }
  DestroyWindow(Popup);
  // Restores the default screen for the tests that follow.
  headless::ResetScreen();
}

TEST_F(ComboItemTest, GoldenComboClosedAndOpen) {
  // Fourteen entries in all, for the open list's picture.
  for (Integer i = 0; i < 10; ++i) FCombo->GetItems()->Add("More " + std::to_string(i));
  for (TcbBarManagerStyle Style : {bmsEnhanced, bmsFlat}) {
    const std::string Look = Style == bmsFlat ? "flat" : "enhanced";
    FManager->SetStyle(Style);
    TUITest::RunUntilIdle();
    EXPECT_TRUE(ztest::MatchesGolden(Window()->GetHandle(), "golden/combo_item_" + Look + ".png"));
    Activate();
    TUITest::PressKey(VK_F4);
    HWND List = ListWindow();
    ASSERT_NE(List, nullptr);
    TRect Row{};
    SendMessage(List, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&Row));
    const TPoint Over = ScreenCentre(List, Row);
    // Hovers row 2 so the open picture shows a hot row.
    headless::InjectMouseMove(Over.X, Over.Y);
    TUITest::RunUntilIdle();
    // The bar and the list under it, as the screen shows them.
    ztest::TPicturePixels Screen;
    // The list is a window of its own, so the picture is cut from the whole screen: a 260 by 170
    // area from the bar window's top-left corner.
    ASSERT_TRUE(headless::CaptureScreen(Screen));
    TRect Area;
    GetWindowRect(Window()->GetHandle(), &Area);
    ztest::TPicturePixels Shot;
    Shot.Width = 260;
    Shot.Height = 170;
    for (int y = 0; y < Shot.Height; ++y)
      for (int x = 0; x < Shot.Width; ++x) Shot.Pixels.push_back(Screen.At(Area.Left + x, Area.Top + y));
    EXPECT_TRUE(ztest::MatchesGolden(Shot, "golden/combo_item_" + Look + "_open.png"));
    // Closes the list and hides all bars, so the next look starts closed.
    TUITest::PressKey(VK_ESCAPE);
    FManager->HideAll();
    TUITest::RunUntilIdle();
  }
}

}  // namespace
}  // namespace toolbars::testing
