// The push button and the glyph button: the mouse, the keyboard and the
// dialog keys of a modal form read from a description, grouped toggling,
// the hot-track colours, the stock kinds and glyphs, the picture and
// caption rectangles, and golden pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/forms/actions.h"
#include "platform/forms/forms.h"
#include "platform/forms/std_edits.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/graphics_objects.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/resources.h"
#include "platform/rtl/streams.h"
#include "platform/user/input.h"
#include "testing/golden.h"
#include "testing/ui/ui_test_kit.h"
#include "widgets/tests/widgets_test_support.h"
#include "widgets/ws_button.h"

namespace widgetstest {
namespace {

// Packs a colour as 0xRRGGBB after ColorToRGB resolves it, which is the layout the screenshot
// pixels are compared in; the yellow stripe, for example, gives 0xFFFF00 as the cut-corner test
// expects.
uint32_t Rgb32(TColor Color) {
  const COLORREF c = COLORREF(ColorToRGB(Color));
  return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

// The editor's dialog buttons.
constexpr TColor kDialogFace = 15791348;
// The same three values appear as Color, HighlightColor and HotTrackColor of both dialog buttons
// in kDialog, and the golden sheet sets them on its hot-tracking button.
constexpr TColor kDialogHighlight = 16026986;
constexpr TColor kDialogHot = 3983359;

// Each test builds its buttons on a fresh 320x200 form owned by Application, whose striped
// background makes any pixel a button leaves transparent show as navy or yellow.
class ButtonTest : public WidgetsTest {
 protected:
  void SetUp() override {
    WidgetsTest::SetUp();
    // Paired with FinalizeUnit in TearDown, which runs only after the form has been deleted.
    InitializeUnit(StdEditsUnit());
    // Fixed font metrics keep caption sizes, and with them the text rectangles and golden
    // pictures, the same from one run to the next.
    FDisplay.UseFixedMetricFonts();
    FForm = new TForm(Application);
    FForm->SetBounds(0, 0, 320, 200);
    // Stripes, so that transparency shows.
    FForm->OnPaint = [this](TObject*) {
      TCanvas* c = FForm->GetCanvas();
      // Rows go in pairs: a pair starting at y with y % 4 == 0 is navy, the other pairs are
      // yellow; row 22 starts a pair with 22 % 4 == 2, so it is yellow.
      for (int y = 0; y < FForm->GetClientHeight(); y += 2) {
        c->GetBrush()->SetColor(y % 4 == 0 ? clNavy : clYellow);
        c->FillRect(Rect(0, y, FForm->GetClientWidth(), y + 2));
      }
    };
  }
  void TearDown() override {
    // Input is released before the form is deleted, and the unit is finalized last.
    TUITest::ReleaseAll();
    delete FForm;
    FinalizeUnit(StdEditsUnit());
    WidgetsTest::TearDown();
  }
  // Keeps the control's own default width and height and only moves it to Left, Top; the caption
  // is set after the bounds.
  template <class T = TWsButton>
  T* AddButton(const std::string& Caption, Integer Left, Integer Top) {
    auto* Button = new T(FForm);
    Button->SetParent(FForm);
    Button->SetBounds(Left, Top, Button->GetWidth(), Button->GetHeight());
    Button->SetCaption(Caption);
    return Button;
  }
  // Running until idle lets the pending paints and messages be handled before a test reads pixels
  // or state.
  void Show() {
    FForm->Show();
    TUITest::RunUntilIdle();
  }
  // Takes a fresh screenshot of the whole form window on each call, maps the control's client
  // point to the screen and then subtracts the window's top-left corner to index the shot.
  uint32_t PixelOf(TControl* Control, Integer X, Integer Y) {
    headless::TScreenshot Shot;
    EXPECT_TRUE(headless::CaptureWindow(FForm->GetHandle(), Shot));
    RECT Frame;
    GetWindowRect(FForm->GetHandle(), &Frame);
    const TPoint At = Control->ClientToScreen(Point(X, Y));
    return Shot.At(At.X - Frame.Left, At.Y - Frame.Top);
  }
  // The pixels of a control, cut from the form's screenshot.
  void CopyInto(ztest::TPicturePixels& Sheet, TControl* Control, Integer X, Integer Y) {
    headless::TScreenshot Shot;
    ASSERT_TRUE(headless::CaptureWindow(FForm->GetHandle(), Shot));
    RECT Frame;
    GetWindowRect(FForm->GetHandle(), &Frame);
    // The cut starts 2 pixels above and to the left of the client origin and is Width+4 by
    // Height+4, so a 2-pixel border of surroundings is kept; nothing checks that it fits, so a
    // 96x40 button gives 100x44 and must go into a cell at least that large.
    const TPoint Origin = Control->ClientToScreen(Point(-2, -2));
    for (int y = 0; y < Control->GetHeight() + 4; ++y)
      for (int x = 0; x < Control->GetWidth() + 4; ++x)
        Sheet.Pixels[size_t((Y + y) * Sheet.Width + X + x)] =
            Shot.At(Origin.X - Frame.Left + x, Origin.Y - Frame.Top + y);
  }
  ztest::TDisplayGuard FDisplay;
  TForm* FForm = nullptr;
};

// While the mouse is held, the pressed look follows whether the pointer is inside; a click fires
// only when the release happens inside.
TEST_F(ButtonTest, AClickNeedsTheReleaseInside) {
  auto* Button = AddButton("Go", 20, 20);
  int Clicks = 0;
  Button->OnClick = [&Clicks](TObject*) { ++Clicks; };
  Show();
  TUITest::MouseDown(Button, 10, 10);
  EXPECT_TRUE(Button->GetPressed());
  // Holding ssLeft makes this a drag with the button held; x = 200 lies outside the button, so the
  // pressed look drops.
  TUITest::MouseMove(Button, 200, 10, TShiftState{ssLeft});
  EXPECT_FALSE(Button->GetPressed());  // up again outside
  TUITest::MouseUp(Button, 200, 10);
  EXPECT_EQ(Clicks, 0);
  TUITest::MouseDown(Button, 10, 10);
  TUITest::MouseMove(Button, 200, 10, TShiftState{ssLeft});
  TUITest::MouseMove(Button, 12, 12, TShiftState{ssLeft});  // back inside
  EXPECT_TRUE(Button->GetPressed());
  TUITest::MouseUp(Button, 12, 12);
  EXPECT_EQ(Clicks, 1);
  EXPECT_FALSE(Button->GetPressed());
  EXPECT_TRUE(Button->Focused());  // a press takes the focus
}

// Each case builds fresh buttons, A and B in group 1 and Other in group 2; AllowAllUp decides
// whether a second click on the down button lifts it: false keeps B down, true lets it go up.
TEST_F(ButtonTest, GroupedButtonsStayExclusive) {
  struct Case {
    bool AllowAllUp;
    bool DownAfterSecondClick;
  };
  for (const Case& c : {Case{false, true}, Case{true, false}}) {
    auto* A = AddButton("A", 10, 10);
    auto* B = AddButton("B", 100, 10);
    auto* Other = AddButton("C", 190, 10);
    for (TWsButton* b : {A, B}) b->SetGroupIndex(1);
    Other->SetGroupIndex(2);
    A->SetAllowAllUp(c.AllowAllUp);  // copied by the group
    Show();
    // Other is put down first, so the final check shows that clicks in group 1 leave group 2
    // alone.
    Other->SetDown(true);
    TUITest::Click(A);
    EXPECT_TRUE(A->GetDown());
    // A grouped button that is down reports wbsExclusive and goes back to wbsUp when another
    // button in its group goes down.
    EXPECT_EQ(A->GetState(), wbsExclusive);
    TUITest::Click(B);  // B down takes A up through the group message
    EXPECT_TRUE(B->GetDown());
    EXPECT_FALSE(A->GetDown());
    EXPECT_EQ(A->GetState(), wbsUp);
    EXPECT_EQ(B->GetAllowAllUp(), c.AllowAllUp);
    TUITest::Click(B);
    EXPECT_EQ(B->GetDown(), c.DownAfterSecondClick) << c.AllowAllUp;
    EXPECT_TRUE(Other->GetDown());  // another group
    // An ungrouped button never stays down.
    auto* Plain = AddButton("P", 10, 60);
    Plain->SetDown(true);
    EXPECT_FALSE(Plain->GetDown());
    // The buttons are deleted explicitly so that the next case places its new buttons on the same
    // spots without the old ones.
    for (TControl* x : {static_cast<TControl*>(A), static_cast<TControl*>(B),
                        static_cast<TControl*>(Other), static_cast<TControl*>(Plain)})
      delete x;
  }
}

// Read into a fresh form for each step; the edit has TabOrder 0, so two Tabs reach Cancel by way
// of OK, and the '&' in '&Cancel' gives it Alt+C; no Transparent line is given, yet the test
// expects it to be set.
const char* kDialog =
    "object Dialog: TForm\n"
    "  Left = 100\n"
    "  Top = 100\n"
    "  Width = 240\n"
    "  Height = 120\n"
    "  Caption = 'Question'\n"
    "  object Name: TEdit\n"
    "    Left = 10\n"
    "    Top = 10\n"
    "    Width = 200\n"
    "    Height = 21\n"
    "    TabOrder = 0\n"
    "  end\n"
    "  object OK: TWsButton\n"
    "    Left = 20\n"
    "    Top = 50\n"
    "    Caption = 'OK'\n"
    "    Color = 15791348\n"
    "    Default = True\n"
    "    HighlightColor = 16026986\n"
    "    HotTrack = True\n"
    "    HotTrackColor = 3983359\n"
    "    ModalResult = 1\n"
    "    TabOrder = 1\n"
    "  end\n"
    "  object Cancel: TWsButton\n"
    "    Left = 110\n"
    "    Top = 50\n"
    "    Caption = '&Cancel'\n"
    "    Cancel = True\n"
    "    Color = 15791348\n"
    "    HighlightColor = 16026986\n"
    "    HotTrack = True\n"
    "    HotTrackColor = 3983359\n"
    "    ModalResult = 2\n"
    "    TabOrder = 2\n"
    "  end\n"
    "end\n";

// For each step a new dialog is read, the script is queued to run once the modal form is up, and
// ShowModal's result must equal the step's expected value.
TEST_F(ButtonTest, DialogKeysEndAModalFormRead) {
  struct Step {
    const char* What;
    std::function<void(TCustomForm*)> Script;
    TModalResult Expected;
  };
  // The dynamic_cast yields nullptr if no component has that name or if it is not a TWsButton.
  auto Button = [](TCustomForm* Form, const char* Name) {
    return dynamic_cast<TWsButton*>(Form->FindComponent(Name));
  };
  const Step Steps[] = {
      {"Enter: the default button", [](TCustomForm*) { TUITest::PressKey(VK_RETURN); }, mrOk},
      {"Escape: the cancel button", [](TCustomForm*) { TUITest::PressKey(VK_ESCAPE); }, mrCancel},
      {"a click on Cancel", [&](TCustomForm* F) { TUITest::Click(Button(F, "Cancel")); }, mrCancel},
      {"the accelerator", [](TCustomForm*) { TUITest::PressKey('C', TShiftState{ssAlt}); },
       mrCancel},
      {"tabbing moves the default look",
       [&](TCustomForm* F) {
         // Moving the focus to Cancel moves the default look from OK to Cancel, so the Enter that
         // follows ends with mrCancel.
         TUITest::PressKey(VK_TAB);
         TUITest::PressKey(VK_TAB);
         EXPECT_TRUE(Button(F, "Cancel")->Focused());
         EXPECT_TRUE(Button(F, "Cancel")->GetActive());
         EXPECT_FALSE(Button(F, "OK")->GetActive());
         TUITest::PressKey(VK_RETURN);
       },
       mrCancel},
      {"Space pressed on Cancel and let go elsewhere clicks nothing",
       [&](TCustomForm* F) {
         TWsButton* Ok = Button(F, "OK");
         TWsButton* Cancel = Button(F, "Cancel");
         int Clicks = 0;
         // Both buttons count into the same counter; the handlers are cleared again before the
         // final Space.
         Ok->OnClick = Cancel->OnClick = [&Clicks](TObject*) { ++Clicks; };
         Cancel->SetFocus();
         TUITest::KeyDown(VK_SPACE);
         EXPECT_TRUE(Cancel->GetPressed());
         TUITest::PressKey(VK_TAB, TShiftState{ssShift});  // to OK, Space held
         EXPECT_TRUE(Ok->Focused());
         TUITest::KeyUp(VK_SPACE);
         TUITest::PressKey(VK_TAB);  // back to Cancel
         EXPECT_TRUE(Cancel->Focused());
         // Coming back to Cancel after the key-up happened elsewhere leaves it unpressed.
         EXPECT_FALSE(Cancel->GetPressed());
         // A key-up with no key-down before it must not click; SendMessage returns after handling,
         // and running until idle handles whatever it posted.
         SendMessage(Cancel->GetHandle(), WM_KEYUP, VK_SPACE, 0);  // a lone key-up
         TUITest::RunUntilIdle();
         EXPECT_EQ(Clicks, 0);
         // No modal result is set yet, so the dialog is still showing for the whole press that
         // follows.
         EXPECT_EQ(F->GetModalResult(), mrNone);
         Ok->OnClick = Cancel->OnClick = nullptr;
         TUITest::PressKey(VK_SPACE);  // a whole press clicks
       },
       mrCancel},
  };
  for (const Step& s : Steps) {
    auto* Dialog = new TForm(Application);
    TMemoryStream Stream;
    // Writes only the characters and not the terminator; rewinding to 0 is needed because the
    // reader starts at the current position.
    Stream.WriteBuffer(kDialog, int32_t(std::strlen(kDialog)));
    Stream.SetPosition(0);
    ReadComponentFromStream(&Stream, Dialog);
    auto* Ok = Button(Dialog, "OK");
    ASSERT_NE(Ok, nullptr);
    EXPECT_TRUE(Ok->GetHotTrack());
    // Transparent is not in the description, so it follows from HotTrack = True, as the cut-corner
    // test also checks.
    EXPECT_TRUE(Ok->GetTransparent());
    TUITest::AnswerNextModalForm(s.Script);
    EXPECT_EQ(Dialog->ShowModal(), s.Expected) << s.What;
    delete Dialog;
  }
}

TEST_F(ButtonTest, HotTrackColoursComeFromTheHslScale) {
  auto* Button = AddButton("Hot", 20, 20);
  Button->SetHotTrack(true);
  Show();
  struct Case {
    TColor HotTrackColor;
    TWsHotTrackColorType Type;
    TColor Ring;
  };
  // Colours whose hue is exactly 200 and 100 on the 0..240 scale.
  const TColor Hue200 = TColor(RGB(155, 0, 155)), Hue100 = TColor(RGB(0, 160, 80));
  ASSERT_EQ(HueOfColor(Hue200), 200);
  ASSERT_EQ(HueOfColor(Hue100), 100);
  // The complement adds 120 to the hue and wraps at 240: 200 + 120 = 320 - 240 = 80, and 100 + 120
  // = 220, with 220 and 180 as the other two components; htctActual lightens the colour itself by
  // 30.
  const Case Cases[] = {
      {Hue200, htctComplement, Hsl240ToRgb(80, 220, 180)},
      {Hue100, htctComplement, Hsl240ToRgb(220, 220, 180)},
      {Hue100, htctActual, LightenColorBy(Hue100, 30)},
  };
  for (const Case& c : Cases) {
    Button->SetHotTrackColor(c.HotTrackColor);
    Button->SetHotTrackColorType(c.Type);
    // (30, 12) lies inside the button, which makes it hot; the move to (600, 600) after each case
    // lies outside the 320x200 form, so the next case starts unhovered.
    TUITest::MouseMove(Button, 30, 12);
    ASSERT_TRUE(Button->GetMouseOver());
    EXPECT_EQ(PixelOf(Button, 2, 10), Rgb32(c.Ring));  // the hot ring's upper-left side
    TUITest::MouseMove(nullptr, 600, 600);
  }
  // Without the mouse, the focused button shows the highlight ring.
  Button->SetFocus();
  TUITest::RunUntilIdle();
  // The focus ring takes the hue of HighlightColor, with 220 and 220 as the other two components.
  EXPECT_EQ(PixelOf(Button, 2, 10),
            Rgb32(Hsl240ToRgb(HueOfColor(Button->GetHighlightColor()), 220, 220)));
  // Disabled on clBtnFace: the outline in a lightened shadow, no outer ring.
  Button->SetEnabled(false);
  TUITest::RunUntilIdle();
  // Column 1 holds the outline; column 0, which would hold the outer ring, must not show the
  // darkened face that an enabled button's outline uses.
  EXPECT_EQ(PixelOf(Button, 1, 10), Rgb32(LightenColorBy(clBtnShadow, 30)));
  EXPECT_NE(PixelOf(Button, 0, 10), Rgb32(DarkenColorBy(clBtnFace, 20)));
}

TEST_F(ButtonTest, HotTrackingButtonsAreTransparentAtTheirCutCorners) {
  auto* Button = AddButton("See", 20, 22);  // the corner lies on a yellow row
  Button->SetHotTrack(true);
  EXPECT_TRUE(Button->GetTransparent());
  Show();
  // The corner pixel must equal the form's own pixel at the same spot, (20, 22) in form client
  // coordinates, which lies on a yellow pair.
  EXPECT_EQ(PixelOf(Button, 0, 0), PixelOf(FForm, 20, 22));
  EXPECT_EQ(PixelOf(Button, 0, 0), 0xFFFF00u);
  // One pixel in along the diagonal is already the outline, the face darkened by 20.
  EXPECT_EQ(PixelOf(Button, 1, 1), Rgb32(DarkenColorBy(clBtnFace, 20)));
  // Transparency follows HotTrack in both directions.
  Button->SetHotTrack(false);
  EXPECT_FALSE(Button->GetTransparent());
}

// ---- The glyph button

TEST_F(ButtonTest, StockGlyphsAreTwoPicturesEach) {
  // Each stock kind from bkOK to bkAll must give a 32x16 strip of two 16x16 pictures; the key
  // colour is read from the first picture's bottom-left pixel and must match the second's, and
  // each picture must have at least one pixel that is not the key.
  for (int Kind = bkOK; Kind <= bkAll; ++Kind) {
    TBitmap* Glyph = KindGlyph(TBitBtnKind(Kind));
    ASSERT_NE(Glyph, nullptr);
    ASSERT_EQ(Glyph->GetHeight(), 16) << Kind;
    ASSERT_EQ(Glyph->GetWidth(), 32) << Kind;
    // A second call returns the same pointer.
    EXPECT_EQ(KindGlyph(TBitBtnKind(Kind)), Glyph);  // cached
    const TColor Key = Glyph->GetCanvas()->GetPixel(0, 15);
    EXPECT_EQ(Glyph->GetCanvas()->GetPixel(16, 15), Key);
    for (int Image = 0; Image < 2; ++Image) {
      int Drawn = 0;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
          Drawn += Glyph->GetCanvas()->GetPixel(Image * 16 + x, y) != Key;
      EXPECT_GT(Drawn, 0) << Kind << " image " << Image;
    }
  }
  EXPECT_EQ(KindGlyph(bkCustom), nullptr);
  // Indexed by the kind's value, so the order must follow the enum with bkCustom at 0.
  const char* Captions[] = {"",       "OK",    "Cancel", "&Help",   "&Yes", "&No",
                            "&Close", "Abort", "&Retry", "&Ignore", "&All"};
  for (int Kind = bkCustom; Kind <= bkAll; ++Kind)
    EXPECT_EQ(KindCaption(TBitBtnKind(Kind)), Captions[Kind]);
}

// Setting bkOK at run time fills in the stock caption, Default, mrOk and two glyph pictures.
TEST_F(ButtonTest, KindsSetTheirValuesAndFallBackToCustom) {
  auto* Btn = AddButton<TWsBitBtn>("Mine", 10, 10);
  Btn->SetKind(bkOK);
  EXPECT_EQ(Btn->GetCaption(), "OK");  // at run time the stock caption
  EXPECT_TRUE(Btn->GetDefault());
  EXPECT_EQ(Btn->GetModalResult(), mrOk);
  EXPECT_EQ(Btn->GetNumGlyphs(), 2);
  EXPECT_EQ(Btn->GetKind(), bkOK);
  struct Case {
    const char* What;
    std::function<void(TWsBitBtn*)> Change;
  };
  TBitmap Own;
  ztest::MakeBitmap24(Own, 16, 16, clRed);
  const Case Cases[] = {
      {"ModalResult", [](TWsBitBtn* b) { b->SetModalResult(mrNo); }},
      {"Default", [](TWsBitBtn* b) { b->SetDefault(false); }},
      {"Cancel", [](TWsBitBtn* b) { b->SetCancel(true); }},
      {"the glyph", [&Own](TWsBitBtn* b) { b->SetGlyph(&Own); }},
  };
  for (const Case& c : Cases) {
    // Going through bkCustom first makes bkYes apply afresh in every case; then changing any one
    // value that the kind gave must turn the kind back to bkCustom.
    Btn->SetKind(bkCustom);
    Btn->SetKind(bkYes);
    ASSERT_EQ(Btn->GetKind(), bkYes);
    c.Change(Btn);
    EXPECT_EQ(Btn->GetKind(), bkCustom) << c.What;
  }
  // Read from a description, a caption of the form stays.
  std::unique_ptr<TForm> Host(new TForm(nullptr));
  const std::string Text =
      "object Host: TForm\n"
      "  object Mine: TWsBitBtn\n"
      "    Caption = 'Fine'\n"
      "    Kind = bkOK\n"
      "  end\n"
      "  object Stock: TWsBitBtn\n"
      "    Kind = bkCancel\n"
      "  end\n"
      "end\n";
  TMemoryStream Stream;
  Stream.WriteBuffer(Text.data(), int32_t(Text.size()));
  Stream.SetPosition(0);
  ReadComponentFromStream(&Stream, Host.get());
  auto* Mine = dynamic_cast<TWsBitBtn*>(Host->FindComponent("Mine"));
  auto* Stock = dynamic_cast<TWsBitBtn*>(Host->FindComponent("Stock"));
  ASSERT_TRUE(Mine && Stock);
  // A caption written in the description is kept even though Kind comes after it; Stock has no
  // Caption line, so it gets the stock caption, the Cancel flag and a glyph.
  EXPECT_EQ(Mine->GetCaption(), "Fine");
  EXPECT_EQ(Mine->GetKind(), bkOK);
  EXPECT_EQ(Stock->GetCaption(), "Cancel");
  EXPECT_TRUE(Stock->GetCancel());
  EXPECT_FALSE(Stock->GetGlyph()->GetEmpty());
}

TEST_F(ButtonTest, GlyphShapesAndMargins) {
  auto* Btn = AddButton<TWsBitBtn>("G", 10, 10);
  struct Case {
    Integer W, H;
    Integer NumGlyphs;
  };
  // Starting from 3, a 40x16 glyph, which does not divide into 16-wide pictures, keeps 3; 64 gives
  // 4, 32 gives 2, and 80, which would be 5, gives 1.
  Btn->SetNumGlyphs(3);
  for (const Case& c : {Case{40, 16, 3}, Case{64, 16, 4}, Case{80, 16, 1}, Case{32, 16, 2}}) {
    TBitmap Glyph;
    ztest::MakeBitmap24(Glyph, c.W, c.H, clRed);
    Btn->SetGlyph(&Glyph);
    EXPECT_EQ(Btn->GetNumGlyphs(), c.NumGlyphs) << c.W << "x" << c.H;  // 40 x 16: unchanged
  }
  // A margin below -1 turns into 2, while -1 is kept as it is.
  Btn->SetMargin(-5);
  EXPECT_EQ(Btn->GetMargin(), 2);
  Btn->SetMargin(-1);
  EXPECT_EQ(Btn->GetMargin(), -1);
}

TEST_F(ButtonTest, TextAndGlyphRectanglesPerLayout) {
  auto* Btn = AddButton<TWsBitBtn>("Go", 10, 10);
  Btn->SetBounds(10, 10, 100, 40);
  TBitmap Glyph;
  ztest::MakeBitmap24(Glyph, 16, 16, clRed);
  Btn->SetGlyph(&Glyph);
  const Integer h = FontTextHeight(Btn->GetFont()) - 2;  // one line of the caption
  // For margin -1 in the vertical layouts, the block of glyph, gap and text is centred: Free is
  // half of what is left of 40 after one text line, the 16-pixel glyph and 4 pixels; if h were 14,
  // Free = (40 - 14 - 16 - 4) / 2 = 3.
  const Integer Free = (40 - h - 16 - 4) / 2;
  struct Case {
    TButtonLayout Layout;
    Integer Margin;
    std::string Text, Glyph;
  };
  // With margin 2, the glyph sits 5 + 2 = 7 in from its side, the 16-pixel glyph ends at 23 and
  // the text begins after a 4-pixel gap at 27; the other sides keep a 5-pixel inset, and the glyph
  // is centred across: (40 - 16) / 2 = 12.
  const Case Cases[] = {
      {blGlyphLeft, 2, "27,5,95,35", "7,12,23,28"},
      {blGlyphRight, 2, "5,5,73,35", "77,12,93,28"},
      {blGlyphTop, 2, "5,27,95,35", "42,7,58,23"},
      {blGlyphBottom, 2, "5,5,95,13", "42,17,58,33"},
      {blGlyphLeft, -1, "24,5,95,35", "5,12,21,28"},
      {blGlyphRight, -1, "5,5,76,35", "79,12,95,28"},
      {blGlyphTop, -1, Str(Rect(5, 21 + Free, 95, 21 + Free + h)),
       Str(Rect(42, Free, 58, Free + 16))},
      {blGlyphBottom, -1, Str(Rect(5, 5 + Free, 95, 5 + Free + h)),
       Str(Rect(42, 5 + h + Free, 58, 5 + h + Free + 16))},
  };
  for (const Case& c : Cases) {
    Btn->SetLayout(c.Layout);
    Btn->SetMargin(c.Margin);
    EXPECT_EQ(Str(Btn->TextRect()), c.Text) << int(c.Layout) << " " << c.Margin;
    EXPECT_EQ(Str(Btn->GlyphRect()), c.Glyph) << int(c.Layout) << " " << c.Margin;
  }
}

TEST_F(ButtonTest, GlyphPicturesAndTransparency) {
  auto* Btn = AddButton<TWsBitBtn>("", 10, 10);
  Btn->SetBounds(10, 10, 40, 30);
  Btn->SetMargin(4);
  Btn->SetColor(clTeal);
  // Two 4x4 pictures: red and blue diagonals on white; white is the key.
  TBitmap Strip;
  ztest::MakeBitmap24(Strip, 8, 4, clWhite);
  for (int i = 0; i < 4; ++i) {
    ztest::SetPixel24(Strip, i, i, clRed);
    ztest::SetPixel24(Strip, 4 + i, i, clBlue);
  }
  // Keeps the strip's bottom-left pixel white; the stock glyphs' key is read from that pixel in
  // the test above.
  ztest::SetPixel24(Strip, 0, 3, clWhite);
  Btn->SetGlyph(&Strip);
  ASSERT_EQ(Btn->GetNumGlyphs(), 2);
  Show();
  struct Case {
    bool Enabled;
    Integer NumGlyphs;
    uint32_t Diagonal;
  };
  // Enabled with two pictures shows the first (red diagonal); disabled with two shows the second
  // (blue); disabled with only one still shows the red picture.
  for (const Case& c :
       {Case{true, 2, 0xFF0000}, Case{false, 2, 0x0000FF}, Case{false, 1, 0xFF0000}}) {
    Btn->SetEnabled(c.Enabled);
    Btn->SetNumGlyphs(c.NumGlyphs);
    TUITest::RunUntilIdle();
    // GlyphRect is in client coordinates, which is what PixelOf takes.
    const TRect G = Btn->GlyphRect();
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        const uint32_t Pixel = PixelOf(Btn, G.Left + x, G.Top + y);
        if (x == y) {
          EXPECT_EQ(Pixel, c.Diagonal) << c.Enabled << c.NumGlyphs;
        } else if (c.NumGlyphs == 2) {
          // With two pictures, the white key must be transparent, so the teal face shows through.
          EXPECT_NE(Pixel, 0xFFFFFFu) << "white shows the face";
        }
      }
  }
}

// The action supplies the image index and the caption; once the button has its own index, later
// changes to the action's index leave it alone.
TEST_F(ButtonTest, AnActionGivesItsImageIndex) {
  auto* Btn = AddButton<TWsBitBtn>("", 10, 10);
  auto* Action = new TAction(FForm);
  Action->SetImageIndex(3);
  Action->SetCaption("Act");
  Btn->SetAction(Action);
  EXPECT_EQ(Btn->GetImageIndex(), 3);
  EXPECT_EQ(Btn->GetCaption(), "Act");
  Btn->SetImageIndex(5);
  Action->SetImageIndex(4);  // a button's own index stays
  EXPECT_EQ(Btn->GetImageIndex(), 5);
}

// ---- Golden pictures

// Rows: a HotTrack dialog button normal, hot, pressed, focused with the
// default look, disabled; a classic button up, down, grouped down with the
// pattern; glyph buttons of a stock kind in each layout, enabled and
// disabled.
TEST_F(ButtonTest, ButtonSheet) {
  // Four columns by two rows of 104x48 cells; any spot that gets no cut keeps the 0x3060A0 fill.
  ztest::TPicturePixels Sheet;
  Sheet.Width = 4 * 104;
  Sheet.Height = 2 * 48;
  Sheet.Pixels.assign(size_t(Sheet.Width * Sheet.Height), 0x3060A0);
  // Other takes the focus at the end of each state, so Hot starts every state unfocused.
  auto* Other = AddButton("Other", 230, 150);
  auto* Hot = AddButton("&Hot", 21, 21);
  Hot->SetColor(kDialogFace);
  Hot->SetHighlightColor(kDialogHighlight);
  Hot->SetHotTrackColor(kDialogHot);
  Hot->SetHotTrack(true);
  Show();
  Other->SetFocus();
  // The five states run in order, each cut into the next cell: column Cell % 4, row Cell / 4.
  const std::function<void()> HotStates[] = {
      [] {},
      [Hot] { TUITest::MouseMove(Hot, 20, 10); },
      [Hot] { TUITest::MouseDown(Hot, 20, 10); },
      [Hot] {
        Hot->SetDefault(true);
        Hot->SetFocus();
      },
      [Hot] { Hot->SetEnabled(false); },
  };
  int Cell = 0;
  for (const auto& State : HotStates) {
    State();
    TUITest::RunUntilIdle();
    CopyInto(Sheet, Hot, (Cell % 4) * 104, (Cell / 4) * 48);
    // The release and the move to a point off the form undo the press and the hover; the Default
    // and Enabled changes stay, and Hot is deleted right after the loop.
    TUITest::MouseUp(nullptr, 600, 600);
    TUITest::MouseMove(nullptr, 600, 600);
    Other->SetFocus();
    ++Cell;
  }
  // Cell is 5 here, so the up, down and grouped-down looks fill cells 5, 6 and 7, completing the
  // eight.
  delete Hot;
  auto* Classic = AddButton("Classic", 21, 21);
  auto* Grouped = AddButton("Group", 121, 21);
  Grouped->SetGroupIndex(1);
  TUITest::RunUntilIdle();
  CopyInto(Sheet, Classic, (Cell % 4) * 104, (Cell / 4) * 48);
  ++Cell;
  // The press is held through the cut; the release at (600, 600), off the button, lets go without
  // a click.
  TUITest::MouseDown(Classic, 10, 10);
  TUITest::RunUntilIdle();
  CopyInto(Sheet, Classic, (Cell % 4) * 104, (Cell / 4) * 48);
  TUITest::MouseUp(nullptr, 600, 600);
  ++Cell;
  // A grouped button stays down, unlike an ungrouped one, and moving the focus away keeps the
  // focus look out of the picture.
  Grouped->SetDown(true);
  Other->SetFocus();
  TUITest::RunUntilIdle();
  CopyInto(Sheet, Grouped, (Cell % 4) * 104, (Cell / 4) * 48);
  EXPECT_TRUE(ztest::MatchesGolden(Sheet, "golden/push_buttons.png"));

  ztest::TPicturePixels Glyphs;
  Glyphs.Width = 4 * 104;
  Glyphs.Height = 2 * 48;
  Glyphs.Pixels.assign(size_t(Glyphs.Width * Glyphs.Height), 0x3060A0);
  // A 96x40 button gives a 100x44 cut inside its 104x48 cell; the layout value is used as the
  // column, so blGlyphLeft must be 0, and the row says whether the button is disabled.
  auto* Bit = AddButton<TWsBitBtn>("", 21, 71);
  Bit->SetKind(bkRetry);
  Bit->SetBounds(21, 71, 96, 40);
  for (int Disabled = 0; Disabled < 2; ++Disabled)
    for (int Layout = blGlyphLeft; Layout <= blGlyphBottom; ++Layout) {
      Bit->SetLayout(TButtonLayout(Layout));
      Bit->SetEnabled(Disabled == 0);
      TUITest::RunUntilIdle();
      CopyInto(Glyphs, Bit, Layout * 104, Disabled * 48);
    }
  EXPECT_TRUE(ztest::MatchesGolden(Glyphs, "golden/glyph_buttons.png"));
}

}  // namespace
}  // namespace widgetstest
