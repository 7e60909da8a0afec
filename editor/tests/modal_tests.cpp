// The main window under its dialogs: while one shows, the window takes no
// close request and no shortcut, as it takes no input; a close request
// while a command runs waits until the command has ended.
#include <string>
#include <vector>

#include "editor/about_form.h"
#include "editor/tests/avi_test_support.h"
#include "editor/tests/live_main_support.h"
#include "platform/controls/button.h"
#include "platform/controls/filedlg.h"
#include "platform/graphics/bitmap.h"
#include "platform/user/input.h"
#include "platform/user/nonclient.h"
#include "testing/picture_support.h"

namespace editortest {

// The main window that asks to be closed as an AVI import starts, once
// told to.
class TClosingMain : public TLiveMain {
  PLAT_DECLARE_CLASS(TClosingMain, TLiveMain)
  using TLiveMain::TLiveMain;

  bool CloseOnImport = false;
  void StopPreview(bool StopPainter) override {
    if (CloseOnImport) {
      CloseOnImport = false;
      PostMessage(GetHandle(), WM_CLOSE, 0, 0);
    }
    TLiveMain::StopPreview(StopPainter);
  }
};

PLAT_IMPLEMENT_CLASS(TClosingMain, TLiveMain, nullptr)

namespace {

class ModalTest : public LiveMainTest {
 protected:
  TClosingMain* MakeClosing() {
    TClosingMain* Form = MakeLiveAs<TClosingMain>();
    Form->ImageFolder = FFiles.Path();
    return Form;
  }
  // The boxes and file dialogs that show while Action runs, each
  // cancelled.
  std::vector<std::string> Unasked(const std::function<void()>& Action) {
    auto Seen = std::make_shared<std::vector<std::string>>();
    SetMessageBoxHook([Seen](HWND Box) {
      Seen->push_back(GetWindowText(GetDlgItem(Box, 0xFFFF)));
      for (int Id : {IDCANCEL, IDNO, IDOK})
        if (HWND Button = GetDlgItem(Box, Id)) {
          SendMessage(Button, BM_CLICK, 0, 0);
          return;
        }
    });
    SetFileDialogHook([Seen](HWND Dialog) {
      Seen->push_back("file dialog " + GetWindowText(Dialog));
      SendMessage(GetDlgItem(Dialog, IDCANCEL), BM_CLICK, 0, 0);
    });
    Action();
    SetMessageBoxHook(nullptr);
    SetFileDialogHook(nullptr);
    return *Seen;
  }

  ztest::TTempFolder FFiles;
};

// With the About box open, the close box and a shortcut of the window
// beneath do nothing, before and after the box closes.
TEST_F(ModalTest, UnderTheAboutBoxTheWindowTakesNoCloseAndNoShortcut) {
  TClosingMain* Form = MakeClosing();
  MakeAnimation(*Form->Document, 2);
  Form->HasDocument = true;
  Form->Modified = true;
  bool Shown = false;
  std::vector<std::string> Seen;
  TUITest::AnswerNextModalForm([&](TCustomForm* About) {
    Shown = true;
    Seen = Unasked([&] {
      SendMessage(Form->GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0);
      TUITest::RunUntilIdle();
      TUITest::PressKey('O', TShiftState{ssCtrl});
      TUITest::RunUntilIdle();
      Form->RunCommand(cmdOpen);  // as a shortcut's button would
    });
    About->SetModalResult(mrOk);
  });
  Form->RunCommand(cmdAbout);
  TUITest::RunUntilIdle();
  ASSERT_TRUE(Shown);
  EXPECT_TRUE(Seen.empty()) << Seen.front();
  EXPECT_TRUE(Form->GetVisible());
  EXPECT_TRUE(Form->Modified);
}

// The colour question of an insert shows while the animation is not yet
// changed: a close request then neither closes the window nor loses the
// frame going in.
TEST_F(ModalTest, ACloseRequestUnderTheColourQuestionOfAnInsertIsNotTaken) {
  // A frame of 200 colours in its own map, and a picture of 200 others.
  TGIFImage Image;
  MakeAnimation(Image, 1, 200, 1);
  TGIFSubImage* Frame = FrameOf(Image, 0);
  Frame->GetColorMap()->Clear();
  for (Integer i = 0; i < 200; ++i) {
    Frame->GetColorMap()->AddColor(static_cast<TColor>(RGB(i, 0, 7)));
    Frame->GetData()[i] = static_cast<Byte>(i);
  }
  Image.SaveToFile(FFiles / "many.gif");
  TBitmap Picture;
  ztest::MakeBitmap24(Picture, 200, 1);
  // Far apart, so the picture's reduction keeps them all.
  for (int x = 0; x < 200; ++x)
    ztest::SetPixel24(
        Picture, x, 0,
        static_cast<TColor>(RGB(x % 8 * 32 + 16, x / 8 % 8 * 32 + 16, x / 64 * 64 + 8)));
  Picture.SaveToFile(FFiles / "others.bmp");

  TClosingMain* Form = MakeClosing();
  ASSERT_TRUE(Form->LoadAnimation(FFiles / "many.gif"));
  bool Asked = false;
  std::vector<std::string> Seen;
  TUITest::AnswerNextMessageBox(IDNO, [&](const std::string&, const std::string&) {
    Asked = true;
    Seen = Unasked([&] { SendMessage(Form->GetHandle(), WM_SYSCOMMAND, SC_CLOSE, 0); });
    // The question's answer comes next.
    TUITest::AnswerNextMessageBox(IDNO);
  });
  TUITest::AnswerNextFileDialog("others.bmp");
  Form->RunCommand(cmdInsertFrame);
  TUITest::RunUntilIdle();
  SetMessageBoxHook(nullptr);
  ASSERT_TRUE(Asked);
  EXPECT_TRUE(Seen.empty()) << Seen.front();
  EXPECT_TRUE(Form->GetVisible());
  EXPECT_EQ(Form->Document->GetImages()->GetCount(), 2);
  EXPECT_EQ(Form->FrameRowCount(), 2);
  EXPECT_TRUE(Form->Modified);
}

// A close request while a video is imported is carried out once the import
// has ended: the question then asks about the imported animation.
TEST_F(ModalTest, ACloseRequestDuringAnImportWaitsForItsEnd) {
  TAviLayout Layout;
  Layout.Palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  for (int f = 0; f < 3; ++f) Layout.Frames.push_back(ztest::TBytes(8, static_cast<uint8_t>(f)));
  ztest::WriteFile(FFiles / "clip.avi", AsString(BuildAvi(Layout)));
  TClosingMain* Form = MakeClosing();
  Form->dlgOpenAVI->SetInitialDir(FFiles.Path());
  Form->CloseOnImport = true;
  std::vector<std::string> Asked;
  TUITest::AnswerNextMessageBox(IDNO, [&](const std::string& Caption, const std::string& Text) {
    Asked.push_back(Caption + ": " + Text);
    // The rows are there when the question comes.
    EXPECT_EQ(Form->FrameRowCount(), 3);
  });
  TUITest::AnswerNextFileDialog("clip.avi");
  Form->RunCommand(cmdImportAvi);
  TUITest::RunUntilIdle();
  SetMessageBoxHook(nullptr);
  EXPECT_EQ(Asked, (std::vector<std::string>{
                       "Confirm: Would you like to save the changes to the UNTITLED Image ?"}));
  EXPECT_FALSE(Form->GetVisible());
}

}  // namespace
}  // namespace editortest
