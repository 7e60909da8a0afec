// The control button and the spin buttons: geometry, glyphs, the repeat
// timing on the test clock through the UI test kit, focus, keys, faces
// (classic, flat and, under the fake style library, styled) and golden
// pictures of the pair.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/std_edits.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/exceptions.h"
#include "platform/user/input.h"
#include "testing/golden.h"
#include "testing/ui/ui_test_kit.h"
#include "widgets/tests/fake_style_library.h"
#include "widgets/tests/widgets_test_support.h"
#include "widgets/ws_spin_buttons.h"

namespace widgetstest {
namespace {

class SpinTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    FForm = new TForm(Application);
    FForm->SetBounds(0, 0, 240, 160);
    FForm->SetColor(clBtnFace);
  }
  void TearDown() override {
    TUITest::ReleaseAll();
    delete FForm;
    WidgetsTest::TearDown();
  }
  TWsSpinButtons* AddSpin(Integer Left, Integer Top) {
    auto* Spin = new TWsSpinButtons(FForm);
    Spin->SetParent(FForm);
    Spin->SetLeft(Left);
    Spin->SetTop(Top);
    return Spin;
  }
  void Show() {
    FForm->Show();
    TUITest::RunUntilIdle();
  }
  // Moves the test clock on by Ms in steps of 10, handling what comes due.
  static void Wait(uint64_t Ms) {
    for (uint64_t i = 0; i < Ms; i += 10) {
      AdvanceTestClock(10);
      TUITest::RunUntilIdle();
    }
  }
  TForm* FForm = nullptr;
};

TEST_F(SpinTest, ButtonsAreArrangedByOrientation) {
  struct Case {
    TOrientation Orientation;
    Integer W, H;
    const char* UpRight;
    const char* DownLeft;
  };
  // Stacked: the up button is H div 2 high, the down one the rest less one.
  const Case Cases[] = {
      {orVertical, 16, 25, "0,0,16,12", "0,12,16,24"},
      {orVertical, 16, 24, "0,0,16,12", "0,12,16,23"},
      {orVertical, 15, 1, "0,0,15,0", "0,0,15,0"},
      {orHorizontal, 32, 16, "16,0,32,15", "0,0,16,15"},
      {orHorizontal, 33, 17, "16,0,33,16", "0,0,16,16"},
  };
  for (const Case& c : Cases) {
    auto* Spin = AddSpin(0, 0);
    Spin->SetOrientation(c.Orientation);
    Spin->SetBounds(0, 0, c.W, c.H);
    EXPECT_EQ(Str(Spin->GetUpRightButton()->GetBoundsRect()), c.UpRight) << c.W << "x" << c.H;
    EXPECT_EQ(Str(Spin->GetDownLeftButton()->GetBoundsRect()), c.DownLeft) << c.W << "x" << c.H;
    delete Spin;
  }
  // A new pair is 16 x 25; side by side doubles the width, stacked halves it.
  auto* Spin = AddSpin(0, 0);
  EXPECT_EQ(Spin->GetWidth(), 16);
  EXPECT_EQ(Spin->GetHeight(), 25);
  Spin->SetOrientation(orHorizontal);
  EXPECT_EQ(Spin->GetWidth(), 32);
  Spin->SetWidth(33);
  Spin->SetOrientation(orVertical);
  EXPECT_EQ(Spin->GetWidth(), 16);
  EXPECT_EQ(Str(Spin->GetDownLeftButton()->GetBoundsRect()), "0,12,16,24");
}

