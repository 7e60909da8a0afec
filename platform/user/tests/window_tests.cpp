/*
 * Tests for window creation, destruction, procedures, the window tree, positions, hit finding,
 * texts and the headless screen, all driven through the UserTest fixture. Windows made with Make
 * use the logging class, so each test reads the shared Log to check which messages arrived, in
 * what order and with what parameters. Handlers and OnCreateHandler let a test answer or alter
 * chosen messages from inside the procedure. The fixture resets the screen, clock and log before
 * each test and destroys the top-level windows afterwards, so a test only needs to clean up what
 * it creates outside Make.
 */
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "platform/user/metrics.h"
#include "platform/user/tests/user_test_util.h"

namespace plat::testing {
namespace {

using Windows = UserTest;

// Returns v minus every message listed in drop, keeping the order of the rest, so a sequence can
// be compared without messages whose presence does not matter to the test.
std::vector<UINT> Without(std::vector<UINT> v, std::initializer_list<UINT> drop) {
  std::vector<UINT> out;
  for (UINT m : v)
    if (std::find(drop.begin(), drop.end(), m) == drop.end()) out.push_back(m);
  return out;
}

TEST_F(Windows, CreationSendsMessagesInOrder) {
  HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Bounds(10, 10, 300, 200));
  ASSERT_TRUE(top);
  // WM_NCHITTEST is filtered out, so the expected sequence holds whether or not hit tests arrive
  // during creation. Only a top-level window gets WM_GETMINMAXINFO first and the activation
  // messages after it is shown.
  EXPECT_EQ(Without(Log().Of(top), {WM_NCHITTEST}),
            (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE,
                               WM_MOVE, WM_SHOWWINDOW, WM_WINDOWPOSCHANGING,
                               WM_WINDOWPOSCHANGED, WM_ACTIVATEAPP, WM_NCACTIVATE, WM_ACTIVATE,
                               WM_SETFOCUS}));
  // Clearing the log means the later check on top sees only what creating the child sends to it.
  Log().Clear();
  HWND child = Make(WS_CHILD | WS_VISIBLE, Bounds(5, 5, 50, 20), top, 0, 7);
  EXPECT_EQ(Log().Of(child),
            (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE,
                               WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}));
  // The parent is told of the child's creation with WM_PARENTNOTIFY; the low word of wParam is the
  // event and the high word is the child's id, here 7 as passed to Make.
  ASSERT_EQ(Log().Of(top), std::vector<UINT>{WM_PARENTNOTIFY});
  EXPECT_EQ(Log().Entries.back().WParam, MAKEWPARAM(WM_CREATE, 7));
  EXPECT_EQ(Log().Entries.back().LParam, reinterpret_cast<LPARAM>(child));
}

TEST_F(Windows, DestructionGoesTopDownThenBottomUp) {
  HWND top = Make(WS_POPUP, Bounds(0, 0, 100, 100));
  HWND a = Make(WS_CHILD, Bounds(0, 0, 10, 10), top, WS_EX_NOPARENTNOTIFY);
  HWND a1 = Make(WS_CHILD, Bounds(0, 0, 5, 5), a, WS_EX_NOPARENTNOTIFY);
  HWND b = Make(WS_CHILD, Bounds(0, 0, 10, 10), top, WS_EX_NOPARENTNOTIFY);
  Log().Clear();
  // Only the two destroy messages are logged, so the list below is exactly the destruction order.
  Log().Watched = {WM_DESTROY, WM_NCDESTROY};
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> got;
  for (auto& e : Log().Entries) got.push_back({e.Wnd, e.Msg});
  // b was created last, so it is first in z-order.
  std::vector<std::pair<HWND, UINT>> want = {
      {top, WM_DESTROY},   {b, WM_DESTROY},   {a, WM_DESTROY},      {a1, WM_DESTROY},
      {b, WM_NCDESTROY},   {a1, WM_NCDESTROY}, {a, WM_NCDESTROY},   {top, WM_NCDESTROY}};
  // WM_DESTROY runs parent first and then down each subtree (b, then a, then a1); WM_NCDESTROY
  // runs the other way, children before their parent.
  EXPECT_EQ(got, want);
  for (HWND h : {top, a, a1, b}) EXPECT_FALSE(IsWindow(h));
}

