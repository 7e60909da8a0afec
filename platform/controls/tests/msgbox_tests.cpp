// The message box: buttons, icons and default button by flags, its keys
// and results, exact captions, modality and centring, its look.
#include "platform/controls/msgbox.h"

#include "platform/controls/button.h"
#include "platform/controls/controls_messages.h"
#include "platform/controls/static_text.h"
#include "platform/controls/tests/controls_test_support.h"
#include "platform/user/metrics.h"
#include "platform/user/settings.h"
#include "testing/golden.h"

namespace plat::testing {
namespace {

// Fixture for the message box tests; TearDown clears the hook so that no later message box calls a
// lambda whose captured locals belong to a test that has already ended.
class MessageBoxes : public ControlsTest {
 protected:
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    ControlsTest::TearDown();
  }
};

// Returns the captions of the box's Button-class children sorted by left edge, so the expected
// lists read in screen order whatever order the children were created in; buttons at the same left
// edge are ordered by their text.
std::vector<std::string> ButtonTexts(HWND box) {
  std::vector<std::pair<int, std::string>> found;
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetClassName(c) == "Button") {
      RECT r;
      GetWindowRect(c, &r);
      found.push_back({r.Left, GetWindowText(c)});
    }
  std::sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& f : found) out.push_back(f.second);
  return out;
}

// Each case gives the type flags, the button captions from left to right, whether an icon is
// shown, which id must start focused and carry the default style, and the keys and text that close
// the box with the expected result. For example, MB_YESNOCANCEL | MB_DEFBUTTON3 starts on Cancel,
// Right moves focus on to Yes, and Return returns IDYES.
TEST_F(MessageBoxes, FlagsGiveButtonsIconDefaultAndResult) {
  struct Case {
    UINT Type;
    std::vector<std::string> Buttons;
    bool Icon;
    int Focused;                   // the id focused first (the default button)
    std::vector<uint16_t> Keys;    // pressed in the box
    std::string Text;              // then typed
    int Result;
  };
  const Case cases[] = {
      {MB_OK, {"OK"}, false, IDOK, {VK_RETURN}, "", IDOK},
      {MB_OK | MB_ICONINFORMATION, {"OK"}, true, IDOK, {VK_ESCAPE}, "", IDOK},
      {MB_OKCANCEL | MB_ICONWARNING, {"OK", "Cancel"}, true, IDOK, {VK_ESCAPE}, "", IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON2, {"OK", "Cancel"}, false, IDCANCEL, {VK_RETURN}, "", IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, {"&Yes", "&No"}, true, IDYES, {VK_RETURN}, "", IDYES},
      {MB_YESNO | MB_DEFBUTTON2, {"&Yes", "&No"}, false, IDNO, {VK_RETURN}, "", IDNO},
      // Esc means nothing without a Cancel button; a letter chooses.
      {MB_YESNO | MB_ICONERROR, {"&Yes", "&No"}, true, IDYES, {VK_ESCAPE}, "n", IDNO},
      {MB_YESNOCANCEL | MB_ICONQUESTION, {"&Yes", "&No", "Cancel"}, true, IDYES, {VK_ESCAPE}, "",
       IDCANCEL},
      {MB_YESNOCANCEL, {"&Yes", "&No", "Cancel"}, false, IDYES, {VK_TAB, VK_TAB, VK_RETURN}, "",
       IDCANCEL},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, {"&Yes", "&No", "Cancel"}, false, IDCANCEL,
       {VK_RIGHT, VK_RETURN}, "", IDYES},
      {MB_RETRYCANCEL, {"&Retry", "Cancel"}, false, IDRETRY, {}, "R", IDRETRY},
      {MB_ABORTRETRYIGNORE, {"&Abort", "&Retry", "&Ignore"}, false, IDABORT, {}, "i", IDIGNORE},
  };
  // A button outside the box that holds the focus before each call; the box must give the focus
  // back to it once it closes.
  HWND focused = Child(WC_BUTTON, "Focused", BS_PUSHBUTTON, Bounds(5, 5, 60, 20), 50);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Type);
    SetFocus(focused);
    bool seen = false;
    // The checks run while the box is up, and the keys and text injected at the end are what close
    // it and decide the result.
    SetMessageBoxHook([&](HWND box) {
      seen = true;
      EXPECT_EQ(ButtonTexts(box), c.Buttons);
      // The test takes a child with id 20 as the box's icon.
      EXPECT_EQ(GetDlgItem(box, 20) != nullptr, c.Icon);
      EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.Focused);
      // Only the starting button is expected to carry BS_DEFPUSHBUTTON in its type bits.
      EXPECT_EQ(GetWindowLongPtr(GetDlgItem(box, c.Focused), GWL_STYLE) & BS_TYPEMASK,
                LONG_PTR(BS_DEFPUSHBUTTON));
      EXPECT_FALSE(IsWindowEnabled(FParent));
      EXPECT_EQ(GetActiveWindow(), box);
      for (uint16_t k : c.Keys) headless::InjectKeyPress(k);
      headless::InjectText(c.Text);
    });
    EXPECT_EQ(MessageBox(FParent, "Proceed?", "Title", c.Type), c.Result);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(IsWindowEnabled(FParent));
    EXPECT_EQ(GetActiveWindow(), FParent);
    EXPECT_EQ(GetFocus(), focused);
  }
}

