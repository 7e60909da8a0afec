// Buttons and statics: clicks and keys notify the parent, BM_SETCHECK does
// not, automatic radio groups, the three-state cycle, and their drawing.
#include "platform/controls/button.h"
#include "platform/controls/static_text.h"
#include "platform/controls/tests/controls_test_support.h"
#include "testing/golden.h"

namespace plat::testing {
namespace {

// This fixture adds nothing to ControlsTest.
class Buttons : public ControlsTest {};

// Each case makes a fresh button with id 42 and acts on it. It then expects that many BN_CLICKED
// and no other notifications, since the total note count must match too.
TEST_F(Buttons, ClicksSpaceEnterAndBmClickNotifyOnce) {
  struct Case {
    const char* Name;
    DWORD Kind;
    std::function<void(HWND)> Act;
    size_t Clicks;
  };
  const Case cases[] = {
      {"mouse click", BS_PUSHBUTTON, [](HWND b) { ClickAt(b, 10, 5); }, 1},
      {"space", BS_PUSHBUTTON,
       [](HWND b) {
         SetFocus(b);
         headless::InjectKeyPress(VK_SPACE);
         Pump();
       },
       1},
      {"enter", BS_DEFPUSHBUTTON,
       [](HWND b) {
         SetFocus(b);
         headless::InjectKeyPress(VK_RETURN);
         Pump();
       },
       1},
      {"space on a check box", BS_AUTOCHECKBOX,
       [](HWND b) {
         SetFocus(b);
         headless::InjectKeyPress(VK_SPACE);
         Pump();
       },
       1},
      {"BM_CLICK", BS_PUSHBUTTON, [](HWND b) { SendMessage(b, BM_CLICK, 0, 0); }, 1},
      {"BM_SETCHECK", BS_AUTOCHECKBOX, [](HWND b) { SendMessage(b, BM_SETCHECK, BST_CHECKED, 0); },
       0},
      {"press, leave, release", BS_PUSHBUTTON,
       [](HWND b) {
         // The press is inside the button and the release well outside it. The pushed look must
         // drop when the pointer leaves, and releasing outside sends no click.
         POINT in = ScreenOf(b, 5, 5), out = ScreenOf(b, 200, 5);
         headless::InjectMouseMove(in.X, in.Y);
         headless::InjectButton(0, true);
         Pump();
         EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
         headless::InjectMouseMove(out.X, out.Y);
         Pump();
         EXPECT_FALSE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
         headless::InjectButton(0, false);
         Pump();
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ParentLog().Notes.clear();
    HWND b = Child(WC_BUTTON, "Go", c.Kind | DWORD(WS_TABSTOP), Bounds(10, 10, 80, 24), 42);
    c.Act(b);
    EXPECT_EQ(ParentLog().Count(BN_CLICKED, 42), c.Clicks);
    EXPECT_EQ(ParentLog().Notes.size(), c.Clicks);
    DestroyWindow(b);
    AdvanceTestClock(1000);  // no double clicks between cases
  }
}

TEST_F(Buttons, AutoRadioGroupAndCheckCycles) {
  // WS_GROUP on r1 starts the group holding r1, r2 and r3. WS_GROUP on other starts a new group,
  // so clicking in the first group leaves it alone.
  HWND r1 = Child(WC_BUTTON, "One", DWORD(BS_AUTORADIOBUTTON) | WS_GROUP, Bounds(10, 10, 80, 20), 1);
  HWND r2 = Child(WC_BUTTON, "Two", BS_AUTORADIOBUTTON, Bounds(10, 30, 80, 20), 2);
  HWND r3 = Child(WC_BUTTON, "Three", BS_AUTORADIOBUTTON, Bounds(10, 50, 80, 20), 3);
  HWND other = Child(WC_BUTTON, "Other", DWORD(BS_AUTORADIOBUTTON) | WS_GROUP, Bounds(10, 70, 80, 20), 4);
  // Checking from code notifies nothing, as the next line expects.
  SendMessage(r1, BM_SETCHECK, BST_CHECKED, 0);
  SendMessage(other, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_TRUE(ParentLog().Notes.empty());
  // Clicking r3 unchecks r1 and r2 in its own group only, and sends one BN_CLICKED with id 3.
  ClickAt(r3, 5, 5);
  EXPECT_EQ(SendMessage(r1, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
  EXPECT_EQ(SendMessage(r2, BM_GETCHECK, 0, 0), LRESULT(BST_UNCHECKED));
  EXPECT_EQ(SendMessage(r3, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
  EXPECT_EQ(SendMessage(other, BM_GETCHECK, 0, 0), LRESULT(BST_CHECKED));
  EXPECT_EQ(ParentLog().Count(BN_CLICKED, 3), 1u);
  // The checked radio button is the group's tab stop.
  EXPECT_TRUE(GetWindowLongPtr(r3, GWL_STYLE) & WS_TABSTOP);
  EXPECT_FALSE(GetWindowLongPtr(r1, GWL_STYLE) & WS_TABSTOP);

  struct Cycle {
    DWORD Kind;
    std::vector<LRESULT> States;  // after each click
  };
  // The states after each click. An auto check box toggles; an auto three-state box goes checked,
  // indeterminate, unchecked, checked. The plain kinds never change on a click, yet each click
  // still sends BN_CLICKED.
  const Cycle cycles[] = {
      {BS_AUTOCHECKBOX, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
      {BS_AUTO3STATE, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED, BST_CHECKED}},
      {BS_CHECKBOX, {BST_UNCHECKED, BST_UNCHECKED}},  // the parent does the checking
      {BS_3STATE, {BST_UNCHECKED}},
  };
  for (const Cycle& c : cycles) {
    SCOPED_TRACE(c.Kind);
    ParentLog().Notes.clear();
    HWND b = Child(WC_BUTTON, "Box", c.Kind, Bounds(100, 10, 80, 20), 9);
    for (LRESULT want : c.States) {
      AdvanceTestClock(1000);
      ClickAt(b, 3, 5);
      EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), want);
    }
    EXPECT_EQ(ParentLog().Count(BN_CLICKED, 9), c.States.size());
    // Three states only where the style allows them.
    SendMessage(b, BM_SETCHECK, BST_INDETERMINATE, 0);
    bool three = c.Kind == BS_AUTO3STATE || c.Kind == BS_3STATE;
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), LRESULT(three ? BST_INDETERMINATE : BST_CHECKED));
    DestroyWindow(b);
  }
}

TEST_F(Buttons, StaticsNotifyOnlyWhenAsked) {
  struct Case {
    DWORD Style;
    size_t Clicks;
  };
  // Without SS_NOTIFY the static answers HTTRANSPARENT to hit testing, so a click on it gives no
  // STN_CLICKED.
  for (const Case& c : {Case{SS_LEFT | SS_NOTIFY, 1}, Case{SS_LEFT, 0}}) {
    SCOPED_TRACE(c.Style);
    ParentLog().Notes.clear();
    HWND s = Child(WC_STATIC, "Label", c.Style, Bounds(10, 10, 80, 16), 12);
    EXPECT_EQ(SendMessage(s, WM_NCHITTEST, 0, MAKELPARAM(115, 115)),
              LRESULT(c.Clicks ? HTCLIENT : HTTRANSPARENT));
    ClickAt(s, 5, 5);
    EXPECT_EQ(ParentLog().Count(STN_CLICKED, 12), c.Clicks);
    DestroyWindow(s);
    AdvanceTestClock(1000);
  }
}

TEST_F(Buttons, SubclassSeesMessagesFirst) {
  HWND b = Child(WC_BUTTON, "Sub", BS_PUSHBUTTON, Bounds(10, 10, 80, 24), 5);
  // These are static because the window procedure is a capture-less lambda turned into a plain
  // function pointer by the unary +. downs is reset for each run.
  static WNDPROC previous;
  static int downs;
  downs = 0;
  previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
      b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_LBUTTONDOWN) ++downs;
        // Passing every message on to the old procedure keeps the button working, so the click is
        // both counted here and reported once as BN_CLICKED.
        return CallWindowProc(previous, h, m, w, l);
      })));
  ClickAt(b, 5, 5);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ParentLog().Count(BN_CLICKED, 5), 1u);
}

