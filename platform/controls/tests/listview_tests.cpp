// The report list view and its header: item states and their
// notifications from code and from the user, sorting, scrolling, geometry,
// custom-draw colours, label editing, and the header's owner drawing,
// subclassing and tracking.
#include "platform/controls/listview.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/header.h"
#include "platform/controls/tests/controls_test_support.h"
#include "testing/golden.h"

namespace plat::testing {
namespace {

struct TChange {
  int Item;
  UINT Old;
  UINT New;
  bool operator==(const TChange&) const = default;
};

uint32_t Rgb(COLORREF c) {
  return (uint32_t(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

class ListViews : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    ParentLog().Handler = [this](HWND, UINT m, WPARAM, LPARAM l, bool& handled) -> LRESULT {
      if (m != WM_NOTIFY) return 0;
      auto* nm = reinterpret_cast<NMHDR*>(l);
      FCodes.push_back(nm->code);
      auto* lv = reinterpret_cast<NMLISTVIEW*>(l);
      if (nm->code == LVN_ITEMCHANGED)
        FChanged.push_back({lv->iItem, lv->uOldState, lv->uNewState});
      if (nm->code == LVN_COLUMNCLICK) FColumnClicked = lv->iSubItem;
      if (FAnswer) {
        handled = true;
        return FAnswer(nm);
      }
      return 0;
    };
  }
  HWND MakeList(DWORD style, DWORD ex, int items, TRect r = Bounds(10, 10, 240, 120)) {
    HWND l = Child(WC_LISTVIEW, "", LVS_REPORT | style, r, 7);
    SendMessage(l, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LPARAM(ex));
    const char* captions[] = {"Frame", "Size"};
    for (int c = 0; c < 2; ++c) {
      LVCOLUMN col;
      col.mask = LVCF_TEXT | LVCF_WIDTH;
      col.pszText = const_cast<char*>(captions[c]);
      col.cx = c == 0 ? 120 : 80;
      SendMessage(l, LVM_INSERTCOLUMN, WPARAM(c), reinterpret_cast<LPARAM>(&col));
    }
    for (int i = 0; i < items; ++i) Add(l, i, "Item " + std::to_string(i), LPARAM(i * 10));
    FChanged.clear();
    FCodes.clear();
    return l;
  }
  static void Add(HWND l, int at, std::string text, LPARAM data) {
    LVITEM it;
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = at;
    it.pszText = text.data();
    it.lParam = data;
    int i = int(SendMessage(l, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it)));
    std::string size = std::to_string(data) + " bytes";
    LVITEM sub;
    sub.iSubItem = 1;
    sub.pszText = size.data();
    SendMessage(l, LVM_SETITEMTEXT, WPARAM(i), reinterpret_cast<LPARAM>(&sub));
  }
  static void SetState(HWND l, int i, UINT state, UINT mask) {
    LVITEM it;
    it.state = state;
    it.stateMask = mask;
    SendMessage(l, LVM_SETITEMSTATE, WPARAM(i), reinterpret_cast<LPARAM>(&it));
  }
  static std::string Text(HWND l, int i, int sub = 0) {
    char buf[64];
    LVITEM it;
    it.iSubItem = sub;
    it.pszText = buf;
    it.cchTextMax = sizeof buf;
    SendMessage(l, LVM_GETITEMTEXT, WPARAM(i), reinterpret_cast<LPARAM>(&it));
    return buf;
  }
  static std::vector<int> Selected(HWND l) {
    std::vector<int> out;
    for (int i = -1; (i = int(SendMessage(l, LVM_GETNEXTITEM, WPARAM(i), LVNI_SELECTED))) >= 0;)
      out.push_back(i);
    return out;
  }
  // Client point of the middle of item i's label.
  static POINT RowPoint(HWND l, int i, int x = 30) {
    RECT r;
    r.Left = LVIR_BOUNDS;
    SendMessage(l, LVM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
    return POINT{x, (r.Top + r.Bottom) / 2};
  }
  void ClickRow(HWND l, int i, uint16_t key = 0, int x = 30) {
    POINT p = RowPoint(l, i, x);
    if (key) headless::InjectKey(key, true);
    ClickAt(l, p.X, p.Y);
    if (key) headless::InjectKey(key, false);
    Pump();
    AdvanceTestClock(1000);  // no double clicks between steps
  }
  std::vector<TChange> FChanged;
  std::vector<UINT> FCodes;
  int FColumnClicked = -1;
  std::function<LRESULT(NMHDR*)> FAnswer;
};

constexpr UINT kSel = LVIS_SELECTED;
constexpr UINT kFoc = LVIS_FOCUSED;
constexpr UINT kBoth = LVIS_SELECTED | LVIS_FOCUSED;

// Each step changes the selection from code or by the mouse and must report
// every changed item exactly once, with its old and new states.
TEST_F(ListViews, EveryChangedItemIsReportedOnce) {
  HWND l = MakeList(LVS_SHOWSELALWAYS, LVS_EX_FULLROWSELECT, 5);
  struct Step {
    const char* What;
    std::function<void()> Act;
    std::vector<TChange> Want;
    std::vector<int> Selection;
  };
  const std::vector<Step> steps = {
      {"select 1 from code", [&] { SetState(l, 1, kSel, kSel); }, {{1, 0, kSel}}, {1}},
      {"again: no change", [&] { SetState(l, 1, kSel, kSel); }, {}, {1}},
      {"all from code",
       [&] { SetState(l, -1, kSel, kSel); },
       {{0, 0, kSel}, {2, 0, kSel}, {3, 0, kSel}, {4, 0, kSel}},
       {0, 1, 2, 3, 4}},
      {"click 2",
       [&] { ClickRow(l, 2); },
       {{0, kSel, 0}, {1, kSel, 0}, {3, kSel, 0}, {4, kSel, 0}, {2, kSel, kBoth}},
       {2}},
      {"ctrl+click 4",
       [&] { ClickRow(l, 4, VK_CONTROL); },
       {{2, kBoth, kSel}, {4, 0, kBoth}},
       {2, 4}},
      {"ctrl+click 2 drops it",
       [&] { ClickRow(l, 2, VK_CONTROL); },
       {{4, kBoth, kSel}, {2, kSel, kFoc}},
       {4}},
      {"shift+click 1 from the anchor 2",
       [&] { ClickRow(l, 1, VK_SHIFT); },
       {{2, kFoc, kSel}, {4, kSel, 0}, {1, 0, kBoth}},
       {1, 2}},
      {"click on a sub-item selects the row",
       [&] { ClickRow(l, 3, 0, 150); },
       {{1, kBoth, 0}, {2, kSel, 0}, {3, 0, kBoth}},
       {3}},
      {"shift+down from the keyboard",
       [&] {
         headless::InjectKey(VK_SHIFT, true);
         headless::InjectKeyPress(VK_DOWN);
         headless::InjectKey(VK_SHIFT, false);
         Pump();
       },
       {{3, kBoth, kSel}, {4, 0, kBoth}},
       {3, 4}},
      {"none from code", [&] { SetState(l, -1, 0, kSel); }, {{3, kSel, 0}, {4, kBoth, kFoc}}, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.What);
    FChanged.clear();
    s.Act();
    EXPECT_EQ(FChanged, s.Want);
    EXPECT_EQ(Selected(l), s.Selection);
    EXPECT_EQ(SendMessage(l, LVM_GETSELECTEDCOUNT, 0, 0), LRESULT(s.Selection.size()));
  }
  EXPECT_EQ(SendMessage(l, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), 4);
}

TEST_F(ListViews, SingleSelectionVetoAndClicksOutside) {
  HWND l = MakeList(LVS_SINGLESEL, 0, 4);
  SetState(l, 0, kSel, kSel);
  FChanged.clear();
  SetState(l, 2, kSel, kSel);  // a single-selection list gives the old one up
  EXPECT_EQ(FChanged, (std::vector<TChange>{{0, kSel, 0}, {2, 0, kSel}}));
  EXPECT_EQ(Selected(l), std::vector<int>{2});

  // The parent refuses every change to item 1.
  FAnswer = [](NMHDR* nm) -> LRESULT {
    return nm->code == LVN_ITEMCHANGING && reinterpret_cast<NMLISTVIEW*>(nm)->iItem == 1;
  };
  FChanged.clear();
  ClickRow(l, 1);
  EXPECT_EQ(FChanged, (std::vector<TChange>{{2, kSel, 0}}));
  EXPECT_TRUE(Selected(l).empty());
  FAnswer = nullptr;

  // Without whole-row selection a click right of the label hits nothing and
  // clears the selection; a click below the items does too.
  SetState(l, 3, kSel, kSel);
  ClickRow(l, 3, 0, 150);
  EXPECT_TRUE(Selected(l).empty());
  SetState(l, 3, kSel, kSel);
  ClickAt(l, 30, 110);
  EXPECT_TRUE(Selected(l).empty());
  EXPECT_NE(std::count(FCodes.begin(), FCodes.end(), NM_CLICK), 0);
}

int CompareByParam(LPARAM a, LPARAM b, LPARAM param) {
  // param 1 sorts descending
  return param == 1 ? int(b - a) : int(a - b);
}

TEST_F(ListViews, ItemsSortInsertDeleteAndText) {
  HWND l = MakeList(0, 0, 0);
  Add(l, 0, "b", 20);
  Add(l, 1, "c", 30);
  Add(l, 0, "a", 10);  // inserting moves the later items down
  Add(l, 99, "z", 5);  // past the end appends
  EXPECT_EQ(Text(l, 0) + Text(l, 1) + Text(l, 2) + Text(l, 3), "abcz");
  EXPECT_EQ(Text(l, 3, 1), "5 bytes");
  SetState(l, 2, kSel, kSel);
  SendMessage(l, LVM_SORTITEMS, 1, reinterpret_cast<LPARAM>(&CompareByParam));
  EXPECT_EQ(Text(l, 0) + Text(l, 1) + Text(l, 2) + Text(l, 3), "cbaz");
  EXPECT_EQ(Selected(l), std::vector<int>{0});  // the state travels with its item
  SendMessage(l, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&CompareByParam));
  EXPECT_EQ(Text(l, 0) + Text(l, 1) + Text(l, 2) + Text(l, 3), "zabc");

  FCodes.clear();
  EXPECT_EQ(SendMessage(l, LVM_DELETEITEM, 1, 0), TRUE);
  EXPECT_EQ(SendMessage(l, LVM_DELETEITEM, 9, 0), FALSE);
  EXPECT_EQ(Text(l, 1), "b");
  EXPECT_EQ(Selected(l), std::vector<int>{2});
  EXPECT_EQ(std::count(FCodes.begin(), FCodes.end(), LVN_DELETEITEM), 1);

  // Item data and text through LVM_GETITEM, cut at a whole character.
  std::string longText = "\xC3\xA9\xC3\xA9\xC3\xA9";
  LVITEM set;
  set.mask = LVIF_TEXT;
  set.iItem = 0;
  set.pszText = longText.data();
  FChanged.clear();
  EXPECT_EQ(SendMessage(l, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&set)), TRUE);
  EXPECT_EQ(FChanged.size(), 1u);  // a text change is reported too
  char small[4];
  LVITEM get;
  get.mask = LVIF_TEXT | LVIF_PARAM;
  get.iItem = 0;
  get.pszText = small;
  get.cchTextMax = sizeof small;
  EXPECT_EQ(SendMessage(l, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&get)), TRUE);
  EXPECT_EQ(std::string(small), "\xC3\xA9");
  EXPECT_EQ(get.lParam, 5);

