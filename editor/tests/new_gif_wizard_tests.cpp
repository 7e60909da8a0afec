// The new-animation wizard: its pages and buttons, its list of pictures
// and the answers New reads.
#include <string>
#include <vector>

#include "editor/file_utils.h"
#include "editor/new_gif_wizard_form.h"
#include "editor/tests/dialog_test_support.h"
#include "platform/user/input.h"
#include "testing/golden.h"
#include "testing/picture_support.h"

namespace editortest {
namespace {

class NewGifWizardTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    FWizard = ShowDialog<TfrmNewGifWizard>();
    EXPECT_EQ(FWizard->ImageFolder, ProgramFolder() + "images/");
    FWizard->ImageFolder = FFiles.Path();
  }
  void TearDown() override {
    FWizard.reset();
    DialogTest::TearDown();
  }
  // The page on show, Back's state and Next's caption and state.
  std::string State() {
    std::string Page = "none";
    if (FWizard->pnlLoop->GetVisible()) Page = "loop";
    if (FWizard->pnlImages->GetVisible()) Page = "images";
    if (FWizard->pnlFinish->GetVisible()) Page = "finish";
    return Page + (FWizard->btnBack->GetEnabled() ? " back" : " -") + " " +
           FWizard->btnNext->GetCaption() + (FWizard->btnNext->GetEnabled() ? "" : "(off)");
  }
  // The list's entries without their folder, the selected one in [].
  std::string Entries() {
    std::string Text;
    for (Integer i = 0; i < FWizard->lbImages->GetCount(); ++i) {
      std::string Name = FWizard->lbImages->GetItems()->Get(i);
      Name = Name.substr(Name.rfind('/') + 1);
      if (!Text.empty()) Text += " ";
      Text += i == FWizard->lbImages->GetItemIndex() ? "[" + Name + "]" : Name;
    }
    return Text;
  }
  // Up, Down and Remove: 1 enabled, 0 disabled.
  std::string Buttons() {
    return std::string(FWizard->btnMoveUp->GetEnabled() ? "1" : "0") +
           (FWizard->btnMoveDown->GetEnabled() ? "1" : "0") +
           (FWizard->btnImageRemove->GetEnabled() ? "1" : "0");
  }
  // Adds files of the test's folder through the file dialog.
  void AddThroughDialog(const std::vector<std::string>& Names) {
    std::string Answer;
    for (const std::string& Name : Names) {
      ztest::WriteFile(FFiles / Name, "picture");
      Answer += "\"" + Name + "\" ";
    }
    TUITest::AnswerNextFileDialog(Answer);
    TUITest::Click(FWizard->btnImageAdd);
  }
  // A click on the list's row, as a user selects it.
  void ClickRow(Integer Row) {
    const TRect Rect = FWizard->lbImages->ItemRect(Row);
    TUITest::ClickAt(FWizard->lbImages, Rect.Left + 4, Rect.Top + 2);
  }
  void GoToImagesPage() {
    TUITest::Click(FWizard->btnNext);
    ASSERT_TRUE(FWizard->pnlImages->GetVisible());
  }

  std::unique_ptr<TfrmNewGifWizard> FWizard;
};

TEST_F(NewGifWizardTest, PagesAndButtons) {
  EXPECT_EQ(State(), "loop - Next");
  TUITest::Click(FWizard->btnBack);  // nothing before the first page
  EXPECT_EQ(State(), "loop - Next");
  TUITest::Click(FWizard->btnNext);
  EXPECT_EQ(State(), "images back Next(off)");
  TUITest::Click(FWizard->btnNext);  // no pictures, no way on
  EXPECT_EQ(State(), "images back Next(off)");
  AddThroughDialog({"a.bmp"});
  EXPECT_EQ(State(), "images back Next");
  TUITest::Click(FWizard->btnNext);
  EXPECT_EQ(State(), "finish back Finish");
  TUITest::Click(FWizard->btnBack);
  EXPECT_EQ(State(), "images back Next");
  TUITest::Click(FWizard->btnBack);
  EXPECT_EQ(State(), "loop - Next");
  for (int i = 0; i < 2; ++i) TUITest::Click(FWizard->btnNext);
  EXPECT_EQ(FWizard->GetModalResult(), mrNone);
  TUITest::Click(FWizard->btnNext);  // Finish
  EXPECT_EQ(FWizard->GetModalResult(), mrOk);
}

