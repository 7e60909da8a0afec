// The palette picker driven as a user would: the grid it paints, the cell
// the mouse outlines, and what a click, Cancel, Esc or closing returns.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "imaging/core/pictor_palette_dialog.h"
#include "imaging/core/px_arith.h"
#include "platform/forms/forms.h"
#include "platform/forms/std_ctrls.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "platform/user/user.h"
#include "testing/controls_fixture.h"
#include "testing/ui/ui_test_kit.h"

using namespace imaging;

namespace {

class PaletteDialog : public ztest::TControlsTest {
 protected:
  void SetUp() override {
    TControlsTest::SetUp();
    for (const TUnitInfo* U : {FormsUnit(), StdCtrlsUnit()}) InitializeUnit(U);
    for (Integer i = 0; i < 256; ++i)
      FPalette.push_back(MakeRGB(Byte(i), Byte(255 - i), Byte(100 + i / 4)));
  }
  void TearDown() override {
    delete FDialog;
    for (const TUnitInfo* U : {StdCtrlsUnit(), FormsUnit()}) FinalizeUnit(U);
    TControlsTest::TearDown();
  }

 public:  // for the scripts of the modal runs
  TPictorPaletteDialog* Dialog(std::span<const TPxRGBTriple> Palette, Integer Count) {
    FDialog = new TPictorPaletteDialog(Application);
    FDialog->SetColors(Palette, Count);
    return FDialog;
  }
  // The dialog's window as rgb32 at a client point.
  uint32_t PixelAt(Integer X, Integer Y) {
    TUITest::RunUntilIdle();
    headless::TScreenshot Shot;
    EXPECT_TRUE(headless::CaptureWindow(FDialog->GetHandle(), Shot));
    RECT Window;
    GetWindowRect(FDialog->GetHandle(), &Window);
    const TPoint P = FDialog->ClientToScreen(Point(X, Y));
    return Shot.At(P.X - Window.Left, P.Y - Window.Top);
  }
  void MoveTo(Integer X, Integer Y) {
    const TPoint P = FDialog->ClientToScreen(Point(X, Y));
    headless::InjectMouseMove(P.X, P.Y);
    TUITest::RunUntilIdle();
  }
  // Ends a modal dialog a script left up, so that a fault fails the test
  // rather than hanging it.
  static void EndIfStillUp(TCustomForm* Form) {
    if (Form->GetModalResult() == mrNone) Form->SetModalResult(mrAbort);
  }
  void ClickAt(Integer X, Integer Y) {
    const TPoint P = FDialog->ClientToScreen(Point(X, Y));
    headless::InjectClick(P.X, P.Y);
    TUITest::RunUntilIdle();
  }
  static uint32_t Rgb(TColor C) {
    const auto V = static_cast<uint32_t>(ColorToRGB(C));
    return ((V & 0xFF) << 16) | (V & 0xFF00) | ((V >> 16) & 0xFF);
  }
  // The middle of cell i, and the top-left pixel of its outline.
  static TPoint Middle(Integer i) { return Point(i % 32 * 16 + 8, i / 32 * 16 + 8); }
  static TPoint Corner(Integer i) { return Point(i % 32 * 16 + 1, i / 32 * 16 + 1); }
  // The outline colour of cell i.
  uint32_t Outline(Integer i) { return PixelAt(Corner(i).X, Corner(i).Y); }

