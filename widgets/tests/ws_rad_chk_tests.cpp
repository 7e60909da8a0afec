// The radio button and the check box: exclusivity, tab stops and focus,
// the check cycle and its keys, the template colours at full and reduced
// colour, SafeColor, custom strips, the editor's loop group read from a
// description, and golden pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/forms/ext_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/streams.h"
#include "platform/user/input.h"
#include "testing/golden.h"
#include "testing/ui/ui_test_kit.h"
#include "widgets/tests/widgets_test_support.h"
#include "widgets/ws_rad_chk.h"

namespace widgetstest {
namespace {

// Fixture that gives each test a 360 x 240 form owned by Application, which the form's OnPaint
// fills with stripes so that transparent painting shows through. Controls made by Add are owned by
// the form, so deleting it in TearDown frees them all.
class GlyphButtonTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    // Fixed metric fonts are set before any control is created, so every caption is measured with
    // the same font metrics.
    FDisplay.UseFixedMetricFonts();
    FForm = new TForm(Application);
    FForm->SetBounds(0, 0, 360, 240);
    // Stripes two pixels high: y runs 0, 2, 4, and so on, and y % 4 == 0 picks navy. Rows 0-1 are
    // navy, rows 2-3 yellow, rows 4-5 navy again.
    FForm->OnPaint = [this](TObject*) {
      TCanvas* c = FForm->GetCanvas();
      for (int y = 0; y < FForm->GetClientHeight(); y += 2) {
        c->GetBrush()->SetColor(y % 4 == 0 ? clNavy : clYellow);
        c->FillRect(Rect(0, y, FForm->GetClientWidth(), y + 2));
      }
    };
  }
  void TearDown() override {
    // ReleaseAll runs while the form and its controls still exist, before the delete below.
    TUITest::ReleaseAll();
    delete FForm;
    WidgetsTest::TearDown();
  }
  // The owner is always FForm, even when Parent is a panel, so the form frees the control. The
  // size is fixed at 120 x 17, and tests that need another size call SetBounds afterwards.
  template <class T>
  T* Add(TWinControl* Parent, const std::string& Caption, Integer Left, Integer Top) {
    auto* Control = new T(FForm);
    Control->SetParent(Parent);
    Control->SetBounds(Left, Top, 120, 17);
    Control->SetCaption(Caption);
    return Control;
  }
  void Show() {
    FForm->Show();
    // Handles the pending messages, the first paint among them, before a test reads state or
    // pixels.
    TUITest::RunUntilIdle();
  }
  // The control painted into a 24-bit bitmap (exact colours whatever the
  // screen's depth).
  static void Render(TWinControl* Control, TBitmap& Into) {
    // The pixel format is set before the size, so the bitmap is allocated at 24 bits and Pixel24
    // can read exact colours from it.
    Into.SetPixelFormat(pf24bit);
    Into.SetSize(Control->GetWidth(), Control->GetHeight());
    Control->PaintTo(Into.GetCanvas()->GetHandle(), 0, 0);
  }
  // Tests change the display through this member: SetBitsPerPixel(8) for reduced colour, and
  // UseFixedMetricFonts.
  ztest::TDisplayGuard FDisplay;
  TForm* FForm = nullptr;
};

// Grouping by parent: A, B and Hidden sit on the form, while Other sits on the panel and forms a
// group of its own.
TEST_F(GlyphButtonTest, RadioButtonsAreExclusivePerParent) {
  auto* Panel = new TPanel(FForm);
  Panel->SetParent(FForm);
  Panel->SetBounds(150, 10, 150, 80);
  auto* A = Add<TWsRadioButton>(FForm, "A", 10, 10);
  auto* B = Add<TWsRadioButton>(FForm, "B", 10, 30);
  auto* Hidden = Add<TWsRadioButton>(FForm, "Hidden", 10, 50);
  Hidden->SetVisible(false);
  auto* Other = Add<TWsRadioButton>(Panel, "Other", 5, 5);
  int Clicks[4] = {};
  TWsRadioButton* All[4] = {A, B, Hidden, Other};
  // i is captured by value, so each handler counts into its own slot of Clicks.
  for (int i = 0; i < 4; ++i) All[i]->OnClick = [&Clicks, i](TObject*) { ++Clicks[i]; };
  // Order matters: Hidden is checked first and then unchecked when A is checked. Other is
  // unaffected. This gives clicks {1, 0, 1, 1}: a click for Hidden's check, none for B, one for A
  // and one for Other.
  Hidden->SetChecked(true);
  Other->SetChecked(true);
  A->SetChecked(true);
  EXPECT_TRUE(A->GetChecked());
  EXPECT_FALSE(Hidden->GetChecked());  // invisible, still of the group
  EXPECT_TRUE(Other->GetChecked());    // another parent
  EXPECT_EQ((std::vector<int>(Clicks, Clicks + 4)), (std::vector<int>{1, 0, 1, 1}));
  A->SetChecked(true);   // the value it has: nothing
  A->SetChecked(false);  // unchecking fires nothing
  EXPECT_EQ((std::vector<int>(Clicks, Clicks + 4)), (std::vector<int>{1, 0, 1, 1}));
  // Only the checked button is a tab stop.
  B->SetChecked(true);
  // Checking B moves the tab stop from A to B.
  EXPECT_TRUE(B->GetTabStop());
  EXPECT_FALSE(A->GetTabStop());
}