// Each case aborts creation at one message: WM_NCCREATE answering FALSE, WM_CREATE answering -1,
// or the handler destroying the window itself during WM_CREATE or WM_NCCALCSIZE.
TEST_F(Windows, FailedOrAbortedCreationsReturnNil) {
  struct Case {
    UINT Msg;
    LRESULT Answer;  // or destroy the window when -2
  };
  for (Case c : {Case{WM_NCCREATE, FALSE}, Case{WM_CREATE, -1}, Case{WM_CREATE, -2},
                 Case{WM_NCCALCSIZE, -2}}) {
    // Resetting the log drops the previous case's entries and handler; with no entry in Handlers,
    // LogProc falls back to OnCreateHandler for the new window.
    Log() = TLog{};
    // Make returns nil in every case, so the handle is caught here from the first message the
    // handler sees.
    HWND seen = nullptr;
    Log().OnCreateHandler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      seen = h;
      if (m != c.Msg) return std::nullopt;
      if (c.Answer == -2) {
        DestroyWindow(h);
        return 0;
      }
      return c.Answer;
    };
    HWND h = Make(WS_POPUP, Bounds(0, 0, 10, 10));
    EXPECT_EQ(h, nullptr) << c.Msg;
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_EQ(Log().Count(seen, WM_NCDESTROY), 1u) << c.Msg;
    // A window rejected at WM_NCCREATE never got as far as WM_CREATE, so it gets no WM_DESTROY,
    // but each case still ends with one WM_NCDESTROY.
    EXPECT_EQ(Log().Count(seen, WM_DESTROY), c.Msg == WM_NCCREATE ? 0u : 1u) << c.Msg;
  }
}

TEST_F(Windows, DestroyingAncestorInsideChildHandlerLeavesDeadHandles) {
  HWND top = Make(WS_POPUP, Bounds(0, 0, 100, 100));
  HWND child = Make(WS_CHILD, Bounds(0, 0, 10, 10), top);
  bool afterCallOk = true;
  Log().Handlers[child] = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_USER) return std::nullopt;
    DestroyWindow(top);
    // The record stays until the handler returns, but the handle is dead.
    afterCallOk = SetWindowText(h, "x") || GetWindowLongPtr(h, GWL_STYLE) != 0;
    return 5;
  };
  // The handler's answer 5 still reaches the caller after the handler destroyed the window's
  // ancestor.
  EXPECT_EQ(SendMessage(child, WM_USER, 0, 0), 5);
  EXPECT_FALSE(afterCallOk);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  // Once the handle is dead, sending to it yields 0 and destroying it again fails.
  EXPECT_EQ(SendMessage(child, WM_USER, 0, 0), 0);
  EXPECT_FALSE(DestroyWindow(child));
}

TEST_F(Windows, StaleHandlesNeverReachNewerWindows) {
  HWND a = Make(WS_POPUP, Bounds(0, 0, 10, 10));
  DestroyWindow(a);
  HWND b = Make(WS_POPUP, Bounds(0, 0, 10, 10));
  // A destroyed handle's value is not handed to the next window, so a stale handle fails rather
  // than acting on the new one.
  EXPECT_NE(a, b);
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(SetWindowText(a, "no"));
  EXPECT_TRUE(IsWindow(b));
}

// Procedures -----------------------------------------------------------------------

std::vector<std::string> gCalls;
// OuterProc is a plain function with no captures, so the procedure it chains to has to be kept in
// a global.
WNDPROC gPrevOfOuter = nullptr;

LRESULT OuterProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER) gCalls.push_back("outer");
  // Passing every message on, not just WM_USER, keeps the rest of the chain working for all other
  // messages.
  return CallWindowProc(gPrevOfOuter, h, m, w, l);
}