  FCodes.clear();
  SendMessage(l, LVM_DELETEALLITEMS, 0, 0);
  EXPECT_EQ(SendMessage(l, LVM_GETITEMCOUNT, 0, 0), 0);
  EXPECT_EQ(std::count(FCodes.begin(), FCodes.end(), LVN_DELETEITEM), 3);
}

TEST_F(ListViews, GeometryScrollingAndHitTests) {
  HWND l = MakeList(WS_BORDER, LVS_EX_CHECKBOXES, 40);
  int perPage = int(SendMessage(l, LVM_GETCOUNTPERPAGE, 0, 0));
  ASSERT_GT(perPage, 2);
  ASSERT_LT(perPage, 40);
  EXPECT_TRUE(GetWindowLongPtr(l, GWL_STYLE) & WS_VSCROLL);
  EXPECT_EQ(SendMessage(l, LVM_GETTOPINDEX, 0, 0), 0);

  SendMessage(l, LVM_ENSUREVISIBLE, 30, FALSE);
  EXPECT_EQ(SendMessage(l, LVM_GETTOPINDEX, 0, 0), 30 - perPage + 1);
  SendMessage(l, LVM_ENSUREVISIBLE, 2, FALSE);
  EXPECT_EQ(SendMessage(l, LVM_GETTOPINDEX, 0, 0), 2);
  RECT bounds;
  bounds.Left = LVIR_BOUNDS;
  SendMessage(l, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&bounds));
  SendMessage(l, LVM_SCROLL, 0, bounds.Height() * 3);  // pixels, whole rows
  EXPECT_EQ(SendMessage(l, LVM_GETTOPINDEX, 0, 0), 5);
  SetFocus(l);
  headless::InjectWheel(-120);
  Pump();
  EXPECT_EQ(SendMessage(l, LVM_GETTOPINDEX, 0, 0), 8);

  RECT label, icon;
  label.Left = LVIR_LABEL;
  icon.Left = LVIR_ICON;
  SendMessage(l, LVM_GETITEMRECT, 9, reinterpret_cast<LPARAM>(&label));
  SendMessage(l, LVM_GETITEMRECT, 9, reinterpret_cast<LPARAM>(&icon));
  bounds.Left = LVIR_BOUNDS;
  SendMessage(l, LVM_GETITEMRECT, 9, reinterpret_cast<LPARAM>(&bounds));
  EXPECT_EQ(label.Right, 120);  // the label ends with column 0
  EXPECT_EQ(bounds.Right, 200);
  EXPECT_GE(icon.Left, 16);  // room for the check box

  struct Hit {
    int X, DY;
    int Item, Sub;
    UINT Flags;
  };
  const int y = (bounds.Top + bounds.Bottom) / 2;
  const Hit hits[] = {
      {5, 0, 9, -1, LVHT_ONITEMSTATEICON},
      {60, 0, 9, -1, LVHT_ONITEMLABEL},
      {160, 0, -1, -1, LVHT_NOWHERE},
      {60, -bounds.Height(), 8, -1, LVHT_ONITEMLABEL},
  };
  for (const Hit& h : hits) {
    SCOPED_TRACE(h.X);
    LVHITTESTINFO info{};
    info.pt = POINT{h.X, y + h.DY};
    EXPECT_EQ(SendMessage(l, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), h.Item);
    EXPECT_EQ(info.flags, h.Flags);
  }
  LVHITTESTINFO info{};
  info.pt = POINT{160, y};
  EXPECT_EQ(SendMessage(l, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&info)), 9);
  EXPECT_EQ(info.iSubItem, 1);

  // A click on the check box toggles the state image and says so once.
  FChanged.clear();
  ClickAt(l, 5, y);
  EXPECT_EQ(SendMessage(l, LVM_GETITEMSTATE, 9, LVIS_STATEIMAGEMASK), LRESULT(0x2000));
  ASSERT_EQ(FChanged.size(), 1u);
  EXPECT_EQ(FChanged[0], (TChange{9, 0x1000, 0x2000}));
}