TEST_F(GlyphButtonTest, KeyboardFocusChecksAndMouseFocusWaitsForTheClick) {
  auto* A = Add<TWsRadioButton>(FForm, "A", 10, 10);
  auto* B = Add<TWsRadioButton>(FForm, "B", 10, 30);
  int ClicksB = 0;
  B->OnClick = [&ClicksB](TObject*) { ++ClicksB; };
  A->SetChecked(true);
  Show();
  A->SetFocus();
  // Mouse down alone moves the focus from A to B. The check and OnClick come with the mouse up.
  TUITest::MouseDown(B, 5, 5);
  EXPECT_TRUE(B->Focused());
  EXPECT_FALSE(B->GetChecked());  // the mouse's focus does not check
  TUITest::MouseUp(B, 5, 5);
  EXPECT_TRUE(B->GetChecked());
  EXPECT_EQ(ClicksB, 1);
  // An arrow key moves to A, which checks it.
  int ClicksA = 0;
  A->OnClick = [&ClicksA](TObject*) { ++ClicksA; };
  // B, at top 30, is focused, so the up arrow moves to A, at top 10. Arriving by keyboard checks
  // A, unchecks B and fires A's OnClick once.
  TUITest::PressKey(VK_UP);
  EXPECT_TRUE(A->Focused());
  EXPECT_TRUE(A->GetChecked());
  EXPECT_FALSE(B->GetChecked());
  EXPECT_EQ(ClicksA, 1);
}

TEST_F(GlyphButtonTest, CheckBoxCycle) {
  struct Case {
    bool AllowGrayed;
    std::vector<TCheckBoxState> States;
  };
  // Expected state after each of four clicks from cbUnchecked. Without AllowGrayed the box
  // alternates. With AllowGrayed it goes Unchecked, Grayed, Checked, Unchecked, and then Grayed
  // again.
  const Case Cases[] = {
      {false, {cbChecked, cbUnchecked, cbChecked, cbUnchecked}},
      {true, {cbGrayed, cbChecked, cbUnchecked, cbGrayed}},
  };
  for (const Case& c : Cases) {
    auto* Box = Add<TWsCheckBox>(FForm, "Box", 10, 10);
    Box->SetAllowGrayed(c.AllowGrayed);
    int Clicks = 0;
    Box->OnClick = [&Clicks](TObject*) { ++Clicks; };
    Show();
    std::vector<TCheckBoxState> Seen;
    for (size_t i = 0; i < c.States.size(); ++i) {
      // Each of the four clicks changes the state, so each one fires OnClick, which gives the
      // count of 4 checked below.
      TUITest::Click(Box);
      Seen.push_back(Box->GetState());
    }
    EXPECT_EQ(Seen, c.States) << c.AllowGrayed;
    EXPECT_EQ(Clicks, 4);
    // The box is deleted so that the next case starts from a new, unchecked box at the same place.
    delete Box;
  }
  // Checked maps onto State; code fires OnClick on a change only.
  auto* Box = Add<TWsCheckBox>(FForm, "Box", 10, 10);
  int Clicks = 0;
  Box->OnClick = [&Clicks](TObject*) { ++Clicks; };
  // Unchecked to checked is a change and fires OnClick. The repeated SetChecked(true) is no change
  // and fires nothing. SetState(cbGrayed) is a change and fires again, which gives 2. Grayed reads
  // as not Checked.
  Box->SetChecked(true);
  EXPECT_EQ(Box->GetState(), cbChecked);
  Box->SetChecked(true);
  Box->SetState(cbGrayed);
  EXPECT_FALSE(Box->GetChecked());
  EXPECT_EQ(Clicks, 2);
}