TEST_F(SpinTest, GlyphsReplaceTheArrowsUntilDirectionChanges) {
  auto* Spin = AddSpin(0, 0);
  TWsControlButton* Up = Spin->GetUpRightButton();
  TWsControlButton* Down = Spin->GetDownLeftButton();
  EXPECT_EQ(Up->GetStyle(), cbsUp);
  EXPECT_EQ(Down->GetStyle(), cbsDown);
  TBitmap Glyph;
  ztest::MakeBitmap24(Glyph, 16, 8, clRed);
  Spin->SetGlyphUpRight(&Glyph);
  EXPECT_EQ(Up->GetStyle(), cbsNone);
  EXPECT_TRUE(Spin->GetCustomGlyphUpRight());
  EXPECT_EQ(Spin->GetNumGlyphsUpRight(), 2);  // 16 x 8: two pictures
  TBitmap Empty;
  Spin->SetGlyphUpRight(&Empty);  // an empty glyph brings the arrow back
  EXPECT_EQ(Up->GetStyle(), cbsUp);
  EXPECT_FALSE(Spin->GetCustomGlyphUpRight());

  Spin->SetGlyphUpRight(&Glyph);
  Spin->SetGlyphDownLeft(&Glyph);
  Spin->SetDirection(sdLeftRight);  // custom glyphs go, arrows follow
  EXPECT_FALSE(Spin->GetCustomGlyphUpRight());
  EXPECT_FALSE(Spin->GetCustomGlyphDownLeft());
  EXPECT_TRUE(Spin->GetGlyphUpRight()->GetEmpty());
  EXPECT_EQ(Up->GetStyle(), cbsRight);
  EXPECT_EQ(Down->GetStyle(), cbsLeft);
  Spin->SetGlyphDownLeft(nullptr);
  EXPECT_EQ(Down->GetStyle(), cbsLeft);
}

// Press the up button at 0, optionally move out, release at Release (in or
// out): the times of its clicks.
TEST_F(SpinTest, HeldButtonsRepeatWhileTheyHoldTheCapture) {
  struct Case {
    const char* What;
    uint64_t MoveOut;  // 0: stays inside
    uint64_t Release;
    std::vector<uint64_t> Clicks;
  };
  const Case Cases[] = {
      {"released at once", 0, 0, {0}},
      {"released before the first repeat", 0, 300, {300}},
      {"held a second, released inside", 0, 1050, {400, 500, 600, 700, 800, 900, 1000, 1050}},
      {"moved out, released outside", 450, 750, {400, 500, 600, 700}},
  };
  for (const Case& c : Cases) {
    auto* Spin = AddSpin(20, 20);
    Show();
    std::vector<uint64_t> Clicks;
    const uint64_t Start = GetTickCount64();
    Spin->OnUpRightClick = [&Clicks, Start](TObject*) {
      Clicks.push_back(GetTickCount64() - Start);
    };
    Spin->OnDownLeftClick = [&Clicks](TObject*) { Clicks.push_back(99999); };
    TWsControlButton* Up = Spin->GetUpRightButton();
    TUITest::MouseDown(Up, 8, 6);
    uint64_t Now = 0;
    if (c.MoveOut != 0) {
      Wait(c.MoveOut);
      Now = c.MoveOut;
      TUITest::MouseMove(Up, 100, 100, TShiftState{ssLeft});
    }
    Wait(c.Release - Now);
    if (c.MoveOut != 0)
      TUITest::MouseUp(Up, 100, 100);
    else
      TUITest::MouseUp(Up, 8, 6);
    Wait(500);  // nothing more after the release
    EXPECT_EQ(Clicks, c.Clicks) << c.What;
    EXPECT_FALSE(Up->GetRepeatTimer()->GetEnabled());
    delete Spin;
  }
}

TEST_F(SpinTest, APressGivesTheFocusToFocusControl) {
  auto* Edit = new TEdit(FForm);
  Edit->SetParent(FForm);
  Edit->SetBounds(100, 20, 60, 21);
  auto* Other = new TEdit(FForm);
  Other->SetParent(FForm);
  Other->SetBounds(100, 60, 60, 21);
  auto* Spin = AddSpin(20, 20);
  Spin->SetFocusControl(Edit);
  int Clicks = 0;
  Spin->OnUpRightClick = [&Clicks](TObject*) { ++Clicks; };
  Show();
  Other->SetFocus();
  TUITest::Click(Spin->GetUpRightButton());
  EXPECT_TRUE(Edit->Focused());
  EXPECT_EQ(Clicks, 1);
  // A FocusControl that cannot take the focus is passed over: the press
  // still clicks.
  Other->SetFocus();
  Edit->SetEnabled(false);
  TUITest::Click(Spin->GetUpRightButton());
  EXPECT_EQ(Clicks, 2);
  EXPECT_TRUE(Other->Focused());
  // Its destruction clears the reference.
  delete Edit;
  EXPECT_EQ(Spin->GetFocusControl(), nullptr);
}

