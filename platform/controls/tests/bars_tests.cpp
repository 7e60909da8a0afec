// The status bar, progress bar, track bar, up-down and tab control: their
// messages, what they tell the parent and when, and how they look.
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/edit.h"
#include "platform/controls/header.h"
#include "platform/controls/progress.h"
#include "platform/controls/statusbar.h"
#include "platform/controls/tabctrl.h"
#include "platform/controls/tests/controls_test_support.h"
#include "platform/controls/trackbar.h"
#include "platform/controls/updown.h"
#include "platform/user/nonclient.h"
#include "testing/golden.h"

namespace plat::testing {
namespace {

// One scroll message the parent received. Code is the low word of wParam and Pos is the high word
// read as a signed 16-bit value, so a position of -3 stays -3 instead of 65533. The defaulted ==
// lets a whole vector of them be compared in one EXPECT_EQ.
struct TScroll {
  UINT Msg;
  int Code;
  int Pos;
  bool operator==(const TScroll&) const = default;
};

// The fixture records what the parent hears from a control: scroll messages in FScrolls and
// WM_NOTIFY codes in FCodes. A test can also answer notifications through FAnswer, or paint
// owner-drawn items through FDraw.
class Bars : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // Scroll messages are only recorded, never answered. A WM_NOTIFY code is recorded before
    // FAnswer is asked, so a notification the test vetoes still shows up in FCodes.
    ParentLog().Handler = [this](HWND, UINT m, WPARAM w, LPARAM l, bool& handled) -> LRESULT {
      if (m == WM_HSCROLL || m == WM_VSCROLL)
        FScrolls.push_back({m, int(LOWORD(uint32_t(w))), int(int16_t(HIWORD(uint32_t(w))))});
      if (m == WM_NOTIFY) {
        auto* nm = reinterpret_cast<NMHDR*>(l);
        FCodes.push_back(nm->code);
        // With FAnswer set, its result becomes the parent's reply. For example, a non-zero answer
        // to TCN_SELCHANGING or UDN_DELTAPOS stops the change.
        if (FAnswer) {
          handled = true;
          return FAnswer(nm);
        }
      }
      // Without FDraw the message is left unhandled; with it, the parent answers TRUE after FDraw
      // has painted.
      if (m == WM_DRAWITEM && FDraw) {
        handled = true;
        FDraw(reinterpret_cast<DRAWITEMSTRUCT*>(l));
        return TRUE;
      }
      return 0;
    };
  }
  // Text longer than 63 bytes is cut to fit the buffer and its terminator.
  static std::string TextOf(HWND h) {
    char buf[64] = {};
    GetWindowText(h, buf, sizeof buf);
    return buf;
  }
  // Kept in order of arrival; tests clear it before each step they check.
  std::vector<TScroll> FScrolls;
  std::vector<UINT> FCodes;
  // When null, notifications are only logged and the parent answers 0.
  std::function<LRESULT(NMHDR*)> FAnswer;
  std::function<void(DRAWITEMSTRUCT*)> FDraw;
};