TEST_F(GlyphButtonTest, SpaceTogglesOnlyWhereItWentDown) {
  auto* Box = Add<TWsCheckBox>(FForm, "Box", 10, 10);
  auto* Other = Add<TWsCheckBox>(FForm, "Other", 10, 40);
  Show();
  Box->SetFocus();
  // PressKey sends key down and key up, a full press that toggles cbUnchecked to cbChecked.
  TUITest::PressKey(VK_SPACE);
  EXPECT_EQ(Box->GetState(), cbChecked);
  // Space, then Escape: unchanged.
  TUITest::KeyDown(VK_SPACE);
  EXPECT_TRUE(Box->GetPressed());
  TUITest::PressKey(VK_ESCAPE);
  TUITest::KeyUp(VK_SPACE);
  EXPECT_EQ(Box->GetState(), cbChecked);
  EXPECT_FALSE(Box->GetPressed());
  // Space down here, the focus moving on, Space up there: nothing toggles.
  TUITest::KeyDown(VK_SPACE);
  Other->SetFocus();
  TUITest::KeyUp(VK_SPACE);
  EXPECT_EQ(Box->GetState(), cbChecked);
  EXPECT_EQ(Other->GetState(), cbUnchecked);
  EXPECT_FALSE(Box->GetPressed());
  Box->SetFocus();
  // The key up is sent straight to Box's window with no key down before it. With no press started,
  // it does not toggle.
  SendMessage(Box->GetHandle(), WM_KEYUP, VK_SPACE, 0);  // a lone key-up
  EXPECT_EQ(Box->GetState(), cbChecked);
}

TEST_F(GlyphButtonTest, SafeColorStepsRedWithoutCarry) {
  auto* Box = Add<TWsCheckBox>(FForm, "Box", 10, 10);
  struct Case {
    TColor Transparent, WinMask, Color;
    COLORREF Expected;
  };
  // TColor keeps red in the low byte: 0x008080 is red 0x80, green 0x80, blue 0, and a match steps
  // red to 0x81. With white, red is already 0xFF, so it steps down to 254 and green is left as it
  // is.
  const Case Cases[] = {
      {0x008080, 0x00FF00, 0x008080, RGB(0x81, 0x80, 0x00)},  // the transparent colour
      {0x008080, 0x00FF00, 0x00FF00, RGB(0x01, 0xFF, 0x00)},  // the mask colour
      {0x008080, 0x00FF00, clGray, RGB(0x81, 0x80, 0x80)},
      {clWhite, 0x00FF00, clWhite, RGB(254, 255, 255)},    // no carry into green
      {0x008080, clWindow, clWindow, RGB(254, 255, 255)},  // system colours resolved
      {0x008080, 0x00FF00, clTeal, COLORREF(clTeal)},      // others unchanged
  };
  for (const Case& c : Cases) {
    Box->SetTransparentColor(c.Transparent);
    Box->SetWinMaskColor(c.WinMask);
    // SafeColor's result is resolved with ColorToRGB, so system colours such as clWindow compare
    // as plain RGB values.
    EXPECT_EQ(COLORREF(ColorToRGB(Box->SafeColor(c.Color))), c.Expected) << std::hex << c.Color;
  }
  // A colour that needs no step comes back as the same value, and a system colour stays
  // unresolved.
  EXPECT_EQ(Box->SafeColor(clBtnFace), clBtnFace);
}

