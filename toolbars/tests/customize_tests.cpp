// Run-time customising on the manager's side, driven with injected input on
// a form with two toolbars at the top, one at the left and a sub-menu: the
// drop table (move, copy, into an open menu, off every bar), the separator
// set or cleared by a short drag along the bar, drags that change nothing,
// Ctrl switching the drag cursor without a move, where a mark is useful,
// the inverted insertion mark, and the toolbars popup's entries.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "platform/user/queue.h"
#include "testing/golden.h"
#include "testing/ui/ui_test_kit.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_registry.h"
#include "toolbars/tests/menu_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

// Each test starts with bars One (A B C) and Two (D E &Menu) at the top, Side (S1 S2) at the left
// and the sub-menu M1 M2, all built by SetUp with customising already switched on.
class CustomizeTest : public TMenuFixture {
 protected:
  void SetUp() override {
    TMenuFixture::SetUp();
    FOne = Docked("One", dsTop, 0, {"A", "B", "C"});
    FTwo = Docked("Two", dsTop, 1, {"D", "E"});
    FMenu = MakeSubItem("&Menu", {"M1", "M2"});
    // "&Menu" becomes link 2 of Two; MenuRow and the menu cases open it through that index.
    FTwo->GetItemLinks()->Add()->SetItem(FMenu);
    FSide = Docked("Side", dsLeft, 0, {"S1", "S2"});
    FManager->SetCustomizing(true);
    // The idle run lets the bars lay out and the customising mode settle before any point is
    // computed.
    TUITest::RunUntilIdle();
  }
  void TearDown() override {
    // Customising is switched off before the base fixture tears down the form.
    FManager->SetCustomizing(false);
    TMenuFixture::TearDown();
  }

  // The links as their captions, "|" first for a separator before one.
  static std::string Captions(TcbBarItemLinks* Links) {
    std::string Result;
    for (Integer i = 0; i < Links->GetCount(); ++i) {
      TcbBarItemLink* Link = Links->GetItem(i);
      if (!Result.empty()) Result += " ";
      Result += (Link->GetStoredBeginGroup() ? "|" : "") + Link->GetItem()->GetCaption();
    }
    return Result;
  }
  // The four link lists joined with " / ", in the order One, Two, Side, menu, as in kStart.
  std::string Layout() const {
    return Captions(FOne->GetItemLinks()) + " / " + Captions(FTwo->GetItemLinks()) + " / " +
           Captions(FSide->GetItemLinks()) + " / " + Captions(FMenu->GetItemLinks());
  }
  // A screen point inside a link's rectangle, at fractions of its size.
  static TPoint At(TcbBarItemLink* Link, double Fx = 0.5, double Fy = 0.5) {
    // The fractions are truncated to whole pixels; a rectangle at Left 10 with Width 40 and Fx 0.8
    // gives x = 10 + 32 = 42. The point is converted to screen coordinates through the link's bar
    // control, so that control must exist.
    const TRect R = Link->GetItemRect();
    const TPoint Client{R.Left + Integer(R.Width() * Fx), R.Top + Integer(R.Height() * Fy)};
    return Link->BarControl()->ClientToScreen(Client);
  }
  // Where row Row of the sub-menu will stand once its title opens it: the
  // menu is opened once to measure it.
  TPoint MenuRow(Integer Row, double Fy) {
    auto* Title = dynamic_cast<TcbBarSubItemControl*>(FTwo->GetItemLinks()->GetItem(2)->GetControl());
    Title->ControlActivate(true);
    TUITest::RunUntilIdle();
    const TPoint P = At(FMenu->GetItemLinks()->GetItem(Row), 0.5, Fy);
    // Hiding everything and clearing the selection means the drag that follows starts with no menu
    // open and nothing selected.
    FManager->HideAll();
    FManager->SetSelectedItem(nullptr);
    TUITest::RunUntilIdle();
    return P;
  }
  // Presses at From, then moves through Path (the first move starts the
  // drag, the others run inside it) and releases at its end; Keys are
  // pressed (positive) or released (negative) before the release.
  static void Drag(TPoint From, const std::vector<TPoint>& Path, const std::vector<int>& Keys = {}) {
    headless::InjectMouseMove(From.X, From.Y);
    headless::InjectButton(0, true);
    TUITest::RunUntilIdle();
    for (const TPoint& P : Path) headless::InjectMouseMove(P.X, P.Y);
    for (int Key : Keys) headless::InjectKey(uint16_t(std::abs(Key)), Key > 0);
    headless::InjectButton(0, false);
    TUITest::RunUntilIdle();
  }
  // Checks the fixture's invariants on each bar and on the sub-menu, tagging any failure with the
  // step and the bar's caption.
  void ExpectAllInvariants(const std::string& Step) {
    for (TcbBar* Bar : {FOne, FTwo, FSide}) ExpectInvariants(Bar->GetItemLinks(), Step + " " + Bar->GetCaption());
    ExpectInvariants(FMenu->GetItemLinks(), Step + " menu");
  }
  // The link of the item captioned Caption in Links; nil.
  static TcbBarItemLink* Find(TcbBarItemLinks* Links, const std::string& Caption) {
    for (Integer i = 0; i < Links->GetCount(); ++i)
      if (Links->GetItem(i)->GetItem()->GetCaption() == Caption) return Links->GetItem(i);
    return nullptr;
  }