// Each control is made small and then resized, and compared pixel for pixel with the same control
// made at the final size. Any layout that is worked out at creation and not redone on resize shows
// up as differing pixels.
TEST_F(Bars, GrownControlsLookAsIfMadeAtTheirNewSize) {
  struct Case {
    const char* Class;
    DWORD Style;
    std::function<void(HWND)> Fill;
  };
  // These are non-const arrays because pszText is a non-const char*. They are static so the
  // capture-less fill lambdas can use them.
  static char first[] = "One", second[] = "Two";
  const Case cases[] = {
      {PROGRESS_CLASS, 0, [](HWND h) { SendMessage(h, PBM_SETPOS, 50, 0); }},
      {TRACKBAR_CLASS, TBS_AUTOTICKS, [](HWND h) { SendMessage(h, TBM_SETPOS, TRUE, 30); }},
      {UPDOWN_CLASS, 0, [](HWND) {}},
      {STATUSCLASSNAME, SBARS_SIZEGRIP | CCS_NORESIZE | CCS_NOPARENTALIGN,
       [](HWND h) {
         // Part 0 ends at x = 40; the -1 makes the last part run to the bar's right edge.
         int parts[] = {40, -1};
         SendMessage(h, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
         SendMessage(h, SB_SETTEXT, 1, reinterpret_cast<LPARAM>("Ready"));
       }},
      {WC_TABCONTROL, 0,
       [](HWND h) {
         for (char* text : {first, second}) {
           TCITEM item;
           item.mask = TCIF_TEXT;
           item.pszText = text;
           // Index 9 is past the item count both times, so each tab goes in after the ones already
           // there.
           SendMessage(h, TCM_INSERTITEM, 9, reinterpret_cast<LPARAM>(&item));
         }
       }},
      {WC_HEADER, 0,
       [](HWND h) {
         for (char* text : {first, second}) {
           HDITEM item;
           item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
           item.cxy = 40;
           item.fmt = HDF_CENTER;
           item.pszText = text;
           SendMessage(h, HDM_INSERTITEM, 9, reinterpret_cast<LPARAM>(&item));
         }
       }},
  };
  // Each control is filled, then painted and pumped, so the capture sees a finished paint.
  auto make = [this](const Case& c, int cx, int cy) {
    HWND h = CreateWindowEx(0, c.Class, "", WS_CHILD | WS_VISIBLE | c.Style, 10, 10, cx, cy,
                            FParent, nullptr, nullptr, nullptr);
    c.Fill(h);
    UpdateWindow(h);
    Pump();
    return h;
  };
  for (const Case& c : cases) {
    HWND grown = make(c, 90, 24);
    // Only the size changes, from 90x24 to 150x40; the position and Z order stay.
    SetWindowPos(grown, nullptr, 0, 0, 150, 40, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    headless::TScreenshot after, fresh;
    ASSERT_TRUE(headless::CaptureWindow(grown, after));
    DestroyWindow(grown);
    Pump();  // the parent paints where it was before the new one is made
    HWND made = make(c, 150, 40);
    ASSERT_TRUE(headless::CaptureWindow(made, fresh));
    DestroyWindow(made);
    Pump();
    ASSERT_EQ(after.Width, fresh.Width);
    ASSERT_EQ(after.Height, fresh.Height);
    // The differing pixels are counted, and the first one is remembered so a failure points at it.
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < after.Height; ++y)
      for (int x = 0; x < after.Width; ++x)
        if (after.At(x, y) != fresh.At(x, y) && differing++ == 0) firstX = x, firstY = y;
    EXPECT_EQ(differing, 0) << c.Class << ", first at " << firstX << "," << firstY;
  }
}

TEST_F(Bars, StatusBarPartsOwnerDrawAndAChildProgressBar) {
  // The 10x10 bounds asked for are not kept: the checks below expect the bar to set its own height
  // and to span the parent's bottom edge.
  HWND sb = Child(STATUSCLASSNAME, "", SBARS_SIZEGRIP, Bounds(0, 0, 10, 10), 20);
  RECT bar;
  GetWindowRect(sb, &bar);
  RECT parent;
  GetWindowRect(FParent, &parent);
  EXPECT_EQ(bar.Height(), kStatusBarHeight);  // the default height
  EXPECT_EQ(bar.Bottom, parent.Bottom);       // along the parent's bottom edge
  EXPECT_EQ(bar.Width(), parent.Width());

  // These are three right edges at 100 and 250; the -1 stretches the last part to the right edge.
  int edges[] = {100, 250, -1};
  EXPECT_TRUE(SendMessage(sb, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges)));
  // A part count of zero is refused, and the three parts set above stay.
  EXPECT_FALSE(SendMessage(sb, SB_SETPARTS, 0, reinterpret_cast<LPARAM>(edges)));
  EXPECT_EQ(SendMessage(sb, SB_GETPARTS, 0, 0), 3);
  struct Part {
    int Index;
    int Left, Right;
  };
  // Each part after the first starts 2 pixels past the previous right edge (102, 252). The last
  // part ends at 400, the width the -1 edge reaches here.
  for (Part p : {Part{0, 0, 100}, Part{1, 102, 250}, Part{2, 252, 400}}) {
    RECT r;
    ASSERT_TRUE(SendMessage(sb, SB_GETRECT, WPARAM(p.Index), reinterpret_cast<LPARAM>(&r)));
    EXPECT_EQ(r.Left, p.Left);
    EXPECT_EQ(r.Right, p.Right);
  }
  SendMessage(sb, SB_SETTEXT, 0, reinterpret_cast<LPARAM>("Frame 3 of 12"));
  // SB_GETTEXTLENGTH puts the length in its low word. The string is sized to exactly that, 13
  // here.
  std::string text(size_t(LOWORD(uint32_t(SendMessage(sb, SB_GETTEXTLENGTH, 0, 0)))), '\0');
  SendMessage(sb, SB_GETTEXT, 0, reinterpret_cast<LPARAM>(text.data()));
  EXPECT_EQ(text, "Frame 3 of 12");
  // There is no part 7, so the call fails.
  EXPECT_FALSE(SendMessage(sb, SB_SETTEXT, 7, reinterpret_cast<LPARAM>("no such part")));

  std::vector<DRAWITEMSTRUCT> drawn;
  // Each WM_DRAWITEM is copied before the part is filled red, so its fields can be checked after
  // the paint.
  FDraw = [&](DRAWITEMSTRUCT* dis) {
    drawn.push_back(*dis);
    HBRUSH b = CreateSolidBrush(RGB(200, 0, 0));
    FillRect(dis->hDC, &dis->rcItem, b);
    DeleteObject(b);
  };
  // With SBT_OWNERDRAW, the lParam 77 is kept as item data and not read as text. SB_GETTEXT on
  // that part then answers 77.
  SendMessage(sb, SB_SETTEXT, 1 | SBT_OWNERDRAW, 77);
  EXPECT_EQ(SendMessage(sb, SB_GETTEXT, 1, 0), 77);

  // A progress bar moved into the status bar shows over the last part.
  HWND pb = Child(PROGRESS_CLASS, "", PBS_SMOOTH, Bounds(10, 10, 50, 10), 21);
  // Once the progress bar is the status bar's child, the MoveWindow coordinates below are in the
  // status bar's client space.
  SetParent(pb, sb);
  RECT last;
  SendMessage(sb, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&last));
  // The progress bar is placed 2 pixels inside the last part on the left, top and bottom.
  MoveWindow(pb, last.Left + 2, last.Top + 2, 100, last.Height() - 4, TRUE);
  SendMessage(pb, PBM_SETPOS, 50, 0);
  UpdateWindow(FParent);
  Pump();
  // Only part 1 is owner-drawn, so exactly one draw comes. Its itemID is the part index and its
  // itemData is the 77 stored above.
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].itemID, 1u);
  EXPECT_EQ(drawn[0].itemData, 77u);
  EXPECT_EQ(drawn[0].hwndItem, sb);
  EXPECT_TRUE(ztest::MatchesGolden(FParent, "golden/statusbar.png"));

  // The parent's WM_SIZE passed on keeps the bar along the bottom.
  MoveWindow(FParent, 100, 100, 300, 200, TRUE);
  // The bar follows the parent only when it is sent WM_SIZE. The zero arguments show it reads the
  // parent's size itself, so it ends up 300 wide.
  SendMessage(sb, WM_SIZE, 0, 0);
  GetWindowRect(sb, &bar);
  GetWindowRect(FParent, &parent);
  EXPECT_EQ(bar.Bottom, parent.Bottom);
  EXPECT_EQ(bar.Width(), 300);
}