// Covers a given caption, a null caption (which gets sMsgBoxDefaultCaption), an empty caption kept
// empty, and non-ASCII text with an ampersand kept as it is; it also checks the text, the
// ownership, the centring and closing by a click.
TEST_F(MessageBoxes, CaptionsTextCentringAndMouse) {
  // Puts the parent at a known position and size so the centring check below has fixed numbers.
  MoveWindow(FParent, 300, 200, 500, 400, TRUE);
  struct Case {
    const char* Caption;
    std::string Want;
  };
  const Case cases[] = {{"Please Save First", "Please Save First"},
                        {nullptr, sMsgBoxDefaultCaption},
                        {"", ""},
                        {"Ünïcode & more", "Ünïcode & more"}};
  for (const Case& c : cases) {
    SetMessageBoxHook([&](HWND box) {
      EXPECT_EQ(GetWindowText(box), c.Want);
      // The message text must come through unchanged, with its blank line and its ampersand, in
      // the child the test reads it from.
      EXPECT_EQ(GetWindowText(GetDlgItem(box, 0xFFFF)), "Line one\r\n\r\nLine & three");
      EXPECT_EQ(GetParent(box), FParent);  // owned by the parent's top-level window
      RECT o, b;
      GetWindowRect(FParent, &o);
      GetWindowRect(box, &b);
      // Compares the sums of opposite edges, which are twice the centres, so one pixel of slack
      // allows for halving an odd difference. For example, the parent spans 300 to 800 (sum 1100),
      // so a box 200 wide must span 450 to 650.
      EXPECT_LE(std::abs((o.Left + o.Right) - (b.Left + b.Right)), 1);
      EXPECT_LE(std::abs((o.Top + o.Bottom) - (b.Top + b.Bottom)), 1);
      HWND no = GetDlgItem(box, IDNO);
      RECT r;
      GetWindowRect(no, &r);
      // Clicking just inside the No button closes the box, so every case expects IDNO.
      headless::InjectClick(r.Left + 5, r.Top + 5);
    });
    // A child as the owner: the box belongs to its top-level window.
    HWND child = Child(WC_STATIC, "", SS_LEFT, Bounds(0, 0, 10, 10), 1);
    // Passes the child, not FParent, as owner; the hook still expects FParent as the box's parent.
    EXPECT_EQ(MessageBox(child, "Line one\r\n\r\nLine & three", c.Caption, MB_YESNO), IDNO);
    DestroyWindow(child);
    AdvanceTestClock(1000);
  }
}

// Widens and bolds the system caption font, measures the caption in that font, and requires the
// box's client width to hold the text plus the title bar's icon and buttons.
TEST_F(MessageBoxes, TitleBarHoldsTheWholeCaption) {
  // A short message under a long caption: the box is wide enough for the
  // caption in the bold caption font beside the title bar's icon and
  // buttons, which a window manager may draw.
  const std::string caption = "Quillmark Picture Studio, version 7.0";
  NONCLIENTMETRICS metrics{};
  ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  // A caption font wider than the box's own, as a window manager's title
  // bar font may be.
  const NONCLIENTMETRICS before = metrics;
  // A height of -12 becomes -18; the sign of lfHeight is kept, so the font grows either way.
  metrics.lfCaptionFont.lfHeight = metrics.lfCaptionFont.lfHeight * 3 / 2;
  metrics.lfCaptionFont.lfWeight = FW_BOLD;
  ASSERT_TRUE(SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  // Writes the saved metrics back when the test's scope ends, including when a later ASSERT
  // returns early.
  struct TRestore {
    NONCLIENTMETRICS Metrics;
    ~TRestore() { SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof Metrics, &Metrics, 0); }
  } restore{before};
  HFONT bold = CreateFontIndirect(&metrics.lfCaptionFont);
  HDC screen = GetDC(nullptr);
  HGDIOBJ old = SelectObject(screen, bold);
  SIZE extent{};
  GetTextExtentPoint32(screen, caption.c_str(), int(caption.size()), &extent);
  // Puts the old font back before the DC is released and the bold font deleted, so a deleted font
  // is never left selected.
  SelectObject(screen, old);
  ReleaseDC(nullptr, screen);
  DeleteObject(bold);
  SetMessageBoxHook([&](HWND box) {
    RECT client;
    GetClientRect(box, &client);
    // Room for the window's icon and three title bar buttons besides.
    const int icon = GetSystemMetrics(SM_CXSMICON) + 4;
    const int buttons = 3 * GetSystemMetrics(SM_CXSIZE);
    EXPECT_GE(int(client.Width()), int(extent.cx) + icon + buttons);
    headless::InjectKeyPress(VK_RETURN);
  });
  EXPECT_EQ(MessageBox(FParent, "Done.", caption.c_str(), MB_OK), IDOK);
}

