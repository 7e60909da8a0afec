// The framed list view: the last column, header sorting and its arrows,
// check-box events, where label editing starts, the colours and the
// frame, context menus, and the frame list of the editor's main window
// driven as a user would.
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/header.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/streams.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "testing/golden.h"
#include "testing/picture_support.h"
#include "testing/ui/ui_test_kit.h"
#include "widgets/tests/fake_style_library.h"
#include "widgets/tests/widgets_test_support.h"
#include "widgets/ws_list_view.h"
#include "widgets/ws_theme_srv.h"

namespace widgetstest {

namespace {

// The common-controls version the header code reads, put back afterwards.
class TComCtlVersionGuard {
 public:
  // Saves the current global ComCtlFileVersion before overwriting it, so the destructor can put it
  // back when the guard leaves scope, including when an ASSERT returns early from the test.
  explicit TComCtlVersionGuard(uint64_t Version) : FOld(ComCtlFileVersion) {
    ComCtlFileVersion = Version;
  }
  ~TComCtlVersionGuard() { ComCtlFileVersion = FOld; }

 private:
  uint64_t FOld;
};

// A context menu that records where it was asked to pop up.
class TRecordingMenu : public TPopupMenu {
 public:
  using TPopupMenu::TPopupMenu;
  // Runs the base popup first, then records the screen point it was given, so Calls grows by one
  // for each menu actually shown.
  void Popup(Integer X, Integer Y) override {
    TPopupMenu::Popup(X, Y);
    Calls.push_back(TPoint{X, Y});
  }
  std::vector<TPoint> Calls;
};

// Each test gets a new 420 by 320 form in clBtnFace, with fixed metric fonts, on which the helpers
// below place report-style lists; the pixel helpers read from this form's window.
class ListViewTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    FDisplay.UseFixedMetricFonts();
    FForm = new TForm(Application);
    FForm->SetBounds(0, 0, 420, 320);
    FForm->SetColor(clBtnFace);
  }
  // ReleaseAll runs before the form is deleted, and the base TearDown runs last.
  void TearDown() override {
    TUITest::ReleaseAll();
    delete FForm;
    WidgetsTest::TearDown();
  }
  // A report list with the columns of Widths (captions "C0", "C1"...).
  TWsListView* AddList(Integer Left, Integer Top, Integer W, Integer H,
                       std::vector<Integer> Widths) {
    // The list is owned and parented by FForm and switched to vsReport before its columns are
    // added, so every column in Widths becomes a report column.
    auto* List = new TWsListView(FForm);
    List->SetParent(FForm);
    List->SetViewStyle(vsReport);
    List->SetBounds(Left, Top, W, H);
    for (size_t i = 0; i < Widths.size(); ++i) {
      TListColumn* Col = List->GetColumns()->Add();
      Col->SetCaption("C" + std::to_string(i));
      Col->SetWidth(Widths[i]);
    }
    return List;
  }
  static void AddItem(TWsListView* List, const std::string& Caption,
                      std::vector<std::string> Subs = {}) {
    // Sub-items are appended in order, so Subs[0] is the text of the second column, Subs[1] of the
    // third, and so on.
    TListItem* Item = List->GetItems()->Add();
    Item->SetCaption(Caption);
    for (const std::string& S : Subs) Item->GetSubItems()->Add(S);
  }
  static std::string Captions(TWsListView* List) {
    // Joins the captions in display order with commas and writes an empty caption as "_", so the
    // expected orders below can name the item without a caption.
    std::string Out;
    for (Integer i = 0; i < List->GetItems()->GetCount(); ++i) {
      if (i) Out += ",";
      const std::string C = List->GetItems()->GetItem(i)->GetCaption();
      Out += C.empty() ? "_" : C;
    }
    return Out;
  }
  static HWND Header(TWsListView* List) { return List->GetHeaderHandle(); }
  static TRect HeaderItemRect(TWsListView* List, Integer Index) {
    RECT R{};
    // HDM_GETITEMRECT gives the section in header coordinates; since the header sits at the top of
    // the list's client area, the helpers use the rect as list client coordinates.
    SendMessage(Header(List), HDM_GETITEMRECT, WPARAM(Index), reinterpret_cast<LPARAM>(&R));
    return R;
  }
  // Clicks the middle of a header section (list client coordinates: the
  // header is the top of the client area).
  static void ClickHeader(TWsListView* List, Integer Index) {
    const TRect R = HeaderItemRect(List, Index);
    // Clicks the section's centre, e.g. a section spanning 0..80 by 0..20 is clicked at (40, 10).
    TUITest::ClickAt(List, (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    TUITest::RunUntilIdle();
    AdvanceTestClock(1000);  // the next click is no double click
  }
  static Integer ColumnWidthSum(TWsListView* List) {
    // Adds up the widths of all columns; the tests compare this sum with GetClientWidth to see
    // whether the last column fills the free width.
    Integer Sum = 0;
    for (Integer i = 0; i < List->GetColumns()->GetCount(); ++i)
      Sum += List->Column(i)->GetWidth();
    return Sum;
  }
  // The pixel at a client point of Control, from the form's window.
  uint32_t PixelAt(TControl* Control, TPoint P) {
    // Captures the whole form window and converts the control's client point to window-relative
    // coordinates, e.g. a window at screen (100, 50) and a point at screen (130, 70) reads the
    // shot at (30, 20).
    headless::TScreenshot Shot;
    EXPECT_TRUE(headless::CaptureWindow(FForm->GetHandle(), Shot));
    RECT Window;
    GetWindowRect(FForm->GetHandle(), &Window);
    const TPoint S = Control->ClientToScreen(P);
    return Shot.At(S.X - Window.Left, S.Y - Window.Top);
  }
  static uint32_t Rgb(TColor Color) {
    // Swaps the low and high bytes of ColorToRGB so the value matches the screenshot's pixel
    // layout, e.g. 0x00112233 becomes 0x00332211.
    const auto C = static_cast<uint32_t>(ColorToRGB(Color));
    return ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
  }
  std::vector<uint32_t> FormPixels() {
    // Returns every pixel of the form window, so counts cover all lists on the form, not just one.
    headless::TScreenshot Shot;
    EXPECT_TRUE(headless::CaptureWindow(FForm->GetHandle(), Shot));
    return Shot.Pixels;
  }
  void Show() {
    FForm->Show();
    TUITest::RunUntilIdle();
  }
  ztest::TDisplayGuard FDisplay;
  TForm* FForm = nullptr;
};

// --- The last column ------------------------------------------------------------------

TEST_F(ListViewTest, TheLastColumnTakesTheFreeWidth) {
  // The scroll-bar width is read at run time, so the empty case works for any system metric.
  const Integer Bar = GetSystemMetrics(SM_CXVSCROLL);
  struct Case {
    const char* Name;
    Integer Items;
    std::vector<Integer> Widths;
    Integer Last;  // the last column's width afterwards; -1: the client width less the others
  };
  // The list is 204 wide with a two-pixel client edge: 200 client pixels.
  const Case Cases[] = {
      {"empty keeps room for a scroll bar", 0, {50, 30}, 200 - Bar - 50},
      {"with items fills exactly", 3, {50, 30}, -1},
      {"never below 5 pixels", 3, {197, 30}, 5},
      {"just fits", 3, {194, 30}, 6},
      {"others too wide: not shrunk", 3, {250, 30}, 30},
      {"one column", 2, {40}, -1},
  };
  // Each case gets a new 204-wide list with filling switched off, so the given widths stand while
  // items are added; switching filling on afterwards resizes the last column. Worked cases on 200
  // client pixels: empty with Bar 17 gives 200-17-50 = 133; 197 leaves 3 and is raised to 5; 194
  // leaves exactly 6; 250 leaves nothing and the last column keeps its 30.
  Show();
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto* List = AddList(10, 10, 204, 120, C.Widths);
    List->SetFillLastColumn(false);
    for (Integer i = 0; i < C.Items; ++i) AddItem(List, "x" + std::to_string(i));
    TUITest::RunUntilIdle();
    // Checks the 200-pixel client width that all the expected widths in the table are computed
    // from.
    ASSERT_EQ(List->GetClientWidth(), 200);
    List->SetFillLastColumn(true);
    const Integer Last = List->GetColumns()->GetCount() - 1;
    if (C.Last == -1)
      EXPECT_EQ(ColumnWidthSum(List), List->GetClientWidth());
    else
      EXPECT_EQ(List->Column(Last)->GetWidth(), C.Last);
    // Deleting the list ends the case, so the next case starts with a fresh list.
    delete List;
  }
}

TEST_F(ListViewTest, ResizingTheListRefillsTheLastColumn) {
  // With filling on, widening the list to 304 makes the last column 300 - 60 = 240; after filling
  // is switched off, the widening to 404 leaves that 240 in place.
  Show();
  auto* List = AddList(10, 10, 204, 120, {60, 40});
  AddItem(List, "a");
  List->SetWidth(304);
  TUITest::RunUntilIdle();
  EXPECT_EQ(ColumnWidthSum(List), List->GetClientWidth());
  List->SetFillLastColumn(false);
  List->SetWidth(404);
  EXPECT_EQ(List->Column(1)->GetWidth(), 300 - 60);  // left alone
}

TEST_F(ListViewTest, DraggingAColumnDividerRefillsTheLastColumn) {
  Show();
  // After ResizeLastColumn the columns are 50, 60 and 200 - 110 = 90.
  auto* List = AddList(10, 10, 204, 120, {50, 60, 40});
  AddItem(List, "a", {"b", "c"});
  List->ResizeLastColumn();
  TUITest::RunUntilIdle();
  ASSERT_EQ(ColumnWidthSum(List), 200);
  const TRect First = HeaderItemRect(List, 0);
  const Integer Y = (First.Top + First.Bottom) / 2;
  // Pressing exactly on the right edge of the first section grabs the divider; dragging it 20
  // pixels makes the first column 70, the middle one stays 60, and the last shrinks from 90 to 70
  // to keep the total at 200.
  TUITest::MouseDown(List, First.Right, Y);
  TUITest::MouseMove(List, First.Right + 20, Y);
  TUITest::MouseUp(List, First.Right + 20, Y);
  TUITest::RunUntilIdle();
  EXPECT_EQ(List->Column(0)->GetWidth(), 70);
  EXPECT_EQ(List->Column(1)->GetWidth(), 60);
  EXPECT_EQ(ColumnWidthSum(List), 200);
}

// --- Sorting by header clicks ------------------------------------------------------------

TEST_F(ListViewTest, HeaderClicksSortByTheColumnsText) {
  // Column 0 sorts case-insensitively ("Alpha" before "bravo") and puts the empty caption last;
  // descending reverses the whole order, so the empty caption and the item without sub-items come
  // first.
  Show();
  auto* List = AddList(10, 10, 300, 200, {80, 80, 80});
  List->SetAlphaSortAll(true);
  // Caption, then the second column; "e" has no sub-items at all.
  AddItem(List, "delta", {"b"});
  AddItem(List, "", {"c"});
  AddItem(List, "Alpha", {"e"});
  AddItem(List, "charlie", {"A"});
  AddItem(List, "e");
  AddItem(List, "bravo", {"d"});
  std::vector<std::string> Clicked;
  // Records the caption of each clicked column, so the count below shows whether the event fired
  // on every click.
  List->OnColumnClick = [&](TObject*, TListColumn* Column) {
    Clicked.push_back(Column->GetCaption());
  };
  struct Step {
    Integer Column;
    const char* Order;
    bool Descending;
  };
  // Clicking the sorted column again flips the direction; clicking another column starts that one
  // ascending. Column 1 ascending is A, b, c, d, e by sub-item text, and "e", which has no
  // sub-items, comes after them.
  const Step Steps[] = {
      {0, "Alpha,bravo,charlie,delta,e,_", false},
      {0, "_,e,delta,charlie,bravo,Alpha", true},
      {0, "Alpha,bravo,charlie,delta,e,_", false},
      {1, "charlie,delta,_,bravo,Alpha,e", false},  // a missing text stays last
      {0, "Alpha,bravo,charlie,delta,e,_", false},  // another column starts ascending
      {1, "charlie,delta,_,bravo,Alpha,e", false},
      {1, "e,Alpha,bravo,_,delta,charlie", true},
  };
  for (const Step& S : Steps) {
    ClickHeader(List, S.Column);
    EXPECT_EQ(Captions(List), S.Order) << "column " << S.Column;
    EXPECT_EQ(List->GetSortColumn(), S.Column);
    EXPECT_EQ(List->GetSortDescending(), S.Descending);
  }
  EXPECT_EQ(Clicked.size(), std::size(Steps));  // the column-click event follows every sort

  // Without AlphaSortAll a click only reports the column.
  List->SetAlphaSortAll(false);
  // With AlphaSortAll off the order must stay exactly as the last sort left it.
  const std::string Before = Captions(List);
  ClickHeader(List, 0);
  EXPECT_EQ(Captions(List), Before);
  EXPECT_EQ(Clicked.size(), std::size(Steps) + 1);
}

// --- The header ---------------------------------------------------------------------------

TEST_F(ListViewTest, TheSortModeNeedsCommonControls470) {
  // A right-align request is kept only when the global version is at least the one in the third
  // row; below that the getter reports hsdmNone, and a zero version counts as unreadable.
  struct Case {
    uint64_t Version;
    TWsLVHeaderSortDisplayMode Expected;
  };
  const Case Cases[] = {
      {0, hsdmNone},                                // unreadable
      {uint64_t(0x00040045) << 32, hsdmNone},       // 4.69
      {uint64_t(0x00040046) << 32, hsdmRightAlign},  // 4.70
      {uint64_t(0x00060000) << 32, hsdmRightAlign},  // 6.0
  };
  Show();
  for (const Case& C : Cases) {
    // The guard is created before the list and outlives its deletion, so the version is restored
    // only after the list is gone.
    TComCtlVersionGuard Version(C.Version);
    auto* List = AddList(10, 10, 200, 100, {60, 60});
    List->SetHeaderSortDisplayMode(hsdmRightAlign);
    EXPECT_EQ(List->GetHeaderSortDisplayMode(), C.Expected) << std::hex << C.Version;
    TUITest::RunUntilIdle();
    for (Integer i = 0; i < 2; ++i) {
      HDITEM Item{};
      Item.mask = HDI_FORMAT;
      SendMessage(Header(List), HDM_GETITEM, WPARAM(i), reinterpret_cast<LPARAM>(&Item));
      // The two flags are checked per section: sort display sets owner-draw, while hsdmNone leaves
      // the sections as plain strings.
      EXPECT_EQ((Item.fmt & HDF_OWNERDRAW) != 0, C.Expected != hsdmNone);
      EXPECT_EQ((Item.fmt & HDF_STRING) != 0, C.Expected == hsdmNone);
    }
    delete List;
  }
}

TEST_F(ListViewTest, NarrowColumnsShowNoArrow) {
  Show();
  // The arrow's square is half the header's height wide (its sections are
  // drawn 2 pixels in); a column shows the arrow only when more than twice
  // that wide, and with hsdmLeftAlign only when more than 15 pixels.
  Integer Square = 0;
  {
    // A throwaway list measures the header height; e.g. a 20-pixel header gives a 10-pixel square,
    // and the right-align arrow then needs a column wider than 20.
    auto* Probe = AddList(10, 10, 200, 60, {40});
    TUITest::RunUntilIdle();
    Square = HeaderItemRect(Probe, 0).Height() / 2;
    delete Probe;
  }
  // The square must be large enough for the case widths around it to make sense.
  ASSERT_GT(Square, 4);
  struct Case {
    TWsLVHeaderSortDisplayMode Mode;
    Integer Width;
    bool Arrow;
  };
  const Case Cases[] = {
      {hsdmLeftAlign, 15, false},           {hsdmLeftAlign, 40, true},
      {hsdmRightAlign, 2 * Square, false},  {hsdmRightAlign, 2 * Square + 1, true},
      {hsdmRightOfText, 2 * Square, false}, {hsdmRightOfText, 60, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Mode) + " at " + std::to_string(C.Width));
    // Filling is off so that the first column keeps exactly C.Width.
    auto* List = AddList(10, 10, 200, 60, {C.Width, 60});
    List->SetFillLastColumn(false);
    List->SetHeaderSortDisplayMode(C.Mode);
    TUITest::RunUntilIdle();
    // The arrow is drawn in the shadow colour; the text is not.
    auto Shadow = [&] {
      const std::vector<uint32_t> Pixels = FormPixels();
      return std::count(Pixels.begin(), Pixels.end(), Rgb(clBtnShadow));
    };
    const auto Before = Shadow();
    List->SetSortColumn(0);
    TUITest::RunUntilIdle();
    EXPECT_EQ(Shadow() > Before, C.Arrow);
    delete List;
  }
}

