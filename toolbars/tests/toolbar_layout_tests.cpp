// The toolbar window's layout: line breaks that keep groups together, item
// rectangles of one-line, wrapping, vertical and aligned bars, truncation
// and personalised rows, sizes for each docking style and border, the
// sizing of a floating window, recalculation and the turned font.
#include <string>
#include <vector>

#include "platform/forms/control_messages.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/user/metrics.h"
#include "platform/user/nonclient.h"
#include "testing/ui/ui_test_kit.h"
#include "toolbars/bar.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_item.h"
#include "toolbars/bar_item_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/tests/toolbar_layout_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

class ToolbarLayoutTest : public TToolbarLayoutFixture {};

// --- Line breaks ------------------------------------------------------------------------------

TEST_F(ToolbarLayoutTest, CalcWrapBreaksLinesAndKeepsGroupsTogether) {
  // Length is the room along the line passed to CalcWrap. Breaks are the shown-link positions
  // expected to start a line, and Size is the expected width and height of the wrapped block.
  const struct {
    const char* Name;
    std::vector<TBox> Items;
    Integer Length;
    std::vector<Integer> Breaks;
    TPoint Size;
  } Cases[] = {
      {"plain overflow", {{20}, {20}, {20}, {20}, {20}}, 50, {2, 4}, {40, 66}},
      {"exact fit", {{25}, {25}}, 50, {}, {50, 22}},
      // The group would overflow inside itself: the break moves to its start.
      {"group moves whole", {{20}, {20}, {20, 22, true}, {20}, {20}}, 90, {2}, {60, 50}},
      // A line broken for room breaks again at the next group start.
      {"break again at group", {{20}, {20}, {20}, {20, 22, true}, {20}}, 50, {2, 3}, {40, 72}},
      // A group too long for any line still ends the walk.
      {"group longer than a line", {{20}, {20}, {60, 22, true}}, 50, {2}, {60, 50}},
      {"thick line", {{20, 30}, {20}, {20}}, 45, {2}, {40, 52}},
  };
  // In "plain overflow", 20 + 20 = 40 fits in 50 but a third box makes 60, so lines start at 2 and
  // 4, and three 22-high lines give 66. In "group moves whole", box 4 would end at 100 > 90, so
  // the break goes to group start 2. The expected 50 = 22 + 6 + 22 shows a 6-pixel gap where a
  // group starts a line; "break again at group" gives 22 + 22 + 6 + 22 = 72.
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // The window floats with a roomy 200x100 client, so only Length limits the lines.
    TcbBarControl* Window = MakeWindow(dsNone, Case.Items, 200, 100);
    TPoint Size{0, 0};
    // Size starts at zero and receives the wrapped block's size.
    Window->CalcWrap(false, Case.Length, Size);
    EXPECT_EQ(Breaks(Window), Case.Breaks);
    EXPECT_EQ(Size.X, Case.Size.X);
    EXPECT_EQ(Size.Y, Case.Size.Y);
    FreeWindow(Window);
  }
}

// --- Item rectangles ---------------------------------------------------------------------------