TEST_F(SpinTest, AFocusThatWillNotMoveAbortsThePressSilently) {
  auto* Edit = new TEdit(FForm);
  Edit->SetParent(FForm);
  Edit->SetBounds(100, 20, 60, 21);
  auto* Stubborn = new TEdit(FForm);
  Stubborn->SetParent(FForm);
  Stubborn->SetBounds(100, 60, 60, 21);
  auto* Spin = AddSpin(20, 20);
  Spin->SetFocusControl(Edit);
  int Clicks = 0, Shown = 0;
  Spin->OnUpRightClick = [&Clicks](TObject*) { ++Clicks; };
  Application->OnException = [&Shown](TObject*, Exception*) { ++Shown; };
  Show();
  Stubborn->SetFocus();
  // Leaving the stubborn edit puts the focus back on it.
  Stubborn->OnExit = [Stubborn](TObject*) { Stubborn->SetFocus(); };
  TUITest::Click(Spin->GetUpRightButton());
  Stubborn->OnExit = nullptr;
  EXPECT_TRUE(Stubborn->Focused());
  EXPECT_EQ(Clicks, 0);
  EXPECT_EQ(Shown, 0);  // the abort is silent
  Application->OnException = nullptr;
}

TEST_F(SpinTest, ArrowKeysClickTheButtons) {
  auto* Spin = AddSpin(20, 20);
  Spin->SetTabStop(true);
  std::vector<std::string> Clicks;
  Spin->OnUpRightClick = [&Clicks](TObject*) { Clicks.push_back("up"); };
  Spin->OnDownLeftClick = [&Clicks](TObject*) { Clicks.push_back("down"); };
  Show();
  Spin->SetFocus();
  TUITest::PressKey(VK_UP);
  TUITest::PressKey(VK_DOWN);
  TUITest::PressKey(VK_DOWN);
  TUITest::PressKey(VK_LEFT);
  EXPECT_EQ(Clicks, (std::vector<std::string>{"up", "down", "down"}));
}

TEST_F(SpinTest, AFailingRepeatStopsTheTimerAndReachesTheHandler) {
  auto* Spin = AddSpin(20, 20);
  Show();
  int Clicks = 0;
  std::vector<std::string> Shown;
  Spin->OnUpRightClick = [&Clicks](TObject*) {
    if (++Clicks == 2) throw Exception("the step failed");
  };
  Application->OnException = [&Shown](TObject*, Exception* E) { Shown.push_back(E->Message); };
  TWsControlButton* Up = Spin->GetUpRightButton();
  TUITest::MouseDown(Up, 8, 6);
  Wait(600);
  EXPECT_EQ(Clicks, 2);
  EXPECT_EQ(Shown, (std::vector<std::string>{"the step failed"}));
  EXPECT_FALSE(Up->GetRepeatTimer()->GetEnabled());
  Wait(300);
  EXPECT_EQ(Clicks, 2);
  TUITest::MouseUp(Up, 100, 100);
  Application->OnException = nullptr;
}

// The colour of a control's pixel on the form's screenshot.
uint32_t PixelOf(TForm* Form, TControl* Control, Integer X, Integer Y) {
  headless::TScreenshot Shot;
  EXPECT_TRUE(headless::CaptureWindow(Form->GetHandle(), Shot));
  RECT Frame;
  GetWindowRect(Form->GetHandle(), &Frame);
  const TPoint At = Control->ClientToScreen(Point(X, Y));
  return Shot.At(At.X - Frame.Left, At.Y - Frame.Top);
}

