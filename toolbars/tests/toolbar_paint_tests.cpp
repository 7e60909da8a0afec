// The toolbar window's non-client area and painting: the insets of each
// border and docking style, the hit-test map of docked and floating bars,
// group separators, painting held back while hidden or locked, and
// pictures of the looks.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/user/metrics.h"
#include "platform/user/nonclient.h"
#include "platform/user/paint.h"
#include "platform/user/settings.h"
#include "platform/user/user.h"
#include "testing/golden.h"
#include "testing/picture_support.h"
#include "testing/ui/ui_test_kit.h"
#include "toolbars/bar.h"
#include "toolbars/bar_button.h"
#include "toolbars/bar_control.h"
#include "toolbars/bar_links.h"
#include "toolbars/bar_manager.h"
#include "toolbars/dock_control.h"
#include "toolbars/tests/toolbar_layout_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

// Adds helpers that measure the frame and hit-test results of real toolbar windows, and a builder
// for a floating bar.
class ToolbarPaintTest : public TToolbarLayoutFixture {
 protected:
  // Client insets of Window: left, top, right, bottom.
  static TRect Insets(TcbBarControl* Window) {
    // Both rectangles are in screen coordinates. The client origin minus the window corner gives
    // the left and top insets, and the window's far edges minus the client's give the right and
    // bottom ones.
    TRect W;
    GetWindowRect(Window->GetHandle(), &W);
    POINT O{0, 0};
    ClientToScreen(Window->GetHandle(), &O);
    const TRect C = Window->GetClientRect();
    return TRect{O.X - W.Left, O.Y - W.Top, W.Right - (O.X + C.Width()), W.Bottom - (O.Y + C.Height())};
  }
  // The hit-test result and the window's HitCode at a point of the window.
  static std::pair<LRESULT, Integer> HitAt(TcbBarControl* Window, TPoint P) {
    TRect W;
    GetWindowRect(Window->GetHandle(), &W);
    // P is relative to the window's top-left corner, and WM_NCHITTEST takes screen coordinates, so
    // the window's corner is added.
    const LRESULT Result =
        SendMessage(Window->GetHandle(), WM_NCHITTEST, 0, MAKELPARAM(W.Left + P.X, W.Top + P.Y));
    // The system-facing result and the recorded HitCode can differ; for example, a docked bar's
    // handle answers HTCLIENT while recording HTCAPTION.
    return {Result, Window->GetHitCode()};
  }
  TcbBar* FloatingBar(const std::vector<TBox>& Items) {
    // Float position and client width are set before switching to dsNone, so the window appears
    // there with a 200-pixel client. RunUntilIdle lets it be created before the caller reads
    // GetControl.
    TcbBar* Bar = FManager->GetBars()->Add();
    Bar->SetCaption("Float");
    AddBoxes(Bar->GetItemLinks(), Items);
    Bar->SetFloatLeft(300);
    Bar->SetFloatTop(200);
    Bar->SetFloatClientWidth(200);
    Bar->SetDockingStyle(dsNone);
    Bar->SetVisible(true);
    TUITest::RunUntilIdle();
    return Bar;
  }
};

// --- Non-client sizes ------------------------------------------------------------------------------

