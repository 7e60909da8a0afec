// The optimisation wizard: its texts, its option bits, its pages, and what
// Finish, Cancel and a failing optimiser do to the animation.
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_messages.h"
#include "editor/gif_optimize_form.h"
#include "editor/gif_routines.h"
#include "editor/tests/dialog_test_support.h"
#include "editor/tests/editor_test_support.h"
#include "gif/gif_extensions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/input.h"
#include "testing/golden.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"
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
  TOptimizeOutcome Run(const std::function<void(TfrmGifOptimize*)>& Script) {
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
  // What a save of the animation writes (its empty global map filled).
  const int64_t Saved = SavedSize(&FDocument, false);
  std::string States;
  std::string Current, Optimized, Total, Time;
  const TOptimizeOutcome Finished = Run([&](TfrmGifOptimize* Wizard) {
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
  EXPECT_EQ(Finished, ooReplaced);
  EXPECT_EQ(States, "0-Next 1bNext 2bFinish 1bNext 2bFinish ");
  // The sizes are what saves write, the optimised copy's in the smaller
  // of each raster's codings.
  EXPECT_EQ(Current, FormatByteCount(Saved));
  EXPECT_EQ(Optimized, FormatByteCount(SavedSize(&FDocument, true)));
  EXPECT_EQ(Total, FormatSavings(Saved, SavedSize(&FDocument, true)));
  EXPECT_EQ(Time, FormatDownloadTime(Saved, 1));
  // The wholly transparent frame went with the trimming.
  EXPECT_LT(FDocument.GetImages()->GetCount(), 4);
}

// Enter goes forward from whatever box has the focus, and finishes on the
// last page; Escape cancels from any page.
TEST_F(OptimizeWizardTest, EnterGoesForwardAndEscapeCancels) {
  MakeDocument();
  const std::string Before = EncodedBytes(FDocument);
  for (int Forward = 0; Forward < 3; ++Forward) {
    SCOPED_TRACE(Forward);
    EXPECT_EQ(Run([&](TfrmGifOptimize* Wizard) {
                for (int i = 0; i < Forward; ++i) TUITest::Click(Wizard->btnNext);
                TUITest::PressKey(VK_ESCAPE);
              }),
              ooUnchanged);
    EXPECT_EQ(EncodedBytes(FDocument), Before);
  }
  std::string Pages;
  const TOptimizeOutcome Finished = Run([&](TfrmGifOptimize* Wizard) {
    for (widgets::TWsCheckBox* Focus : {Wizard->chkPaletteSort, Wizard->chkTrim}) {
      Wizard->SetActiveControl(Focus);
      TUITest::PressKey(VK_RETURN);
      TUITest::RunUntilIdle();
      Pages += std::to_string(Wizard->CurrentPage());
    }
    TUITest::PressKey(VK_RETURN);
  });
  EXPECT_EQ(Pages, "12");
  EXPECT_EQ(Finished, ooReplaced);
  EXPECT_NE(EncodedBytes(FDocument), Before);
}

TEST_F(OptimizeWizardTest, CancelAndTheCloseBoxLeaveTheAnimation) {
  MakeDocument();
  const std::string Before = EncodedBytes(FDocument);
  for (bool CloseBox : {false, true}) {
    SCOPED_TRACE(CloseBox);
    const TOptimizeOutcome Finished = Run([&](TfrmGifOptimize* Wizard) {
      TUITest::Click(Wizard->btnNext);
      TUITest::Click(Wizard->btnNext);
      if (CloseBox)
        Wizard->Close();
      else
        TUITest::Click(Wizard->btnCancel);
    });
    EXPECT_EQ(Finished, ooUnchanged);
    EXPECT_EQ(EncodedBytes(FDocument), Before);
  }
}

// A copy no smaller than the animation as it stands (what a save writes,
// or the file it was read from) is said to be so, and Finish keeps the
// animation as it is; a smaller one replaces it.
TEST_F(OptimizeWizardTest, ACopyNoSmallerIsSaidSoAndFinishKeepsTheAnimation) {
  struct TCase {
    const char* What;
    bool Options;
    int64_t FileSize;  // -1: no file, what a save writes
    bool Smaller;
  };
  for (const TCase& Case : {TCase{"no option", false, -1, false},
                            TCase{"a smaller file", true, 40, false},
                            TCase{"as shown", true, -1, true}}) {
    SCOPED_TRACE(Case.What);
    FDocument.Clear();
    MakeDocument();
    const std::string Before = EncodedBytes(FDocument);
    const Integer Frames = FDocument.GetImages()->GetCount();
    std::string Text, Total;
    TUITest::AnswerNextModalForm([&](TCustomForm* Form) {
      auto* Wizard = static_cast<TfrmGifOptimize*>(Form);
      if (!Case.Options)
        for (widgets::TWsCheckBox* Box :
             {Wizard->chkOptAll, Wizard->chkRemoveLocal, Wizard->chkPaletteSort, Wizard->chkTrim,
              Wizard->chkDupPixels, Wizard->chkNonVisible})
          Box->SetChecked(false);
      TUITest::Click(Wizard->btnNext);
      TUITest::Click(Wizard->btnNext);
      Text = Wizard->lblResultsText->GetCaption();
      Total = Wizard->lblTotal->GetCaption();
      TUITest::Click(Wizard->btnNext);  // Finish
    });
    const bool Replaced =
        RunOptimizeWizard(Application, &FDocument, Case.FileSize) == ooReplaced;
    EXPECT_EQ(Replaced, Case.Smaller);
    EXPECT_EQ(Total == sSavingsNone, !Case.Smaller);
    EXPECT_EQ(Text == sOptimizedNotSmaller, !Case.Smaller);
    EXPECT_EQ(Text.rfind("Wow! Here are", 0) == 0, Case.Smaller);
    if (Case.Smaller) {
      EXPECT_LT(FDocument.GetImages()->GetCount(), Frames);
    } else {
      EXPECT_EQ(EncodedBytes(FDocument), Before);
    }
  }
}

// A 200 x 200 frame, clear but for one pixel, makes a screen of 4100 x
// 4100 showable beside tiny frames in two far corners; trimmed to its
// pixel, it would leave frames lying too far apart for what they cover,
// an animation opening refuses. Such a copy is not taken, and the page
// says why; without the far corner's frame the same trim is taken.
TEST_F(OptimizeWizardTest, ACopyOpeningWouldRefuseIsSaidSoAndFinishKeepsTheAnimation) {
  constexpr Integer Side = 4100;
  for (const bool FarCorner : {true, false}) {
    SCOPED_TRACE(FarCorner ? "frames in far corners" : "frames together");
    FDocument.Clear();
    FDocument.SetWidth(Side);
    FDocument.SetHeight(Side);
    TGIFSubImage* Clear = AddPlainFrame(FDocument, 100, 100, 200, 200);
    AddControl(Clear, 10, true)->SetTransparentColorIndex(0);
    Clear->PixelAt(50, 50) = 1;
    AddControl(AddPlainFrame(FDocument, 0, 0, 4, 4), 10);
    if (FarCorner) AddControl(AddPlainFrame(FDocument, Side - 4, Side - 4, 4, 4), 10);
    const std::string Before = EncodedBytes(FDocument);
    std::string Text, Total;
    TUITest::AnswerNextModalForm([&](TCustomForm* Form) {
      auto* Wizard = static_cast<TfrmGifOptimize*>(Form);
      TUITest::Click(Wizard->btnNext);
      TUITest::Click(Wizard->btnNext);
      Text = Wizard->lblResultsText->GetCaption();
      Total = Wizard->lblTotal->GetCaption();
      TUITest::Click(Wizard->btnNext);  // Finish
    });
    const bool Replaced = RunOptimizeWizard(Application, &FDocument) == ooReplaced;
    EXPECT_EQ(Replaced, !FarCorner);
    if (FarCorner) {
      EXPECT_EQ(Text, Format(sOptimizedNotShown, {Side, Side}));
      EXPECT_EQ(Total, sSavingsNone);
      EXPECT_EQ(EncodedBytes(FDocument), Before);
    } else {
      EXPECT_EQ(FrameOf(FDocument, 0)->GetWidth(), 1);
    }
  }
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

// The pictures ImageMagick shows for a GIF file, frame after frame,
// consecutive equal pictures counted once; transparent pixels all alike.
std::vector<std::string> CoalescedPictures(const std::string& File, size_t PictureBytes) {
  const std::string Raw = File + ".rgba";
  const ztest::TRun Run =
      ztest::RunProgram({"convert", File, "-coalesce", "-depth", "8", "rgba:" + Raw});
  EXPECT_EQ(Run.Status, 0) << Run.Output;
  std::string Bytes = ztest::ReadFile(Raw);
  for (size_t i = 0; i + 3 < Bytes.size(); i += 4)
    if (Bytes[i + 3] == 0) Bytes.replace(i, 3, 3, '\0');
  std::vector<std::string> Pictures;
  for (size_t At = 0; At + PictureBytes <= Bytes.size(); At += PictureBytes) {
    std::string Picture = Bytes.substr(At, PictureBytes);
    if (Pictures.empty() || Pictures.back() != Picture) Pictures.push_back(Picture);
  }
  return Pictures;
}

TEST_F(OptimizeWizardTest, EveryOptionKeepsWhatTheAnimationShows) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  // Frames that overlap, repeat pixels, show through transparency, and a
  // frame that shows nothing.
  FDocument.SetWidth(12);
  FDocument.SetHeight(8);
  AddPlainFrame(FDocument, 0, 0, 12, 8, clNavy);
  AddPlainFrame(FDocument, 2, 1, 6, 5, clYellow);
  TGIFSubImage* Spots = AddPlainFrame(FDocument, 0, 0, 12, 8, clRed);
  for (Integer y = 0; y < 8; ++y)
    for (Integer x = 0; x < 12; ++x) Spots->PixelAt(x, y) = (x + y) % 3 == 0 ? 0 : 1;
  AddPlainFrame(FDocument, 4, 4, 3, 3, clLime);
  TGIFSubImage* Hidden = AddPlainFrame(FDocument, 0, 0, 12, 8, clWhite);
  for (Integer i = 0; i < FDocument.GetImages()->GetCount(); ++i)
    AddControl(FrameOf(FDocument, i), 10, i >= 2);
  FrameOf(FDocument, 4)->GetGraphicControlExtension()->SetTransparentColorIndex(0);
  (void)Hidden;
  AddLoop(FrameOf(FDocument, 0), 0);
  ztest::TTempFolder Files;
  FDocument.SaveToFile(Files / "original.gif");
  const size_t PictureBytes = 12 * 8 * 4;
  const std::vector<std::string> Original = CoalescedPictures(Files / "original.gif", PictureBytes);
  ASSERT_GE(Original.size(), 3u);
  // Every combination of the optimiser's four options; each palette box
  // checked in half of them.
  for (int Mask = 0; Mask < 16; ++Mask) {
    SCOPED_TRACE(Mask);
    Run([&](TfrmGifOptimize* Wizard) {
      widgets::TWsCheckBox* Boxes[] = {Wizard->chkTrim, Wizard->chkDupPixels,
                                       Wizard->chkNonVisible, Wizard->chkPaletteSort};
      for (int b = 0; b < 4; ++b) Boxes[b]->SetChecked(((Mask >> b) & 1) != 0);
      Wizard->chkOptAll->SetChecked(((Mask ^ (Mask >> 1)) & 1) != 0);
      Wizard->chkRemoveLocal->SetChecked(((Mask ^ (Mask >> 2)) & 1) != 0);
      TUITest::Click(Wizard->btnNext);
      TUITest::Click(Wizard->btnNext);
      ASSERT_NE(Wizard->WorkingCopy(), nullptr);
      Wizard->WorkingCopy()->SaveToFile(Files / "optimized.gif");
      Wizard->SetModalResult(mrCancel);
    });
    EXPECT_EQ(CoalescedPictures(Files / "optimized.gif", PictureBytes), Original);
  }
}

// A file with local colour tables whose first frame leaves most of the
// screen to the header's background colour, which ImageMagick shows there:
// whatever the wizard merges or sorts, that colour stays the same colour.
TEST_F(OptimizeWizardTest, TheBackgroundKeepsItsColour) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  ztest::TTempFolder Files;
  ASSERT_EQ(ztest::RunProgram({"convert", "-dispose", "None", "-delay", "10", "(", "-size",
                               "30x20", "gradient:red-blue", "-repage", "60x50+0+0", ")", "(",
                               "-size", "20x20", "gradient:green-yellow", "-repage", "60x50+30+20",
                               ")", "-loop", "0", Files / "local.gif"})
                .Status,
            0);
  const size_t PictureBytes = 60 * 50 * 4;
  const std::vector<std::string> Original = CoalescedPictures(Files / "local.gif", PictureBytes);
  struct TCase {
    const char* What;
    bool Sort, All, Merge;
  };
  for (const TCase& Case : {TCase{"as shown", true, true, false}, TCase{"merged", true, true, true},
                            TCase{"maps only", false, true, true}}) {
    SCOPED_TRACE(Case.What);
    FDocument.LoadFromFile(Files / "local.gif");
    Run([&](TfrmGifOptimize* Wizard) {
      Wizard->chkPaletteSort->SetChecked(Case.Sort);
      Wizard->chkOptAll->SetChecked(Case.All);
      Wizard->chkRemoveLocal->SetChecked(Case.Merge);
      TUITest::Click(Wizard->btnNext);
      TUITest::Click(Wizard->btnNext);
      ASSERT_NE(Wizard->WorkingCopy(), nullptr);
      Wizard->WorkingCopy()->SaveToFile(Files / "optimized.gif");
      Wizard->SetModalResult(mrCancel);
    });
    const std::vector<std::string> Shown = CoalescedPictures(Files / "optimized.gif", PictureBytes);
    ASSERT_EQ(Shown.size(), Original.size());
    for (size_t i = 0; i < Shown.size(); ++i)
      EXPECT_TRUE(Shown[i] == Original[i]) << "picture " << i;
  }
}

// ImageMagick's sprites over a picture of 100 colours, each sprite with a
// local map of two colours and disposed to what was before: one map of all
// the colours would code every sprite at seven bits. With every box ticked
// the wizard gives no more than the optimiser's options alone, and the
// animation takes the saving.
TEST_F(OptimizeWizardTest, EveryBoxTickedGivesNoMoreThanTheOptionsAlone) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  ztest::TTempFolder Files;
  std::vector<std::string> Sprites{"convert", "-dispose",  "None",     "(",      "-size",
                                   "64x48",   "gradient:red-blue",     "-colors", "100",
                                   ")",       "-dispose", "Previous", "-delay", "10"};
  for (int i = 0; i < 8; ++i)
    Sprites.insert(Sprites.end(),
                   {"(", "-size", "12x12", "xc:none", "-fill",
                    "hsl(" + std::to_string(i * 45) + ",100%,40%)", "-draw", "circle 6,6 6,1",
                    "-repage", "64x48+" + std::to_string(2 + i * 6) + "+" + std::to_string(2 + i * 4),
                    ")"});
  Sprites.insert(Sprites.end(), {"-loop", "0", Files / "sprites.gif"});
  ASSERT_EQ(ztest::RunProgram(Sprites).Status, 0);
  FDocument.LoadFromFile(Files / "sprites.gif");
  TGIFImage Alone;
  Alone.Assign(&FDocument);
  Alone.Optimize(opAll);
  const int64_t AloneSize = SavedSize(&Alone, true);
  const int64_t FileSize = static_cast<int64_t>(ztest::ReadFile(Files / "sprites.gif").size());
  ASSERT_LT(AloneSize, FileSize);
  int64_t WizardSize = -1;
  TUITest::AnswerNextModalForm([&](TCustomForm* Form) {
    auto* Wizard = static_cast<TfrmGifOptimize*>(Form);
    ASSERT_TRUE(Wizard->chkRemoveLocal->GetEnabled());
    for (widgets::TWsCheckBox* Box :
         {Wizard->chkOptAll, Wizard->chkRemoveLocal, Wizard->chkPaletteSort, Wizard->chkTrim,
          Wizard->chkDupPixels, Wizard->chkNonVisible})
      Box->SetChecked(true);
    TUITest::Click(Wizard->btnNext);
    TUITest::Click(Wizard->btnNext);
    WizardSize = SavedSize(Wizard->WorkingCopy(), true);
    TUITest::Click(Wizard->btnNext);  // Finish
  });
  EXPECT_EQ(RunOptimizeWizard(Application, &FDocument, FileSize), ooReplaced);
  EXPECT_LE(WizardSize, AloneSize);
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
