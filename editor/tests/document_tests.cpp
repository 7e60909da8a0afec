// The document road: New with the wizard's choices, Open with its
// messages, Save and Save As, Insert Frame's per-file dispatch and
// positions, the frame-size question, and the rows kept in step with the
// frames after every command.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "editor/editor_messages.h"
#include "editor/frame_size_form.h"
#include "editor/tests/live_main_support.h"
#include "gif/gif_image.h"
#include "platform/graphics/bitmap.h"
#include "platform/rtl/files.h"
#include "platform/rtl/registry.h"
#include "platform/rtl/streams.h"
#include "testing/picture_support.h"

namespace editortest {
namespace {

// A 24-bit BMP file of Width x Height in Color.
void WriteBmp(const std::string& Path, Integer Width, Integer Height, TColor Color = clBlue) {
  TBitmap Bitmap;
  ztest::MakeBitmap24(Bitmap, Width, Height, Color);
  Bitmap.SaveToFile(Path);
}

// A GIF file of Count plain frames on Width x Height, each with Delay, and
// a loop extension for Plays plays (1: none).
void WriteGif(const std::string& Path, Integer Count, Integer Width, Integer Height,
              Word Delay = 7, Integer Plays = 1) {
  TGIFImage Image;
  MakeAnimation(Image, Count, Width, Height);
  for (Integer i = 0; i < Count; ++i) SetFrameDelay(FrameOf(Image, i), Delay);
  SetLoopCount(&Image, Plays);
  Image.SaveToFile(Path);
}

std::string FileBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

std::string EncodedBytes(TGIFImage* Image) {
  TMemoryStream Stream;
  Image->SaveToStream(&Stream);
  return std::string(static_cast<const char*>(Stream.GetMemory()),
                     static_cast<size_t>(Stream.GetSize()));
}

std::vector<std::string> SizeTexts(TfrmGifMain* Form) {
  std::vector<std::string> Out;
  for (Integer i = 0; i < Form->FrameRowCount(); ++i)
    Out.push_back(Form->lvFiles->GetItems()->GetItem(i)->GetSubItems()->Get(0));
  return Out;
}

std::vector<Integer> SelectedRows(TfrmGifMain* Form) {
  std::vector<Integer> Out;
  for (Integer i = 0; i < Form->FrameRowCount(); ++i)
    if (Form->RowSelected(i)) Out.push_back(i);
  return Out;
}

// Quoted names for a multi-select answer.
std::string Quoted(const std::vector<std::string>& Names) {
  std::string Out;
  for (const std::string& Name : Names) Out += (Out.empty() ? "\"" : " \"") + Name + "\"";
  return Out;
}

// The main window whose writes are counted and whose wizard is scripted.
class TDocumentMain : public TLiveMain {
  PLAT_DECLARE_CLASS(TDocumentMain, TLiveMain)
  using TLiveMain::TLiveMain;

  struct TWizard : TNewAnimationChoices {
    bool Ok = true;
    std::vector<std::string> Files;
    bool Forever = true;
    Integer Plays = 1;
    std::string Delay = "1";
    bool Execute() override { return Ok; }
    std::vector<std::string> ImageFiles() override { return Files; }
    bool LoopForever() override { return Forever; }
    Integer PlayCount() override { return Plays; }
    std::string DelayText() override { return Delay; }
  };
  TWizard Wizard;
  Integer Writes = 0;

  std::unique_ptr<TNewAnimationChoices> CreateNewAnimationWizard() override {
    return std::make_unique<TWizard>(Wizard);
  }
  void WriteAnimation(const std::string& AFileName) override {
    ++Writes;
    TfrmGifMain::WriteAnimation(AFileName);
  }
};

PLAT_IMPLEMENT_CLASS(TDocumentMain, TLiveMain, nullptr)

class DocumentTest : public LiveMainTest {
 protected:
  TDocumentMain* MakeDocumentMain() {
    auto* Form = new TDocumentMain(Application);
    FLive = Form;
    ReadComponentRes("TfrmGifMain", Form);
    Form->AfterConstruction();
    Form->Show();
    TUITest::RunUntilIdle();
    Form->ImageFolder = FFiles.Path();
    return Form;
  }
  // Inserts the files through the command and the dialog, every message
  // box answered; the boxes seen.
  std::vector<std::string> Insert(TfrmGifMain* Form, const std::vector<std::string>& Names) {
    TUITest::AnswerNextFileDialog(Quoted(Names));
    return BoxesShownBy([Form] { Form->RunCommand(cmdInsertFrame); });
  }
  // Opens Name through the command and the dialog.
  std::vector<std::string> Open(TfrmGifMain* Form, const std::string& Name) {
    TUITest::AnswerNextFileDialog(Name);
    return BoxesShownBy([Form] { Form->RunCommand(cmdOpen); });
  }