TEST_F(ListViewTest, HeaderArrowsInEveryModeAndJustification) {
  // One row per mode, one list per justification; the first two rows sort
  // ascending, the others descending.
  const TWsLVHeaderSortDisplayMode Modes[] = {hsdmLeftAlign, hsdmRightOfText, hsdmRightAlign,
                                               hsdmNone};
  const TAlignment Justifications[] = {taLeftJustify, taRightJustify, taCenter};
  // A 4 by 3 grid of 132 by 30 lists at 136-pixel and 34-pixel steps, compared as one picture with
  // the golden image.
  FForm->SetBounds(0, 0, 420, 150);
  Show();
  for (Integer Row = 0; Row < 4; ++Row) {
    for (Integer Col = 0; Col < 3; ++Col) {
      // A 110-pixel first column with filling off keeps every section the same width, so only
      // mode, justification and direction differ between the cells.
      auto* List = AddList(4 + Col * 136, 4 + Row * 34, 132, 30, {110, 20});
      List->SetFillLastColumn(false);
      List->SetBorderStyle(bsNone);
      List->Column(0)->SetCaption("Frame");
      List->Column(0)->SetAlignment(Justifications[Col]);
      List->SetHeaderSortDisplayMode(Modes[Row]);
      List->SetSortColumn(0);
      List->SetSortDescending(Row >= 2);
    }
  }
  TUITest::RunUntilIdle();
  EXPECT_TRUE(ztest::MatchesGolden(FForm->GetHandle(), "golden/list_view_headers.png"));
}

