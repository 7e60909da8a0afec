// The document road against peers: an animation built by inserting
// pictures and saved, read by giflib and described by gifsicle; a loop
// count written by gifsicle opened and saved again.
#include <sstream>
#include <string>
#include <vector>

#include "editor/tests/live_main_support.h"
#include "gif/gif_image.h"
#include "platform/graphics/bitmap.h"
#include "testing/giflib/giflib_reference.h"
#include "testing/picture_support.h"
#include "testing/run_program.h"

namespace editortest {
namespace {

// Adds a temporary folder for the pictures and GIFs each test writes; the live window comes from
// the base fixture's MakeLive.
class DocumentPeerTest : public LiveMainTest {
 protected:
  ztest::TTempFolder FFiles;
};

// gifsicle's "loop count N" (-1 without one, 0 for "loop forever") and
// each image's delay in hundredths.
void GifsicleInfo(const std::string& Path, int& Loop, std::vector<int>& Delays) {
  // A nonzero status fails the assertion, which returns from this void helper early and leaves
  // Loop and Delays untouched.
  const ztest::TRun Run = ztest::RunProgram({"gifsicle", "--info", Path});
  ASSERT_EQ(Run.Status, 0);
  // With no loop line, Loop stays -1, and a "delay" line seen before any image line is ignored
  // because Delays is still empty.
  Loop = -1;
  Delays.clear();
  std::istringstream Lines(Run.Output);
  for (std::string Line; std::getline(Lines, Line);) {
    if (Line.find("loop forever") != std::string::npos) Loop = 0;
    // "loop count " is 11 characters long, so stoi parses the number after it: "loop count 2"
    // gives 2.
    if (const size_t At = Line.find("loop count "); At != std::string::npos)
      Loop = std::stoi(Line.substr(At + 11));
    // Each image line opens a new entry at 0, so an image without a delay line reports 0.
    if (Line.find("+ image #") != std::string::npos) Delays.push_back(0);
    // gifsicle prints seconds; scaling by 100 and adding 0.5 before truncating rounds to
    // hundredths, so "delay 0.29s" gives 28.99…+0.5 and then 29.
    if (const size_t At = Line.find("delay "); At != std::string::npos && !Delays.empty())
      Delays.back() = static_cast<int>(std::stod(Line.substr(At + 6)) * 100 + 0.5);
  }
}

TEST_F(DocumentPeerTest, AnInsertedAndSavedAnimationReadsTheSameInGiflibAndGifsicle) {
  TLiveMain* Form = MakeLive();
  Form->ImageFolder = FFiles.Path();
  const TColor Colors[] = {clRed, clLime, clBlue};
  for (int i = 0; i < 3; ++i) {
    TBitmap Bitmap;
    // The sizes shrink by two per picture (12x10, 10x8, 8x6), so the per-frame sizes giflib
    // reports can be told apart.
    ztest::MakeBitmap24(Bitmap, 12 - i * 2, 10 - i * 2, Colors[i]);
    Bitmap.SaveToFile(FFiles / ("p" + std::to_string(i) + ".bmp"));
  }
  // Three quoted names picked from ImageFolder, inserted as frames in that order.
  TUITest::AnswerNextFileDialog("\"p0.bmp\" \"p1.bmp\" \"p2.bmp\"");
  Form->RunCommand(cmdInsertFrame);
  ASSERT_EQ(Form->FrameRowCount(), 3);
  const Word Delays[] = {29, 115, 50};
  const TDisposalMethod Disposals[] = {dpNone, dpKeep, dpBackground};
  for (Integer i = 0; i < 3; ++i) {
    SetFrameDelay(FrameOf(*Form->Document, i), Delays[i]);
    SetFrameDisposal(FrameOf(*Form->Document, i), Disposals[i]);
  }
  // The editor counts plays; the file stores repeats after the first pass, so 3 plays is written
  // as 2.
  SetLoopCount(Form->Document, 3);
  TUITest::AnswerNextFileDialog(FFiles / "built.gif");
  ASSERT_TRUE(Form->SaveAnimationAs());
  // Saving leaves the rows as the inserts made them.
  ExpectRowsMatchFrames(Form, {"p0.bmp", "p1.bmp", "p2.bmp"});

  const ztest::TRefImage Ref = ztest::GiflibDecodeFile(FFiles / "built.gif");
  ASSERT_EQ(Ref.Frames.size(), 3u);
  EXPECT_EQ(Ref.LoopCount, 2);  // plays three times
  EXPECT_EQ(GetLoopCount(Form->Document), 3);
  for (Integer i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    TGIFSubImage* Frame = FrameOf(*Form->Document, i);
    const ztest::TRefFrame& R = Ref.Frames[i];
    EXPECT_EQ(R.Left, Frame->GetLeft());
    EXPECT_EQ(R.Top, Frame->GetTop());
    EXPECT_EQ(R.Width, Frame->GetWidth());
    EXPECT_EQ(R.Height, Frame->GetHeight());
    TGIFGraphicControlExtension* Control = Frame->GetGraphicControlExtension();
    ASSERT_NE(Control, nullptr);
    EXPECT_EQ(R.Delay, Delays[i]);
    EXPECT_EQ(R.Delay, Control->GetDelayTime());
    EXPECT_EQ(R.Disposal, static_cast<int>(Disposals[i]));
    EXPECT_EQ(R.Disposal, static_cast<int>(Control->GetDisposalMethod()));
    EXPECT_EQ(R.Transparent, Control->GetTransparent());
    if (R.Transparent) {
      EXPECT_EQ(R.TransparentIndex, Control->GetTransparentColorIndex());
    }
  }
  // The giflib checks above still run; only the gifsicle comparison is skipped.
  if (!ztest::HaveProgram("gifsicle")) GTEST_SKIP() << "gifsicle is not installed";
  int Loop = 0;
  std::vector<int> SeenDelays;
  GifsicleInfo(FFiles / "built.gif", Loop, SeenDelays);
  EXPECT_EQ(Loop, 2);
  EXPECT_EQ(SeenDelays, (std::vector<int>{29, 115, 50}));
}

TEST_F(DocumentPeerTest, ALoopCountWrittenByGifsicleIsShownAndWrittenBack) {
  if (!ztest::HaveProgram("gifsicle")) GTEST_SKIP() << "gifsicle is not installed";
  TGIFImage Source;
  MakeAnimation(Source, 2, 6, 4);
  Source.SaveToFile(FFiles / "plain.gif");
  ASSERT_EQ(ztest::RunProgram({"gifsicle", "--loopcount=500", FFiles / "plain.gif", "-o",
                               FFiles / "loop500.gif"})
                .Status,
            0);
  TLiveMain* Form = MakeLive();
  Form->ImageFolder = FFiles.Path();
  TUITest::AnswerNextFileDialog("loop500.gif");
  Form->RunCommand(cmdOpen);
  ASSERT_TRUE(Form->HasDocument);
  EXPECT_TRUE(Form->optLoopSpecified->GetChecked());
  // 500 repeats in the file show as 501 plays in the window.
  EXPECT_EQ(Form->spinPlayTimes->GetIntegerValue(), 501);
  // Opening a file does not count as a change.
  EXPECT_FALSE(Form->Modified);
  Form->RunCommand(cmdSave);
  // The save writes 501 plays back as 500 repeats, so the count round-trips.
  EXPECT_EQ(ztest::GiflibDecodeFile(FFiles / "loop500.gif").LoopCount, 500);
  int Loop = 0;
  std::vector<int> Delays;
  GifsicleInfo(FFiles / "loop500.gif", Loop, Delays);
  EXPECT_EQ(Loop, 500);
}

}  // namespace
}  // namespace editortest
