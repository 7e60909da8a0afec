// Golden pictures of buttons as their windows paint them: menu rows (glyph,
// caption, shortcut, check marks at both scales, drop-down arrow part,
// selected and disabled), toolbar buttons (normal, hot, pressed, down,
// lowered, drop-down) in the enhanced and the flat looks, and turned
// captions with their underlines.
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/menus.h"
#include "platform/gdi/gdi.h"
#include "platform/graphics/bitmap.h"
#include "platform/user/paint.h"
#include "platform/user/settings.h"
#include "testing/golden.h"
#include "testing/picture_support.h"
#include "toolbars/bar_control.h"
#include "toolbars/tests/bar_window_support.h"

namespace toolbars::testing {
namespace {

using namespace plat;

// Window pixels gathered into cells of one picture, enlarged twice.
class TGrabSheet {
 public:
  TGrabSheet(int Columns, int Rows, int CellWidth, int CellHeight) : FWidth(CellWidth), FHeight(CellHeight) {
    ztest::MakeBitmap24(FBitmap, Columns * CellWidth, Rows * CellHeight, clWhite);
  }
  void Grab(TCustomcbBarControl* Window, const TRect& R, int Column, int Row) {
    HDC DC = GetDC(Window->GetHandle());
    BitBlt(FBitmap.GetCanvas()->GetHandle(), Column * FWidth, Row * FHeight, std::min(R.Width(), FWidth),
           std::min(R.Height(), FHeight), DC, R.Left, R.Top, SRCCOPY);
    ReleaseDC(Window->GetHandle(), DC);
  }
  ::testing::AssertionResult Matches(const std::string& Golden) {
    TBitmap Large;
    ztest::MakeBitmap24(Large, FBitmap.GetWidth() * 2, FBitmap.GetHeight() * 2, clWhite);
    StretchBlt(Large.GetCanvas()->GetHandle(), 0, 0, Large.GetWidth(), Large.GetHeight(),
               FBitmap.GetCanvas()->GetHandle(), 0, 0, FBitmap.GetWidth(), FBitmap.GetHeight(), SRCCOPY);
    return ztest::MatchesGolden(Large.GetHandle(), Golden);
  }

 private:
  TBitmap FBitmap;
  int FWidth, FHeight;
};

class ButtonGoldenTest : public TBarWindowFixture {
 protected:
  // The pictures are of the default menu font, whatever fonts the suites
  // run before these set.
  void SetUp() override {
    ResetSystemParameters();
    TBarWindowFixture::SetUp();
  }
  // A 16 by 16 glyph: a blue frame around a yellow square, magenta (the
  // transparent colour) in the corners.
  TBitmap* Glyph() {
    auto* G = new TBitmap();
    FGlyphs.emplace_back(G);
    ztest::MakeBitmap24(*G, 16, 16, TColor(0xFF00FF));
    TCanvas* C = G->GetCanvas();
    C->GetBrush()->SetColor(TColor(0x800000));
    C->FillRect({1, 1, 15, 15});
    C->GetBrush()->SetColor(TColor(0x00FFFF));
    C->FillRect({4, 4, 12, 12});
    return G;
  }
  TRect RectOf(TCustomcbBarControl* Window, Integer Index) {
    return Window->GetItemLinks()->GetItem(Index)->GetItemRect();
  }

