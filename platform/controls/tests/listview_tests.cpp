// The report list view and its header: item states and their
// notifications from code and from the user, sorting, scrolling, geometry,
// custom-draw colours, label editing, and the header's owner drawing,
// subclassing and tracking.
#include "platform/controls/listview.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/header.h"
#include "platform/controls/imagelist.h"
#include "platform/controls/tests/controls_test_support.h"
#include "platform/user/metrics.h"
#include "platform/user/nonclient.h"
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
  // The parent answers custom draw by noting each item as it is painted.
  void RecordPainted(std::vector<int>& painted) {
    FAnswer = [&painted](NMHDR* nm) -> LRESULT {
      if (nm->code != NM_CUSTOMDRAW) return 0;
      auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(nm);
      if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
      if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) painted.push_back(int(cd->nmcd.dwItemSpec));
      return CDRF_DODEFAULT;
    };
  }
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
  RECT box;
  GetWindowRect(l, &box);
  headless::InjectMouseMove(box.Left + 20, box.Top + 40);  // the wheel turns what is under the pointer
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


// --- The icon, small-icon and list views -----------------------------------

// An image list of n square pictures of size px: a coloured square with a
// dark frame on a masked background, each picture its own colour.
HIMAGELIST MakeImages(int px, int n) {
  HIMAGELIST images = ImageList_Create(px, px, ILC_COLOR24 | ILC_MASK, n, 0);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP strip = CreateCompatibleBitmap(screen, px * n, px);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, strip);
  RECT all{0, 0, px * n, px};
  HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
  FillRect(dc, &all, magenta);
  DeleteObject(magenta);
  for (int k = 0; k < n; ++k) {
    HBRUSH fill = CreateSolidBrush(RGB(40 + 50 * (k % 5), 200 - 60 * (k % 3), 60 + 45 * (k % 4)));
    HPEN frame = CreatePen(PS_SOLID, 1, RGB(0, 0, 64));
    HGDIOBJ oldBrush = SelectObject(dc, fill), oldPen = SelectObject(dc, frame);
    Rectangle(dc, k * px + 2, 2, k * px + px - 2, px - 2);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(fill);
    DeleteObject(frame);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  ImageList_AddMasked(images, strip, RGB(255, 0, 255));
  DeleteObject(strip);
  return images;
}

