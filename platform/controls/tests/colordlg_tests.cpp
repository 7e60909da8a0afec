// The colour dialog: its caption, the initial colour shown, the answers a
// test gives through the hook (a swatch, typed values, Cancel, Esc) and the
// owner disabled while it runs.
#include "platform/controls/colordlg.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/controls/msgbox.h"
#include "platform/controls/tests/controls_test_support.h"
#include "testing/golden.h"

namespace plat::testing {
namespace {

class ColorDialogs : public ControlsTest {
 protected:
  // The hook is cleared after each test, so a later ChooseColor never calls a hook whose captured
  // locals are gone.
  void TearDown() override {
    SetColorDialogHook(nullptr);
    ControlsTest::TearDown();
  }
  static std::string TextOf(HWND h) {
    char buf[64] = {};
    GetWindowText(h, buf, sizeof buf);
    return buf;
  }
};

TEST_F(ColorDialogs, AnswersFromTheHook) {
  COLORREF custom[kCustomColorCount];
  // Custom slot k starts as RGB(k * 16, 0, 0), so slot 3 is RGB(48, 0, 0), the result the "a
  // custom colour" case expects.
  for (int k = 0; k < kCustomColorCount; ++k) custom[k] = RGB(k * 16, 0, 0);
  struct Case {
    const char* What;
    std::function<void(HWND)> Answer;
    BOOL Want;
    COLORREF Result;
  };
  const Case cases[] = {
      {"OK keeps the initial colour",
       [](HWND d) { SendMessage(GetDlgItem(d, IDOK), BM_CLICK, 0, 0); }, TRUE, RGB(10, 20, 30)},
      {"a basic swatch clicked, then Enter",
       [](HWND d) {
         ClickAt(GetDlgItem(d, kColorSwatchFirst + 8), 5, 5);  // the full red
         headless::InjectKeyPress(VK_RETURN);
       },
       TRUE, RGB(255, 0, 0)},
      {"a custom colour",
       [](HWND d) {
         // Swatch ids run through the basic colours first and then the custom ones, so this is
         // custom slot 3.
         SendMessage(GetDlgItem(d, kColorSwatchFirst + kBasicColorCount + 3), BM_CLICK, 0, 0);
         SendMessage(GetDlgItem(d, IDOK), BM_CLICK, 0, 0);
       },
       TRUE, RGB(48, 0, 0)},
      {"typed values, too large ones clamped",
       [](HWND d) {
         SetFocus(GetDlgItem(d, COLOR_GREEN));
         // All of the green box's text is selected, so the typed 999 replaces it and is clamped to
         // 255. Red keeps its initial 10.
         SendMessage(GetDlgItem(d, COLOR_GREEN), EM_SETSEL, 0, -1);
         headless::InjectText("999");
         Pump();
         SetWindowText(GetDlgItem(d, COLOR_BLUE), "7");
         SendMessage(GetDlgItem(d, IDOK), BM_CLICK, 0, 0);
       },
       TRUE, RGB(10, 255, 7)},
      {"Cancel", [](HWND d) { SendMessage(GetDlgItem(d, IDCANCEL), BM_CLICK, 0, 0); }, FALSE,
       RGB(1, 2, 3)},
      {"Esc", [](HWND) { headless::InjectKeyPress(VK_ESCAPE); }, FALSE, RGB(1, 2, 3)},
      {"the close box", [](HWND d) { PostMessage(d, WM_CLOSE, 0, 0); }, FALSE, RGB(1, 2, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    std::string caption, red;
    bool ownerDisabled = false;
    // The hook gets the running dialog. It records the caption, the red box's text and whether the
    // owner is disabled, then gives the case's answer.
    SetColorDialogHook([&](HWND d) {
      char buf[32] = {};
      GetWindowText(d, buf, sizeof buf);
      caption = buf;
      red = TextOf(GetDlgItem(d, COLOR_RED));
      ownerDisabled = !IsWindowEnabled(FParent);
      c.Answer(d);
    });
    CHOOSECOLOR cc;
    cc.hwndOwner = FParent;
    cc.rgbResult = RGB(10, 20, 30);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT;
    // Cancel cases start from RGB(1, 2, 3). That shows rgbResult is left untouched, and makes the
    // red box read "1".
    if (!c.Want) cc.rgbResult = RGB(1, 2, 3);
    EXPECT_EQ(ChooseColor(&cc), c.Want);
    EXPECT_EQ(cc.rgbResult, c.Result);
    EXPECT_EQ(caption, "Color");
    EXPECT_EQ(red, c.Want ? "10" : "1");  // the initial colour is shown
    EXPECT_TRUE(ownerDisabled);
    // The owner is disabled only while the dialog runs and is enabled again once ChooseColor
    // returns.
    EXPECT_TRUE(IsWindowEnabled(FParent));
    AdvanceTestClock(1000);
  }
}

TEST_F(ColorDialogs, TheFocusedButtonAndTheAccelerators) {
  TDialogSteps steps;
  // choose runs one dialog with the scripted steps and checks that every step ran. It returns
  // COLORREF(-1) when the dialog was cancelled.
  auto choose = [&](std::vector<std::function<void(HWND)>> script) {
    steps.Start(std::move(script));
    CHOOSECOLOR cc;
    cc.hwndOwner = FParent;
    cc.rgbResult = RGB(10, 20, 30);
    cc.Flags = CC_RGBINIT;
    BOOL ok = ChooseColor(&cc);
    EXPECT_TRUE(steps.AllRan());
    return ok ? cc.rgbResult : COLORREF(-1);
  };
  // The labels lead to their boxes; Enter on a focused Cancel cancels.
  EXPECT_EQ(choose({
                [&](HWND) { PressAlt('U'); },
                [&](HWND d) {
                  EXPECT_EQ(GetFocus(), GetDlgItem(d, COLOR_BLUE));
                  headless::InjectText("7");
                  PressAlt('R');
                },
                [&](HWND d) {
                  EXPECT_EQ(GetFocus(), GetDlgItem(d, COLOR_RED));
                  // With the focus in an edit box, OK is the default button; moving the focus to
                  // Cancel below makes Cancel the default instead.
                  EXPECT_TRUE(IsDefaultButton(d, IDOK));
                  // Another window active and back: the same box has the focus.
                  SetActiveWindow(FParent);
                  SetActiveWindow(d);
                  EXPECT_EQ(GetFocus(), GetDlgItem(d, COLOR_RED));
                  SetFocus(GetDlgItem(d, IDCANCEL));
                },
                [&](HWND d) {
                  EXPECT_TRUE(IsDefaultButton(d, IDCANCEL));
                  EXPECT_FALSE(IsDefaultButton(d, IDOK));
                  headless::InjectKeyPress(VK_RETURN);
                },
            }),
            COLORREF(-1));
  // A button's letter presses it; Enter away from the buttons is OK.
  EXPECT_EQ(choose({
                [&](HWND) { PressAlt('D'); },
                [&](HWND d) {
                  // Alt+D opened the full panel, so the hue box is visible.
                  EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, COLOR_HUE)));
                  PressAlt('U');
                },
                [&](HWND) {
                  headless::InjectText("7");
                  headless::InjectKeyPress(VK_RETURN);
                },
            }),
            RGB(10, 20, 7));
  // Clears any parent handler, so nothing from this test answers the parent's messages later.
  ParentLog().Handler = nullptr;
}

TEST_F(ColorDialogs, DefinesCustomColors) {
  struct Case {
    const char* What;
    DWORD Flags;
    std::function<void(HWND)> Answer;  // ends with OK or Cancel
    BOOL Want;
    COLORREF Result;
    std::vector<std::pair<int, COLORREF>> Custom;  // changed custom colours
  };
  auto typeHls = [](HWND d, int h, int s, int l) {
    SetWindowText(GetDlgItem(d, COLOR_HUE), std::to_string(h).c_str());
    SetWindowText(GetDlgItem(d, COLOR_SAT), std::to_string(s).c_str());
    SetWindowText(GetDlgItem(d, COLOR_LUM), std::to_string(l).c_str());
  };
  auto click = [](HWND d, int id) { SendMessage(GetDlgItem(d, id), BM_CLICK, 0, 0); };
  const Case cases[] = {
      {"typed hue, saturation, luminosity added to the chosen swatch, kept after Cancel",
       CC_FULLOPEN,
       [&](HWND d) {
         // Custom slot 2 is chosen, then Add is clicked twice. The expected changes show the first
         // Add writes slot 2 and the second writes slot 3, so Add moves to the next slot. Both
         // changes survive the Cancel.
         click(d, kColorSwatchFirst + kBasicColorCount + 2);
         typeHls(d, 80, 240, 120);
         click(d, COLOR_ADD);
         click(d, COLOR_ADD);
         click(d, IDCANCEL);
       },
       FALSE,
       RGB(1, 2, 3),
       {{2, RGB(0, 255, 0)}, {3, RGB(0, 255, 0)}}},
      {"the field picks hue and saturation, the bar luminosity",
       0,
       [&](HWND d) {
         click(d, COLOR_MIX);
         // The mix is opened first. No custom slot was chosen, so the Add after the red pick
         // writes slot 0.
         ClickAt(GetDlgItem(d, COLOR_RAINBOW), 0, 0);  // from black: full red
         click(d, COLOR_ADD);
         // The top of the luminosity bar turns the colour white, and OK returns it.
         ClickAt(GetDlgItem(d, COLOR_LUMSCROLL), 3, 0);  // the top: white
         click(d, IDOK);
       },
       TRUE,
       RGB(255, 255, 255),
       {{0, RGB(255, 0, 0)}}},
      {"red, green and blue show as hue, saturation, luminosity",
       CC_FULLOPEN,
       [&](HWND d) {
         SetWindowText(GetDlgItem(d, COLOR_BLUE), "255");
         // Hue, saturation and luminosity are shown on a 0..240 scale: pure blue shows as
         // 160/240/120. White shows saturation 0 and luminosity 240.
         EXPECT_EQ(TextOf(GetDlgItem(d, COLOR_HUE)), "160");
         EXPECT_EQ(TextOf(GetDlgItem(d, COLOR_SAT)), "240");
         EXPECT_EQ(TextOf(GetDlgItem(d, COLOR_LUM)), "120");
         SetWindowText(GetDlgItem(d, COLOR_RED), "255");
         SetWindowText(GetDlgItem(d, COLOR_GREEN), "255");
         EXPECT_EQ(TextOf(GetDlgItem(d, COLOR_SAT)), "0");
         EXPECT_EQ(TextOf(GetDlgItem(d, COLOR_LUM)), "240");
         click(d, IDOK);
       },
       TRUE,
       RGB(255, 255, 255),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    COLORREF custom[kCustomColorCount];
    // Slot k starts as RGB(k, k, k), so every slot can be told apart and checked at the end.
    for (int k = 0; k < kCustomColorCount; ++k) custom[k] = RGB(k, k, k);
    bool panelBefore = true, panelAfter = false;
    SetColorDialogHook([&](HWND d) {
      panelBefore = IsWindowVisible(GetDlgItem(d, COLOR_RAINBOW));
      // When the dialog is not fully open, clicking COLOR_MIX must widen it and then disable
      // itself.
      if (!(c.Flags & CC_FULLOPEN)) {
        RECT narrow, wide;
        GetWindowRect(d, &narrow);
        click(d, COLOR_MIX);
        GetWindowRect(d, &wide);
        EXPECT_GT(wide.Width(), narrow.Width());
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, COLOR_MIX)));
      }
      panelAfter = IsWindowVisible(GetDlgItem(d, COLOR_RAINBOW));
      c.Answer(d);
    });
    CHOOSECOLOR cc;
    cc.hwndOwner = FParent;
    cc.rgbResult = c.Want ? RGB(0, 0, 0) : RGB(1, 2, 3);
    cc.lpCustColors = custom;
    cc.Flags = CC_RGBINIT | c.Flags;
    EXPECT_EQ(ChooseColor(&cc), c.Want);
    EXPECT_EQ(cc.rgbResult, c.Result);
    // The mixing panel is visible from the start only with CC_FULLOPEN, and in every case it is
    // visible once the hook has run.
    EXPECT_EQ(panelBefore, (c.Flags & CC_FULLOPEN) != 0);
    EXPECT_TRUE(panelAfter);
    for (int k = 0; k < kCustomColorCount; ++k) {
      COLORREF want = RGB(k, k, k);
      // Each slot must still hold its starting value unless the case lists a change for it.
      for (auto& [slot, color] : c.Custom)
        if (slot == k) want = color;
      EXPECT_EQ(custom[k], want) << "custom colour " << k;
    }
    AdvanceTestClock(1000);
  }
}