  TcbBar* FOne = nullptr;
  TcbBar* FTwo = nullptr;
  TcbBar* FSide = nullptr;
  TcbBarSubItem* FMenu = nullptr;
};

// The layout right after SetUp.
const std::string kStart = "A B C / D E &Menu / S1 S2 / M1 M2";

// Fx and Fy pick the half of the target that decides before or after. For example, A dragged to
// 0.8 of C's width gives "B C A", while 0.2 of A's width puts C first. With Ctrl the source stays
// put, and a drop off every bar with Ctrl changes nothing.
TEST_F(CustomizeTest, DropsMoveCopyInsertAndRemoveLinks) {
  enum TWhere { wOne, wTwo, wSide, wMenu, wOff };
  const struct {
    const char* Name;
    TWhere From;
    Integer Index;
    TWhere To;
    Integer ToIndex;
    double Fx, Fy;  // in the target link's rectangle
    bool Ctrl;
    std::string Expected;
    TWhere Lands;  // where the dropped link is afterwards
  } Cases[] = {
      {"within a bar, after the last", wOne, 0, wOne, 2, 0.8, 0.5, false, "B C A / D E &Menu / S1 S2 / M1 M2", wOne},
      {"within a bar, before the first", wOne, 2, wOne, 0, 0.2, 0.5, false, "C A B / D E &Menu / S1 S2 / M1 M2",
       wOne},
      {"to another bar", wOne, 1, wTwo, 0, 0.2, 0.5, false, "A C / B D E &Menu / S1 S2 / M1 M2", wTwo},
      {"copied to another bar", wOne, 1, wTwo, 1, 0.8, 0.5, true, "A B C / D E B &Menu / S1 S2 / M1 M2", wTwo},
      {"to a vertical bar", wTwo, 0, wSide, 1, 0.5, 0.2, false, "A B C / E &Menu / S1 D S2 / M1 M2", wSide},
      {"into an open menu", wOne, 2, wMenu, 1, 0.5, 0.8, false, "A B / D E &Menu / S1 S2 / M1 M2 C", wMenu},
      {"off every bar", wOne, 0, wOff, 0, 0, 0, false, "B C / D E &Menu / S1 S2 / M1 M2", wOff},
      {"off every bar with Ctrl", wOne, 0, wOff, 0, 0, 0, true, kStart, wOff},
      {"a link starting a group hands it on", wTwo, 1, wOff, 0, 0, 0, false, "A B C / D |&Menu / S1 S2 / M1 M2",
       wOff},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    // A fresh set of bars for each drop.
    TearDown();
    SetUp();
    ASSERT_EQ(Layout(), kStart);
    // Only the hand-on case drags from Two off every bar; E is made to begin a group there, so
    // that removing it must pass the group start on to "&Menu".
    if (c.From == wTwo && c.To == wOff) FTwo->GetItemLinks()->GetItem(1)->SetBeginGroup(true);  // D |E &Menu
    auto LinksOf = [&](TWhere Where) -> TcbBarItemLinks* {
      switch (Where) {
        case wOne: return FOne->GetItemLinks();
        case wTwo: return FTwo->GetItemLinks();
        case wSide: return FSide->GetItemLinks();
        default: return FMenu->GetItemLinks();
      }
    };
    TcbBarItemLink* Source = LinksOf(c.From)->GetItem(c.Index);
    const std::string Caption = Source->GetItem()->GetCaption();
    // The use count is read now, so the test can check that the drop raises it by exactly one.
    const Integer UseCount = Source->GetUseCount();
    const TPoint From = At(Source);
    // The first move, 10 pixels down and right, is the one that starts the drag.
    std::vector<TPoint> Path = {{From.X + 10, From.Y + 10}};
    if (c.To == wMenu) {
      // For a menu target, the row position is measured first, then the path hovers over the
      // "&Menu" title to open the menu before moving onto the row.
      const TPoint Row = MenuRow(c.ToIndex, c.Fy);
      Path.push_back(At(FTwo->GetItemLinks()->GetItem(2)));
      Path.push_back(Row);
    } else if (c.To == wOff) {
      // A form point at (250, 200) lies on no bar, so the release there is a drop off every bar.
      Path.push_back(FForm->ClientToScreen(TPoint{250, 200}));
    } else {
      Path.push_back(At(LinksOf(c.To)->GetItem(c.ToIndex), c.Fx, c.Fy));
    }
    std::vector<int> Keys;
    if (c.Ctrl) Keys.push_back(VK_CONTROL);
    Drag(From, Path, Keys);
    if (c.Ctrl) {
      // Drag leaves Ctrl held down, so it is released here before the next case.
      headless::InjectKey(VK_CONTROL, false);
      TUITest::RunUntilIdle();
    }
    EXPECT_EQ(Layout(), c.Expected);
    ExpectAllInvariants(c.Name);
    // The drop must end the drag and release the mouse capture.
    EXPECT_FALSE(FManager->GetDragging());
    EXPECT_EQ(GetCapture(), nullptr);
    if (c.Lands != wOff) {
      TcbBarItemLinks* Links = LinksOf(c.Lands);
      // The dropped link becomes the most recent one in its target list.
      TcbBarItemLink* Dropped = Links->RecentItems(0);
      EXPECT_EQ(Dropped->GetItem()->GetCaption(), Caption);
      EXPECT_EQ(Dropped->GetUseCount(), UseCount + 1);
    }
    // Closes any menu the case opened.
    FManager->HideAll();
  }
}