TEST_F(ToolbarPaintTest, NonClientInsetsFollowTheBorderAndTheSide) {
  const Integer Grip = GetSystemMetrics(SM_CXHSCROLL);
  const Integer Frame = GetSystemMetrics(SM_CXSIZEFRAME), FrameY = GetSystemMetrics(SM_CYSIZEFRAME);
  const Integer Caption = GetSystemMetrics(SM_CYSMCAPTION);
  // On an enhanced top bar, the left 8 is the 2-pixel border plus the 6-pixel handle; standard
  // uses a 9-pixel handle, and a column puts the handle on top. A borderless bottom bar keeps a
  // 2-pixel strip on top and the grip's column at the right. The enhanced floating frame is the
  // sizing frame plus 4 at the sides, plus the caption and 2 on top, plus 1 below.
  const struct {
    TcbBarManagerStyle Look;
    TcbBarBorderStyle Border;
    TcbBarDockingStyle Style;
    TRect Insets;
  } Cases[] = {
      {bmsEnhanced, bbsSingle, dsTop, {2 + 6, 2, 2, 2}},
      {bmsStandard, bbsSingle, dsBottom, {2 + 9, 2, 2, 2}},
      {bmsFlat, bbsSingle, dsLeft, {2, 2 + 6, 2, 2}},
      {bmsEnhanced, bbsNone, dsTop, {0, 0, 0, 0}},
      {bmsEnhanced, bbsNone, dsLeft, {0, 0, 0, 0}},
      {bmsEnhanced, bbsNone, dsRight, {0, 0, 0, 0}},
      {bmsEnhanced, bbsNone, dsBottom, {0, 2, Grip, 0}},
      {bmsEnhanced, bbsSingle, dsNone, {Frame + 4, FrameY + Caption + 2, Frame + 4, FrameY + 1}},
      // Flat: its own three-pixel frame and the two-pixel shadow.
      {bmsFlat, bbsSingle, dsNone, {3, 3 + Caption, 3 + 2, 3 + 2}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(int(Case.Look) * 100 + int(Case.Border) * 10 + int(Case.Style));
    // The look is set before the bar is created. Each case uses a fresh bar, deleted at the end,
    // so no state carries over.
    FManager->SetStyle(Case.Look);
    TcbBar* Bar = FManager->GetBars()->Add();
    AddBoxes(Bar->GetItemLinks(), {{22, 22}, {22, 22}});
    Bar->SetBorderStyle(Case.Border);
    Bar->SetDockingStyle(Case.Style);
    Bar->SetVisible(true);
    TUITest::RunUntilIdle();
    TcbBarControl* Window = Bar->GetControl();
    ASSERT_NE(Window, nullptr);
    EXPECT_EQ(Insets(Window), Case.Insets);
    // The border sizes the layout adds are the insets (a flat shadow's
    // included).
    EXPECT_EQ(Case.Insets.Left + Case.Insets.Right, Bar->BorderSizeX(Case.Style));
    EXPECT_EQ(Case.Insets.Top + Case.Insets.Bottom, Bar->BorderSizeY(Case.Style));
    delete Bar;
  }
}

// --- Hit tests -----------------------------------------------------------------------------------------

TEST_F(ToolbarPaintTest, HitTestMapOfDockedAndFloatingBars) {
  struct TCase {
    const char* Name;
    TPoint At;  // in the window
    LRESULT Result;
    Integer HitCode;
  };
  FManager->SetStyle(bmsEnhanced);
  // Docked at the top: 8 pixels of border and handle at the left, 2
  // elsewhere; three boxes then the mark's 11 pixels.
  TcbBar* Docked = DockBar(dsTop, {{22, 22}, {22, 22}, {22, 22}}, 0);
  // The mark is turned on after docking, and the idle run redoes the layout with room for it.
  Docked->SetShowMark(true);
  TUITest::RunUntilIdle();
  TcbBarControl* Window = Docked->GetControl();
  // W is read after that layout, so the mark point counts back from the final right edge.
  const Integer W = Window->GetWidth();
  // The item point 13,7 lies 5 pixels into the first box, and x 3 is inside the handle. y 25 is in
  // the bottom border of a 2 + 22 + 2 = 26-high window, and W - 7 is within the mark, left of the
  // 2-pixel right border. The handle and border answer HTCLIENT while recording HTCAPTION; the
  // mark records 0.
  const std::vector<TCase> DockedMap = {
      {"item", {8 + 5, 2 + 5}, HTCLIENT, HTCLIENT},
      {"handle", {3, 10}, HTCLIENT, HTCAPTION},
      {"border", {20, 25}, HTCLIENT, HTCAPTION},
      {"mark", {W - 2 - 5, 10}, HTCLIENT, 0},
  };
  for (const TCase& Case : DockedMap) {
    const auto Hit = HitAt(Window, Case.At);
    EXPECT_EQ(Hit.first, Case.Result) << Case.Name;
    EXPECT_EQ(Hit.second, Case.HitCode) << Case.Name;
  }
  delete Docked;

  // A borderless bottom bar's grip sizes the form.
  TcbBar* Bottom = DockBar(dsBottom, {{22, 22}}, 0);
  Bottom->SetBorderStyle(bbsNone);
  TUITest::RunUntilIdle();
  Window = Bottom->GetControl();
  ASSERT_TRUE(Window->GetSizeGripShown());
  // This point is three pixels in from the window's bottom-right corner, inside the grip.
  const auto Grip = HitAt(Window, {Window->GetWidth() - 3, Window->GetHeight() - 3});
  EXPECT_EQ(Grip.first, HTBOTTOMRIGHT);
  EXPECT_EQ(Grip.second, HTBOTTOMRIGHT);
  delete Bottom;

  // Both floating looks are checked, each with a new bar deleted before the next.
  for (const TcbBarManagerStyle Look : {bmsEnhanced, bmsFlat}) {
    SCOPED_TRACE(int(Look));
    FManager->SetStyle(Look);
    TcbBar* Bar = FloatingBar({{22, 22}, {22, 22}});
    Window = Bar->GetControl();
    ASSERT_NE(Window, nullptr);
    // GetMarkRect is client-relative, so the map adds the insets to it, while the close and
    // caption rectangles are used as window-relative.
    const TRect Close = Window->GetCloseButtonRect();
    const TRect Caption = Window->GetCaptionRect();
    const TRect Insets = ToolbarPaintTest::Insets(Window);
    const TRect Mark = Window->GetMarkRect();
    const Integer WW = Window->GetWidth(), WH = Window->GetHeight();
    const bool Flat = Look == bmsFlat;
    // Corners hit the plain top or bottom edge, not a diagonal. The flat top-right point sits 4
    // pixels in, clear of its 2-pixel shadow. In the flat look, close answers HTCLIENT and records
    // HTCLOSE; the enhanced look does the reverse. The caption point is 8 pixels left of the
    // caption's centre.
    const std::vector<TCase> Map = {
        {"top left corner", {1, 1}, HTTOP, HTTOP},
        {"top right corner", {WW - (Flat ? 4 : 2), 1}, HTTOP, HTTOP},
        {"bottom left corner", {2, WH - 2}, HTBOTTOM, HTBOTTOM},
        {"close", {(Close.Left + Close.Right) / 2, (Close.Top + Close.Bottom) / 2}, Flat ? HTCLIENT : HTCLOSE,
         Flat ? HTCLOSE : HTCLIENT},
        {"caption", {(Caption.Left + Caption.Right) / 2 - 8, (Caption.Top + Caption.Bottom) / 2}, HTCLIENT,
         HTCAPTION},
        {"mark", {Insets.Left + (Mark.Left + Mark.Right) / 2, Insets.Top + (Mark.Top + Mark.Bottom) / 2}, HTCLIENT,
         HTCLIENT},
        {"item", {Insets.Left + 5, Insets.Top + 5}, HTCLIENT, 0},
    };
    for (const TCase& Case : Map) {
      const auto Hit = HitAt(Window, Case.At);
      EXPECT_EQ(Hit.first, Case.Result) << Case.Name;
      EXPECT_EQ(Hit.second, Case.HitCode) << Case.Name;
    }
    delete Bar;
  }
}

// --- Separators and painting ----------------------------------------------------------------------------

TEST_F(ToolbarPaintTest, SeparatorBandsAreRecordedWherePainted) {
  FManager->SetStyle(bmsEnhanced);
  // In "row", box 1's band is the 6 pixels 22..28 before it, and box 3's is at 22 + 6 + 22 + 22 =
  // 72. In "wrapped rows", 30 + 6 + 30 + 30 = 96 leaves no room in 110 for box 3 and its gap, so
  // box 3 starts line two, with its band across rows 22..28. In "wrapped columns", the first
  // column lies at 28..50 and the new column's band is the gap 22..28.
  const struct {
    const char* Name;
    TcbBarDockingStyle Style;
    bool MultiLine;
    Integer Length;  // the form's client width (rows) or height (columns)
    TBox Box;
    // Bands, with -1 standing for the client width or height.
    std::vector<TRect> Bands;
  } Cases[] = {
      // Groups start at items 1 and 3 of four 22x22 boxes.
      {"row", dsTop, false, 400, {22, 22}, {{}, {22, 0, 28, 22}, {}, {72, 0, 78, 22}}},
      // Wrapped: the second group starts a line, its band runs across.
      {"wrapped rows", dsTop, true, 110, {30, 22}, {{}, {30, 0, 36, 22}, {}, {0, 22, -1, 28}}},
      {"column", dsLeft, false, 400, {22, 22}, {{}, {0, 22, 22, 28}, {}, {0, 72, 22, 78}}},
      // Wrapped columns run right to left: a new column's band is at its
      // line's right edge, the whole height.
      {"wrapped columns", dsLeft, true, 110, {22, 30}, {{}, {28, 30, 50, 36}, {}, {22, 0, 28, -1}}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Columns are laid out along the form's client height and rows along its width.
    if (Case.Style == dsLeft)
      FForm->SetClientHeight(Case.Length);
    else
      FForm->SetClientWidth(Case.Length);
    const TBox Plain = Case.Box;
    TBox Group = Case.Box;
    Group.BeginGroup = true;
    // Groups start at boxes 1 and 3, so boxes 0 and 2 expect an empty band.
    TcbBar* Bar = DockBar(Case.Style, {Plain, Group, Plain, Group}, 0);
    // MultiLine is switched after docking; the invalidate and idle run then repaint with the new
    // layout, and painting records each band.
    Bar->SetMultiLine(Case.MultiLine);
    TcbBarControl* Window = Bar->GetControl();
    Window->Invalidate();
    TUITest::RunUntilIdle();
    TcbBarItemLinks* Links = Window->GetItemLinks();
    for (Integer i = 0; i < 4; ++i) {
      TRect Want = Case.Bands[size_t(i)];
      // The -1 placeholders are replaced by the window's actual client size.
      if (Want.Right == -1) Want.Right = Window->GetClientWidth();
      if (Want.Bottom == -1) Want.Bottom = Window->GetClientHeight();
      EXPECT_EQ(Links->ShownItems(i)->GetControl()->GetSeparatorRect(), Want) << i;
    }
    delete Bar;
  }
}

TEST_F(ToolbarPaintTest, NothingIsPaintedWhileTheFormIsHiddenOrTheWindowLocked) {
  TcbBar* Bar = DockBar(dsTop, {{22, 22}, {22, 22, true}}, 0);
  TcbBarControl* Window = Bar->GetControl();
  TcbBarItemControl* Second = Window->GetItemLinks()->ShownItems(1)->GetControl();
  const TRect Unpainted{1, 1, 2, 2};
  const TRect Band{22, 0, 28, 22};
  // Painted resets box 1's band to a sentinel, repaints, and reports whether painting wrote the
  // real 22..28 band back.
  auto Painted = [&] {
    Second->SetSeparatorRect(Unpainted);
    Window->Invalidate();
    TUITest::RunUntilIdle();
    return Second->GetSeparatorRect() == Band;
  };
  EXPECT_TRUE(Painted());
  // With the update lock on, the band stays at the sentinel; unlocking lets painting resume.
  Window->SetUpdateLock(true);
  EXPECT_FALSE(Painted());
  Window->SetUpdateLock(false);
  EXPECT_TRUE(Painted());
  // With the form hidden, even a WM_PAINT sent straight to the window leaves the sentinel in
  // place.
  FForm->Hide();
  Second->SetSeparatorRect(Unpainted);
  SendMessage(Window->GetHandle(), WM_PAINT, 0, 0);
  EXPECT_EQ(Second->GetSeparatorRect(), Unpainted);
}

// --- Pictures ---------------------------------------------------------------------------------------------

// Sets the built-in font as the system's menu and small-caption fonts.
void UseBuiltInFonts() {
  // Reads the current non-client metrics, changes only the menu and small-caption fonts, and
  // writes all of them back. Pictures then render text in kFixedMetricFace at a character height
  // of 13 (the negative lfHeight). The change is system-wide.
  NONCLIENTMETRICS Metrics{};
  Metrics.cbSize = sizeof(Metrics);
  SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0);
  for (LOGFONT* Font : {&Metrics.lfMenuFont, &Metrics.lfSmCaptionFont}) {
    std::snprintf(Font->lfFaceName, sizeof Font->lfFaceName, "%s", kFixedMetricFace);
    Font->lfHeight = -13;
  }
  SystemParametersInfo(SPI_SETNONCLIENTMETRICS, sizeof(Metrics), &Metrics, 0);
}

// A bar of glyph buttons (a group starting at each index in Groups).
TcbBar* GlyphBar(TcbBarManager* Manager, TForm* Form, const std::string& Caption, Integer Count,
                 const std::vector<Integer>& Groups, std::vector<std::unique_ptr<TBitmap>>& Glyphs) {
  // Each button gets a distinct 16x16 glyph: a 0xFF00FF background with a rectangle whose edges
  // and colour vary with the index. The bitmaps go into Glyphs, so they live as long as the
  // caller's vector; the buttons are owned by Form.
  TcbBar* Bar = Manager->GetBars()->Add();
  Bar->SetCaption(Caption);
  for (Integer i = 0; i < Count; ++i) {
    auto* Glyph = new TBitmap();
    Glyphs.emplace_back(Glyph);
    ztest::MakeBitmap24(*Glyph, 16, 16, TColor(0xFF00FF));
    TCanvas* C = Glyph->GetCanvas();
    C->GetBrush()->SetColor(i % 2 == 0 ? TColor(0x800000) : TColor(0x008000));
    C->FillRect({1 + i % 3, 2, 15, 14 - i % 4});
    auto* Button = new TcbBarButton(Form);
    Button->SetCaption("Command " + std::to_string(i));
    Button->SetGlyph(Glyph);
    TcbBarItemLink* Link = Bar->GetItemLinks()->Add();
    Link->SetItem(Button);
    // A link starts a group only when its index is listed in Groups.
    Link->SetBeginGroup(std::find(Groups.begin(), Groups.end(), i) != Groups.end());
  }
  return Bar;
}

TEST_F(ToolbarPaintTest, DockedToolbarInEachLook) {
  UseBuiltInFonts();
  std::vector<std::unique_ptr<TBitmap>> Glyphs;
  // The 180-pixel client is too short for eight buttons, so in each look the bar should be
  // truncated.
  FForm->SetClientWidth(180);
  FForm->SetClientHeight(60);
  // Too short for its eight buttons: cut at the end, with the mark.
  TcbBar* Bar = GlyphBar(FManager, FForm, "Tools", 8, {2, 5}, Glyphs);
  Bar->SetDockingStyle(dsTop);
  Bar->SetVisible(true);
  // Names is indexed by the look's enum value, so its order must match the order of the three
  // looks' values.
  const char* Names[] = {"standard", "enhanced", "flat"};
  for (TcbBarManagerStyle Look : {bmsStandard, bmsEnhanced, bmsFlat}) {
    FManager->SetStyle(Look);
    // The idle run lets the bar lay out and repaint in the new look before the picture is taken.
    TUITest::RunUntilIdle();
    EXPECT_TRUE(Bar->GetControl()->GetTruncated());
    EXPECT_TRUE(ztest::MatchesGolden(FForm->GetHandle(), std::string("golden/docked_") + Names[Look] + ".png"));
  }
}

TEST_F(ToolbarPaintTest, EditorLikeFormsMenuBarAndToolbar) {
  UseBuiltInFonts();
  // The form read from its description is compared as a whole-window picture.
  TEditorBarsForm* Form = MakeEditorForm();
  EXPECT_TRUE(ztest::MatchesGolden(Form->GetHandle(), "golden/editor_bars.png"));
}

TEST_F(ToolbarPaintTest, SideBottomAndFloatingBars) {
  UseBuiltInFonts();
  std::vector<std::unique_ptr<TBitmap>> Glyphs;
  FManager->SetStyle(bmsEnhanced);
  FForm->SetClientWidth(260);
  FForm->SetClientHeight(200);
  // A vertical bar with turned captions and a group.
  TcbBar* Side = FManager->GetBars()->Add();
  Side->SetCaption("Side");
  for (const char* Caption : {"&Open", "Save", "Print"}) {
    auto* Button = new TcbBarButton(FForm);
    Button->SetCaption(Caption);
    Button->SetPaintStyle(psCaption);
    TcbBarItemLink* Link = Side->GetItemLinks()->Add();
    Link->SetItem(Button);
    // Print starts its own group.
    Link->SetBeginGroup(std::string(Caption) == "Print");
  }
  Side->SetDockingStyle(dsLeft);
  Side->SetVisible(true);
  // A borderless bottom bar with its grip.
  TcbBar* Bottom = GlyphBar(FManager, FForm, "Status", 3, {1}, Glyphs);
  Bottom->SetBorderStyle(bbsNone);
  Bottom->SetDockingStyle(dsBottom);
  Bottom->SetVisible(true);
  TUITest::RunUntilIdle();
  // The grip must be shown before the picture is compared, since the picture includes it.
  EXPECT_TRUE(Bottom->GetControl()->GetSizeGripShown());
  EXPECT_TRUE(ztest::MatchesGolden(FForm->GetHandle(), "golden/side_and_bottom_bars.png"));
  // Each look gets its own floating bar, deleted after its picture so the next look's bar floats
  // alone.
  for (TcbBarManagerStyle Look : {bmsEnhanced, bmsFlat}) {
    FManager->SetStyle(Look);
    TcbBar* Bar = GlyphBar(FManager, FForm, "Float", 4, {2}, Glyphs);
    Bar->SetFloatLeft(300);
    Bar->SetFloatTop(200);
    Bar->SetFloatClientWidth(2 * 23);
    Bar->SetDockingStyle(dsNone);
    Bar->SetVisible(true);
    TUITest::RunUntilIdle();
    // Only the floating window is pictured, not the form.
    EXPECT_TRUE(ztest::MatchesGolden(Bar->GetControl()->GetHandle(),
                                     Look == bmsFlat ? "golden/floating_flat.png" : "golden/floating.png"));
    delete Bar;
  }
}

}  // namespace
}  // namespace toolbars::testing