  std::vector<std::unique_ptr<TBitmap>> FGlyphs;
};

TEST_F(ButtonGoldenTest, MenuRows) {
  // Columns: enhanced, enhanced selected, flat, flat selected.
  TGrabSheet Sheet(4, 6, 200, 24);
  for (int Look = 0; Look < 2; ++Look) {
    FManager->SetStyle(Look == 0 ? bmsEnhanced : bmsFlat);
    TTestMenu* Menu = MakeMenu({"&Open", "&Save", "&Word wrap", "&Grid", "&Delete", "Sen&d to"});
    ButtonOf(Menu, 0)->SetGlyph(Glyph());
    ButtonOf(Menu, 0)->SetShortCut(ShortCut('O', TShiftState{ssCtrl}));
    ButtonOf(Menu, 1)->SetShortCut(ShortCut('S', TShiftState{ssCtrl}));
    ButtonOf(Menu, 2)->SetButtonStyle(bsChecked);
    ButtonOf(Menu, 2)->SetDown(true);
    ButtonOf(Menu, 3)->SetButtonStyle(bsChecked);
    ButtonOf(Menu, 3)->SetDown(true);
    ButtonOf(Menu, 3)->SetGlyph(Glyph());
    ButtonOf(Menu, 4)->SetGlyph(Glyph());
    ButtonOf(Menu, 4)->SetShortCut(ShortCut(VK_DELETE, TShiftState{}));
    ButtonOf(Menu, 4)->SetEnabled(false);
    ButtonOf(Menu, 5)->SetButtonStyle(bsDropDown);
    Menu->SetWidth(220);
    Menu->SetHeight(200);
    Menu->Measured = true;
    Menu->RecalcBar();
    Menu->SetIsActive(true);
    for (Integer Row = 0; Row < 6; ++Row) {
      Menu->SetKeySelectedItem(nullptr);
      Menu->PaintItems();
      Sheet.Grab(Menu, RectOf(Menu, Row), 2 * Look, Row);
      Menu->SetKeySelectedItem(ControlOf(Menu, Row));
      Menu->PaintItems();
      Sheet.Grab(Menu, RectOf(Menu, Row), 2 * Look + 1, Row);
    }
    Menu->HideAll();
  }
  EXPECT_TRUE(Sheet.Matches("golden/menu_rows.png"));
}

TEST_F(ButtonGoldenTest, LargeCheckMarks) {
  // Rows: enabled, disabled; columns: enhanced, flat; a 16-point font.
  TGrabSheet Sheet(2, 2, 120, 40);
  for (int Look = 0; Look < 2; ++Look) {
    FManager->SetStyle(Look == 0 ? bmsEnhanced : bmsFlat);
    TTestMenu* Menu = MakeMenu({"&Wrap", "&Grid"});
    Menu->GetFont()->SetSize(16);
    Menu->UseFont();  // the metrics come from the canvas font
    Menu->CalcMetrics();
    for (Integer Row = 0; Row < 2; ++Row) {
      ButtonOf(Menu, Row)->SetButtonStyle(bsChecked);
      ButtonOf(Menu, Row)->SetDown(true);
    }
    ButtonOf(Menu, 1)->SetEnabled(false);
    Menu->SetHeight(120);
    Menu->Measured = true;
    Menu->RecalcBar();
    Menu->PaintItems();
    for (Integer Row = 0; Row < 2; ++Row) Sheet.Grab(Menu, RectOf(Menu, Row), Look, Row);
    Menu->HideAll();
  }
  EXPECT_TRUE(Sheet.Matches("golden/check_marks_large.png"));
}

TEST_F(ButtonGoldenTest, ToolbarButtons) {
  // Rows: glyph, caption, down check button, drop-down, lowered; columns:
  // normal, hot, pressed in the enhanced look, then in the flat look.
  TGrabSheet Sheet(6, 5, 60, 28);
  for (int Look = 0; Look < 2; ++Look) {
    FManager->SetStyle(Look == 0 ? bmsEnhanced : bmsFlat);
    TTestToolbar* Toolbar = MakeToolbar({"&Open", "&Print", "&Grid", "&Send", "&Low"});
    ButtonOf(Toolbar, 0)->SetGlyph(Glyph());
    ButtonOf(Toolbar, 2)->SetGlyph(Glyph());
    ButtonOf(Toolbar, 2)->SetButtonStyle(bsChecked);
    ButtonOf(Toolbar, 2)->SetDown(true);
    ButtonOf(Toolbar, 3)->SetGlyph(Glyph());
    ButtonOf(Toolbar, 3)->SetButtonStyle(bsDropDown);
    ButtonOf(Toolbar, 4)->SetGlyph(Glyph());
    ButtonOf(Toolbar, 4)->SetLowered(true);
    Toolbar->Measured = true;
    Toolbar->RecalcBar();
    for (Integer Row = 0; Row < 5; ++Row) {
      TcbBarItemControl* Control = ControlOf(Toolbar, Row);
      Toolbar->SetMouseSelectedItem(nullptr);
      Toolbar->PaintItems();
      Sheet.Grab(Toolbar, RectOf(Toolbar, Row), 3 * Look, Row);
      Toolbar->SetMouseSelectedItem(Control);
      Toolbar->PaintItems();
      Sheet.Grab(Toolbar, RectOf(Toolbar, Row), 3 * Look + 1, Row);
      Control->SetClicking(true);
      Toolbar->PaintItems();
      Sheet.Grab(Toolbar, RectOf(Toolbar, Row), 3 * Look + 2, Row);
      Control->SetClicking(false);
    }
    delete Toolbar;
  }
  EXPECT_TRUE(Sheet.Matches("golden/toolbar_buttons.png"));
}

TEST_F(ButtonGoldenTest, TurnedCaptions) {
  // A toolbar docked at the side with turned items: a caption, a caption
  // with a glyph and a disabled caption, each with its underline.
  TGrabSheet Sheet(3, 1, 30, 110);
  TTestToolbar* Toolbar = MakeToolbar({"&Print", "Sa&ve", "&Help"});
  ASSERT_TRUE(FBar->GetRotateWhenVertical());
  Toolbar->SetDockingStyle(dsLeft);
  ASSERT_TRUE(IsRotatedVerticalToolbar(Toolbar));
  ButtonOf(Toolbar, 1)->SetGlyph(Glyph());
  ButtonOf(Toolbar, 1)->SetPaintStyle(psCaptionGlyph);
  ButtonOf(Toolbar, 2)->SetEnabled(false);
  Toolbar->SetBounds(0, 0, 40, 300);
  Toolbar->DrawKind = dkRotated;
  Toolbar->Column = true;
  Toolbar->Measured = true;
  Toolbar->RecalcBar();
  Toolbar->PaintItems();
  for (Integer Row = 0; Row < 3; ++Row) Sheet.Grab(Toolbar, RectOf(Toolbar, Row), Row, 0);
  EXPECT_TRUE(Sheet.Matches("golden/turned_captions.png"));
}

}  // namespace
}  // namespace toolbars::testing