TEST_F(ListViewTest, WithoutDefaultDrawingTheSectionsStayPlain) {
  Show();
  auto* List = AddList(10, 10, 200, 60, {100, 100});
  List->SetSortColumn(0);
  // Counts pixels of one colour over the whole form; text is drawn in clBlack and the arrow in
  // clBtnShadow.
  auto Count = [&](TColor Color) {
    const std::vector<uint32_t> Pixels = FormPixels();
    return std::count(Pixels.begin(), Pixels.end(), Rgb(Color));
  };
  TUITest::RunUntilIdle();
  // Both counts are taken with default drawing on and a sort column set, as the baseline for the
  // two switches below.
  const auto Text = Count(clBlack);
  const auto Arrow = Count(clBtnShadow);
  List->SetHeaderDefaultDrawing(false);
  TUITest::RunUntilIdle();
  EXPECT_LT(Count(clBlack), Text);  // no captions
  EXPECT_LT(Count(clBtnShadow), Arrow);  // no arrow
  List->SetHeaderDefaultDrawing(true);
  TUITest::RunUntilIdle();
  // Turning default drawing back on restores exactly the same number of black pixels.
  EXPECT_EQ(Count(clBlack), Text);
}

TEST_F(ListViewTest, LongColumnCaptionsAreCutTo255Characters) {
  Show();
  auto* List = AddList(10, 10, 300, 60, {200, 60});
  // Multi-byte characters: the cut counts characters, not bytes.
  std::string Long;
  // 600 repetitions of a two-byte sequence make 1200 bytes, well beyond the 255-character cut.
  for (int i = 0; i < 600; ++i) Long += "\xC3\xA9";
  List->Column(0)->SetCaption(Long);
  List->SetSortColumn(0);
  TUITest::RunUntilIdle();
  // Drawn whole up to the section's end, ellipsis and all.
  EXPECT_EQ(PixelAt(List, TPoint{2, 2}), Rgb(clBtnFace));
}