TEST_F(ToolbarLayoutTest, ItemRectsOfTheFourKinds) {
  // Rects are in client coordinates; LineSizes is the thickness of the line that holds each link.
  const struct {
    const char* Name;
    TcbBarDockingStyle Style;
    bool MultiLine;
    std::vector<TBox> Items;
    TPoint Client;
    std::vector<TRect> Rects;
    std::vector<Integer> LineSizes;
  } Cases[] = {
      {"one line", dsTop, false, {{20, 22}, {30, 16}}, {100, 22}, {{0, 0, 20, 22}, {20, 3, 50, 19}}, {22, 22}},
      {"one column", dsLeft, false, {{20, 22}, {24, 16}}, {30, 100}, {{5, 0, 25, 22}, {3, 22, 27, 38}}, {30, 30}},
      // Wrapped lines are centred across their thickest item.
      {"wrapped rows", dsTop, true, {{20, 22}, {20, 16}, {20, 22}}, {45, 44},
       {{0, 0, 20, 22}, {20, 3, 40, 19}, {0, 22, 20, 44}}, {22, 22, 22}},
      // Wrapped columns run from the right edge leftwards.
      {"wrapped columns", dsLeft, true, {{20, 20}, {16, 20}, {20, 20}}, {50, 45},
       {{30, 0, 50, 20}, {32, 20, 48, 40}, {10, 0, 30, 20}}, {20, 20, 20}},
      // A group starting a new row separates the rows by its gap.
      {"group on a new row", dsTop, true, {{20, 22}, {20, 22}, {20, 22, true}}, {45, 60},
       {{0, 0, 20, 22}, {20, 0, 40, 22}, {0, 28, 20, 50}}, {22, 22, 22}},
  };
  // In "one line", the 30x16 box is centred in the 22-pixel line at (22 - 16) / 2 = 3, giving y
  // 3..19. In "one column", the 20- and 24-wide boxes are centred in 30, at x 5 and 3. "group on a
  // new row" starts its third row at 22 + 6 = 28.
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TcbBarControl* Window = MakeWindow(Case.Style, Case.Items, Case.Client.X, Case.Client.Y, Case.MultiLine);
    TPoint Size{0, 0};
    // Only a wrapping window needs its breaks before CalcItemRects. The length passed is the
    // client height for a left-docked column and the client width otherwise.
    if (Window->Wraps()) Window->CalcWrap(false, Case.Style == dsLeft ? Case.Client.Y : Case.Client.X, Size);
    Window->CalcItemRects();
    TcbBarItemLinks* Links = Window->GetItemLinks();
    // The test stops on a count mismatch so that the indexed lookups below stay in range.
    ASSERT_EQ(Links->ShownItemCount(), Integer(Case.Rects.size()));
    for (Integer i = 0; i < Links->ShownItemCount(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(Links->ShownItems(i)->GetItemRect(), Case.Rects[size_t(i)]);
      EXPECT_EQ(Links->ShownItems(i)->GetLineSize(), Case.LineSizes[size_t(i)]);
    }
    FreeWindow(Window);
  }
}

// Three 20-wide boxes share a 100-wide line, and the second is aligned. iaRight puts it at
// 80..100, iaCenter centres it in the 80 pixels after the first box at 20 + (80 - 20) / 2 = 50,
// and iaClient stretches it to 20..100. Whatever follows an aligned box is cut off and the bar is
// truncated, unless that box is last.
TEST_F(ToolbarLayoutTest, AlignedItemsFillTheLineAndCutOffWhatFollows) {
  const struct {
    TcbBarItemAlign Align;
    bool Last;
    TRect Rect;
    bool Truncated;
  } Cases[] = {
      {iaRight, false, {80, 0, 100, 22}, true},   {iaCenter, false, {50, 0, 70, 22}, true},
      {iaClient, false, {20, 0, 100, 22}, true},  {iaRight, true, {80, 0, 100, 22}, false},
      {iaLeft, false, {20, 0, 40, 22}, false},
  };
  for (const auto& Case : Cases) {
    // The trace value packs the alignment and the Last flag into one number.
    SCOPED_TRACE(int(Case.Align) * 10 + int(Case.Last));
    std::vector<TBox> Items = {{20}, {20, 22, false, Case.Align}};
    // Last cases leave the aligned box at the end, so nothing follows it to be cut off.
    if (!Case.Last) Items.push_back({20});
    TcbBarControl* Window = MakeWindow(dsTop, Items, 100, 22);
    Window->CalcItemRects();
    TcbBarItemLinks* Links = Window->GetItemLinks();
    EXPECT_EQ(Links->ShownItems(1)->GetItemRect(), Case.Rect);
    EXPECT_EQ(Window->GetTruncated(), Case.Truncated);
    if (!Case.Last) {
      // The third box should lose its width exactly when the second is not left-aligned.
      EXPECT_EQ(Links->ShownItems(2)->GetItemRect().Width() <= 0, Case.Align != iaLeft);
    }
    FreeWindow(Window);
  }
  // A wrapping window lays aligned items out as left ones.
  TcbBarControl* Window = MakeWindow(dsTop, {{20}, {20, 22, false, iaRight}, {20}}, 100, 22, true);
  Window->CalcItemRects();
  EXPECT_EQ(Window->GetItemLinks()->ShownItems(1)->GetItemRect(), (TRect{20, 0, 40, 22}));
  EXPECT_FALSE(Window->GetTruncated());
}