TEST_F(CustomizeTest, ANewItemDraggedInGetsALinkWhereItIsDropped) {
  // As the customise dialog starts it: the item without a link.
  auto* Item = new TcbBarButton(FForm);
  Item->SetCaption("N");
  TcbBar* Empty = Docked("Empty", dsTop, 2, {});
  // At 0.2 of D's width, the drop lands before D.
  const TPoint OverD = At(FTwo->GetItemLinks()->GetItem(0), 0.2);
  TRect EmptyRect;
  GetWindowRect(Empty->GetControl()->GetHandle(), &EmptyRect);
  const struct {
    const char* Name;
    TPoint To;
    std::string Two, Empty;
  } Cases[] = {
      {"before a link", OverD, "N D E &Menu", ""},
      {"on an empty bar", {(EmptyRect.Left + EmptyRect.Right) / 2, (EmptyRect.Top + EmptyRect.Bottom) / 2},
       "N D E &Menu", "N"},
  };
  // The drag holds the mouse on the open customising dialog (the manager's
  // form is disabled under it): the moves and the release reach it there.
  TCustomForm* Dialog = CustomizingForm();
  ASSERT_NE(Dialog, nullptr);
  for (const auto& c : Cases) {
    headless::InjectMouseMove(c.To.X + 1, c.To.Y);
    const TPoint Client = Dialog->ScreenToClient(c.To);
    // The move and the release are posted before DragItem is called, so they are waiting in the
    // dialog's queue when the drag begins.
    PostMessage(Dialog->GetHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(Client.X, Client.Y));
    PostMessage(Dialog->GetHandle(), WM_LBUTTONUP, 0, MAKELPARAM(Client.X, Client.Y));
    FManager->DragItem(Item, nullptr);
    TUITest::RunUntilIdle();
    EXPECT_EQ(Captions(FTwo->GetItemLinks()), c.Two) << c.Name;
    EXPECT_EQ(Captions(Empty->GetItemLinks()), c.Empty) << c.Name;
    ExpectAllInvariants(c.Name);
  }
}