// The template colours: a pixel of each key of the radio template, in each
// state, at full and reduced colour.
TEST_F(GlyphButtonTest, RadioTemplateColoursFollowTheirKeys) {
  // Distinct colours for the frame (F), highlight (H), hot track and disabled (D), so each key's
  // expected pixel can be told apart.
  const TColor F = TColor(RGB(28, 81, 128)), H = TColor(RGB(33, 161, 33));
  const TColor Hot = TColor(RGB(255, 199, 60)), D = TColor(RGB(200, 200, 190));
  auto* Radio = Add<TWsRadioButton>(FForm, "", 10, 10);
  Radio->SetBounds(10, 10, 20, 17);
  Radio->SetHotTrack(true);
  Radio->SetFrameColor(F);
  Radio->SetHighlightColor(H);
  Radio->SetHotTrackColor(Hot);
  Radio->SetHotTrackColorType(htctActual);
  Radio->SetDisabledColor(D);
  Radio->SetParentColor(false);
  Radio->SetColor(clWindow);
  Show();
  // The colours the hot look is expected to use: the hot colour lightened and darkened by 30. Pb,
  // clWindow darkened by 20, is the expected pressed face.
  const TColor Light = LightenColorBy(Hot, 30), Dark = DarkenColorBy(Hot, 30);
  const TColor Pb = DarkenColorBy(clWindow, 20);
  // The order of these values is the index into Key::Full.
  enum TLook { Normal, Over, Pressed, Disabled };
  // Key positions in the template (x, y), with the key's colour per look
  // at full colour and at reduced colour.
  struct Key {
    // Names the template key, for the failure message only.
    const char* Name;
    int X, Y;
    bool Checked;
    // Expected colours, indexed by TLook: Normal, Over, Pressed, Disabled.
    TColor Full[4];
    TColor Reduced[2];  // normal, disabled
  };
  const Key Keys[] = {
      {"white", 5, 5, false, {clWindow, clWindow, Pb, D}, {clWindow, D}},
      {"black", 4, 1, false, {F, F, F, F}, {F, F}},
      {"green",
       3,
       2,
       false,
       {LightenColorBy(F, 10), LightenColorBy(F, 10), LightenColorBy(F, 10), LightenColorBy(F, 10)},
       {F, F}},
      {"gray",
       10,
       3,
       false,
       {MixColors(F, clWindow, 128), MixColors(F, Dark, 128), MixColors(F, Pb, 128),
        MixColors(F, D, 128)},
       {clWindow, MixColors(F, D, 128)}},
      {"purple",
       1,
       3,
       false,
       {MixColors(F, clWindow, 128), MixColors(F, Light, 128), MixColors(F, Pb, 128),
        MixColors(F, D, 128)},
       {clWindow, MixColors(F, D, 128)}},
      {"maroon",
       11,
       5,
       false,
       {MixColors(F, clWindow, 80), MixColors(F, Dark, 80), MixColors(F, Pb, 80),
        MixColors(F, D, 80)},
       {clWindow, MixColors(F, D, 80)}},
      {"lime",
       0,
       5,
       false,
       {MixColors(F, clWindow, 80), MixColors(F, Light, 80), MixColors(F, Pb, 80),
        MixColors(F, D, 80)},
       {clWindow, MixColors(F, D, 80)}},
      {"red", 8, 3, false, {clWindow, Dark, Pb, D}, {clWindow, D}},
      {"fuchsia", 4, 2, false, {clWindow, Light, Pb, D}, {clWindow, D}},
      {"yellow", 4, 3, false, {clWindow, MixColors(Light, clWindow, 128), Pb, D}, {clWindow, D}},
      {"navy", 5, 5, true, {H, H, H, clBtnShadow}, {H, clBtnShadow}},
      {"blue",
       4,
       5,
       true,
       {MixColors(H, clWindow, 153), MixColors(H, clWindow, 153), MixColors(H, Pb, 153),
        MixColors(H, D, 128)},
       {H, MixColors(H, D, 128)}},
  };
  auto Look = [&](TLook L, bool Checked) {
    // Releases and moves the pointer to 600,600, outside the 360 x 240 form, so no hover or press
    // from the previous look carries over.
    TUITest::MouseUp(nullptr, 600, 600);
    TUITest::MouseMove(nullptr, 600, 600);
    Radio->SetEnabled(true);
    Radio->SetChecked(Checked);
    if (!Checked) {
      // Unchecking needs another button of the group; from code it is allowed.
      Radio->SetChecked(false);
    }
    if (L == Over) TUITest::MouseMove(Radio, 3, 8);
    if (L == Pressed) {
      TUITest::MouseMove(Radio, 3, 8);
      TUITest::MouseDown(Radio, 3, 8);
    }
    if (L == Disabled) Radio->SetEnabled(false);
    TUITest::RunUntilIdle();
  };
  // 32 bits runs first. Once the depth is set to 8, it stays at 8 for the rest of the test.
  for (int Depth : {32, 8}) {
    if (Depth == 8) FDisplay.SetBitsPerPixel(8);
    for (const Key& k : Keys)
      for (TLook L : {Normal, Over, Pressed, Disabled}) {
        if (L == Pressed && k.Checked) continue;  // pressing checks on release only
        Look(L, k.Checked);
        // Skips the reading if the mouse down changed the checked state, because the key's
        // expected colours assume that Checked stays as set.
        if (L == Pressed && Radio->GetChecked() != k.Checked) continue;
        TBitmap Shot;
        Render(Radio, Shot);
        // At reduced colour only two expectations exist. Normal, Over and Pressed use Reduced[0],
        // and Disabled uses Reduced[1].
        const TColor Expected =
            Depth == 32 ? k.Full[L] : (L == Disabled ? k.Reduced[1] : k.Reduced[0]);
        // The template is painted two rows down in the 17-pixel-high control, so key (x, y) is
        // read at (x, y + 2).
        EXPECT_EQ(ztest::Pixel24(Shot, k.X, 2 + k.Y), ColorToRGB(Expected))
            << k.Name << " look " << int(L) << " depth " << Depth;
      }
  }
}