TEST_F(NewGifWizardTest, CancelClosesWithCancelOnAnyPage) {
  GoToImagesPage();
  TUITest::Click(FWizard->btnCancel);
  EXPECT_EQ(FWizard->GetModalResult(), mrCancel);
}

TEST_F(NewGifWizardTest, AddingPicturesStartsInTheImageFolderAndSelectsTheFirst) {
  GoToImagesPage();
  std::string Folder;
  ztest::WriteFile(FFiles / "a.bmp", "picture");
  TUITest::AnswerNextFileDialog("a.bmp", [&](const std::string&, const std::string& Shown) {
    Folder = Shown;
  });
  TUITest::Click(FWizard->btnImageAdd);
  EXPECT_EQ(WithTrailingBackslash(Folder), FFiles.Path());
  EXPECT_EQ(Entries(), "[a.bmp]");
  EXPECT_EQ(Buttons(), "001");
  // More pictures go after it in the order chosen; the selection stays.
  AddThroughDialog({"c.bmp", "b.bmp"});
  EXPECT_EQ(Entries(), "[a.bmp] c.bmp b.bmp");
  EXPECT_EQ(Buttons(), "011");
  // A cancelled dialog adds nothing.
  TUITest::AnswerNextFileDialog("");
  TUITest::Click(FWizard->btnImageAdd);
  EXPECT_EQ(Entries(), "[a.bmp] c.bmp b.bmp");
}

TEST_F(NewGifWizardTest, RemovingSelectsANeighbourAndTheButtonsFollow) {
  struct TCase {
    Integer Selected;
    const char* Entries;
    const char* Buttons;  // up, down, remove
  };
  const TCase Cases[] = {
      {0, "[b.bmp] c.bmp", "011"},
      {1, "[a.bmp] c.bmp", "011"},
      {2, "a.bmp [b.bmp]", "101"},
  };
  GoToImagesPage();
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Selected);
    FWizard->lbImages->Clear();
    AddThroughDialog({"a.bmp", "b.bmp", "c.bmp"});
    ClickRow(Case.Selected);
    TUITest::Click(FWizard->btnImageRemove);
    EXPECT_EQ(Entries(), Case.Entries);
    EXPECT_EQ(Buttons(), Case.Buttons);
  }
  // Down to nothing: Remove, the move buttons and Next go off.
  TUITest::Click(FWizard->btnImageRemove);
  TUITest::Click(FWizard->btnImageRemove);
  EXPECT_EQ(Entries(), "");
  EXPECT_EQ(Buttons(), "000");
  EXPECT_EQ(State(), "images back Next(off)");
}

TEST_F(NewGifWizardTest, MovingKeepsTheSelectionOnTheMovedPicture) {
  GoToImagesPage();
  AddThroughDialog({"a.bmp", "b.bmp", "c.bmp"});
  ClickRow(1);
  EXPECT_EQ(Buttons(), "111");
  TUITest::Click(FWizard->btnMoveUp);
  EXPECT_EQ(Entries(), "[b.bmp] a.bmp c.bmp");
  EXPECT_EQ(Buttons(), "011");
  // The ends of the list move nothing, even when asked directly.
  FWizard->btnMoveUpClick(nullptr);
  EXPECT_EQ(Entries(), "[b.bmp] a.bmp c.bmp");
  for (int i = 0; i < 2; ++i) TUITest::Click(FWizard->btnMoveDown);
  EXPECT_EQ(Entries(), "a.bmp c.bmp [b.bmp]");
  EXPECT_EQ(Buttons(), "101");
  FWizard->btnMoveDownClick(nullptr);
  EXPECT_EQ(Entries(), "a.bmp c.bmp [b.bmp]");
  EXPECT_EQ(FWizard->ImageFiles(),
            (std::vector<std::string>{FFiles / "a.bmp", FFiles / "c.bmp", FFiles / "b.bmp"}));
}