TEST_F(CustomizeTest, AShortDragAlongTheBarSetsOrClearsTheSeparator) {
  enum TPlace { pHorizontal, pVertical, pMenu };
  const struct {
    const char* Name;
    TPlace Place;
    // A 3-pixel trigger move starts the drag. A release 4 pixels along the bar's direction sets
    // the separator (right or down) or clears it (left or up); 3 pixels, or 4 across the bar,
    // change nothing.
    TPoint Trigger, End;  // offsets from the press: the move that starts the drag, the release
    bool BeginGroupBefore, BeginGroupAfter;
  } Cases[] = {
      {"4 right", pHorizontal, {3, 1}, {4, 0}, false, true},
      {"3 right: nothing", pHorizontal, {3, 1}, {3, 0}, false, false},
      {"4 left", pHorizontal, {-3, 1}, {-4, 0}, true, false},
      {"3 left: nothing", pHorizontal, {-3, 1}, {-3, 0}, true, true},
      {"4 right when it already begins a group", pHorizontal, {3, 1}, {4, 0}, true, true},
      {"4 down on a vertical bar", pVertical, {1, 3}, {0, 4}, false, true},
      {"4 right on a vertical bar: across, nothing", pVertical, {3, 1}, {4, 1}, false, false},
      {"4 down in a menu", pMenu, {1, 3}, {0, 4}, false, true},
      {"4 up in a menu", pMenu, {1, -3}, {0, -4}, true, false},
  };
  for (const auto& c : Cases) {
    SCOPED_TRACE(c.Name);
    TearDown();
    SetUp();
    TcbBarItemLinks* Links = c.Place == pHorizontal ? FOne->GetItemLinks()
                             : c.Place == pVertical ? FSide->GetItemLinks()
                                                    : FMenu->GetItemLinks();
    // The count is recorded so the test can check that no link was added or moved.
    const Integer Count = Links->GetCount();
    TcbBarItemLink* Link = Links->GetItem(1);
    Link->SetBeginGroup(c.BeginGroupBefore);
    // A menu case opens "&Menu" through its title first, so M2 has a bar control to press on.
    if (c.Place == pMenu) {
      auto* Title = dynamic_cast<TcbBarSubItemControl*>(FTwo->GetItemLinks()->GetItem(2)->GetControl());
      Title->ControlActivate(true);
    }
    TUITest::RunUntilIdle();
    // The link needs a bar control for At to convert its point.
    ASSERT_NE(Link->BarControl(), nullptr);
    const TPoint From = At(Link, 0.5, 0.4);
    Drag(From, {{From.X + c.Trigger.X, From.Y + c.Trigger.Y}, {From.X + c.End.X, From.Y + c.End.Y}});
    EXPECT_EQ(Link->GetStoredBeginGroup(), c.BeginGroupAfter);
    EXPECT_EQ(Links->GetCount(), Count);
    // The dragged link keeps index 1; only its group start may change.
    EXPECT_EQ(Links->GetItem(1), Link);
    ExpectAllInvariants(c.Name);
    FManager->HideAll();
  }
}