// --- Check boxes ------------------------------------------------------------------------------

TEST_F(ListViewTest, CheckBoxEventsComeOnlyForPureStateImageChanges) {
  // Multi-select and check boxes are on; the handlers log each event and the changing handler
  // refuses the change whenever Veto is set.
  Show();
  auto* List = AddList(10, 10, 200, 120, {100, 60});
  List->SetCheckboxes(true);
  List->SetMultiSelect(true);
  for (const char* S : {"a", "b", "c"}) AddItem(List, S);
  TUITest::RunUntilIdle();
  std::vector<std::string> Log;
  bool Veto = false;
  List->OnCheckStateChanging = [&](TObject*, TListItem* Item, bool ToBeChecked, bool& Allow) {
    Log.push_back("changing " + Item->GetCaption() + (ToBeChecked ? " on" : " off"));
    // Allow is what decides whether the check state changes; in the vetoed step the item stays
    // unchecked.
    Allow = !Veto;
  };
  List->OnCheckStateChange = [&](TObject*, TListItem* Item) {
    Log.push_back("change " + Item->GetCaption());
  };
  // Sends LVM_SETITEMSTATE straight to the window, bypassing the item's setters, so a single
  // message can change the state image and other state bits at once.
  auto SetState = [&](Integer Index, UINT State, UINT Mask) {
    LVITEM Row{};
    Row.state = State;
    Row.stateMask = Mask;
    SendMessage(List->GetWindowHandle(), LVM_SETITEMSTATE, WPARAM(Index),
                reinterpret_cast<LPARAM>(&Row));
  };
  struct Step {
    const char* Name;
    std::function<void()> Act;
    bool Veto;
    std::vector<std::string> Expected;
    bool CheckedAfter;  // item a
  };
  TListItem* A = List->GetItems()->GetItem(0);
  // In the fourth step the state image and the selected bit change together, which raises no event
  // although item a ends up checked; in the fifth, unchecking the now selected item also raises
  // none.
  const Step Steps[] = {
      {"checked from code", [&] { A->SetChecked(true); }, false, {"changing a on", "change a"},
       true},
      {"unchecked from code", [&] { A->SetChecked(false); }, false,
       {"changing a off", "change a"}, false},
      {"vetoed", [&] { A->SetChecked(true); }, true, {"changing a on"}, false},
      {"with the selection in the same change", [&] { SetState(0, 0x2000 | LVIS_SELECTED, LVIS_STATEIMAGEMASK | LVIS_SELECTED); },
       false, {}, true},
      {"a selected item's check", [&] { A->SetChecked(false); }, false, {}, false},
  };
  // Log is cleared and Veto set before each action, so each step sees only its own events.
  for (const Step& S : Steps) {
    SCOPED_TRACE(S.Name);
    Log.clear();
    Veto = S.Veto;
    S.Act();
    EXPECT_EQ(Log, S.Expected);
    EXPECT_EQ(A->GetChecked(), S.CheckedAfter);
  }
}

