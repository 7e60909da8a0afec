// The combo box: selection from code against the user's choices, finding
// strings, the dropped list as a top-most non-activating pop-up under the
// capture, its keys, the edit part, and the look of an open list.
#include "platform/controls/combobox.h"

#include "platform/controls/edit.h"
#include "platform/controls/listbox.h"
#include "platform/controls/tests/controls_test_support.h"
#include "testing/golden.h"

namespace plat::testing {
namespace {

class ComboBoxes : public ControlsTest {
 protected:
  // Creates a combo box with child id 5 under the parent and adds the items in the order given,
  // which is kept unless CBS_SORT is set. The 120-pixel height is for the field and its dropped
  // list together; the window itself stays under 40 pixels tall, as the drop-down test checks. The
  // log is cleared before returning, so no notes from creating the box or adding items reach a
  // test's expectations.
  HWND MakeCombo(DWORD style, std::vector<const char*> items = {"apple", "Banana", "apricot",
                                                                "blueberry", "cherry"}) {
    HWND c = CreateWindowEx(0, WC_COMBOBOX, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | style, 20, 20,
                            140, 120, FParent, reinterpret_cast<HMENU>(intptr_t(5)), nullptr,
                            nullptr);
    for (const char* s : items) SendMessage(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    ParentLog().Notes.clear();
    return c;
  }
  // Scans every top-level window for one of the combo-list class owned by the combo box's root
  // window. A CBS_SIMPLE box has no such pop-up, so its child list is found by kComboListId; if
  // neither exists the result is null.
  static HWND FindList(HWND c) {
    // The dropped list is a pop-up of the combo box's top-level window.
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
      if (GetClassName(w) == WC_COMBOLBOX && GetWindow(w, GW_OWNER) == GetAncestor(c, GA_ROOT))
        return w;
    return GetDlgItem(c, kComboListId);
  }
  // Keeps only WM_COMMAND notes from id 5, in the order they were logged, so tests can compare
  // whole sequences such as SELCHANGE, SELENDOK, CLOSEUP.
  static std::vector<int> Codes() {
    std::vector<int> out;
    for (auto& n : ParentLog().Notes)
      if (n.Msg == WM_COMMAND && n.Id == 5) out.push_back(n.Code);
    return out;
  }
};

TEST_F(ComboBoxes, SetCurSelIsSilentUserChoicesNotify) {
  HWND c = MakeCombo(CBS_DROPDOWNLIST);
  EXPECT_EQ(SendMessage(c, CB_SETCURSEL, 2, 0), 2);
  // An index past the end fails and also clears the selection: after index 2 was chosen,
  // CB_GETCURSEL reports -1.
  EXPECT_EQ(SendMessage(c, CB_SETCURSEL, 9, 0), CB_ERR);
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), -1);
  SendMessage(c, CB_SETCURSEL, 1, 0);
  EXPECT_EQ(GetWindowText(c), "Banana");
  // Nothing chosen from code was logged: CB_SETCURSEL never notifies the parent.
  EXPECT_TRUE(Codes().empty());
  SetFocus(c);
  // Clears the CBN_SETFOCUS that SetFocus just logged, so only the key's notification is counted.
  ParentLog().Notes.clear();
  headless::InjectKeyPress(VK_DOWN);
  Pump();
  // Down steps from 1 ("Banana") to 2 ("apricot") and notifies once.
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Codes(), std::vector<int>{CBN_SELCHANGE});
  // A letter chooses the next item starting with it; the wheel over it steps.
  ParentLog().Notes.clear();
  // From "apricot" (2) the letter c skips to "cherry" (4), which logs one CBN_SELCHANGE. The wheel
  // notch that follows is sent with the pointer over the field, and because cherry is the last
  // item it changes nothing.
  headless::InjectText("c");
  RECT box;
  GetWindowRect(c, &box);
  headless::InjectMouseMove(box.Left + 5, box.Top + 5);
  headless::InjectWheel(-WHEEL_DELTA);
  Pump();
  EXPECT_EQ(GetWindowText(c), "cherry");
  EXPECT_EQ(Codes(), std::vector<int>{CBN_SELCHANGE});  // the wheel at the end changes nothing
}

