// The list box: its messages, horizontal extent, owner drawing, the user's
// choices by mouse and keys, and a subclass acting after the default.
#include "platform/controls/listbox.h"

#include <cstring>

#include "platform/controls/tests/controls_test_support.h"
#include "platform/user/nonclient.h"
#include "testing/golden.h"

namespace plat::testing {
namespace {

class ListBoxes : public ControlsTest {
 protected:
  // The child id 3 is the one ParentLog().Count checks for the list's notifications. The log is
  // cleared so that notes from creation are not counted.
  HWND MakeList(DWORD style, TRect r = Bounds(10, 10, 120, 90)) {
    HWND l = CreateWindowEx(WS_EX_CLIENTEDGE, WC_LISTBOX, "", WS_CHILD | WS_VISIBLE | style, r.Left,
                            r.Top, r.Width(), r.Height(), FParent,
                            reinterpret_cast<HMENU>(intptr_t(3)), nullptr, nullptr);
    ParentLog().Notes.clear();
    return l;
  }
  // LB_GETTEXTLEN gives LB_ERR for a missing index. The string gets one more byte for the
  // terminating zero that LB_GETTEXT writes, and is then cut back to the length.
  static std::string Text(HWND l, int i) {
    LRESULT n = SendMessage(l, LB_GETTEXTLEN, WPARAM(i), 0);
    if (n < 0) return "<err>";
    std::string s(size_t(n) + 1, '\0');
    SendMessage(l, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(size_t(n));
    return s;
  }
};

TEST_F(ListBoxes, MessagesTable) {
  HWND l = MakeList(LBS_NOTIFY | LBS_SORT | WS_VSCROLL);
  struct Step {
    UINT Msg;
    WPARAM W;
    const char* Text;  // lParam, when given
    LRESULT Want;
  };
  // LBS_SORT orders added strings without regard to case, giving Apple, banana, pear, then the
  // escaped text at 3. LB_INSERTSTRING ignores the sort, so cherry goes to 1. LB_SETCURSEL 7 fails
  // and leaves no selection. LB_DELETESTRING returns the remaining count, 4, and moves selection
  // and item data up with their items.
  const Step steps[] = {
      {LB_ADDSTRING, 0, "pear", 0},
      {LB_ADDSTRING, 0, "Apple", 0},  // sorted without regard to case
      {LB_ADDSTRING, 0, "banana", 1},
      {LB_ADDSTRING, 0, "\xC3\xA9" "clair", 3},
      {LB_INSERTSTRING, 1, "cherry", 1},  // inserting keeps the place asked for
      {LB_INSERTSTRING, 9, "nowhere", LB_ERR},
      {LB_GETCOUNT, 0, nullptr, 5},
      {LB_GETCURSEL, 0, nullptr, LB_ERR},
      {LB_SETCURSEL, 2, nullptr, 2},
      {LB_GETCURSEL, 0, nullptr, 2},
      {LB_SETCURSEL, 7, nullptr, LB_ERR},
      {LB_GETCURSEL, 0, nullptr, -1},
      {LB_FINDSTRING, WPARAM(-1), "B", 2},
      {LB_FINDSTRING, 2, "", 3},              // from the item after the start
      {LB_FINDSTRING, 3, "ch", 1},            // wrapping round
      {LB_FINDSTRING, WPARAM(-1), "x", LB_ERR},
      {LB_FINDSTRINGEXACT, WPARAM(-1), "PEAR", 3},
      {LB_FINDSTRINGEXACT, WPARAM(-1), "pea", LB_ERR},
      {LB_SELECTSTRING, WPARAM(-1), "pe", 3},
      {LB_GETCURSEL, 0, nullptr, 3},
      {LB_SETITEMDATA, 3, nullptr, LB_OKAY},
      {LB_DELETESTRING, 0, nullptr, 4},
      {LB_GETCURSEL, 0, nullptr, 2},  // the selection moved up with its item
      {LB_DELETESTRING, 9, nullptr, LB_ERR},
      {LB_GETTEXTLEN, 9, nullptr, LB_ERR},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Msg);
    // Each step passes its text as lParam, or 77 as the item data for LB_SETITEMDATA, or otherwise
    // 0.
    LPARAM lp = s.Text ? reinterpret_cast<LPARAM>(s.Text) : (s.Msg == LB_SETITEMDATA ? 77 : 0);
    EXPECT_EQ(SendMessage(l, s.Msg, s.W, lp), s.Want);
  }
  EXPECT_EQ(Text(l, 0), "cherry");
  EXPECT_EQ(Text(l, 2), "pear");
  EXPECT_EQ(Text(l, 3), "\xC3\xA9" "clair");
  EXPECT_EQ(SendMessage(l, LB_GETITEMDATA, 2, 0), 77);
  EXPECT_TRUE(ParentLog().Notes.empty());  // nothing set from code notifies