TEST_F(ListViews, LabelEditingOnlyWhenAllowed) {
  HWND l = MakeList(LVS_EDITLABELS, 0, 3);
  FAnswer = [](NMHDR* nm) -> LRESULT { return nm->code == LVN_BEGINLABELEDIT; };
  EXPECT_EQ(SendMessage(l, LVM_EDITLABEL, 1, 0), 0);
  EXPECT_EQ(SendMessage(l, LVM_GETEDITCONTROL, 0, 0), 0);

  std::string endText = "<none>";
  FAnswer = [&](NMHDR* nm) -> LRESULT {
    if (nm->code != LVN_ENDLABELEDIT) return 0;
    auto* di = reinterpret_cast<NMLVDISPINFO*>(nm);
    endText = di->item.pszText ? di->item.pszText : "<cancelled>";
    return TRUE;
  };
  auto edit = reinterpret_cast<HWND>(SendMessage(l, LVM_EDITLABEL, 1, 0));
  ASSERT_TRUE(edit);
  EXPECT_EQ(GetFocus(), edit);
  headless::InjectText("New");
  headless::InjectKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(endText, "New");
  EXPECT_EQ(Text(l, 1), "New");
  EXPECT_FALSE(IsWindow(edit));

  // Esc cancels; a click on the focused, only selected item starts editing.
  ClickRow(l, 2);
  ClickRow(l, 2);
  edit = reinterpret_cast<HWND>(SendMessage(l, LVM_GETEDITCONTROL, 0, 0));
  ASSERT_TRUE(edit);
  headless::InjectText("x");
  headless::InjectKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(endText, "<cancelled>");
  EXPECT_EQ(Text(l, 2), "Item 2");

  // Without the style a second click edits nothing.
  HWND plain = MakeList(0, 0, 2, Bounds(10, 140, 200, 80));
  ClickRow(plain, 0);
  ClickRow(plain, 0);
  EXPECT_EQ(SendMessage(plain, LVM_GETEDITCONTROL, 0, 0), 0);
}