TEST_F(Bars, ProgressSteps) {
  HWND pb = Child(PROGRESS_CLASS, "", 0, Bounds(10, 10, 200, 16), 1);
  struct Step {
    UINT Msg;
    WPARAM W;
    LPARAM L;
    LRESULT Want;
    int Pos;
  };
  // Traced: the range becomes 10..50 and returns the old 0..100, pulling the position up from 0 to
  // 10. The step becomes 15 and returns the old 10. STEPIT from 50 gives 65; that is past 50, so
  // it wraps to 10 + (65 - 50) = 25, then 25 + 15 = 40. A delta of -100 clamps at the low end, 10.
  const Step steps[] = {
      {PBM_SETRANGE32, 10, 50, MAKELONG(0, 100), 10},  // the position follows into the range
      {PBM_SETPOS, 30, 0, 10, 30},                     // answers the old position
      {PBM_SETPOS, 99, 0, 30, 50},                     // clamped
      {PBM_SETSTEP, 15, 0, 10, 50},
      {PBM_STEPIT, 0, 0, 50, 25},  // past the end it starts again
      {PBM_STEPIT, 0, 0, 25, 40},
      {PBM_DELTAPOS, WPARAM(-100), 0, 40, 10},
      {PBM_GETRANGE, TRUE, 0, 10, 10},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Msg);
    EXPECT_EQ(SendMessage(pb, s.Msg, s.W, s.L), s.Want);
    EXPECT_EQ(SendMessage(pb, PBM_GETPOS, 0, 0), s.Pos);
  }
  // A progress bar sends the parent nothing, whatever is done to it.
  EXPECT_TRUE(ParentLog().Notes.empty());
}

