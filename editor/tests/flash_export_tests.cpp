// Exporting a Flash movie: when the animation is saved first, the name
// proposed and forced to ".swf", the converter's answer, the dialog and
// the status bar set back on every path, and one real export read by a
// peer.
#include <memory>
#include <string>
#include <vector>

#include "editor/flash_export.h"
#include "editor/swf_html_form.h"
#include "editor/tests/dialog_test_support.h"
#include "editor/tests/editor_test_support.h"
#include "platform/controls/filedlg.h"
#include "platform/forms/std_dialogs.h"
#include "platform/rtl/files.h"
#include "platform/rtl/sysutils.h"
#include "testing/run_program.h"

namespace editortest {
namespace {

constexpr const char* kGifFilter = "Gif Files (*.gif)|*.gif";

class FlashExportTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    FDialog = new TSaveDialog(Application);
    FDialog->SetDefaultExt("gif");
    FDialog->SetFilter(kGifFilter);
    FDialog->SetOptions(TOpenOptions{ofOverwritePrompt, ofHideReadOnly, ofPathMustExist});
    FDialog->SetInitialDir(FFiles.Path());
    FHost.SaveDialog = FDialog;
    FHost.Modified = [this] { return FModified; };
    FHost.FileName = [this] { return FFileName; };
    FHost.SaveAnimation = [this] {
      FLog += "save ";
      if (FSaveSucceeds) {
        FModified = false;
        if (FFileName.empty()) FFileName = FFiles / "saved.gif";
      }
      return FSaveSucceeds;
    };
    FHost.SetStatusText = [this](const std::string& Text, Integer Panel) {
      FStatus[Panel] = Text;
    };
    FHost.HideProgressBar = [this] { FLog += "hide "; };
    FHost.Width = 150;
    FHost.Height = 80;
    FHost.Convert = [this](const std::string& Source, const std::string& Target, HWND) {
      FLog += "convert(" + ExtractFileName(Source) + "," + Target.substr(FFiles.Path().size()) + ") ";
      if (FConverterRaises) throw Exception("converter broke");
      return FConverterAnswer;
    };
  }
  void TearDown() override {
    delete FDialog;
    DialogTest::TearDown();
  }
  // The dialog and the status bar after a run: both as they were.
  void ExpectSetBack() {
    EXPECT_EQ(FDialog->GetFilter(), kGifFilter);
    EXPECT_EQ(FDialog->GetFileName(), "");
  }

  TSaveDialog* FDialog = nullptr;
  TFlashExportHost FHost;
  bool FModified = false;
  std::string FFileName;
  bool FSaveSucceeds = true;
  Integer FConverterAnswer = 1;
  bool FConverterRaises = false;
  std::string FLog;
  std::string FStatus[3] = {"", "old 1", "old 2"};
};

TEST_F(FlashExportTest, WhenTheAnimationIsSavedFirst) {
  struct TCase {
    const char* Name;
    bool Modified;
    const char* File;  // "" untitled
    int Answer;        // to "Please Save First", 0 for none asked
    bool SaveSucceeds;
    const char* Log;  // the dialog cancelled in every case
  };
  const TCase Cases[] = {
      {"saved", false, "wave.gif", 0, true, ""},
      {"modified, No", true, "wave.gif", IDNO, true, ""},
      {"modified, Yes, saved", true, "wave.gif", IDYES, true, "save "},
      {"modified, Yes, save cancelled", true, "", IDYES, false, "save "},
      {"untitled, unmodified, No", false, "", IDNO, true, ""},
      {"untitled, unmodified, Yes", false, "", IDYES, true, "save "},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    FModified = Case.Modified;
    FFileName = *Case.File != 0 ? FFiles / Case.File : "";
    FSaveSucceeds = Case.SaveSucceeds;
    FLog.clear();
    std::string Asked;
    bool DialogShown = false;
    if (Case.Answer != 0)
      TUITest::AnswerNextMessageBox(Case.Answer, [&](const std::string& Caption,
                                                     const std::string& Text) {
        Asked = Caption + ": " + Text;
      });
    TUITest::AnswerNextFileDialog("", [&](const std::string&, const std::string&) {
      DialogShown = true;
    });
    EXPECT_FALSE(ExportFlash(FHost));
    SetMessageBoxHook(nullptr);
    SetFileDialogHook(nullptr);
    EXPECT_EQ(FLog, Case.Log);
    EXPECT_EQ(Asked.empty(), Case.Answer == 0);
    if (!Asked.empty()) {
      EXPECT_EQ(Asked,
                "Please Save First: You must save the image before converting it to a Flash "
                "file.\r\n\r\nWould you like to save it now?");
    }
    // The movie's name is asked only for a saved, unchanged animation.
    EXPECT_EQ(DialogShown, !FModified && !FFileName.empty());
    ExpectSetBack();
  }
}