  ztest::TTempFolder FFiles;
};

TEST_F(DocumentTest, RenumberingKeepsWhatFollowsTheFirstDash) {
  struct TCase {
    const char* Caption;
    Integer Number;
    const char* Expected;
  };
  for (const TCase& Case : {TCase{"Frame 3 - a - b.gif", 5, "Frame 5 - a - b.gif"},
                            TCase{"Frame 3", 5, "Frame 5"}, TCase{"Frame 12 - ", 2, "Frame 2 - "}})
    EXPECT_EQ(TfrmGifMain::RenumberFrameCaption(Case.Caption, Case.Number), Case.Expected);
}

TEST_F(DocumentTest, DelaysAreReadFromTheDecimalText) {
  struct TCase {
    const char* Text;
    Word Hundredths;
  };
  for (const TCase& Case : {TCase{"0.125", 12}, TCase{"0.379", 37}, TCase{"0.29", 29},
                            TCase{"0.57", 57}, TCase{"1.15", 115}, TCase{"1", 100},
                            TCase{" 2.5 ", 250}, TCase{"655.35", 65535}, TCase{"10000", 65535},
                            TCase{"", 0}, TCase{"abc", 0}, TCase{"-1", 0}, TCase{"1.2x", 0}})
    EXPECT_EQ(DelayFromSecondsText(Case.Text), Case.Hundredths) << Case.Text;
}

TEST_F(DocumentTest, InsertedPicturesGoAfterTheSelectedRowAndStaySelected) {
  struct TCase {
    const char* What;
    Integer Frames;
    std::vector<Integer> Selected;
    std::vector<std::string> Files;
    std::vector<std::string> Sizes;  // the rows after the insert
    std::vector<Integer> SelectedAfter;
  };
  const TCase Cases[] = {
      {"after row 1",
       5,
       {1},
       {"A.bmp", "B.bmp", "C.bmp"},
       {"8 x 6", "8 x 6", "3 x 3", "5 x 5", "4 x 4", "8 x 6", "8 x 6", "8 x 6"},
       {2, 3, 4}},
      {"second to last", 5, {3}, {"A.bmp"}, {"8 x 6", "8 x 6", "8 x 6", "8 x 6", "8 x 6", "3 x 3"},
       {5}},
      {"none selected", 5, {}, {"A.bmp"}, {"3 x 3", "8 x 6", "8 x 6", "8 x 6", "8 x 6", "8 x 6"},
       {0}},
      {"one frame", 1, {}, {"A.bmp"}, {"8 x 6", "3 x 3"}, {1}},
  };
  WriteBmp(FFiles / "A.bmp", 3, 3);
  WriteBmp(FFiles / "B.bmp", 4, 4);
  WriteBmp(FFiles / "C.bmp", 5, 5);
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.What);
    TDocumentMain* Form = MakeDocumentMain();
    WriteGif(FFiles / "anim.gif", Case.Frames, 8, 6);
    ASSERT_TRUE(Form->LoadAnimation(FFiles / "anim.gif"));
    Form->lvFiles->ClearSelection();
    for (Integer Row : Case.Selected) Form->lvFiles->GetItems()->GetItem(Row)->SetSelected(true);
    EXPECT_TRUE(Insert(Form, Case.Files).empty());
    EXPECT_EQ(SizeTexts(Form), Case.Sizes);
    EXPECT_EQ(SelectedRows(Form), Case.SelectedAfter);
    // The inserted rows name their files (told apart by their sizes).
    std::vector<std::string> Names;
    for (const std::string& Size : Case.Sizes)
      Names.push_back(Size == "3 x 3" ? "A.bmp" : Size == "4 x 4" ? "B.bmp"
                                              : Size == "5 x 5" ? "C.bmp"
                                                                : "anim.gif");
    ExpectRowsMatchFrames(Form, Names);
    // An inserted picture shows for a second.
    TGIFGraphicControlExtension* Control =
        FrameOf(*Form->Document, Case.SelectedAfter[0])->GetGraphicControlExtension();
    ASSERT_NE(Control, nullptr);
    EXPECT_EQ(Control->GetDelayTime(), 100);
    EXPECT_TRUE(Form->Modified);
    EXPECT_TRUE(Form->HasDocument);
    delete FLive;
    FLive = nullptr;
  }
}

}  // namespace
}  // namespace editortest