TEST_F(Bars, TrackBarKeysMouseAndCode) {
  HWND tb = Child(TRACKBAR_CLASS, "", TBS_AUTOTICKS, Bounds(10, 10, 216, 30), 2);
  SendMessage(tb, TBM_SETRANGE, TRUE, MAKELONG(0, 200));
  SendMessage(tb, TBM_SETPAGESIZE, 0, 50);
  // Ticks every 25 across 0..200, the page is 50, and the bar starts at the middle, 100.
  SendMessage(tb, TBM_SETTICFREQ, 25, 0);
  SendMessage(tb, TBM_SETPOS, TRUE, 100);
  EXPECT_TRUE(FScrolls.empty());  // from code: no word
  SetFocus(tb);
  struct Key {
    uint16_t Vk;
    int Code;
    int Pos;
  };
  // Starting from 100: Right +1 gives 101, Up -1 gives 100, PageUp -50 gives 50, End gives 200.
  // PageDown at the maximum stays at 200, and Home gives 0. Each key reports its code and then
  // TB_ENDTRACK.
  for (Key k :
       {Key{VK_RIGHT, TB_LINEDOWN, 101}, Key{VK_UP, TB_LINEUP, 100}, Key{VK_PRIOR, TB_PAGEUP, 50},
        Key{VK_END, TB_BOTTOM, 200}, Key{VK_NEXT, TB_PAGEDOWN, 200}, Key{VK_HOME, TB_TOP, 0}}) {
    SCOPED_TRACE(k.Vk);
    FScrolls.clear();
    headless::InjectKeyPress(k.Vk);
    Pump();
    // Key codes carry no position, so Pos is 0 in both messages.
    EXPECT_EQ(FScrolls,
              (std::vector<TScroll>{{WM_HSCROLL, k.Code, 0}, {WM_HSCROLL, TB_ENDTRACK, 0}}));
    EXPECT_EQ(SendMessage(tb, TBM_GETPOS, 0, 0), k.Pos);
  }
  // Drag the thumb from 0 to the middle.
  RECT thumb;
  SendMessage(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  FScrolls.clear();
  // The drag starts at the thumb's centre, in screen coordinates, with the thumb at 0 after Home.
  // Moving 100 pixels is expected to land on 100, one unit per pixel for this bar.
  POINT from = ScreenOf(tb, (thumb.Left + thumb.Right) / 2, (thumb.Top + thumb.Bottom) / 2);
  headless::InjectMouseMove(from.X, from.Y);
  headless::InjectButton(0, true);
  headless::InjectMouseMove(from.X + 100, from.Y);
  headless::InjectButton(0, false);
  Pump();
  EXPECT_EQ(SendMessage(tb, TBM_GETPOS, 0, 0), 100);
  EXPECT_EQ(FScrolls, (std::vector<TScroll>{{WM_HSCROLL, TB_THUMBTRACK, 100},
                                            {WM_HSCROLL, TB_THUMBPOSITION, 100},
                                            {WM_HSCROLL, TB_ENDTRACK, 0}}));
  // A click on the channel right of the thumb pages once.
  FScrolls.clear();
  // x = 200 lies right of the thumb, now at 100, so one page of 50 is added and the bar reaches
  // 150.
  ClickAt(tb, 200, (thumb.Top + thumb.Bottom) / 2);
  EXPECT_EQ(SendMessage(tb, TBM_GETPOS, 0, 0), 150);
  EXPECT_EQ(FScrolls.front().Code, TB_PAGEDOWN);
  // The focus moves to the parent before the capture, so the golden image shows the bar without
  // the focus.
  SetFocus(FParent);
  UpdateWindow(FParent);
  Pump();
  EXPECT_TRUE(ztest::MatchesGolden(tb, "golden/trackbar.png"));
}

TEST_F(Bars, UpDownBuddyVetoAndRepeat) {
  HWND edit = Child(WC_EDIT, "", 0, Bounds(10, 10, 80, 20), 3);
  // UDS_AUTOBUDDY is expected to pick up the edit made just before as the buddy. UDS_ALIGNRIGHT
  // then docks the up-down against it.
  HWND ud =
      Child(UPDOWN_CLASS, "", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS,
            Bounds(0, 0, 16, 20), 4);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(ud, UDM_GETBUDDY, 0, 0)), edit);
  RECT er, ur;
  GetWindowRect(edit, &er);
  GetWindowRect(ud, &ur);
  // The 80-wide edit gave up the up-down's 16 pixels: 80 - 16 = 64.
  EXPECT_EQ(er.Width(), 64);  // the up-down took the buddy's right end
  EXPECT_EQ(ur.Left, er.Right);
  SendMessage(ud, UDM_SETRANGE32, 0, 5000);
  SendMessage(ud, UDM_SETPOS32, 0, 1234);
  // UDS_SETBUDDYINT writes the position into the buddy with a thousands separator. A position set
  // from code sends no scroll message.
  EXPECT_EQ(TextOf(edit), "1,234");
  EXPECT_TRUE(FScrolls.empty());

  // The buddy's text is where a step starts from.
  SetWindowText(edit, "4999");
  // The step starts from the typed 4999, not from 1234. One step up reaches the maximum, 5000, and
  // is reported as THUMBPOSITION and then ENDSCROLL.
  ClickAt(ud, 8, 4);  // upper arrow
  EXPECT_EQ(TextOf(edit), "5,000");
  EXPECT_EQ(FScrolls, (std::vector<TScroll>{{WM_VSCROLL, SB_THUMBPOSITION, 5000},
                                            {WM_VSCROLL, SB_ENDSCROLL, 5000}}));
  // A second click at the maximum leaves 5000; without UDS_WRAP the position does not wrap to 0.
  ClickAt(ud, 8, 4);  // at the top already: no wrap
  EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), 5000);

  // The parent vetoes.
  FAnswer = [](NMHDR* nm) -> LRESULT { return nm->code == UDN_DELTAPOS; };
  ClickAt(ud, 8, 16);
  EXPECT_EQ(TextOf(edit), "5,000");
  FAnswer = nullptr;

  // Held down, the lower arrow repeats on the clock: once at the press,
  // once after the first delay, then once per repeat period.
  FScrolls.clear();
  POINT down = ScreenOf(ud, 8, 16);
  headless::InjectMouseMove(down.X, down.Y);
  headless::InjectButton(0, true);
  Pump();
  AdvanceTestClock(kUpDownFirstDelay);
  Pump();
  for (int i = 0; i < 3; ++i) {
    AdvanceTestClock(kUpDownRepeat);
    Pump();
  }
  headless::InjectButton(0, false);
  Pump();
  // Starting from 5000, there is one step at the press, one after the first delay and three on
  // repeats: five steps in all, giving 4995.
  EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), 4995);
  EXPECT_EQ(FScrolls.back().Code, SB_ENDSCROLL);

  // Arrow keys in the buddy step too; bad text reports an error.
  SetFocus(edit);
  // UDS_ARROWKEYS lets Down pressed in the buddy step 4995 to 4994.
  headless::InjectKeyPress(VK_DOWN);
  Pump();
  EXPECT_EQ(TextOf(edit), "4,994");
  SetFocus(FParent);
  UpdateWindow(FParent);
  Pump();
  EXPECT_TRUE(ztest::MatchesGolden(FParent, "golden/updown.png"));
  SetWindowText(edit, "abc");
  BOOL error = FALSE;
  // When the buddy's text is not a number, UDM_GETPOS32 sets the BOOL that lParam points to.
  SendMessage(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error));
  EXPECT_TRUE(error);
}