TEST_F(GlyphButtonTest, CheckBoxTemplateColours) {
  const TColor F = TColor(RGB(28, 81, 128)), H = TColor(RGB(33, 161, 33));
  auto* Box = Add<TWsCheckBox>(FForm, "", 10, 10);
  Box->SetBounds(10, 10, 20, 17);
  Box->SetHotTrack(true);
  Box->SetFrameColor(F);
  Box->SetHighlightColor(H);
  Box->SetHotTrackColorType(htctActual);
  Box->SetHotTrackColor(clRed);
  Box->SetParentColor(false);
  Box->SetColor(clWindow);
  // Checked before showing, so the first shot includes the mark, read at (9, 3) of the template,
  // two rows down as in the radio test.
  Box->SetChecked(true);
  Show();
  TBitmap Shot;
  Render(Box, Shot);
  // Frame (0,0), interior (5,5), light hot side (1,1), dark hot side (11,11),
  // the mark (9,3).
  EXPECT_EQ(ztest::Pixel24(Shot, 0, 2), F);
  // The interior at template (5, 5) shows the control's Color.
  EXPECT_EQ(ztest::Pixel24(Shot, 5, 7), ColorToRGB(clWindow));
  EXPECT_EQ(ztest::Pixel24(Shot, 9, 5), H);
  TUITest::MouseMove(Box, 5, 5);
  Render(Box, Shot);
  // Hovering paints the two hot sides from the actual hot colour, red: lightened by 30 at (1, 1)
  // and darkened by 30 at (11, 11).
  EXPECT_EQ(ztest::Pixel24(Shot, 1, 3), LightenColorBy(clRed, 30));
  EXPECT_EQ(ztest::Pixel24(Shot, 11, 13), DarkenColorBy(clRed, 30));
  TUITest::MouseDown(Box, 5, 5);  // pressed wins over the mouse over it
  Render(Box, Shot);
  // When pressed, both the hot side and the interior take clWindow darkened by 20, the same face
  // as the radio's Pb.
  EXPECT_EQ(ztest::Pixel24(Shot, 1, 3), DarkenColorBy(clWindow, 20));
  EXPECT_EQ(ztest::Pixel24(Shot, 5, 7), DarkenColorBy(clWindow, 20));
  TUITest::MouseUp(Box, 5, 5);  // the click unchecked it
  // Re-checked after the click's toggle, and the pointer is moved away, so the disabled shot shows
  // a checked mark with no hover.
  Box->SetChecked(true);
  Box->SetEnabled(false);
  TUITest::MouseMove(nullptr, 600, 600);
  Render(Box, Shot);
  // A disabled check mark is painted in clBtnShadow instead of the highlight colour.
  EXPECT_EQ(ztest::Pixel24(Shot, 9, 5), ColorToRGB(clBtnShadow));
  EXPECT_EQ(ztest::Pixel24(Shot, 5, 7), ColorToRGB(clBtnFace));  // the disabled colour
}

TEST_F(GlyphButtonTest, AFrameColourOnAMaskColourIsPaintedOneStepOff) {
  auto* Radio = Add<TWsRadioButton>(FForm, "", 10, 10);
  Radio->SetBounds(10, 10, 20, 17);
  Radio->SetHotTrack(true);
  Radio->SetParentColor(false);
  Radio->SetColor(clWindow);
  Show();
  // Each of the three frame colours here is painted with red one step up at the frame key, with
  // green and blue unchanged. For 0x00FF00, red 0 becomes 1.
  for (TColor Frame : {TColor(0x008080), TColor(0x00FF00), clGray}) {
    Radio->SetFrameColor(Frame);
    TBitmap Shot;
    Render(Radio, Shot);
    // Resolved to RGB so that the red, green and blue parts can be taken apart with GetRValue and
    // the related macros.
    const COLORREF c = COLORREF(ColorToRGB(Frame));
    // The black key of the frame ring, at (4, 1) of the template.
    EXPECT_EQ(COLORREF(ztest::Pixel24(Shot, 4, 3)),
              RGB(GetRValue(c) + 1, GetGValue(c), GetBValue(c)))
        << std::hex << Frame;
  }
}

