/*
 * Tests list boxes and combo boxes on a form held by the fixture, driving them from code and
 * through injected mouse and key input. Selection from code is silent while user input fires
 * OnClick and OnChange. Items and their objects survive windows being re-made and the list being
 * detached. Two descendants show that a list's WndProc sees the item messages and that a combo's
 * ComboWndProc sees its edit part's messages first. Owner-drawn lists and combos measure and draw
 * through their events, and the controls round-trip through a stream.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/combobox.h"
#include "platform/controls/edit.h"
#include "platform/controls/listbox.h"
#include "platform/forms/forms.h"
#include "platform/forms/std_lists.h"
#include "platform/forms/tests/forms_test_support.h"
#include "platform/graphics/canvas.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/streams.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "testing/ui/ui_test_kit.h"

using namespace plat;

namespace {

// Each test builds its controls on a fresh 360x260 form.
class Lists : public plat::testing::FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    InitializeUnit(FormsUnit());
    InitializeUnit(StdListsUnit());
    // The form is owned by Application but deleted explicitly in TearDown, before the units are
    // finalized.
    FForm = new TForm(Application);
    FForm->SetName("ListForm");
    FForm->SetBounds(20, 20, 360, 260);
  }
  void TearDown() override {
    delete FForm;
    FinalizeUnit(StdListsUnit());
    FinalizeUnit(FormsUnit());
    FormsTest::TearDown();
  }
  template <class T>
  T* Add(const std::string& Name, Integer Left, Integer Top) {
    return plat::testing::AddControl<T>(FForm, Name, Left, Top);
  }
  void Show() {
    FForm->Show();
    TUITest::RunUntilIdle();
  }
  // Clicks at a client point of Control.
  static void ClickAt(TControl* Control, Integer X, Integer Y) {
    // The headless backend takes screen coordinates, so the client point is converted first. The
    // mouse moves there before the click, and the queue runs until idle so the click is handled.
    const TPoint P = Control->ClientToScreen(TPoint{X, Y});
    headless::InjectMouseMove(P.X, P.Y);
    headless::InjectClick(P.X, P.Y);
    TUITest::RunUntilIdle();
  }
  TForm* FForm = nullptr;
};

// Any object stands for the items' data.
TObject* Tag(intptr_t N) { return reinterpret_cast<TObject*>(N); }

// Shows that an index set from code is silent while a user click or arrow key fires OnClick, and
// how ItemAtPos maps points to rows.
TEST_F(Lists, ListBoxSelectionFromCodeIsSilentAndFromTheUserClicks) {
  auto* List = Add<TListBox>("Files", 8, 8);
  for (const char* S : {"one", "two", "three", "four"}) List->GetItems()->Add(S);
  int Clicks = 0;
  int DoubleClicks = 0;
  List->OnClick = [&](TObject*) { ++Clicks; };
  List->OnDblClick = [&](TObject*) { ++DoubleClicks; };
  EXPECT_EQ(List->GetItemIndex(), -1);
  // Set before the window exists, the index is kept and applied when the window is made.
  List->SetItemIndex(2);
  Show();
  EXPECT_EQ(List->GetItemIndex(), 2);  // kept until the window came
  // Setting the index from code fires no OnClick.
  List->SetItemIndex(1);
  EXPECT_EQ(Clicks, 0);

  const TRect Row = List->ItemRect(3);
  ClickAt(List, Row.Left + 5, Row.Top + 2);
  EXPECT_EQ(List->GetItemIndex(), 3);
  EXPECT_EQ(Clicks, 1);
  // Up moves from 3 to 2 and counts as a user click.
  TUITest::PressKey(VK_UP);
  EXPECT_EQ(List->GetItemIndex(), 2);
  EXPECT_EQ(Clicks, 2);
  TUITest::DoubleClick(List);
  EXPECT_EQ(DoubleClicks, 1);

  // Positions: each row's rectangle, the place after the last, off the rows.
  EXPECT_EQ(List->ItemAtPos(TPoint{4, Row.Top + 1}, true), 3);
  const TRect After = List->ItemRect(4);
  EXPECT_EQ(After.Top, Row.Bottom);
  EXPECT_EQ(List->ItemAtPos(TPoint{4, After.Top + 1}, true), -1);
  EXPECT_EQ(List->ItemAtPos(TPoint{4, After.Top + 1}, false), 4);
  EXPECT_EQ(List->ItemAtPos(TPoint{-3, 2}, false), -1);
  EXPECT_EQ(List->GetItemHeight(), Row.Height());
}

// Shows that items, their objects and the selection outlive the window being re-made and the list
// being taken off the form.
TEST_F(Lists, ItemsWithObjectsSurviveTheWindowBeingMadeAgain) {
  auto* List = Add<TListBox>("Files", 8, 8);
  TStrings* Items = List->GetItems();
  // Before any window: kept by the control.
  Items->AddObject("pear", Tag(1));
  Items->AddObject("Apple", Tag(2));
  Items->AddObject("fig", Tag(3));
  List->SetItemIndex(1);
  // GetWindowHandle reads the handle without making the window, so it is null until GetHandle is
  // called.
  EXPECT_EQ(List->GetWindowHandle(), nullptr);
  // The 40 px height leaves the 13 items needing to scroll, so a top index of 4 is meaningful.
  List->SetHeight(40);
  HWND First = List->GetHandle();
  ASSERT_EQ(List->GetCount(), 3);
  EXPECT_EQ(SendMessage(First, LB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(Items->GetObject(1), Tag(2));
  EXPECT_EQ(List->GetItemIndex(), 1);
  for (int i = 0; i < 10; ++i) Items->Add("more " + std::to_string(i));
  List->SetTopIndex(4);

  // Sorting re-makes the window; items, objects and the selection stay.
  List->SetSorted(true);
  EXPECT_TRUE(GetWindowLong(List->GetHandle(), GWL_STYLE) & LBS_SORT);
  ASSERT_EQ(List->GetCount(), 13);
  EXPECT_EQ(Items->Get(0), "Apple");
  EXPECT_EQ(List->GetItemIndex(), 0);  // still "Apple"
  EXPECT_EQ(Items->GetObject(Items->IndexOf("fig")), Tag(3));
  EXPECT_EQ(Items->IndexOf("PEAR"), Items->IndexOf("pear"));  // any case
  EXPECT_EQ(List->GetTopIndex(), 4);
  // Changing the style and tab width keeps the items' objects and the count.
  List->SetStyle(lbOwnerDrawFixed);
  List->SetTabWidth(8);
  EXPECT_EQ(Items->GetObject(Items->IndexOf("pear")), Tag(1));
  EXPECT_EQ(List->GetCount(), 13);

  // Taken from its parent, the list keeps its items without a window.
  List->SetParent(nullptr);
  EXPECT_EQ(List->GetWindowHandle(), nullptr);
  EXPECT_EQ(List->GetCount(), 13);
  // Deleting "Apple" while there is no window leaves 12 items, with "fig" first once the window is
  // made again.
  Items->Delete(0);
  List->SetParent(FForm);
  List->HandleNeeded();
  EXPECT_EQ(List->GetCount(), 12);
  EXPECT_EQ(Items->Get(0), "fig");
  // Index 12 is past the last of the 12 items.
  EXPECT_THROW(Items->Get(12), EStringListError);
  Items->Clear();
  EXPECT_EQ(List->GetCount(), 0);
}

// A list whose horizontal range follows its widest item: it acts on the
// list messages after their own handling.
class TWideList : public TListBox {
  PLAT_DECLARE_CLASS(TWideList, TListBox)
  using TListBox::TListBox;
  // Reads the window's current horizontal extent.
  Integer Extent() { return Integer(SendMessage(GetHandle(), LB_GETHORIZONTALEXTENT, 0, 0)); }
  // The canvas font is set first so the measurement uses the list's font. The item is padded by
  // the width of "XX" plus the tab width.
  Integer Width(const std::string& S) {
    GetCanvas()->SetFont(GetFont());
    return GetCanvas()->TextWidth(S + "XX") + GetTabWidth();
  }

 protected:
  // The base handling runs first, so the item is already added or removed, and GetCount reflects
  // it, when the extent is worked out. Adding only ever widens the extent, deleting recomputes the
  // widest remaining item, and a reset sets it to 0.
  void WndProc(TMessage& Message) override {
    inherited::WndProc(Message);
    switch (Message.Msg) {
      case LB_ADDSTRING:
      case LB_INSERTSTRING: {
        // For these two messages LParam carries the item's text, read here as a C string.
        const Integer W = Width(reinterpret_cast<const char*>(Message.LParam));
        if (Extent() < W) SendMessage(GetHandle(), LB_SETHORIZONTALEXTENT, WPARAM(W), 0);
        break;
      }
      // The extent may only shrink here, so every remaining item is measured again.
      case LB_DELETESTRING: {
        Integer W = 0;
        for (Integer i = 0; i < GetCount(); ++i) W = std::max(W, Width(GetItems()->Get(i)));
        SendMessage(GetHandle(), LB_SETHORIZONTALEXTENT, WPARAM(W), 0);
        break;
      }
      case LB_RESETCONTENT:
        SendMessage(GetHandle(), LB_SETHORIZONTALEXTENT, 0, 0);
        break;
      default:
        break;
    }
  }
};
PLAT_IMPLEMENT_CLASS(TWideList, TListBox, &NewComponent<TWideList>)

TEST_F(Lists, WndProcSeesTheListMessagesOfItemChanges) {
  // In an 80 px wide list, the long path is wider than the list, so the extent grows to its width
  // and a horizontal bar is expected.
  auto* List = Add<TWideList>("Images", 8, 8);
  List->SetWidth(80);
  List->GetItems()->Add("a");
  List->GetItems()->Add("c:\\images\\a rather long file name.gif");
  const Integer Long = List->Width("c:\\images\\a rather long file name.gif");
  EXPECT_EQ(List->Extent(), Long);
  EXPECT_TRUE(GetWindowLong(List->GetHandle(), GWL_STYLE) & WS_HSCROLL);
  // After the long item is deleted, the extent falls back to the width of "a".
  List->GetItems()->Delete(1);
  EXPECT_EQ(List->Extent(), List->Width("a"));
  // Re-made, the window gets its items through the same messages.
  List->SetSorted(true);
  // Sorting re-makes the window, which gets its items back through LB_ADDSTRING, so the extent is
  // worked out again and stays the width of "a".
  EXPECT_EQ(List->Extent(), List->Width("a"));
  List->GetItems()->Clear();
  EXPECT_EQ(List->Extent(), 0);
}

// With lbOwnerDrawVariable, OnMeasureItem receives ItemHeight (20) and sets 10 + 5 * Index. The
// rows are therefore 10, 15 and 20 high, and item 2 starts at 10 + 15 = 25.
TEST_F(Lists, OwnerDrawnListsMeasureAndDrawThroughTheirEvents) {
  auto* List = Add<TListBox>("Commands", 8, 8);
  List->HandleNeeded();
  List->SetStyle(lbOwnerDrawVariable);
  List->SetItemHeight(20);
  std::vector<Integer> Measured;
  List->OnMeasureItem = [&](TWinControl* Control, Integer Index, Integer& Height) {
    EXPECT_EQ(Control, List);
    EXPECT_EQ(Height, 20);
    Measured.push_back(Index);
    Height = 10 + 5 * Index;
  };
  struct TDrawn {
    Integer Index;
    TRect Rect;
    TOwnerDrawState State;
    TColor Brush;
  };
  std::vector<TDrawn> Drawn;
  List->OnDrawItem = [&](TWinControl*, Integer Index, TRect Rect, TOwnerDrawState State) {
    // The brush colour is read inside the event, so the check covers how the canvas is prepared
    // before each item is drawn: clHighlight for the selected item, the list colour otherwise.
    Drawn.push_back({Index, Rect, State, List->GetCanvas()->GetBrush()->GetColor()});
  };
  for (const char* S : {"Open", "Save", "Close"}) List->GetItems()->Add(S);
  EXPECT_EQ(Measured, (std::vector<Integer>{0, 1, 2}));
  EXPECT_EQ(List->ItemRect(1).Height(), 15);
  EXPECT_EQ(List->ItemRect(2).Height(), 20);
  Show();
  List->SetFocus();
  List->SetItemIndex(1);
  // Clears the calls made while the list was shown, so only this repaint's three calls are
  // checked.
  Drawn.clear();
  List->Repaint();
  ASSERT_EQ(Drawn.size(), 3u);
  EXPECT_TRUE(Drawn[1].State.Contains(odSelected));
  EXPECT_EQ(Drawn[1].Brush, clHighlight);
  EXPECT_FALSE(Drawn[0].State.Contains(odSelected));
  EXPECT_EQ(Drawn[0].Brush, List->GetColor());
  EXPECT_EQ(Drawn[2].Rect.Top, 25);

  // Without OnDrawItem the item's text is drawn on its row.
  List->OnDrawItem = nullptr;
  List->Repaint();
  HDC DC = GetDC(List->GetHandle());
  const TRect Row = List->ItemRect(2);
  int Ink = 0;
  // Counts pixels in the first 40 px of row 2 that differ from the list's background. More than 10
  // means the default drawing put text there.
  for (Integer x = Row.Left; x < Row.Left + 40; ++x)
    for (Integer y = Row.Top; y < Row.Bottom; ++y)
      if (GetPixel(DC, x, y) != COLORREF(ColorToRGB(List->GetColor()))) ++Ink;
  ReleaseDC(List->GetHandle(), DC);
  EXPECT_GT(Ink, 10);
}

// Shows that setting the index from code fires nothing while keys and clicks fire OnClick, then
// OnChange, along with the drop and close events.
TEST_F(Lists, ComboChangeFiresForTheUserOnly) {
  auto* Combo = Add<TComboBox>("Disposal", 8, 8);
  auto* Other = Add<TListBox>("Other", 8, 100);
  for (const char* S : {"None", "Don't Remove", "Background", "Previous"})
    Combo->GetItems()->Add(S);
  std::vector<std::string> Events;
  Combo->OnChange = [&](TObject*) { Events.push_back("change:" + Combo->GetText()); };
  Combo->OnClick = [&](TObject*) { Events.push_back("click"); };
  Combo->OnDropDown = [&](TObject*) { Events.push_back("drop"); };
  Combo->OnCloseUp = [&](TObject*) { Events.push_back("close"); };
  // Before there is a window, setting the index already sets the text.
  Combo->SetItemIndex(0);
  EXPECT_EQ(Combo->GetText(), "None");
  Show();
  Combo->SetItemIndex(2);
  EXPECT_EQ(Combo->GetText(), "Background");
  EXPECT_TRUE(Events.empty());

  Combo->SetFocus();
  EXPECT_TRUE(Combo->Focused());
  EXPECT_EQ(GetFocus(), Combo->GetEditHandle());
  EXPECT_EQ(FForm->GetActiveControl(), Combo);
  // Down moves from "Background" (2) to "Previous" (3), firing "click" before "change".
  TUITest::PressKey(VK_DOWN);
  EXPECT_EQ(Events, (std::vector<std::string>{"click", "change:Previous"}));
  Events.clear();

  // F4 drops the list, DropDownCount rows high, and a click in it chooses.
  Combo->SetDropDownCount(2);
  TUITest::PressKey(VK_F4);
  ASSERT_TRUE(Combo->GetDroppedDown());
  EXPECT_EQ(Events, std::vector<std::string>{"drop"});
  Events.clear();
  RECT Dropped;
  SendMessage(Combo->GetHandle(), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&Dropped));
  // The dropped rectangle is the combo's height, plus two item rows for DropDownCount 2, plus 2.
  EXPECT_EQ(Dropped.Height(), Combo->GetHeight() + 2 * Combo->GetItemHeight() + 2);
  // The dropped list holds the mouse capture, so GetCapture returns it.
  HWND Popup = GetCapture();
  ASSERT_NE(Popup, nullptr);
  RECT R;
  GetWindowRect(Popup, &R);
  // Scrolls to the top so that the first visible row is item 0.
  SendMessage(Popup, LB_SETTOPINDEX, 0, 0);
  const int RowHeight = int(SendMessage(Popup, LB_GETITEMHEIGHT, 0, 0));
  // Clicks half a row below the popup's top plus 2, which lands on item 0. This gives "click",
  // "change:None", then "close".
  headless::InjectMouseMove(R.Left + 10, R.Top + 2 + RowHeight / 2);
  headless::InjectClick(R.Left + 10, R.Top + 2 + RowHeight / 2);
  TUITest::RunUntilIdle();
  EXPECT_FALSE(Combo->GetDroppedDown());
  EXPECT_EQ(Combo->GetItemIndex(), 0);
  EXPECT_EQ(Events, (std::vector<std::string>{"click", "change:None", "close"}));
  Events.clear();

  // Typing in the edit part changes the text, once per character.
  Combo->SelectAll();
  TUITest::TypeText("Ba");
  EXPECT_EQ(Combo->GetText(), "Ba");
  // Each typed character fires its own change, and the caret ends after "Ba".
  EXPECT_EQ(Events, (std::vector<std::string>{"change:B", "change:Ba"}));
  EXPECT_EQ(Combo->GetSelStart(), 2);
  Combo->SetSelStart(0);
  Combo->SetSelLength(1);
  EXPECT_EQ(Combo->GetSelLength(), 1);
  Events.clear();
  // Losing the focus fires none of the recorded events.
  Other->SetFocus();
  EXPECT_FALSE(Combo->Focused());
  EXPECT_TRUE(Events.empty());
}

// A combo box in the widget set's manner: it sees its edit part's messages
// first and may swallow them.
class TFilterCombo : public TComboBox {
  PLAT_DECLARE_CLASS(TFilterCombo, TComboBox)
  using TComboBox::TComboBox;
  std::vector<UINT> Seen;

 protected:
  // Called for the messages of the combo's child windows. Characters bound for the edit part are
  // recorded, and 'x' returns before the base handling, so it never reaches the edit.
  void ComboWndProc(TMessage& Message, HWND ComboWnd, WNDPROC ComboProc) override {
    if (ComboWnd == GetEditHandle() && Message.Msg == WM_CHAR) {
      Seen.push_back(UINT(Message.WParam));
      if (Message.WParam == 'x') return;
    }
    inherited::ComboWndProc(Message, ComboWnd, ComboProc);
  }
};
PLAT_IMPLEMENT_CLASS(TFilterCombo, TComboBox, &NewComponent<TFilterCombo>)

TEST_F(Lists, TheEditPartIsARealChildItsOwnerSeesFirst) {
  // Typing "axbcd" into an edit part limited to 3 characters gives "abc": 'x' is swallowed and 'd'
  // is over the limit. All five characters are still recorded, because the recording comes before
  // both.
  auto* Combo = Add<TFilterCombo>("Count", 8, 8);
  Combo->SetText("");
  Combo->SetMaxLength(3);
  std::vector<Word> Keys;
  Combo->OnKeyDown = [&](TObject*, Word& Key, TShiftState) {
    Keys.push_back(Key);
    if (Key == VK_F4) Key = 0;  // a handler can keep a key from the combo
  };
  Show();
  Combo->SetFocus();
  HWND Edit = Combo->GetEditHandle();
  ASSERT_NE(Edit, nullptr);
  EXPECT_EQ(GetParent(Edit), Combo->GetHandle());
  EXPECT_EQ(GetDlgCtrlID(Edit), kComboEditId);
  // Also checks that the edit part is a child of the combo window carrying the kComboEditId id.
  TUITest::TypeText("axbcd");
  EXPECT_EQ(Combo->GetText(), "abc");
  EXPECT_EQ(Combo->Seen, (std::vector<UINT>{'a', 'x', 'b', 'c', 'd'}));
  // The handler zeroed F4, so the list does not drop. Alt+Down still drops it, and Escape closes
  // it.
  TUITest::PressKey(VK_F4);
  EXPECT_FALSE(Combo->GetDroppedDown());
  EXPECT_EQ(Keys.back(), VK_F4);
  TUITest::PressKey(VK_DOWN, TShiftState{ssAlt});
  EXPECT_TRUE(Combo->GetDroppedDown());
  TUITest::PressKey(VK_ESCAPE);
  EXPECT_FALSE(Combo->GetDroppedDown());

  // The parts come back with a new window.
  Combo->SetCharCase(ecUpperCase);
  // The case change re-makes the combo. The new edit part shows "ABC" and still sends its
  // characters through ComboWndProc.
  EXPECT_NE(Combo->GetEditHandle(), nullptr);
  EXPECT_EQ(Combo->GetText(), "ABC");
  Combo->Seen.clear();
  Combo->SetFocus();
  TUITest::TypeText("x");
  EXPECT_EQ(Combo->Seen, std::vector<UINT>{'x'});
}

// For each of the four styles, the items, objects, index and text stay. The edit part exists only
// for csSimple and csDropDown, and the separate list only for csSimple.
TEST_F(Lists, ComboItemsSurviveStylesAndStream) {
  auto* Combo = Add<TComboBox>("Colors", 8, 8);
  for (const char* S : {"256", "128", "64", "32"}) Combo->GetItems()->AddObject(S, Tag(7));
  Combo->SetItemIndex(2);
  Show();
  for (TComboBoxStyle Style : {csDropDownList, csSimple, csOwnerDrawFixed, csDropDown}) {
    Combo->SetStyle(Style);
    ASSERT_EQ(Combo->GetItems()->GetCount(), 4) << int(Style);
    EXPECT_EQ(Combo->GetItemIndex(), 2) << int(Style);
    EXPECT_EQ(Combo->GetText(), "64") << int(Style);
    EXPECT_EQ(Combo->GetItems()->GetObject(3), Tag(7)) << int(Style);
    EXPECT_EQ(Combo->GetEditHandle() != nullptr, Style == csSimple || Style == csDropDown);
    EXPECT_EQ(Combo->GetListHandle() != nullptr, Style == csSimple);
  }
  // Sorted as strings, the items become "128", "256", "32", "64". "64" moves from index 2 to 3,
  // and the text stays "64".
  Combo->SetSorted(true);
  EXPECT_EQ(Combo->GetItems()->Get(0), "128");
  EXPECT_EQ(Combo->GetItemIndex(), 3);  // the chosen item, moved by the sort
  EXPECT_EQ(Combo->GetText(), "64");
  Combo->SetStyle(csDropDownList);
  Combo->SetDropDownCount(4);
  auto* List = Add<TListBox>("Files", 8, 60);
  List->GetItems()->Add("b.gif");
  List->SetStyle(lbOwnerDrawFixed);
  List->SetItemHeight(22);

  TMemoryStream Stream;
  WriteComponentToStream(&Stream, FForm);
  const std::string Text(static_cast<const char*>(Stream.GetMemory()),
                         static_cast<size_t>(Stream.GetSize()));
  EXPECT_NE(Text.find("Items.Strings = (\n      '128'"), std::string::npos) << Text;
  // The first "Caption" in the text is the form's own, so neither control writes one.
  EXPECT_EQ(Text.find("Caption"), Text.find("Caption = 'ListForm'")) << Text;
  auto* Copy = new TForm(nullptr);
  Stream.SetPosition(0);
  ReadComponentFromStream(&Stream, Copy);
  auto* Combo2 = dynamic_cast<TComboBox*>(Copy->FindComponent("Colors"));
  auto* List2 = dynamic_cast<TListBox*>(Copy->FindComponent("Files"));
  ASSERT_NE(Combo2, nullptr);
  ASSERT_NE(List2, nullptr);
  EXPECT_EQ(Combo2->GetStyle(), csDropDownList);
  EXPECT_TRUE(Combo2->GetSorted());
  EXPECT_EQ(Combo2->GetDropDownCount(), 4);
  EXPECT_EQ(Combo2->GetItems()->GetCount(), 4);
  EXPECT_EQ(Combo2->GetItemIndex(), Combo->GetItemIndex());
  EXPECT_EQ(Combo2->GetText(), "64");
  EXPECT_EQ(List2->GetStyle(), lbOwnerDrawFixed);
  EXPECT_EQ(List2->GetItemHeight(), 22);
  EXPECT_EQ(List2->GetItems()->Get(0), "b.gif");
  Copy->HandleNeeded();
  EXPECT_EQ(Combo2->GetText(), "64");
  // The streamed item height of 22 reaches the new list window.
  EXPECT_EQ(SendMessage(List2->GetHandle(), LB_GETITEMHEIGHT, 0, 0), 22);
  delete Copy;
}

// With csOwnerDrawVariable, OnMeasureItem sets heights of 18 + Index. Drawing the closed combo's
// field calls OnDrawItem with odComboBoxEdit for the chosen item.
TEST_F(Lists, OwnerDrawnComboDrawsItsFieldAndItems) {
  auto* Combo = Add<TComboBox>("Frames", 8, 8);
  Combo->HandleNeeded();
  Combo->SetStyle(csOwnerDrawVariable);
  Combo->SetItemHeight(18);
  std::vector<Integer> Measured;
  Combo->OnMeasureItem = [&](TWinControl*, Integer Index, Integer& Height) {
    Measured.push_back(Index);
    Height = 18 + Index;
  };
  std::vector<std::pair<Integer, bool>> Drawn;
  Combo->OnDrawItem = [&](TWinControl*, Integer Index, TRect, TOwnerDrawState State) {
    Drawn.push_back({Index, State.Contains(odComboBoxEdit)});
  };
  Combo->GetItems()->Add("first");
  Combo->GetItems()->Add("second");
  EXPECT_EQ(Measured, (std::vector<Integer>{0, 1}));
  Combo->SetItemIndex(1);
  Show();
  Combo->Repaint();
  ASSERT_FALSE(Drawn.empty());
  // The field is drawn last, with item 1, the index set before showing.
  EXPECT_EQ(Drawn.back(), (std::pair<Integer, bool>{1, true}));  // the field shows the choice
}

}  // namespace