TEST_F(ToolbarLayoutTest, ShortOneLineBarHidesFromTheFirstItemThatDoesNotFitAndKeepsRoomForTheMark) {
  const struct {
    Integer ClientWidth;
    bool Truncated;
    Integer Placed;
  } Cases[] = {{100, false, 5}, {99, true, 4}, {75, true, 3}, {71, true, 3}, {70, true, 2}, {20, true, 1}};
  // In the standard look only a truncated bar shows its mark.
  FManager->SetStyle(bmsStandard);
  // The expected counts imply that the mark's 11 pixels are reserved once the bar is truncated. At
  // 99, 4 × 20 + 11 = 91 fits four boxes; 75 and 71 hold 3 × 20 + 11 = 71; 70 holds only two. At
  // 20 the first box is still placed although 20 + 11 does not fit, and at 100 all five fit
  // untruncated.
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.ClientWidth);
    TcbBarControl* Window = MakeWindow(dsTop, {{20}, {20}, {20}, {20}, {20}}, Case.ClientWidth, 22);
    Window->GetBar()->SetShowMark(true);
    // The test sets the truncated state itself, as each case lists it, before laying out.
    Window->SetTruncated(Case.Truncated);
    Window->CalcItemRects();
    // Laying out must not resize the client.
    EXPECT_EQ(Window->GetClientRect().Width(), Case.ClientWidth);
    EXPECT_EQ(PlacedCount(Window), Case.Placed);
    // The last placed control ends its line.
    TcbBarItemLinks* Links = Window->GetItemLinks();
    // Placed is at least 1 in every case, so this index is in range.
    EXPECT_TRUE(Links->ShownItems(Case.Placed - 1)->GetControl()->GetLastInLine());
    FreeWindow(Window);
  }
}

TEST_F(ToolbarLayoutTest, PersonalisedRowKeepsTheMostRecentlyUsedLinksThatFit) {
  FManager->SetStyle(bmsEnhanced);
  const struct {
    Integer Width;
    std::vector<Integer> Shown;
    Integer SizeX;
  } Cases[] = {
      {200, {0, 1, 2, 3, 4}, 111},  // all fit: 100 + the mark
      {75, {0, 2, 4}, 71},          // the three most recent: 4, 2 and 0
      {40, {4}, 31},                // the first always counts
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Width);
    TcbBarControl* Window = MakeWindow(dsTop, {{20}, {20}, {20}, {20}, {20}}, 100, 22);
    Window->GetBar()->SetShowMark(true);
    TcbBarItemLinks* Links = Window->GetItemLinks();
    // Moving 3, 1, 0, 2 and 4 each to the front leaves the recent order 4, 2, 0, 1, 3. At 75 the
    // three most recent boxes take 60 plus the mark's 11 = 71. At 40 only box 4 fits, at 20 + 11 =
    // 31. At 200 all five give 100 + 11 = 111.
    for (Integer Index : {3, 1, 0, 2, 4}) Links->MoveInRecentOrder(Links->GetItem(Index), 0);
    // This guards that the links now use recent order, which the expected hidden links depend on.
    ASSERT_TRUE(Links->UsesRecentItems());
    // GetSizeForWidth hides the links that do not fit, and ShownIndexes reads that result
    // afterwards.
    const TPoint Size = Window->GetSizeForWidth(dsTop, Case.Width);
    EXPECT_EQ(ShownIndexes(Window), Case.Shown);
    EXPECT_EQ(Size.X, Case.SizeX);
    EXPECT_EQ(Size.Y, 22);
    FreeWindow(Window);
  }
}

// --- Sizes --------------------------------------------------------------------------------------