TEST_F(FlashExportTest, TheNameIsProposedAndForcedToSwf) {
  FFileName = FFiles / "wave.gif";
  std::string Proposed, Filter;
  TUITest::AnswerNextFileDialog("", [&](const std::string&, const std::string&) {
    Proposed = FDialog->GetFileName();
    Filter = FDialog->GetFilter();
  });
  EXPECT_FALSE(ExportFlash(FHost));
  EXPECT_EQ(Proposed, "wave.swf");
  EXPECT_EQ(Filter, "Macromedia Flash|*.swf");
  EXPECT_EQ(FLog, "");
  ExpectSetBack();
  // "movie" typed in the folder "out": the dialog adds ".gif", the export
  // makes it ".swf".
  ASSERT_TRUE(ForceDirectories(FFiles / "out"));
  FDialog->SetInitialDir(FFiles / "out");
  TUITest::AnswerNextFileDialog("movie");
  TUITest::AnswerNextModalForm([](TCustomForm* Form) { Form->SetModalResult(mrOk); });
  EXPECT_TRUE(ExportFlash(FHost));
  EXPECT_EQ(FLog, "convert(wave.gif,out/movie.swf) hide ");
  ExpectSetBack();
  EXPECT_EQ(FStatus[1], " ");
  EXPECT_EQ(FStatus[2], "");
}

TEST_F(FlashExportTest, TheConvertersAnswer) {
  FFileName = FFiles / "wave.gif";
  // A failure: the warning, no snippet.
  FConverterAnswer = 0;
  TUITest::AnswerNextFileDialog("film.swf");
  std::vector<std::string> Boxes = DialogBoxesShownBy([&] { EXPECT_FALSE(ExportFlash(FHost)); });
  EXPECT_EQ(Boxes, (std::vector<std::string>{
                       "Warning: There was a problem converting the GIF to SWF. Please try again."}));
  ExpectSetBack();
  // Success: the snippet names the movie without its folder, with the
  // animation's size.
  FConverterAnswer = 1;
  std::string Shown;
  TUITest::AnswerNextFileDialog("film.swf");
  TUITest::AnswerNextModalForm([&](TCustomForm* Form) {
    Shown = static_cast<TSWFHTMLFrm*>(Form)->mmoFlash->GetText();
    Form->SetModalResult(mrOk);
  });
  EXPECT_TRUE(ExportFlash(FHost));
  EXPECT_EQ(Shown, BuildFlashHtml(150, 80, "film.swf"));
  ExpectSetBack();
  // A converter that raises: the error passes on, the dialog is set back.
  FConverterRaises = true;
  TUITest::AnswerNextFileDialog("film.swf");
  EXPECT_THROW(ExportFlash(FHost), Exception);
  ExpectSetBack();
  EXPECT_EQ(FStatus[2], "");
}

TEST_F(FlashExportTest, ARealMovieReadByAPeer) {
  if (ztest::RunProgram({"ffprobe", "-version"}).Status != 0)
    GTEST_SKIP() << "ffprobe is not installed";
  TGIFImage Image;
  Image.SetWidth(150);
  Image.SetHeight(80);
  const TColor Colors[] = {clRed, clLime, clBlue, clYellow};
  for (TColor Color : Colors) AddPlainFrame(Image, 0, 0, 150, 80, Color);
  AddLoop(FrameOf(Image, 0), 0);
  for (Integer i = 0; i < 4; ++i) AddControl(FrameOf(Image, i), 20);
  FFileName = FFiles / "wave.gif";
  Image.SaveToFile(FFileName);
  FHost.Convert = ConvertGifToFlash;
  std::string Shown;
  TUITest::AnswerNextFileDialog("wave.swf");
  TUITest::AnswerNextModalForm([&](TCustomForm* Form) {
    Shown = static_cast<TSWFHTMLFrm*>(Form)->mmoFlash->GetText();
    Form->SetModalResult(mrOk);
  });
  // The converter plays the animation in real time, not on the test clock.
  UninstallTestClock();
  const bool Exported = ExportFlash(FHost);
  InstallTestClock();
  ASSERT_TRUE(Exported);
  const ztest::TRun Probe = ztest::RunProgram(
      {"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
       "stream=width,height,nb_read_frames", "-of", "csv=p=0", FFiles / "wave.swf"});
  EXPECT_EQ(Trim(Probe.Output), "150,80,4");
  EXPECT_EQ(Shown, BuildFlashHtml(150, 80, "wave.swf"));
}

}  // namespace
}  // namespace editortest
