// The parameters dialog: pages, working copies and their coupling, the
// write-back, values from files kept within the controls, the preview with
// its sizes, progress and palettes, and the dialog driven as a user would.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "imaging/core/pictor_palette_dialog.h"
#include "imaging/core/pictor_proc.h"
#include "imaging/core/px_containers.h"
#include "imaging/core/px_arith.h"
#include "imaging/core/px_bitmap.h"
#include "imaging/io/pictor_io.h"
#include "imaging/view/io_previews.h"
#include "imaging/view/pictor_view.h"
#include "imaging_view_test_support.h"
#include "platform/forms/buttons.h"
#include "platform/forms/com_ctrls.h"
#include "platform/forms/ext_ctrls.h"
#include "platform/forms/std_ctrls.h"
#include "platform/forms/std_edits.h"
#include "platform/forms/std_lists.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/input.h"
#include "testing/golden.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"
#include "testing/ui/ui_test_kit.h"

namespace {

using namespace viewtest;

// Each test gets a TPictorIO holding a 64 x 48 gradient with a colour of its own for every pixel,
// so any colour reduction visibly changes it. The dialogs are full rather than simplified, and
// messages are in English.
class IOPreviews : public TViewFixture {
 protected:
  void SetUp() override {
    TViewFixture::SetUp();
    // Fixed-metric fonts keep the layouts and the golden screenshots independent of the host's
    // fonts.
    FDisplay.UseFixedMetricFonts();
    FIO = std::make_unique<TPictorIO>(nullptr);
    FillGradient(*FIO->GetPxBitmap(), 64, 48);
    FIO->SimplifiedParamsDialogs = false;
    FIO->MsgLanguage = msEnglish;
    // A handler that raises fails the test instead of waiting in a message box.
    Application->OnException = [](TObject*, Exception* E) { ADD_FAILURE() << E->Message; };
  }
  void TearDown() override {
    // TUITest state is released first, then the handler, then the component, all before the
    // fixture pumps messages and finalizes the unit.
    TUITest::ReleaseAll();
    Application->OnException = nullptr;
    FIO.reset();
    TViewFixture::TearDown();
  }
  // Runs the dialog for Pages from the component; Script sees it up and
  // idle, and the dialog is cancelled afterwards unless the script ended it.
  bool Run(TIOPreviewsPages Pages, const std::function<void(TfIOPreviews*)>& Script) {
    // Seen tells whether the dialog appeared at all; DoPreviews' result is returned as it is.
    bool Seen = false;
    TUITest::AnswerNextModalForm([&](TCustomForm* Form) {
      Seen = true;
      auto* Dialog = dynamic_cast<TfIOPreviews*>(Form);
      ASSERT_NE(Dialog, nullptr);
      Script(Dialog);
      // A modal result still at mrNone would leave the dialog waiting, so it is cancelled here; a
      // script that clicked OK or Cancel has already set one.
      if (Form->GetModalResult() == mrNone) Form->SetModalResult(mrCancel);
    });
    const bool Result = FIO->DoPreviews(Pages);
    // When no dialog was shown, the queued answer is withdrawn so that it can't answer a modal
    // form of a later case.
    if (!Seen) TUITest::AnswerNextModalForm(nullptr);
    return Result;
  }
  // The dialog shown modeless, for scripts that open the modal pickers.
  std::unique_ptr<TfIOPreviews> Open(TIOPreviewsPages Pages) {
    // The dialog is shown modeless, so a test can click panels that open the modal pickers and
    // answer them with AnswerNextModalForm; RunUntilIdle lets it finish showing.
    std::unique_ptr<TfIOPreviews> Dialog(CreateIOPreviews(FIO.get()));
    EXPECT_TRUE(Dialog->SelectPages(Pages));
    Dialog->Show();
    TUITest::RunUntilIdle();
    return Dialog;
  }
  // Makes Page the active one as a click on its tab would.
  static void ChoosePage(TfIOPreviews* D, TTabSheet* Page) {
    bool Allow = true;
    // Changing, the page switch and Change are called in the order a tab click raises them.
    D->PageControl1Changing(D->PageControl1, Allow);
    D->PageControl1->SetActivePage(Page);
    D->PageControl1Change(D->PageControl1);
  }
  // A user's choice in a drop-down list: the item, then its change event.
  static void Choose(TComboBox* Combo, Integer Index) {
    // The change handler is called explicitly after the index is set, as a user's pick would raise
    // it.
    Combo->SetItemIndex(Index);
    if (Combo->OnChange) Combo->OnChange(Combo);
  }
  static std::vector<std::string> VisibleTabs(TfIOPreviews* D) {
    std::vector<std::string> Names;
    // Collects the names in page order and leaves hidden tabs out.
    for (Integer i = 0; i < D->PageControl1->GetPageCount(); ++i)
      if (D->PageControl1->GetPage(i)->GetTabVisible())
        Names.push_back(D->PageControl1->GetPage(i)->GetName());
    return Names;
  }
  static std::string Caption(TfIOPreviews* D, const char* Name) {
    // Assumes that Name names a TControl, since the result of FindComponent is cast without a
    // check.
    return dynamic_cast<TControl*>(D->FindComponent(Name))->GetCaption();
  }
  static std::vector<TColor> Pixels(TBitmap* Bitmap) {
    // Reads row by row through the canvas, so bitmaps of any pixel format compare by colour.
    std::vector<TColor> All;
    for (Integer y = 0; y < Bitmap->GetHeight(); ++y)
      for (Integer x = 0; x < Bitmap->GetWidth(); ++x)
        All.push_back(Bitmap->GetCanvas()->GetPixel(x, y));
    return All;
  }