// The header is child 0 of the list view, can be subclassed, draws owner
// sections through its parent and reports tracking; a click on a section
// becomes LVN_COLUMNCLICK.
TEST_F(ListViews, HeaderChildOwnerDrawAndTracking) {
  HWND l = MakeList(0, 0, 3);
  auto header = reinterpret_cast<HWND>(SendMessage(l, LVM_GETHEADER, 0, 0));
  ASSERT_TRUE(header);
  EXPECT_EQ(GetDlgItem(l, 0), header);
  static WNDPROC previous;
  static int moves;
  moves = 0;
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
      header, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM lp) {
        if (m == WM_MOUSEMOVE) ++moves;
        return CallWindowProc(previous, h, m, w, lp);
      })));
  // The list view's own subclass sees what the header tells it.
  static WNDPROC listPrevious;
  static std::vector<UINT> heard;
  static std::vector<DRAWITEMSTRUCT> drawn;
  heard.clear();
  drawn.clear();
  listPrevious = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
      l, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM lp) {
        if (m == WM_NOTIFY) heard.push_back(reinterpret_cast<NMHDR*>(lp)->code);
        if (m == WM_DRAWITEM) {
          auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
          drawn.push_back(*dis);
          HBRUSH b = CreateSolidBrush(RGB(0, 128, 0));
          FillRect(dis->hDC, &dis->rcItem, b);
          DeleteObject(b);
          return LRESULT(TRUE);
        }
        return CallWindowProc(listPrevious, h, m, w, lp);
      })));

  HDITEM fmt;
  fmt.mask = HDI_FORMAT | HDI_LPARAM;
  fmt.fmt = HDF_OWNERDRAW;
  fmt.lParam = 42;
  EXPECT_TRUE(SendMessage(header, HDM_SETITEM, 1, reinterpret_cast<LPARAM>(&fmt)));
  UpdateWindow(FParent);
  Pump();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.back().CtlType, UINT(ODT_HEADER));
  EXPECT_EQ(drawn.back().itemID, 1u);
  EXPECT_EQ(drawn.back().itemData, 42u);
  EXPECT_EQ(drawn.back().hwndItem, header);
  headless::TScreenshot shot;
  ASSERT_TRUE(headless::CaptureWindow(header, shot));
  EXPECT_EQ(shot.At(150, 5), Rgb(RGB(0, 128, 0)));

  // Drag the divider after column 0 from 120 to 150.
  heard.clear();
  POINT from = ScreenOf(header, 120, 5);
  headless::InjectMouseMove(from.X, from.Y);
  headless::InjectButton(0, true);
  headless::InjectMouseMove(from.X + 15, from.Y);
  headless::InjectMouseMove(from.X + 30, from.Y);
  headless::InjectButton(0, false);
  Pump();
  EXPECT_GT(moves, 0);
  auto count = [](UINT code) { return std::count(heard.begin(), heard.end(), code); };
  EXPECT_EQ(count(HDN_BEGINTRACK), 1);
  EXPECT_EQ(count(HDN_TRACK), 2);
  EXPECT_EQ(count(HDN_ENDTRACK), 1);
  EXPECT_GE(count(HDN_ITEMCHANGED), 1);
  EXPECT_EQ(SendMessage(l, LVM_GETCOLUMNWIDTH, 0, 0), 150);
  RECT label;
  label.Left = LVIR_LABEL;
  SendMessage(l, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&label));
  EXPECT_EQ(label.Right, 150);

  AdvanceTestClock(1000);
  POINT div = ScreenOf(header, 150, 5);
  headless::InjectClick(div.X, div.Y);
  headless::InjectClick(div.X, div.Y);
  Pump();
  EXPECT_EQ(count(HDN_DIVIDERDBLCLICK), 1);

  AdvanceTestClock(1000);
  ClickAt(header, 60, 5);
  EXPECT_EQ(count(HDN_ITEMCLICK), 1);
  EXPECT_EQ(FColumnClicked, 0);
}