TEST_F(Windows, SubclassChainsAndRestoresInOrder) {
  gCalls.clear();
  HWND h = Make(WS_POPUP, Bounds(0, 0, 10, 10));
  WNDPROC original = reinterpret_cast<WNDPROC>(GetWindowLongPtr(h, GWL_WNDPROC));
  ASSERT_EQ(original, &LogProc);
  // An object takes the handle over, chaining to what was there.
  WNDPROC objectPrev = nullptr;
  struct TObject {
    int Handled = 0;
  } object;
  // objectPrev is captured by reference and only assigned below, once SetWindowLongPtr has
  // returned the procedure being replaced.
  WNDPROC instance = MakeObjectInstance([&](TMessage& m) {
    if (m.Msg == WM_USER) {
      gCalls.push_back("object");
      ++object.Handled;
    }
    m.Result = CallWindowProc(objectPrev, h, m.Msg, m.WParam, m.LParam);
  });
  // The chain built here is OuterProc, then the object instance, then LogProc, so one WM_USER is
  // recorded as outer, object, and logged once.
  objectPrev = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(instance)));
  EXPECT_EQ(objectPrev, original);
  gPrevOfOuter = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&OuterProc)));
  EXPECT_EQ(gPrevOfOuter, instance);
  Log().Clear();
  SendMessage(h, WM_USER, 0, 0);
  EXPECT_EQ(gCalls, (std::vector<std::string>{"outer", "object"}));
  EXPECT_EQ(Log().Count(h, WM_USER), 1u);
  // Unwinding restores each previous procedure.
  SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(gPrevOfOuter));
  SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(objectPrev));
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtr(h, GWL_WNDPROC)), original);
  // A handle can outlive its object: a freed instance answers as the default.
  SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(instance));
  // After the free, the instance is still the window's procedure; the checks expect messages to
  // get default handling without reaching the lambda, so Handled stays at 1.
  FreeObjectInstance(instance);
  gCalls.clear();
  SetWindowText(h, "still works");
  EXPECT_EQ(GetWindowText(h), "still works");
  EXPECT_TRUE(gCalls.empty());
  EXPECT_EQ(object.Handled, 1);
}

TEST_F(Windows, TwoObjectsSwapHandles) {
  HWND h1 = Make(WS_POPUP, Bounds(0, 0, 10, 10));
  HWND h2 = Make(WS_POPUP, Bounds(0, 0, 10, 10));
  HWND seenBy1 = nullptr, seenBy2 = nullptr;
  HWND* target1 = &h1;
  HWND* target2 = &h2;
  // The lambda receives only a TMessage with no handle, so each object finds its window through a
  // target pointer that can be redirected.
  WNDPROC i1 = MakeObjectInstance([&](TMessage& m) {
    if (m.Msg == WM_USER) seenBy1 = *target1;
    m.Result = DefWindowProc(*target1, m.Msg, m.WParam, m.LParam);
  });
  WNDPROC i2 = MakeObjectInstance([&](TMessage& m) {
    if (m.Msg == WM_USER) seenBy2 = *target2;
    m.Result = DefWindowProc(*target2, m.Msg, m.WParam, m.LParam);
  });
  SetWindowLongPtr(h1, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(i1));
  SetWindowLongPtr(h2, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(i2));
  // Swap: each object now drives the other's handle.
  SetWindowLongPtr(h1, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(i2));
  SetWindowLongPtr(h2, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(i1));
  // Swapping the pointers with the procedures keeps each object forwarding to the handle it now
  // drives: after the swap, i1 runs on h2 with target1 pointing at h2.
  std::swap(target1, target2);
  SendMessage(h1, WM_USER, 0, 0);
  EXPECT_EQ(seenBy2, h1);
  SendMessage(h2, WM_USER, 0, 0);
  EXPECT_EQ(seenBy1, h2);
  FreeObjectInstance(i1);
  FreeObjectInstance(i2);
}

TEST_F(Windows, LongsIdsAndClassData) {
  HWND top = Make(WS_POPUP, Bounds(0, 0, 100, 100), nullptr, WS_EX_TOOLWINDOW);
  // Ids come from Make's id argument through the menu parameter; GetDlgItem finds children of top
  // by that id, including id 0.
  HWND header = Make(WS_CHILD, Bounds(0, 0, 10, 10), top, 0, 0);
  HWND other = Make(WS_CHILD, Bounds(0, 0, 10, 10), top, 0, 42);
  EXPECT_EQ(GetDlgItem(top, 0), header);
  EXPECT_EQ(GetDlgItem(top, 42), other);
  EXPECT_EQ(GetDlgCtrlID(other), 42);
  struct Case {
    int Index;
    LONG_PTR Value;
  };
  // Indexes 0 and 8 are offsets into the 16 extra bytes the logging class reserves; the others are
  // the standard slots, and each value must read back unchanged.
  for (Case c : {Case{GWL_ID, 9}, Case{GWL_USERDATA, -77}, Case{0, 0x1234567},
                 Case{8, -1}, Case{GWL_EXSTYLE, WS_EX_CLIENTEDGE},
                 Case{GWL_STYLE, LONG_PTR(WS_CHILD | WS_VISIBLE | WS_BORDER)}}) {
    SetWindowLongPtr(other, c.Index, c.Value);
    EXPECT_EQ(GetWindowLongPtr(other, c.Index), c.Value) << c.Index;
  }
  // Writing GWL_ID changed the child's id, so the lookup by id now finds it under 9.
  EXPECT_EQ(GetDlgItem(top, 9), other);
  EXPECT_EQ(GetWindowLongPtr(other, 9), 0);  // beyond the extra bytes
  EXPECT_EQ(GetWindowLongPtr(top, GWL_EXSTYLE), LONG_PTR(WS_EX_TOOLWINDOW));
  EXPECT_EQ(GetClassName(top), kLogClass);
  char small[4];
  // A 4-byte buffer holds three characters and the terminator, so the copy is cut to "ZTe" and the
  // count excludes the terminator.
  EXPECT_EQ(GetClassName(top, small, 4), 3);
  EXPECT_STREQ(small, "ZTe");
  EXPECT_EQ(GetClassLongPtr(Make(WS_POPUP, Bounds(0, 0, 1, 1), nullptr, 0, 0, kDblClass), GCL_STYLE),
            LONG_PTR(CS_DBLCLKS));
  WNDCLASS wc;
  wc.lpszClassName = "ztestlog";  // names compare without case
  // Registering the class name again in other case fails with 0 because the name already exists.
  EXPECT_EQ(RegisterClass(&wc), 0);
  EXPECT_EQ(GetClassName(top) == "MDICLIENT", false);
}

