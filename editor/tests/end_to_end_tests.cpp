// The editor along its main road, as a user meets it: a new animation from
// the wizard with pictures that peer programs wrote, edited on the panels,
// saved through the save dialog, read back by giflib and opened again;
// pictures of all ten formats inserted at once; a video from ffmpeg
// imported and saved, its HTML tag copied; and each left with no question.
#include <string>
#include <vector>

#include "editor/frame_size_form.h"
#include "editor/gif_html_code_form.h"
#include "editor/gif_optimize_form.h"
#include "editor/new_gif_wizard_form.h"
#include "editor/tests/live_main_support.h"
#include "gif/gif_extensions.h"
#include "platform/forms/clipbrd.h"
#include "platform/user/input.h"
#include "testing/giflib/giflib_reference.h"
#include "testing/metafile_builder.h"
#include "testing/run_program.h"

namespace editortest {
namespace {

class EndToEndTest : public LiveMainTest {
 protected:
  // A picture of one colour written by ImageMagick.
  void MakePicture(const std::string& Name, const std::string& Size, const std::string& Colour) {
    ASSERT_EQ(
        ztest::RunProgram({"convert", "-size", Size, "xc:" + Colour, FFiles / Name}).Status, 0)
        << Name;
  }
  ztest::TTempFolder FFiles;
};

TEST_F(EndToEndTest, NewFromTheWizardSavedReadByGiflibAndOpenedAgain) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  MakePicture("first.png", "20x10", "red");
  MakePicture("second.jpg", "20x10", "blue");

  // Started: an untitled, empty animation.
  TLiveMain* Form = MakeLive();
  ASSERT_EQ(Form->GetCaption(), "Morvane Zandrel Version 7.0 - [UNTITLED]");
  ExpectRowsMatchFrames(Form, {});

  // New: played three times, half a second a frame, two pictures chosen
  // together in the file dialog.
  bool WizardShown = false;
  TUITest::AnswerNextModalForm([&](TCustomForm* Shown) {
    auto* Wizard = dynamic_cast<TfrmNewGifWizard*>(Shown);
    ASSERT_NE(Wizard, nullptr);
    WizardShown = true;
    Wizard->ImageFolder = FFiles.Path();
    TUITest::Click(Wizard->optLoopPlay);
    Wizard->spinLoop->SetValue(3);
    Wizard->spinDelay->SetValue(0.5);
    TUITest::Click(Wizard->btnNext);
    TUITest::AnswerNextFileDialog("\"first.png\" \"second.jpg\"");
    TUITest::Click(Wizard->btnImageAdd);
    TUITest::Click(Wizard->btnNext);
    TUITest::Click(Wizard->btnNext);  // Finish
  });
  Form->RunCommand(cmdNew);
  TUITest::RunUntilIdle();
  ASSERT_TRUE(WizardShown);
  ExpectRowsMatchFrames(Form, {"first.png", "second.jpg"});
  EXPECT_TRUE(Form->optLoopSpecified->GetChecked());
  EXPECT_EQ(Form->spinPlayTimes->GetIntegerValue(), 3);
  for (Integer i = 0; i < 2; ++i) {
    TGIFSubImage* Frame = FrameOf(*Form->Document, i);
    ASSERT_NE(Frame->GetGraphicControlExtension(), nullptr) << i;
    EXPECT_EQ(Frame->GetGraphicControlExtension()->GetDelayTime(), 50) << i;
    EXPECT_TRUE(Frame->GetTransparent()) << i;
  }

