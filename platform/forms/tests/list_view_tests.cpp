/*
 * Tests a report-style list view by comparing what its item objects say with what its window
 * holds. The ListViews fixture builds a two-column, multi-select, row-select list owned by the
 * test form and records every OnSelectItem call into FSeen. Its helpers add rows, inject clicks at
 * a row's label, list the selected indexes and read text straight from the window. Several tests
 * run the same steps once before the list has a window and once after Show, so the windowless
 * model and the window must report the same events. VirtualListViews makes it an owner-data list
 * of a million rows that OnData fills on demand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/header.h"
#include "platform/forms/com_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/list_view.h"
#include "platform/forms/tests/com_ctrls_test_support.h"
#include "platform/forms/img_list.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/streams.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "testing/picture_support.h"
#include "testing/ui/ui_test_kit.h"

using namespace plat;

namespace {

class ListViews : public plat::testing::CommonControlsTest {
 protected:
  // The list is owned by the form but gets no parent here, so it has no window until Show parents
  // it; the windowless passes of the tests depend on that. Every OnSelectItem call is appended to
  // FSeen as an (index, selected) pair in call order. Tests compare that order exactly, so the
  // sequence in which the control reports changes is part of what is checked.
  void SetUp() override {
    CommonControlsTest::SetUp();
    FList = new TListView(FForm);
    FList->SetName("List");
    FList->SetBounds(10, 10, 300, 200);
    FList->SetViewStyle(vsReport);
    FList->SetMultiSelect(true);
    FList->SetRowSelect(true);
    // Two columns of width 100, so together they span 200 of the list's 300 pixels.
    for (const char* Caption : {"Frame", "Size"}) {
      TListColumn* Column = FList->GetColumns()->Add();
      Column->SetCaption(Caption);
      Column->SetWidth(100);
    }
    FList->OnSelectItem = [this](TObject*, TListItem* Item, bool Selected) {
      FSeen.emplace_back(Item->GetIndex(), Selected);
    };
  }
  // The parent is set before the base Show, so showing the form also creates the list's window.
  void Show() {
    FList->SetParent(FForm);
    CommonControlsTest::Show();
  }
  // Row i gets the caption "Row i" and one sub-item i*10. For example, row 2 reads "Row 2" and
  // "20", which the recreate step of the insert test looks for.
  void AddRows(int Count) {
    for (int i = 0; i < Count; ++i) {
      TListItem* Item = FList->GetItems()->Add();
      Item->SetCaption("Row " + std::to_string(i));
      Item->GetSubItems()->Add(std::to_string(i * 10));
    }
  }
  // Clicks the middle of an item's label, with Ctrl or Shift held.
  void ClickItem(Integer Index, TShiftState Shift = {}, int Button = 0) {
    // DisplayRect is in the list's client coordinates. The point 5 pixels into the label is turned
    // into screen coordinates because the headless injectors take screen positions.
    const TRect R = FList->GetItems()->GetItem(Index)->DisplayRect(drLabel);
    const TPoint P = FList->ClientToScreen(TPoint{R.Left + 5, (R.Top + R.Bottom) / 2});
    // Modifiers go down before the move and click and come up in reverse order afterwards, so the
    // list sees them held while the button is pressed. Button is passed straight through: the
    // mouse-down test passes 1 and expects mbRight.
    if (Shift.Contains(ssCtrl)) headless::InjectKey(VK_CONTROL, true);
    if (Shift.Contains(ssShift)) headless::InjectKey(VK_SHIFT, true);
    headless::InjectMouseMove(P.X, P.Y);
    headless::InjectClick(P.X, P.Y, Button);
    if (Shift.Contains(ssShift)) headless::InjectKey(VK_SHIFT, false);
    if (Shift.Contains(ssCtrl)) headless::InjectKey(VK_CONTROL, false);
    // The injected input is only queued; running to idle dispatches it, so FSeen and the selection
    // are final when the caller checks them.
    TUITest::RunUntilIdle();
  }
  // Reads the selection from the item objects, not the window, in ascending index order. That is
  // why every expected selection in the step tables is sorted.
  std::vector<Integer> SelectedIndexes() {
    std::vector<Integer> Result;
    for (Integer i = 0; i < FList->GetItems()->GetCount(); ++i)
      if (FList->GetItems()->GetItem(i)->GetSelected()) Result.push_back(i);
    return Result;
  }
  // Asks the window itself for the text of a row and column, so it sees what the control shows
  // rather than what the item objects hold. The zeroed buffer makes a failed request come back as
  // an empty string. Its 1024 characters leave room for the 400-character caption in the insert
  // test.
  std::string WindowText(Integer Row, int SubItem) {
    char Buffer[1024] = {};
    LVITEM Item;
    Item.iSubItem = SubItem;
    Item.pszText = Buffer;
    Item.cchTextMax = sizeof(Buffer);
    SendMessage(FList->GetHandle(), LVM_GETITEMTEXT, static_cast<WPARAM>(Row),
                reinterpret_cast<LPARAM>(&Item));
    return Buffer;
  }

  TListView* FList = nullptr;
  // (index, selected) pairs from OnSelectItem since the last clear.
  std::vector<std::pair<Integer, bool>> FSeen;
};

using TEvents = std::vector<std::pair<Integer, bool>>;

// One step of the code-selection table. Act makes the change, Events is the exact OnSelectItem
// sequence it must cause, Selection the sorted selected indexes afterwards and Focus the focused
// index.
struct TSelectStep {
  const char* What;
  std::function<void(TCustomListView*)> Act;
  TEvents Events;
  std::vector<Integer> Selection;
  Integer Focus;  // the focus row afterwards, -1 for none
};

// Changes made by code: the same events with a window and without one. A
// row selected becomes the focus row unless the focus row is selected.
std::vector<TSelectStep> CodeSteps() {
  auto Item = [](TCustomListView* L, Integer i) { return L->GetItems()->GetItem(i); };
  // Traced: "select all" from {1, 3} reports only the four rows that change, in ascending order,
  // and focus stays on row 1 because it is selected. Setting Selected to item 2 reports only the
  // five deselections, since row 2 was already selected, and focus moves to 2. Deselecting row 2
  // leaves it focused but unselected, so selecting row 4 afterwards makes 4 the focus row.
  return {
      {"select one", [&](TCustomListView* L) { Item(L, 1)->SetSelected(true); }, {{1, true}}, {1}, 1},
      {"select it again", [&](TCustomListView* L) { Item(L, 1)->SetSelected(true); }, {}, {1}, 1},
      {"select another", [&](TCustomListView* L) { Item(L, 3)->SetSelected(true); }, {{3, true}},
       {1, 3}, 1},
      {"select all", [](TCustomListView* L) { L->SelectAll(); },
       {{0, true}, {2, true}, {4, true}, {5, true}}, {0, 1, 2, 3, 4, 5}, 1},
      {"Selected = item 2", [&](TCustomListView* L) { L->SetSelected(Item(L, 2)); },
       {{0, false}, {1, false}, {3, false}, {4, false}, {5, false}}, {2}, 2},
      {"deselect", [&](TCustomListView* L) { Item(L, 2)->SetSelected(false); }, {{2, false}}, {}, 2},
      {"clear nothing", [](TCustomListView* L) { L->ClearSelection(); }, {}, {}, 2},
      {"select after the focus row was let go",
       [&](TCustomListView* L) { Item(L, 4)->SetSelected(true); }, {{4, true}}, {4}, 4},
  };
}

TEST_F(ListViews, CodeSelectionReportsEachChangedItemOnce) {
  for (bool WithWindow : {false, true}) {
    SCOPED_TRACE(WithWindow ? "with a window" : "without a window");
    // Clearing between passes gives the second pass six fresh, unselected rows; the first pass
    // ends with row 4 selected.
    FList->GetItems()->Clear();
    AddRows(6);
    if (WithWindow) Show();
    for (const TSelectStep& Step : CodeSteps()) {
      SCOPED_TRACE(Step.What);
      FSeen.clear();
      Step.Act(FList);
      EXPECT_EQ(FSeen, Step.Events);
      EXPECT_EQ(SelectedIndexes(), Step.Selection);
      EXPECT_EQ(FList->GetSelCount(), static_cast<Integer>(Step.Selection.size()));
      // GetSelected must return the lowest selected row, or null when nothing is selected, which
      // the expectation maps to -1.
      TListItem* First = FList->GetSelected();
      EXPECT_EQ(First != nullptr ? First->GetIndex() : -1,
                Step.Selection.empty() ? -1 : Step.Selection.front());
      TListItem* Focus = FList->GetItemFocused();
      EXPECT_EQ(Focus != nullptr ? Focus->GetIndex() : -1, Step.Focus);
    }
    // Confirms the first pass really ran on the model alone and the second against a window.
    EXPECT_EQ(FList->GetWindowHandle() != nullptr, WithWindow);
  }
}

TEST_F(ListViews, CheckBoxesChangeOnceAndSurviveANewWindow) {
  FList->SetCheckboxes(true);
  std::vector<Integer> Changed;
  // Only ctState changes are counted, which is where check box changes arrive.
  FList->OnChange = [&](TObject*, TListItem* Item, TItemChange Change) {
    if (Change == ctState) Changed.push_back(Item->GetIndex());
  };
  for (bool WithWindow : {false, true}) {
    SCOPED_TRACE(WithWindow ? "with a window" : "without a window");
    // The second pass starts from new, unchecked rows, so the check left by the first pass cannot
    // hide its single expected change.
    FList->GetItems()->Clear();
    AddRows(2);
    if (WithWindow) Show();
    Changed.clear();
    FList->GetItems()->GetItem(0)->SetChecked(true);
    // The second call finds row 0 already checked and must report nothing.
    FList->GetItems()->GetItem(0)->SetChecked(true);
    EXPECT_EQ(Changed, std::vector<Integer>{0});
    EXPECT_TRUE(FList->GetItems()->GetItem(0)->GetChecked());
    EXPECT_FALSE(FList->GetItems()->GetItem(1)->GetChecked());
    // Checking is not a selection change, so OnSelectItem stays silent.
    EXPECT_TRUE(FSeen.empty());
  }
  // The test's name says the check survives a new window. The window's state image is read
  // directly: in the list view's state image encoding, image 2 is the checked box.
  FList->SetHideSelection(false);
  EXPECT_TRUE(FList->GetItems()->GetItem(0)->GetChecked());
  EXPECT_EQ(SendMessage(FList->GetHandle(), LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK),
            LRESULT(INDEXTOSTATEIMAGEMASK(2)));
}

TEST_F(ListViews, UserSelectionWithCtrlAndShiftReportsEachChangedItemOnce) {
  AddRows(6);
  Show();
  struct TClickStep {
    Integer Row;
    TShiftState Shift;
    TEvents Events;
    std::vector<Integer> Selection;
  };
  // A plain click replaces the selection, reporting the deselection of row 3 before the selection
  // of row 1. Ctrl toggles one row without touching the others. The Shift click selects rows 1 to
  // 3 from the anchor and drops row 4, reporting rows 1, 2 and 4 before the clicked row 3.
  const TClickStep Steps[] = {
      {3, {}, {{3, true}}, {3}},
      {1, {}, {{3, false}, {1, true}}, {1}},
      {4, {ssCtrl}, {{4, true}}, {1, 4}},
      {1, {ssCtrl}, {{1, false}}, {4}},
      // The range runs from the last plain or Ctrl click (row 1).
      {3, {ssShift}, {{1, true}, {2, true}, {4, false}, {3, true}}, {1, 2, 3}},
  };
  for (const TClickStep& Step : Steps) {
    SCOPED_TRACE(Step.Row);
    FSeen.clear();
    ClickItem(Step.Row, Step.Shift);
    EXPECT_EQ(FSeen, Step.Events);
    EXPECT_EQ(SelectedIndexes(), Step.Selection);
  }
  // The last click, a Shift click on row 3, leaves the focus on the clicked row, not on the
  // anchor.
  EXPECT_EQ(FList->GetItemFocused(), FList->GetItems()->GetItem(3));
}

TEST_F(ListViews, MouseDownSeesTheNewSelectionAndVetoesHold) {
  AddRows(4);
  Show();
  // Both start at values the handler cannot produce here, so a handler that never ran shows up as
  // a failure.
  Integer SelectedAtMouseDown = -2;
  TMouseButton ButtonSeen = mbMiddle;
  FList->OnMouseDown = [&](TObject*, TMouseButton Button, TShiftState, Integer, Integer) {
    ButtonSeen = Button;
    TListItem* Item = FList->GetSelected();
    SelectedAtMouseDown = Item != nullptr ? Item->GetIndex() : -1;
  };
  // Button 1 is the right button. The handler must already see row 2 selected, so the selection
  // changes before OnMouseDown runs.
  ClickItem(2, {}, 1);
  EXPECT_EQ(ButtonSeen, mbRight);
  EXPECT_EQ(SelectedAtMouseDown, 2);

  // Row 0 may not be selected, by the user or by code; the veto leaves it
  // unreported.
  FList->OnChanging = [&](TObject*, TListItem* Item, TItemChange Change, bool& Allow) {
    // GetSelected here is the state before the change, so only selecting row 0 is vetoed;
    // deselecting it would be allowed.
    if (Change == ctState && Item->GetIndex() == 0 && !Item->GetSelected()) Allow = false;
  };
  FSeen.clear();
  ClickItem(0);
  // Clicking row 0 deselects row 2, and the selection of row 0 is vetoed. The later SetSelected
  // from code is vetoed the same way, so the only event is row 2 going off.
  FList->GetItems()->GetItem(0)->SetSelected(true);
  EXPECT_FALSE(FList->GetItems()->GetItem(0)->GetSelected());
  EXPECT_EQ(FSeen, (TEvents{{2, false}}));
}

TEST_F(ListViews, ItemsKeepTheirIndexesAndTextsThroughInsertDeleteAndRecreate) {
  std::vector<std::string> Inserted, Deleted;
  // Records the index each item has at the moment OnInsert fires.
  FList->OnInsert = [&](TObject*, TListItem* Item) { Inserted.push_back(std::to_string(Item->GetIndex())); };
  FList->OnDeletion = [&](TObject*, TListItem* Item) { Deleted.push_back(Item->GetCaption()); };
  Show();
  AddRows(4);
  // Insert(1) places the new item before "Row 1", shifting old rows 1 to 3 to indexes 2 to 4.
  TListItem* Middle = FList->GetItems()->Insert(1);
  Middle->SetCaption("Inserted");
  Middle->GetSubItems()->Add("7 x 9");
  Middle->SetSelected(true);
  // The four Adds report 0 to 3 in turn, then the insert reports 1.
  EXPECT_EQ(Inserted, (std::vector<std::string>{"0", "1", "2", "3", "1"}));
  EXPECT_EQ(FList->GetItems()->GetItem(2)->GetCaption(), "Row 1");
  EXPECT_EQ(FList->GetItems()->GetItem(2)->GetIndex(), 2);
  EXPECT_EQ(WindowText(1, 0), "Inserted");
  EXPECT_EQ(WindowText(1, 1), "7 x 9");

  // Deleting row 0 fires OnDeletion while the caption is still readable, and moves the inserted
  // item to index 0.
  FList->GetItems()->Delete(0);
  EXPECT_EQ(Deleted, (std::vector<std::string>{"Row 0"}));
  EXPECT_EQ(Middle->GetIndex(), 0);
  EXPECT_EQ(WindowText(0, 0), "Inserted");
  EXPECT_EQ(FList->GetSelected(), Middle);

  // The user sized a column; a new window (a style change) keeps the
  // width, the items, their sub-items and their selection, silently.
  SendMessage(FList->GetHandle(), LVM_SETCOLUMNWIDTH, 0, 150);
  FSeen.clear();
  Inserted.clear();
  // Turning multi-select off is the style change. FSeen and Inserted are cleared first, which
  // proves the rebuild replays no selection or insert events. The column object afterwards reports
  // the 150 that was set on the window.
  FList->SetMultiSelect(false);
  EXPECT_TRUE(FSeen.empty());
  EXPECT_TRUE(Inserted.empty());
  EXPECT_EQ(FList->Column(0)->GetWidth(), 150);
  // Four items remain: the deleted first row is gone and the inserted one kept.
  EXPECT_EQ(SendMessage(FList->GetHandle(), LVM_GETITEMCOUNT, 0, 0), 4);
  // Row 2 is the original "Row 2", still with the sub-item 20 from AddRows.
  EXPECT_EQ(WindowText(2, 1), "20");
  EXPECT_EQ(FList->GetSelected(), Middle);

  // Sub-items changed later reach the window; a column added later shows
  // texts given before it.
  FList->GetItems()->GetItem(1)->GetSubItems()->Put(0, "changed");
  EXPECT_EQ(WindowText(1, 1), "changed");
  // The window asks the items for their texts: a long caption shows whole,
  // and a sub-item deleted is gone from the window at once.
  const std::string Long(400, 'w');
  // 400 characters, well inside WindowText's 1024-character buffer.
  FList->GetItems()->GetItem(1)->SetCaption(Long);
  EXPECT_EQ(WindowText(1, 0), Long);
  // Once the only sub-item is deleted, column 1 reads back empty.
  FList->GetItems()->GetItem(1)->GetSubItems()->Delete(0);
  EXPECT_EQ(WindowText(1, 1), "");
  EXPECT_EQ(FList->GetItems()->GetItem(1)->GetSubItems()->GetCount(), 0);

  Deleted.clear();
  // Clear fires OnDeletion for each of the four remaining items and leaves no selection.
  FList->GetItems()->Clear();
  EXPECT_EQ(Deleted.size(), 4U);
  EXPECT_EQ(SendMessage(FList->GetHandle(), LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(FList->GetSelected(), nullptr);
}

// Callback for CustomSort. Both item parameters are TListItem pointers, and the third is the value
// passed to CustomSort. A value of 0 compares captions; any other value compares the first
// sub-item. The sign of std::string::compare gives the order.
int CompareByColumn(LPARAM Item1, LPARAM Item2, LPARAM Column) {
  auto Text = [Column](LPARAM P) {
    auto* Item = reinterpret_cast<TListItem*>(P);
    return Column == 0 ? Item->GetCaption() : Item->GetSubItems()->Get(0);
  };
  return Text(Item1).compare(Text(Item2));
}

TEST_F(ListViews, SortingWithAParameterAndBySortType) {
  const char* Captions[] = {"c", "a", "d", "b"};
  const char* Sizes[] = {"2", "4", "1", "3"};
  for (bool WithWindow : {false, true}) {
    SCOPED_TRACE(WithWindow ? "with a window" : "without a window");
    // The first pass ends with stText set, so each pass resets to stNone; otherwise the Adds would
    // already be placed in caption order.
    FList->SetSortType(stNone);
    FList->GetItems()->Clear();
    if (WithWindow) Show();
    for (int i = 0; i < 4; ++i) {
      TListItem* Item = FList->GetItems()->Add();
      Item->SetCaption(Captions[i]);
      Item->GetSubItems()->Add(Sizes[i]);
    }
    // Besides the caption order, each item's index must match its position, and with a window, the
    // window's rows must show the same order.
    auto Order = [&] {
      std::string S;
      for (Integer i = 0; i < FList->GetItems()->GetCount(); ++i) {
        S += FList->GetItems()->GetItem(i)->GetCaption();
        EXPECT_EQ(FList->GetItems()->GetItem(i)->GetIndex(), i);
        if (WithWindow) {
          EXPECT_EQ(WindowText(i, 0), FList->GetItems()->GetItem(i)->GetCaption());
        }
      }
      return S;
    };
    // Sorting on the sub-item: sizes c=2, a=4, d=1, b=3 ascend as d, c, b, a, hence "dcba".
    FList->CustomSort(&CompareByColumn, 1);
    EXPECT_EQ(Order(), "dcba");
    FList->CustomSort(&CompareByColumn, 0);
    EXPECT_EQ(Order(), "abcd");
    // A sorted list places a renamed item at once.
    FList->SetSortType(stText);
    // After sorting by caption, "a" sits at row 0. With stText set, renaming it "z" moves it to
    // the end at once, giving "bcdz".
    FList->GetItems()->GetItem(0)->SetCaption("z");
    EXPECT_EQ(Order(), "bcdz");
    // This comparison reverses the caption order, so AlphaSort sorts descending.
    FList->OnCompare = [](TObject*, TListItem* A, TListItem* B, Integer, Integer& Compare) {
      Compare = B->GetCaption().compare(A->GetCaption());
    };
    FList->AlphaSort();
    EXPECT_EQ(Order(), "zdcb");
    // Cleared so that the next pass, and its stText placement, use the default comparison.
    FList->OnCompare = nullptr;
  }
}

TEST_F(ListViews, CustomDrawBrushColoursTheRow) {
  AddRows(3);
  FList->OnCustomDrawItem = [](TCustomListView* Sender, TListItem* Item, TCustomDrawState,
                              bool& DefaultDraw) {
    // Only row 1 changes the canvas brush. DefaultDraw stays true, so the control's own drawing
    // fills the row with that brush.
    if (Item->GetIndex() == 1) Sender->GetCanvas()->GetBrush()->SetColor(TColor(0x00FF00));
    DefaultDraw = true;
  };
  Show();
  headless::TScreenshot Shot;
  ASSERT_TRUE(headless::CaptureWindow(FList->GetHandle(), Shot));
  const TRect Row1 = FList->GetItems()->GetItem(1)->DisplayRect(drBounds);
  const TRect Row2 = FList->GetItems()->GetItem(2)->DisplayRect(drBounds);
  // Right of the text, inside the client edge.
  const TPoint Origin = FList->ClientToScreen(TPoint{0, 0});
  RECT Window;
  GetWindowRect(FList->GetHandle(), &Window);
  // The capture covers the whole window, border included, so client points are shifted by the
  // offset of the client origin from the window's top-left corner.
  const int Dx = Origin.X - Window.Left, Dy = Origin.Y - Window.Top;
  EXPECT_EQ(Shot.At(Dx + 180, Dy + (Row1.Top + Row1.Bottom) / 2), 0x00FF00U);
  const TRect Row0 = FList->GetItems()->GetItem(0)->DisplayRect(drBounds);
  // Row 2 must match the untouched row 0 and not take row 1's colour, so a brush set for one row
  // does not carry over to the next.
  EXPECT_EQ(Shot.At(Dx + 180, Dy + (Row2.Top + Row2.Bottom) / 2),
            Shot.At(Dx + 180, Dy + (Row0.Top + Row0.Bottom) / 2));
  EXPECT_NE(Shot.At(Dx + 180, Dy + (Row2.Top + Row2.Bottom) / 2), 0x00FF00U);
}

TEST_F(ListViews, SmallImagesShowBeforeLabelsAndInTheHeader) {
  // Two 12x12 images: red and blue.
  auto* Images = new TImageList(FForm);
  Images->SetWidth(12);
  Images->SetHeight(12);
  TBitmap Strip;
  // The strip is 24x12, twice the list's width: the left half is filled with TColor 0x0000FF and
  // the right half with 0xFF0000. Add cuts it into images 0 and 1 and returns the index of the
  // first.
  ztest::MakeBitmap24(Strip, 24, 12, TColor(0x0000FF));
  for (int y = 0; y < 12; ++y)
    for (int x = 12; x < 24; ++x) ztest::SetPixel24(Strip, x, y, TColor(0xFF0000));
  ASSERT_EQ(Images->Add(&Strip, nullptr), 0);
  AddRows(2);
  // Item 0 shows image 1 and the header of column 1 shows image 0, so the two pixel checks below
  // test different images.
  FList->GetItems()->GetItem(0)->SetImageIndex(1);
  FList->Column(1)->SetImageIndex(0);
  FList->SetSmallImages(Images);
  Show();

  const TRect Icon = FList->GetItems()->GetItem(0)->DisplayRect(drIcon);
  const TRect Label = FList->GetItems()->GetItem(0)->DisplayRect(drLabel);
  EXPECT_EQ(Icon.Width(), 12);
  EXPECT_EQ(Label.Left, Icon.Right);
  EXPECT_GE(Icon.Height(), 12);
  headless::TScreenshot Shot;
  ASSERT_TRUE(headless::CaptureWindow(FForm->GetHandle(), Shot));
  RECT Window;
  GetWindowRect(FForm->GetHandle(), &Window);
  // Turns a client point of either the list or its header into a position in the form's capture.
  auto Pixel = [&](HWND From, TPoint P) {
    POINT S = P;
    ClientToScreen(From, &S);
    return Shot.At(S.X - Window.Left, S.Y - Window.Top);
  };
  const TPoint IconMiddle{(Icon.Left + Icon.Right) / 2, (Icon.Top + Icon.Bottom) / 2};
  // The screenshot values have red and blue the other way round from the TColor values: image 1,
  // filled with TColor 0xFF0000, reads back as 0x0000FF, and the header's image 0 reads back as
  // 0xFF0000.
  EXPECT_EQ(Pixel(FList->GetHandle(), IconMiddle), 0x0000FFU);
  // Item 1 keeps no image (-1): its icon place stays the background.
  const TRect Other = FList->GetItems()->GetItem(1)->DisplayRect(drIcon);
  EXPECT_NE(Pixel(FList->GetHandle(), TPoint{Other.Left + 6, (Other.Top + Other.Bottom) / 2}),
            0x0000FFU);
  // The icon area counts as part of the item for hit testing.
  EXPECT_EQ(FList->GetItemAt(IconMiddle.X, IconMiddle.Y), FList->GetItems()->GetItem(0));
  RECT Section{};
  SendMessage(FList->GetHeaderHandle(), HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&Section));
  EXPECT_EQ(Pixel(FList->GetHeaderHandle(),
                  TPoint{Section.Left + 12, (Section.Top + Section.Bottom) / 2}),
            0xFF0000U);

  // Freeing the list takes it out of the view.
  delete Images;
  EXPECT_EQ(FList->GetSmallImages(), nullptr);
  EXPECT_EQ(SendMessage(FList->GetHandle(), LVM_GETIMAGELIST, LVSIL_SMALL, 0), 0);
}

TEST_F(ListViews, MakeVisibleScrollsAndColumnClicksArrive) {
  TListColumn* Clicked = nullptr;
  FList->OnColumnClick = [&](TObject*, TListColumn* Column) { Clicked = Column; };
  Show();
  // The list is already shown, so these 100 rows go into a window, inside one update bracket.
  FList->GetItems()->BeginUpdate();
  AddRows(100);
  FList->GetItems()->EndUpdate();
  EXPECT_EQ(FList->GetTopItem(), FList->GetItems()->GetItem(0));
  // MakeVisible(false) scrolls until row 80 is on screen. The top row must be above it, and row 80
  // must lie within the visible page.
  FList->GetItems()->GetItem(80)->MakeVisible(false);
  const Integer Top = FList->GetTopItem()->GetIndex();
  EXPECT_GT(Top, 0);
  EXPECT_LE(Top, 80);
  EXPECT_GT(Top + FList->GetVisibleRowCount(), 80);

  HWND Header = FList->GetHeaderHandle();
  ASSERT_NE(Header, nullptr);
  // The header is the list window's child with control id 0.
  EXPECT_EQ(Header, GetDlgItem(FList->GetHandle(), 0));
  RECT Section{};
  SendMessage(Header, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&Section));
  POINT P{(Section.Left + Section.Right) / 2, (Section.Top + Section.Bottom) / 2};
  ClientToScreen(Header, &P);
  headless::InjectMouseMove(P.X, P.Y);
  headless::InjectClick(P.X, P.Y);
  TUITest::RunUntilIdle();
  // A click in the middle of the second header section reports column 1 through OnColumnClick.
  EXPECT_EQ(Clicked, FList->Column(1));
}

// Rows added inside BeginUpdate and EndUpdate cost the window no layout
// or repaint each: it lays out its scroll bars and repaints once, at the
// outermost EndUpdate. The items' events still come for each row.
TEST_F(ListViews, RowsAddedInAnUpdateLayOutAndRepaintOnceAtItsEnd) {
  Integer Inserted = 0;
  FList->OnInsert = [&](TObject*, TListItem*) { ++Inserted; };
  Show();
  HWND W = FList->GetHandle();
  TListItems* Items = FList->GetItems();
  Items->BeginUpdate();
  // Nested twice: the inner EndUpdate must change nothing; only the outer one lays out and
  // repaints.
  Items->BeginUpdate();
  AddRows(60);
  Items->GetItem(40)->SetSelected(true);
  // Item events are not held back by the update: all 60 inserts are already reported.
  EXPECT_EQ(Inserted, 60);
  Items->EndUpdate();
  // After the inner EndUpdate, the 60 rows still have no scroll bar and nothing is waiting to be
  // painted.
  EXPECT_FALSE(GetWindowLongPtr(W, GWL_STYLE) & WS_VSCROLL);
  EXPECT_FALSE(GetUpdateRect(W, nullptr, FALSE));
  Items->EndUpdate();
  EXPECT_TRUE(GetWindowLongPtr(W, GWL_STYLE) & WS_VSCROLL);
  EXPECT_TRUE(GetUpdateRect(W, nullptr, FALSE));
  TUITest::RunUntilIdle();
  headless::TScreenshot Now, Fresh;
  ASSERT_TRUE(headless::CaptureWindow(W, Now));
  // A forced full redraw must give the same pixels as the single repaint, so that repaint covered
  // everything.
  RedrawWindow(W, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  TUITest::RunUntilIdle();
  ASSERT_TRUE(headless::CaptureWindow(W, Fresh));
  EXPECT_EQ(Now.Pixels, Fresh.Pixels);
  // The selection made inside the update survives it.
  EXPECT_EQ(FList->GetSelCount(), 1);
  EXPECT_EQ(FList->GetSelected(), Items->GetItem(40));
}

TEST_F(ListViews, StreamedPropertiesAndColumnsRoundTrip) {
  const std::string Text =
      "object List2: TListView\n"
      "  Left = 8\n"
      "  Top = 8\n"
      "  Width = 200\n"
      "  Height = 100\n"
      "  Columns = <\n"
      "    item\n"
      "      Caption = 'Frame'\n"
      "      Width = 296\n"
      "    end\n"
      "    item\n"
      "      Alignment = taRightJustify\n"
      "      Caption = 'Size'\n"
      "      Width = 195\n"
      "    end>\n"
      "  BorderStyle = bsNone\n"
      "  HideSelection = False\n"
      "  MultiSelect = True\n"
      "  ReadOnly = True\n"
      "  RowSelect = True\n"
      "  ViewStyle = vsReport\n"
      "end\n";
  // Reads a list view from its text form with no owner, and the unique_ptr owns the result.
  // Columns and properties given in the text are checked. ColumnClick, not in the text, must still
  // read true as its default.
  auto ReadAndCheck = [](const std::string& Description) {
    TMemoryStream Stream;
    Stream.WriteBuffer(Description.data(), static_cast<int32_t>(Description.size()));
    Stream.SetPosition(0);
    std::unique_ptr<TComponent> Read(ReadComponentFromStream(&Stream, nullptr));
    auto* View = dynamic_cast<TListView*>(Read.get());
    EXPECT_NE(View, nullptr);
    // Returns early so a failed cast is not dereferenced; the caller's ASSERT then stops the test.
    if (View == nullptr) return Read;
    EXPECT_EQ(View->GetColumns()->GetCount(), 2);
    EXPECT_EQ(View->Column(0)->GetCaption(), "Frame");
    EXPECT_EQ(View->Column(0)->GetWidth(), 296);
    EXPECT_EQ(View->Column(1)->GetAlignment(), taRightJustify);
    EXPECT_EQ(View->Column(1)->GetWidth(), 195);
    EXPECT_TRUE(View->GetMultiSelect());
    EXPECT_TRUE(View->GetRowSelect());
    EXPECT_TRUE(View->GetReadOnly());
    EXPECT_FALSE(View->GetHideSelection());
    EXPECT_TRUE(View->GetColumnClick());
    EXPECT_EQ(View->GetViewStyle(), vsReport);
    EXPECT_EQ(View->GetBorderStyle(), bsNone);
    return Read;
  };
  std::unique_ptr<TComponent> Read = ReadAndCheck(Text);
  ASSERT_NE(Read, nullptr);
  TMemoryStream Out;
  // The view that was read is written out again, and the written text must read back with the same
  // values.
  WriteComponentToStream(&Out, Read.get());
  const std::string Written(static_cast<const char*>(Out.GetMemory()), size_t(Out.GetSize()));
  // Defaults are not written.
  EXPECT_EQ(Written.find("ColumnClick"), std::string::npos);
  EXPECT_EQ(Written.find("ImageIndex"), std::string::npos);
  ReadAndCheck(Written);
}

TEST_F(ListViews, LabelEditingAsksOnEditingAndTakesOnEditedText) {
  AddRows(2);
  // Only row 1 may be edited, and OnEdited appends "!" to whatever was typed.
  FList->OnEditing = [](TObject*, TListItem* Item, bool& Allow) { Allow = Item->GetIndex() == 1; };
  FList->OnEdited = [](TObject*, TListItem*, std::string& S) { S += "!"; };
  Show();
  HWND W = FList->GetHandle();
  // OnEditing refuses row 0, so the window returns no edit control (0); row 1 gets one.
  EXPECT_EQ(SendMessage(W, LVM_EDITLABEL, 0, 0), 0);
  ASSERT_NE(SendMessage(W, LVM_EDITLABEL, 1, 0), 0);
  EXPECT_TRUE(FList->IsEditing());
  TUITest::TypeText("Named");

  // Return ends the edit and commits the text through OnEdited, to both the item and the window.
  TUITest::PressKey(VK_RETURN);
  EXPECT_FALSE(FList->IsEditing());
  EXPECT_EQ(FList->GetItems()->GetItem(1)->GetCaption(), "Named!");
  EXPECT_EQ(WindowText(1, 0), "Named!");
}


// --- View styles and virtual lists ----------------------------------------------------

TEST_F(ListViews, ViewStyleChangesTheWindowInPlace) {
  AddRows(20);
  auto* Large = new TImageList(FForm);
  Large->SetWidth(32);
  Large->SetHeight(32);
  // The window's normal image list, the one for large icons, must be this list's handle.
  FList->SetLargeImages(Large);
  Show();
  HWND Window = FList->GetHandle();
  FList->GetItems()->GetItem(3)->SetSelected(true);
  EXPECT_EQ(SendMessage(Window, LVM_GETIMAGELIST, LVSIL_NORMAL, 0),
            reinterpret_cast<LRESULT>(Large->GetHandle()));
  // Item 5's bounds in report view, kept for comparison with the other styles.
  const TRect InReport = FList->GetItems()->GetItem(5)->DisplayRect(drBounds);
  struct Case {
    TViewStyle Style;
    DWORD Bits;
  } Cases[] = {{vsList, LVS_LIST}, {vsIcon, LVS_ICON}, {vsSmallIcon, LVS_SMALLICON},
               {vsReport, LVS_REPORT}};
  // Each style is set on the same window. Its LVS type bits change, row 3 stays selected and no
  // selection events fire. Item 5 regains its report bounds only in report view, the last case.
  // Hit testing at the middle of its new bounds must still find it.
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Bits);
    FSeen.clear();
    FList->SetViewStyle(c.Style);
    TUITest::RunUntilIdle();
    EXPECT_EQ(FList->GetHandle(), Window);  // the same window, relaid out
    EXPECT_EQ(GetWindowLongPtr(Window, GWL_STYLE) & LVS_TYPEMASK, LONG_PTR(c.Bits));
    EXPECT_EQ(SelectedIndexes(), std::vector<Integer>{3});
    EXPECT_TRUE(FSeen.empty());
    const TRect R = FList->GetItems()->GetItem(5)->DisplayRect(drBounds);
    EXPECT_EQ(R == InReport, c.Style == vsReport);
    const TPoint Middle{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    EXPECT_EQ(FList->GetItemAt(Middle.X, Middle.Y), FList->GetItems()->GetItem(5));
  }
  // The style changes leave the column width as SetUp gave it.
  EXPECT_EQ(FList->Column(0)->GetWidth(), 100);

  FList->SetViewStyle(vsIcon);
  // Aligning left in icon view stacks the items in a column: the second icon is below the first at
  // the same left edge.
  FList->Arrange(arAlignLeft);
  const TRect First = FList->GetItems()->GetItem(0)->DisplayRect(drIcon);
  const TRect Second = FList->GetItems()->GetItem(1)->DisplayRect(drIcon);
  EXPECT_EQ(Second.Left, First.Left);
  EXPECT_GT(Second.Top, First.Top);
}

// Owner-data list: each time an item is asked for, OnData fills its caption and one sub-item
// (index * 3) and logs the index in FAsked. Range state changes arrive through OnDataStateChange
// and are kept as TRun records in FRuns. The count is set after both handlers, so every request is
// logged.
class VirtualListViews : public ListViews {
 protected:
  void SetUp() override {
    ListViews::SetUp();
    FList->SetOwnerData(true);
    FList->OnData = [this](TObject*, TListItem* Item) {
      FAsked.push_back(Item->GetIndex());
      Item->SetCaption("Item " + std::to_string(Item->GetIndex()));
      Item->GetSubItems()->Add(std::to_string(Item->GetIndex() * 3));
    };
    FList->OnDataStateChange = [this](TObject*, Integer From, Integer To, TItemStates Old,
                                      TItemStates New) {
      FRuns.push_back({From, To, Old, New});
    };
    FList->GetItems()->SetCount(1000000);
  }
  struct TRun {
    Integer From;
    Integer To;
    TItemStates Old;
    TItemStates New;
    // The defaulted comparison lets whole vectors of runs be compared with EXPECT_EQ.
    bool operator==(const TRun&) const = default;
  };
  // A point inside the row's label, in list client coordinates, as ClickAt takes them.
  TPoint LabelPoint(Integer Index) {
    const TRect R = FList->GetItems()->GetItem(Index)->DisplayRect(drLabel);
    return TPoint{R.Left + 5, (R.Top + R.Bottom) / 2};
  }
  std::vector<Integer> FAsked;
  std::vector<TRun> FRuns;
};

TEST_F(VirtualListViews, PaintedTextsComeFromOnDataForTheRowsShownOnly) {
  Show();
  EXPECT_EQ(SendMessage(FList->GetHandle(), LVM_GETITEMCOUNT, 0, 0), 1000000);
  FAsked.clear();
  // Repainting must ask OnData only for rows on screen. Indexes up to Shown allow for a partly
  // visible row at the bottom.
  FList->Invalidate();
  TUITest::RunUntilIdle();
  ASSERT_FALSE(FAsked.empty());
  const Integer Shown = FList->GetVisibleRowCount();
  for (Integer i : FAsked) EXPECT_LE(i, Shown);
  // Row 7 reads "Item 7" and 7 * 3 = 21 through the window.
  EXPECT_EQ(WindowText(7, 0), "Item 7");
  EXPECT_EQ(WindowText(7, 1), "21");
  // In a virtual list, the item objects also come from OnData, even for rows never shown.
  EXPECT_EQ(FList->GetItems()->GetItem(999999)->GetCaption(), "Item 999999");

  // Scrolling so row 999990 is visible asks only for the rows of one page ending at 999991.
  FList->GetItems()->GetItem(999990)->MakeVisible(false);
  FAsked.clear();
  TUITest::RunUntilIdle();
  ASSERT_FALSE(FAsked.empty());
  for (Integer i : FAsked) {
    EXPECT_GE(i, 999991 - Shown);  // the item at the bottom of the page
    EXPECT_LE(i, 999991);
  }

  // The parent orders a virtual list: sorting is refused, quietly.
  EXPECT_FALSE(FList->AlphaSort());
  EXPECT_FALSE(FList->CustomSort(nullptr, 0));
  FList->SetSortType(stText);
  // SetSortType was accepted without sorting. The new count reaches both the items and the window.
  FList->GetItems()->SetCount(12);
  EXPECT_EQ(FList->GetItems()->GetCount(), 12);
  EXPECT_EQ(SendMessage(FList->GetHandle(), LVM_GETITEMCOUNT, 0, 0), 12);
}

TEST_F(VirtualListViews, AShiftClickRangeIsOneStateChangeAndTypingAsksOnDataFind) {
  Show();
  const TPoint A = LabelPoint(2), B = LabelPoint(9);
  TUITest::ClickAt(FList, A.X, A.Y);
  // A plain click on row 2 goes through OnSelectItem, not through a range change.
  EXPECT_EQ(FSeen, (TEvents{{2, true}}));
  EXPECT_TRUE(FRuns.empty());
  FSeen.clear();
  // Moves the test clock on, so the two clicks are not taken together.
  AdvanceTestClock(1000);
  TUITest::ClickAt(FList, B.X, B.Y, mbLeft, {ssShift});
  // The Shift click from row 2 to row 9 is one run: rows 3 to 9 go from nothing to selected, and
  // row 2, already selected, is not part of it. That leaves eight rows selected, focus on the
  // clicked row 9, and GetSelected on the lowest, row 2.
  EXPECT_EQ(FRuns, (std::vector<TRun>{{3, 9, {}, {isSelected}}}));
  EXPECT_EQ(FList->GetSelCount(), 8);
  EXPECT_EQ(FList->GetItemFocused()->GetIndex(), 9);
  EXPECT_EQ(FList->GetSelected()->GetIndex(), 2);
  FRuns.clear();
  FList->ClearSelection();
  // Clearing reports one run over all eight rows, 2 to 9.
  EXPECT_EQ(FRuns, (std::vector<TRun>{{2, 9, {isSelected}, {}}}));

  std::vector<std::pair<std::string, Integer>> Sought;
  // The handler answers every search with row 4242 and records each text with its start row.
  FList->OnDataFind = [&](TObject*, TItemFind Find, const std::string& S, const TPoint&, void*,
                          Integer Start, TSearchDirection, bool Wrap, Integer& Index) {
    EXPECT_EQ(Find, ifPartialString);
    EXPECT_TRUE(Wrap);
    Sought.emplace_back(S, Start);
    Index = 4242;
  };
  TUITest::TypeText("it");
  // The first key searches "i" starting one past the focused row 9. The second searches "it" from
  // the row the first search found. Finding a row focuses and selects it.
  EXPECT_EQ(Sought, (std::vector<std::pair<std::string, Integer>>{{"i", 10}, {"it", 4242}}));
  EXPECT_EQ(FList->GetItemFocused()->GetIndex(), 4242);
  EXPECT_EQ(FList->GetSelected()->GetIndex(), 4242);
}

}  // namespace
