/*
 * Exercises the non-client behaviour of the windowing layer: hit testing over frames and bars,
 * client-area calculation, the size and move loop, system commands, scroll bars and their input,
 * cursors, the caret, context menus, icons and the default frame painting. Each test builds
 * windows with Make and hooks them through Log().Handlers, where a handler that returns a value
 * answers the message and std::nullopt leaves it to the rest of the chain. Input is queued with
 * the headless::Inject calls and delivered by Pump(). Results are read back from the message Log,
 * window state or screenshots. AdvanceTestClock drives everything that waits on time, such as
 * auto-repeat, double clicks and caret blinking.
 */
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/syserror.h"
#include "platform/rtl/units.h"
#include "platform/user/input.h"
#include "platform/user/modules.h"
#include "platform/user/nonclient.h"
#include "platform/user/paint.h"
#include "platform/user/tests/user_test_util.h"
#include "testing/golden.h"

// Declares the user_tests resource unit, which NamedCursorsComeFromTheProgramsCursorResources
// initializes and finalizes around its LoadCursor calls by name.
PLAT_DECLARE_RESOURCES(user_tests)

namespace plat::testing {
namespace {

// Adds two things to UserTest: a teardown that undoes any drag left half done, and helpers for hit
// tests and for the scroll codes a window has logged.
class NonClient : public UserTest {
 protected:
  // A case that fails inside a loop can leave the capture set or the left button down. Releasing
  // both here keeps the next test from starting with pressed button state. A negative
  // GetAsyncKeyState means the button's high bit is set, so it is still down.
  void TearDown() override {
    ReleaseCapture();
    if (GetAsyncKeyState(VK_LBUTTON) < 0) headless::InjectButton(0, false);
    UserTest::TearDown();
  }
  // Sends WM_NCHITTEST with a screen point packed into lParam and returns the HT* code.
  static LRESULT Hit(HWND h, int x, int y) { return SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(x, y)); }
  // The SB_* codes and thumb positions a window received, in order.
  static std::vector<std::pair<int, int>> ScrollCodes(HWND h) {
    std::vector<std::pair<int, int>> out;
    // Scans the whole log, so the caller must Clear it or use a fresh window. The low word of
    // wParam is the SB_* code and the high word is a 16-bit position, so any larger thumb position
    // arrives truncated.
    for (auto& e : Log().Entries)
      if (e.Wnd == h && (e.Msg == WM_VSCROLL || e.Msg == WM_HSCROLL))
        out.push_back({LOWORD(uint32_t(e.WParam)), HIWORD(uint32_t(e.WParam))});
    return out;
  }
};

// The window spans 100..300 x 100..250 on screen, so its client is 104..280 x 123..230. The
// vertical bar sits at x 280..296 and the horizontal bar at y 230..246, each 16 wide, inside the
// 4-pixel frame.
TEST_F(NonClient, HitTestMapOverAFramedWindowWithScrollBars) {
  // 200 x 150 at (100, 100): frame 4, caption 19, client 4..180 x 23..130.
  HWND h = Make(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_VSCROLL | WS_HSCROLL,
                Bounds(100, 100, 200, 150));
  struct Case {
    int X, Y;
    LRESULT Code;
  };
  // A worked example: (288, 238) lies in both bars' spans, which is the corner box, so it reads
  // HTGROWBOX. (292, 110) is in the caption row near its right end, where the close button sits.
  // (99, 120) is one pixel left of the window.
  const Case cases[] = {
      {150, 170, HTCLIENT},     {99, 120, HTNOWHERE},      {150, 110, HTCAPTION},
      {292, 110, HTCLOSE},      {101, 150, HTLEFT},        {298, 150, HTRIGHT},
      {150, 101, HTTOP},        {150, 248, HTBOTTOM},      {101, 101, HTTOPLEFT},
      {298, 101, HTTOPRIGHT},   {101, 248, HTBOTTOMLEFT},  {298, 248, HTBOTTOMRIGHT},
      {288, 170, HTVSCROLL},    {150, 238, HTHSCROLL},     {288, 238, HTGROWBOX},
  };
  // Streams the point so a failure names the case that broke.
  for (const Case& c : cases) EXPECT_EQ(Hit(h, c.X, c.Y), c.Code) << c.X << "," << c.Y;
}

TEST_F(NonClient, TransparentChildPassesThePointToItsParent) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
  HWND glass = Make(WS_CHILD | WS_VISIBLE, Bounds(10, 10, 50, 50), top);
  // Answering HTTRANSPARENT makes the hit test skip glass and keep looking beneath it.
  Log().Handlers[glass] = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_NCHITTEST) return HTTRANSPARENT;
    return std::nullopt;
  };
  // (20, 20) is inside glass (10..60) and top, so only the transparent answer can send the click
  // to top.
  headless::InjectClick(20, 20);
  Pump();
  EXPECT_EQ(Log().Count(top, WM_LBUTTONDOWN), 1u);
  EXPECT_EQ(Log().Count(glass, WM_LBUTTONDOWN), 0u);
}