uint32_t Rgb32(TColor Color) {
  const COLORREF c = COLORREF(ColorToRGB(Color));
  return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

TEST_F(SpinTest, AFlatButtonShowsNoFaceUntilHoveredOrPressed) {
  auto* Button = new TWsControlButton(FForm);
  Button->SetParent(FForm);
  Button->SetBounds(20, 20, 17, 21);
  Button->SetFlat(true);
  Button->SetStyle(cbsDown);
  Button->SetColor(clTeal);
  Show();
  EXPECT_EQ(PixelOf(FForm, Button, 0, 0), Rgb32(clTeal));  // no frame
  TUITest::MouseMove(Button, 8, 8);
  EXPECT_TRUE(Button->GetMouseOver());
  EXPECT_EQ(PixelOf(FForm, Button, 0, 0), Rgb32(clBtnHighlight));  // the popup frame
  TUITest::MouseDown(Button, 8, 8);
  EXPECT_EQ(PixelOf(FForm, Button, 0, 0), Rgb32(clBtnShadow));  // the status frame
  TUITest::MouseUp(Button, 8, 8);
  EXPECT_TRUE(Button->GetMouseOver());  // still under the pointer
  TUITest::MouseMove(nullptr, 300, 300);
  EXPECT_FALSE(Button->GetMouseOver());
  EXPECT_EQ(PixelOf(FForm, Button, 0, 0), Rgb32(clTeal));
  // A classic button always has its face.
  Button->SetFlat(false);
  TUITest::RunUntilIdle();
  EXPECT_EQ(PixelOf(FForm, Button, 0, 0), Rgb32(clBtnHighlight));
}

TEST_F(SpinTest, GlyphsLeaveTheirBottomLeftColourTransparent) {
  auto* Button = new TWsControlButton(FForm);
  Button->SetParent(FForm);
  Button->SetBounds(20, 20, 14, 14);
  Button->SetColor(clTeal);
  Button->SetFlat(true);
  // A 4x4 glyph: white with a red diagonal.
  TBitmap Glyph;
  ztest::MakeBitmap24(Glyph, 4, 4, clWhite);
  for (int i = 0; i < 4; ++i) ztest::SetPixel24(Glyph, i, i, clRed);
  ztest::SetPixel24(Glyph, 0, 3, clWhite);
  Button->SetGlyph(&Glyph);
  EXPECT_EQ(Button->GetNumGlyphs(), 1);
  Show();
  // The glyph is centred in the client less one pixel: at (5, 5).
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(PixelOf(FForm, Button, 5 + x, 5 + y), x == y ? 0xFF0000u : Rgb32(clTeal))
          << x << "," << y;
}

TEST_F(SpinTest, OddGlyphStripsDrawNothingOrTheFirstPicture) {
  auto* Button = new TWsControlButton(FForm);
  Button->SetParent(FForm);
  Button->SetBounds(20, 20, 20, 20);
  Button->SetFlat(true);
  Button->SetColor(clTeal);
  Show();
  struct Case {
    Integer W, H, NumGlyphs;
    bool Enabled;
    bool Drawn;
  };
  const Case Cases[] = {
      {6, 0, 1, true, false},   // no height
      {3, 4, 4, true, false},   // narrower than its pictures
      {10, 4, 4, false, true},  // more pictures named than present: the second, 2 wide
      {7, 3, 2, false, true},   // not a multiple of the height
      {16, 4, 9, true, true},   // a count past the strip: the first picture, 1 pixel wide
  };
  for (const Case& c : Cases) {
    TBitmap Glyph;
    ztest::MakeBitmap24(Glyph, c.W, c.H == 0 ? 1 : c.H, clRed);
    if (c.H == 0) Glyph.SetHeight(0);
    if (c.H > 0) ztest::SetPixel24(Glyph, 0, c.H - 1, clWhite);
    Button->SetGlyph(&Glyph);
    Button->SetNumGlyphs(c.NumGlyphs);
    Button->SetEnabled(c.Enabled);
    TUITest::RunUntilIdle();
    bool Red = false;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) Red = Red || PixelOf(FForm, Button, x, y) == 0xFF0000u;
    EXPECT_EQ(Red, c.Drawn) << c.W << "x" << c.H << "/" << c.NumGlyphs;
  }
}

