// The optimisation wizard: its texts, its option bits, its pages, and what
// Finish, Cancel and a failing optimiser do to the animation.
#include <memory>
#include <string>

#include "editor/gif_optimize_form.h"
#include "editor/gif_routines.h"
#include "editor/tests/dialog_test_support.h"
#include "editor/tests/editor_test_support.h"
#include "gif/gif_extensions.h"
#include "platform/rtl/streams.h"
#include "testing/golden.h"
#include "testing/picture_support.h"

namespace editortest {
namespace {

std::string EncodedBytes(TGIFImage& Image) {
  TMemoryStream Stream;
  Image.SaveToStream(&Stream);
  return std::string(static_cast<const char*>(Stream.GetMemory()),
                     static_cast<size_t>(Stream.GetSize()));
}

TEST(OptimizeTexts, SizesSavingsAndDownloadTimes) {
  EXPECT_EQ(FormatByteCount(12345), "12,345 bytes");
  EXPECT_EQ(FormatByteCount(999), "999 bytes");
  EXPECT_EQ(FormatSavings(10000, 7500), "2,500 bytes (25.0%)");
  EXPECT_EQ(FormatSavings(1234567, 34567), "1,200,000 bytes (97.2%)");
  EXPECT_EQ(FormatSavings(10000, 10000), "None");
  EXPECT_EQ(FormatSavings(10000, 12000), "None");
  EXPECT_EQ(FormatDownloadTime(10000, 1), "1.41343 secs with a");
  EXPECT_EQ(FormatDownloadTime(10000, 2), "0.62500 secs with a");
  EXPECT_EQ(FormatDownloadTime(10000, 3), "0.08000 secs with a");
  // Nothing selected: the first speed.
  EXPECT_EQ(FormatDownloadTime(10000, -1), FormatDownloadTime(10000, 0));
  EXPECT_EQ(FormatDownloadTime(10000, 0), "2.77778 secs with a");
}

class OptimizeWizardTest : public DialogTest {
 protected:
  // Four frames: two plain, one wholly transparent, one without pixels.
  void MakeDocument() {
    MakeAnimation(FDocument, 2, 8, 6);
    AddPlainFrame(FDocument, 0, 0, 8, 6, clBlue);
    TGIFGraphicControlExtension* Control = AddControl(FrameOf(FDocument, 2), 10, true);
    Control->SetTransparentColorIndex(0);  // every pixel is index 0
    AddPlainFrame(FDocument, 0, 0, 0, 0);
    for (Integer i = 0; i < 2; ++i) AddControl(FrameOf(FDocument, i), 10);
  }
  // Runs the wizard over the document; Script drives it once it is up.
  bool Run(const std::function<void(TfrmGifOptimize*)>& Script) {
    TUITest::AnswerNextModalForm(
        [&](TCustomForm* Form) { Script(static_cast<TfrmGifOptimize*>(Form)); });
    return RunOptimizeWizard(Application, &FDocument);
  }