TEST_F(NonClient, TransparentChildPassesThePointToTheSiblingBelowIt) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
  HWND below = Make(WS_CHILD | WS_VISIBLE, Bounds(0, 0, 40, 40), top);
  HWND glass = Make(WS_CHILD | WS_VISIBLE, Bounds(10, 10, 50, 50), top);
  // Puts glass above below in the z order, so the hit test reaches glass first and has to pass
  // through it.
  SetWindowPos(glass, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Log().Handlers[glass] = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_NCHITTEST) return HTTRANSPARENT;
    return std::nullopt;
  };
  headless::InjectClick(20, 20);  // over both: the sibling below takes it
  Pump();
  EXPECT_EQ(Log().Count(below, WM_LBUTTONDOWN), 1u);
  // (50, 50) is outside below (0..40) and inside glass (10..60), so only the parent is left under
  // the point.
  headless::InjectClick(50, 50);  // over the glass alone: the parent takes it
  Pump();
  EXPECT_EQ(Log().Count(top, WM_LBUTTONDOWN), 1u);
  EXPECT_EQ(Log().Count(glass, WM_LBUTTONDOWN), 0u);
}

TEST_F(NonClient, CalcSizeHandlersShrinkFurtherAndRerunOnFrameChange) {
  HWND h = Make(WS_POPUP | WS_BORDER, Bounds(0, 0, 100, 80));
  int inset = 0;
  // Runs DefWindowProc first so the default border shrink is applied, then trims the proposed
  // client rect that lp points to. The inset therefore stacks on the border rather than replacing
  // it.
  Log().Handlers[h] = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
    if (m != WM_NCCALCSIZE) return std::nullopt;
    DefWindowProc(w, m, wp, lp);
    auto* r = reinterpret_cast<RECT*>(lp);
    r->Left += inset;
    r->Bottom -= inset;
    return 0;
  };
  RECT cr;
  GetClientRect(h, &cr);
  // WS_BORDER takes 1 pixel from each side: 100 x 80 becomes 98 x 78 while inset is still 0.
  EXPECT_EQ(cr, Bounds(0, 0, 98, 78));
  // Changing inset alone changes nothing. SWP_FRAMECHANGED is what makes WM_NCCALCSIZE run again.
  inset = 5;
  SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  GetClientRect(h, &cr);
  // 98 - 5 = 93 wide and 78 - 5 = 73 high.
  EXPECT_EQ(cr, Bounds(0, 0, 93, 73));
  POINT o{0, 0};
  ClientToScreen(h, &o);
  // The client origin is the 1-pixel border plus the 5-pixel left inset on x, and only the border
  // on y, because the handler trims only the left and bottom edges.
  EXPECT_EQ(o, (POINT{6, 1}));
}

TEST_F(NonClient, SizeAndMoveLoopFollowInjectedInput) {
  struct Case {
    const char* Name;
    POINT Press;  // on the frame of a 200 x 150 window at (100, 100)
    int Dx, Dy;
    bool Escape;
    int SizingGrow;  // WM_SIZING adds this to the right edge
    int MaxWidth;    // WM_GETMINMAXINFO track limit (0: none)
    TRect Want;
  };
  // Worked numbers: "sizing handler" drags the right edge by 20 to 220, and WM_SIZING adds 7 to
  // make 227. "max track" would reach 300 but stops at 250. "min track" drags the left edge right
  // by 180 and stops once the width is down to 112, keeping the right edge at 300 (188 + 112).
  const Case cases[] = {
      {"move by caption", {150, 110}, 30, -20, false, 0, 0, Bounds(130, 80, 200, 150)},
      {"bottom-right", {298, 248}, 20, 10, false, 0, 0, Bounds(100, 100, 220, 160)},
      {"sizing handler", {298, 150}, 20, 0, false, 7, 0, Bounds(100, 100, 227, 150)},
      {"max track", {298, 150}, 100, 0, false, 0, 250, Bounds(100, 100, 250, 150)},
      {"min track from the left", {101, 150}, 180, 0, false, 0, 0, Bounds(188, 100, 112, 150)},
      {"escape restores", {150, 110}, 30, 30, true, 0, 0, Bounds(100, 100, 200, 150)},
  };
  for (const Case& c : cases) {
    Log().Clear();
    HWND h = Make(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, Bounds(100, 100, 200, 150));
    // The loop runs inside Pump and ends only once it reads the release or Escape. Its input must
    // therefore already be queued when it starts, which is why the handler queues a halfway move,
    // the final move, and then the release or the Escape key-down.
    Log().Handlers[h] = [&](HWND w, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
      if (m == WM_ENTERSIZEMOVE) {
        // The pointer moves while the loop holds the capture.
        headless::InjectMouseMove(c.Press.X + c.Dx / 2, c.Press.Y + c.Dy / 2);
        headless::InjectMouseMove(c.Press.X + c.Dx, c.Press.Y + c.Dy);
        if (c.Escape) headless::InjectKey(VK_ESCAPE, true);
        else headless::InjectButton(0, false);
      }
      if (m == WM_SIZING) reinterpret_cast<RECT*>(lp)->Right += c.SizingGrow;
      // Checking the capture applies the track limit only while the loop is running, leaving the
      // window's other size queries alone.
      if (m == WM_GETMINMAXINFO && c.MaxWidth && GetCapture() == w)
        reinterpret_cast<MINMAXINFO*>(lp)->ptMaxTrackSize.X = c.MaxWidth;
      return std::nullopt;
    };
    headless::InjectMouseMove(c.Press.X, c.Press.Y);
    headless::InjectButton(0, true);
    Pump();
    // Escape ended the loop with the button still down. The key-up and the release are sent
    // afterwards so nothing stays pressed into the next case.
    if (c.Escape) {
      headless::InjectKey(VK_ESCAPE, false);
      headless::InjectButton(0, false);
      Pump();
    }
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r, c.Want) << c.Name;
    // Log().Of lists the message ids h received in order. ASSERT is used because comparing the two
    // iterators below needs both of them found.
    auto all = Log().Of(h);
    auto enter = std::find(all.begin(), all.end(), UINT(WM_ENTERSIZEMOVE));
    auto exit = std::find(all.begin(), all.end(), UINT(WM_EXITSIZEMOVE));
    ASSERT_TRUE(enter != all.end() && exit != all.end()) << c.Name;
    EXPECT_LT(enter, exit) << c.Name;
    EXPECT_EQ(GetCapture(), nullptr) << c.Name;
    DestroyWindow(h);
  }
}