TEST_F(Buttons, DrawingOfEveryKind) {
  MoveWindow(FParent, 100, 100, 300, 150, TRUE);
  // The & in "&Default" and "Static &text" marks a mnemonic. SS_NOPREFIX on "Right" turns that
  // handling off.
  HWND def = Child(WC_BUTTON, "&Default", BS_DEFPUSHBUTTON, Bounds(8, 8, 80, 24), 1);
  Child(WC_BUTTON, "Push", BS_PUSHBUTTON, Bounds(96, 8, 80, 24), 2);
  HWND off = Child(WC_BUTTON, "Disabled", BS_PUSHBUTTON, Bounds(184, 8, 80, 24), 3);
  EnableWindow(off, FALSE);
  HWND chk = Child(WC_BUTTON, "Check", BS_AUTOCHECKBOX, Bounds(8, 40, 90, 18), 4);
  HWND tri = Child(WC_BUTTON, "Three", BS_AUTO3STATE, Bounds(8, 60, 90, 18), 5);
  HWND rad = Child(WC_BUTTON, "Radio", BS_AUTORADIOBUTTON, Bounds(8, 80, 90, 18), 6);
  HWND grp = Child(WC_BUTTON, "Group", BS_GROUPBOX, Bounds(110, 40, 160, 60), 7);
  Child(WC_STATIC, "Static &text", SS_LEFT, Bounds(120, 60, 140, 14), 8);
  Child(WC_STATIC, "Right", SS_RIGHT | SS_NOPREFIX, Bounds(120, 78, 140, 14), 9);
  (void)grp;
  (void)def;
  SendMessage(chk, BM_SETCHECK, BST_CHECKED, 0);
  SendMessage(tri, BM_SETCHECK, BST_INDETERMINATE, 0);
  SendMessage(rad, BM_SETCHECK, BST_CHECKED, 0);
  // The check box holds the focus when the golden image is taken.
  SetFocus(chk);
  UpdateWindow(FParent);
  Pump();
  EXPECT_TRUE(ztest::MatchesGolden(FParent, "golden/buttons.png"));
}

}  // namespace
}  // namespace plat::testing