TEST_F(ToolbarLayoutTest, MinimumAndMaximumLengthsForEachStyle) {
  // Items 20x22, 30x16 and 24x18, the last starting a group.
  const std::vector<TBox> Items = {{20, 22}, {30, 16}, {24, 18, true}};
  // Across, the maxima are 20 + 30 + 24 = 74 plus the 6-pixel gap before the group, giving 80.
  // Down, they are 22 + 16 + 18 + 6 = 62. A row is as thick as its tallest box (22), and a column
  // as wide as its widest (30).
  const struct {
    TcbBarDockingStyle Style;
    Integer MinW, MinH, MaxW, MaxH;
  } Cases[] = {
      {dsTop, 20, 22, 80, 22},
      {dsBottom, 20, 22, 80, 22},
      {dsLeft, 30, 22, 30, 62},
      {dsRight, 30, 22, 30, 62},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(int(Case.Style));
    TcbBarControl* Window = MakeWindow(Case.Style, Items, 100, 100);
    EXPECT_EQ(Window->GetMinWidth(Case.Style), Case.MinW);
    EXPECT_EQ(Window->GetMinHeight(Case.Style), Case.MinH);
    EXPECT_EQ(Window->GetMaxWidth(Case.Style), Case.MaxW);
    EXPECT_EQ(Window->GetMaxHeight(Case.Style), Case.MaxH);
    FreeWindow(Window);
  }
  // A floating window wraps: across is its widest item either way.
  TcbBarControl* Window = MakeWindow(dsNone, Items, 100, 100);
  // The narrowest floating shape is one column, as wide as the 30-pixel box. The widest is the
  // single row of 80, and the tallest the single column of 62.
  EXPECT_EQ(Window->GetMinWidth(dsNone), 30);
  EXPECT_EQ(Window->GetMaxWidth(dsNone), 80);
  EXPECT_EQ(Window->GetMaxHeight(dsNone), 62);
}

TEST_F(ToolbarLayoutTest, EmptyToolbarIsOneButtonLarge) {
  for (TcbBarDockingStyle Style : {dsTop, dsLeft, dsNone}) {
    SCOPED_TRACE(int(Style));
    TcbBarControl* Window = MakeWindow(Style, {}, 100, 100);
    // Each style is measured along its own side, by height for a left column and by width
    // otherwise.
    const TPoint Size = Style == dsLeft ? Window->GetSizeForHeight(Style, 100) : Window->GetSizeForWidth(Style, 100);
    EXPECT_EQ(Size.X, FManager->GetButtonWidth());
    EXPECT_EQ(Size.Y, FManager->GetButtonHeight());
    FreeWindow(Window);
  }
}

TEST_F(ToolbarLayoutTest, BorderSizesFollowTheStyleAndBorder) {
  // One bar serves every case, since BorderSizeX and BorderSizeY take the docking style as an
  // argument.
  TcbBar* Bar = FManager->GetBars()->Add();
  const Integer SmallCaption = GetSystemMetrics(SM_CYSMCAPTION);
  const Integer Frame = GetSystemMetrics(SM_CXSIZEFRAME), FrameY = GetSystemMetrics(SM_CYSIZEFRAME);
  // Docked values are the two 2-pixel border sides (the 4) plus a handle, 9 pixels in the standard
  // look and 6 in the others, on X for rows and on Y for columns. A floating frame adds the system
  // sizing frame and small caption. Enhanced is Frame + 4 on each side; flat is its own 3-pixel
  // frame plus a 2-pixel shadow.
  const struct {
    TcbBarManagerStyle Look;
    TcbBarBorderStyle Border;
    TcbBarDockingStyle Style;
    Integer X, Y;
  } Cases[] = {
      {bmsStandard, bbsSingle, dsTop, 9 + 4, 4},
      {bmsEnhanced, bbsSingle, dsBottom, 6 + 4, 4},
      {bmsStandard, bbsSingle, dsLeft, 4, 9 + 4},
      {bmsFlat, bbsSingle, dsRight, 4, 6 + 4},
      {bmsEnhanced, bbsNone, dsTop, 0, 0},
      {bmsEnhanced, bbsNone, dsLeft, 0, 0},
      {bmsEnhanced, bbsSingle, dsNone, 2 * Frame + 8, SmallCaption + 2 * FrameY + 3},
      {bmsFlat, bbsSingle, dsNone, 2 * 3 + 2, SmallCaption + 2 * 3 + 2},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(int(Case.Look) * 100 + int(Case.Border) * 10 + int(Case.Style));
    // The look is a manager setting, so it is changed along with the bar's border for each case.
    FManager->SetStyle(Case.Look);
    Bar->SetBorderStyle(Case.Border);
    EXPECT_EQ(Bar->BorderSizeX(Case.Style), Case.X);
    EXPECT_EQ(Bar->BorderSizeY(Case.Style), Case.Y);
  }
  // A borderless bottom bar keeps a strip at its top and, with its grip,
  // the grip's column.
  Bar->SetBorderStyle(bbsNone);
  // Docked at the bottom, the bar shows the size grip, whose column is SM_CXHSCROLL wide until
  // SetSizeGrip(false).
  Bar->SetDockingStyle(dsBottom);
  EXPECT_EQ(Bar->BorderSizeY(dsBottom), 2);
  EXPECT_EQ(Bar->BorderSizeX(dsBottom), GetSystemMetrics(SM_CXHSCROLL));
  Bar->SetSizeGrip(false);
  EXPECT_EQ(Bar->BorderSizeX(dsBottom), 0);
}