// The form is 200 x 150 with a 4-pixel frame, so its client is 192 x 142. A bar at y 122 with
// height 20 reaches the client's bottom, and with width 192 its bottom-right corner is the form's
// client corner.
TEST_F(NonClient, SizeGripOfAChildInTheCornerSizesTheForm) {
  // A bar along the bottom of the 192 x 142 client (or short of its right
  // end) answering a grip or a bottom-right corner.
  const struct {
    const char* Name;
    LRESULT Hit;
    // In "corner elsewhere" the bar stops 6 short of the right end, so the drag of 20, 20 sizes
    // the bar itself to 206 x 40 and the form stays at 200 x 150.
    RECT Bar, Form, BarAfter;
  } cases[] = {
      {"grip in the corner", HTGROWBOX, Bounds(0, 122, 192, 20), Bounds(0, 0, 220, 170), Bounds(0, 122, 192, 20)},
      {"corner in the corner", HTBOTTOMRIGHT, Bounds(0, 122, 192, 20), Bounds(0, 0, 220, 170),
       Bounds(0, 122, 192, 20)},
      {"corner elsewhere", HTBOTTOMRIGHT, Bounds(0, 122, 186, 20), Bounds(0, 0, 200, 150), Bounds(0, 122, 206, 40)},
  };
  for (const auto& c : cases) {
    HWND form = Make(WS_POPUP | WS_VISIBLE | WS_THICKFRAME, Bounds(0, 0, 200, 150));
    HWND bar = Make(WS_CHILD | WS_VISIBLE, c.Bar, form);
    const LRESULT hit = c.Hit;
    // Installed on both the form and the bar, because whichever window runs the loop gets
    // WM_ENTERSIZEMOVE. It then moves the pointer 20, 20 from where it is and releases, ending the
    // loop.
    auto release = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (m == WM_ENTERSIZEMOVE) {
        POINT at;
        GetCursorPos(&at);
        headless::InjectMouseMove(at.X + 20, at.Y + 20);
        headless::InjectButton(0, false);
      }
      return std::nullopt;
    };
    Log().Handlers[bar] = [hit, release](HWND h, UINT m, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
      if (m == WM_NCHITTEST) return hit;
      return release(h, m, w, l);
    };
    Log().Handlers[form] = release;
    RECT br;
    GetWindowRect(bar, &br);
    // Presses 2 pixels inside the bar's bottom-right corner, in screen coordinates.
    headless::InjectMouseMove(br.Right - 2, br.Bottom - 2);
    headless::InjectButton(0, true);
    Pump();
    RECT r;
    GetWindowRect(form, &r);
    EXPECT_EQ(r, c.Form) << c.Name;
    GetWindowRect(bar, &r);
    // Converts the bar's screen rect into the form's client coordinates, two points, to compare
    // against BarAfter.
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r, c.BarAfter) << c.Name;
    DestroyWindow(form);
  }
}

TEST_F(NonClient, SystemCommandsMaskTheLowBits) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Bounds(10, 10, 200, 150));
  // The low bits OR-ed into wParam here (2, 5 and 3) are ignored, so each command still acts as
  // its plain SC_* value.
  SendMessage(h, WM_SYSCOMMAND, SC_MAXIMIZE | 2, 0);
  EXPECT_TRUE(IsZoomed(h));
  SendMessage(h, WM_SYSCOMMAND, SC_RESTORE | 5, 0);
  EXPECT_FALSE(IsZoomed(h));
  SendMessage(h, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(h));
  // SC_CLOSE sends WM_CLOSE, and that message's default handling destroys the window, which is why
  // IsWindow fails next.
  SendMessage(h, WM_SYSCOMMAND, SC_CLOSE | 3, 0);
  EXPECT_EQ(Log().Count(h, WM_CLOSE), 1u);
  EXPECT_FALSE(IsWindow(h));
}

TEST_F(NonClient, ShowingABarShrinksTheClientAndSendsSize) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 80));
  Log().Clear();
  ShowScrollBar(h, SB_VERT, TRUE);
  RECT cr;
  GetClientRect(h, &cr);
  // The 16-pixel vertical bar takes 100 - 16 = 84 of the width.
  EXPECT_EQ(cr, Bounds(0, 0, 84, 80));
  ASSERT_EQ(Log().Count(h, WM_SIZE), 1u);
  // SB_BOTH hides both bars and clears WS_VSCROLL even though only the vertical bar was shown.
  ShowScrollBar(h, SB_BOTH, FALSE);
  GetClientRect(h, &cr);
  EXPECT_EQ(cr, Bounds(0, 0, 100, 80));
  EXPECT_FALSE(GetWindowLongPtr(h, GWL_STYLE) & WS_VSCROLL);
  // 7 is no SB_* bar, so the call fails.
  EXPECT_FALSE(ShowScrollBar(h, 7, TRUE));
}

