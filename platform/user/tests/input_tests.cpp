/*
 * Checks the user layer's input handling against a headless backend. Each test queues keystrokes,
 * clicks, moves or wheel turns through the headless injectors or DeliverInput, calls Pump, then
 * compares the shared message log with the message sequence, window, wParam or lParam it expects.
 * The Input fixture undoes capture, focus, keyboard state and any modifier still held after every
 * test, so one test's input never reaches the next. Its Only helper narrows the log to the
 * messages a check is about. Hook tests record into file-level globals, because hook procedures
 * are plain functions with no captured state.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/user/backend.h"
#include "platform/user/input.h"
#include "platform/user/metrics.h"
#include "platform/user/modules.h"
#include "platform/user/tests/user_test_util.h"

namespace plat::testing {
namespace {

class Input : public UserTest {
 protected:
  // Zeroing the thread's keyboard state does not lift a key that GetAsyncKeyState still reports
  // down (sign bit set). So any Shift, Alt or Ctrl still held gets an injected release before the
  // base teardown runs.
  void TearDown() override {
    ReleaseCapture();
    SetFocus(nullptr);
    BYTE none[256] = {};
    SetKeyboardState(none);
    for (int vk : {VK_SHIFT, VK_MENU, VK_CONTROL})
      if (GetAsyncKeyState(vk) < 0) headless::InjectKey(WORD(vk), false);
    UserTest::TearDown();
  }
  // Keeps log entries whose message is in msgs, in log order, and drops everything else, such as
  // focus or paint traffic. An empty msgs yields an empty vector.
  static std::vector<TLogged> Only(std::initializer_list<UINT> msgs) {
    std::vector<TLogged> out;
    for (auto& e : Log().Entries)
      if (std::find(msgs.begin(), msgs.end(), e.Msg) != msgs.end()) out.push_back(e);
    return out;
  }
};

// The six keyboard messages the key tests compare. The Sys forms appear while Alt is held.
constexpr std::initializer_list<UINT> kKeyMsgs = {WM_KEYDOWN, WM_KEYUP,      WM_CHAR,
                                                  WM_SYSKEYDOWN, WM_SYSKEYUP, WM_SYSCHAR};

// Each case injects its keys, releases any non-modifier it left down, pumps, and compares only as
// many key messages as the case expects.
TEST_F(Input, KeyMessagesCarryKeyDataAndTranslate) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 50, 50));
  SetFocus(h);
  struct Case {
    std::vector<std::pair<WORD, bool>> Keys;
    std::vector<std::pair<UINT, WPARAM>> Want;
  };
  // Worked translations: 'A' alone gives WM_CHAR 'a'; with Shift it gives 'A'; Shift+1 gives '!';
  // Alt+X goes through the Sys messages with 'x'; Ctrl+C gives character 3. F5, Left and
  // VK_PROCESSKEY give no character. Return, Tab and Escape give '\r', '\t' and 27.
  const Case cases[] = {
      {{{'A', true}, {'A', false}}, {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'}}},
      {{{VK_SHIFT, true}, {'A', true}, {'A', false}, {VK_SHIFT, false}},
       {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'A'}, {WM_CHAR, 'A'}, {WM_KEYUP, 'A'},
        {WM_KEYUP, VK_SHIFT}}},
      {{{VK_SHIFT, true}, {'1', true}, {VK_SHIFT, false}},
       {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, '1'}, {WM_CHAR, '!'}, {WM_KEYUP, VK_SHIFT}}},
      {{{VK_MENU, true}, {'X', true}, {'X', false}, {VK_MENU, false}},
       {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'X'}, {WM_SYSCHAR, 'x'}, {WM_SYSKEYUP, 'X'},
        {WM_SYSKEYUP, VK_MENU}}},
      {{{VK_CONTROL, true}, {'C', true}, {VK_CONTROL, false}},
       {{WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'C'}, {WM_CHAR, 3}, {WM_KEYUP, VK_CONTROL}}},
      {{{VK_F5, true}}, {{WM_KEYDOWN, VK_F5}}},
      {{{VK_LEFT, true}}, {{WM_KEYDOWN, VK_LEFT}}},
      {{{VK_RETURN, true}}, {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, '\r'}}},
      {{{VK_TAB, true}}, {{WM_KEYDOWN, VK_TAB}, {WM_CHAR, '\t'}}},
      {{{VK_ESCAPE, true}}, {{WM_KEYDOWN, VK_ESCAPE}, {WM_CHAR, 27}}},
      {{{VK_PROCESSKEY, true}}, {{WM_KEYDOWN, VK_PROCESSKEY}}},
  };
  for (const Case& c : cases) {
    Log().Clear();
    for (auto [vk, down] : c.Keys) headless::InjectKey(vk, down);
    // Cases such as F5 end with their key held. Without this release it would stay down for later
    // cases and for the bit check below. Modifiers are skipped because every case that presses one
    // releases it itself.
    for (auto [vk, down] : c.Keys)
      if (down && GetAsyncKeyState(vk) < 0 && vk != VK_SHIFT && vk != VK_MENU && vk != VK_CONTROL)
        headless::InjectKey(vk, false);  // leave nothing held
    Pump();
    std::vector<std::pair<UINT, WPARAM>> got;
    for (auto& e : Only(kKeyMsgs)) got.push_back({e.Msg, e.WParam});
    // The releases injected above add WM_KEYUP messages after the expected ones, so the result is
    // cut to the expected length. If fewer messages arrived, resize leaves them as they are and
    // the comparison fails.
    got.resize(std::min(got.size(), c.Want.size()));
    EXPECT_EQ(got, c.Want) << c.Keys.front().first;
  }
  // KeyData: repeat count 1, bit 24 extended, bit 29 Alt, bit 30 previous, bit 31 release.
  Log().Clear();
  // Two downs with no up in between make the second one an auto-repeat, so its lParam has the
  // previous-state bit set.
  headless::InjectKey(VK_LEFT, true);
  headless::InjectKey(VK_LEFT, true);  // auto-repeat
  headless::InjectKey(VK_LEFT, false);
  headless::InjectKey(VK_MENU, true);
  headless::InjectKey('F', true);
  headless::InjectKey('F', false);
  headless::InjectKey(VK_MENU, false);
  Pump();
  std::vector<uint32_t> bits;
  for (auto& e : Only({WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP}))
    bits.push_back(uint32_t(e.LParam) & 0xE100FFFF);
  // Traced: Left down 0x01000001 (extended), repeat 0x41000001 (plus previous), Left up 0xC1000001
  // (plus release). Alt down 0x00000001. F down under Alt 0x20000001. F up and Alt up are each
  // 0xE0000001 (Alt, previous and release).
  EXPECT_EQ(bits, (std::vector<uint32_t>{0x01000001, 0x41000001, 0xC1000001, 0x00000001,
                                         0x20000001, 0xE0000001, 0xE0000001}));
}

TEST_F(Input, KeyStateIsThatOfTheMessageBeingHandled) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 50, 50));
  SetFocus(h);
  // Both start at values the checks reject (during must end negative, asyncDuring zero), so a
  // handler that never ran fails the test.
  short during = 0, asyncDuring = -1;
  // Reads both kinds of Shift state at the moment the 'A' key-down is handled.
  Log().Handlers[h] = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_KEYDOWN && w == 'A') {
      during = GetKeyState(VK_SHIFT);
      asyncDuring = GetAsyncKeyState(VK_SHIFT);
    }
    return std::nullopt;
  };
  headless::InjectText("A");  // Shift down, A down and up, Shift up: all queued
  // All four events are queued before the pump, so the async state already shows Shift released.
  EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0);
  Pump();
  // While the 'A' down is handled, GetKeyState still shows Shift down (the state as of that
  // message), whereas the async state shows it up.
  EXPECT_LT(during, 0);
  EXPECT_EQ(asyncDuring, 0);
  // Once every message has been handled, the thread state has caught up with the release.
  // GetKeyboardState agrees: the high bit 0x80 of Shift's entry is clear.
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  BYTE keys[256];
  GetKeyboardState(keys);
  EXPECT_FALSE(keys[VK_SHIFT] & 0x80);
  // A lone Alt press and release shows as the two system key messages.
  Log().Clear();
  headless::InjectKeyPress(VK_MENU);
  Pump();
  std::vector<std::pair<UINT, WPARAM>> got;
  for (auto& e : Only(kKeyMsgs)) got.push_back({e.Msg, e.WParam});
  EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{{WM_SYSKEYDOWN, VK_MENU},
                                                       {WM_SYSKEYUP, VK_MENU}}));
  // A high byte of 1 means Shift is needed: '?' is Shift plus VK_OEM_2. 'q' needs no modifier and
  // maps to the 'Q' key code.
  EXPECT_EQ(VkKeyScan('?'), short(0x100 | VK_OEM_2));
  EXPECT_EQ(VkKeyScan('q'), short('Q'));
  // MAPVK_VK_TO_CHAR gives the unshifted character. Letter keys come back as upper case.
  EXPECT_EQ(MapVirtualKey(VK_OEM_MINUS, MAPVK_VK_TO_CHAR), UINT('-'));
  EXPECT_EQ(MapVirtualKey('K', MAPVK_VK_TO_CHAR), UINT('K'));
}

TEST_F(Input, DoubleClicksByTimeAndDistance) {
  // Only the window of kDblClass may turn a second click into a double click. plain is the control
  // case.
  HWND dbl = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100), nullptr, 0, 0, kDblClass);
  HWND plain = Make(WS_POPUP | WS_VISIBLE, Bounds(200, 0, 100, 100));
  struct Case {
    HWND Wnd;
    int Dx;
    uint64_t Wait;
    std::vector<UINT> Want;
  };
  // 100 ms apart at the same spot gives a double click. 501 ms apart is over the time limit, and a
  // 5-pixel shift is over the distance limit. The plain class never doubles. In every case the
  // third click is a plain down: after a double click, pairing starts afresh.
  const Case cases[] = {
      {dbl, 0, 100, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}},
      {dbl, 0, 501, {WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
      {dbl, 5, 100, {WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
      {plain, 0, 100, {WM_LBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONDOWN}},
  };
  for (const Case& c : cases) {
    RECT r;
    GetWindowRect(c.Wnd, &r);
    Log().Clear();
    // A full second of separation keeps the first click from pairing with the previous case's last
    // click.
    AdvanceTestClock(1000);
    for (int i = 0; i < 3; ++i) {
      // Clicks 0 and 2 land 10 pixels inside the window and click 1 is Dx further right. For Dx 5
      // the x offsets are 10, 15, 10.
      headless::InjectClick(r.Left + 10 + (i % 2) * c.Dx, 10);
      AdvanceTestClock(c.Wait);
    }
    Pump();
    std::vector<UINT> got;
    for (auto& e : Only({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK})) got.push_back(e.Msg);
    EXPECT_EQ(got, c.Want) << c.Dx << " " << c.Wait;
  }
}

TEST_F(Input, MouseMessagesCaptureAndWheel) {
  HWND a = Make(WS_POPUP | WS_VISIBLE | WS_BORDER, Bounds(0, 0, 100, 100));
  HWND b = Make(WS_POPUP | WS_VISIBLE, Bounds(200, 0, 100, 100));
  HWND hidden = Make(WS_POPUP, Bounds(0, 0, 10, 10));
  Pump();
  Log().Clear();
  // Shift is held only around the button press, so only that message's wParam should carry
  // MK_SHIFT.
  headless::InjectKey(VK_SHIFT, true);
  headless::InjectMouseMove(210, 20);
  headless::InjectButton(0, true);
  headless::InjectKey(VK_SHIFT, false);
  headless::InjectMouseMove(0, 50);  // on a's border: the non-client form
  Pump();
  // Expected order: the move onto b, the press on b, then the non-client move on a's border.
  auto got = Only({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_NCMOUSEMOVE});
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1].Wnd, b);
  EXPECT_EQ(got[1].WParam, WPARAM(MK_LBUTTON | MK_SHIFT));
  // b's left edge is at screen x 200, so the press at (210, 20) arrives as client (10, 20).
  EXPECT_EQ(got[1].LParam, MAKELPARAM(10, 20));
  EXPECT_EQ(got[2].Msg, UINT(WM_NCMOUSEMOVE));
  EXPECT_EQ(got[2].WParam, WPARAM(HTBORDER));
  // Captured: every mouse message goes to the holder, in its client coordinates.
  EXPECT_EQ(SetCapture(hidden), nullptr);
  Log().Clear();
  headless::InjectMouseMove(250, 30);
  headless::InjectButton(0, false);
  Pump();
  got = Only({WM_MOUSEMOVE, WM_LBUTTONUP});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Wnd, hidden);
  // hidden sits at the screen origin, so its client coordinates equal the screen point (250, 30).
  EXPECT_EQ(got[0].LParam, MAKELPARAM(250, 30));
  EXPECT_EQ(got[1].Wnd, hidden);
  // Moving capture returns the old holder. The last logged message is WM_CAPTURECHANGED, whose
  // lParam names the new holder.
  EXPECT_EQ(SetCapture(a), hidden);
  EXPECT_EQ(Log().Entries.back().Msg, UINT(WM_CAPTURECHANGED));
  EXPECT_EQ(Log().Entries.back().LParam, reinterpret_cast<LPARAM>(a));
  // Releasing capture sends a the same notice with lParam 0.
  ReleaseCapture();
  EXPECT_EQ(Log().Entries.back().Wnd, a);
  EXPECT_EQ(Log().Entries.back().LParam, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  // The wheel turns the window under the pointer, whichever has the focus,
  // with screen coordinates; one that leaves it passes it to its parent.
  HWND inB = Make(WS_CHILD | WS_VISIBLE, Bounds(40, 20, 20, 20), b);
  SetFocus(a);
  Log().Clear();
  headless::InjectWheel(-240);
  Pump();
  got = Only({WM_MOUSEWHEEL});
  // inB leaves the wheel message to default handling, which hands it to b. That makes two messages
  // with the same delta and the same screen lParam.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Wnd, inB);
  EXPECT_EQ(got[1].Wnd, b);
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(got[0].WParam), -240);
  EXPECT_EQ(got[0].LParam, MAKELPARAM(250, 30));
  EXPECT_EQ(got[1].LParam, got[0].LParam);
  // Over a disabled window, or over none, it turns nothing.
  EnableWindow(b, FALSE);
  headless::InjectWheel(120);
  headless::InjectMouseMove(600, 600);
  headless::InjectWheel(120);
  EnableWindow(b, TRUE);
  Log().Clear();
  Pump();
  EXPECT_TRUE(Only({WM_MOUSEWHEEL}).empty());
  // The move back updates the cursor position, which GetCursorPos reports in screen coordinates.
  headless::InjectMouseMove(250, 30);
  POINT p;
  GetCursorPos(&p);
  EXPECT_EQ(p, (POINT{250, 30}));
}

TEST_F(Input, FocusAndActivation) {
  HWND form = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Bounds(0, 0, 200, 200));
  HWND edit = Make(WS_CHILD | WS_VISIBLE, Bounds(10, 10, 50, 20), form);
  HWND other = Make(WS_CHILD | WS_VISIBLE, Bounds(10, 40, 50, 20), form);
  // Creating the visible overlapped window made it active.
  EXPECT_EQ(GetActiveWindow(), form);
  SetFocus(edit);
  Log().Clear();
  // SetFocus returns the window that lost focus. The loser's WM_KILLFOCUS names the gainer in
  // wParam, and the gainer's WM_SETFOCUS names the loser. Exactly those two messages are logged.
  EXPECT_EQ(SetFocus(other), edit);
  ASSERT_EQ(Log().Entries.size(), 2u);
  EXPECT_EQ(Log().Entries[0].Msg, UINT(WM_KILLFOCUS));
  EXPECT_EQ(Log().Entries[0].WParam, reinterpret_cast<WPARAM>(other));
  EXPECT_EQ(Log().Entries[1].Msg, UINT(WM_SETFOCUS));
  EXPECT_EQ(Log().Entries[1].WParam, reinterpret_cast<WPARAM>(edit));
  SetFocus(nullptr);
  EXPECT_EQ(GetFocus(), nullptr);
  // Focus removed with no successor: the final WM_KILLFOCUS carries wParam 0.
  EXPECT_EQ(Log().Entries.back().WParam, 0u);
  // A bar that never takes activation: shown without it, clicked without it.
  HWND bar = Make(WS_POPUP, Bounds(300, 0, 50, 50), form);
  Log().Handlers[bar] = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    return std::nullopt;
  };
  ShowWindow(bar, SW_SHOWNA);
  EXPECT_EQ(GetActiveWindow(), form);
  Log().Clear();
  headless::InjectClick(310, 10);
  Pump();
  EXPECT_EQ(GetActiveWindow(), form);
  EXPECT_EQ(Log().Count(bar, WM_LBUTTONDOWN), 1u);
  // MA_NOACTIVATEANDEAT also swallows the click, so no WM_LBUTTONDOWN reaches the bar.
  Log().Handlers[bar] = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_MOUSEACTIVATE) return MA_NOACTIVATEANDEAT;
    return std::nullopt;
  };
  Log().Clear();
  headless::InjectClick(310, 10);
  Pump();
  EXPECT_EQ(Log().Count(bar, WM_LBUTTONDOWN), 0u);
  // A click on another window activates it; activation leaving the process
  // tells every top-level window.
  HWND second = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, Bounds(400, 300, 100, 100));
  SetActiveWindow(form);
  Log().Clear();
  // (450, 350) lies inside second, which spans 400 to 500 and 300 to 400.
  headless::InjectClick(450, 350);
  Pump();
  EXPECT_EQ(GetActiveWindow(), second);
  auto act = Only({WM_ACTIVATE});
  // The first WM_ACTIVATE is form's deactivation, naming second in lParam. The second is second's
  // activation, marked WA_CLICKACTIVE.
  ASSERT_EQ(act.size(), 2u);
  EXPECT_EQ(act[0].Wnd, form);
  EXPECT_EQ(act[0].LParam, reinterpret_cast<LPARAM>(second));
  EXPECT_EQ(act[1].WParam, WPARAM(WA_CLICKACTIVE));
  Log().Clear();
  SetActiveWindow(nullptr);
  // Each of the two windows checked gets one WM_ACTIVATEAPP, and its wParam FALSE says activation
  // left.
  EXPECT_EQ(Log().Count(form, WM_ACTIVATEAPP), 1u);
  EXPECT_EQ(Log().Count(second, WM_ACTIVATEAPP), 1u);
  EXPECT_EQ(Only({WM_ACTIVATEAPP}).front().WParam, WPARAM(FALSE));
}

// Hit-test codes seen by MouseHook, one per mouse event, cleared by the test before each run.
std::vector<UINT> gHitCodes;
LRESULT MouseHook(int code, WPARAM w, LPARAM l) {
  // Records the hit-test code from the hook's MOUSEHOOKSTRUCT and passes the event on unchanged.
  gHitCodes.push_back(reinterpret_cast<MOUSEHOOKSTRUCT*>(l)->wHitTestCode);
  return CallNextHookEx(nullptr, code, w, l);
}

TEST_F(Input, DisabledWindowsGetNothingAndTheHookSeesHTERROR) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 50, 50));
  Pump();
  // EnableWindow returns FALSE because the window was enabled before the call. WM_ENABLE is the
  // last message logged.
  EXPECT_FALSE(EnableWindow(h, FALSE));
  EXPECT_EQ(Log().Entries.back().Msg, UINT(WM_ENABLE));
  gHitCodes.clear();
  HHOOK hook = SetWindowsHookEx(WH_MOUSE, MouseHook, nullptr, 0);
  Log().Clear();
  headless::InjectClick(10, 10);
  Pump();
  EXPECT_EQ(Only({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}).size(), 0u);
  // The click is three mouse events (move, down, up). While the window is disabled, each reaches
  // the hook as HTERROR and none reaches the window.
  EXPECT_EQ(gHitCodes, (std::vector<UINT>(3, UINT(HTERROR))));
  // Returns TRUE because the window was disabled. After that, the same three events hit-test as
  // HTCLIENT and the press is delivered.
  EXPECT_TRUE(EnableWindow(h, TRUE));
  gHitCodes.clear();
  headless::InjectClick(10, 10);
  Pump();
  EXPECT_EQ(gHitCodes, (std::vector<UINT>(3, UINT(HTCLIENT))));
  EXPECT_EQ(Log().Count(h, WM_LBUTTONDOWN), 1u);
  UnhookWindowsHookEx(hook);
}

TEST_F(Input, ExactlyOneMouseLeave) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 50, 50));
  // Reached through the module registry, as the components reach it.
  auto track = reinterpret_cast<BOOL (*)(TRACKMOUSEEVENT*)>(
      GetProcAddress(LoadLibrary("user32"), "TrackMouseEvent"));
  ASSERT_TRUE(track);
  struct Case {
    bool Cancel;
    size_t Leaves;
  };
  // The first case expects one leave. The second cancels tracking first and expects none.
  for (Case c : {Case{false, 1}, Case{true, 0}}) {
    // Tracking is armed with the pointer inside h, at (10, 10).
    headless::InjectMouseMove(10, 10);
    TRACKMOUSEEVENT t;
    t.dwFlags = TME_LEAVE;
    t.hwndTrack = h;
    ASSERT_TRUE(track(&t));
    TRACKMOUSEEVENT q;
    q.dwFlags = TME_QUERY;
    // TME_QUERY fills the structure with the current tracking, here h.
    track(&q);
    EXPECT_EQ(q.hwndTrack, h);
    if (c.Cancel) {
      t.dwFlags = TME_LEAVE | TME_CANCEL;
      track(&t);
    }
    Log().Clear();
    headless::InjectMouseMove(100, 100);
    headless::InjectMouseMove(200, 200);
    // The pointer goes out, out, back in and out again. Tracking ends with the first leave and
    // re-entering does not re-arm it, so at most one WM_MOUSELEAVE is sent.
    headless::InjectMouseMove(20, 20);
    headless::InjectMouseMove(300, 300);
    Pump();
    EXPECT_EQ(Log().Count(h, WM_MOUSELEAVE), c.Leaves) << c.Cancel;
  }
}

// Count of keystrokes KeyHook ate. gSentSeen lists every message the call-window hook saw.
int gDiscarded = 0;
std::vector<UINT> gSentSeen;
LRESULT KeyHook(int code, WPARAM w, LPARAM l) {
  // Returning 1 eats the keystroke, so both the press and the release of 'Q' are eaten. Every
  // other key goes on down the chain.
  if (w == 'Q') {
    ++gDiscarded;
    return 1;
  }
  return CallNextHookEx(nullptr, code, w, l);
}
LRESULT CallWndHook(int code, WPARAM w, LPARAM l) {
  gSentSeen.push_back(reinterpret_cast<CWPSTRUCT*>(l)->message);
  return CallNextHookEx(nullptr, code, w, l);
}

// Both hooks are installed from inside a sent message, and the keystrokes and the nested send go
// through the nested GetMessage loop. That shows hooks act there and not only at the top level.
TEST_F(Input, HooksWorkInsideNestedLoops) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 50, 50));
  SetFocus(h);
  gDiscarded = 0;
  gSentSeen.clear();
  Log().Handlers[h] = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m != WM_USER) return std::nullopt;
    HHOOK k = SetWindowsHookEx(WH_KEYBOARD, KeyHook, nullptr, 0);
    HHOOK c = SetWindowsHookEx(WH_CALLWNDPROC, CallWndHook, nullptr, 0);
    headless::InjectKeyPress('Q');
    headless::InjectKeyPress('W');
    SendMessage(h, WM_USER + 1, 0, 0);
    // The posted quit ends the nested loop. The hooks are then removed before the handler returns.
    PostQuitMessage(0);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    UnhookWindowsHookEx(k);
    UnhookWindowsHookEx(c);
    return 0;
  };
  Log().Clear();
  SendMessage(h, WM_USER, 0, 0);
  // Only 'Q' is eaten, once on the way down and once on the way up, so h sees only W's key-down.
  EXPECT_EQ(gDiscarded, 2);  // down and up
  EXPECT_EQ(Log().Count(h, WM_KEYDOWN), 1u);
  EXPECT_EQ(Log().Entries[std::min<size_t>(1, Log().Entries.size() - 1)].WParam, 0u);
  EXPECT_NE(std::find(gSentSeen.begin(), gSentSeen.end(), UINT(WM_USER + 1)), gSentSeen.end());
  gSentSeen.clear();
  // Both hooks were removed inside the handler, so this send no longer appears.
  SendMessage(h, WM_USER + 2, 0, 0);
  EXPECT_TRUE(gSentSeen.empty());  // unhooked
}

// Inside the keyboard hook the thread's key state does not yet hold the
// keystroke being handled; afterwards it does, whether the hook ate the
// keystroke or not.
std::vector<std::pair<WPARAM, bool>> gStateInHook;
LRESULT EatingKeyHook(int code, WPARAM w, LPARAM l) {
  // Records each key and whether GetKeyState showed it down when the hook ran.
  gStateInHook.emplace_back(w, (GetKeyState(int(w)) & 0x8000) != 0);
  // Bit 31 of the keystroke's lParam is the release flag.
  const bool release = (l & (LPARAM(1) << 31)) != 0;
  // Eats the 'Q' release and the 'W' press and passes the other two on.
  if ((w == 'Q' && release) || (w == 'W' && !release)) return 1;
  return CallNextHookEx(nullptr, code, w, l);
}

TEST_F(Input, KeyStateFollowsKeystrokesTheHookEats) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 50, 50));
  SetFocus(h);
  gStateInHook.clear();
  HHOOK k = SetWindowsHookEx(WH_KEYBOARD, EatingKeyHook, nullptr, 0);
  struct TStep {
    WORD Key;
    bool Down;
    bool SeenInHook;  // the state before the keystroke
    bool After;
  };
  // The hook sees the state before each keystroke, and afterwards the state follows the keystroke
  // even when it was eaten. For example, W's eaten press leaves W down, and Q's eaten release
  // leaves Q up.
  const TStep steps[] = {
      {'Q', true, false, true},   // passed on
      {'Q', false, true, false},  // eaten release
      {'W', true, false, true},   // eaten press
      {'W', false, true, false},
  };
  for (const TStep& s : steps) {
    gStateInHook.clear();
    headless::InjectKey(s.Key, s.Down);
    Pump();
    // Exactly one hook call per keystroke, with the key and direction streamed to identify a
    // failure.
    ASSERT_EQ(gStateInHook.size(), 1u) << char(s.Key) << s.Down;
    EXPECT_EQ(gStateInHook[0].second, s.SeenInHook) << char(s.Key) << s.Down;
    EXPECT_EQ((GetKeyState(s.Key) & 0x8000) != 0, s.After) << char(s.Key) << s.Down;
  }
  UnhookWindowsHookEx(k);
}

// Input queued for a window that is destroyed before it is taken goes when
// its turn comes, and still moves the thread's key state then: no key or
// button stays down because its window went first, and the handler that
// destroyed the window keeps the state of its own message meanwhile.
TEST_F(Input, InputForAWindowThatWentStillMovesTheKeyState) {
  struct TCase {
    const char* Name;
    std::function<void()> Inject;  // all of it queued before any is handled
    UINT DestroyOn;
    WPARAM DestroyKey;  // 0: any
    // Expected result: every key listed here is still down inside the handler right after it
    // destroys the window.
    std::vector<int> Held;  // down while that message is handled
  };
  const TCase cases[] = {
      {"Alt+X",
       [] {
         headless::InjectKey(VK_MENU, true);
         headless::InjectKey('X', true);
         headless::InjectKey('X', false);
         headless::InjectKey(VK_MENU, false);
       },
       WM_SYSKEYDOWN, 'X', {VK_MENU, 'X'}},
      {"Shift+A",
       [] {
         headless::InjectKey(VK_SHIFT, true);
         headless::InjectKey('A', true);
         headless::InjectKey('A', false);
         headless::InjectKey(VK_SHIFT, false);
       },
       WM_KEYDOWN, 'A', {VK_SHIFT, 'A'}},
      {"a left click",
       [] {
         headless::InjectMouseMove(10, 10);
         headless::InjectButton(0, true);
         headless::InjectButton(0, false);
       },
       WM_LBUTTONDOWN, 0, {VK_LBUTTON}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    HWND h = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 50, 50));
    SetFocus(h);
    std::vector<int> downWhileHandled;
    Log().Handlers[h] = [&](HWND w, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
      // The IsWindow check makes only the first matching message destroy the window. Later
      // messages for it find it already gone.
      if (m == c.DestroyOn && (c.DestroyKey == 0 || wp == c.DestroyKey) && IsWindow(w)) {
        DestroyWindow(w);
        // Records which of the Held keys GetKeyState still shows down after the destroy.
        for (int vk : c.Held)
          if (GetKeyState(vk) < 0) downWhileHandled.push_back(vk);
      }
      return std::nullopt;
    };
    c.Inject();
    Pump();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(downWhileHandled, c.Held);
    for (int vk : c.Held) EXPECT_GE(GetKeyState(vk), 0) << vk;
    // No input is left queued once the pump ends, and every Held key is up again.
    EXPECT_EQ(HIWORD(GetQueueStatus(QS_INPUT)), 0u);
    // The handler captures downWhileHandled and c by reference, and both end with this iteration,
    // so it must not stay in the map.
    Log().Handlers.erase(h);
  }
}

// A desktop's stacking can differ from ours for a moment (a click raises
// the window before we hear of it): the window the desktop names takes the
// click, and a pointer over no window of ours ends mouse tracking.
TEST_F(Input, TheDesktopNamesTheWindowUnderThePointer) {
  HWND below = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
  HWND above = Make(WS_POPUP | WS_VISIBLE, Bounds(50, 50, 100, 100));
  HWND child = Make(WS_CHILD | WS_VISIBLE, Bounds(60, 60, 30, 30), below);
  // Moves above to the top without activating it, so our own z-order puts above over below where
  // they overlap, from 50 to 100.
  SetWindowPos(above, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Pump();
  struct TCase {
    HWND Named;
    TPoint Pt;
    HWND Expected;
  };
  // child spans screen 60 to 90 inside below. (70, 70) named by the desktop goes to child. (55,
  // 55) is in below but not in child. (120, 120) is outside below, so our own z-order picks above.
  const TCase cases[] = {
      {nullptr, {70, 70}, above},  // our own z-order
      {below, {70, 70}, child},    // the desktop's window, its deepest child
      {below, {55, 55}, below},
      {below, {120, 120}, above},  // not in the named window: the z-order decides
  };
  for (const auto& c : cases) {
    Log().Clear();
    TInputEvent e;
    e.Pt = c.Pt;
    e.Window = c.Named;
    // Each event is delivered first as constructed, then as a button press, then as a release.
    // Exactly one WM_LBUTTONDOWN is expected, in the expected window.
    DeliverInput(e);
    e.Kind = TInputKind::ButtonDown;
    DeliverInput(e);
    e.Kind = TInputKind::ButtonUp;
    DeliverInput(e);
    Pump();
    EXPECT_EQ(Log().Count(c.Expected, WM_LBUTTONDOWN), 1u) << c.Pt.X << "," << c.Pt.Y;
    EXPECT_EQ(Only({WM_LBUTTONDOWN}).size(), 1u);
  }

  TRACKMOUSEEVENT t{};
  t.dwFlags = TME_LEAVE;
  t.hwndTrack = above;
  // The pointer is over above at (120, 120) when tracking is armed.
  headless::InjectMouseMove(120, 120);
  ASSERT_TRUE(TrackMouseEvent(&t));
  Pump();
  Log().Clear();
  TInputEvent outside;
  outside.Pt = {120, 120};  // where another program's window covers ours
  outside.Outside = true;
  DeliverInput(outside);
  Pump();
  // An event marked Outside fires the pending leave for above and produces no WM_MOUSEMOVE.
  EXPECT_EQ(Log().Count(above, WM_MOUSELEAVE), 1u);
  EXPECT_EQ(Only({WM_MOUSEMOVE}).size(), 0u);
  // A capture keeps the pointer ours wherever it goes.
  SetCapture(above);
  Log().Clear();
  outside.Pt = {300, 300};
  DeliverInput(outside);
  Pump();
  EXPECT_EQ(Log().Count(above, WM_MOUSEMOVE), 1u);
}

TEST_F(Input, InjectionAndBackendInputTakeOnePath) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 50, 50), nullptr, 0, 0, kDblClass);
  SetFocus(h);
  Pump();
  // Runs the same two clicks and Shift+Z either as raw backend events or through the injectors,
  // and returns the full message log.
  auto run = [&](bool viaBackend) {
    Log().Clear();
    // Two seconds of separation keep this run's first click from pairing with the previous run's
    // clicks.
    AdvanceTestClock(2000);
    auto ev = [&](TInputKind k, TPoint p = {}, int button = 0, WORD vk = 0) {
      TInputEvent e;
      e.Kind = k;
      e.Pt = p;
      e.Button = button;
      e.Vk = vk;
      DeliverInput(e);
    };
    if (viaBackend) {
      ev(TInputKind::MouseMove, {5, 5});
      ev(TInputKind::ButtonDown);
      ev(TInputKind::ButtonUp);
      ev(TInputKind::MouseMove, {5, 5});
      ev(TInputKind::ButtonDown);
      ev(TInputKind::ButtonUp);
      ev(TInputKind::KeyDown, {}, 0, VK_SHIFT);
      ev(TInputKind::KeyDown, {}, 0, 'Z');
      ev(TInputKind::KeyUp, {}, 0, 'Z');
      ev(TInputKind::KeyUp, {}, 0, VK_SHIFT);
    } else {
      headless::InjectClick(5, 5);
      headless::InjectClick(5, 5);
      headless::InjectText("Z");
    }
    Pump();
    std::vector<std::tuple<HWND, UINT, WPARAM, LPARAM>> out;
    for (auto& e : Log().Entries) out.emplace_back(e.Wnd, e.Msg, e.WParam, e.LParam);
    return out;
  };
  auto a = run(true);
  auto b = run(false);
  // Both paths must give identical windows, messages, wParams and lParams. The size check keeps
  // two empty logs from passing.
  EXPECT_EQ(a, b);
  EXPECT_GT(a.size(), 8u);
}

TEST_F(Input, DragThreshold) {
  HWND h = Make(WS_POPUP | WS_VISIBLE, Bounds(0, 0, 100, 100));
  struct Case {
    int Dx;
    bool Release;
    BOOL Want;
  };
  // A 5-pixel move with the button held counts as a drag (TRUE). A 4-pixel move followed by a
  // release does not (FALSE).
  for (Case c : {Case{5, false, TRUE}, Case{4, true, FALSE}}) {
    headless::InjectMouseMove(10, 10);
    headless::InjectButton(0, true);
    Pump();
    // The move, and the release when there is one, are queued before DragDetect, which takes them
    // from the queue.
    headless::InjectMouseMove(10 + c.Dx, 10);
    if (c.Release) headless::InjectButton(0, false);
    EXPECT_EQ(DragDetect(h, {10, 10}), c.Want) << c.Dx;
    // DragDetect does not leave the capture set either way.
    EXPECT_EQ(GetCapture(), nullptr);
    // In the drag case the button is still down, so it is released here before the next case.
    if (!c.Release) headless::InjectButton(0, false);
    Pump();
  }
}

}  // namespace
}  // namespace plat::testing