// The tree -------------------------------------------------------------------------

TEST_F(Windows, SetParentMovesLiveHandles) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
  HWND b = Make(WS_POPUP | WS_VISIBLE, Bounds(200, 0, 100, 100));
  HWND c = Make(WS_CHILD | WS_VISIBLE, Bounds(10, 10, 20, 20), a);
  EXPECT_EQ(GetParent(c), a);
  EXPECT_EQ(SetParent(c, b), a);
  EXPECT_EQ(GetParent(c), b);
  EXPECT_EQ(GetWindow(b, GW_CHILD), c);
  EXPECT_EQ(GetWindow(a, GW_CHILD), nullptr);
  RECT r;
  GetWindowRect(c, &r);
  // The child keeps its offset of 10,10 from its parent's client area, which now starts at 200,0,
  // giving 210,10.
  EXPECT_EQ(r, Bounds(210, 10, 20, 20));
  // Out to the top level and back.
  SetWindowLongPtr(c, GWL_STYLE, WS_POPUP | WS_VISIBLE);
  EXPECT_EQ(SetParent(c, nullptr), b);
  EXPECT_EQ(GetAncestor(c, GA_PARENT), GetDesktopWindow());
  EXPECT_EQ(GetParent(c), nullptr);
  SetWindowLongPtr(c, GWL_STYLE, WS_CHILD | WS_VISIBLE);
  // The previous parent returned for a top-level window is the desktop itself.
  EXPECT_EQ(SetParent(c, a), GetDesktopWindow());
  EXPECT_TRUE(IsChild(a, c));
  EXPECT_EQ(SetParent(a, c), nullptr);  // never below itself
  DestroyWindow(a);
  // Destroying a takes c with it, since c is again a's child.
  EXPECT_FALSE(IsWindow(c));
}

// Walks all top-level windows from the top down and keeps only the listed ones, so windows outside
// the test do not change the result.
std::vector<HWND> TopOrder(std::initializer_list<HWND> of) {
  std::vector<HWND> out;
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
    if (std::find(of.begin(), of.end(), h) != of.end()) out.push_back(h);
  return out;
}

TEST_F(Windows, OwnedPopupsStayAboveHideAndMinimiseWithOwner) {
  HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Bounds(0, 0, 300, 300));
  // With WS_POPUP and no WS_CHILD, the parent argument makes owner the popup's owner, and Make
  // keeps it in FWindows as a top-level window.
  HWND popup = Make(WS_POPUP | WS_VISIBLE, Bounds(10, 10, 50, 50), owner);
  HWND other = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 50, 50));
  EXPECT_EQ(GetParent(popup), owner);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
  BringWindowToTop(owner);
  EXPECT_EQ(TopOrder({owner, popup, other}), (std::vector<HWND>{popup, owner, other}));
  // Sending the popup to HWND_BOTTOM still leaves it above its owner.
  SetWindowPos(popup, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(TopOrder({owner, popup, other}), (std::vector<HWND>{popup, owner, other}));
  ShowWindow(owner, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(popup));
  ShowWindow(owner, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(popup));
  // Minimising the owner hides the owned popup too, and restoring shows it again with the owner's
  // rectangle unchanged.
  ShowWindow(owner, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(owner));
  EXPECT_FALSE(IsWindowVisible(popup));
  ShowWindow(owner, SW_RESTORE);
  EXPECT_FALSE(IsIconic(owner));
  EXPECT_TRUE(IsWindowVisible(popup));
  RECT r;
  GetWindowRect(owner, &r);
  EXPECT_EQ(r, Bounds(0, 0, 300, 300));
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(popup));
}