TEST_F(NonClient, ScrollInfoKeepsThePositionInRange) {
  HWND h = Make(WS_POPUP | WS_VSCROLL, Bounds(0, 0, 100, 80));
  struct Case {
    UINT Mask;
    int Min, Max, Page, Pos;
    int WantPos, WantPage;
  };
  // Cases run in order on one bar, so a case that sets only part of the fields sees the previous
  // case's values. Worked number: with a range of 0..100 and a page of 10, the highest position is
  // 100 - 10 + 1 = 91. The last case's -3 is pulled up to the minimum of 0.
  const Case cases[] = {
      {SIF_ALL, 0, 100, 0, 50, 50, 0},
      {SIF_ALL, 0, 100, 10, 100, 91, 10},   // the last page starts at 91
      {SIF_ALL, 10, 20, 0, 0, 10, 0},
      {SIF_ALL, 0, 9, 50, 5, 0, 10},        // page never exceeds the range
      {SIF_RANGE, 0, 5, 0, 0, 0, 10},       // a smaller range pulls the position in
      {SIF_POS, 0, 0, 0, -3, 0, 10},
  };
  for (const Case& c : cases) {
    SCROLLINFO si;
    si.fMask = c.Mask;
    si.nMin = c.Min;
    si.nMax = c.Max;
    si.nPage = UINT(c.Page);
    si.nPos = c.Pos;
    // SetScrollInfo returns the position after it has been kept in range.
    EXPECT_EQ(SetScrollInfo(h, SB_VERT, &si, TRUE), c.WantPos);
    SCROLLINFO got;
    got.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(h, SB_VERT, &got));
    EXPECT_EQ(got.nPos, c.WantPos);
    EXPECT_EQ(int(got.nPage), c.WantPage);
  }
  EXPECT_EQ(SetScrollRange(h, SB_HORZ, 0, 1000, FALSE), TRUE);
  // SetScrollPos returns the previous position, which is 0 on this fresh horizontal bar.
  EXPECT_EQ(SetScrollPos(h, SB_HORZ, 700, FALSE), 0);
  EXPECT_EQ(GetScrollPos(h, SB_HORZ), 700);
  int lo = -1, hi = -1;
  EXPECT_TRUE(GetScrollRange(h, SB_HORZ, &lo, &hi));
  EXPECT_EQ(hi, 1000);
  SCROLLINFO si;
  si.fMask = SIF_POS;
  // SB_CTL asks for the window's own scroll-bar control data, which this plain window does not
  // have.
  EXPECT_FALSE(GetScrollInfo(h, SB_CTL, &si));
}

// A bar as drawn: its place on the screen, the arrows and the thumb's
// extent, which moves by pixels only when the position moves far enough.
TEST_F(NonClient, ScrollBarInfoTellsTheBarAsDrawn) {
  // Vertical bar of a 100 x 200 window at (10, 20): arrows of 16, a track
  // of 168.
  HWND h = Make(WS_POPUP | WS_VSCROLL, Bounds(10, 20, 100, 200));
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  si.nMax = 999;
  si.nPage = 10;
  SetScrollInfo(h, SB_VERT, &si, FALSE);
  SCROLLBARINFO bar;
  ASSERT_TRUE(GetScrollBarInfo(h, OBJID_VSCROLL, &bar));
  // The bar rect is in screen coordinates: x 94..110 is the window's right 16 pixels, and y
  // 20..220 is its full height, since the popup has no frame.
  EXPECT_EQ(bar.rcScrollBar, (RECT{94, 20, 110, 220}));
  EXPECT_EQ(bar.dxyLineButton, 16);
  EXPECT_EQ(bar.rgstate[0], 0u);
  EXPECT_EQ(bar.xyThumbTop, 16);
  const int length = bar.xyThumbBottom - bar.xyThumbTop;
  EXPECT_GT(length, 0);
  // One position of 990 moves the thumb by no pixel; a hundred do.
  for (const auto& [pos, moves] : std::vector<std::pair<int, bool>>{{1, false}, {100, true}}) {
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(h, SB_VERT, &si, FALSE);
    SCROLLBARINFO now;
    ASSERT_TRUE(GetScrollBarInfo(h, OBJID_VSCROLL, &now));
    EXPECT_EQ(now.xyThumbTop != bar.xyThumbTop, moves) << pos;
    EXPECT_EQ(now.xyThumbBottom - now.xyThumbTop, length);
  }
  // A range the page holds shows no thumb; a window without the bar has
  // none; other objects are no bars.
  si.fMask = SIF_RANGE;
  si.nMax = 5;
  SetScrollInfo(h, SB_VERT, &si, FALSE);
  ASSERT_TRUE(GetScrollBarInfo(h, OBJID_VSCROLL, &bar));
  EXPECT_EQ(bar.rgstate[0], DWORD(STATE_SYSTEM_UNAVAILABLE));
  EXPECT_EQ(bar.xyThumbBottom, 0);
  // The window has no WS_HSCROLL, yet asking for that bar still succeeds and reports it invisible.
  ASSERT_TRUE(GetScrollBarInfo(h, OBJID_HSCROLL, &bar));
  EXPECT_EQ(bar.rgstate[0], DWORD(STATE_SYSTEM_INVISIBLE));
  EXPECT_FALSE(GetScrollBarInfo(h, 0, &bar));
}