TEST_F(ListViews, CustomDrawColoursAndLook) {
  MoveWindow(FParent, 100, 100, 300, 200, TRUE);
  HWND l = MakeList(LVS_SHOWSELALWAYS | WS_VSCROLL, LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES, 12,
                    Bounds(10, 10, 260, 150));
  SetWindowLongPtr(l, GWL_EXSTYLE, WS_EX_CLIENTEDGE);
  SetState(l, 1, kSel, kSel);
  SetState(l, 3, kSel, kSel);
  SetState(l, 2, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
  std::vector<DWORD> stages;
  FAnswer = [&](NMHDR* nm) -> LRESULT {
    if (nm->code != NM_CUSTOMDRAW) return 0;
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(nm);
    stages.push_back(cd->nmcd.dwDrawStage);
    if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && cd->nmcd.lItemlParam == 40) {
      cd->clrTextBk = RGB(255, 255, 0);
      cd->clrText = RGB(0, 0, 255);
    }
    return CDRF_DODEFAULT;
  };
  InvalidateRect(l, nullptr, TRUE);
  UpdateWindow(FParent);
  Pump();
  // The prepaint stage, then one stage per row on screen, never all twelve
  // once the list is taller than its window.
  ASSERT_FALSE(stages.empty());
  EXPECT_EQ(stages[0], CDDS_PREPAINT);
  int items = int(std::count(stages.begin(), stages.end(), CDDS_ITEMPREPAINT));
  int perPage = int(SendMessage(l, LVM_GETCOUNTPERPAGE, 0, 0));
  EXPECT_GE(items, perPage);
  EXPECT_LE(items, perPage + 1);
  RECT r;
  r.Left = LVIR_BOUNDS;
  SendMessage(l, LVM_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&r));
  headless::TScreenshot shot;
  ASSERT_TRUE(headless::CaptureWindow(l, shot));
  // The frame adds two pixels on each side of the client area.
  EXPECT_EQ(shot.At(r.Right - 5 + 2, r.Top + 1 + 2), Rgb(RGB(255, 255, 0)));
  FAnswer = nullptr;
  SetFocus(FParent);
  EXPECT_TRUE(ztest::MatchesGolden(FParent, "golden/listview.png"));
}

}  // namespace
}  // namespace plat::testing