// The owner's handler counts WM_HELP. Clicking Help must send it exactly once and leave the box
// open, so Return still closes it with IDOK.
TEST_F(MessageBoxes, HelpButtonAsksTheOwnerAndStaysOpen) {
  int helps = 0;
  ParentLog().Handler = [&](HWND, UINT m, WPARAM, LPARAM, bool& handled) -> LRESULT {
    if (m != WM_HELP) return 0;
    ++helps;
    handled = true;
    return TRUE;
  };
  SetMessageBoxHook([&](HWND box) {
    EXPECT_EQ(ButtonTexts(box), (std::vector<std::string>{"OK", "Help"}));
    SendMessage(GetDlgItem(box, IDHELP), BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindow(box));
    headless::InjectKeyPress(VK_RETURN);
  });
  EXPECT_EQ(MessageBox(FParent, "x", "y", MB_OK | MB_HELP), IDOK);
  EXPECT_EQ(helps, 1);
}

TEST_F(MessageBoxes, TaskModalWithoutOwnerDisablesTheThreadsWindows) {
  // A second top-level window on the thread, unrelated to any box, used to see whether a box
  // without an owner disables it.
  HWND other = CreateWindowEx(0, kParentClass, "Other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                              nullptr, nullptr, nullptr, nullptr);
  for (UINT type : {MB_OK | MB_TASKMODAL, UINT(MB_OK)}) {
    SCOPED_TRACE(type);
    SetMessageBoxHook([&](HWND box) {
      // With MB_TASKMODAL both windows are disabled while the box is up; with no owner and no
      // flag, neither is, and the box itself stays enabled in both cases.
      bool taskModal = type & MB_TASKMODAL;
      EXPECT_EQ(IsWindowEnabled(FParent) != 0, !taskModal);
      EXPECT_EQ(IsWindowEnabled(other) != 0, !taskModal);
      EXPECT_TRUE(IsWindowEnabled(box));
      headless::InjectKeyPress(VK_RETURN);
    });
    EXPECT_EQ(MessageBox(nullptr, "x", "y", type), IDOK);
    EXPECT_TRUE(IsWindowEnabled(FParent));
    EXPECT_TRUE(IsWindowEnabled(other));
  }
  DestroyWindow(other);
}

TEST_F(MessageBoxes, FailuresAndQuit) {
  EXPECT_EQ(MessageBox(FParent, "x", "y", 0x0F), 0);  // no such button set
  // A handle whose window has already been destroyed, used as the owner, must make MessageBox fail
  // with 0.
  HWND gone = Child(WC_STATIC, "", 0, Bounds(0, 0, 1, 1), 1);
  DestroyWindow(gone);
  EXPECT_EQ(MessageBox(gone, "x", "y", MB_OK), 0);

  // A quit message ends the box and is posted again for the outer loop.
  SetMessageBoxHook([](HWND) { PostQuitMessage(3); });
  // The hook posts a quit with exit code 3. The box returns 0, the WM_QUIT must still be in the
  // queue with its code in wParam, and the owner must be enabled again.
  EXPECT_EQ(MessageBox(FParent, "x", "y", MB_OK), 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_TRUE(IsWindowEnabled(FParent));
}

// Compares one question box with a stored golden image, then only checks that boxes with each of
// three icons draw and can be captured.
TEST_F(MessageBoxes, Look) {
  SetMessageBoxHook([](HWND box) {
    UpdateWindow(box);
    EXPECT_TRUE(ztest::MatchesGolden(box, "golden/msgbox_question.png"));
    headless::InjectKeyPress(VK_ESCAPE);
  });
  EXPECT_EQ(MessageBox(FParent, "Would you like to save the changes to the UNTITLED Image ?",
                       "Confirm", MB_YESNOCANCEL | MB_ICONQUESTION),
            IDCANCEL);
  for (int id : {IDI_HAND, IDI_EXCLAMATION, IDI_ASTERISK}) {
    SetMessageBoxHook([](HWND box) {
      UpdateWindow(box);
      headless::TScreenshot shot;
      ASSERT_TRUE(headless::CaptureWindow(box, shot));
      headless::InjectKeyPress(VK_RETURN);
    });
    // Maps each icon id to the flag that should show it.
    UINT icon = id == IDI_HAND ? MB_ICONERROR : id == IDI_EXCLAMATION ? MB_ICONWARNING
                                                                      : MB_ICONINFORMATION;
    EXPECT_EQ(MessageBox(FParent, "Text", "Icon", MB_OK | icon), IDOK);
  }
}

}  // namespace
}  // namespace plat::testing