TEST_F(NonClient, ClicksOnTheBarSendScrollCodes) {
  // Vertical bar of a 100 x 200 window: x 84..100; arrows 0..16 and 184..200.
  struct Case {
    const char* Name;
    POINT Press;
    int Ticks;  // auto-repeat ticks before the release
    UINT Disable;
    std::vector<std::pair<int, int>> Want;
  };
  const Case cases[] = {
      {"up arrow repeats", {92, 5}, 2, ESB_ENABLE_BOTH,
       {{SB_LINEUP, 0}, {SB_LINEUP, 0}, {SB_LINEUP, 0}, {SB_ENDSCROLL, 0}}},
      {"down arrow", {92, 195}, 0, ESB_ENABLE_BOTH, {{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}},
      {"track below the thumb", {92, 150}, 1, ESB_ENABLE_BOTH,
       {{SB_PAGEDOWN, 0}, {SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}},
      {"disabled down arrow", {92, 195}, 0, ESB_DISABLE_RTDN, {}},
      {"disabled bar", {92, 150}, 0, ESB_DISABLE_BOTH, {}},
  };
  for (const Case& c : cases) {
    Log().Clear();
    HWND h = Make(WS_POPUP | WS_VISIBLE | WS_VSCROLL, Bounds(0, 0, 100, 200));
    SetScrollRange(h, SB_VERT, 0, 100, FALSE);
    // A disabled arrow or bar sends nothing at all, not even SB_ENDSCROLL, which is why those
    // cases expect an empty list.
    EnableScrollBar(h, SB_VERT, c.Disable);
    int sent = 0;
    // Each code other than SB_ENDSCROLL bumps sent. Up to Ticks times, the handler advances the
    // clock from inside the handler, 400 ms for the first wait and 50 ms for each later one, so
    // the held button fires once more. Past Ticks it releases the button, which brings the final
    // SB_ENDSCROLL.
    Log().Handlers[h] = [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
      if (m != WM_VSCROLL || LOWORD(uint32_t(wp)) == SB_ENDSCROLL) return std::nullopt;
      ++sent;
      if (sent <= c.Ticks) AdvanceTestClock(sent == 1 ? 400 : 50);
      else headless::InjectButton(0, false);
      return 0;
    };
    headless::InjectMouseMove(c.Press.X, c.Press.Y);
    headless::InjectButton(0, true);
    Pump();
    // When no code was sent, the handler never released the button, so it is released here.
    if (GetAsyncKeyState(VK_LBUTTON) < 0) headless::InjectButton(0, false);
    Pump();
    EXPECT_EQ(ScrollCodes(h), c.Want) << c.Name;
    DestroyWindow(h);
  }
}

TEST_F(NonClient, QuickClicksOnAnArrowAllCount) {
  // Three clicks 100 ms apart on the down or right arrow of a 200 x 200
  // window's bar: the second comes as a double click, and counts the same.
  struct Case {
    DWORD Style;
    POINT Arrow;
    int Code;
  };
  const Case cases[] = {{WS_VSCROLL, {192, 195}, SB_LINEDOWN}, {WS_HSCROLL, {195, 192}, SB_LINERIGHT}};
  for (const Case& c : cases) {
    // kDblClass is what makes the second click of three arrive as WM_NCLBUTTONDBLCLK. Each arrow
    // point lies in the last 16 pixels of the bar, on the down or right arrow.
    HWND h = Make(WS_POPUP | WS_VISIBLE | c.Style, Bounds(0, 0, 200, 200), nullptr, 0, 0, kDblClass);
    SetScrollRange(h, c.Style == WS_VSCROLL ? SB_VERT : SB_HORZ, 0, 100, FALSE);
    Log().Handlers[h] = [](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
      // Releasing at the first code ends the press before the clock can start any auto-repeat, so
      // each click gives exactly one code pair.
      if ((m == WM_VSCROLL || m == WM_HSCROLL) && LOWORD(uint32_t(wp)) != SB_ENDSCROLL)
        headless::InjectButton(0, false);  // released before the repeat starts
      return std::nullopt;
    };
    Log().Clear();
    for (int click = 0; click < 3; ++click) {
      headless::InjectMouseMove(c.Arrow.X, c.Arrow.Y);
      headless::InjectButton(0, true);
      Pump();
      if (GetAsyncKeyState(VK_LBUTTON) < 0) headless::InjectButton(0, false);
      Pump();
      AdvanceTestClock(100);
    }
    // Clicks 100 ms apart pair the first two into a double click. The third then counts as a new
    // single click, so only one double click shows.
    EXPECT_EQ(Log().Count(h, WM_NCLBUTTONDBLCLK), 1u);
    std::vector<std::pair<int, int>> once = {{c.Code, 0}, {SB_ENDSCROLL, 0}};
    std::vector<std::pair<int, int>> want;
    for (int click = 0; click < 3; ++click) want.insert(want.end(), once.begin(), once.end());
    EXPECT_EQ(ScrollCodes(h), want) << c.Code;
    DestroyWindow(h);
  }
}

TEST_F(NonClient, ThumbDragSendsSixteenBitPositionsAndKeepsTheFullOne) {
  HWND h = Make(WS_POPUP | WS_VISIBLE | WS_VSCROLL, Bounds(0, 0, 100, 200));
  SetScrollRange(h, SB_VERT, 0, 70000, FALSE);
  // Thumb 16 px at 16..32 of a 168 px track: 152 px of travel.
  headless::InjectMouseMove(92, 20);
  headless::InjectButton(0, true);
  headless::InjectMouseMove(92, 96);
  headless::InjectMouseMove(92, 199);
  headless::InjectButton(0, false);
  Pump();
  const std::vector<std::pair<int, int>> want = {{SB_THUMBTRACK, 35000},
                                                 {SB_THUMBTRACK, 70000 & 0xFFFF},
                                                 {SB_THUMBPOSITION, 70000 & 0xFFFF},
                                                 {SB_ENDSCROLL, 0}};
  EXPECT_EQ(ScrollCodes(h), want);
  SCROLLINFO si;
  // SIF_TRACKPOS carries the full 32-bit track position that the 16-bit high word of wParam could
  // not hold.
  si.fMask = SIF_TRACKPOS | SIF_POS;
  GetScrollInfo(h, SB_VERT, &si);
  EXPECT_EQ(si.nTrackPos, 70000);
  EXPECT_EQ(si.nPos, 0);  // the window moves the position itself
}

TEST_F(NonClient, SetCursorAsksTheParentFirstAndPicksCursors) {
  WNDCLASS wc;
  // Child windows of this class show the hand cursor, so a cursor set through the class default is
  // easy to tell apart from the frame cursors below.
  wc.lpfnWndProc = LogProc;
  wc.hCursor = LoadCursor(nullptr, MAKEINTRESOURCE(IDC_HAND));
  wc.lpszClassName = "ZTestHand";
  RegisterClass(&wc);
  ASSERT_NE(wc.hCursor, nullptr);
  HWND top = Make(WS_POPUP | WS_VISIBLE | WS_THICKFRAME, Bounds(0, 0, 200, 200));
  HWND child = Make(WS_CHILD | WS_VISIBLE, Bounds(10, 10, 50, 50), top, 0, 0, "ZTestHand");
  bool parentTakes = false;
  Log().Handlers[top] = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_SETCURSOR && parentTakes) return TRUE;
    return std::nullopt;
  };
  // Limiting the log to WM_SETCURSOR lets the exact entry count and order be checked.
  Log().Watched = {WM_SETCURSOR};
  Log().Clear();
  SetCursor(nullptr);
  headless::InjectMouseMove(30, 30);
  Pump();
  ASSERT_EQ(Log().Entries.size(), 2u);
  EXPECT_EQ(Log().Entries[0].Wnd, child);
  // The child's default handling asks the parent first, passing the child in wParam. Only when the
  // parent declines does the child's class cursor get set.
  EXPECT_EQ(Log().Entries[1].Wnd, top);  // asked from the child's default
  EXPECT_EQ(LOWORD(uint32_t(Log().Entries[0].LParam)), HTCLIENT);
  EXPECT_EQ(HIWORD(uint32_t(Log().Entries[0].LParam)), WM_MOUSEMOVE);
  EXPECT_EQ(reinterpret_cast<HWND>(Log().Entries[1].WParam), child);
  EXPECT_EQ(GetCursor(), wc.hCursor);
  // Now the parent claims the message, so the child never sets its cursor and the null set just
  // before stays.
  parentTakes = true;
  SetCursor(nullptr);
  headless::InjectMouseMove(31, 31);
  Pump();
  EXPECT_EQ(GetCursor(), nullptr);
  parentTakes = false;
  struct Case {
    int X, Y, Id;
  };
  // The top window's 4-pixel thick frame covers x or y 0..3 and 196..199, so each point here lands
  // on an edge, a corner or the client.
  for (const Case& c : {Case{1, 100, IDC_SIZEWE}, Case{100, 198, IDC_SIZENS}, Case{198, 198, IDC_SIZENWSE},
                        Case{198, 1, IDC_SIZENESW}, Case{100, 100, IDC_ARROW}}) {
    // Clears the cursor before each move so GetCursor shows what this move picked rather than a
    // leftover.
    SetCursor(nullptr);
    headless::InjectMouseMove(c.X, c.Y);
    Pump();
    // The top window's class has no cursor: its client keeps what was set.
    HCURSOR want = c.Id == IDC_ARROW ? nullptr : LoadCursor(nullptr, MAKEINTRESOURCE(c.Id));
    EXPECT_EQ(GetCursor(), want) << c.X << "," << c.Y;
  }
  UnregisterClass("ZTestHand", nullptr);
}