  // Geometry: item rectangles, hit testing and the top index.
  for (int i = 0; i < 20; ++i) SendMessage(l, LB_ADDSTRING, 0, LPARAM("zz"));
  RECT r;
  ASSERT_EQ(SendMessage(l, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r)), 1);
  int h = int(SendMessage(l, LB_GETITEMHEIGHT, 0, 0));
  // Items have a fixed height h and the top index is still 0, so item 2 spans 2h to 3h.
  EXPECT_EQ(r.Top, 2 * h);
  EXPECT_EQ(r.Height(), h);
  EXPECT_EQ(SendMessage(l, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 2 * h + 1)), 2);
  EXPECT_EQ(SendMessage(l, LB_SETTOPINDEX, 5, 0), LB_OKAY);
  EXPECT_EQ(SendMessage(l, LB_GETTOPINDEX, 0, 0), 5);
  // With item 5 at the top, y = 1 falls in item 5.
  EXPECT_EQ(SendMessage(l, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 1)), 5);
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(l, SB_VERT, &si));
  // Four items remain after the table plus 20 added give 24, so the range ends at 23 and the
  // position equals the top index, 5.
  EXPECT_EQ(si.nMax, 23);
  EXPECT_EQ(si.nPos, 5);
}

TEST_F(ListBoxes, HorizontalExtentScrolls) {
  HWND l = MakeList(WS_VSCROLL | WS_HSCROLL);
  SendMessage(l, LB_ADDSTRING, 0, LPARAM("a long line that goes far beyond the right edge"));
  SendMessage(l, LB_SETHORIZONTALEXTENT, 400, 0);
  EXPECT_EQ(SendMessage(l, LB_GETHORIZONTALEXTENT, 0, 0), 400);
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(l, SB_HORZ, &si));
  // The horizontal range runs from 0 to extent - 1, and a page is the client width.
  EXPECT_EQ(si.nMax, 399);
  RECT client;
  GetClientRect(l, &client);
  EXPECT_EQ(int(si.nPage), client.Right);
  SendMessage(l, WM_HSCROLL, SB_PAGERIGHT, 0);
  RECT r;
  SendMessage(l, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  // One page right shifts the item left by the client width, while its rectangle stays as wide as
  // the extent.
  EXPECT_EQ(r.Left, -client.Right);
  EXPECT_EQ(r.Right - r.Left, 400);
  SendMessage(l, WM_HSCROLL, SB_RIGHT, 0);
  SendMessage(l, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  // SB_RIGHT scrolls only until the extent's right end meets the client's right edge.
  EXPECT_EQ(r.Right, client.Right);  // no further than the extent
}

TEST_F(ListBoxes, OwnerDrawMeasuresAndDraws) {
  std::vector<MEASUREITEMSTRUCT> measured;
  std::vector<DRAWITEMSTRUCT> drawn;
  // The parent measures each item at its item data as height, or 16 when the data is 0, and paints
  // selected items dark blue and the others by their data.
  ParentLog().Handler = [&](HWND, UINT m, WPARAM, LPARAM lp, bool& handled) -> LRESULT {
    if (m == WM_MEASUREITEM) {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
      mis->itemHeight = mis->itemData ? UINT(mis->itemData) : 16;
      measured.push_back(*mis);
      handled = true;
      return TRUE;
    }
    if (m == WM_DRAWITEM) {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      drawn.push_back(*dis);
      RECT r = dis->rcItem;
      HBRUSH b = CreateSolidBrush((dis->itemState & ODS_SELECTED) ? RGB(0, 0, 160)
                                                                  : RGB(UINT(dis->itemData) * 8, 200, 0));
      FillRect(dis->hDC, &r, b);
      DeleteObject(b);
      if (dis->itemState & ODS_FOCUS) DrawFocusRect(dis->hDC, &r);
      handled = true;
      return TRUE;
    }
    return 0;
  };
  HWND fixed = MakeList(LBS_OWNERDRAWFIXED, Bounds(10, 10, 60, 80));
  // A fixed-height owner-draw list measures once, when it is created, for item 0.
  ASSERT_EQ(measured.size(), 1u);
  EXPECT_EQ(measured[0].itemID, 0u);
  EXPECT_EQ(measured[0].CtlType, UINT(ODT_LISTBOX));
  EXPECT_EQ(SendMessage(fixed, LB_GETITEMHEIGHT, 0, 0), 16);

  measured.clear();
  HWND var = MakeList(LBS_OWNERDRAWVARIABLE, Bounds(80, 10, 60, 80));
  // A variable-height list measures each added item: heights 10, 20, 30 and 15 put item 3 at 60 to
  // 75, and y = 35 falls in item 2, which spans 30 to 60.
  for (LPARAM height : {10, 20, 30, 15}) SendMessage(var, LB_ADDSTRING, 0, height);
  ASSERT_EQ(measured.size(), 4u);
  EXPECT_EQ(measured[2].itemID, 2u);
  EXPECT_EQ(measured[2].itemData, 30u);
  RECT r;
  SendMessage(var, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.Top, 60);
  EXPECT_EQ(r.Bottom, 75);
  EXPECT_EQ(SendMessage(var, LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 35)), 2);
  SendMessage(var, LB_SETCURSEL, 1, 0);
  SetFocus(var);
  drawn.clear();
  UpdateWindow(FParent);
  Pump();
  UpdateWindow(var);
  ASSERT_GE(drawn.size(), 4u);
  for (const DRAWITEMSTRUCT& d : drawn) {
    EXPECT_EQ(d.hwndItem, var);
    // Only item 1 is selected and, with the list focused, only it is drawn with the focus.
    EXPECT_EQ((d.itemState & ODS_SELECTED) != 0, d.itemID == 1);
    EXPECT_EQ((d.itemState & ODS_FOCUS) != 0, d.itemID == 1);
  }
  // Data 1 to 4 give the fixed list's items their colours and the golden image its content.
  for (int i = 0; i < 4; ++i) SendMessage(fixed, LB_ADDSTRING, 0, LPARAM(i + 1));
  SendMessage(fixed, LB_SETCURSEL, 2, 0);
  UpdateWindow(FParent);
  Pump();
  MoveWindow(FParent, 100, 100, 150, 100, TRUE);
  UpdateWindow(FParent);
  Pump();
  EXPECT_TRUE(ztest::MatchesGolden(FParent, "golden/listbox_ownerdraw.png"));
  // Deleting items with data tells the owner, once per item.
  size_t deletes = 0;
  ParentLog().Handler = [&](HWND, UINT m, WPARAM, LPARAM, bool&) -> LRESULT {
    deletes += m == WM_DELETEITEM;
    return 0;
  };
  SendMessage(var, LB_DELETESTRING, 0, 0);
  SendMessage(var, LB_RESETCONTENT, 0, 0);
  // One WM_DELETEITEM for the deleted item and three for the items that LB_RESETCONTENT removes.
  EXPECT_EQ(deletes, 4u);
}