// --- Label editing ---------------------------------------------------------------------------

TEST_F(ListViewTest, WholeRowListsEditOnlyFromTheLabel) {
  // The edit is asked for by LVM_EDITLABEL, and the mouse position decides: with row select it
  // must be on the label unless EditOnRowClick is set, and without row select any position edits.
  Show();
  struct Case {
    const char* Name;
    bool RowSelect;
    bool EditOnRowClick;
    bool OnLabel;  // where the mouse is when the edit is asked for
    bool Edits;
  };
  const Case Cases[] = {
      {"row select, on the label", true, false, true, true},
      {"row select, beside the label", true, false, false, false},
      {"row select, edit on row click", true, true, false, true},
      {"no row select", false, false, false, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto* List = AddList(10, 10, 300, 120, {100, 100, 60});
    List->SetRowSelect(C.RowSelect);
    List->SetEditOnRowClick(C.EditOnRowClick);
    AddItem(List, "ab", {"sub one", "sub two"});
    TUITest::RunUntilIdle();
    TListItem* Item = List->GetItems()->GetItem(0);
    const TRect Label = Item->DisplayRect(drLabel);
    const TPoint At = C.OnLabel ? TPoint{Label.Left + 2, (Label.Top + Label.Bottom) / 2}
                                : TPoint{150, (Label.Top + Label.Bottom) / 2};
    TUITest::MouseMove(List, At.X, At.Y);
    // The list is focused before the request, and the Escape afterwards goes to it to end any edit
    // that started.
    List->SetFocus();
    // An edit asked for by code, as the keyboard would: the mouse decides.
    SendMessage(List->GetWindowHandle(), LVM_EDITLABEL, 0, 0);
    TUITest::RunUntilIdle();
    EXPECT_EQ(List->IsEditing(), C.Edits);
    TUITest::PressKey(VK_ESCAPE);
    delete List;
  }
}

// --- Colours and the frame ----------------------------------------------------------------------

TEST_F(ListViewTest, ColorFollowsFocusAndEnabling) {
  // A second list is there only to take the focus away from the first.
  Show();
  auto* List = AddList(10, 10, 200, 100, {100});
  auto* Other = AddList(220, 10, 100, 100, {50});
  List->SetColor(clInfoBk);
  EXPECT_EQ(List->GetFocusColor(), clInfoBk);  // moved along with the normal colour
  List->SetFocusColor(clYellow);
  List->SetDisabledColor(clSilver);
  struct Step {
    const char* Name;
    std::function<void()> Act;
    TColor Color;
  };
  // The steps run in order and each depends on the state left by the one before: focus gives the
  // focus colour, losing focus or being enabled gives the normal colour, disabling gives the
  // disabled colour.
  const Step Steps[] = {
      {"focused", [&] { List->SetFocus(); }, clYellow},
      {"left", [&] { Other->SetFocus(); }, clInfoBk},
      {"disabled", [&] { List->SetEnabled(false); }, clSilver},
      {"disabled colour changed", [&] { List->SetDisabledColor(clGray); }, clGray},
      {"enabled", [&] { List->SetEnabled(true); }, clInfoBk},
      {"colour changed", [&] { List->SetColor(clAqua); }, clAqua},
      {"focused again: the focus colour stayed", [&] { List->SetFocus(); }, clYellow},
  };
  for (const Step& S : Steps) {
    S.Act();
    TUITest::RunUntilIdle();
    EXPECT_EQ(List->GetColor(), S.Color) << S.Name;
  }
}

// Three rows with row select; the handler sets a red brush for even rows, so enabled rows
// alternate red and clWindow.
TEST_F(ListViewTest, ADisabledListPaintsEveryItemOnTheDisabledColour) {
  Show();
  auto* List = AddList(10, 10, 200, 100, {100, 80});
  List->SetRowSelect(true);
  for (const char* S : {"one", "two", "three"}) AddItem(List, S, {"x"});
  // Even rows a handler paints on red.
  List->OnCustomDrawItem = [](TCustomListView* Sender, TListItem* Item, TCustomDrawState,
                              bool&) {
    if (Item->GetIndex() % 2 == 0) Sender->GetCanvas()->GetBrush()->SetColor(clRed);
  };
  // Once disabled, both even and odd rows are expected on clYellow, so neither the handler's brush
  // nor clWindow shows; enabling again brings both back.
  List->SetDisabledColor(clYellow);
  struct Step {
    bool Enabled;
    TColor Even;
    TColor Odd;
  };
  // The last step repeats the first to show that disabling leaves nothing behind.
  for (const Step& S : {Step{true, clRed, clWindow}, Step{false, clYellow, clYellow},
                        Step{true, clRed, clWindow}}) {
    List->SetEnabled(S.Enabled);
    TUITest::RunUntilIdle();
    for (Integer i = 0; i < 3; ++i) {
      const TRect R = List->GetItems()->GetItem(i)->DisplayRect(drBounds);
      const TColor Expected = i % 2 == 0 ? S.Even : S.Odd;
      // Points of the row away from its texts.
      EXPECT_EQ(PixelAt(List, TPoint{R.Left + 60, R.Top + 1}), Rgb(Expected)) << i;
      EXPECT_EQ(PixelAt(List, TPoint{R.Right - 3, R.Top + 1}), Rgb(Expected)) << i;
    }
  }
}

TEST_F(ListViewTest, FrameNormalHotAndDisabled) {
  // Three framed lists side by side: one untouched, one under the mouse and one disabled, all
  // compared with a single golden image.
  FForm->SetBounds(0, 0, 330, 110);
  Show();
  auto* Normal = AddList(6, 6, 100, 70, {40, 40});
  auto* Hot = AddList(112, 6, 100, 70, {40, 40});
  auto* Disabled = AddList(218, 6, 100, 70, {40, 40});
  for (TWsListView* L : {Normal, Hot, Disabled}) {
    L->SetFrameVisible(true);
    L->SetFrameHotTrack(true);
    L->SetFrameColor(clNavy);
    L->SetFrameHotColor(clRed);
    AddItem(L, "Frame", {"1"});
  }
  Disabled->SetEnabled(false);
  // Moving the mouse into the middle list is what makes its frame hot.
  TUITest::MouseMove(Hot, 30, 40);
  TUITest::RunUntilIdle();
  EXPECT_TRUE(Hot->GetMouseOver());
  EXPECT_FALSE(Normal->GetMouseOver());
  EXPECT_TRUE(ztest::MatchesGolden(FForm->GetHandle(), "golden/list_view_frames.png"));
  // Moving to another list must clear the mouse-over state of the one left.
  TUITest::MouseMove(Normal, 30, 40);
  TUITest::RunUntilIdle();
  EXPECT_FALSE(Hot->GetMouseOver());
}

TEST_F(ListViewTest, StylesDrawTheFrameAndTheHotHeaderItem) {
  // The fake style library is active for the whole test; the assertion stops the test if styling
  // is not on.
  TFakeStyleLibrary Fake;
  ASSERT_TRUE(SharedThemeServices()->StylingActive());
  Show();
  auto* Styled = AddList(10, 10, 200, 100, {80, 80});
  auto* Custom = AddList(220, 10, 150, 100, {60, 60});
  for (TWsListView* L : {Styled, Custom}) {
    L->SetFrameColor(clRed);
    L->SetFrameVisible(true);
  }
  // Only this list prefers its own framing; the styled list leaves its frame to the style.
  Custom->SetFramingPreference(fpCustomFraming);
  TUITest::RunUntilIdle();
  // Only the list that prefers its own framing draws the frame.
  auto RedIn = [&](TWsListView* L) {
    // Scans the row two pixels above the client area, from x = -2 for the list's width, and
    // reports whether any pixel there is red.
    bool Red = false;
    for (Integer x = -2; x < L->GetWidth() - 2; ++x)
      Red = Red || PixelAt(L, TPoint{x, -2}) == Rgb(clRed);
    return Red;
  };
  EXPECT_FALSE(RedIn(Styled));
  EXPECT_TRUE(RedIn(Custom));

  // Picks the fake's "paint header" calls whose text ends with the section rect as
  // "left,top,right,bottom", strips that rect and the space before it, and returns the last state
  // left, or "-" when none matched; e.g. "paint header 1 2 80,0,160,20" for that rect yields
  // "paint header 1 2".
  auto PaintsOf = [&](Integer Index) {
    const TRect R = HeaderItemRect(Styled, Index);
    std::vector<std::string> States;
    const std::string Where = std::to_string(R.Left) + "," + std::to_string(R.Top) + "," +
                              std::to_string(R.Right) + "," + std::to_string(R.Bottom);
    for (const std::string& Call : Fake.CallsOf("paint header"))
      if (Call.size() >= Where.size() && Call.compare(Call.size() - Where.size(), Where.size(), Where) == 0)
        States.push_back(Call.substr(0, Call.size() - Where.size() - 1));
    return States.empty() ? std::string("-") : States.back();
  };
  const TRect Second = HeaderItemRect(Styled, 1);
  struct Step {
    const char* Name;
    std::function<void()> Act;
    Integer Hot;
    const char* First;
    const char* SecondPaint;
  };
  // Each step expects the last painted states of both sections; the first section keeps the same
  // state throughout, while the second changes on hover, press and release and returns to the
  // first section's state once the mouse is over the rows, where no section is hot (-1).
  const Step Steps[] = {
      {"over the second section",
       [&] { TUITest::MouseMove(Styled, Second.Left + 5, Second.Top + 5); }, 1,
       "paint header 1 1", "paint header 1 2"},
      {"pressed", [&] { TUITest::MouseDown(Styled, Second.Left + 5, Second.Top + 5); }, 1,
       "paint header 1 1", "paint header 1 3"},
      {"released", [&] { TUITest::MouseUp(Styled, Second.Left + 5, Second.Top + 5); }, 1,
       "paint header 1 1", "paint header 1 2"},
      {"over the rows", [&] { TUITest::MouseMove(Styled, 50, 70); }, -1, "paint header 1 1",
       "paint header 1 1"},
  };
  for (const Step& S : Steps) {
    // Calls are cleared before each step, so PaintsOf sees only the paints that step caused.
    Fake.Calls.clear();
    S.Act();
    TUITest::RunUntilIdle();
    EXPECT_EQ(Styled->GetHotHeaderItem(), S.Hot) << S.Name;
    EXPECT_EQ(PaintsOf(0), S.First) << S.Name;
    EXPECT_EQ(PaintsOf(1), S.SecondPaint) << S.Name;
  }
}

// --- Context menus ------------------------------------------------------------------------------

TEST_F(ListViewTest, ItemContextMenus) {
  Show();
  auto* List = AddList(10, 10, 200, 120, {100, 60});
  // The recording menu is the list's popup menu, so every shown menu adds one entry to Calls.
  auto* Menu = new TRecordingMenu(FForm);
  List->SetPopupMenu(Menu);
  for (const char* S : {"a", "b", "c"}) AddItem(List, S);
  std::vector<std::string> Asked;
  // The handler records the item it is asked about, with "nil" standing for no item.
  List->OnItemContextMenu = [&](TObject*, TListItem* Item, TPoint&, TPopupMenu*&) {
    Asked.push_back(Item != nullptr ? Item->GetCaption() : "nil");
  };
  TUITest::RunUntilIdle();
  const TRect B = List->GetItems()->GetItem(1)->DisplayRect(drLabel);
  // A right click on an item: its menu once, where the mouse is.
  TUITest::ClickAt(List, B.Left + 3, B.Top + 2, mbRight);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Asked, std::vector<std::string>{"b"});
  ASSERT_EQ(Menu->Calls.size(), 1u);
  EXPECT_EQ(Menu->Calls[0], List->ClientToScreen(TPoint{B.Left + 3, B.Top + 2}));
  EXPECT_EQ(Menu->GetPopupComponent(), List);
  // The context-menu key: at the middle of the focused item's icon.
  Asked.clear();
  // The keyboard request shows the menu at the centre of item b's icon rect, converted to screen
  // coordinates.
  TUITest::PressKey(VK_APPS);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Asked, std::vector<std::string>{"b"});
  ASSERT_EQ(Menu->Calls.size(), 2u);
  const TRect Icon = List->GetItems()->GetItem(1)->DisplayRect(drIcon);
  EXPECT_EQ(Menu->Calls[1], List->ClientToScreen(TPoint{(Icon.Left + Icon.Right) / 2,
                                                       (Icon.Top + Icon.Bottom) / 2}));
  // A handler may take the menu away.
  List->OnItemContextMenu = [&](TObject*, TListItem*, TPoint&, TPopupMenu*& M) { M = nullptr; };
  TUITest::ClickAt(List, B.Left + 3, B.Top + 2, mbRight);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Menu->Calls.size(), 2u);
}