TEST_F(CustomizeTest, DragsThatDropNothing) {
  TcbBarItemLink* A = FOne->GetItemLinks()->GetItem(0);
  const TPoint From = At(A);
  const TPoint Far = FForm->ClientToScreen(TPoint{250, 200});
  // Released right after the move that started the drag.
  Drag(From, {Far});
  EXPECT_EQ(Layout(), kStart);
  // Escape during the drag.
  Drag(From, {Far, {Far.X + 5, Far.Y}}, {VK_ESCAPE, -VK_ESCAPE});
  EXPECT_EQ(Layout(), kStart);
  EXPECT_FALSE(FManager->GetDragging());
  EXPECT_EQ(FManager->GetDraggingItemLink(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
}

// Set only while the hook is installed; the hook records nothing when it is null.
std::vector<TCursor>* RecordedCursors = nullptr;

// Records the current screen cursor each time a key message comes through with HC_ACTION, before
// the drag handles that key, so each entry shows the cursor the previous key left.
LRESULT RecordCursorHook(int Code, WPARAM WParam, LPARAM LParam) {
  if (Code == HC_ACTION && RecordedCursors != nullptr && Screen != nullptr)
    RecordedCursors->push_back(Screen->GetCursor());
  return CallNextHookEx(nullptr, Code, WParam, LParam);
}

TEST_F(CustomizeTest, CtrlSwitchesBetweenMoveAndCopyWithoutAMove) {
  std::vector<TCursor> Cursors;
  RecordedCursors = &Cursors;
  HHOOK Hook = SetWindowsHookEx(WH_KEYBOARD, &RecordCursorHook, nullptr, 0);
  const TPoint From = At(FOne->GetItemLinks()->GetItem(0));
  const TPoint OverC = At(FOne->GetItemLinks()->GetItem(2), 0.8);
  // Each key is seen with the cursor the previous one left.
  Drag(From, {{From.X + 10, From.Y}, OverC}, {VK_CONTROL, -VK_CONTROL, VK_CONTROL, VK_ESCAPE});
  UnhookWindowsHookEx(Hook);
  RecordedCursors = nullptr;
  // Ctrl is still down after the sequence and is released here.
  headless::InjectKey(VK_CONTROL, false);
  TUITest::RunUntilIdle();
  ASSERT_GE(Cursors.size(), 4u);
  EXPECT_EQ(Cursors[0], crcbBarDrag);
  EXPECT_EQ(Cursors[1], crcbBarDragCopy);
  EXPECT_EQ(Cursors[2], crcbBarDrag);
  EXPECT_EQ(Cursors[3], crcbBarDragCopy);
  EXPECT_EQ(Layout(), kStart);
}

TEST_F(CustomizeTest, AMarkIsUsefulOnlyWhereADropChangesSomething) {
  TcbBarItemLinks* Links = FOne->GetItemLinks();
  // C begins a group, so the "separator" cases refer to the gap before C.
  Links->GetItem(2)->SetBeginGroup(true);  // A B |C
  TUITest::RunUntilIdle();
  auto ControlOf = [&](Integer i) { return Links->GetItem(i)->GetControl(); };
  const struct {
    const char* Name;
    // A negative Dragged stands for dragging a new item, with no link; a negative Target stands
    // for no target control.
    Integer Dragged;  // index in One; -1 a new item
    Integer Target;   // index in One; -1 none
    bool Outside, Before, Copying;
    // For example, "after the previous one" drops B after A, where it already is, so nothing
    // changes and no mark is useful. "after the next one" moves A past B, so a mark is useful.
    bool Useful;
  } Cases[] = {
      {"no target", 0, -1, false, false, false, false},
      {"a new item", -1, 0, false, true, false, true},
      {"a copy onto itself", 1, 1, false, true, true, true},
      {"itself", 1, 1, false, true, false, false},
      {"itself, in its separator's first half", 2, 2, true, true, false, true},
      {"after the previous one", 1, 0, false, false, false, false},
      {"before the previous one", 1, 0, false, true, false, true},
      {"before the next, no separator between", 0, 1, false, true, false, false},
      {"before the next, which begins a group", 1, 2, false, true, false, true},
      {"in the next one's separator, first half", 1, 2, true, true, false, false},
      {"in the next one's separator, second half", 1, 2, true, false, false, true},
      {"after the next one", 0, 1, false, false, false, true},
      {"the last link anywhere else", 2, 0, false, true, false, true},
  };
  for (const auto& c : Cases) {
    FManager->SetDraggingItemLink(c.Dragged >= 0 ? Links->GetItem(c.Dragged) : nullptr);
    EXPECT_EQ(FManager->MarkUseful(c.Target >= 0 ? ControlOf(c.Target) : nullptr, c.Outside, c.Before, c.Copying),
              c.Useful)
        << c.Name;
  }
  // Cleared so the fixture is not left holding a dragging link.
  FManager->SetDraggingItemLink(nullptr);
}

TEST_F(CustomizeTest, TheInsertMarkIsInvertedAndDrawingItAgainErasesIt) {
  TcbBarControl* Window = FOne->GetControl();
  // The selection is cleared and the bar repainted, so no customizing frame shows in the golden
  // pictures.
  FManager->SetSelectedItem(nullptr);
  Window->Repaint();
  TUITest::RunUntilIdle();
  TcbBarItemControl* B = FOne->GetItemLinks()->GetItem(1)->GetControl();
  EXPECT_TRUE(ztest::MatchesGolden(Window->GetHandle(), "golden/customize_toolbar.png"));
  // Drawing the same mark twice returns the bar to its plain picture.
  FManager->DrawInsertMark(B, false, false, true);
  EXPECT_TRUE(ztest::MatchesGolden(Window->GetHandle(), "golden/customize_toolbar_mark.png"));
  FManager->DrawInsertMark(B, false, false, true);
  EXPECT_TRUE(ztest::MatchesGolden(Window->GetHandle(), "golden/customize_toolbar.png"));
  // Turned on a vertical bar, the same.
  HWND Side = FSide->GetControl()->GetHandle();
  TcbBarItemControl* S1 = FSide->GetItemLinks()->GetItem(0)->GetControl();
  ztest::TPicturePixels Plain, Marked, Erased;
  ASSERT_TRUE(headless::CaptureWindow(Side, Plain));
  FManager->DrawInsertMark(S1, false, true, false);
  ASSERT_TRUE(headless::CaptureWindow(Side, Marked));
  FManager->DrawInsertMark(S1, false, true, false);
  ASSERT_TRUE(headless::CaptureWindow(Side, Erased));
  // On the vertical bar the mark must change some pixels, and the second drawing must restore
  // every pixel.
  EXPECT_NE(Marked.Pixels, Plain.Pixels);
  EXPECT_EQ(Erased.Pixels, Plain.Pixels);
}

// While customising, the command the popup, Delete or a drag acts on wears
// two nested frames in the window-text colour; a sub-menu's row in a menu is
// framed by inverting it, so that drawing the frame again gives the row back.
TEST_F(CustomizeTest, TheSelectedCommandWearsTheCustomizingFrame) {
  // A client rectangle's two outer rings as points of the window's picture.
  auto Rings = [](TCustomcbBarControl* Window, TRect R) {
    TRect W;
    GetWindowRect(Window->GetHandle(), &W);
    const TPoint Client = Window->ClientToScreen(TPoint{0, 0});
    const Integer Dx = Client.X - W.Left, Dy = Client.Y - W.Top;
    std::vector<TPoint> Points;
    for (Integer Inset = 0; Inset < 2; ++Inset)
      for (Integer y = R.Top + Inset; y < R.Bottom - Inset; ++y)
        for (Integer x = R.Left + Inset; x < R.Right - Inset; ++x)
          if (x == R.Left + Inset || x == R.Right - Inset - 1 || y == R.Top + Inset || y == R.Bottom - Inset - 1)
            Points.push_back(TPoint{x + Dx, y + Dy});
    return Points;
  };
  const COLORREF Text = GetSysColor(COLOR_WINDOWTEXT);
  // The text colour is packed as 0xRRGGBB to compare with the captured pixels.
  const uint32_t TextRgb = (uint32_t(GetRValue(Text)) << 16) | (uint32_t(GetGValue(Text)) << 8) | GetBValue(Text);
  auto FramedPixels = [&](TCustomcbBarControl* Window, TcbBarItemLink* Link) {
    ztest::TPicturePixels Shot;
    EXPECT_TRUE(headless::CaptureWindow(Window->GetHandle(), Shot));
    Integer Count = 0;
    for (const TPoint& P : Rings(Window, Link->GetItemRect())) Count += Shot.At(P.X, P.Y) == TextRgb ? 1 : 0;
    return Count;
  };
  TcbBarControl* Bar = FOne->GetControl();
  TcbBarItemLink* A = FOne->GetItemLinks()->GetItem(0);
  TcbBarItemLink* B = FOne->GetItemLinks()->GetItem(1);
  FManager->SetSelectedItem(nullptr);
  Bar->Repaint();
  TUITest::RunUntilIdle();
  // A full count means both rings are drawn in the text colour.
  const Integer Ring = Integer(Rings(Bar, B->GetItemRect()).size());
  // Before any selection, B's rings are not fully framed.
  EXPECT_LT(FramedPixels(Bar, B), Ring);
  for (TcbBarItemLink* Chosen : {B, A}) {
    const TRect R = Chosen->GetItemRect();
    TUITest::ClickAt(Bar, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    TUITest::RunUntilIdle();
    ASSERT_EQ(FManager->GetSelectedItem(), Chosen->GetControl());
    EXPECT_EQ(FramedPixels(Bar, Chosen), Ring);
  }
  EXPECT_LT(FramedPixels(Bar, B), Ring);  // the frame went with the selection
  EXPECT_TRUE(ztest::MatchesGolden(Bar->GetHandle(), "golden/customize_frame_toolbar.png"));

  // A sub-menu's row in an open menu.
  TcbBarSubItem* Inner = MakeSubItem("&Inner", {"I1"});
  FMenu->GetItemLinks()->Add()->SetItem(Inner);
  auto* Title = dynamic_cast<TcbBarSubItemControl*>(FTwo->GetItemLinks()->GetItem(2)->GetControl());
  ASSERT_NE(Title, nullptr);
  Title->ControlActivate(true);
  TUITest::RunUntilIdle();
  TcbBarSubMenuControl* Menu = Title->GetSubMenuControl();
  ASSERT_NE(Menu, nullptr);
  // Link 2 of the menu is the "&Inner" sub-item, added after M1 and M2.
  TcbBarItemLink* Row = FMenu->GetItemLinks()->GetItem(2);
  const TRect R = Row->GetItemRect();
  TUITest::ClickAt(Menu, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
  TUITest::RunUntilIdle();
  ASSERT_TRUE(IsBarControlAlive(Menu));
  ASSERT_EQ(FManager->GetSelectedItem(), Row->GetControl());
  ztest::TPicturePixels Framed, Plain;
  ASSERT_TRUE(headless::CaptureWindow(Menu->GetHandle(), Framed));
  // Drawing the frame again over a framed row inverts it back; every ring pixel of the framed
  // picture must be the plain one with its low 24 bits inverted.
  Menu->DrawCustomizingFrame(Row->GetControl());
  ASSERT_TRUE(headless::CaptureWindow(Menu->GetHandle(), Plain));
  const std::vector<TPoint> MenuRing = Rings(Menu, R);
  Integer Inverted = 0;
  for (const TPoint& P : MenuRing) Inverted += Framed.At(P.X, P.Y) == (~Plain.At(P.X, P.Y) & 0xFFFFFF) ? 1 : 0;
  EXPECT_EQ(Inverted, Integer(MenuRing.size()));
  // A third drawing frames the row again and must match the first framed picture exactly.
  Menu->DrawCustomizingFrame(Row->GetControl());
  ztest::TPicturePixels Again;
  ASSERT_TRUE(headless::CaptureWindow(Menu->GetHandle(), Again));
  EXPECT_EQ(Again.Pixels, Framed.Pixels);
  FManager->HideAll();
}

TEST_F(CustomizeTest, TheToolbarsPopupListsClosableBarsThenCustomize) {
  // The popup is built with customising off.
  FManager->SetCustomizing(false);
  // Two cannot be closed, so it is left out. Side is hidden but listed unchecked, the bar set
  // hidden is not listed, and the visible One is checked.
  FTwo->SetAllowClose(false);
  FSide->SetVisible(false);
  TcbBar* Hidden = FManager->GetBars()->Add();
  Hidden->SetCaption("Hidden");
  Hidden->SetHidden(true);
  const struct {
    const char* Name;
    bool CanCustomize;
    std::vector<std::string> Expected;  // caption, "+" checked, "|" group start, "-" disabled
  } Cases[] = {
      {"customisable", true, {"+One", "Side", "|&Customize..."}},
      {"not customisable", false, {"+One", "Side"}},
  };
  for (const auto& c : Cases) {
    FManager->SetCanCustomize(c.CanCustomize);
    auto* Popup = MakeSubItem("Popup", {});
    FManager->BuildToolbarsPopup(Popup->GetItemLinks());
    std::vector<std::string> Entries;
    TcbBarItemLinks* Links = Popup->GetItemLinks();
    for (Integer i = 0; i < Links->GetCount(); ++i) {
      auto* Button = dynamic_cast<TcbBarButton*>(Links->GetItem(i)->GetItem());
      ASSERT_NE(Button, nullptr);
      std::string Entry = Button->GetCaption();
      if (Links->GetItem(i)->GetStoredBeginGroup()) Entry = "|" + Entry;
      if (Button->GetDown()) Entry = "+" + Entry;
      if (!Button->GetEnabled()) Entry = "-" + Entry;
      Entries.push_back(Entry);
    }
    EXPECT_EQ(Entries, c.Expected) << c.Name;
  }
  // The entries act: a bar's shows or hides it, Customize turns the mode on.
  FManager->SetCanCustomize(true);
  auto* Popup = MakeSubItem("Popup", {});
  FManager->BuildToolbarsPopup(Popup->GetItemLinks());
  // Entry 1 is Side and shows it, entry 0 is One and hides it, and entry 2 turns customising on
  // (TearDown turns it off again).
  Popup->GetItemLinks()->GetItem(1)->GetItem()->Click();
  EXPECT_TRUE(FSide->GetVisible());
  Popup->GetItemLinks()->GetItem(0)->GetItem()->Click();
  EXPECT_FALSE(FOne->GetVisible());
  Popup->GetItemLinks()->GetItem(2)->GetItem()->Click();
  EXPECT_TRUE(FManager->GetCustomizing());
}

}  // namespace
}  // namespace toolbars::testing