TEST_F(NonClient, NamedCursorsComeFromTheProgramsCursorResources) {
  InitializeUnit(res::ResourcesUnit_user_tests());
  HCURSOR probe = LoadCursor(HInstance, "probe");
  ASSERT_NE(probe, nullptr);
  // The name matches in any case, and a second load returns the same handle instead of making a
  // new one.
  EXPECT_EQ(LoadCursor(HInstance, "PROBE"), probe);  // any case, made once
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(probe, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 3u);
  EXPECT_EQ(info.yHotspot, 5u);
  // GetIconInfo hands back bitmaps the caller owns, so they are deleted here.
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  // Drawn on grey: white top-left, black beside it, clear elsewhere.
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO format{};
  // A 16 x 16, 24-bit surface that GetPixel can read back after the cursor is drawn on it.
  format.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, 16, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP surface = CreateDIBSection(dc, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, surface);
  RECT all{0, 0, 16, 16};
  HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
  FillRect(dc, &all, grey);
  DeleteObject(grey);
  DrawIcon(dc, 0, 0, probe);
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 6, 6), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 12, 3), RGB(128, 128, 128));
  SelectObject(dc, old);
  DeleteObject(surface);
  DeleteDC(dc);
  // Cut, not a cursor file, or missing.
  for (const char* name : {"cut", "notcursor", "missing"}) {
    SetLastError(0);
    EXPECT_EQ(LoadCursor(HInstance, name), nullptr) << name;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND)) << name;
  }
  FinalizeUnit(res::ResourcesUnit_user_tests());
}

