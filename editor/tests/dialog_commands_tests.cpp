// The dialogs reached through the main window's commands: New with the
// real wizard end to end, each dialog command opening its dialog, the
// optimisation wizard's Finish filling the rows again, and an AVI import
// becoming the window's untitled animation.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/avi_import.h"
#include "editor/editor_messages.h"
#include "editor/file_utils.h"
#include "editor/gif_html_code_form.h"
#include "editor/gif_optimize_form.h"
#include "editor/new_gif_wizard_form.h"
#include "editor/swf_html_form.h"
#include "editor/tests/avi_test_support.h"
#include "editor/tests/live_main_support.h"
#include "platform/controls/filedlg.h"
#include "gif/gif_extensions.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/files.h"
#include "testing/giflib/giflib_reference.h"

namespace editortest {
namespace {

class DialogCommandTest : public LiveMainTest {
 protected:
  // A 24-bit picture of one colour.
  void WritePicture(const std::string& Name, TColor Color, Integer Width = 16,
                    Integer Height = 12) {
    TBitmap Bitmap;
    Bitmap.SetPixelFormat(pf24bit);
    Bitmap.SetSize(Width, Height);
    Bitmap.GetCanvas()->GetBrush()->SetColor(Color);
    Bitmap.GetCanvas()->FillRect(Rect(0, 0, Width, Height));
    Bitmap.SaveToFile(FFiles / Name);
  }
  // Opens a saved animation of Count frames as the window's document.
  void OpenAnimationOf(TfrmGifMain* Form, Integer Count, bool WithEmptyFrames = false) {
    TGIFImage Image;
    MakeAnimation(Image, Count, 8, 6);
    for (Integer i = 0; i < Count; ++i) AddControl(FrameOf(Image, i), 10);
    if (WithEmptyFrames) {
      // A wholly transparent frame, which the optimiser drops.
      FrameOf(Image, Count - 1)->GetExtensions()->Clear();
      AddControl(FrameOf(Image, Count - 1), 10, true)->SetTransparentColorIndex(0);
    }
    // A global map, as a save writes one: the file is no smaller for the
    // editor's saves.
    Image.GetGlobalColorMap()->Assign(FrameOf(Image, 0)->GetColorMap());
    Image.SaveToFile(FFiles / "start.gif");
    ASSERT_TRUE(Form->LoadAnimation(FFiles / "start.gif"));
  }
  ztest::TTempFolder FFiles;
};

TEST_F(DialogCommandTest, NewBuildsTheWizardsAnimation) {
  TLiveMain* Form = MakeLive();
  WritePicture("a.bmp", clRed);
  WritePicture("b.bmp", clLime);
  WritePicture("c.bmp", clBlue);
  std::vector<std::string> Pages;
  TUITest::AnswerNextModalForm([&](TCustomForm* Shown) {
    auto* Wizard = dynamic_cast<TfrmNewGifWizard*>(Shown);
    ASSERT_NE(Wizard, nullptr);
    Wizard->ImageFolder = FFiles.Path();
    TUITest::Click(Wizard->optLoopPlay);
    Wizard->spinLoop->SetValue(500);
    Wizard->spinDelay->SetValue(0.29);
    TUITest::Click(Wizard->btnNext);
    TUITest::AnswerNextFileDialog("\"a.bmp\" \"b.bmp\" \"c.bmp\"");
    TUITest::Click(Wizard->btnImageAdd);
    const TRect Row = Wizard->lbImages->ItemRect(1);
    TUITest::ClickAt(Wizard->lbImages, Row.Left + 4, Row.Top + 2);
    TUITest::Click(Wizard->btnMoveUp);
    TUITest::Click(Wizard->btnNext);
    TUITest::Click(Wizard->btnNext);  // Finish
  });
  Form->RunCommand(cmdNew);
  TUITest::RunUntilIdle();
  ExpectRowsMatchFrames(Form, {"b.bmp", "a.bmp", "c.bmp"});
  EXPECT_TRUE(Form->optLoopSpecified->GetChecked());
  EXPECT_EQ(Form->spinPlayTimes->GetIntegerValue(), 500);
  // Opaque pictures make opaque frames, and the box says so.
  EXPECT_FALSE(Form->chkAnimationTrans->GetChecked());
  for (Integer i = 0; i < 3; ++i) {
    TGIFSubImage* Frame = FrameOf(*Form->Document, i);
    ASSERT_NE(Frame->GetGraphicControlExtension(), nullptr);
    EXPECT_EQ(Frame->GetGraphicControlExtension()->GetDelayTime(), 29) << i;
    EXPECT_FALSE(Frame->GetTransparent()) << i;
  }
  // The saved file reads the same in giflib: 499 repetitions after the
  // first pass, the delays, and no transparency.
  TUITest::AnswerNextFileDialog("made.gif");
  Form->dlgSave->SetInitialDir(FFiles.Path());
  ASSERT_TRUE(Form->SaveAnimationAs());
  const ztest::TRefImage Read = ztest::GiflibDecodeFile(FFiles / "made.gif");
  ASSERT_EQ(Read.Frames.size(), 3u);
  EXPECT_EQ(Read.LoopCount, 499);
  for (const ztest::TRefFrame& Frame : Read.Frames) {
    EXPECT_EQ(Frame.Delay, 29);
    EXPECT_FALSE(Frame.Transparent);
  }
}

TEST_F(DialogCommandTest, EachDialogCommandOpensItsDialog) {
  TLiveMain* Form = MakeLive();
  OpenAnimationOf(Form, 2);
  const struct {
    Integer Command;
    const char* ClassName;
  } Cases[] = {
      {cmdPaletteDefaults, "TfrmPalettePrompt"}, {cmdFrameSizeDefaults, "TfrmFrameSize"},
      {cmdGetHtmlCode, "TfrmGifHTMLCode"},       {cmdOptimize, "TfrmGifOptimize"},
      {cmdAbout, "TfrmAboutZandrel"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.ClassName);
    std::string Shown;
    TUITest::AnswerNextModalForm([&](TCustomForm* Dialog) {
      Shown = Dialog->ClassName();
      Dialog->SetModalResult(mrCancel);
    });
    Form->RunCommand(Case.Command);
    EXPECT_EQ(Shown, Case.ClassName);
  }
  // The HTML code names the file without its folder, with the size.
  std::string Code;
  TUITest::AnswerNextModalForm([&](TCustomForm* Dialog) {
    Code = static_cast<TfrmGifHTMLCode*>(Dialog)->txtHTML->GetText();
    Dialog->SetModalResult(mrOk);
  });
  Form->RunCommand(cmdGetHtmlCode);
  EXPECT_EQ(Code, "<img src=\"start.gif\" height=\"6\" width=\"8\" border=\"0\">");
}

// The wizard's sizes are the opened file's and what the save of its result
// writes; Finish fills the rows again.
TEST_F(DialogCommandTest, OptimisingFillsTheRowsAgain) {
  TLiveMain* Form = MakeLive();
  OpenAnimationOf(Form, 3, true);
  ASSERT_EQ(Form->FrameRowCount(), 3);
  std::string Current, Optimized;
  TUITest::AnswerNextModalForm([&](TCustomForm* Dialog) {
    auto* Wizard = static_cast<TfrmGifOptimize*>(Dialog);
    for (int i = 0; i < 2; ++i) TUITest::Click(Wizard->btnNext);
    Current = Wizard->lblCurrSize->GetCaption();
    Optimized = Wizard->lblOptimizedSize->GetCaption();
    TUITest::Click(Wizard->btnNext);
  });
  Form->RunCommand(cmdOptimize);
  EXPECT_LT(Form->Document->GetImages()->GetCount(), 3);
  EXPECT_EQ(Form->FrameRowCount(), Form->Document->GetImages()->GetCount());
  EXPECT_TRUE(Form->RowSelected(0));
  EXPECT_TRUE(Form->Modified);
  EXPECT_EQ(Form->FileName, "");
  EXPECT_EQ(Form->GetCaption(), std::string(kMainTitle) + " - [UNTITLED]");
  EXPECT_EQ(Current, FormatByteCount(FileSizeOf(FFiles / "start.gif")));
  TUITest::AnswerNextFileDialog(FFiles / "optimized.gif");
  Form->RunCommand(cmdSaveAs);
  EXPECT_EQ(Optimized, FormatByteCount(FileSizeOf(FFiles / "optimized.gif")));
  EXPECT_LT(FileSizeOf(FFiles / "optimized.gif"), FileSizeOf(FFiles / "start.gif"));
}

// What a save writes after the optimisation wizard's Finish is the size
// its page showed as the optimised one: the smaller result it took, or
// the animation it kept, then written in the wizard's coding, which for a
// file that coding can write again is its file's size, the current one.
// Among the kept: a file a plain save would write larger (coded tighter
// than the library's plain coding) and a file every save writes larger
// (it has no global map, which saves give it).
TEST_F(DialogCommandTest, ASaveWritesTheSizeTheOptimisationWizardShowed) {
  const auto Trimmable = [](TGIFImage& Image) {
    MakeAnimation(Image, 3, 40, 30);
    for (Integer i = 0; i < 2; ++i) AddControl(FrameOf(Image, i), 10);
    AddControl(FrameOf(Image, 2), 10, true)->SetTransparentColorIndex(0);  // shows nothing
    Image.GetGlobalColorMap()->Assign(FrameOf(Image, 0)->GetColorMap());
  };
  const auto Plain = [](TGIFImage& Image) {
    Image.SetWidth(16);
    Image.SetHeight(12);
    AddControl(AddPatternedFrame(Image, 0, 0, 16, 12, clRed, 5, 0), 10);
    Image.GetGlobalColorMap()->Assign(FrameOf(Image, 0)->GetColorMap());
  };
  // Noise over a pattern, which the wizard's coding (written here) codes
  // tighter than plain coding: a plain save would make it larger.
  const auto Tight = [](TGIFImage& Image) {
    Image.SetWidth(240);
    Image.SetHeight(180);
    uint32_t Seed = 12345;
    for (Integer i = 0; i < 3; ++i) {
      TGIFSubImage* Frame = AddPlainFrame(Image, 0, 0, 240, 180);
      for (Integer c = 2; c < 16; ++c) Frame->GetColorMap()->AddColor(TColor(c * 0x0F0F0F));
      AddControl(Frame, 10);
      for (Integer y = 0; y < 180; ++y)
        for (Integer x = 0; x < 240; ++x) {
          Seed = Seed * 1103515245u + 12345u;
          Frame->PixelAt(x, y) =
              Byte((Seed >> 16) % 16 < 12 ? (x / 8 + y / 8) % 3 : (Seed >> 20) % 16);
        }
    }
    Image.GetGlobalColorMap()->Assign(FrameOf(Image, 0)->GetColorMap());
    Image.SetCompactCoding(true);
  };
  const auto NoGlobalMap = [](TGIFImage& Image) {
    MakeAnimation(Image, 3, 40, 30);
    for (Integer i = 0; i < 3; ++i) AddControl(FrameOf(Image, i), 10);
  };
  struct TCase {
    const char* Name;
    std::function<void(TGIFImage&)> Make;
    bool Smaller;     // the page shows a saving
    bool AsTheFile;   // the saved file is as large as the file opened
  };
  const TCase Cases[] = {
      {"a frame that shows nothing", Trimmable, true, false},
      {"nothing to gain", Plain, false, true},
      {"coded tighter than a plain save", Tight, false, true},
      {"no global map", NoGlobalMap, false, false},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TGIFImage Image;
    Case.Make(Image);
    const std::string Opened = FFiles / "opened.gif";
    Image.SaveToFile(Opened);
    TLiveMain* Form = MakeLive();
    ASSERT_TRUE(Form->LoadAnimation(Opened));
    const int64_t FileSize = FileSizeOf(Opened);
    std::string Current, Optimized, Total;
    TUITest::AnswerNextModalForm([&](TCustomForm* Dialog) {
      auto* Wizard = static_cast<TfrmGifOptimize*>(Dialog);
      for (int i = 0; i < 2; ++i) TUITest::Click(Wizard->btnNext);
      Current = Wizard->lblCurrSize->GetCaption();
      Optimized = Wizard->lblOptimizedSize->GetCaption();
      Total = Wizard->lblTotal->GetCaption();
      TUITest::Click(Wizard->btnNext);  // Finish
    });
    Form->RunCommand(cmdOptimize);
    EXPECT_EQ(Current, FormatByteCount(FileSize));
    EXPECT_EQ(Total != sSavingsNone, Case.Smaller);
    // Kept, the animation keeps its file; a result taken is untitled.
    EXPECT_EQ(Form->FileName.empty(), Case.Smaller);
    const std::string Saved = Case.Smaller ? FFiles / "saved.gif" : Opened;
    if (Case.Smaller) TUITest::AnswerNextFileDialog(Saved);
    Form->RunCommand(cmdSave);
    EXPECT_EQ(FormatByteCount(FileSizeOf(Saved)), Optimized);
    EXPECT_EQ(FileSizeOf(Saved) == FileSize, Case.AsTheFile);
    delete FLive;
    FLive = nullptr;
    DeleteFile(Saved);
  }
}

TEST_F(DialogCommandTest, AnImportedVideoBecomesTheUntitledAnimation) {
  TLiveMain* Form = MakeLive();
  TAviLayout Layout;
  Layout.Palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  for (int f = 0; f < 3; ++f) Layout.Frames.push_back(ztest::TBytes(8, static_cast<uint8_t>(f)));
  ztest::WriteFile(FFiles / "clip.avi", AsString(BuildAvi(Layout)));
  Form->dlgOpenAVI->SetInitialDir(FFiles.Path());
  TUITest::AnswerNextFileDialog("clip.avi");
  Form->RunCommand(cmdImportAvi);
  TUITest::RunUntilIdle();
  ASSERT_NE(Form->Document, nullptr);
  EXPECT_EQ(Form->Document->GetImages()->GetCount(), 3);
  EXPECT_EQ(Form->FrameRowCount(), 3);
  EXPECT_TRUE(Form->Modified);
  EXPECT_EQ(Form->FileName, "");
  EXPECT_EQ(Form->GetCaption(), std::string(kMainTitle) + " - [UNTITLED]");
  EXPECT_TRUE(Form->GetEnabled());
  EXPECT_FALSE(Form->prgBar->GetVisible());
}

// An import replaces the animation: changes not saved are asked for
// first, as New and Open ask; Cancel keeps everything, No discards them,
// Yes saves them before the video is chosen.
TEST_F(DialogCommandTest, ImportingAVideoAsksBeforeItReplacesUnsavedWork) {
  TAviLayout Layout;
  Layout.Palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  for (int f = 0; f < 3; ++f) Layout.Frames.push_back(ztest::TBytes(8, static_cast<uint8_t>(f)));
  ztest::WriteFile(FFiles / "clip.avi", AsString(BuildAvi(Layout)));
  struct TCase {
    int Answer;
    bool Imported;
  };
  for (const TCase& Case : {TCase{IDCANCEL, false}, TCase{IDNO, true}, TCase{IDYES, true}}) {
    SCOPED_TRACE(Case.Answer);
    TLiveMain* Form = MakeLive();
    OpenAnimationOf(Form, 2);
    const std::string Saved = Form->FileName;
    const std::string Before = ztest::ReadFile(Saved);
    SetFrameDelay(FrameOf(*Form->Document, 1), 55);
    Form->Modified = true;
    std::string Asked;
    TUITest::AnswerNextMessageBox(Case.Answer, [&](const std::string& Caption,
                                                   const std::string& Text) {
      Asked = Caption + ": " + Text;
    });
    bool Chosen = false;
    Form->dlgOpenAVI->SetInitialDir(FFiles.Path());
    TUITest::AnswerNextFileDialog("clip.avi", [&](const std::string&, const std::string&) {
      Chosen = true;
    });
    Form->RunCommand(cmdImportAvi);
    TUITest::RunUntilIdle();
    EXPECT_EQ(Asked, "Confirm: Would you like to save the changes to start.gif ?");
    EXPECT_EQ(Chosen, Case.Imported);
    EXPECT_EQ(Form->Document->GetImages()->GetCount(), Case.Imported ? 3 : 2);
    EXPECT_TRUE(Form->Modified);
    // Only Yes wrote the changed animation.
    EXPECT_EQ(ztest::ReadFile(Saved) != Before, Case.Answer == IDYES);
    SetFileDialogHook(nullptr);  // the answer no dialog took
    delete FLive;
    FLive = nullptr;
  }
}

TEST_F(DialogCommandTest, FlashExportAsksToSaveAnUntitledAnimation) {
  TLiveMain* Form = MakeLive();
  OpenAnimationOf(Form, 2);
  Form->FileName.clear();
  std::string Asked;
  TUITest::AnswerNextMessageBox(IDNO, [&](const std::string& Caption, const std::string&) {
    Asked = Caption;
  });
  Form->RunCommand(cmdSaveAsFlash);
  EXPECT_EQ(Asked, "Please Save First");
  EXPECT_EQ(Form->dlgSave->GetFilter(), "Gif Files (*.gif)|*.gif");
}

// The block shown after a movie is made loops it in the player when the
// animation plays for ever, and only then.
TEST_F(DialogCommandTest, TheFlashBlockLoopsAsTheAnimationDoes) {
  for (const Integer Plays : {0, 3}) {
    SCOPED_TRACE(Plays);
    TLiveMain* Form = MakeLive();
    OpenAnimationOf(Form, 2);
    SetLoopCount(Form->Document, Plays);
    Form->Document->SaveToFile(Form->FileName);
    std::string Shown;
    // A new name each time: the dialog would ask before writing over one.
    const std::string Movie = "film" + std::to_string(Plays) + ".swf";
    TUITest::AnswerNextFileDialog(FFiles / Movie);
    TUITest::AnswerNextModalForm([&](TCustomForm* Dialog) {
      Shown = static_cast<TSWFHTMLFrm*>(Dialog)->mmoFlash->GetText();
      Dialog->SetModalResult(mrOk);
    });
    // The converter plays the animation in real time, not on the test clock.
    UninstallTestClock();
    const std::vector<std::string> Boxes = BoxesShownBy([&] { Form->RunCommand(cmdSaveAsFlash); });
    InstallTestClock();
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(Shown, BuildFlashHtml(8, 6, Movie, Plays == 0));
    delete FLive;
    FLive = nullptr;
  }
}

}  // namespace
}  // namespace editortest
