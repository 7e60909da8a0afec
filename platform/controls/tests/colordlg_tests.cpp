// The colour dialog: its caption, the initial colour shown, the answers a
// test gives through the hook (a swatch, typed values, Cancel, Esc) and the
// owner disabled while it runs.
#include "platform/controls/colordlg.h"

#include <functional>
#include <string>

#include "platform/controls/button.h"
#include "platform/controls/edit.h"
#include "platform/controls/msgbox.h"
#include "platform/controls/tests/controls_test_support.h"

namespace plat::testing {
namespace {

class ColorDialogs : public ControlsTest {
 protected:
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
         SendMessage(GetDlgItem(d, kColorSwatchFirst + kBasicColorCount + 3), BM_CLICK, 0, 0);
         SendMessage(GetDlgItem(d, IDOK), BM_CLICK, 0, 0);
       },
       TRUE, RGB(48, 0, 0)},
      {"typed values, too large ones clamped",
       [](HWND d) {
         SetFocus(GetDlgItem(d, COLOR_GREEN));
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
    if (!c.Want) cc.rgbResult = RGB(1, 2, 3);
    EXPECT_EQ(ChooseColor(&cc), c.Want);
    EXPECT_EQ(cc.rgbResult, c.Result);
    EXPECT_EQ(caption, "Color");
    EXPECT_EQ(red, c.Want ? "10" : "1");  // the initial colour is shown
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(FParent));
    AdvanceTestClock(1000);
  }
}

TEST_F(ColorDialogs, LooksAndRefusals) {
  EXPECT_FALSE(ChooseColor(nullptr));
  SetColorDialogHook([](HWND d) {
    UpdateWindow(d);
    ExpectMatchesGolden(d, "golden/color_dialog.png");
    PostMessage(d, WM_CLOSE, 0, 0);
  });
  CHOOSECOLOR cc;
  cc.rgbResult = RGB(0, 128, 128);
  cc.Flags = CC_RGBINIT;
  EXPECT_FALSE(ChooseColor(&cc));
}

}  // namespace
}  // namespace plat::testing