TEST_F(ColorDialogs, LooksAndRefusals) {
  // A null CHOOSECOLOR is refused.
  EXPECT_FALSE(ChooseColor(nullptr));
  struct Case {
    DWORD Flags;
    const char* Golden;
  };
  for (const Case& c : {Case{CC_PREVENTFULLOPEN, "golden/color_dialog.png"},
                        Case{CC_FULLOPEN, "golden/color_dialog_full.png"}}) {
    SCOPED_TRACE(c.Golden);
    bool mixEnabled = true;
    SetColorDialogHook([&](HWND d) {
      // COLOR_MIX is expected to be disabled both when full opening is prevented and when the
      // dialog is already fully open.
      mixEnabled = IsWindowEnabled(GetDlgItem(d, COLOR_MIX));
      UpdateWindow(d);
      EXPECT_TRUE(ztest::MatchesGolden(d, c.Golden));
      // Closing the dialog ends it as a cancel, so ChooseColor answers FALSE.
      PostMessage(d, WM_CLOSE, 0, 0);
    });
    CHOOSECOLOR cc;
    cc.rgbResult = RGB(0, 128, 128);
    cc.Flags = CC_RGBINIT | c.Flags;
    EXPECT_FALSE(ChooseColor(&cc));
    EXPECT_FALSE(mixEnabled);
  }
}

}  // namespace
}  // namespace plat::testing