TEST_F(Bars, TabsVetoKeysBottomAndAdjustedRect) {
  HWND tc = Child(WC_TABCONTROL, "", 0, Bounds(10, 10, 300, 150), 5);
  const char* names[] = {"Preview - Frame 1", "Palette", "Options"};
  for (int i = 0; i < 3; ++i) {
    TCITEM item;
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<char*>(names[i]);
    item.lParam = i + 1;
    // TCM_INSERTITEM answers the index the tab landed at.
    EXPECT_EQ(SendMessage(tc, TCM_INSERTITEM, WPARAM(i), reinterpret_cast<LPARAM>(&item)), i);
  }
  EXPECT_EQ(SendMessage(tc, TCM_GETCURSEL, 0, 0), 0);
  // TCM_SETCURSEL answers the previous selection, 0.
  EXPECT_EQ(SendMessage(tc, TCM_SETCURSEL, 2, 0), 0);
  EXPECT_TRUE(FCodes.empty());  // from code: no word

  RECT tab1;
  SendMessage(tc, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&tab1));
  // The point is 3 pixels inside the top-left corner of tab 1, in the control's client
  // coordinates.
  TCHITTESTINFO hit{POINT{tab1.Left + 3, tab1.Top + 3}, 0};
  EXPECT_EQ(SendMessage(tc, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);

  // Vetoing TCN_SELCHANGING keeps tab 2 selected, and no TCN_SELCHANGE follows.
  FAnswer = [](NMHDR* nm) -> LRESULT { return nm->code == TCN_SELCHANGING; };
  ClickAt(tc, tab1.Left + 3, tab1.Top + 3);
  EXPECT_EQ(SendMessage(tc, TCM_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(FCodes, (std::vector<UINT>{TCN_SELCHANGING}));
  FAnswer = nullptr;
  FCodes.clear();
  // With no veto, the same click selects tab 1 and sends both codes, the asking one first.
  ClickAt(tc, tab1.Left + 3, tab1.Top + 3);
  EXPECT_EQ(SendMessage(tc, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(FCodes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));

  struct Key {
    bool Ctrl, Shift;
    uint16_t Vk;
    int Sel;
  };
  // Starting from tab 1: Ctrl+Tab gives 2, Ctrl+Tab wraps to 0, Ctrl+Shift+Tab wraps back to 2,
  // and Left gives 1.
  for (Key k : {Key{true, false, VK_TAB, 2}, Key{true, false, VK_TAB, 0},
                Key{true, true, VK_TAB, 2}, Key{false, false, VK_LEFT, 1}}) {
    // Modifiers go down before the key and come up after it, in reverse order.
    if (k.Ctrl) headless::InjectKey(VK_CONTROL, true);
    if (k.Shift) headless::InjectKey(VK_SHIFT, true);
    headless::InjectKeyPress(k.Vk);
    if (k.Shift) headless::InjectKey(VK_SHIFT, false);
    if (k.Ctrl) headless::InjectKey(VK_CONTROL, false);
    Pump();
    EXPECT_EQ(SendMessage(tc, TCM_GETCURSEL, 0, 0), k.Sel);
  }

  // The display area, and back again.
  RECT area{0, 0, 300, 150};
  // FALSE turns the window rect into the display area. Its top must lie below the tab row, and the
  // bottom loses 2 pixels, giving 148.
  SendMessage(tc, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  EXPECT_GT(area.Top, tab1.Bottom - 1);
  EXPECT_EQ(area.Bottom, 148);
  const int topArea = area.Top;
  // TRUE is the inverse and gives back the full 300x150 rect.
  SendMessage(tc, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&area));
  EXPECT_EQ(area, (RECT{0, 0, 300, 150}));
  // TCS_BOTTOM is set after creation. Both TCM_ADJUSTRECT and TCM_GETITEMRECT below are expected
  // to follow it.
  SetWindowLongPtr(tc, GWL_STYLE, GetWindowLongPtr(tc, GWL_STYLE) | LONG_PTR(TCS_BOTTOM));
  RECT bottom{0, 0, 300, 150};
  SendMessage(tc, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&bottom));
  EXPECT_EQ(bottom.Top, 2);
  // The band the tabs took at the top (topArea) is now taken from the bottom, and the top keeps
  // only the 2-pixel border.
  EXPECT_EQ(bottom.Bottom, 150 - topArea);  // the tab row moved to the bottom
  SendMessage(tc, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&tab1));
  EXPECT_GE(tab1.Top, bottom.Bottom);

  // Deleting tabs keeps the choice on its tab.
  SendMessage(tc, TCM_DELETEITEM, 0, 0);
  // Tab 1 was selected; once tab 0 is deleted, that same tab is index 0.
  EXPECT_EQ(SendMessage(tc, TCM_GETCURSEL, 0, 0), 0);
  HWND top = Child(WC_TABCONTROL, "", 0, Bounds(10, 170, 300, 100), 6);
  (void)top;
  UpdateWindow(FParent);
  Pump();
  EXPECT_TRUE(ztest::MatchesGolden(tc, "golden/tabs_bottom.png"));
}

}  // namespace
}  // namespace plat::testing