  TGIFImage FDocument;
};

TEST_F(OptimizeWizardTest, TheBoxesGiveTheOptimisersOptions) {
  MakeDocument();
  struct TCase {
    bool Trim, Dup, Hidden, Sort;
    Byte Expected;
  };
  const TCase Cases[] = {
      {true, true, false, true, opTrim | opMaskUnchanged | opSortColorMaps},  // as shown
      {false, false, false, false, 0},
      {false, false, true, false, opStripHidden},
      {true, false, true, false, opTrim | opStripHidden},
      {false, true, false, true, opMaskUnchanged | opSortColorMaps},
  };
  Run([&](TfrmGifOptimize* Wizard) {
    for (const TCase& Case : Cases) {
      Wizard->chkTrim->SetChecked(Case.Trim);
      Wizard->chkDupPixels->SetChecked(Case.Dup);
      Wizard->chkNonVisible->SetChecked(Case.Hidden);
      Wizard->chkPaletteSort->SetChecked(Case.Sort);
      EXPECT_EQ(Wizard->OptionBits(), Case.Expected);
    }
    Wizard->SetModalResult(mrCancel);
  });
}

TEST_F(OptimizeWizardTest, PagesAndTheResults) {
  MakeDocument();
  const std::string Before = EncodedBytes(FDocument);
  std::string States;
  std::string Current, Optimized, Total, Time;
  const bool Finished = Run([&](TfrmGifOptimize* Wizard) {
    auto State = [&] {
      States += std::to_string(Wizard->CurrentPage()) + (Wizard->btnBack->GetEnabled() ? "b" : "-") +
                Wizard->btnNext->GetCaption() + " ";
    };
    State();
    TUITest::Click(Wizard->btnNext);
    State();
    TUITest::Click(Wizard->btnNext);
    State();
    Current = Wizard->lblCurrSize->GetCaption();
    Optimized = Wizard->lblOptimizedSize->GetCaption();
    Total = Wizard->lblTotal->GetCaption();
    Time = Wizard->lblDLTime->GetCaption();
    TGIFImage* First = Wizard->WorkingCopy();
    // Back and Next again: a fresh copy from the unchanged document.
    TUITest::Click(Wizard->btnBack);
    State();
    EXPECT_EQ(EncodedBytes(FDocument), Before);
    TUITest::Click(Wizard->btnNext);
    EXPECT_NE(Wizard->WorkingCopy(), First);
    State();
    TUITest::Click(Wizard->btnNext);  // Finish
  });
  EXPECT_TRUE(Finished);
  EXPECT_EQ(States, "0-Next 1bNext 2bFinish 1bNext 2bFinish ");
  EXPECT_EQ(Current, FormatByteCount(static_cast<int64_t>(Before.size())));
  EXPECT_EQ(Optimized, FormatByteCount(EncodedSize(&FDocument)));
  EXPECT_EQ(Total, FormatSavings(static_cast<int64_t>(Before.size()), EncodedSize(&FDocument)));
  EXPECT_EQ(Time, FormatDownloadTime(static_cast<int64_t>(Before.size()), 1));
  // The wholly transparent frame went with the trimming.
  EXPECT_LT(FDocument.GetImages()->GetCount(), 4);
}

TEST_F(OptimizeWizardTest, CancelAndTheCloseBoxLeaveTheAnimation) {
  MakeDocument();
  const std::string Before = EncodedBytes(FDocument);
  for (bool CloseBox : {false, true}) {
    SCOPED_TRACE(CloseBox);
    const bool Finished = Run([&](TfrmGifOptimize* Wizard) {
      TUITest::Click(Wizard->btnNext);
      TUITest::Click(Wizard->btnNext);
      if (CloseBox)
        Wizard->Close();
      else
        TUITest::Click(Wizard->btnCancel);
    });
    EXPECT_FALSE(Finished);
    EXPECT_EQ(EncodedBytes(FDocument), Before);
  }
}

TEST_F(OptimizeWizardTest, NoOptionsStillReplacesTheAnimation) {
  MakeDocument();
  const Integer Frames = FDocument.GetImages()->GetCount();
  const bool Finished = Run([&](TfrmGifOptimize* Wizard) {
    for (widgets::TWsCheckBox* Box :
         {Wizard->chkOptAll, Wizard->chkRemoveLocal, Wizard->chkPaletteSort, Wizard->chkTrim,
          Wizard->chkDupPixels, Wizard->chkNonVisible})
      Box->SetChecked(false);
    for (int i = 0; i < 3; ++i) TUITest::Click(Wizard->btnNext);
  });
  EXPECT_TRUE(Finished);
  EXPECT_EQ(FDocument.GetImages()->GetCount(), Frames);
}

TEST_F(OptimizeWizardTest, TheMapBoxesFollowTheDocumentsMaps) {
  // Local maps only: no global map to optimise, local ones to merge.
  MakeDocument();
  bool OptAllEnabled = true, OptAllChecked = false, RemoveLocalEnabled = false;
  Run([&](TfrmGifOptimize* Wizard) {
    OptAllEnabled = Wizard->chkOptAll->GetEnabled();
    OptAllChecked = Wizard->chkOptAll->GetChecked();
    RemoveLocalEnabled = Wizard->chkRemoveLocal->GetEnabled();
    Wizard->SetModalResult(mrCancel);
  });
  EXPECT_FALSE(OptAllEnabled);
  EXPECT_TRUE(OptAllChecked);
  EXPECT_TRUE(RemoveLocalEnabled);
}

TEST_F(OptimizeWizardTest, TheResultsPicture) {
  ztest::TDisplayGuard Display;
  Display.UseFixedMetricFonts();
  MakeDocument();
  bool Matched = false;
  Run([&](TfrmGifOptimize* Wizard) {
    TUITest::Click(Wizard->btnNext);
    TUITest::Click(Wizard->btnNext);
    TUITest::RunUntilIdle();
    Matched = ztest::MatchesGolden(Wizard->GetHandle(), "golden/optimize_results_page.png");
    Wizard->SetModalResult(mrCancel);
  });
  EXPECT_TRUE(Matched);
}

}  // namespace
}  // namespace editortest