TEST_F(ComboBoxes, FindString) {
  HWND c = MakeCombo(CBS_DROPDOWN);
  // Items sorted as given: apple, Banana, apricot, blueberry, cherry.
  struct Case {
    UINT Msg;
    intptr_t Start;
    const char* Text;
    LRESULT Want;
  };
  // A search begins after the start index and wraps, and it ignores case. {0,"a"} looks first at 1
  // and finds "apricot" at 2. {2,"A"} checks 3 and 4, then wraps to 0. {3,"B"} wraps past 4 and 0
  // to "Banana" at 1. A start of -1 searches from the top, and an out-of-range start of 42 still
  // finds "cherry".
  const Case cases[] = {
      {CB_FINDSTRING, -1, "a", 0},     {CB_FINDSTRING, 0, "a", 2},  // from the item after the start
      {CB_FINDSTRING, 2, "A", 0},                                  // wrapping round
      {CB_FINDSTRING, 1, "b", 3},      {CB_FINDSTRING, 3, "B", 1},
      {CB_FINDSTRING, -1, "BLUE", 3},  {CB_FINDSTRING, -1, "x", CB_ERR},
      {CB_FINDSTRING, 42, "ch", 4},    {CB_FINDSTRINGEXACT, -1, "banana", 1},
      {CB_FINDSTRINGEXACT, -1, "ban", CB_ERR},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Text);
    EXPECT_EQ(SendMessage(c, k.Msg, WPARAM(k.Start), reinterpret_cast<LPARAM>(k.Text)), k.Want);
  }
  // With CBS_SORT, "Banana" sorts to index 2, after "apple" and "apricot". Sorting by byte value
  // would have put it first.
  HWND sorted = MakeCombo(CBS_DROPDOWNLIST | CBS_SORT);
  // 16 bytes hold the longest item, "blueberry", with its terminator. The same buffer is reused
  // for both reads.
  std::string first(16, '\0');
  SendMessage(sorted, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first.data()));
  EXPECT_STREQ(first.c_str(), "apple");
  SendMessage(sorted, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(first.data()));
  EXPECT_STREQ(first.c_str(), "Banana");
}