TEST_F(NonClient, CursorTableLoadsRegisteredAndMissingCursors) {
  HINSTANCE self = GetModuleHandle(nullptr);
  HCURSOR made = CreateStandardCursor(kCursorDrag);
  // Registering makes the handle loadable by that id from the program's own module, as the next
  // line checks.
  RegisterCursor(1041, made);
  EXPECT_EQ(LoadCursor(self, MAKEINTRESOURCE(1041)), made);
  SetLastError(0);
  EXPECT_EQ(LoadCursor(self, MAKEINTRESOURCE(4242)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(LoadCursor(nullptr, "NoSuchCursor"), nullptr);
  HCURSOR arrow = LoadCursor(nullptr, MAKEINTRESOURCE(IDC_ARROW));
  EXPECT_NE(arrow, nullptr);
  EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(IDC_ARROW)), arrow);  // shared
  SetCursor(arrow);
  // SetCursor returns the cursor it replaces.
  EXPECT_EQ(SetCursor(made), arrow);
  EXPECT_EQ(GetCursor(), made);
  // Leaves no cursor set for later tests.
  SetCursor(nullptr);
}

TEST_F(NonClient, CaretHasAnOwnerAPositionAndACountedHide) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
  HWND other = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 10, 10));
  // There is no caret yet, so there is no position to set.
  EXPECT_FALSE(SetCaretPos(1, 1));
  ASSERT_TRUE(CreateCaret(h, nullptr, 2, 14));
  EXPECT_EQ(GetCaretWindow(), h);
  EXPECT_FALSE(IsCaretShown());
  // The caret belongs to h, so another window cannot show it.
  EXPECT_FALSE(ShowCaret(other));
  EXPECT_TRUE(ShowCaret(h));
  EXPECT_TRUE(IsCaretShown());
  // Hides are counted: two hides, through h and through nullptr, need two shows before the caret
  // appears again.
  HideCaret(h);
  HideCaret(nullptr);
  ShowCaret(h);
  EXPECT_FALSE(IsCaretShown());
  ShowCaret(h);
  EXPECT_TRUE(IsCaretShown());
  EXPECT_TRUE(SetCaretPos(30, 40));
  POINT p{};
  GetCaretPos(&p);
  EXPECT_EQ(p, (POINT{30, 40}));
  // Destroying the owner destroys its caret, so the later DestroyCaret finds nothing and fails.
  DestroyWindow(h);
  EXPECT_EQ(GetCaretWindow(), nullptr);
  EXPECT_FALSE(DestroyCaret());
}

TEST_F(NonClient, CaretIsDrawnBlinksAndSurvivesRepaints) {
  // A white window at (0, 0) painted by its own handler; a 2 x 10 caret at (20, 5).
  HWND h = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 60));
  HWND cover = Make(WS_POPUP, Bounds(60, 0, 40, 60));
  int paints = 0;
  // Builds a WM_PAINT handler that fills the window with one stock brush and counts paints, so the
  // test can tell a repaint really ran.
  auto painter = [&paints](int brush) {
    return [&paints, brush](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      if (m != WM_PAINT) return std::nullopt;
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT all{0, 0, 100, 60};
      FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(brush)));
      EndPaint(w, &ps);
      ++paints;
      return 0;
    };
  };
  Log().Handlers[h] = painter(WHITE_BRUSH);
  Log().Handlers[cover] = painter(GRAY_BRUSH);
  UpdateWindow(h);
  // pixel reads the window's own content, and onScreen reads the composed screen, where a window
  // above can cover the caret.
  auto pixel = [h](int x, int y) {
    headless::TScreenshot shot;
    EXPECT_TRUE(headless::CaptureWindow(h, shot));
    return shot.At(x, y);
  };
  auto onScreen = [](int x, int y) {
    headless::TScreenshot shot;
    EXPECT_TRUE(headless::CaptureScreen(shot));
    return shot.At(x, y);
  };
  constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0;
  ASSERT_EQ(GetCaretBlinkTime(), 530u);
  ASSERT_TRUE(CreateCaret(h, nullptr, 2, 10));
  SetCaretPos(20, 5);
  EXPECT_EQ(pixel(20, 5), kWhite);  // a new caret is hidden
  ShowCaret(h);
  // The 2 x 10 caret at (20, 5) covers x 20..21 and y 5..14, so these are its opposite corners.
  // (22, 5) and (20, 15) are just outside it.
  for (auto [x, y] : {std::pair{20, 5}, {21, 14}}) {
    EXPECT_EQ(pixel(x, y), kBlack) << x << "," << y;
    EXPECT_EQ(onScreen(x, y), kBlack) << x << "," << y;
  }
  EXPECT_EQ(pixel(22, 5), kWhite);
  EXPECT_EQ(pixel(20, 15), kWhite);

  // Each blink time flips it, in any loop of its thread; nothing flips it early.
  const uint32_t phases[] = {kWhite, kBlack, kWhite};
  // It was black once shown, so the flips go white, black, white. At 529 ms the pixel must still
  // differ from the coming phase, and one more millisecond must bring it.
  for (uint32_t phase : phases) {
    AdvanceTestClock(529);
    Pump();
    EXPECT_NE(pixel(20, 5), phase);
    AdvanceTestClock(1);
    Pump();
    EXPECT_EQ(pixel(20, 5), phase);
  }
  // A repaint in either phase leaves no trace.
  for (uint32_t phase : {kWhite, kBlack}) {
    int before = paints;
    InvalidateRect(h, nullptr, TRUE);
    UpdateWindow(h);
    EXPECT_EQ(paints, before + 1);
    EXPECT_EQ(pixel(20, 5), phase);
    AdvanceTestClock(530);
    Pump();
  }
  // Moved, it shows at once at the new place only; a window above covers it.
  SetCaretPos(70, 20);
  EXPECT_EQ(pixel(20, 5), kWhite);
  EXPECT_EQ(pixel(70, 20), kBlack);
  ShowWindow(cover, SW_SHOWNA);
  UpdateWindow(cover);
  // The cover's grey wins on screen because the cover lies above h.
  EXPECT_EQ(onScreen(70, 20), 0x808080u);
  ShowWindow(cover, SW_HIDE);
  EXPECT_EQ(onScreen(70, 20), kBlack);
  // Hidden, destroyed: gone.
  HideCaret(h);
  EXPECT_EQ(pixel(70, 20), kWhite);
  ShowCaret(h);
  EXPECT_EQ(pixel(70, 20), kBlack);
  DestroyCaret();
  EXPECT_EQ(pixel(70, 20), kWhite);
  EXPECT_EQ(onScreen(70, 20), kWhite);
}