TEST_F(SpinTest, StyledFacesAskForTheirPartsAndStates) {
  TFakeStyleLibrary Fake;
  ASSERT_TRUE(SharedThemeServices()->StylingActive());
  auto* Spin = AddSpin(20, 20);
  auto* Glyph = new TWsControlButton(FForm);
  Glyph->SetParent(FForm);
  Glyph->SetBounds(60, 20, 17, 21);
  auto* Drop = new TWsControlButton(FForm);
  Drop->SetParent(FForm);
  Drop->SetBounds(90, 20, 17, 21);
  Drop->SetStyle(cbsDropDown);
  Show();
  auto Paints = [&Fake] {
    std::vector<std::string> v = Fake.CallsOf("paint");
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(Paints(), (std::vector<std::string>{
                          "paint combobox 1 1 -1,-1,18,22", "paint scrollbar 2 1 -1,-2,19,23",
                          "paint spin 1 1 0,0,16,12", "paint spin 2 1 0,0,16,12"}));
  Fake.Calls.clear();
  TUITest::MouseMove(Spin->GetUpRightButton(), 5, 5);
  EXPECT_EQ(Fake.CallsOf("paint"), (std::vector<std::string>{"paint spin 1 2 0,0,16,12"}));
  Fake.Calls.clear();
  TUITest::MouseDown(Spin->GetUpRightButton(), 5, 5);
  EXPECT_EQ(Fake.CallsOf("paint"), (std::vector<std::string>{"paint spin 1 3 0,0,16,12"}));
  TUITest::MouseUp(Spin->GetUpRightButton(), 100, 100);
  Fake.Calls.clear();
  Spin->SetEnabled(false);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Paints(),
            (std::vector<std::string>{"paint spin 1 4 0,0,16,12", "paint spin 2 4 0,0,16,12"}));
  // Flat and styled: no part until active, a bare arrow in the styled colour.
  Spin->SetEnabled(true);
  Spin->SetFlat(true);
  TUITest::RunUntilIdle();
  Fake.Calls.clear();
  Spin->GetUpRightButton()->Invalidate();
  Spin->GetDownLeftButton()->Invalidate();
  TUITest::RunUntilIdle();
  EXPECT_FALSE(Fake.CallsOf("paint").empty());
  for (const std::string& Call : Fake.CallsOf("paint"))
    EXPECT_EQ(Call.rfind("paint combobox", 0), 0u) << Call;  // only the arrow colour's sample
}

// Golden pictures of the pair: rows normal, hot, pressed, disabled;
// columns stacked classic, stacked flat, side by side classic, side by
// side flat.
TEST_F(SpinTest, PairSheet) {
  TWsSpinButtons* Pairs[4];
  for (int i = 0; i < 4; ++i) {
    Pairs[i] = AddSpin(10 + i * 40, 10);
    if (i >= 2) Pairs[i]->SetOrientation(orHorizontal);
    if (i % 2 == 1) Pairs[i]->SetFlat(true);
  }
  Show();
  const int CellW = 36, CellH = 29;
  ztest::TPicturePixels Sheet;
  Sheet.Width = 4 * CellW;
  Sheet.Height = 4 * CellH;
  Sheet.Pixels.assign(size_t(Sheet.Width * Sheet.Height), 0x3060A0);
  for (int State = 0; State < 4; ++State)
    for (int i = 0; i < 4; ++i) {
      TWsSpinButtons* Spin = Pairs[i];
      TWsControlButton* Up = Spin->GetUpRightButton();
      TUITest::MouseMove(nullptr, 500, 500);
      if (State == 1) TUITest::MouseMove(Up, 3, 3);
      if (State == 2) TUITest::MouseDown(Up, 3, 3);
      if (State == 3) Spin->SetEnabled(false);
      TUITest::RunUntilIdle();
      headless::TScreenshot Shot;
      ASSERT_TRUE(headless::CaptureWindow(FForm->GetHandle(), Shot));
      RECT Frame;
      GetWindowRect(FForm->GetHandle(), &Frame);
      const TPoint Origin = Spin->ClientToScreen(Point(0, 0));
      for (int y = 0; y < Spin->GetHeight(); ++y)
        for (int x = 0; x < Spin->GetWidth(); ++x)
          Sheet.Pixels[size_t((State * CellH + 2 + y) * Sheet.Width + i * CellW + 2 + x)] =
              Shot.At(Origin.X - Frame.Left + x, Origin.Y - Frame.Top + y);
      if (State == 2) TUITest::MouseUp(nullptr, 500, 500);
      Spin->SetEnabled(true);
    }
  EXPECT_TRUE(ztest::MatchesGolden(Sheet, "golden/spin_buttons.png"));
}

}  // namespace
}  // namespace widgetstest