// --- Floating sizing -------------------------------------------------------------------------------

TEST_F(ToolbarLayoutTest, SizingAFloatingWindowSnapsToItsLines) {
  // Five items 20x22, no close button: rows of the width asked for.
  TcbBarControl* Window = MakeWindow(dsNone, {{20}, {20}, {20}, {20}, {20}}, 100, 22);
  TcbBar* Bar = Window->GetBar();
  // BX and BY are the non-client additions, so 100 + BX by 22 + BY gives a 100x22 client with all
  // five boxes in one row.
  const Integer BX = Bar->BorderSizeX(dsNone), BY = Bar->BorderSizeY(dsNone);
  Window->SetBounds(300, 200, 100 + BX, 22 + BY);
  const TRect Start{300, 200, 300 + 100 + BX, 200 + 22 + BY};
  // Dragging the right edge to 55 leaves room for two boxes (40), so five take three lines, 66
  // high, and the width snaps to 40 + BX. A left drag keeps the right edge, so the left becomes
  // 400 - 40 = 360. A bottom drag to 44 allows two lines, and the widest two-line layout is four
  // boxes over one, 80 wide. A top drag keeps the bottom edge and the top at 178.
  const struct {
    WPARAM Edge;
    TRect In, Out;
  } Cases[] = {
      // Dragged to 55 wide: two items a line, three lines.
      {WMSZ_RIGHT, {300, 200, 300 + 55 + BX, 230}, {300, 200, 300 + 40 + BX, 200 + 66 + BY}},
      {WMSZ_LEFT, {345, 200, 300 + 100 + BX, 230}, {300 + 100 - 40, 200, 300 + 100 + BX, 200 + 66 + BY}},
      // Dragged to 44 high: the widest window of two lines, four and one.
      {WMSZ_BOTTOM, {300, 200, 300 + 100 + BX, 200 + 44 + BY}, {300, 200, 300 + 80 + BX, 200 + 44 + BY}},
      {WMSZ_TOP, {300, 178, 300 + 100 + BX, 200 + 22 + BY}, {300, 178, 300 + 80 + BX, 200 + 22 + BY}},
      // Corners leave the window as it is.
      {WMSZ_BOTTOMRIGHT, {300, 200, 500, 400}, Start},
      {WMSZ_TOPLEFT, {100, 100, 500, 400}, Start},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(int(Case.Edge));
    RECT R = Case.In;
    // WM_SIZING returns 1 and rewrites R in place with the snapped rectangle.
    EXPECT_EQ(SendMessage(Window->GetHandle(), WM_SIZING, Case.Edge, reinterpret_cast<LPARAM>(&R)), 1);
    EXPECT_EQ(R, Case.Out);
  }
  // The top never goes above -15.
  RECT High{300, -40, 300 + 100 + BX, 200 + 22 + BY};
  // The clamp applies even though the right edge, not the top, is dragged.
  SendMessage(Window->GetHandle(), WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&High));
  EXPECT_EQ(High.Top, -15);

  // Info is zero-filled so that only the window's own limits end up in it.
  MINMAXINFO Info{};
  SendMessage(Window->GetHandle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&Info));
  EXPECT_EQ(Info.ptMinTrackSize, (POINT{10, 10}));
  EXPECT_EQ(Info.ptMaxTrackSize, (POINT{30000, 30000}));
  EXPECT_EQ(Info.ptMaxSize, (POINT{30000, 30000}));
  // Sizes set from code keep the same limits.
  Window->SetBounds(0, 0, 2, 50000);
  // The width of 2 is raised to the 10-pixel minimum, and 50000 is lowered to 30000.
  EXPECT_EQ(Window->GetWidth(), 10);
  EXPECT_EQ(Window->GetHeight(), 30000);
}