TEST_F(Windows, TopMostWindowsStayAbove) {
  HWND normal = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 50, 50));
  HWND topmost = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 50, 50), nullptr, WS_EX_TOPMOST);
  HWND later = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 50, 50));
  // later was created after topmost but stays under it, because topmost windows form a band above
  // all others.
  EXPECT_EQ(TopOrder({normal, topmost, later}), (std::vector<HWND>{topmost, later, normal}));
  BringWindowToTop(normal);
  EXPECT_EQ(TopOrder({normal, topmost, later}), (std::vector<HWND>{topmost, normal, later}));
  SetWindowPos(later, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(TopOrder({normal, topmost, later}), (std::vector<HWND>{later, topmost, normal}));
  EXPECT_TRUE(GetWindowLongPtr(later, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // Dropping WS_EX_TOPMOST leaves the window at the top of the normal band, still above normal.
  SetWindowPos(topmost, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(TopOrder({normal, topmost, later}), (std::vector<HWND>{later, topmost, normal}));
  EXPECT_FALSE(GetWindowLongPtr(topmost, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // All three cover 5,5, so the point is found in the highest of them.
  EXPECT_EQ(WindowFromPoint({5, 5}), later);
}

// Positions -------------------------------------------------------------------------

TEST_F(Windows, SetWindowPosFlags) {
  struct Case {
    UINT Flags;
    TRect Rect;
    bool Visible;
    bool Moved, Sized;
  };
  const Case cases[] = {
      {SWP_NOZORDER, Bounds(5, 6, 70, 80), false, true, true},
      {SWP_NOMOVE | SWP_NOZORDER, Bounds(10, 10, 70, 80), false, false, true},
      {SWP_NOSIZE | SWP_NOZORDER, Bounds(5, 6, 40, 30), false, true, false},
      {SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW, Bounds(10, 10, 40, 30), true, false, false},
      {SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW | SWP_SHOWWINDOW, Bounds(10, 10, 40, 30), false,
       false, false},
      {SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED | SWP_NOACTIVATE, Bounds(10, 10, 40, 30), false,
       false, false},
  };
  for (const Case& c : cases) {
    // Each case starts from a hidden 40 by 30 popup at 10,10 and asks for 5,6 with size 70 by 80;
    // flags decide which part of that is applied.
    HWND h = Make(WS_POPUP, Bounds(10, 10, 40, 30));
    // The hide case needs a visible window to hide; given both show and hide flags, the expected
    // result is hidden.
    if (c.Flags & SWP_HIDEWINDOW) ShowWindow(h, SW_SHOWNA);
    Log().Clear();
    ASSERT_TRUE(SetWindowPos(h, nullptr, 5, 6, 70, 80, c.Flags));
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r, c.Rect) << c.Flags;
    EXPECT_EQ(bool(IsWindowVisible(h)), c.Visible) << c.Flags;
    EXPECT_EQ(Log().Count(h, WM_MOVE), c.Moved ? 1u : 0u) << c.Flags;
    EXPECT_EQ(Log().Count(h, WM_SIZE), c.Sized ? 1u : 0u) << c.Flags;
    // WM_NCCALCSIZE is expected on a size change and on SWP_FRAMECHANGED even with SWP_NOMOVE and
    // SWP_NOSIZE.
    EXPECT_EQ(Log().Count(h, WM_NCCALCSIZE), (c.Sized || (c.Flags & SWP_FRAMECHANGED)) ? 1u : 0u)
        << c.Flags;
    // Exactly one WM_WINDOWPOSCHANGED is expected even when nothing moves or resizes.
    EXPECT_EQ(Log().Count(h, WM_WINDOWPOSCHANGED), 1u) << c.Flags;
  }
}

TEST_F(Windows, PositionChangingHandlerAndTrackLimits) {
  HWND h = Make(WS_OVERLAPPEDWINDOW, Bounds(0, 0, 200, 200));
  Log().Handlers[h] = [](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_WINDOWPOSCHANGING) {
      auto* wp = reinterpret_cast<WINDOWPOS*>(l);
      if (wp->cx == 123) {
        wp->x = 50;
        wp->y = 60;
        // Clearing SWP_NOMOVE makes the changed x and y take effect although the caller passed
        // SWP_NOMOVE.
        wp->flags &= ~SWP_NOMOVE;
      }
      return 0;
    }
    if (m == WM_GETMINMAXINFO) {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(l);
      mmi->ptMinTrackSize = {10, 10};
      mmi->ptMaxTrackSize = mmi->ptMaxSize = {30000, 30000};
      return 0;
    }
    return std::nullopt;
  };
  SetWindowPos(h, nullptr, 0, 0, 123, 100, SWP_NOMOVE | SWP_NOZORDER);
  RECT r;
  GetWindowRect(h, &r);
  EXPECT_EQ(r, Bounds(50, 60, 123, 100));
  struct Case {
    int Asked, Got;
  };
  // Requested sizes are clamped to the 10 to 30000 track limits from WM_GETMINMAXINFO: 5 and 0
  // become 10, 40000 becomes 30000, 500 stays.
  for (Case c : {Case{5, 10}, Case{0, 10}, Case{40000, 30000}, Case{500, 500}}) {
    MoveWindow(h, 0, 0, c.Asked, c.Asked, TRUE);
    GetWindowRect(h, &r);
    EXPECT_EQ(r.Width(), c.Got);
    EXPECT_EQ(r.Height(), c.Got);
  }
  // A child is not limited.
  HWND child = Make(WS_CHILD, Bounds(0, 0, 1, 1), h);
  MoveWindow(child, 0, 0, 2, 3, TRUE);
  GetWindowRect(child, &r);
  EXPECT_EQ(r.Width(), 2);
}

TEST_F(Windows, FramesFollowStyles) {
  struct Case {
    DWORD Style, ExStyle;
    TRect Client;  // in window coordinates of a 200 x 100 window
  };
  const Case cases[] = {
      {WS_POPUP, 0, {0, 0, 200, 100}},
      {WS_POPUP | WS_BORDER, 0, {1, 1, 199, 99}},
      {WS_POPUP | WS_DLGFRAME, 0, {3, 3, 197, 97}},
      {WS_POPUP | WS_CAPTION, 0, {3, 22, 197, 97}},
      {WS_POPUP | WS_CAPTION | WS_THICKFRAME, 0, {4, 23, 196, 96}},
      {WS_POPUP | WS_CAPTION, WS_EX_TOOLWINDOW, {3, 18, 197, 97}},
      {WS_POPUP, WS_EX_CLIENTEDGE, {2, 2, 198, 98}},
      {WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, {0, 0, 184, 84}},
  };
  for (const Case& c : cases) {
    HWND h = Make(c.Style, Bounds(100, 100, 200, 100), nullptr, c.ExStyle);
    POINT o{0, 0};
    ClientToScreen(h, &o);
    RECT cr;
    GetClientRect(h, &cr);
    // The expected rectangle gives the client's edges inside the window; Bounds here is built from
    // the client origin and size, so the caption case, origin 3,22 with width 194, yields
    // 3,22,197,97.
    EXPECT_EQ(Bounds(o.X - 100, o.Y - 100, cr.Right, cr.Bottom), c.Client) << std::hex << c.Style;
    RECT adjusted = Bounds(0, 0, 10, 10);
    AdjustWindowRectEx(&adjusted, c.Style & ~(WS_VSCROLL | WS_HSCROLL), FALSE, c.ExStyle);
    // The frame width from AdjustWindowRectEx plus the client width adds back to the 200-pixel
    // window; scroll bars are left out of the adjusted style, so with a vertical bar the sum is
    // 184.
    EXPECT_EQ(adjusted.Width() - 10 + cr.Right, c.Style & WS_VSCROLL ? 184 : 200);
  }
  // A frame change takes effect with SWP_FRAMECHANGED.
  HWND h = Make(WS_POPUP | WS_CAPTION, Bounds(0, 0, 200, 100));
  // Changing GWL_STYLE alone does not recompute the frame; the SWP_FRAMECHANGED call below makes
  // the client fill the whole window.
  SetWindowLongPtr(h, GWL_STYLE, WS_POPUP);
  SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  RECT cr;
  GetClientRect(h, &cr);
  EXPECT_EQ(cr, Bounds(0, 0, 200, 100));
}

TEST_F(Windows, CoordinatesMapThroughNestedFrames) {
  HWND top = Make(WS_POPUP | WS_BORDER | WS_VISIBLE, Bounds(100, 50, 300, 200));
  HWND mid = Make(WS_CHILD | WS_VISIBLE, Bounds(10, 20, 100, 100), top, WS_EX_CLIENTEDGE);
  HWND leaf = Make(WS_CHILD | WS_VISIBLE, Bounds(5, 5, 30, 30), mid);
  RECT r;
  GetWindowRect(leaf, &r);
  // The offsets add up: top's border 1, mid's position 10,20, mid's client edge 2, leaf's position
  // 5,5.
  EXPECT_EQ(r, Bounds(100 + 1 + 10 + 2 + 5, 50 + 1 + 20 + 2 + 5, 30, 30));
  POINT p{0, 0};
  ClientToScreen(leaf, &p);
  EXPECT_EQ(p, (POINT{118, 78}));
  // top's client starts one border pixel in, at 101,51, so screen 118,78 maps to 17,27.
  ScreenToClient(top, &p);
  EXPECT_EQ(p, (POINT{17, 27}));
  POINT pts[2] = {{0, 0}, {1, 1}};
  int packed = MapWindowPoints(leaf, top, pts, 2);
  EXPECT_EQ(pts[1], (POINT{18, 28}));
  // The low word of the result is the horizontal offset added to each point, leaf's client origin
  // 118 minus top's 101.
  EXPECT_EQ(LOWORD(uint32_t(packed)), 17);
  // A nil source means screen coordinates, so 17,27 is moved by minus leaf's client origin 118,78.
  MapWindowPoints(nullptr, leaf, pts, 1);
  EXPECT_EQ(pts[0], (POINT{17 - 118, 27 - 78}));
}

// Hit finding ------------------------------------------------------------------------

TEST_F(Windows, HitFindingSkipsHiddenAndStopsAtDisabled) {
  HWND top = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 200, 200));
  HWND hidden = Make(WS_CHILD, Bounds(0, 0, 50, 50), top);
  HWND under = Make(WS_CHILD | WS_VISIBLE, Bounds(0, 0, 100, 100), top);
  HWND disabled = Make(WS_CHILD | WS_VISIBLE | WS_DISABLED, Bounds(100, 100, 50, 50), top);
  HWND inDisabled = Make(WS_CHILD | WS_VISIBLE, Bounds(0, 0, 10, 10), disabled);
  // Raising the hidden child puts it first among siblings, where only a search that ignores
  // visibility finds it.
  SetWindowPos(hidden, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  struct Case {
    POINT Pt;
    HWND FromPoint, Child, ChildSkip;
  };
  const Case cases[] = {
      {{10, 10}, under, hidden, under},
      {{110, 110}, top, disabled, disabled},
      {{160, 160}, top, top, top},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowFromPoint(c.Pt), c.FromPoint);
    EXPECT_EQ(ChildWindowFromPoint(top, c.Pt), c.Child);
    // Without flags, ChildWindowFromPoint returns the hidden child at 10,10; CWP_SKIPINVISIBLE
    // returns the visible one under it. WindowFromPoint returns top rather than the disabled child
    // at 110,110.
    EXPECT_EQ(ChildWindowFromPointEx(top, c.Pt, CWP_SKIPINVISIBLE), c.ChildSkip);
  }
  EXPECT_EQ(ChildWindowFromPointEx(top, {110, 110}, CWP_SKIPDISABLED), top);
  // A point outside top's client area gives nil, even with CWP_ALL.
  EXPECT_EQ(ChildWindowFromPointEx(top, {-1, 5}, CWP_ALL), nullptr);
  EXPECT_EQ(WindowFromPoint({500, 500}), nullptr);
  (void)inDisabled;
}

TEST_F(Windows, WindowRegionShapesHitFinding) {
  HWND back = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
  HWND round = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
  // round was created later and sits on top, but with this region it is hit only inside 40,40 to
  // 60,60.
  SetWindowRgn(round, CreateRectRgn(40, 40, 60, 60), TRUE);
  EXPECT_EQ(WindowFromPoint({5, 5}), back);
  EXPECT_EQ(WindowFromPoint({50, 50}), round);
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn copies the window's region into the caller's region, which the test then deletes.
  EXPECT_NE(GetWindowRgn(round, copy), 0);
  RECT box;
  GetRgnBox(copy, &box);
  EXPECT_EQ(box, Rect(40, 40, 60, 60));
  DeleteObject(copy);
  // Removing the region makes round hit across its whole rectangle again, above back.
  SetWindowRgn(round, nullptr, FALSE);
  EXPECT_EQ(WindowFromPoint({5, 5}), round);
}

// Texts and state --------------------------------------------------------------------

TEST_F(Windows, TextsOfAnyLength) {
  HWND h = Make(WS_POPUP, Bounds(0, 0, 10, 10));
  std::string big;
  while (big.size() < 100000) big += "\xC3\xA9t\xE2\x82\xAC ";  // é t €
  // Each copy of the pattern is 7 bytes, and 100000 is 14285 copies plus 5 bytes, so the text ends
  // partway through the euro sign; the checks expect those exact bytes back.
  big.resize(100000);
  ASSERT_TRUE(SetWindowText(h, big.c_str()));
  EXPECT_EQ(GetWindowTextLength(h), 100000);
  EXPECT_EQ(GetWindowText(h), big);
  char buf[4];
  // "é" is two bytes; three fit, so the cut falls before the next character.
  EXPECT_EQ(GetWindowText(h, buf, 4), 3);
  EXPECT_EQ(std::string(buf), "\xC3\xA9t");
  // A 2-byte buffer leaves one byte for text, too small for the two-byte "é", so nothing is
  // copied.
  EXPECT_EQ(GetWindowText(h, buf, 2), 0);
  HWND named = CreateWindowEx(0, kLogClass, "Caption", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              nullptr, nullptr);
  FWindows.push_back(named);
  EXPECT_EQ(GetWindowText(named), "Caption");
}

TEST_F(Windows, ShowStatesAndIdentity) {
  HWND h = Make(WS_OVERLAPPEDWINDOW, Bounds(10, 10, 200, 100));
  HWND child = Make(WS_CHILD | WS_VISIBLE, Bounds(0, 0, 10, 10), h);
  EXPECT_FALSE(IsWindowVisible(child));  // its parent is hidden
  // ShowWindow returns whether the window was visible before, here false.
  EXPECT_FALSE(ShowWindow(h, SW_SHOWNA));
  EXPECT_TRUE(IsWindowVisible(child));
  Log().Clear();
  ShowWindow(h, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(h));
  ASSERT_GE(Log().Count(h, WM_SIZE), 1u);
  RECT r;
  GetClientRect(h, &r);
  // Maximised on the default screen, which is 1024 wide, the client is wider than 1000.
  EXPECT_GT(r.Width(), 1000);
  ShowWindow(h, SW_RESTORE);
  GetWindowRect(h, &r);
  EXPECT_EQ(r, Bounds(10, 10, 200, 100));
  SetWindowLongPtr(h, GWL_STYLE, GetWindowLongPtr(h, GWL_STYLE) | WS_DISABLED);
  EXPECT_FALSE(IsWindowEnabled(h));
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(h, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, GetCurrentProcessId());
  // A handle that names no window gives thread 0.
  EXPECT_EQ(GetWindowThreadProcessId(reinterpret_cast<HWND>(0x12345), nullptr), 0u);
}

TEST_F(Windows, HeadlessScreenFollowsItsMonitors) {
  // ResetScreen in SetUp puts back this default width before each test.
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  ASSERT_TRUE(headless::SetMonitors({{Bounds(0, 0, 800, 600), Bounds(0, 0, 800, 570), true},
                                     {Bounds(800, 0, 640, 480), Bounds(800, 0, 640, 480), false}}));
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
  // The virtual screen spans both monitors, 800 plus 640 wide.
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1440);
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  RECT desk;
  GetWindowRect(GetDesktopWindow(), &desk);
  // The desktop window covers only the primary monitor.
  EXPECT_EQ(desk, Bounds(0, 0, 800, 600));
  // A window maximises into the work area of its monitor.
  HWND h = Make(WS_OVERLAPPEDWINDOW, Bounds(900, 100, 200, 100));
  ShowWindow(h, SW_MAXIMIZE);
  RECT cr;
  GetClientRect(h, &cr);
  POINT o{0, 0};
  ClientToScreen(h, &o);
  // The window lies on the second monitor, and maximised its client area fills that monitor's work
  // area exactly: origin 800 and width 640.
  EXPECT_EQ(o.X, 800);
  EXPECT_EQ(cr.Right, 640);
  EXPECT_FALSE(headless::SetMonitors({}));
  // An empty list and a primary monitor not starting at 0,0 are both refused.
  EXPECT_FALSE(headless::SetMonitors({{Bounds(5, 0, 10, 10), Bounds(5, 0, 10, 10), true}}));
  EXPECT_TRUE(SetSystemMetric(SM_CXVSCROLL, 20));
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 20);
  // Screen size follows the monitors, so it cannot be set directly, while a scroll bar width can.
  EXPECT_FALSE(SetSystemMetric(SM_CXSCREEN, 1));
}

}  // namespace
}  // namespace plat::testing
