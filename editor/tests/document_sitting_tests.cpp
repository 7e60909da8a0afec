// One sitting of several documents: what the window keeps from one
// document (the focus in the panels, the controls' states, the names in
// the dialogs) never changes what the next one saves.
#include <string>

#include "editor/palette_dialog.h"
#include "editor/tests/live_main_support.h"
#include "gif/gif_extensions.h"
#include "testing/giflib/giflib_reference.h"
#include "platform/controls/button.h"
#include "platform/controls/filedlg.h"
#include "platform/rtl/files.h"
#include "testing/temp_folder.h"
#include "toolbars/bar_button.h"

namespace editortest {
namespace {

class SittingTest : public LiveMainTest {
 protected:
  TLiveMain* MakeSitting() {
    TLiveMain* Form = MakeLive();
    Form->SetBounds(0, 0, 1000, 900);  // every panel's buttons in sight
    Form->ImageFolder = FFiles.Path();
    return Form;
  }
  // Open through its dialog; every message box on the way answered OK.
  std::vector<std::string> Open(TLiveMain* Form, const std::string& Name) {
    return BoxesShownBy([&] {
      TUITest::AnswerNextFileDialog(Name);
      ClickToolbar(Form, Form->btnOpen);
      TUITest::RunUntilIdle();
    });
  }
  // Save As through its dialog, a replaced file confirmed with Yes.
  void SaveAs(TLiveMain* Form, const std::string& Name) {
    Form->dlgSave->SetInitialDir(FFiles.Path());
    TUITest::AnswerNextMessageBox(IDYES);
    TUITest::AnswerNextFileDialog(FFiles / Name);
    Form->RunCommand(cmdSaveAs);
    TUITest::RunUntilIdle();
    SetMessageBoxHook(nullptr);
  }