TEST_F(GlyphButtonTest, CustomStripsOfAnyShape) {
  auto* Box = Add<TWsCheckBox>(FForm, "", 10, 10);
  Box->SetParentColor(false);
  Box->SetColor(clWindow);
  Show();
  struct Case {
    Integer W, H;
    Integer GlyphWidth;
    bool Drawn;
  };
  // GlyphWidth is W / 9 when the strip is at least 9 wide. For 94 that is 10, with 4 columns
  // unused. A 5-wide strip gives 0 and draws nothing, and a zero-height strip gives the default of
  // 13 and draws nothing.
  const Case Cases[] = {
      {9 * 10 + 4, 10, 10, true},  // not a multiple of the states: the rest is unused
      {90, 10, 10, true},
      {5, 10, 0, false},   // narrower than its states
      {90, 0, 13, false},  // no height: no strip at all
  };
  for (const Case& c : Cases) {
    TBitmap Strip;
    // MakeBitmap24 is given at least one row, and the zero-height case has its height cut to 0
    // afterwards.
    ztest::MakeBitmap24(Strip, c.W, c.H == 0 ? 1 : c.H, clRed);
    if (c.H == 0) Strip.SetHeight(0);
    Box->SetCustomGlyphs(&Strip);
    EXPECT_EQ(Box->GetGlyphWidth(), c.GlyphWidth) << c.W << "x" << c.H;
    TBitmap Shot;
    Render(Box, Shot);
    bool Red = false;
    // Only the first 20 columns are scanned for red.
    for (int y = 0; y < Shot.GetHeight(); ++y)
      for (int x = 0; x < 20; ++x) Red = Red || ztest::Pixel24(Shot, x, y) == clRed;
    EXPECT_EQ(Red, c.Drawn) << c.W << "x" << c.H;
  }
  // An empty bitmap turns custom glyphs off and brings the glyph width back to the default of 13.
  TBitmap Empty;
  Box->SetCustomGlyphs(&Empty);
  EXPECT_FALSE(Box->GetUseCustomGlyphs());
  EXPECT_EQ(Box->GetGlyphWidth(), 13);
}

TEST_F(GlyphButtonTest, FrameControllersGiveFrameAndDisabledColours) {
  auto* Frames = new TWsFrameController(FForm);
  Frames->SetFrameColor(clRed);
  Frames->SetDisabledColor(clTeal);
  auto* Box = Add<TWsCheckBox>(FForm, "", 10, 10);
  Box->SetFrameController(Frames);
  // Until SetFrameVisible(true), the box keeps the default frame colour, clBtnShadow, and not the
  // controller's red.
  EXPECT_EQ(Box->GetFrameColor(), clBtnShadow);  // frames not shown yet
  Frames->SetFrameVisible(true);
  EXPECT_EQ(Box->GetFrameColor(), clRed);
  EXPECT_EQ(Box->GetDisabledColor(), clTeal);
  // Deleting the controller clears the box's reference to it, so the box is left with no
  // controller.
  delete Frames;
  EXPECT_EQ(Box->GetFrameController(), nullptr);
}

// Form description text. Both radio buttons have the form as parent and so make one group, and
// only LoopForever starts checked. Each & in a caption marks the Alt key used in the steps below:
// F, P and I.
const char* kLoopGroup =
    "object Options: TForm\n"
    "  Width = 300\n"
    "  Height = 140\n"
    "  object LoopForever: TWsRadioButton\n"
    "    Left = 10\n"
    "    Top = 10\n"
    "    Width = 120\n"
    "    Height = 17\n"
    "    Caption = 'Loop &Forever'\n"
    "    Checked = True\n"
    "    HighlightColor = 2203937\n"
    "    HotTrack = True\n"
    "    HotTrackColor = 3983359\n"
    "    HotTrackColorType = htctActual\n"
    "  end\n"
    "  object Play: TWsRadioButton\n"
    "    Left = 10\n"
    "    Top = 30\n"
    "    Width = 120\n"
    "    Height = 17\n"
    "    Caption = '&Play'\n"
    "    HighlightColor = 2203937\n"
    "    HotTrack = True\n"
    "    HotTrackColor = 3983359\n"
    "    HotTrackColorType = htctActual\n"
    "  end\n"
    "  object UseTransparency: TWsCheckBox\n"
    "    Left = 10\n"
    "    Top = 60\n"
    "    Width = 180\n"
    "    Height = 17\n"
    "    Caption = 'Use &Image Transparency'\n"
    "    HighlightColor = 2203937\n"
    "    HotTrack = True\n"
    "    HotTrackColor = 3983359\n"
    "    HotTrackColorType = htctActual\n"
    "    TabOrder = 2\n"
    "  end\n"
    "end\n";