  // The panels, each edit marking the animation modified: the image
  // transparency box off and on again, a delay typed with both rows
  // selected, a disposal on the second, Loop Forever then Play 5, and the
  // second frame moved up.
  auto Select = [&](const std::vector<Integer>& Rows) {
    Form->lvFiles->ClearSelection();
    for (Integer Row : Rows) Form->lvFiles->GetItems()->GetItem(Row)->SetSelected(true);
    TUITest::RunUntilIdle();
  };
  Form->Modified = false;
  TUITest::Click(Form->chkAnimationTrans);
  EXPECT_FALSE(FrameOf(*Form->Document, 0)->GetTransparent());
  EXPECT_TRUE(Form->Modified);
  TUITest::Click(Form->chkAnimationTrans);
  EXPECT_TRUE(FrameOf(*Form->Document, 1)->GetTransparent());
  Form->Modified = false;
  Select({0, 1});
  Form->spinDelay->SetText("0.75");
  EXPECT_TRUE(Form->Modified);
  Form->Modified = false;
  Select({1});
  TUITest::Click(Form->cboDisposal);
  TUITest::PressKey(VK_END);
  TUITest::PressKey(VK_RETURN);
  TUITest::RunUntilIdle();
  EXPECT_EQ(FrameOf(*Form->Document, 1)->GetGraphicControlExtension()->GetDisposalMethod(), 3);
  EXPECT_TRUE(Form->Modified);
  Form->Modified = false;
  TUITest::Click(Form->optLoopForever);
  EXPECT_TRUE(Form->Modified);
  TUITest::Click(Form->optLoopSpecified);
  Form->spinPlayTimes->SetValue(5);
  Form->Modified = false;
  Form->RunCommand(cmdMoveFrameUp);
  TUITest::RunUntilIdle();
  EXPECT_TRUE(Form->Modified);
  ExpectRowsMatchFrames(Form, {"second.jpg", "first.png"});
  // Each row shows its own frame's values when selected.
  Select({0});
  EXPECT_EQ(Form->cboDisposal->GetItemIndex(), 3);
  EXPECT_EQ(Form->spinDelay->GetText(), "0.75");
  Select({1});
  EXPECT_EQ(Form->cboDisposal->GetItemIndex(), 2);  // a new frame's background disposal

  // Save As through the save dialog: giflib reads the two frames in their
  // new order, the delays, disposals and transparency, and four
  // repetitions after the first pass.
  Form->dlgSave->SetInitialDir(FFiles.Path());
  TUITest::AnswerNextFileDialog("road.gif");
  ASSERT_TRUE(Form->SaveAnimationAs());
  TUITest::RunUntilIdle();
  EXPECT_FALSE(Form->Modified);
  const ztest::TRefImage Read = ztest::GiflibDecodeFile(FFiles / "road.gif");
  ASSERT_EQ(Read.Frames.size(), 2u);
  EXPECT_EQ(Read.LoopCount, 4);
  for (const ztest::TRefFrame& Frame : Read.Frames) {
    EXPECT_EQ(Frame.Delay, 75);
    EXPECT_TRUE(Frame.Transparent);
  }
  EXPECT_EQ(Read.Frames[0].Disposal, 3);
  EXPECT_EQ(Read.Frames[1].Disposal, 2);

  // Opened again: the same rows, plays, delays and disposal.
  ASSERT_TRUE(Form->LoadAnimation(FFiles / "road.gif"));
  TUITest::RunUntilIdle();
  ExpectRowsMatchFrames(Form, {"road.gif", "road.gif"});
  EXPECT_TRUE(Form->optLoopSpecified->GetChecked());
  EXPECT_EQ(Form->spinPlayTimes->GetIntegerValue(), 5);
  Select({0});
  EXPECT_EQ(Form->cboDisposal->GetItemIndex(), 3);
  EXPECT_EQ(Form->spinDelay->GetText(), "0.75");
  EXPECT_FALSE(Form->Modified);