TEST_F(ComboBoxes, DropDownIsATopMostPopupUnderCapture) {
  HWND c = MakeCombo(CBS_DROPDOWNLIST);
  RECT wr;
  GetWindowRect(c, &wr);
  EXPECT_LT(wr.Height(), 40);  // the field only; the rest is the list's height
  SetFocus(c);
  EXPECT_EQ(Codes(), std::vector<int>{CBN_SETFOCUS});
  ParentLog().Notes.clear();
  // Saved so the test can show that dropping the list leaves activation where it was.
  HWND active = GetActiveWindow();
  headless::InjectKeyPress(VK_F4);
  Pump();
  ASSERT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  HWND list = FindList(c);
  ASSERT_TRUE(list);
  EXPECT_TRUE(IsWindowVisible(list));
  EXPECT_TRUE(GetWindowLongPtr(list, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(GetWindowLongPtr(list, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
  EXPECT_FALSE(GetWindowLongPtr(list, GWL_STYLE) & WS_CHILD);
  // The list holds the capture, so a click anywhere, even outside the combo box, is sent to the
  // list first.
  EXPECT_EQ(GetCapture(), list);
  EXPECT_EQ(GetActiveWindow(), active);
  RECT lr;
  GetWindowRect(list, &lr);
  // The pop-up is placed directly below the field, with the same left edge.
  EXPECT_EQ(lr.Top, wr.Bottom);
  EXPECT_EQ(lr.Left, wr.Left);
  EXPECT_EQ(Codes(), std::vector<int>{CBN_DROPDOWN});

  // An outside click closes it and chooses nothing.
  ParentLog().Notes.clear();
  // This point is 300 pixels right of the field's left edge, past the 140-pixel width of both the
  // field and the list.
  headless::InjectClick(wr.Left + 300, wr.Top + 150);
  Pump();
  EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  EXPECT_FALSE(IsWindowVisible(list));
  EXPECT_EQ(GetCapture(), nullptr);
  // Cancelling is reported before closing, and the selection stays -1.
  EXPECT_EQ(Codes(), (std::vector<int>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), -1);

  // Alt+Down opens it; a click on an item chooses it.
  AdvanceTestClock(1000);
  ParentLog().Notes.clear();
  headless::InjectKey(VK_MENU, true);
  headless::InjectKeyPress(VK_DOWN);
  headless::InjectKey(VK_MENU, false);
  Pump();
  ASSERT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  RECT item;
  // The item rectangle is in the list's client coordinates; ScreenOf turns it into screen
  // coordinates for the injected pointer.
  SendMessage(list, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&item));
  POINT p = ScreenOf(list, 10, item.Top + 2);
  headless::InjectMouseMove(p.X, p.Y);
  Pump();
  // Hovering only highlights the row in the list.
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), -1);  // hovering is not choosing
  headless::InjectButton(0, true);
  headless::InjectButton(0, false);
  Pump();
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(GetWindowText(c), "blueberry");
  EXPECT_EQ(Codes(), (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));

  // Keys while dropped: arrows choose, Enter closes, Esc cancels.
  ParentLog().Notes.clear();
  // Opening from code still logs CBN_DROPDOWN, as the expected codes show.
  SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
  // Up moves from "blueberry" (3) to 2, and Enter confirms the choice and closes the list.
  headless::InjectKeyPress(VK_UP);
  headless::InjectKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Codes(),
            (std::vector<int>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
  ParentLog().Notes.clear();
  headless::InjectKeyPress(VK_F4);
  // Esc after F4 cancels without a CBN_SELCHANGE.
  headless::InjectKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(Codes(), (std::vector<int>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

TEST_F(ComboBoxes, EditPartIsARealSubclassableChild) {
  HWND c = MakeCombo(CBS_DROPDOWN);
  HWND edit = GetDlgItem(c, kComboEditId);
  ASSERT_TRUE(edit);
  EXPECT_EQ(GetClassName(edit), WC_EDIT);
  EXPECT_EQ(GetParent(edit), c);
  // Static because the unary + turns a capture-less lambda into a plain WNDPROC, and that lambda
  // can reach only non-captured state to chain to the edit's own procedure.
  static WNDPROC previous;
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
      edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) {
        // Swallows '!' before the edit sees it. The combo text then stays "ch", and only two
        // changes are reported.
        if (m == WM_CHAR && w == '!') return LRESULT(0);
        return CallWindowProc(previous, h, m, w, l);
      })));
  SetFocus(c);
  // Focusing the combo box moves focus on to its edit child.
  EXPECT_EQ(GetFocus(), edit);
  ParentLog().Notes.clear();
  headless::InjectText("ch!");
  Pump();
  EXPECT_EQ(GetWindowText(c), "ch");
  // One CBN_EDITCHANGE for each character that reached the edit: c and h, but not the swallowed
  // '!'.
  EXPECT_EQ(ParentLog().Count(CBN_EDITCHANGE, 5), 2u);
  EXPECT_EQ(ParentLog().Count(CBN_SELCHANGE, 5), 0u);
  // Setting the selection from code changes the text silently.
  ParentLog().Notes.clear();
  SendMessage(c, CB_SETCURSEL, 4, 0);
  EXPECT_EQ(GetWindowText(edit), "cherry");
  EXPECT_TRUE(Codes().empty());
  // The edit hands F4 and the arrows to the combo box.
  headless::InjectKeyPress(VK_UP);
  Pump();
  EXPECT_EQ(GetWindowText(edit), "blueberry");
  EXPECT_EQ(ParentLog().Count(CBN_SELCHANGE, 5), 1u);
  headless::InjectKeyPress(VK_F4);
  Pump();
  EXPECT_TRUE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  headless::InjectKeyPress(VK_F4);
  Pump();
  EXPECT_FALSE(SendMessage(c, CB_GETDROPPEDSTATE, 0, 0));
  // The combo box passes the limit on to its edit part.
  EXPECT_EQ(SendMessage(c, CB_LIMITTEXT, 3, 0), TRUE);
  EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 3);
}