TEST_F(GlyphButtonTest, TheLoopGroupReadFromADescription) {
  auto* Options = new TForm(Application);
  TMemoryStream Stream;
  // strlen leaves out the terminating zero, so the stream holds only the text.
  Stream.WriteBuffer(kLoopGroup, int32_t(std::strlen(kLoopGroup)));
  // The stream is rewound after writing, so reading starts at the first byte.
  Stream.SetPosition(0);
  // The objects read in are owned by Options, which lets FindComponent find them by name.
  ReadComponentFromStream(&Stream, Options);
  auto* Forever = dynamic_cast<TWsRadioButton*>(Options->FindComponent("LoopForever"));
  auto* Play = dynamic_cast<TWsRadioButton*>(Options->FindComponent("Play"));
  auto* Use = dynamic_cast<TWsCheckBox*>(Options->FindComponent("UseTransparency"));
  ASSERT_TRUE(Forever && Play && Use);
  EXPECT_TRUE(Forever->GetChecked());
  // As in the first test, only the checked button of the group is a tab stop.
  EXPECT_TRUE(Forever->GetTabStop());
  EXPECT_FALSE(Play->GetTabStop());
  int Clicks[3] = {};
  Forever->OnClick = [&Clicks](TObject*) { ++Clicks[0]; };
  Play->OnClick = [&Clicks](TObject*) { ++Clicks[1]; };
  Use->OnClick = [&Clicks](TObject*) { ++Clicks[2]; };
  Options->Show();
  TUITest::RunUntilIdle();
  struct Step {
    const char* What;
    std::function<void()> Do;
    std::vector<int> Counts;  // Forever, Play, Use after the step
    bool ForeverChecked;
    TCheckBoxState UseState;
  };
  const Step Steps[] = {
      {"click Play", [&] { TUITest::Click(Play); }, {0, 1, 0}, false, cbUnchecked},
      {"click Play again", [&] { TUITest::Click(Play); }, {0, 1, 0}, false, cbUnchecked},
      {"the up arrow to Forever", [&] { TUITest::PressKey(VK_UP); }, {1, 1, 0}, true, cbUnchecked},
      {"the down arrow to Play",
       [&] { TUITest::PressKey(VK_DOWN); },
       {1, 2, 0},
       false,
       cbUnchecked},
      {"Alt+F", [&] { TUITest::PressKey('F', TShiftState{ssAlt}); }, {2, 2, 0}, true, cbUnchecked},
      {"Tab to the check box", [&] { TUITest::PressKey(VK_TAB); }, {2, 2, 0}, true, cbUnchecked},
      {"Space", [&] { TUITest::PressKey(VK_SPACE); }, {2, 2, 1}, true, cbChecked},
      {"Alt+I", [&] { TUITest::PressKey('I', TShiftState{ssAlt}); }, {2, 2, 2}, true, cbUnchecked},
      {"click the check box", [&] { TUITest::Click(Use); }, {2, 2, 3}, true, cbChecked},
      {"Alt+P", [&] { TUITest::PressKey('P', TShiftState{ssAlt}); }, {2, 3, 3}, false, cbChecked},
      {"Checked from code, unchanged",
       [&] {
         Play->SetChecked(true);
         Use->SetChecked(true);
       },
       {2, 3, 3},
       false,
       cbChecked},
  };
  for (const Step& s : Steps) {
    s.Do();
    EXPECT_EQ((std::vector<int>(Clicks, Clicks + 3)), s.Counts) << s.What;
    EXPECT_EQ(Forever->GetChecked(), s.ForeverChecked) << s.What;
    // Exactly one of the two radio buttons is checked after every step.
    EXPECT_EQ(Play->GetChecked(), !s.ForeverChecked) << s.What;
    EXPECT_EQ(Use->GetState(), s.UseState) << s.What;
  }
  // Deleting Options frees every component read from the description.
  delete Options;
}