  ztest::TTempFolder FFiles;
};

// A looping animation whose Loop Forever button the user clicked leaves
// the focus there; a file that plays four times opened next unchecks it,
// and every dialog after it gave the focus back to the button, which
// checked itself and saved the animation looping for ever.
TEST_F(SittingTest, TheLoopCountSurvivesEveryRoadToASave) {
  TGIFImage Looping;
  MakeAnimation(Looping, 30, 40, 30);
  SetLoopCount(&Looping, 0);
  Looping.SaveToFile(FFiles / "looping.gif");
  const std::string Bytes = ztest::ReadFile(FFiles / "looping.gif");
  ztest::WriteFile(FFiles / "cut.gif", Bytes.substr(0, Bytes.size() / 2));
  ztest::WriteFile(FFiles / "text.gif", "not a picture\n");
  // Ten frames, transparent, playing four times.
  TGIFImage Ten;
  MakeAnimation(Ten, 10, 20, 10);
  for (Integer i = 0; i < 10; ++i) AddControl(FrameOf(Ten, i), 5, true);
  SetLoopCount(&Ten, 4);
  Ten.SaveToFile(FFiles / "ten.gif");
  Ten.SaveToFile(FFiles / "existing.gif");

  TLiveMain* Form = MakeSitting();
  Open(Form, "cut.gif");
  Open(Form, "text.gif");
  Open(Form, "looping.gif");
  ASSERT_EQ(Form->FileName, FFiles / "looping.gif");
  ClickToolbar(Form, Form->btnPlayAnimation);
  ClickToolbar(Form, Form->btnTogglePreviewWindow);
  ClickToolbar(Form, Form->btnTogglePreviewWindow);
  ClickToolbar(Form, Form->btnPauseAnimation);
  // Already looping for ever: the click changes nothing but the focus.
  TUITest::Click(Form->optLoopForever);
  Open(Form, "ten.gif");
  ASSERT_TRUE(Form->optLoopSpecified->GetChecked());
  ASSERT_EQ(Form->spinPlayTimes->GetIntegerValue(), 4);
  // "Select Color From Frame...", a cell chosen, OK.
  bool Chosen = false;
  TUITest::AnswerNextModalForm([&](TCustomForm* Shown) {
    auto* Dialog = dynamic_cast<TfrmPalette*>(Shown);
    ASSERT_NE(Dialog, nullptr);
    Chosen = true;
    TUITest::ClickAt(Dialog->pbPalette, kGridHitOrigin + kCellSize + 5, 8);
    TUITest::RunUntilIdle();
    TUITest::Click(Dialog->btnOk);
  });
  ASSERT_TRUE(Form->chkAnimationTrans->GetChecked());
  ASSERT_TRUE(Form->btnSelectFrameTransColor->GetEnabled());
  TUITest::Click(Form->btnSelectFrameTransColor);
  TUITest::RunUntilIdle();
  EXPECT_TRUE(Chosen);
  SaveAs(Form, "saved.gif");
  EXPECT_EQ(ztest::GiflibDecodeFile(FFiles / "saved.gif").LoopCount, 3);

  // The same with only a file replaced by Save As.
  Open(Form, "looping.gif");
  TUITest::Click(Form->optLoopForever);
  Open(Form, "ten.gif");
  SaveAs(Form, "existing.gif");
  EXPECT_EQ(ztest::GiflibDecodeFile(FFiles / "existing.gif").LoopCount, 3);
  EXPECT_TRUE(Form->optLoopSpecified->GetChecked());
}

// Save As proposes the document's own name in its folder: after a Save As
// of one document, a hasty Enter and Yes in the next one's Save As writes
// that one's own file, not over the first. An untitled one proposes none.
TEST_F(SittingTest, SaveAsProposesThisDocumentsName) {
  ztest::TTempFolder Other;
  TGIFImage Image;
  MakeAnimation(Image, 2, 8, 6);
  Image.SaveToFile(FFiles / "a.gif");
  MakeAnimation(Image, 1, 8, 6);  // three frames now
  Image.SaveToFile(Other / "b.gif");
  TLiveMain* Form = MakeSitting();
  Open(Form, "a.gif");
  SaveAs(Form, "copy-of-a.gif");
  const std::string CopyOfA = ztest::ReadFile(FFiles / "copy-of-a.gif");
  ASSERT_TRUE(Form->LoadAnimation(Other / "b.gif"));
  // Enter at once, and Yes to replacing the file proposed.
  std::string Proposed, Folder;
  SetFileDialogHook([&](HWND Dialog) {
    Proposed = GetWindowText(GetDlgItem(Dialog, kFileNameId));
    Folder = GetWindowText(GetDlgItem(Dialog, kFileFolderId));
    SendMessage(GetDlgItem(Dialog, IDOK), BM_CLICK, 0, 0);
  });
  TUITest::AnswerNextMessageBox(IDYES);
  Form->RunCommand(cmdSaveAs);
  TUITest::RunUntilIdle();
  SetFileDialogHook(nullptr);
  SetMessageBoxHook(nullptr);
  EXPECT_EQ(Proposed, "b.gif");
  EXPECT_NE(Folder.find(ExcludeTrailingPathDelimiter(Other.Path())), std::string::npos) << Folder;
  EXPECT_EQ(ztest::ReadFile(FFiles / "copy-of-a.gif"), CopyOfA);
  EXPECT_EQ(Form->FileName, Other / "b.gif");

  // Untitled: nothing proposed.
  Form->ClearDocument();
  MakeAnimation(*Form->Document, 1, 8, 6);
  Form->HasDocument = true;
  Proposed = "?";
  SetFileDialogHook([&](HWND Dialog) {
    Proposed = GetWindowText(GetDlgItem(Dialog, kFileNameId));
    SendMessage(GetDlgItem(Dialog, IDCANCEL), BM_CLICK, 0, 0);
  });
  Form->RunCommand(cmdSaveAs);
  TUITest::RunUntilIdle();
  SetFileDialogHook(nullptr);
  EXPECT_EQ(Proposed, "");
}

}  // namespace
}  // namespace editortest