TEST_F(ComboBoxes, SimpleListIsAChild) {
  HWND c = MakeCombo(CBS_SIMPLE);
  HWND list = GetDlgItem(c, kComboListId);
  ASSERT_TRUE(list);
  EXPECT_TRUE(GetWindowLongPtr(list, GWL_STYLE) & WS_CHILD);
  RECT item;
  SendMessage(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  // ClickAt pumps, so by the next line the child list has already told the combo box.
  ClickAt(list, 10, item.Top + 2);
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(GetWindowText(c), "Banana");
  EXPECT_EQ(ParentLog().Count(CBN_SELCHANGE, 5), 1u);
}

TEST_F(ComboBoxes, OwnerDrawGoesToTheComboBoxesParent) {
  std::vector<MEASUREITEMSTRUCT> measured;
  std::vector<DRAWITEMSTRUCT> drawn;
  std::vector<DELETEITEMSTRUCT> deleted;
  // Answers only the three owner-draw messages and copies each struct for later checks. Any other
  // message returns unhandled and goes to DefWindowProc.
  ParentLog().Handler = [&](HWND, UINT m, WPARAM, LPARAM lp, bool& handled) -> LRESULT {
    switch (m) {
      case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        // itemID -1 asks for the field's height (20); items get 14.
        mis->itemHeight = mis->itemID == UINT(-1) ? 20 : 14;
        measured.push_back(*mis);
        break;
      }
      case WM_DRAWITEM:
        drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lp));
        break;
      case WM_DELETEITEM:
        deleted.push_back(*reinterpret_cast<DELETEITEMSTRUCT*>(lp));
        break;
      default:
        return 0;
    }
    handled = true;
    return TRUE;
  };
  // Starts with no items; each LPARAM added becomes the item's data, as CB_GETITEMDATA shows.
  HWND c = MakeCombo(CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, {});
  for (LPARAM data : {11, 22, 33}) SendMessage(c, CB_ADDSTRING, 0, data);
  // The handler was set before the box was made, so its creation is measured too. With a fixed
  // height, three items cause only two calls: one for the field and one for item 0.
  ASSERT_EQ(measured.size(), 2u);  // the field, then the list's items
  EXPECT_EQ(measured[0].itemID, UINT(-1));
  EXPECT_EQ(measured[1].itemID, 0u);
  for (const MEASUREITEMSTRUCT& m : measured) {
    EXPECT_EQ(m.CtlType, UINT(ODT_COMBOBOX));
    EXPECT_EQ(m.CtlID, 5u);
  }
  EXPECT_EQ(SendMessage(c, CB_GETITEMHEIGHT, WPARAM(-1), 0), 20);
  EXPECT_EQ(SendMessage(c, CB_GETITEMHEIGHT, 0, 0), 14);
  EXPECT_EQ(SendMessage(c, CB_GETITEMDATA, 1, 0), 22);
  SendMessage(c, CB_SETCURSEL, 1, 0);
  SetFocus(c);
  drawn.clear();
  UpdateWindow(c);
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back().hwndItem, c);
  EXPECT_EQ(drawn.back().itemID, 1u);
  EXPECT_EQ(drawn.back().itemData, 22u);
  // The field is drawn as the chosen item, with its data 22, flagged as the combo's own field and
  // as focused.
  EXPECT_TRUE(drawn.back().itemState & ODS_COMBOBOXEDIT);
  EXPECT_TRUE(drawn.back().itemState & ODS_FOCUS);
  // The dropped list's items are drawn for the combo box too.
  drawn.clear();
  // Drops the list, paints it and closes it again. That paints all three items, and each is
  // reported as coming from the combo box, not the list.
  SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
  UpdateWindow(FindList(c));
  SendMessage(c, CB_SHOWDROPDOWN, FALSE, 0);
  ASSERT_EQ(drawn.size(), 3u);
  for (const DRAWITEMSTRUCT& d : drawn) {
    EXPECT_EQ(d.CtlType, UINT(ODT_COMBOBOX));
    EXPECT_EQ(d.hwndItem, c);
    EXPECT_FALSE(d.itemState & ODS_COMBOBOXEDIT);
  }
  // Deleting item 0 reports its data (11). The chosen item 1 then moves up to index 0.
  SendMessage(c, CB_DELETESTRING, 0, 0);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].itemData, 11u);
  EXPECT_EQ(deleted[0].hwndItem, c);
  EXPECT_EQ(SendMessage(c, CB_GETCURSEL, 0, 0), 0);  // the chosen item moved up
}

TEST_F(ComboBoxes, LookOfAnOpenDropDown) {
  // The parent is shrunk to fit the two fields, so a second image captures the list on its own,
  // since it is a separate top-level window.
  MoveWindow(FParent, 100, 100, 200, 70, TRUE);
  HWND c = MakeCombo(CBS_DROPDOWNLIST);
  HWND d = CreateWindowEx(0, WC_COMBOBOX, "typed", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 20, 44, 140,
                          100, FParent, nullptr, nullptr, nullptr);
  (void)d;
  SendMessage(c, CB_SETCURSEL, 1, 0);
  SetFocus(c);
  SendMessage(c, CB_SHOWDROPDOWN, TRUE, 0);
  // Highlights row 3 in the list without changing the combo's chosen item (1), the same way
  // hovering does.
  SendMessage(FindList(c), LB_SETCURSEL, 3, 0);  // as the pointer would highlight it
  UpdateWindow(FParent);
  Pump();
  EXPECT_TRUE(ztest::MatchesGolden(FParent, "golden/combo_fields.png"));
  EXPECT_TRUE(ztest::MatchesGolden(FindList(c), "golden/combo_open_list.png"));
  // Closes the list, which releases its capture before teardown.
  SendMessage(c, CB_SHOWDROPDOWN, FALSE, 0);
}

}  // namespace
}  // namespace plat::testing