// Rows: radio unchecked and checked, check box unchecked, checked and
// grayed; columns: normal, hot, pressed, disabled, focused; one sheet per
// colour depth and look (opaque, transparent over stripes).
TEST_F(GlyphButtonTest, GlyphButtonSheets) {
  // Other sits outside the sheet and takes the focus before each cell, so only column 4 shows a
  // focused button.
  auto* Other = Add<TWsCheckBox>(FForm, "Other", 200, 200);
  auto* Radio = Add<TWsRadioButton>(FForm, "&Radio", 20, 21);
  auto* Box = Add<TWsCheckBox>(FForm, "&Check", 20, 51);
  // Both buttons get the same size and colours, so the radio rows and the check box rows differ
  // only in their glyphs.
  for (TWsCustomGlyphButton* b :
       {static_cast<TWsCustomGlyphButton*>(Radio), static_cast<TWsCustomGlyphButton*>(Box)}) {
    b->SetBounds(b->GetLeft(), b->GetTop(), 70, 17);
    b->SetHotTrack(true);
    b->SetHighlightColor(2203937);
    b->SetHotTrackColor(3983359);
    b->SetHotTrackColorType(htctActual);
    b->SetFrameColor(8409372);
  }
  Box->SetAllowGrayed(true);
  Show();
  for (int Depth : {32, 8})
    for (int Transparent = 0; Transparent < 2; ++Transparent) {
      if (Depth == 8) {
        FDisplay.SetBitsPerPixel(8);
        // The fixed metric fonts are applied again after switching to 8 bits per pixel.
        FDisplay.UseFixedMetricFonts();
      }
      Radio->SetTransparent(Transparent != 0);
      Box->SetTransparent(Transparent != 0);
      TBitmap Sheet;
      Sheet.SetPixelFormat(pf24bit);
      // Five by five cells, each 74 x 21: a 70 x 17 button plus a 2-pixel margin on each side,
      // over a plain blue fill.
      Sheet.SetSize(5 * 74, 5 * 21);
      Sheet.GetCanvas()->GetBrush()->SetColor(TColor(RGB(48, 96, 160)));
      Sheet.GetCanvas()->FillRect(Rect(0, 0, 5 * 74, 5 * 21));
      for (int Row = 0; Row < 5; ++Row)
        for (int Col = 0; Col < 5; ++Col) {
          // Rows 0-1 are the radio button, and rows 2-4 the check box in its three states.
          TWsCustomGlyphButton* b = Row < 2 ? static_cast<TWsCustomGlyphButton*>(Radio)
                                            : static_cast<TWsCustomGlyphButton*>(Box);
          // Each cell starts with no press, the pointer away from the form, the focus on Other and
          // the button enabled.
          TUITest::MouseUp(nullptr, 600, 600);
          TUITest::MouseMove(nullptr, 600, 600);
          Other->SetFocus();
          b->SetEnabled(true);
          if (Row < 2)
            Radio->SetChecked(Row == 1);
          else
            Box->SetState(TCheckBoxState(Row == 2 ? cbUnchecked : Row == 3 ? cbChecked : cbGrayed));
          // Unchecking from code is allowed, so row 0 gets an unchecked radio button.
          if (Row == 0) Radio->SetChecked(false);
          if (Col == 1) TUITest::MouseMove(b, 5, 8);
          if (Col == 2) {
            TUITest::MouseMove(b, 5, 8);
            TUITest::MouseDown(b, 5, 8);
          }
          if (Col == 3) b->SetEnabled(false);
          if (Col == 4) b->SetFocus();
          TUITest::RunUntilIdle();
          // Paints at a 2-pixel offset inside the cell, into the sheet's canvas handle.
          b->PaintTo(Sheet.GetCanvas()->GetHandle(), Col * 74 + 2, Row * 21 + 2);
        }
      // Releases the press left by column 2, so the next sheet starts without it.
      TUITest::MouseUp(nullptr, 600, 600);
      // One golden file per depth and look, for example
      // golden/glyph_buttons_reduced_transparent.png.
      const std::string Name = std::string("golden/glyph_buttons_") +
                               (Depth == 32 ? "full" : "reduced") +
                               (Transparent ? "_transparent" : "_opaque") + ".png";
      EXPECT_TRUE(ztest::MatchesGolden(Sheet.GetHandle(), Name));
    }
}

}  // namespace
}  // namespace widgetstest