// --- Recalculation and font -------------------------------------------------------------------------

TEST_F(ToolbarLayoutTest, RecalcBarRebuildsControlsUnlessLocked) {
  TcbBarControl* Window = MakeWindow(dsTop, {{20}, {20}}, 100, 22);
  TcbBarItemLinks* Links = Window->GetItemLinks();
  // The first RecalcBar ensures the links have controls before they are compared.
  Window->RecalcBar();
  TcbBarItemControl* Before = Links->GetItem(0)->GetControl();
  ASSERT_NE(Before, nullptr);
  // A different control object for the first link after RecalcBar counts as a rebuild.
  auto Rebuilt = [&] {
    TcbBarItemControl* Was = Links->GetItem(0)->GetControl();
    Window->RecalcBar();
    return Links->GetItem(0)->GetControl() != Was;
  };
  EXPECT_TRUE(Rebuilt());
  // Either lock, the manager's or the bar's own, holds the rebuild back; each is released before
  // the next is tried.
  FManager->SetLockUpdate(true);
  EXPECT_FALSE(Rebuilt());
  FManager->SetLockUpdate(false);
  Window->GetBar()->SetLockUpdate(true);
  EXPECT_FALSE(Rebuilt());
  Window->GetBar()->SetLockUpdate(false);
  // After both locks are released, the first box still has a placed rectangle.
  EXPECT_FALSE(Links->GetItem(0)->GetItemRect().Width() <= 0);
}

// Since RecalcBar replaces the controls, the selection is compared by link: the new selected
// control must belong to link 1.
TEST_F(ToolbarLayoutTest, RecalcBarKeepsTheSelectedLinkWhileCustomising) {
  TcbBarControl* Window = MakeWindow(dsTop, {{20}, {20}, {20}}, 100, 22);
  TcbBarItemLinks* Links = Window->GetItemLinks();
  // The key selection made in customising mode is checked to reach the manager's selected item
  // before the rebuild.
  FManager->SetCustomizing(true);
  Window->SetKeySelectedItem(Links->GetItem(1)->GetControl());
  ASSERT_EQ(FManager->GetSelectedItem(), Links->GetItem(1)->GetControl());
  Window->RecalcBar();
  ASSERT_NE(Window->GetSelectedControl(), nullptr);
  EXPECT_EQ(Window->GetSelectedControl()->GetLink(), Links->GetItem(1));
  // Customising is switched off again before teardown.
  FManager->SetCustomizing(false);
}

TEST_F(ToolbarLayoutTest, OnlyARotatedVerticalToolbarTurnsItsFont) {
  // lfEscapement and lfOrientation are in tenths of a degree, so -900 is a quarter turn. Only left
  // or right docking with the rotate flag set expects it.
  const struct {
    TcbBarDockingStyle Style;
    bool Rotate;
    Integer Escapement;
  } Cases[] = {{dsLeft, true, -900}, {dsRight, true, -900}, {dsLeft, false, 0}, {dsTop, true, 0}, {dsNone, true, 0}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(int(Case.Style) * 10 + int(Case.Rotate));
    TcbBarControl* Window = MakeWindow(Case.Style, {{20}}, 100, 100);
    Window->GetBar()->SetRotateWhenVertical(Case.Rotate);
    // The message is sent so the window reacts to the changed flag before the canvas font is read
    // back with GetObject.
    Window->Perform(CM_FONTCHANGED, 0, 0);
    LOGFONT Log{};
    GetObject(Window->GetCanvas()->GetFont()->GetHandle(), sizeof(Log), &Log);
    EXPECT_EQ(Log.lfEscapement, Case.Escapement);
    EXPECT_EQ(Log.lfOrientation, Case.Escapement);
    FreeWindow(Window);
  }
}

}  // namespace
}  // namespace toolbars::testing