  std::vector<TPxRGBTriple> FPalette;
  TPictorPaletteDialog* FDialog = nullptr;
};

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

TEST_F(PaletteDialog, IsABareDialogWithACancelButton) {
  TPictorPaletteDialog* D = Dialog(FPalette, 256);
  EXPECT_EQ(D->GetWidth(), 539);
  EXPECT_EQ(D->GetHeight(), 199);
  EXPECT_EQ(D->GetBorderStyle(), bsDialog);
  EXPECT_EQ(D->GetBorderIcons(), TBorderIcons{biSystemMenu});
  EXPECT_EQ(D->GetPosition(), poScreenCenter);
  EXPECT_EQ(D->GetCaption(), "");
  TButton* Cancel = D->GetCancelButton();
  ASSERT_EQ(TUITest::Find(D, "CancelButton"), Cancel);
  EXPECT_EQ(Cancel->GetCaption(), "&Cancel");
  EXPECT_EQ(Cancel->GetModalResult(), mrCancel);
  EXPECT_TRUE(Cancel->GetCancel());
  EXPECT_EQ(Cancel->GetLeft(), 8);
  EXPECT_EQ(Cancel->GetTop(), 144);
}

TEST_F(PaletteDialog, PaintsCountCellsThirtyTwoToARow) {
  struct TCase {
    Integer Count;
    std::vector<Integer> Painted;
    std::vector<Integer> Empty;  // cell positions left to the form
  };
  const TCase Cases[] = {
      {256, {0, 1, 31, 32, 33, 200, 255}, {}},
      {2, {0, 1}, {2, 31, 32, 33}},
      {0, {}, {0, 1}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Count);
    TPictorPaletteDialog* D = Dialog(FPalette, Case.Count);
    D->Show();
    for (Integer i : Case.Painted) {
      EXPECT_EQ(PixelAt(Middle(i).X, Middle(i).Y), Rgb(RGBToTColor(FPalette[i]))) << i;
      EXPECT_EQ(Outline(i), kWhite) << i;
    }
    for (Integer i : Case.Empty) EXPECT_EQ(PixelAt(Middle(i).X, Middle(i).Y), Rgb(clBtnFace)) << i;
    // Nothing is drawn below the eighth row.
    EXPECT_EQ(PixelAt(Middle(256).X, Middle(256).Y), Rgb(clBtnFace));
    delete D;
    FDialog = nullptr;
  }
}

// The highlight follows the last cell the mouse crossed; positions off the
// grid keep it, right of the 32 columns included (not the next row's cell).
TEST_F(PaletteDialog, TheCellUnderTheMouseIsOutlinedUntilAnotherCellIsCrossed) {
  Dialog(FPalette, 256)->Show();
  struct TMove {
    Integer X, Y;
    Integer Highlighted;
  };
  const TMove Moves[] = {
      {Middle(33).X, Middle(33).Y, 33},
      {530, 100, 33},  // beside the grid, level with row 6
      {520, 8, 33},    // one column past the last: not cell 32
      {300, 150, 33},  // below the eighth row
      {0, 0, 33},      // the form's edge, left of cell 0
      {Middle(5).X, Middle(5).Y, 5},
      {Middle(255).X, Middle(255).Y, 255},
  };
  for (const TMove& M : Moves) {
    SCOPED_TRACE(testing::Message() << M.X << "," << M.Y);
    MoveTo(M.X, M.Y);
    for (Integer i : {0, 5, 32, 33, 34, 255})
      EXPECT_EQ(Outline(i), i == M.Highlighted ? kBlack : kWhite) << i;
  }
}

TEST_F(PaletteDialog, ExecuteReturnsTheClickedColourOrFalse) {
  struct TCase {
    const char* Name;
    std::function<void(PaletteDialog*, TCustomForm*)> Act;
    bool Picked;
  };
  const TCase Cases[] = {
      {"hover cell 5, click beside the grid",
       [](PaletteDialog* T, TCustomForm*) {
         T->MoveTo(Middle(5).X, Middle(5).Y);
         T->ClickAt(400, 160);
       },
       true},
      {"click on cell 5",
       [](PaletteDialog* T, TCustomForm*) { T->ClickAt(Middle(5).X, Middle(5).Y); }, true},
      {"Esc after hovering",
       [](PaletteDialog* T, TCustomForm*) {
         T->MoveTo(Middle(5).X, Middle(5).Y);
         TUITest::PressKey(VK_ESCAPE);
       },
       false},
      {"the Cancel button",
       [](PaletteDialog* T, TCustomForm*) {
         T->MoveTo(Middle(5).X, Middle(5).Y);
         TUITest::Click(T->FDialog->GetCancelButton());
       },
       false},
      {"closing the window", [](PaletteDialog*, TCustomForm* F) { F->Close(); }, false},
      {"a click before any hover does nothing",
       [](PaletteDialog* T, TCustomForm* F) {
         T->ClickAt(400, 160);
         EXPECT_EQ(F->GetModalResult(), mrNone);
         EXPECT_TRUE(F->GetVisible());
         TUITest::PressKey(VK_ESCAPE);
       },
       false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TPictorPaletteDialog* D = Dialog(FPalette, 256);
    TUITest::AnswerNextModalForm([this, &Case](TCustomForm* Form) {
      Case.Act(this, Form);
      EndIfStillUp(Form);
    });
    EXPECT_EQ(D->Execute(), Case.Picked);
    if (Case.Picked) {
      EXPECT_EQ(D->GetSelectedColor(), RGBToTColor(FPalette[5]));
    }
    delete D;
    FDialog = nullptr;
  }
}

// A caller passes 2 ^ bits per pixel as the count; a palette shorter than
// that shows its own entries only, and the cells beyond are not picked.
TEST_F(PaletteDialog, ACountPastThePaletteIsCutToIt) {
  const std::vector<TPxRGBTriple> Short(FPalette.begin(), FPalette.begin() + 4);
  TPictorPaletteDialog* D = Dialog(Short, 1 << 24);
  TUITest::AnswerNextModalForm([this](TCustomForm* Form) {
    EXPECT_EQ(PixelAt(Middle(3).X, Middle(3).Y), Rgb(RGBToTColor(FPalette[3])));
    EXPECT_EQ(PixelAt(Middle(4).X, Middle(4).Y), Rgb(clBtnFace));
    MoveTo(Middle(40).X, Middle(40).Y);
    ClickAt(Middle(40).X, Middle(40).Y);
    EXPECT_EQ(Form->GetModalResult(), mrNone);
    MoveTo(Middle(2).X, Middle(2).Y);
    ClickAt(400, 160);
    EndIfStillUp(Form);
  });
  EXPECT_TRUE(D->Execute());
  EXPECT_EQ(D->GetSelectedColor(), RGBToTColor(FPalette[2]));
}

}  // namespace