  // Distinct colours of a bitmap of any depth.
  static size_t CountColors(TBitmap* Bitmap) {
    const std::vector<TColor> All = Pixels(Bitmap);
    return std::set<TColor>(All.begin(), All.end()).size();
  }

  ztest::TDisplayGuard FDisplay;
  std::unique_ptr<TPictorIO> FIO;
};

// Tabs lists the expected visible tabs in page order, and its first entry is the active page. An
// empty list means DoPreviews shows no dialog: WMF has no page, and a set with no known flags
// selects nothing. ByFileType adds the page of the parameters' file type, here PNG after the JPEG
// page. The simplified layout shows its own JPEG, TIFF and GIF sheets.
TEST_F(IOPreviews, SelectPagesShowsTheChosenTabsOrNothing) {
  struct TCase {
    const char* Name;
    TIOPreviewsPages Pages;
    TPxFileType FileType;
    bool Simplified;
    std::vector<std::string> Tabs;  // empty: not shown
  };
  const TCase Cases[] = {
      {"by type, no page for WMF", ioppByFileType, iftWMF, false, {}},
      {"no flags", 0, iftPNG, false, {}},
      {"unknown bits only", 1 << 12, iftPNG, false, {}},
      {"JPEG and the PNG type", ioppByFileType | ioppJPEG, iftPNG, false,
       {"TabSheetJPEG1", "TabSheetPNG1"}},
      {"by type JPEG 2000", ioppByFileType, iftJ2K, false, {"TabSheetJ20001"}},
      {"all, simplified", ioppAll, 0, true,
       {"TabSheetBMP1", "TabSheetPCX1", "TabSheetPNG1", "TabSheetTGA1", "TabSheetJ20001",
        "TabSheetJPEG2", "TabSheetTIFF2", "TabSheetGIF2"}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Each case sets FileType and the layout before Run, since both decide which pages show.
    FIO->GetParams()->FileType = Case.FileType;
    FIO->SimplifiedParamsDialogs = Case.Simplified;
    bool Shown = false;
    Run(Case.Pages, [&](TfIOPreviews* D) {
      Shown = true;
      EXPECT_EQ(VisibleTabs(D), Case.Tabs);
      EXPECT_EQ(D->PageControl1->GetActivePage()->GetName(), Case.Tabs.front());
    });
    EXPECT_EQ(Shown, !Case.Tabs.empty());
  }
}

// Text put straight into the quality edit is clamped to 0..100, while empty text or a number too
// large for Integer falls back to 50. The start value of 80 shows that the fallback does not keep
// the old value, and the track bar follows the edit at once.
TEST_F(IOPreviews, TypedNumbersAreClampedOrFallBackToTheDefault) {
  struct TCase {
    const char* Text;
    Integer Quality;
  };
  const TCase Cases[] = {{"150", 100}, {"-5", 0}, {"99999999999", 50}, {"", 50}, {"37", 37}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    FIO->GetParams()->JpegQuality = 80;
    EXPECT_TRUE(Run(ioppJPEG, [&](TfIOPreviews* D) {
      D->Edit22->SetText(Case.Text);  // as a paste puts it there
      EXPECT_EQ(D->TrackBar13->GetPosition(), Case.Quality);
      TUITest::Click(D->Button1);
    }));
    EXPECT_EQ(FIO->GetParams()->JpegQuality, Case.Quality);
  }
  // Typed key by key: the first letter already falls back to 50.
  EXPECT_TRUE(Run(ioppJPEG, [&](TfIOPreviews* D) {
    D->Edit22->SetFocus();
    D->Edit22->SelectAll();
    // Selecting all first makes 'a' replace the number, and the later letters keep the text
    // non-numeric.
    TUITest::TypeText("abc");
    TUITest::RunUntilIdle();
    TUITest::Click(D->Button1);
  }));
  EXPECT_EQ(FIO->GetParams()->JpegQuality, 50);
}

// A change in one TIFF combo adjusts the others and the working copy's compression, photometric,
// samples and bits, in both the full and the simplified layout. Example: choosing CMYK (ComboBox3
// index 5) from a true-colour RGB start gives photometric 5, colours index 4 and 4 samples of 8
// bits.
TEST_F(IOPreviews, TiffCombosFollowEachOther) {
  struct TCase {
    const char* Name;
    bool Full;
    Integer Compression, Photometric, Colors;  // controls before (full page) or compression, colours
    const char* Changed;
    Integer Choice;
    Integer WantCompression, WantPhotometric, WantColors, WantSamples, WantBits;
  };
  // Full page: ComboBox2 compression, ComboBox3 photometric, ComboBox4
  // colours. Simplified: ComboBox16 compression, ComboBox17 colours.
  const TCase Cases[] = {
      {"CMYK takes true colour", true, 0, 2, 4, "ComboBox3", 5, 0, 5, 4, 4, 8},
      {"a palette takes 256", true, 0, 2, 4, "ComboBox3", 3, 0, 3, 2, 1, 8},
      {"grey lowers true colour", true, 0, 2, 4, "ComboBox3", 0, 0, 0, 2, 1, 8},
      {"B/W makes RGB grey", true, 0, 2, 4, "ComboBox4", 0, 0, 1, 0, 1, 1},
      {"16 colours need a palette", true, 0, 2, 4, "ComboBox4", 1, 0, 3, 1, 1, 4},
      {"256 colours of RGB", true, 0, 2, 4, "ComboBox4", 2, 0, 3, 2, 1, 8},
      {"fax takes black and white", false, 0, -1, 3, "ComboBox16", 3, 3, 1, 0, 1, 1},
      {"JPEG takes true colour", false, 0, -1, 0, "ComboBox16", 7, 7, 6, 3, 3, 8},
      {"PackBits", false, 0, -1, 3, "ComboBox16", 6, 8, 2, 3, 3, 8},
      {"greys end fax", false, 3, -1, 0, "ComboBox17", 2, 0, 1, 2, 1, 8},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    FIO->SimplifiedParamsDialogs = !Case.Full;
    TIOParamsVals& P = *FIO->GetParams();
    P.TiffCompression = Byte(Case.Compression);
    P.TiffPhotometric = 2;
    P.SamplesPerPixel = 3;
    P.BitsPerSample = 8;
    // Compression 3 starts from a 1-bit, one-sample picture with photometric 1, so the 'greys end
    // fax' case begins from a consistent fax setup.
    if (Case.Compression == 3) {
      P.TiffPhotometric = 1;
      P.SamplesPerPixel = 1;
      P.BitsPerSample = 1;
    }
    Run(ioppTIFF, [&](TfIOPreviews* D) {
      Choose(dynamic_cast<TComboBox*>(D->FindComponent(Case.Changed)), Case.Choice);
      // The dialog's working copy is checked rather than the caller's parameters, since the dialog
      // is cancelled afterwards.
      const TIOParamsVals& W = *D->GetWork();
      EXPECT_EQ(W.TiffCompression, Case.WantCompression);
      EXPECT_EQ(W.TiffPhotometric, Case.WantPhotometric);
      EXPECT_EQ(W.SamplesPerPixel, Case.WantSamples);
      EXPECT_EQ(W.BitsPerSample, Case.WantBits);
      EXPECT_EQ((Case.Full ? D->ComboBox4 : D->ComboBox17)->GetItemIndex(), Case.WantColors);
      if (Case.Full) {
        EXPECT_EQ(D->ComboBox3->GetItemIndex(), Case.WantPhotometric);
      }
      // Button4 must be enabled after each of these changes.
      EXPECT_TRUE(D->Button4->GetEnabled());
    });
  }
}

// OK (Button1) writes the active page's choice into the caller's parameters. Each case starts from
// 3 samples of 8 bits and J2kColorSpace 1, so each expected value shows a real write: BMP's
// 65536-colour entry is stored as 3 samples of 5 bits, while its 32-bit entry is stored as plain
// true colour.
TEST_F(IOPreviews, OkWritesTheActivePageBack) {
  struct TCase {
    const char* Name;
    Word Page;
    const char* Combo;
    Integer Choice;
    std::function<void(const TIOParamsVals&)> Check;
  };
  const TCase Cases[] = {
      {"BMP 65536 colours", ioppBMP, "ComboBox7", 3,
       [](const TIOParamsVals& P) {
         EXPECT_EQ(P.SamplesPerPixel, 3);
         EXPECT_EQ(P.BitsPerSample, 5);
       }},
      {"BMP 32-bit is true colour", ioppBMP, "ComboBox7", 5,
       [](const TIOParamsVals& P) {
         EXPECT_EQ(P.SamplesPerPixel, 3);
         EXPECT_EQ(P.BitsPerSample, 8);
       }},
      {"PCX 16 colours", ioppPCX, "ComboBox9", 1,
       [](const TIOParamsVals& P) {
         EXPECT_EQ(P.SamplesPerPixel, 1);
         EXPECT_EQ(P.BitsPerSample, 4);
       }},
      {"PNG 256 colours", ioppPNG, "ComboBox10", 1,
       [](const TIOParamsVals& P) {
         EXPECT_EQ(P.SamplesPerPixel, 1);
         EXPECT_EQ(P.BitsPerSample, 8);
       }},
      {"Targa black and white", ioppTGA, "ComboBox14", 0,
       [](const TIOParamsVals& P) {
         EXPECT_EQ(P.SamplesPerPixel, 1);
         EXPECT_EQ(P.BitsPerSample, 1);
       }},
      {"JPEG 2000 grey", ioppJ2000, "ComboBox15", 0,
       [](const TIOParamsVals& P) {
         EXPECT_EQ(P.SamplesPerPixel, 1);
         EXPECT_EQ(P.BitsPerSample, 8);
         EXPECT_EQ(P.J2kColorSpace, 0);
       }},
      {"GIF 32 colours", ioppGIF, "ComboBox5", 4,
       [](const TIOParamsVals& P) { EXPECT_EQ(P.BitsPerSample, 5); }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TIOParamsVals& P = *FIO->GetParams();
    P.SamplesPerPixel = 3;
    P.BitsPerSample = 8;
    P.J2kColorSpace = 1;
    EXPECT_TRUE(Run(Case.Page, [&](TfIOPreviews* D) {
      Choose(dynamic_cast<TComboBox*>(D->FindComponent(Case.Combo)), Case.Choice);
      TUITest::Click(D->Button1);
    }));
    // Check reads P, the caller's parameters, after the dialog has closed.
    Case.Check(P);
  }
}

// With the Apply button, Button4 is visible but disabled until something changes. A change on the
// BMP page is lost once the user leaves the page, because coming back rereads the parameters and
// shows index 4 again. Apply writes PNG level 9 and disables itself; the later change to 1
// followed by Cancel leaves that write in place, and DoPreviews returns false.
TEST_F(IOPreviews, PagesRereadTheParametersAndApplyOutlivesCancel) {
  FIO->SetPreviewsParams(TIOPreviewsParams{ioppApplyButton});
  TIOParamsVals& P = *FIO->GetParams();
  P.SamplesPerPixel = 3;
  P.BitsPerSample = 8;
  P.PngCompressionLevel = 5;
  EXPECT_FALSE(Run(ioppBMP | ioppPNG, [&](TfIOPreviews* D) {
    EXPECT_TRUE(D->Button4->GetVisible());
    EXPECT_FALSE(D->Button4->GetEnabled());
    Choose(D->ComboBox7, 0);  // BMP black and white, not applied
    ChoosePage(D, D->TabSheetPNG1);
    ChoosePage(D, D->TabSheetBMP1);
    EXPECT_EQ(D->ComboBox7->GetItemIndex(), 4);
    ChoosePage(D, D->TabSheetPNG1);
    Choose(D->ComboBox12, 9);
    EXPECT_TRUE(D->Button4->GetEnabled());
    TUITest::Click(D->Button4);
    EXPECT_FALSE(D->Button4->GetEnabled());
    Choose(D->ComboBox12, 1);  // changed after Apply, then cancelled
    TUITest::Click(D->Button2);
  }));
  // Level 9 is the applied one, and 8 bits show that the unapplied BMP choice never reached the
  // parameters.
  EXPECT_EQ(P.PngCompressionLevel, 9);
  EXPECT_EQ(P.BitsPerSample, 8);
}

// Values read from a file may lie outside what the controls offer. Each case sets one kind of
// out-of-range value on top of the defaults, and every visible page is visited in both layouts. On
// each page, every combo must point at one of its items, and every track bar of the dialog, on
// that page or not, must lie within its limits.
TEST_F(IOPreviews, ValuesFromAFileReachTheControlsWithinTheirRanges) {
  struct TCase {
    const char* Name;
    std::function<void(TIOParamsVals&)> Set;
  };
  const TCase Cases[] = {
      {"bits 0", [](TIOParamsVals& P) { P.BitsPerSample = 0; }},
      {"bits 16", [](TIOParamsVals& P) { P.BitsPerSample = 16; }},
      {"bits 255", [](TIOParamsVals& P) { P.BitsPerSample = 255; }},
      {"compression 9", [](TIOParamsVals& P) { P.TiffCompression = 9; }},
      {"compression 255", [](TIOParamsVals& P) { P.TiffCompression = 255; }},
      {"photometric 8", [](TIOParamsVals& P) { P.TiffPhotometric = 8; }},
      {"colour spaces 9",
       [](TIOParamsVals& P) {
         P.JpegColorSpace = 9;
         P.J2kColorSpace = 9;
       }},
      {"PNG filter 3", [](TIOParamsVals& P) { P.PngFilter = 3; }},
      {"PNG filter 4", [](TIOParamsVals& P) { P.PngFilter = 4; }},
      {"PNG compression 12", [](TIOParamsVals& P) { P.PngCompressionLevel = 12; }},
      {"indexes -1",
       [](TIOParamsVals& P) {
         P.TiffImageIndex = -1;
         P.GifImageIndex = -1;
         P.JpegQuality = -1;
         P.J2kRate = -3;
       }},
      {"indexes 70000",
       [](TIOParamsVals& P) {
         P.TiffImageIndex = 70000;
         P.GifImageIndex = 70000;
         P.JpegQuality = 70000;
         P.J2kRate = 1e9;
       }},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Defaults are restored per case, so only that case's values are out of range.
    FIO->GetParams()->SetDefaultParams();
    Case.Set(*FIO->GetParams());
    for (bool Simplified : {false, true}) {
      FIO->SimplifiedParamsDialogs = Simplified;
      Run(ioppAll, [&](TfIOPreviews* D) {
        for (Integer i = 0; i < D->PageControl1->GetPageCount(); ++i) {
          TTabSheet* Page = D->PageControl1->GetPage(i);
          if (!Page->GetTabVisible()) continue;
          ChoosePage(D, Page);
          for (Integer c = 0; c < D->GetComponentCount(); ++c) {
            TComponent* C = D->GetComponent(c);
            if (auto* Combo = dynamic_cast<TComboBox*>(C); Combo && Combo->GetParent() == Page) {
              EXPECT_GE(Combo->GetItemIndex(), 0) << Combo->GetName();
              EXPECT_LT(Combo->GetItemIndex(), Combo->GetItems()->GetCount()) << Combo->GetName();
            }
            if (auto* Bar = dynamic_cast<TTrackBar*>(C)) {
              EXPECT_GE(Bar->GetPosition(), Bar->GetMin());
              EXPECT_LE(Bar->GetPosition(), Bar->GetMax());
            }
          }
          // Up-down buddies hold numbers of their range.
          int32_t Index = -1;
          // Edit1 and Edit9 are checked only on the page that holds them, and their text must
          // parse as an integer in 0..1000.
          for (TEdit* Edit : {D->Edit1, D->Edit9})
            if (Edit->GetParent() == Page) {
              ASSERT_TRUE(TryStrToInt(Edit->GetText(), Index));
              EXPECT_GE(Index, 0);
              EXPECT_LE(Index, 1000);
            }
        }
      });
    }
  }
}

// SpeedButton1 is the lock and starts up: a colour change leaves the preview as it was until
// Preview (Button3) renders it, and the first entry then gives at most two colours. With the lock
// down, entry 3 gives more than 2 and at most 16 colours.
TEST_F(IOPreviews, WithTheLockUpChangesWaitForPreview) {
  Run(ioppGIF, [&](TfIOPreviews* D) {
    EXPECT_FALSE(D->SpeedButton1->GetDown());
    EXPECT_TRUE(D->Button3->GetEnabled());
    const std::vector<TColor> Before = Pixels(D->Pictor2->GetBitmap());
    Choose(D->ComboBox5, 0);
    EXPECT_EQ(Pixels(D->Pictor2->GetBitmap()), Before);
    TUITest::Click(D->Button3);
    EXPECT_NE(Pixels(D->Pictor2->GetBitmap()), Before);
    EXPECT_LE(CountColors(D->Pictor2->GetBitmap()), 2u);
    // Down, the lock renders every change at once and Preview has no use.
    TUITest::Click(D->SpeedButton1);
    EXPECT_TRUE(D->SpeedButton1->GetDown());
    EXPECT_FALSE(D->Button3->GetEnabled());
    Choose(D->ComboBox5, 3);
    EXPECT_LE(CountColors(D->Pictor2->GetBitmap()), 16u);
    EXPECT_GT(CountColors(D->Pictor2->GetBitmap()), 2u);
  });
}

// The original progress handler is wrapped so the bar's position is recorded right after the
// dialog has set it. The positions never fall, reach exactly 50 on the way and end at 100, and the
// bar is back at 0 once the preview is done.
TEST_F(IOPreviews, JpegProgressRunsThroughEncodeAndDecode) {
  Run(ioppJPEG, [&](TfIOPreviews* D) {
    std::vector<Integer> Seen;
    TPxProgressEvent Original = D->GetPreviewIO()->OnProgress;
    D->GetPreviewIO()->OnProgress = [&](TObject* Sender, Integer Percent) {
      Original(Sender, Percent);
      Seen.push_back(D->ProgressBar1->GetPosition());
    };
    D->UpdatePreview(D->Pictor2);
    ASSERT_FALSE(Seen.empty());
    EXPECT_TRUE(std::is_sorted(Seen.begin(), Seen.end()));
    EXPECT_NE(std::find(Seen.begin(), Seen.end(), 50), Seen.end());
    EXPECT_EQ(Seen.back(), 100);
    EXPECT_EQ(D->ProgressBar1->GetPosition(), 0);
    // The JPEG size is known only after the encode, while Label4 shows the uncompressed size.
    EXPECT_NE(Caption(D, "Label25"), "unknown");
    EXPECT_EQ(Caption(D, "Label4"), "9216 bytes");  // 64 x 3 bytes a row, 48 rows
  });
}

// A preview renders through the dialog's own TPictorIO, whose parameters are first given a stale
// 7-entry palette. Afterwards the stored entry count must match the case (not checked at -1), the
// pointer and the count must agree, and the caller's parameters keep their values. The Unchanged
// cases, CMYK and 16-bit TIFF, show the source pixels as they are; the others differ from it and
// stay within MaxColors when that is above 0.
TEST_F(IOPreviews, ReductionsKeepTheirPalettes) {
  struct TCase {
    const char* Name;
    Word Page;
    Integer Samples, Bits, Photometric;
    Integer StoredEntries;  // -1: whatever the writer left
    bool Unchanged;         // the preview is the source as it is
    size_t MaxColors;
  };
  const TCase Cases[] = {
      {"GIF 16 colours", ioppGIF, 1, 4, 2, 16, false, 16},
      {"TIFF CMYK", ioppTIFF, 4, 8, 5, -1, true, 0},
      {"TIFF 65536 colours", ioppTIFF, 1, 16, 1, 0, true, 0},
      {"TIFF palette of 16", ioppTIFF, 1, 4, 3, 16, false, 16},
      {"TIFF 8-bit grey", ioppTIFF, 1, 8, 1, 0, false, 256},
      {"PNG black and white", ioppPNG, 1, 1, 2, 2, false, 2},
      {"BMP 16 colours", ioppBMP, 1, 4, 2, -1, false, 16},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TIOParamsVals& P = *FIO->GetParams();
    P.SamplesPerPixel = Case.Samples;
    P.BitsPerSample = Case.Bits;
    P.TiffPhotometric = Byte(Case.Photometric);
    Run(Case.Page, [&](TfIOPreviews* D) {
      TIOParamsVals& Private = *D->GetPreviewIO()->GetParams();
      // A palette left by an earlier preview.
      Private.ColorMap = std::make_unique<TPxRGBTriple[]>(7);
      Private.ColorMapCount = 7;
      D->UpdatePreview(D->Pictor2);
      TBitmap* Result = D->Pictor2->GetBitmap();
      if (Case.StoredEntries >= 0) {
        EXPECT_EQ(Private.ColorMapCount, Case.StoredEntries);
      }
      // A null palette must go with a count of 0, and a non-null one with a count above 0.
      EXPECT_EQ(Private.ColorMap == nullptr, Private.ColorMapCount == 0);
      if (Case.Unchanged) {
        EXPECT_EQ(Pixels(Result), Pixels(D->Pictor1->GetBitmap()));
      } else {
        EXPECT_NE(Pixels(Result), Pixels(D->Pictor1->GetBitmap()));
      }
      if (Case.MaxColors > 0) {
        EXPECT_LE(CountColors(Result), Case.MaxColors);
      }
      EXPECT_EQ(P.SamplesPerPixel, Case.Samples);  // the caller's are never touched
    });
  }
}

// ioppDefaultLockPreview opens with the lock down, so the GIF page renders at once and stores a
// 16-entry palette. Panel3's picker shows the English Cancel caption and hands back the colour of
// the clicked cell.
TEST_F(IOPreviews, ColourPanelsOfferOnlyTheStoredPalette) {
  TIOParamsVals& P = *FIO->GetParams();
  P.SamplesPerPixel = 1;
  P.BitsPerSample = 4;
  P.GifTransparent = true;
  FIO->SetPreviewsParams(TIOPreviewsParams{ioppDefaultLockPreview});
  std::unique_ptr<TfIOPreviews> D = Open(ioppGIF | ioppPNG);
  TIOParamsVals& Private = *D->GetPreviewIO()->GetParams();
  EXPECT_EQ(Private.ColorMapCount, 16);
  std::string CancelShown;
  TUITest::AnswerNextModalForm([&](TCustomForm* Form) {
    auto* Picker = dynamic_cast<TPictorPaletteDialog*>(Form);
    ASSERT_NE(Picker, nullptr);
    CancelShown = Picker->GetCancelButton()->GetCaption();
    // The sixth cell of the grid, 32 cells of 16 pixels to a row.
    TUITest::ClickAt(Form, 5 * 16 + 8, 8);
  });
  D->Panel3Click(D->Panel3);
  EXPECT_EQ(CancelShown, "&Cancel");
  // The panel takes entry 5 of the stored palette, which is the cell that was clicked.
  EXPECT_EQ(D->Panel3->GetColor(), RGBToTColor(Private.ColorMap[5]));
  // On the PNG page with the lock up the stored palette is still the GIF's
  // 16 entries; the picker for 256 colours renders the page first.
  TUITest::Click(D->SpeedButton1);
  EXPECT_FALSE(D->SpeedButton1->GetDown());
  ChoosePage(D.get(), D->TabSheetPNG1);
  Choose(D->ComboBox10, 1);
  EXPECT_EQ(Private.ColorMapCount, 16);
  Integer CountAtPicker = 0;
  TUITest::AnswerNextModalForm([&](TCustomForm* Form) {
    CountAtPicker = Private.ColorMapCount;
    Form->SetModalResult(mrCancel);
  });
  D->Panel1Click(D->Panel1);
  EXPECT_EQ(CountAtPicker, 256);
  // True colour has no palette: the platform's colour dialog answers.
  Choose(D->ComboBox10, 2);
  TUITest::AnswerNextColorDialog(clRed);
  D->Panel1Click(D->Panel1);
  EXPECT_EQ(Private.ColorMapCount, 0);
  EXPECT_EQ(D->Panel1->GetColor(), clRed);
  // OK is called directly, because the dialog is modeless here.
  D->Button1Click(D->Button1);
  EXPECT_EQ(RGBToTColor(P.PngBackground), clRed);
}

// A compressor that throws makes the GIF size show as unknown. Setting the compressor back to null
// shows a size again, so the label follows the encode and not the page.
TEST_F(IOPreviews, AFailedEncodeShowsAnUnknownSize) {
  FIO->GetParams()->GifLZWCompressor = [](TStream*, Integer, Integer, Integer, const Byte*, bool) {
    throw EAbort("stopped");
  };
  Run(ioppGIF, [&](TfIOPreviews* D) {
    D->UpdatePreview(D->Pictor2);
    EXPECT_EQ(Caption(D, "Label30"), "unknown");
    // The reduced picture is shown all the same.
    EXPECT_LE(CountColors(D->Pictor2->GetBitmap()), 256u);
  });
  FIO->GetParams()->GifLZWCompressor = nullptr;
  Run(ioppGIF, [&](TfIOPreviews* D) {
    D->UpdatePreview(D->Pictor2);
    EXPECT_NE(Caption(D, "Label30"), "unknown");
  });
}

// The 400 x 300 picture is larger than the view, so the origin can move. Zoom and origin set on
// Pictor1 must show up on Pictor2, and an origin above 0 proves that a scroll happened.
TEST_F(IOPreviews, TheResultViewFollowsTheSourceView) {
  FillGradient(*FIO->GetPxBitmap(), 400, 300);
  Run(ioppPNG, [&](TfIOPreviews* D) {
    D->UpdatePreview(D->Pictor2);
    D->Pictor1->SetZoom(200);
    D->Pictor1->SetViewOrigin(40, 30);
    EXPECT_EQ(D->Pictor2->GetZoom(), 200);
    EXPECT_EQ(D->Pictor2->GetViewOriginX(), D->Pictor1->GetViewOriginX());
    EXPECT_EQ(D->Pictor2->GetViewOriginY(), D->Pictor1->GetViewOriginY());
    EXPECT_GT(D->Pictor2->GetViewOriginX(), 0);
  });
}

// The dialog is driven by keyboard only: Ctrl+Tab from the JPEG page reaches PNG, the page
// ByFileType adds for FileType PNG. Apply writes 1 sample of 8 bits at once, and OK then writes
// filter 1.
TEST_F(IOPreviews, ThePngPageDrivenByTheUser) {
  TIOParamsVals& P = *FIO->GetParams();
  P.FileType = iftPNG;
  P.SamplesPerPixel = 3;
  P.BitsPerSample = 8;
  P.PngFilter = 0;
  FIO->SetPreviewsParams(TIOPreviewsParams{ioppApplyButton});
  EXPECT_TRUE(Run(ioppByFileType | ioppJPEG, [&](TfIOPreviews* D) {
    EXPECT_EQ(D->PageControl1->GetActivePage(), D->TabSheetJPEG1);
    D->PageControl1->SetFocus();
    TUITest::PressKey(VK_TAB, TShiftState{ssCtrl});
    TUITest::RunUntilIdle();
    ASSERT_EQ(D->PageControl1->GetActivePage(), D->TabSheetPNG1);
    D->ComboBox10->SetFocus();
    TUITest::PressKey(VK_UP);  // 16M to 256
    D->ComboBox11->SetFocus();
    TUITest::PressKey(VK_DOWN);  // None to Sub
    TUITest::RunUntilIdle();
    TUITest::Click(D->Button3);
    EXPECT_LE(CountColors(D->Pictor2->GetBitmap()), 256u);
    EXPECT_NE(Caption(D, "Label53"), "");
    TUITest::Click(D->Button4);
    EXPECT_EQ(P.BitsPerSample, 8);
    EXPECT_EQ(P.SamplesPerPixel, 1);
    TUITest::Click(D->Button1);
  }));
  EXPECT_EQ(P.PngFilter, 1);
  EXPECT_EQ(P.SamplesPerPixel, 1);
}

// Compares the dialog, after one preview render, with stored golden images: the full layout with
// the JPEG and TIFF pages, and the simplified layout with all pages.
TEST_F(IOPreviews, Screenshots) {
  struct TCase {
    bool Simplified;
    TIOPreviewsPages Pages;
    const char* Golden;
  };
  const TCase Cases[] = {{false, ioppJPEG | ioppTIFF, "golden/io_previews_jpeg.png"},
                         {true, ioppAll, "golden/io_previews_simplified.png"}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Golden);
    FIO->SimplifiedParamsDialogs = Case.Simplified;
    Run(Case.Pages, [&](TfIOPreviews* D) {
      D->UpdatePreview(D->Pictor2);
      TUITest::RunUntilIdle();
      EXPECT_TRUE(ztest::MatchesGolden(D->GetHandle(), Case.Golden));
    });
  }
}

// The size the JPEG page shows is the size of the file written with the
// same settings, and another reader finds the quality chosen.
TEST_F(IOPreviews, JpegSizesMatchTheWrittenFile) {
  // identify is needed to read the quality back, so the test is skipped when ImageMagick is
  // missing.
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  ztest::TTempFolder Folder;
  for (Integer Quality : {10, 50, 95}) {
    SCOPED_TRACE(Quality);
    std::string Shown;
    EXPECT_TRUE(Run(ioppJPEG, [&](TfIOPreviews* D) {
      // The quality is typed into Edit22 before the preview, so Label25 shows the size measured
      // with it.
      D->Edit22->SetText(IntToStr(Quality));
      D->UpdatePreview(D->Pictor2);
      Shown = Caption(D, "Label25");
      TUITest::Click(D->Button1);
    }));
    const std::string Name = Folder / "q" + IntToStr(Quality) + ".jpg";
    // The file is written with the component's parameters, into which OK has written the quality.
    FIO->SaveToFile(Name);
    EXPECT_EQ(Shown, IntToStr(int64_t(ztest::ReadFile(Name).size())) + " bytes");
    const ztest::TRun Identify = ztest::RunProgram({"identify", "-format", "%Q", Name});
    // identify's %Q format prints the JPEG quality it finds in the file.
    EXPECT_EQ(Identify.Output, IntToStr(Quality));
  }
}

// What the preview relies on of the components below: a save into the null
// stream counts the bytes a real stream receives, and a reduction to two
// colours hands back black and white while none changes nothing.
TEST_F(IOPreviews, TheServicesThePreviewUses) {
  using TSave = void (TPictorIO::*)(TStream*);
  // Every writer is run into a memory stream and then into a null stream. Both sizes must agree
  // and be above zero, and AbortFlag must stay false after the first save.
  const std::pair<const char*, TSave> Saves[] = {
      {"JPEG", &TPictorIO::SaveToStreamJPEG}, {"TIFF", &TPictorIO::SaveToStreamTIFF},
      {"GIF", &TPictorIO::SaveToStreamGIF},   {"BMP", &TPictorIO::SaveToStreamBMP},
      {"PCX", &TPictorIO::SaveToStreamPCX},   {"PNG", &TPictorIO::SaveToStreamPNG},
      {"TGA", &TPictorIO::SaveToStreamTGA},   {"J2K", &TPictorIO::SaveToStreamJ2K}};
  FIO->GetParams()->TiffCompression = 5;  // LZW strips
  FIO->GetParams()->SamplesPerPixel = 1;
  FIO->GetParams()->BitsPerSample = 8;
  for (const auto& [Name, Save] : Saves) {
    SCOPED_TRACE(Name);
    TMemoryStream Memory;
    TNulStream Null;
    (FIO.get()->*Save)(&Memory);
    EXPECT_FALSE(FIO->AbortFlag);
    (FIO.get()->*Save)(&Null);
    EXPECT_GT(Memory.GetSize(), 0);
    EXPECT_EQ(Null.GetSize(), Memory.GetSize());
  }
  // ConvertToPalette with 0 leaves both the palette array and the 24-bit bitmap as they were; with
  // 2, it fills the array with black and white.
  TBitmap Image;
  FIO->GetPxBitmap()->AssignToTBitmap(&Image);
  TPictorProc Proc(nullptr);
  Proc.SetAutoUndo(false);
  Proc.SetAttachedBitmap(&Image);
  TPxRGBTriple Palette[2] = {{1, 2, 3}, {4, 5, 6}};
  Proc.ConvertToPalette(0, Palette, 1);
  EXPECT_EQ(RGBToTColor(Palette[0]), RGBToTColor(TPxRGBTriple{1, 2, 3}));
  EXPECT_EQ(Image.GetPixelFormat(), pf24bit);
  Proc.ConvertToPalette(2, Palette, 1);
  EXPECT_EQ(RGBToTColor(Palette[0]), clBlack);
  EXPECT_EQ(RGBToTColor(Palette[1]), clWhite);
}

}  // namespace
