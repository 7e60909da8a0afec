// The common dialog components over a real temporary folder, answered
// through the UI test kit: filters joined with "|", several files, the
// default extension, the overwrite question, the colour dialog's colour,
// and the dialogs read from a form description.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/button.h"
#include "platform/controls/msgbox.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/forms.h"
#include "platform/forms/std_dialogs.h"
#include "platform/forms/tests/forms_test_support.h"
#include "platform/rtl/filer.h"
#include "platform/rtl/streams.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/input.h"
#include "testing/temp_folder.h"
#include "testing/ui/ui_test_kit.h"

using namespace plat;

namespace {

// Fixture for the dialog tests. It writes three small files into a temporary folder and keeps
// FFolder, which is that folder's path with its last character dropped. The tests pass FFolder as
// InitialDir and expect the dialogs to report the folder in that same form.
class StdDialogs : public plat::testing::FormsTest {
 protected:
  // The base SetUp runs before the forms unit is initialized, and TearDown undoes the two steps in
  // the reverse order.
  void SetUp() override {
    FormsTest::SetUp();
    InitializeUnit(FormsUnit());
    // a.gif and b.gif let the open test pick several existing files and make the save test meet
    // the overwrite question. notes.txt is what the open test picks once multi-select is off.
    for (const char* F : {"a.gif", "b.gif", "notes.txt"}) ztest::WriteFile(FDir / F, "x");
    // The dialogs are expected to report this shortened path, not FDir.Path() itself.
    FFolder = FDir.Path().substr(0, FDir.Path().size() - 1);
  }
  // Finalizes the forms unit before the base TearDown, the mirror of SetUp.
  void TearDown() override {
    FinalizeUnit(FormsUnit());
    FormsTest::TearDown();
  }
  ztest::TTempFolder FDir;
  std::string FFolder;
};

// FilterToList turns each "|" into a NUL and ends the list with a second NUL. A trailing bar adds
// nothing, and a name with no pattern after it is dropped: "A|*.a|B" gives "A\0*.a\0\0". Both ""
// and "|" give a lone NUL.
TEST_F(StdDialogs, FiltersJoinedWithBars) {
  using namespace std::string_literals;
  struct Case {
    std::string Filter;
    std::string Want;
  };
  // The expected values use the std::string "s" literal so the embedded NULs stay in the string.
  // Built from a plain char literal, the text would stop at the first NUL.
  for (const Case& C : {
           Case{"A|*.a|B|*.b|", "A\0*.a\0B\0*.b\0\0"s},
           Case{"A|*.a|B|*.b", "A\0*.a\0B\0*.b\0\0"s},
           Case{"A|*.a|B", "A\0*.a\0\0"s},
           Case{"Gif Files (*.gif)|*.gif", "Gif Files (*.gif)\0*.gif\0\0"s},
           Case{"", "\0"s},
           Case{"|", "\0"s},
       })
    EXPECT_EQ(FilterToList(C.Filter), C.Want) << C.Filter;
}

// With multi-select on, the kit types two quoted names in the reverse of folder order. Files keeps
// the typed order, FileName is the first of them, the caption is "Open" when no title is set, and
// the folder shown is InitialDir.
TEST_F(StdDialogs, OpenDialogReturnsSeveralFilesInOrder) {
  TOpenDialog Dialog(nullptr);
  Dialog.SetFilter("GIF Image (*.gif)|*.gif|Text|*.txt|");
  Dialog.SetFilterIndex(1);
  Dialog.SetInitialDir(FFolder);
  // Adds to the current option set, so the options the dialog already had stay set.
  Dialog.SetOptions(Dialog.GetOptions() + TOpenOptions{ofAllowMultiSelect, ofFileMustExist});
  std::string Caption, Folder;
  // Queues the text the kit types into the next file dialog. The callback receives the caption and
  // folder that dialog showed.
  TUITest::AnswerNextFileDialog("\"b.gif\" \"a.gif\"",
                                [&](const std::string& C, const std::string& F) {
                                  Caption = C;
                                  Folder = F;
                                });
  ASSERT_TRUE(Dialog.Execute());
  EXPECT_EQ(Caption, "Open");
  EXPECT_EQ(Folder, FFolder);
  ASSERT_EQ(Dialog.GetFiles()->GetCount(), 2);
  EXPECT_EQ(Dialog.GetFiles()->Get(0), FDir / "b.gif");
  EXPECT_EQ(Dialog.GetFiles()->Get(1), FDir / "a.gif");
  EXPECT_EQ(Dialog.GetFileName(), FDir / "b.gif");

  // One file; a file that is not there is refused (and the kit cancels).
  Dialog.SetOptions(Dialog.GetOptions() - TOpenOptions{ofAllowMultiSelect});
  // With multi-select off, one name fills both Files and FileName.
  TUITest::AnswerNextFileDialog("notes.txt");
  ASSERT_TRUE(Dialog.Execute());
  EXPECT_EQ(Dialog.GetFiles()->GetCount(), 1);
  EXPECT_EQ(Dialog.GetFileName(), FDir / "notes.txt");
  // ofFileMustExist is still set, so the missing name brings up a refusal box during the file
  // dialog. That box's answer is queued before the dialog's own answer.
  std::string Refusal;
  TUITest::AnswerNextMessageBox(
      IDOK, [&](const std::string&, const std::string& Text) { Refusal = Text; });
  TUITest::AnswerNextFileDialog("missing.gif");
  EXPECT_FALSE(Dialog.Execute());
  // The refusal text is the name, then two fixed lines, joined by "\n".
  EXPECT_EQ(Refusal, "missing.gif\nFile not found.\nCheck the file name and try again.");
  EXPECT_EQ(Dialog.GetFileName(), FDir / "notes.txt");
}

// DefaultExt is added only to names typed without an extension, so "movie.swf" keeps its own. An
// existing file raises the overwrite question: IDYES accepts the name, while IDNO makes Execute
// false and leaves FileName empty. An empty name also fails.
TEST_F(StdDialogs, SaveDialogDefaultExtensionAndOverwriteQuestion) {
  TSaveDialog Dialog(nullptr);
  Dialog.SetFilter("Gif Files (*.gif)|*.gif");
  Dialog.SetDefaultExt("gif");
  Dialog.SetInitialDir(FFolder);
  Dialog.SetOptions({ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofEnableSizing});
  struct Case {
    const char* Typed;
    int Answer;  // to the overwrite question; 0: none is asked
    bool Want;
    std::string File;
  };
  // Trace of "a": it becomes a.gif, which SetUp wrote, so the question is asked. It is answered
  // IDYES, so Execute returns true and FileName is FDir / "a.gif".
  const Case Cases[] = {
      {"new", 0, true, "new.gif"}, {"movie.swf", 0, true, "movie.swf"},
      {"a", IDYES, true, "a.gif"}, {"b.gif", IDNO, false, ""},
      {"", 0, false, ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Typed);
    // Resets the name before each case, so a failed case is checked against an empty FileName
    // rather than the previous case's result.
    Dialog.SetFileName("");
    std::string Asked;
    if (C.Answer)
      TUITest::AnswerNextMessageBox(
          C.Answer, [&](const std::string& Caption, const std::string&) { Asked = Caption; });
    std::string Caption;
    TUITest::AnswerNextFileDialog(
        C.Typed, [&](const std::string& Shown, const std::string&) { Caption = Shown; });
    EXPECT_EQ(Dialog.Execute(), C.Want);
    EXPECT_EQ(Caption, "Save As");
    // The overwrite question carries the dialog's caption, "Save As", as its own caption.
    EXPECT_EQ(Asked, C.Answer ? "Save As" : "");
    EXPECT_EQ(Dialog.GetFileName(), C.Want ? FDir / C.File : "");
    // Clears the message-box hook after each case.
    SetMessageBoxHook(nullptr);
  }
  // The caller's title, and a file name given at first.
  Dialog.SetTitle("Export");
  // The preset name's folder is the folder shown. clip.swf was never written, so no overwrite
  // question comes before Execute returns true.
  Dialog.SetFileName(FDir / "clip.swf");
  TUITest::AnswerNextFileDialog("clip.swf", [&](const std::string& Shown, const std::string& F) {
    EXPECT_EQ(Shown, "Export");
    EXPECT_EQ(F, FFolder);
  });
  ASSERT_TRUE(Dialog.Execute());
  EXPECT_EQ(Dialog.GetFileName(), FDir / "clip.swf");
}

// The colour set before Execute is the one shown. Confirming returns the picked colour, and
// cancelling leaves the previous colour in place.
TEST_F(StdDialogs, ColorDialogShowsAndReturnsItsColour) {
  TColorDialog Dialog(nullptr);
  Dialog.SetColor(TColor(0x00302010));
  TColor Shown = clNone;
  // The arguments are the colour to pick, whether to confirm, and a callback that receives the
  // colour the dialog opened with.
  TUITest::AnswerNextColorDialog(TColor(0x00010203), true, [&](TColor C) { Shown = C; });
  ASSERT_TRUE(Dialog.Execute());
  EXPECT_EQ(Shown, TColor(0x00302010));
  EXPECT_EQ(Dialog.GetColor(), TColor(0x00010203));
  // A cancelled pick of clRed must not reach GetColor.
  TUITest::AnswerNextColorDialog(clRed, false);
  EXPECT_FALSE(Dialog.Execute());
  EXPECT_EQ(Dialog.GetColor(), TColor(0x00010203));
}

// Reads two dialogs from form text. FilterIndex is absent from the text, yet it reads as 1, and
// the text's Color = 255 is expected to come back as clRed.
TEST_F(StdDialogs, DialogsComeFromAFormDescription) {
  const std::string Text =
      "object Holder: TForm\n"
      "  object dlgSave: TSaveDialog\n"
      "    DefaultExt = 'gif'\n"
      "    Filter = 'Gif Files (*.gif)|*.gif'\n"
      "    Options = [ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofEnableSizing]\n"
      "  end\n"
      "  object ColorDialog1: TColorDialog\n"
      "    Color = 255\n"
      "  end\n"
      "end\n";
  TMemoryStream Stream;
  // Writing leaves the position at the end, so it is reset to 0 before reading.
  Stream.WriteBuffer(Text.data(), static_cast<int32_t>(Text.size()));
  Stream.SetPosition(0);
  // No existing instance is passed in, so the returned root is owned here through the unique_ptr.
  std::unique_ptr<TComponent> Root(ReadComponentFromStream(&Stream, nullptr));
  auto* Save = dynamic_cast<TSaveDialog*>(Root->FindComponent("dlgSave"));
  ASSERT_NE(Save, nullptr);
  EXPECT_EQ(Save->GetDefaultExt(), "gif");
  EXPECT_EQ(Save->GetFilter(), "Gif Files (*.gif)|*.gif");
  EXPECT_EQ(Save->GetFilterIndex(), 1);
  EXPECT_TRUE(Save->GetOptions() ==
              TOpenOptions({ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofEnableSizing}));
  auto* Color = dynamic_cast<TColorDialog*>(Root->FindComponent("ColorDialog1"));
  ASSERT_NE(Color, nullptr);
  EXPECT_EQ(Color->GetColor(), clRed);
}

// Runs MessageDlg with the "to All" buttons. A hook inspects the box while it is up, recording
// each button's place, caption and default style, then answers by click or key. The test also
// checks which modal result comes back.
TEST_F(StdDialogs, MessageDialogsWithTheToAllButtons) {
  struct Case {
    const char* What;
    TMsgDlgButtons Buttons;
    std::function<void(HWND)> Answer;
    std::vector<std::string> Shown;  // the buttons' captions, in order
    std::string Default;
    Integer Result;
  };
  // Click sends BM_CLICK to the button with the given id. Key injects a key press through the
  // headless backend.
  auto Click = [](int Id) {
    return [Id](HWND Box) { SendMessage(GetDlgItem(Box, Id), BM_CLICK, 0, 0); };
  };
  auto Key = [](UINT Vk) { return [Vk](HWND) { headless::InjectKeyPress(Vk); }; };
  // Esc gives mrCancel when there is a Cancel button and mrNo when there is none. With no usual
  // default, the first button is the default, and Enter takes it.
  const Case Cases[] = {
      {"Yes to All",
       {mbYes, mbNo, mbCancel, mbNoToAll, mbYesToAll},
       Click(kMsgDlgYesToAllId),
       {"&Yes", "&No", "Cancel", "N&o to All", "Yes to &All"},
       "&Yes",
       mrYesToAll},
      {"No to All",
       {mbYes, mbNoToAll},
       Click(kMsgDlgNoToAllId),
       {"&Yes", "N&o to All"},
       "&Yes",
       mrNoToAll},
      {"Esc is Cancel",
       {mbYes, mbNo, mbCancel, mbYesToAll},
       Key(VK_ESCAPE),
       {"&Yes", "&No", "Cancel", "Yes to &All"},
       "&Yes",
       mrCancel},
      {"Esc is No without Cancel",
       {mbYes, mbNo, mbAll},
       Key(VK_ESCAPE),
       {"&Yes", "&No", "&All"},
       "&Yes",
       mrNo},
      {"All by its letter",
       {mbOK, mbAll},
       [](HWND) { headless::InjectText("a"); },
       {"OK", "&All"},
       "OK",
       mrAll},
      {"Enter takes the first when there is no usual default",
       {mbAll, mbNoToAll},
       Key(VK_RETURN),
       {"&All", "N&o to All"},
       "&All",
       mrAll},
      {"Help leaves the box up",
       {mbOK, mbHelp},
       [](HWND Box) {
         // A Help click must not close the box. The IsWindow check sends Enter only while the box
         // still stands, and Enter then gives mrOk.
         SendMessage(GetDlgItem(Box, IDHELP), BM_CLICK, 0, 0);
         if (IsWindow(Box)) headless::InjectKeyPress(VK_RETURN);
       },
       {"OK", "Help"},
       "OK",
       mrOk},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    std::vector<std::string> Shown;
    std::string Default;
    // The caption is "Confirm" for mtConfirmation. The ids are probed in a fixed order, not in
    // screen order, so each caption is prefixed with its left edge to allow sorting by position
    // afterwards.
    SetMessageBoxHook([&](HWND Box) {
      EXPECT_EQ(GetWindowText(Box), "Confirm");
      const int Ids[] = {
          IDYES, IDNO, IDOK, IDCANCEL, kMsgDlgAllId, kMsgDlgNoToAllId, kMsgDlgYesToAllId, IDHELP};
      for (int Id : Ids)
        if (HWND B = GetDlgItem(Box, Id)) {
          RECT R;
          GetWindowRect(B, &R);
          Shown.push_back(std::to_string(R.Left) + " " + GetWindowText(B));
          if (GetWindowLong(B, GWL_STYLE) & BS_DEFPUSHBUTTON) Default = GetWindowText(B);
        }
      C.Answer(Box);
    });
    EXPECT_EQ(MessageDlg("Replace the frame?", mtConfirmation, C.Buttons), C.Result);
    SetMessageBoxHook(nullptr);
    // In order from the left, each caption whole.
    std::sort(Shown.begin(), Shown.end(), [](const std::string& A, const std::string& B) {
      return std::stoi(A) < std::stoi(B);
    });
    std::vector<std::string> Captions;
    // The left edge has no space in it, so cutting at the first space keeps captions with spaces
    // whole: "N&o to All" survives intact.
    for (const std::string& S : Shown) Captions.push_back(S.substr(S.find(' ') + 1));
    EXPECT_EQ(Captions, C.Shown);
    EXPECT_EQ(Default, C.Default);
  }
}

}  // namespace