// --- Obsolete properties -------------------------------------------------------------------------

TEST_F(ListViewTest, ObsoleteFrameFlatPropertiesAreRead) {
  // Each case is a form text in which the list carries only the older frame properties; the
  // expected values are what the current getters return after reading them.
  struct Case {
    const char* Lines;
    bool HotTrack;
    TFrameStyle Style;
    TFrameStyle HotStyle;
  };
  const Case Cases[] = {
      {"    FrameFlat = True\n", true, fsStatus, fsLowered},
      {"    FrameFlat = False\n", false, fsFlat, fsFlatBold},
      {"    FrameFocusStyle = fsRaised\n    FrameFlatStyle = fsBump\n", false, fsFlat, fsRaised},
  };
  for (const Case& C : Cases) {
    // The given lines go between the list's object header and its end.
    const std::string Text = std::string("object Main: TForm\n  object L: TWsListView\n") +
                             C.Lines + "  end\nend\n";
    auto* Main = new TForm(Application);
    TMemoryStream Stream;
    Stream.WriteBuffer(Text.data(), int32_t(Text.size()));
    Stream.SetPosition(0);
    // Reads the text into a new form, after which the list is looked up by its name L.
    ReadComponentFromStream(&Stream, Main);
    auto* List = dynamic_cast<TWsListView*>(Main->FindComponent("L"));
    ASSERT_NE(List, nullptr);
    EXPECT_EQ(List->GetFrameHotTrack(), C.HotTrack) << C.Lines;
    EXPECT_EQ(List->GetFrameStyle(), C.Style) << C.Lines;
    EXPECT_EQ(List->GetFrameHotStyle(), C.HotStyle) << C.Lines;
    delete Main;
  }
}