TEST_F(ListBoxes, UserChoicesNotify) {
  HWND l = MakeList(LBS_NOTIFY);
  for (const char* s : {"one", "two", "three", "four", "five", "six", "seven", "eight"})
    SendMessage(l, LB_ADDSTRING, 0, LPARAM(s));
  int h = int(SendMessage(l, LB_GETITEMHEIGHT, 0, 0));
  // The items are not sorted, so y = h + 2 is "two" at index 1; the click also gives the list the
  // focus.
  ClickAt(l, 10, h + 2);
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(ParentLog().Count(LBN_SELCHANGE, 3), 1u);
  EXPECT_EQ(GetFocus(), l);
  // Dragging tracks under the capture.
  POINT a = ScreenOf(l, 10, h + 2), b = ScreenOf(l, 10, 3 * h + 2);
  AdvanceTestClock(1000);
  headless::InjectMouseMove(a.X, a.Y);
  // The clock advance before the press keeps it from pairing with the earlier click into a double
  // click.
  headless::InjectButton(0, true);
  Pump();
  EXPECT_EQ(GetCapture(), l);
  headless::InjectMouseMove(b.X, b.Y);
  headless::InjectButton(0, false);
  Pump();
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(GetCapture(), nullptr);
  // Keys and a double click.
  ParentLog().Notes.clear();
  // Down moves from 3 to 4, End to 7, and "t" searches on from the end, wrapping round.
  headless::InjectKeyPress(VK_DOWN);
  headless::InjectKeyPress(VK_END);
  headless::InjectText("t");
  Pump();
  EXPECT_EQ(SendMessage(l, LB_GETCURSEL, 0, 0), 1);  // "two": the search wraps round from the end
  EXPECT_EQ(ParentLog().Count(LBN_SELCHANGE, 3), 3u);
  // The pause keeps the earlier input from pairing with these clicks, so only the two clicks here
  // make one double click.
  AdvanceTestClock(1000);
  ClickAt(l, 10, 2);
  ClickAt(l, 10, 2);
  EXPECT_EQ(ParentLog().Count(LBN_DBLCLK, 3), 1u);
}