class ListViewStyles : public ListViews {
 protected:
  void TearDown() override {
    ListViews::TearDown();
    for (HIMAGELIST i : FLists) ImageList_Destroy(i);
  }
  // A list of the view style with n items "Frame k" (image k % 6), both
  // image lists, and a list and small-icon column width of 80.
  HWND MakeStyled(DWORD view, int n, TRect r, DWORD style = 0) {
    HWND l = Child(WC_LISTVIEW, "", view | LVS_SHOWSELALWAYS | style, r, 7);
    FLists.push_back(MakeImages(16, 6));
    FLists.push_back(MakeImages(32, 6));
    SendMessage(l, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(FLists[FLists.size() - 2]));
    SendMessage(l, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(FLists.back()));
    LVCOLUMN col;
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = const_cast<char*>("Frame");
    col.cx = 100;
    SendMessage(l, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&col));
    if (view == LVS_SMALLICON || view == LVS_LIST) SendMessage(l, LVM_SETCOLUMNWIDTH, 0, 80);
    for (int i = 0; i < n; ++i) {
      std::string text = "Frame " + std::to_string(i);
      LVITEM it;
      it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
      it.iItem = i;
      it.pszText = text.data();
      it.iImage = i % 6;
      it.lParam = i;
      SendMessage(l, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it));
    }
    FChanged.clear();
    FCodes.clear();
    return l;
  }
  static RECT ItemRect(HWND l, int i, int code) {
    RECT r;
    r.Left = code;
    SendMessage(l, LVM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&r));
    return r;
  }
  static int Hit(HWND l, POINT p, UINT* flags = nullptr) {
    LVHITTESTINFO info{};
    info.pt = p;
    int i = int(SendMessage(l, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    if (flags) *flags = info.flags;
    return i;
  }
  static POINT Centre(const RECT& r) { return POINT{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }
  std::vector<HIMAGELIST> FLists;
};

// The four views of one dozen items, one selected and another focused.
TEST_F(ListViewStyles, EachViewDrawsItsItems) {
  MoveWindow(FParent, 100, 100, 300, 200, TRUE);
  struct Case {
    DWORD View;
    const char* Golden;
  } cases[] = {{LVS_ICON, "golden/listview_icon.png"},
               {LVS_SMALLICON, "golden/listview_smallicon.png"},
               {LVS_LIST, "golden/listview_list.png"},
               {LVS_REPORT, "golden/listview_report.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Golden);
    HWND l = MakeStyled(c.View, 12, Bounds(10, 10, 270, 170), WS_VSCROLL | WS_HSCROLL);
    SetWindowLongPtr(l, GWL_EXSTYLE, WS_EX_CLIENTEDGE);
    SetWindowPos(l, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    SetState(l, 4, kSel, kSel);
    SetState(l, 7, kFoc, kFoc);
    SetFocus(l);
    UpdateWindow(FParent);
    Pump();
    EXPECT_TRUE(ztest::MatchesGolden(l, c.Golden));
    DestroyWindow(l);
  }
}

// Past the last column the header is plain face: no empty raised section.
TEST_F(ListViewStyles, HeaderEndsAtItsLastColumn) {
  HWND l = MakeStyled(LVS_REPORT, 2, Bounds(10, 10, 200, 100));
  HWND header = reinterpret_cast<HWND>(SendMessage(l, LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  UpdateWindow(FParent);
  Pump();
  headless::TScreenshot shot;
  ASSERT_TRUE(headless::CaptureWindow(header, shot));
  const uint32_t face = GetSysColor(COLOR_BTNFACE);
  const uint32_t faceRgb = ((face & 0xFF) << 16) | (face & 0xFF00) | ((face >> 16) & 0xFF);
  int other = 0;
  for (int y = 0; y < shot.Height; ++y)
    for (int x = 100; x < shot.Width; ++x) other += shot.At(x, y) != faceRgb;
  EXPECT_EQ(other, 0);
  // The last column keeps its own edges.
  EXPECT_NE(shot.At(99, shot.Height / 2), faceRgb);
}

// Where items sit: in rows of cells from the top left (icons, small icons),
// down columns (the list); hits on icons, labels and the gaps between.
TEST_F(ListViewStyles, LayoutAndHitTests) {
  struct Case {
    DWORD View;
    int Item;
  } cases[] = {{LVS_ICON, 4}, {LVS_ICON, 8}, {LVS_SMALLICON, 4},
               {LVS_SMALLICON, 10}, {LVS_LIST, 4}, {LVS_LIST, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.View) + " item " + std::to_string(c.Item));
    HWND l = MakeStyled(c.View, 13, Bounds(10, 10, 260, c.View == LVS_ICON ? 240 : 120));
    RECT client;
    GetClientRect(l, &client);
    const int cellW = c.View == LVS_ICON ? 75 : 80;
    const RECT first = ItemRect(l, 0, LVIR_ICON);
    const RECT below = ItemRect(l, c.View == LVS_LIST ? 1 : client.Width() / cellW, LVIR_ICON);
    const int cellH = below.Top - first.Top;
    ASSERT_GT(cellH, 0);
    const bool down = c.View == LVS_LIST;
    const int per = down ? client.Height() / cellH : client.Width() / cellW;
    const int column = down ? c.Item / per : c.Item % per, row = down ? c.Item % per : c.Item / per;
    const RECT icon = ItemRect(l, c.Item, LVIR_ICON);
    const RECT label = ItemRect(l, c.Item, LVIR_LABEL);
    EXPECT_EQ(icon.Top - first.Top, row * cellH);
    EXPECT_EQ(icon.Left - first.Left, column * cellW);
    if (c.View == LVS_ICON) {
      EXPECT_EQ(icon.Width(), 32);
      EXPECT_GE(label.Top, icon.Bottom);  // the label under the icon, centred
      EXPECT_LE(std::abs((label.Left + label.Right) - (icon.Left + icon.Right)), 1);
    } else {
      EXPECT_EQ(icon.Width(), 16);
      EXPECT_EQ(label.Left, icon.Right);  // the label to the right
    }
    UINT flags = 0;
    EXPECT_EQ(Hit(l, Centre(icon), &flags), c.Item);
    EXPECT_EQ(flags, LVHT_ONITEMICON);
    EXPECT_EQ(Hit(l, Centre(label), &flags), c.Item);
    EXPECT_EQ(flags, LVHT_ONITEMLABEL);
    // Beside the icon in its cell (icons), right of the label (the others).
    POINT gap = c.View == LVS_ICON ? POINT{icon.Left - 4, Centre(icon).Y}
                                   : POINT{label.Right + 2, Centre(label).Y};
    EXPECT_EQ(Hit(l, gap, &flags), -1);
    EXPECT_EQ(flags, LVHT_NOWHERE);
    DestroyWindow(l);
  }
}

// The keys move by the layout's rows and columns: eleven items, three a row
// (or four a column in the list), so the last line is short.
TEST_F(ListViewStyles, ArrowKeysFollowTheLayout) {
  struct Case {
    DWORD View;
    int From;
    WPARAM Key;
    int To;
  } cases[] = {
      {LVS_ICON, 4, VK_RIGHT, 5},     {LVS_ICON, 5, VK_RIGHT, 5},      {LVS_ICON, 4, VK_LEFT, 3},
      {LVS_ICON, 3, VK_LEFT, 3},      {LVS_ICON, 4, VK_DOWN, 7},       {LVS_ICON, 4, VK_UP, 1},
      {LVS_ICON, 1, VK_UP, 1},        {LVS_ICON, 8, VK_DOWN, 10},      {LVS_ICON, 10, VK_DOWN, 10},
      {LVS_ICON, 4, VK_END, 10},      {LVS_ICON, 7, VK_HOME, 0},       {LVS_SMALLICON, 4, VK_DOWN, 7},
      {LVS_SMALLICON, 2, VK_RIGHT, 2}, {LVS_SMALLICON, 7, VK_DOWN, 10}, {LVS_LIST, 5, VK_DOWN, 6},
      {LVS_LIST, 3, VK_DOWN, 4},      {LVS_LIST, 4, VK_UP, 3},         {LVS_LIST, 5, VK_RIGHT, 9},
      {LVS_LIST, 7, VK_RIGHT, 10},    {LVS_LIST, 9, VK_RIGHT, 9},      {LVS_LIST, 5, VK_LEFT, 1},
      {LVS_LIST, 1, VK_LEFT, 1},      {LVS_REPORT, 5, VK_DOWN, 6},     {LVS_REPORT, 5, VK_RIGHT, 5},
      {LVS_REPORT, 0, VK_UP, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.View) + ": " + std::to_string(c.From) + " key " +
                 std::to_string(c.Key));
    // Four list rows: the rows are 17 pixels (the 16-pixel images).
    HWND l = MakeStyled(c.View, 11, Bounds(10, 10, 260, c.View == LVS_LIST ? 72 : 184));
    SetFocus(l);
    SetState(l, c.From, kBoth, kBoth);
    headless::InjectKeyPress(uint16_t(c.Key));
    Pump();
    EXPECT_EQ(SendMessage(l, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), c.To);
    EXPECT_EQ(Selected(l), std::vector<int>{c.To});
    DestroyWindow(l);
  }
}

// A line of the icon views is an icon row, of the list a column; a new view
// set at run time lays the items out again.
TEST_F(ListViewStyles, ScrollingByTheViewsLinesAndChangingTheView) {
  HWND l = MakeStyled(LVS_ICON, 40, Bounds(10, 10, 244, 184), WS_BORDER | WS_VSCROLL | WS_HSCROLL);
  EXPECT_TRUE(GetWindowLongPtr(l, GWL_STYLE) & WS_VSCROLL);
  const RECT before = ItemRect(l, 0, LVIR_BOUNDS);
  const RECT second = ItemRect(l, 3, LVIR_BOUNDS);  // the next row
  SendMessage(l, WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(ItemRect(l, 0, LVIR_BOUNDS).Top, before.Top - (second.Top - before.Top));
  SendMessage(l, LVM_ENSUREVISIBLE, 39, FALSE);
  RECT client;
  GetClientRect(l, &client);
  EXPECT_LE(ItemRect(l, 39, LVIR_BOUNDS).Bottom, client.Bottom);
  EXPECT_EQ(SendMessage(l, LVM_GETTOPINDEX, 0, 0), 0);
  EXPECT_EQ(SendMessage(l, LVM_GETCOUNTPERPAGE, 0, 0), 40);

  SetState(l, 30, kBoth, kBoth);
  SetWindowLongPtr(l, GWL_STYLE, (GetWindowLongPtr(l, GWL_STYLE) & ~LONG_PTR(LVS_TYPEMASK)) | LVS_LIST);
  SendMessage(l, LVM_SETCOLUMNWIDTH, 0, 80);
  EXPECT_FALSE(GetWindowLongPtr(l, GWL_STYLE) & WS_VSCROLL);
  EXPECT_TRUE(GetWindowLongPtr(l, GWL_STYLE) & WS_HSCROLL);
  EXPECT_FALSE(IsWindowVisible(reinterpret_cast<HWND>(SendMessage(l, LVM_GETHEADER, 0, 0))));
  const int rowHeight = int(ItemRect(l, 0, LVIR_BOUNDS).Height());
  ASSERT_GT(rowHeight, 0);
  const int rows = (client.Height() - GetSystemMetrics(SM_CYHSCROLL)) / rowHeight;
  EXPECT_EQ(ItemRect(l, rows, LVIR_BOUNDS).Left, ItemRect(l, 0, LVIR_BOUNDS).Left + 80);
  SendMessage(l, WM_HSCROLL, SB_LEFT, 0);  // the new view showed the focused item
  const int x0 = ItemRect(l, 0, LVIR_BOUNDS).Left;
  SendMessage(l, WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(ItemRect(l, 0, LVIR_BOUNDS).Left, x0 - 80);
  SendMessage(l, LVM_SCROLL, 10, 0);  // any move is at least a column
  EXPECT_EQ(ItemRect(l, 0, LVIR_BOUNDS).Left, x0 - 160);
  EXPECT_EQ(SendMessage(l, LVM_GETTOPINDEX, 0, 0), 2 * rows);
  EXPECT_EQ(Selected(l), std::vector<int>{30});  // the states stay with the items

  SetWindowLongPtr(l, GWL_STYLE, (GetWindowLongPtr(l, GWL_STYLE) & ~LONG_PTR(LVS_TYPEMASK)) | LVS_REPORT);
  EXPECT_TRUE(IsWindowVisible(reinterpret_cast<HWND>(SendMessage(l, LVM_GETHEADER, 0, 0))));
  EXPECT_EQ(SendMessage(l, LVM_GETCOLUMNWIDTH, 0, 0), 100);  // the report column kept its width

  // Arranged from the left, the icons run down columns.
  SetWindowLongPtr(l, GWL_STYLE, (GetWindowLongPtr(l, GWL_STYLE) & ~LONG_PTR(LVS_TYPEMASK)) | LVS_ICON);
  SendMessage(l, LVM_ARRANGE, LVA_ALIGNLEFT, 0);
  EXPECT_EQ(ItemRect(l, 1, LVIR_ICON).Left, ItemRect(l, 0, LVIR_ICON).Left);
  EXPECT_GT(ItemRect(l, 1, LVIR_ICON).Top, ItemRect(l, 0, LVIR_ICON).Top);
  SendMessage(l, LVM_ARRANGE, LVA_ALIGNTOP, 0);
  EXPECT_GT(ItemRect(l, 1, LVIR_ICON).Left, ItemRect(l, 0, LVIR_ICON).Left);

  // A label under its icon is edited there.
  SetWindowLongPtr(l, GWL_STYLE, GetWindowLongPtr(l, GWL_STYLE) | LVS_EDITLABELS);
  HWND edit = reinterpret_cast<HWND>(SendMessage(l, LVM_EDITLABEL, 4, 0));
  ASSERT_NE(edit, nullptr);
  RECT box;
  GetWindowRect(edit, &box);
  MapWindowPoints(nullptr, l, reinterpret_cast<POINT*>(&box), 2);
  const RECT icon = ItemRect(l, 4, LVIR_ICON);
  EXPECT_GE(box.Top, icon.Bottom);
  EXPECT_LE(box.Left, icon.Left);
  EXPECT_GE(box.Right, icon.Right);
  SendMessage(l, LVM_EDITLABEL, WPARAM(-1), 0);
}

// Every way a view scrolls by less than a page moves the pixels it shows
// and paints only what comes into sight and what changed, also when the
// rows of an earlier step still wait to be painted; the window then looks
// as a full repaint paints it, header included.
TEST_F(ListViewStyles, ScrollingByLessThanAPageMovesPixelsAndPaintsWhatCameIn) {
  struct TCase {
    const char* Name;
    DWORD View;
    TRect Bounds;
    std::function<void(HWND, int)> Act;  // the list and its rows in a page
    bool Vertical;
    // Items painted, the focused one among them (0: not counted; the icon
    // views paint every item in view, clipped).
    size_t MostPainted;
    bool StartPagedDown = false;
  };
  auto keys = [](std::vector<uint16_t> vks) {
    return [vks](HWND, int) {
      for (uint16_t vk : vks) headless::InjectKeyPress(vk);
    };
  };
  auto bar = [](UINT msg, std::vector<WPARAM> codes) {
    return [msg, codes](HWND l, int) {
      for (WPARAM c : codes) SendMessage(l, msg, c, 0);
    };
  };
  const TRect report = Bounds(10, 10, 150, 160);
  const std::vector<TCase> cases = {
      {"two keys before a paint", LVS_REPORT, report, keys({VK_DOWN, VK_DOWN}), true, 4},
      {"two scroll bar lines before a paint", LVS_REPORT, report,
       bar(WM_VSCROLL, {SB_LINEDOWN, SB_LINEDOWN}), true, 4},
      {"a turn of the wheel", LVS_REPORT, report,
       [](HWND l, int) { SendMessage(l, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-WHEEL_DELTA)), 0); },
       true, 5},
      {"the next row made visible", LVS_REPORT, report,
       [](HWND l, int perPage) { SendMessage(l, LVM_ENSUREVISIBLE, WPARAM(perPage), FALSE); }, true, 3},
      {"back up by a line", LVS_REPORT, report, bar(WM_VSCROLL, {SB_LINEUP}), true, 4, true},
      {"sideways under the header", LVS_REPORT, Bounds(10, 10, 90, 160), bar(WM_HSCROLL, {SB_LINERIGHT, SB_LINERIGHT}),
       false, 0},
      {"icons down a line", LVS_ICON, Bounds(10, 10, 244, 184), bar(WM_VSCROLL, {SB_LINEDOWN}), true, 0},
      {"small icons down a line", LVS_SMALLICON, Bounds(10, 10, 244, 120),
       bar(WM_VSCROLL, {SB_LINEDOWN}), true, 0},
      {"a list a column along", LVS_LIST, Bounds(10, 10, 244, 120), bar(WM_HSCROLL, {SB_LINERIGHT}),
       false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    HWND l = MakeStyled(c.View, 60, c.Bounds, WS_VSCROLL | WS_HSCROLL);
    const int perPage = int(SendMessage(l, LVM_GETCOUNTPERPAGE, 0, 0));
    SetFocus(l);
    SetState(l, c.View == LVS_REPORT ? perPage - 1 : 0, kBoth, kBoth);
    if (c.StartPagedDown) SendMessage(l, WM_VSCROLL, SB_PAGEDOWN, 0);
    UpdateWindow(FParent);
    Pump();
    std::vector<int> painted;
    RecordPainted(painted);
    const RECT before = ItemRect(l, 0, LVIR_BOUNDS);
    c.Act(l, perPage);
    // Before the paint, less than half of the items' area waits for it.
    RECT rows, header{};
    GetClientRect(l, &rows);
    if (c.View == LVS_REPORT) GetClientRect(reinterpret_cast<HWND>(SendMessage(l, LVM_GETHEADER, 0, 0)), &header);
    rows.Top = header.Bottom;
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(l, update, FALSE);
    int waiting = 0;
    for (int y = rows.Top; y < rows.Bottom; ++y)
      for (int x = rows.Left; x < rows.Right; ++x) waiting += PtInRegion(update, x, y) ? 1 : 0;
    DeleteObject(update);
    EXPECT_LT(2 * waiting, rows.Width() * rows.Height());
    Pump();
    const RECT after = ItemRect(l, 0, LVIR_BOUNDS);
    EXPECT_NE(c.Vertical ? after.Top : after.Left, c.Vertical ? before.Top : before.Left);
    std::sort(painted.begin(), painted.end());
    painted.erase(std::unique(painted.begin(), painted.end()), painted.end());
    if (c.MostPainted) {
      EXPECT_LE(painted.size(), c.MostPainted);
    }
    FAnswer = nullptr;
    headless::TScreenshot now, fresh;
    ASSERT_TRUE(headless::CaptureWindow(l, now));
    RedrawWindow(l, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Pump();
    ASSERT_TRUE(headless::CaptureWindow(l, fresh));
    EXPECT_EQ(now.Pixels, fresh.Pixels);
    DestroyWindow(l);
  }
}

// The list keeps its selected rows and its focus as runs beside the rows:
// after every kind of change, the count, the selected rows found one after
// another (either way) and the focused row agree with the rows' own states.
TEST_F(ListViews, SelectionKeptBesideTheRowsAgreesWithThem) {
  HWND l = MakeList(0, 0, 12);
  auto insert = [&](int at, UINT state) {
    LVITEM it;
    it.mask = LVIF_TEXT | LVIF_STATE;
    it.iItem = at;
    it.pszText = const_cast<char*>("new");
    it.state = state;
    it.stateMask = kBoth;
    SendMessage(l, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it));
  };
  struct Step {
    const char* What;
    std::function<void()> Act;
  };
  const std::vector<Step> steps = {
      {"two rows and the focus", [&] { SetState(l, 2, kSel, kSel); SetState(l, 5, kBoth, kBoth); }},
      {"a row inserted before them", [&] { insert(0, 0); }},
      {"a row appended", [&] { insert(99, 0); }},
      {"a selected, focused row inserted between", [&] { insert(4, kBoth); }},
      {"a row deleted before them", [&] { SendMessage(l, LVM_DELETEITEM, 0, 0); }},
      {"a selected row deleted", [&] { SendMessage(l, LVM_DELETEITEM, 2, 0); }},
      {"sorted backwards", [&] { SendMessage(l, LVM_SORTITEMS, 1, reinterpret_cast<LPARAM>(&CompareByParam)); }},
      {"a click", [&] { ClickRow(l, 3); }},
      {"a shift+click", [&] { ClickRow(l, 6, VK_SHIFT); }},
      {"a ctrl+click inside", [&] { ClickRow(l, 4, VK_CONTROL); }},
      {"shift+end", [&] {
         headless::InjectKey(VK_SHIFT, true);
         headless::InjectKeyPress(VK_END);
         headless::InjectKey(VK_SHIFT, false);
         Pump();
       }},
      {"all from code", [&] { SetState(l, -1, kSel, kSel); }},
      {"a row deleted from all", [&] { SendMessage(l, LVM_DELETEITEM, 7, 0); }},
      {"none from code", [&] { SetState(l, -1, 0, kBoth); }},
      {"down from nothing", [&] { headless::InjectKeyPress(VK_DOWN); Pump(); }},
      {"everything deleted", [&] { SendMessage(l, LVM_DELETEALLITEMS, 0, 0); }},
  };
  SetFocus(l);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.What);
    s.Act();
    const int count = int(SendMessage(l, LVM_GETITEMCOUNT, 0, 0));
    std::vector<int> selected, focused;
    for (int i = 0; i < count; ++i) {
      const UINT state = UINT(SendMessage(l, LVM_GETITEMSTATE, WPARAM(i), kBoth));
      if (state & kSel) selected.push_back(i);
      if (state & kFoc) focused.push_back(i);
    }
    EXPECT_LE(focused.size(), 1u);
    EXPECT_EQ(Selected(l), selected);
    EXPECT_EQ(SendMessage(l, LVM_GETSELECTEDCOUNT, 0, 0), LRESULT(selected.size()));
    std::vector<int> backwards;
    for (int i = -1; (i = int(SendMessage(l, LVM_GETNEXTITEM, WPARAM(i), LVNI_SELECTED | LVNI_ABOVE))) >= 0;)
      backwards.insert(backwards.begin(), i);
    EXPECT_EQ(backwards, selected);
    EXPECT_EQ(SendMessage(l, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED),
              focused.empty() ? -1 : focused[0]);
  }
}

// A key that moves the selection past the last row in view moves the rows
// on the screen and paints only the row that comes into sight and the two
// whose selection changed; the window then looks as a full repaint paints
// it.
TEST_F(ListViews, AStepPastTheRowsInViewPaintsOnlyWhatItChanged) {
  HWND l = MakeList(LVS_SHOWSELALWAYS, LVS_EX_FULLROWSELECT, 40);
  const int perPage = int(SendMessage(l, LVM_GETCOUNTPERPAGE, 0, 0));
  std::vector<int> painted;
  RecordPainted(painted);
  SetFocus(l);
  SetState(l, perPage - 1, kBoth, kBoth);
  UpdateWindow(FParent);
  Pump();
  auto fullRepaint = [&] {
    headless::TScreenshot now, fresh;
    EXPECT_TRUE(headless::CaptureWindow(l, now));
    RedrawWindow(l, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    Pump();
    EXPECT_TRUE(headless::CaptureWindow(l, fresh));
    return now.Pixels == fresh.Pixels;
  };
  for (WPARAM key : {WPARAM(VK_DOWN), WPARAM(VK_DOWN), WPARAM(VK_UP), WPARAM(VK_UP), WPARAM(VK_UP)}) {
    SCOPED_TRACE(key == VK_DOWN ? "down" : "up");
    const int top = int(SendMessage(l, LVM_GETTOPINDEX, 0, 0));
    painted.clear();
    headless::InjectKeyPress(uint16_t(key));
    Pump();
    std::sort(painted.begin(), painted.end());
    painted.erase(std::unique(painted.begin(), painted.end()), painted.end());
    const int focus = int(SendMessage(l, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
    if (SendMessage(l, LVM_GETTOPINDEX, 0, 0) != top) {
      const int cameIn = key == VK_DOWN ? top + perPage : top - 1;
      EXPECT_LE(painted.size(), 3u);
      EXPECT_NE(std::find(painted.begin(), painted.end(), cameIn), painted.end());
    } else {
      EXPECT_LE(painted.size(), 2u);
    }
    EXPECT_NE(std::find(painted.begin(), painted.end(), focus), painted.end());
    EXPECT_TRUE(fullRepaint());
  }
  FAnswer = nullptr;
}

// A step that scrolls a long list by a row draws its scroll bar again only
// when the thumb moved by a pixel: most steps leave the frame alone, and
// every step leaves the window as a full repaint paints it.
TEST_F(ListViews, AStepRedrawsTheScrollBarOnlyWhenItsThumbMoves) {
  HWND l = MakeList(LVS_SHOWSELALWAYS, LVS_EX_FULLROWSELECT, 2000);
  const int perPage = int(SendMessage(l, LVM_GETCOUNTPERPAGE, 0, 0));
  static int framesPainted;
  static WNDPROC previous;
  framesPainted = 0;
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
      l, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM p) {
        if (m == WM_NCPAINT) ++framesPainted;
        return CallWindowProc(previous, h, m, w, p);
      })));
  SetFocus(l);
  SetState(l, perPage - 1, kBoth, kBoth);
  UpdateWindow(FParent);
  Pump();
  int moved = 0, still = 0;
  for (int k = 0; k < 60; ++k) {
    SCROLLBARINFO before, after;
    GetScrollBarInfo(l, OBJID_VSCROLL, &before);
    framesPainted = 0;
    headless::InjectKeyPress(VK_DOWN);
    Pump();
    GetScrollBarInfo(l, OBJID_VSCROLL, &after);
    const bool thumbMoved = after.xyThumbTop != before.xyThumbTop;
    (thumbMoved ? moved : still)++;
    EXPECT_EQ(framesPainted > 0, thumbMoved) << k;
  }
  EXPECT_GT(still, moved);
  headless::TScreenshot now, fresh;
  ASSERT_TRUE(headless::CaptureWindow(l, now));
  RedrawWindow(l, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  Pump();
  ASSERT_TRUE(headless::CaptureWindow(l, fresh));
  EXPECT_EQ(now.Pixels, fresh.Pixels);
  SetWindowLongPtr(l, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
}

// While redrawing is off (WM_SETREDRAW) rows come in without laying out
// the scroll bars or asking for a repaint; both happen once it is on again.
TEST_F(ListViews, RowsAddedWhileRedrawIsOffLayOutOnceItIsOn) {
  HWND l = MakeList(0, 0, 2);
  UpdateWindow(FParent);
  Pump();
  SendMessage(l, WM_SETREDRAW, FALSE, 0);
  for (int i = 0; i < 40; ++i) Add(l, 100, "Row " + std::to_string(i), i);
  SetState(l, 30, kBoth, kBoth);
  EXPECT_FALSE(GetWindowLongPtr(l, GWL_STYLE) & WS_VSCROLL);
  EXPECT_FALSE(GetUpdateRect(l, nullptr, FALSE));
  SendMessage(l, WM_SETREDRAW, TRUE, 0);
  EXPECT_TRUE(GetWindowLongPtr(l, GWL_STYLE) & WS_VSCROLL);
  EXPECT_TRUE(GetUpdateRect(l, nullptr, FALSE));
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  GetScrollInfo(l, SB_VERT, &si);
  EXPECT_EQ(si.nMax, 41);
  Pump();
  headless::TScreenshot now, fresh;
  ASSERT_TRUE(headless::CaptureWindow(l, now));
  RedrawWindow(l, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
  Pump();
  ASSERT_TRUE(headless::CaptureWindow(l, fresh));
  EXPECT_EQ(now.Pixels, fresh.Pixels);
}

// Rows whose texts are the parent's (LPSTR_TEXTCALLBACK): the list keeps no
// copy and asks, with the row's data value, whenever it needs a label or a
// sub-item: to read it, to find an item by it, to paint it. A text the
// parent points at may be longer than the list's own buffer.
TEST_F(ListViews, RowsWhoseTextsTheParentTellsAreAskedForEachTime) {
  HWND l = MakeList(0, 0, 0);
  std::vector<std::string> labels = {"alpha", "beta", std::string(400, 'g')};
  std::vector<std::pair<LPARAM, int>> asked;
  std::string told;
  FAnswer = [&](NMHDR* nm) -> LRESULT {
    if (nm->code != LVN_GETDISPINFO) return 0;
    auto* d = reinterpret_cast<NMLVDISPINFO*>(nm);
    asked.push_back({d->item.lParam, d->item.iSubItem});
    told = d->item.iSubItem == 0 ? labels[size_t(d->item.lParam)]
                                 : "size " + std::to_string(d->item.lParam);
    d->item.pszText = told.data();
    return 0;
  };
  for (int i = 0; i < 3; ++i) {
    LVITEM it;
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = i;
    it.pszText = LPSTR_TEXTCALLBACK;
    it.lParam = i;
    ASSERT_EQ(SendMessage(l, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it)), i);
  }
  auto textOf = [&](int item, int sub) {
    char buffer[512] = {};
    LVITEM it;
    it.iSubItem = sub;
    it.pszText = buffer;
    it.cchTextMax = int(sizeof buffer);
    SendMessage(l, LVM_GETITEMTEXT, WPARAM(item), reinterpret_cast<LPARAM>(&it));
    return std::string(buffer);
  };
  EXPECT_EQ(textOf(1, 0), "beta");
  EXPECT_EQ(textOf(2, 1), "size 2");
  EXPECT_EQ(textOf(2, 0), labels[2]);
  labels[1] = "gamma";  // the parent's text changed: the next ask tells it
  EXPECT_EQ(textOf(1, 0), "gamma");
  LVFINDINFO find{};
  find.flags = LVFI_STRING;
  find.psz = "GAMMA";
  EXPECT_EQ(SendMessage(l, LVM_FINDITEM, WPARAM(-1), reinterpret_cast<LPARAM>(&find)), 1);
  asked.clear();
  UpdateWindow(FParent);
  Pump();
  RedrawWindow(l, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_NE(std::find(asked.begin(), asked.end(), std::pair<LPARAM, int>{0, 0}), asked.end());
  EXPECT_NE(std::find(asked.begin(), asked.end(), std::pair<LPARAM, int>{0, 1}), asked.end());
  // Shown again on asking, and only the rows named.
  UpdateWindow(l);
  EXPECT_FALSE(GetUpdateRect(l, nullptr, FALSE));
  EXPECT_TRUE(SendMessage(l, LVM_REDRAWITEMS, 1, 1));
  RECT row{};
  row.Left = LVIR_BOUNDS;
  SendMessage(l, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(l, &update, FALSE));
  EXPECT_EQ(update.Top, row.Top);
  EXPECT_EQ(update.Bottom, row.Bottom);
  EXPECT_FALSE(SendMessage(l, LVM_REDRAWITEMS, 2, 5));
  FAnswer = nullptr;
}

// --- Virtual lists -------------------------------------------------------------------

TEST_F(ListViews, VirtualListsKeepCountAndRunsAndAskForTheRest) {
  constexpr int kCount = 1000000;
  std::vector<int> asked;
  std::vector<std::pair<int, int>> runs;
  std::vector<std::pair<std::string, int>> sought;
  FAnswer = [&](NMHDR* nm) -> LRESULT {
    if (nm->code == LVN_GETDISPINFO) {
      auto* d = reinterpret_cast<NMLVDISPINFO*>(nm);
      asked.push_back(d->item.iItem);
      if (d->item.mask & LVIF_TEXT) {
        std::string t = "Row " + std::to_string(d->item.iItem);
        std::snprintf(d->item.pszText, size_t(d->item.cchTextMax), "%s", t.c_str());
      }
      return 0;
    }
    if (nm->code == LVN_ODSTATECHANGED) {
      auto* s = reinterpret_cast<NMLVODSTATECHANGE*>(nm);
      runs.push_back({s->iFrom, s->iTo});
      return 0;
    }
    if (nm->code == LVN_ODFINDITEM) {
      auto* f = reinterpret_cast<NMLVFINDITEM*>(nm);
      sought.push_back({f->lvfi.psz, f->iStart});
      return 123456;
    }
    return 0;
  };
  HWND l = MakeList(LVS_OWNERDATA | WS_VSCROLL, 0, 0);
  SendMessage(l, LVM_SETITEMCOUNT, kCount, 0);
  EXPECT_EQ(SendMessage(l, LVM_GETITEMCOUNT, 0, 0), kCount);
  UpdateWindow(FParent);
  Pump();
  const int page = int(SendMessage(l, LVM_GETCOUNTPERPAGE, 0, 0));
  ASSERT_FALSE(asked.empty());
  EXPECT_LE(*std::max_element(asked.begin(), asked.end()), page);
  EXPECT_EQ(Text(l, 777, 0), "Row 777");

  // To the end and back: only the rows shown are asked for.
  asked.clear();
  SendMessage(l, WM_VSCROLL, SB_BOTTOM, 0);
  UpdateWindow(l);
  EXPECT_EQ(SendMessage(l, LVM_GETTOPINDEX, 0, 0), kCount - page);
  ASSERT_FALSE(asked.empty());
  EXPECT_GE(*std::min_element(asked.begin(), asked.end()), kCount - page);

  // A click, then a Shift+click: one run reported for the range.
  SendMessage(l, WM_VSCROLL, SB_TOP, 0);
  SetFocus(l);
  ClickRow(l, 2);
  EXPECT_EQ(FChanged, (std::vector<TChange>{{2, 0, kBoth}}));
  FChanged.clear();
  ClickRow(l, 6, VK_SHIFT);
  EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{3, 6}}));
  EXPECT_EQ(FChanged, (std::vector<TChange>{{2, kBoth, kSel}, {6, kSel, kBoth}}));
  EXPECT_EQ(Selected(l), (std::vector<int>{2, 3, 4, 5, 6}));
  EXPECT_EQ(SendMessage(l, LVM_GETSELECTEDCOUNT, 0, 0), 5);

  // Everything selected and cleared from code: runs, never an item each.
  runs.clear();
  FChanged.clear();
  SetState(l, -1, kSel, kSel);
  EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{0, 1}, {7, kCount - 1}}));
  EXPECT_EQ(SendMessage(l, LVM_GETSELECTEDCOUNT, 0, 0), kCount);
  SendMessage(l, LVM_SETITEMCOUNT, 10, 0);  // the states past the count go
  EXPECT_EQ(SendMessage(l, LVM_GETSELECTEDCOUNT, 0, 0), 10);
  runs.clear();
  SetState(l, -1, 0, kSel);
  EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{0, 9}}));
  EXPECT_TRUE(FChanged.empty());

  // An item inserted or deleted moves the states after it.
  SetState(l, 4, kSel, kSel);
  LVITEM at;
  at.iItem = 2;
  EXPECT_EQ(SendMessage(l, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&at)), 2);
  EXPECT_EQ(Selected(l), std::vector<int>{5});
  EXPECT_EQ(SendMessage(l, LVM_DELETEITEM, 0, 0), TRUE);
  EXPECT_EQ(Selected(l), std::vector<int>{4});
  EXPECT_EQ(SendMessage(l, LVM_GETITEMCOUNT, 0, 0), 10);

  // Typing asks the parent to find the prefix; the list neither sorts nor
  // takes texts.
  SendMessage(l, LVM_SETITEMCOUNT, kCount, 0);
  SendMessage(l, WM_CHAR, 'r', 0);
  SendMessage(l, WM_CHAR, 'o', 0);
  // From the item after the focused one, then with the longer prefix from
  // the item found.
  EXPECT_EQ(sought, (std::vector<std::pair<std::string, int>>{{"r", 7}, {"ro", 123456}}));
  EXPECT_EQ(SendMessage(l, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), 123456);
  EXPECT_EQ(Selected(l), std::vector<int>{123456});
  EXPECT_EQ(SendMessage(l, LVM_SORTITEMS, 0, 0), FALSE);
  LVITEM it;
  it.mask = LVIF_TEXT;
  it.iItem = 3;
  it.pszText = const_cast<char*>("x");
  EXPECT_EQ(SendMessage(l, LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&it)), FALSE);
  FAnswer = nullptr;
}