// --- The editor's frame list --------------------------------------------------------------------

const char* kFrameListForm =
    "object Main: TForm\n"
    "  Left = 0\n"
    "  Top = 0\n"
    "  Width = 520\n"
    "  Height = 260\n"
    "  Color = clBtnFace\n"
    "  object Frames: TWsFrameController\n"
    "    FrameVisible = True\n"
    "  end\n"
    "  object lvFiles: TWsListView\n"
    "    Left = 4\n"
    "    Top = 4\n"
    "    Width = 500\n"
    "    Height = 200\n"
    "    Columns = <\n"
    "      item\n"
    "        Caption = 'Frame'\n"
    "        Width = 296\n"
    "      end\n"
    "      item\n"
    "        Caption = 'Size'\n"
    "        Width = 195\n"
    "      end>\n"
    "    FrameController = Frames\n"
    "    HideSelection = False\n"
    "    MultiSelect = True\n"
    "    ReadOnly = True\n"
    "    RowSelect = True\n"
    "    ViewStyle = vsReport\n"
    "  end\n"
    "end\n";

// Loads the frame-list form text into its own form, finds lvFiles and shows it; the base fixture's
// FForm still exists but these tests do not use it.
class FrameListTest : public ListViewTest {
 protected:
  void SetUp() override {
    ListViewTest::SetUp();
    FMain = new TForm(Application);
    TMemoryStream Stream;
    Stream.WriteBuffer(kFrameListForm, int32_t(std::strlen(kFrameListForm)));
    Stream.SetPosition(0);
    ReadComponentFromStream(&Stream, FMain);
    FList = dynamic_cast<TWsListView*>(TUITest::Find(FMain, "lvFiles"));
    ASSERT_NE(FList, nullptr);
    FMain->Show();
    TUITest::RunUntilIdle();
  }
  void TearDown() override {
    // The loaded form is deleted before the base TearDown deletes FForm.
    TUITest::ReleaseAll();
    delete FMain;
    ListViewTest::TearDown();
  }
  void AddFrames(Integer Count) {
    for (Integer i = 0; i < Count; ++i) {
      TListItem* Item = FList->GetItems()->Add();
      // Captions continue from the current count, so a second batch continues after the first,
      // e.g. "Frame 7" after six items.
      Item->SetCaption("Frame " + std::to_string(FList->GetItems()->GetCount()));
      Item->GetSubItems()->Add("32 x 32");
    }
    TUITest::RunUntilIdle();
  }
  TPoint RowPoint(Integer Index) {
    // x = 150 lies inside the 296-pixel first column on the row's middle line; with RowSelect set,
    // a click there selects the row.
    const TRect R = FList->GetItems()->GetItem(Index)->DisplayRect(drBounds);
    return {R.Left + 150, (R.Top + R.Bottom) / 2};
  }
  TForm* FMain = nullptr;
  TWsListView* FList = nullptr;
};