  // Everything is saved: closing asks nothing.
  bool CanClose = false;
  Form->FormCloseQuery(Form, CanClose);
  EXPECT_TRUE(CanClose);
}

TEST_F(EndToEndTest, InsertingPicturesOfEveryFormatGrowsTheAnimation) {
  if (!ztest::HaveImageMagick()) GTEST_SKIP() << "ImageMagick is not installed";
  // A two-frame animation, 12 x 10, a quarter second a frame.
  ASSERT_EQ(ztest::RunProgram({"convert", "-delay", "25", "-size", "12x10", "xc:white",
                               "xc:black", FFiles / "start.gif"})
                .Status,
            0);
  // Pictures of different sizes, some larger than the animation; the TIFF
  // file uncompressed and the PCX file 24-bit, as the editor reads them.
  struct TPicture {
    std::string Name;
    std::string Size;
    std::vector<std::string> Options;
  };
  const std::vector<TPicture> Pictures = {
      {"p.gif", "14x9", {}},  {"p.jpg", "16x12", {}},
      {"p.bmp", "8x8", {}},   {"p.ico", "16x16", {}},
      {"p.pcx", "20x6", {"-type", "TrueColor"}}, {"p.ppm", "10x10", {}},
      {"p.png", "24x18", {}}, {"p.tga", "6x5", {}},
      {"p.tif", "12x30", {"-compress", "None"}},
  };
  std::string Names;
  for (const TPicture& P : Pictures) {
    std::vector<std::string> Args{"convert", "-size", P.Size, "xc:orange"};
    Args.insert(Args.end(), P.Options.begin(), P.Options.end());
    Args.push_back(FFiles / P.Name);
    ASSERT_EQ(ztest::RunProgram(Args).Status, 0) << P.Name;
    Names += "\"" + P.Name + "\" ";
  }
  // No peer writes a metafile: a placeable one of 10 x 8 at 96 units an
  // inch, a filled rectangle on it.
  const ztest::TBytes Wmf = ztest::TWmfBuilder()
                                .Record(0x041B, {8, 10, 0, 0})  // a rectangle
                                .Placeable(0, 0, 10, 8, 96, 0);
  ztest::WriteFile(FFiles / "p.wmf", std::string(Wmf.begin(), Wmf.end()));
  Names += "\"p.wmf\"";

  TLiveMain* Form = MakeLive();
  ASSERT_TRUE(Form->LoadAnimation(FFiles / "start.gif"));
  TUITest::RunUntilIdle();
  Form->ImageFolder = FFiles.Path();
  Integer Asked = 0;
  TUITest::AnswerNextModalForm([&](TCustomForm* Shown) {
    ++Asked;
    auto* Dialog = dynamic_cast<TfrmFrameSize*>(Shown);
    ASSERT_NE(Dialog, nullptr) << Shown->GetCaption();
    EXPECT_EQ(Dialog->GetCaption(), "Frame Size Difference");
    Dialog->optChange->SetChecked(true);
    Dialog->chkDefault->SetChecked(true);
    TUITest::Click(Dialog->btnOk);
  });
  TUITest::AnswerNextFileDialog(Names);
  Form->RunCommand(cmdInsertFrame);
  TUITest::RunUntilIdle();
  // Asked once; the stored default answers the later larger pictures.
  EXPECT_EQ(Asked, 1);
  ASSERT_EQ(Form->Document->GetImages()->GetCount(), 12);
  EXPECT_TRUE(Form->Modified);
  // The animation takes the size of each larger picture in turn: the last
  // one, the TIFF file, leaves it 12 x 30.
  EXPECT_EQ(Form->Document->GetWidth(), 12);
  EXPECT_EQ(Form->Document->GetHeight(), 30);
  // Every row and frame in step; the earlier frames keep their delays, the
  // pictures' frames show a second each.
  std::vector<std::string> RowNames;
  Integer Earlier = 0;
  for (Integer i = 0; i < 12; ++i) {
    const std::string Caption = Form->lvFiles->GetItems()->GetItem(i)->GetCaption();
    RowNames.push_back(Caption.substr(Caption.find(" - ") + 3));
    TGIFSubImage* Frame = FrameOf(*Form->Document, i);
    ASSERT_NE(Frame->GetGraphicControlExtension(), nullptr) << i;
    const bool FromStart = RowNames.back() == "start.gif";
    Earlier += FromStart ? 1 : 0;
    EXPECT_EQ(Frame->GetGraphicControlExtension()->GetDelayTime(), FromStart ? 25 : 100)
        << RowNames.back();
  }
  EXPECT_EQ(Earlier, 2);
  ExpectRowsMatchFrames(Form, RowNames);

  // Optimize my Animation through the wizard to Finish: the rows are
  // built again from the optimised animation.
  bool Optimised = false;
  TUITest::AnswerNextModalForm([&](TCustomForm* Shown) {
    auto* Wizard = dynamic_cast<TfrmGifOptimize*>(Shown);
    ASSERT_NE(Wizard, nullptr) << Shown->GetCaption();
    Optimised = true;
    for (int i = 0; i < 3; ++i) TUITest::Click(Wizard->btnNext);
  });
  Form->RunCommand(cmdOptimize);
  TUITest::RunUntilIdle();
  ASSERT_TRUE(Optimised);
  const Integer Left = Form->Document->GetImages()->GetCount();
  ASSERT_GT(Left, 0);
  EXPECT_EQ(Form->FrameRowCount(), Left);
  EXPECT_TRUE(Form->Modified);
  for (Integer i = 0; i < Left; ++i) {
    const std::string Caption = Form->lvFiles->GetItems()->GetItem(i)->GetCaption();
    EXPECT_EQ(Caption.rfind("Frame " + std::to_string(i + 1) + " - ", 0), 0u) << Caption;
  }
}

TEST_F(EndToEndTest, AVideoFromFfmpegSavedAndItsHtmlTagCopied) {
  const ztest::TRun Made = ztest::RunProgram(
      {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=32x24:rate=5", "-frames:v",
       "5", "-c:v", "rawvideo", "-pix_fmt", "bgr24", FFiles / "clip.avi"});
  if (Made.Status == -1) GTEST_SKIP() << "ffmpeg is not installed";
  ASSERT_EQ(Made.Status, 0);
  TLiveMain* Form = MakeLive();

  // Import AVI: an untitled, modified animation of five frames, looping
  // forever.
  Form->dlgOpenAVI->SetInitialDir(FFiles.Path());
  TUITest::AnswerNextFileDialog("clip.avi");
  Form->RunCommand(cmdImportAvi);
  TUITest::RunUntilIdle();
  ASSERT_NE(Form->Document, nullptr);
  ASSERT_EQ(Form->Document->GetImages()->GetCount(), 5);
  EXPECT_EQ(Form->FrameRowCount(), 5);
  EXPECT_TRUE(Form->Modified);
  EXPECT_EQ(Form->GetCaption(), "Morvane Zandrel Version 7.0 - [UNTITLED]");
  EXPECT_TRUE(Form->optLoopForever->GetChecked());
  EXPECT_EQ(Form->Document->GetWidth(), 32);
  EXPECT_EQ(Form->Document->GetHeight(), 24);

  // Saved: giflib reads five frames that loop forever.
  Form->dlgSave->SetInitialDir(FFiles.Path());
  TUITest::AnswerNextFileDialog("clip.gif");
  ASSERT_TRUE(Form->SaveAnimationAs());
  TUITest::RunUntilIdle();
  EXPECT_FALSE(Form->Modified);
  EXPECT_EQ(Form->GetCaption(), "Morvane Zandrel Version 7.0 - " + (FFiles / "clip.gif"));
  const ztest::TRefImage Read = ztest::GiflibDecodeFile(FFiles / "clip.gif");
  EXPECT_EQ(Read.Frames.size(), 5u);
  EXPECT_EQ(Read.LoopCount, 0);

  // Get HTML Code: a link and an alternative text typed, copied, and the
  // confirmation answered.
  std::string Copied, Confirmed;
  TUITest::AnswerNextModalForm([&](TCustomForm* Shown) {
    auto* Dialog = dynamic_cast<TfrmGifHTMLCode*>(Shown);
    ASSERT_NE(Dialog, nullptr) << Shown->GetCaption();
    Dialog->txtLink->SetText("index.html");
    Dialog->txtHint->SetText("Test card");
    TUITest::AnswerNextMessageBox(IDOK, [&](const std::string&, const std::string& Text) {
      Confirmed = Text;
    });
    TUITest::Click(Dialog->btnCopy);
    Copied = Clipboard()->GetAsText();
    TUITest::Click(Dialog->btnCancel);
  });
  Form->RunCommand(cmdGetHtmlCode);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Copied,
            "<a href=\"index.html\"><img src=\"clip.gif\" height=\"24\" width=\"32\" "
            "alt=\"Test card\" border=\"0\"></a>");
  EXPECT_NE(Confirmed.find("HTML Code successfully copied to clipboard."), std::string::npos)
      << Confirmed;

  // Everything is saved: closing asks nothing.
  bool CanClose = false;
  Form->FormCloseQuery(Form, CanClose);
  EXPECT_TRUE(CanClose);
}

}  // namespace
}  // namespace editortest