// A plain list finds typed prefixes itself; one key typed again steps on.
TEST_F(ListViews, TypedPrefixesFindItems) {
  HWND l = MakeList(0, 0, 0);
  for (const char* t : {"apple", "Banana", "berry", "cherry", "blue"}) Add(l, 100, t, 0);
  SetFocus(l);
  auto focused = [&] { return int(SendMessage(l, LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED)); };
  struct Step {
    char32_t Key;
    int Want;
  } steps[] = {{'b', 1}, {'e', 2}, {'r', 2}};
  for (const Step& s : steps) {
    SendMessage(l, WM_CHAR, s.Key, 0);
    EXPECT_EQ(focused(), s.Want);
  }
  AdvanceTestClock(2000);  // a pause: a new search
  for (int want : {4, 1, 2, 4}) {
    SendMessage(l, WM_CHAR, 'B', 0);
    EXPECT_EQ(focused(), want);
  }
  LVFINDINFO find;
  find.flags = LVFI_STRING;
  find.psz = "CHERRY";
  EXPECT_EQ(SendMessage(l, LVM_FINDITEM, WPARAM(-1), reinterpret_cast<LPARAM>(&find)), 3);
  find.flags = LVFI_PARTIAL | LVFI_WRAP;
  find.psz = "a";
  EXPECT_EQ(SendMessage(l, LVM_FINDITEM, 1, reinterpret_cast<LPARAM>(&find)), 0);
}

}  // namespace
}  // namespace plat::testing