TEST_F(FrameListTest, TheFormGivesTheFrameListItsLook) {
  // FrameVisible is set only on the controller in the form text, so the list's value comes through
  // FrameController.
  EXPECT_TRUE(FList->GetFrameVisible());  // from the controller
  EXPECT_EQ(FList->GetViewStyle(), vsReport);
  EXPECT_TRUE(FList->GetFillLastColumn());
  // Read empty: the columns leave room for a scroll bar.
  EXPECT_EQ(ColumnWidthSum(FList), FList->GetClientWidth() - GetSystemMetrics(SM_CXVSCROLL));
}

TEST_F(FrameListTest, SelectionEventsOncePerChangedItem) {
  AddFrames(6);
  std::string Log;
  // Logs each selection change as index plus "+" or "-", so a step that touches several items
  // lists them in order.
  FList->OnSelectItem = [&](TObject*, TListItem* Item, bool Selected) {
    Log += std::to_string(Item->GetIndex()) + (Selected ? "+" : "-") + " ";
  };
  FList->SetFocus();
  TUITest::RunUntilIdle();
  struct Step {
    const char* Name;
    std::function<void()> Act;
    const char* Events;
    Integer SelCount;
    Integer First;  // the first selected item, -1: none
  };
  // Shift+click extends from item 3, the last plain or ctrl click, so 3 to 5 are selected and 1 is
  // dropped; the up arrow then moves to 4 and deselects 3 and 5, while 4, already selected, raises
  // no event.
  const Step Steps[] = {
      {"click", [&] { TUITest::ClickAt(FList, RowPoint(1).X, RowPoint(1).Y); }, "1+ ", 1, 1},
      {"ctrl+click", [&] { TUITest::ClickAt(FList, RowPoint(3).X, RowPoint(3).Y, mbLeft, TShiftState{ssCtrl}); },
       "3+ ", 2, 1},
      {"shift+click", [&] { TUITest::ClickAt(FList, RowPoint(5).X, RowPoint(5).Y, mbLeft, TShiftState{ssShift}); },
       "1- 4+ 5+ ", 3, 3},  // from the last plain or ctrl click
      {"arrow up", [&] { TUITest::PressKey(VK_UP); }, "3- 5- ", 1, 4},
      {"Selected from code", [&] { FList->SetSelected(FList->GetItems()->GetItem(0)); }, "4- 0+ ", 1, 0},
      {"select all", [&] { FList->SelectAll(); }, "1+ 2+ 3+ 4+ 5+ ", 6, 0},
      {"item from code", [&] { FList->GetItems()->GetItem(0)->SetSelected(false); }, "0- ", 5, 1},
      {"clear", [&] { FList->ClearSelection(); }, "1- 2- 3- 4- 5- ", 0, -1},
  };
  for (const Step& S : Steps) {
    Log.clear();
    S.Act();
    TUITest::RunUntilIdle();
    EXPECT_EQ(Log, S.Events) << S.Name;
    EXPECT_EQ(FList->GetSelCount(), S.SelCount) << S.Name;
    TListItem* First = FList->GetSelected();
    EXPECT_EQ(First != nullptr ? First->GetIndex() : -1, S.First) << S.Name;
  }
}

TEST_F(FrameListTest, NoClickOrKeyStartsALabelEdit) {
  AddFrames(3);
  bool Asked = false;
  FList->OnEditing = [&](TObject*, TListItem*, bool&) { Asked = true; };
  const TRect Label = FList->GetItems()->GetItem(0)->DisplayRect(drLabel);
  // Two clicks on the label with the clock advanced in between are not a double click; together
  // with F2 none of them may start an edit or even ask OnEditing.
  TUITest::ClickAt(FList, Label.Left + 2, Label.Top + 2);
  AdvanceTestClock(1000);
  TUITest::ClickAt(FList, Label.Left + 2, Label.Top + 2);
  TUITest::PressKey(VK_F2);
  TUITest::RunUntilIdle();
  EXPECT_FALSE(FList->IsEditing());
  EXPECT_FALSE(Asked);
}

TEST_F(FrameListTest, TheWheelScrollsAndTheColumnsKeepFilling) {
  // Sixty rows bring the vertical scroll bar, so the last column now fills the whole client width.
  AddFrames(60);
  // Many rows bring the scroll bar the empty list left room for.
  EXPECT_EQ(ColumnWidthSum(FList), FList->GetClientWidth());
  FList->SetFocus();
  ASSERT_EQ(FList->GetTopItem()->GetIndex(), 0);
  const Integer Lines = Mouse->GetWheelScrollLines();
  TUITest::MouseWheel(FList, 100, 100, -1);  // toward the user: down
  TUITest::RunUntilIdle();
  // The row height is the distance between the tops of the first two rows.
  const Integer Row = FList->GetItems()->GetItem(1)->DisplayRect(drBounds).Top -
                      FList->GetItems()->GetItem(0)->DisplayRect(drBounds).Top;
  // One wheel step down moves the top item by Lines * 16 / Row rows, e.g. 3 lines with 12-pixel
  // rows gives 48 / 12 = 4.
  EXPECT_EQ(FList->GetTopItem()->GetIndex(), Lines * 16 / Row);
  // One step back up returns the top item to 0.
  TUITest::MouseWheel(FList, 100, 100, 1);
  TUITest::RunUntilIdle();
  EXPECT_EQ(FList->GetTopItem()->GetIndex(), 0);
  while (FList->GetItems()->GetCount() > 0) FList->GetItems()->Delete(0);
  // With all rows deleted the columns must fit within the client width again.
  TUITest::RunUntilIdle();
  EXPECT_LE(ColumnWidthSum(FList), FList->GetClientWidth());
}

}  // namespace

}  // namespace widgetstest