TEST_F(NewGifWizardTest, TheLoopChoiceAndTheDelayAreTheAnswers) {
  EXPECT_TRUE(FWizard->LoopsForever());
  EXPECT_FALSE(FWizard->spinLoop->GetEnabled());
  TUITest::Click(FWizard->optLoopPlay);
  EXPECT_TRUE(FWizard->spinLoop->GetEnabled());
  FWizard->spinLoop->SetValue(500);
  FWizard->spinDelay->SetValue(0.29);
  EXPECT_FALSE(FWizard->LoopsForever());
  EXPECT_EQ(FWizard->PlayCount(), 500);
  EXPECT_EQ(FWizard->DelayText(), "0.29");
  // The largest play count a loop extension stores, and the delay's bounds.
  FWizard->spinLoop->SetValue(70000);
  FWizard->spinDelay->SetValue(250);
  EXPECT_EQ(FWizard->PlayCount(), 65535);
  EXPECT_EQ(FWizard->DelayText(), "100.00");
  TUITest::Click(FWizard->optLoopInfinite);
  EXPECT_FALSE(FWizard->spinLoop->GetEnabled());
}

// The play count takes what is typed into it, as the delay does.
TEST_F(NewGifWizardTest, ThePlayCountTakesATypedNumber) {
  TUITest::Click(FWizard->optLoopPlay);
  TUITest::Click(FWizard->spinLoop);
  FWizard->spinLoop->SelectAll();
  TUITest::TypeText("3");
  TUITest::RunUntilIdle();
  EXPECT_EQ(FWizard->spinLoop->GetText(), "3");
  EXPECT_EQ(FWizard->PlayCount(), 3);
  TUITest::PressKey(VK_BACK);
  EXPECT_EQ(FWizard->spinLoop->GetText(), "");
  TUITest::TypeText("12");
  EXPECT_EQ(FWizard->PlayCount(), 12);
}

TEST_F(NewGifWizardTest, EverythingKeepsTheBorderMargin) {
  // Headings, labels, pages and buttons stay inside the form's margin.
  const Integer Margin = FWizard->GetBorderWidth();
  ASSERT_GT(Margin, 0);
  const TRect Client = FWizard->GetClientRect();
  for (Integer i = 0; i < FWizard->GetControlCount(); ++i) {
    TControl* Control = FWizard->GetControl(i);
    SCOPED_TRACE(Control->GetName());
    EXPECT_GE(Control->GetLeft(), Margin);
    EXPECT_GE(Control->GetTop(), Margin);
    EXPECT_LE(Control->GetLeft() + Control->GetWidth(), Client.Right - Margin);
    EXPECT_LE(Control->GetTop() + Control->GetHeight(), Client.Bottom - Margin);
  }
}

TEST_F(NewGifWizardTest, ThePictures) {
  ztest::TDisplayGuard Display;
  Display.UseFixedMetricFonts();
  FWizard.reset();
  FWizard = ShowDialog<TfrmNewGifWizard>();
  EXPECT_EQ(FWizard->GetWidth(), kWizardWidth);
  EXPECT_EQ(FWizard->GetHeight(), kWizardHeight);
  EXPECT_TRUE(ztest::MatchesGolden(FWizard->GetHandle(), "golden/wizard_loop_page.png"));
  TUITest::Click(FWizard->btnNext);
  // Names that do not change from run to run.
  for (const char* Name : {"/home/user/pictures/first.bmp", "/home/user/pictures/second.bmp"})
    FWizard->lbImages->GetItems()->Add(Name);
  ClickRow(0);
  FWizard->ShowPage();
  TUITest::RunUntilIdle();
  EXPECT_TRUE(ztest::MatchesGolden(FWizard->GetHandle(), "golden/wizard_images_page.png"));
  TUITest::Click(FWizard->btnNext);
  TUITest::RunUntilIdle();
  EXPECT_TRUE(ztest::MatchesGolden(FWizard->GetHandle(), "golden/wizard_finish_page.png"));
}

}  // namespace
}  // namespace editortest