TEST_F(ListBoxes, TabStopsPlaceColumns) {
  MoveWindow(FParent, 100, 100, 140, 50, TRUE);
  HWND l = MakeList(LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT, Bounds(4, 4, 130, 40));
  const int stops[] = {40, 80};  // dialog units: 60 and 120 pixels with the built-in font
  EXPECT_TRUE(SendMessage(l, LB_SETTABSTOPS, 2, reinterpret_cast<LPARAM>(stops)));
  SendMessage(l, LB_ADDSTRING, 0, LPARAM("a\tb\tc"));
  SendMessage(l, LB_ADDSTRING, 0, LPARAM("long text\tx"));
  UpdateWindow(FParent);
  Pump();
  EXPECT_TRUE(ztest::MatchesGolden(FParent, "golden/listbox_tabs.png"));
}

TEST_F(ListBoxes, SubclassActsAfterTheDefault) {
  HWND l = MakeList(WS_HSCROLL);
  // Static because the subclass procedure is a captureless lambda turned into a function pointer,
  // which cannot hold the previous procedure any other way.
  static WNDPROC previous;
  // Like a list that widens its extent to its longest text once the item is in.
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
      l, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM lp) {
        // The default runs first, so the item is already in and r is its index when the extent is
        // adjusted.
        LRESULT r = CallWindowProc(previous, h, m, w, lp);
        if (m == LB_ADDSTRING && r >= 0) {
          int count = int(CallWindowProc(previous, h, LB_GETCOUNT, 0, 0));
          // About 6 pixels a character plus 4: "a much longer item text" has 23 characters, giving
          // 142.
          int width = int(std::strlen(reinterpret_cast<const char*>(lp))) * 6 + 4;
          // The extent only ever grows, so adding the shorter text after the longer one leaves it
          // at 142.
          if (width > CallWindowProc(previous, h, LB_GETHORIZONTALEXTENT, 0, 0) && count > 0)
            CallWindowProc(previous, h, LB_SETHORIZONTALEXTENT, WPARAM(width), 0);
        }
        return r;
      })));
  SendMessage(l, LB_ADDSTRING, 0, LPARAM("short"));
  SendMessage(l, LB_ADDSTRING, 0, LPARAM("a much longer item text"));
  EXPECT_EQ(SendMessage(l, LB_GETHORIZONTALEXTENT, 0, 0), 23 * 6 + 4);
}

}  // namespace
}  // namespace plat::testing