TEST_F(NonClient, ContextMenuFromMouseAndKeyboardReachesTheParent) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
  HWND child = Make(WS_CHILD | WS_VISIBLE, Bounds(10, 10, 50, 50), top);
  Log().Watched = {WM_CONTEXTMENU};
  Log().Clear();
  // Button 1 is injected here. The child's WM_CONTEXTMENU carries the screen point, and the
  // child's default handling passes it up to top.
  headless::InjectClick(20, 25, 1);
  Pump();
  SetFocus(child);
  // VK_APPS and Shift+F10 each produce one child-then-top pair with lParam -1, which is how the
  // keyboard pairs differ from the mouse pair in want.
  headless::InjectKeyPress(VK_APPS);
  headless::InjectKey(VK_SHIFT, true);
  headless::InjectKeyPress(VK_F10);
  headless::InjectKey(VK_SHIFT, false);
  Pump();
  std::vector<std::pair<HWND, LPARAM>> got;
  for (auto& e : Log().Entries) got.push_back({e.Wnd, e.LParam});
  const LPARAM kbd = LPARAM(-1);
  const std::vector<std::pair<HWND, LPARAM>> want = {{child, MAKELPARAM(20, 25)}, {top, MAKELPARAM(20, 25)},
                                                     {child, kbd}, {top, kbd}, {child, kbd}, {top, kbd}};
  EXPECT_EQ(got, want);
  // Clears the focus so it does not carry into later tests.
  SetFocus(nullptr);
}

TEST_F(NonClient, IconsAndCancelMode) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
  HICON a = CreateStandardCursor(IDC_ARROW), b = CreateStandardCursor(IDC_HAND);
  // WM_SETICON returns the icon it replaces: 0 the first time for each size. Setting the big icon
  // to 0 then returns a.
  EXPECT_EQ(SendMessage(h, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(a)), 0);
  EXPECT_EQ(SendMessage(h, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(b)), 0);
  EXPECT_EQ(SendMessage(h, WM_GETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(a));
  EXPECT_EQ(SendMessage(h, WM_SETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(a));
  SetCapture(h);
  // WM_CANCELMODE releases the capture set just before.
  SendMessage(h, WM_CANCELMODE, 0, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(SendMessage(h, WM_GETDLGCODE, 0, 0), 0);
  DestroyCursor(a);
  DestroyCursor(b);
}

TEST_F(NonClient, DefaultFramesActiveAndInactive) {
  struct Case {
    const char* Golden;
    DWORD Style, ExStyle;
    bool Active;
  };
  const Case cases[] = {
      {"golden/frame_caption_active.png", WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, 0, true},
      {"golden/frame_caption_inactive.png", WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU, 0, false},
      {"golden/frame_edge_scrollbars.png", WS_POPUP | WS_BORDER | WS_VSCROLL | WS_HSCROLL, WS_EX_CLIENTEDGE, false},
  };
  // The display settings are saved and restored around the loop so fixed metric fonts do not leak
  // into later tests.
  TDisplaySettings saved = GetDisplaySettings(), fixed = saved;
  fixed.FixedMetricFonts = true;
  SetDisplaySettings(fixed);
  for (const Case& c : cases) {
    // Every window is 90 x 70 at (20, 20) with the same caption text, so only the style, ex-style
    // and active state differ from the golden image.
    HWND h = Make(c.Style, Bounds(20, 20, 90, 70), nullptr, c.ExStyle);
    SetWindowText(h, "Frames");
    SetScrollRange(h, SB_VERT, 0, 10, FALSE);
    // SW_SHOWNA shows without activating, so the following WM_NCACTIVATE alone decides whether the
    // frame is drawn active or inactive.
    ShowWindow(h, SW_SHOWNA);
    SendMessage(h, WM_NCACTIVATE, c.Active, 0);
    UpdateWindow(h);
    EXPECT_TRUE(ztest::MatchesGolden(h, c.Golden));
    DestroyWindow(h);
  }
  SetDisplaySettings(saved);
}

}  // namespace
}  // namespace plat::testing
