// What the main window's handlers rely on from the widget set, checked on
// the window's own controls: a value set from code fires the control's
// event exactly when the design says, and never a sibling's.
#include <string>
#include <vector>

#include "editor/tests/main_form_support.h"
#include "platform/user/input.h"

namespace editortest {
namespace {

TEST_F(MainFormTest, RadioButtonsAndTheCheckBoxFireOnlyForTheirOwnChange) {
  TRecordingMain* Form = MakeForm();
  std::vector<std::string> Events;
  auto Record = [&Events](const char* Name) {
    return [&Events, Name](TObject*) { Events.push_back(Name); };
  };
  Form->optLoopForever->OnClick = Record("forever");
  Form->optLoopSpecified->OnClick = Record("specified");
  Form->chkAnimationTrans->OnClick = Record("transparency");

  struct TStep {
    const char* What;
    std::function<void()> Set;
    std::vector<std::string> Events;
    bool Forever, Specified, Transparency;  // the states afterwards
  };
  const TStep Steps[] = {
      {"specified checked", [&] { Form->optLoopSpecified->SetChecked(true); }, {"specified"},
       false, true, false},
      {"specified again", [&] { Form->optLoopSpecified->SetChecked(true); }, {}, false, true,
       false},
      {"forever checked", [&] { Form->optLoopForever->SetChecked(true); }, {"forever"}, true,
       false, false},
      {"forever unchecked", [&] { Form->optLoopForever->SetChecked(false); }, {}, false, false,
       false},
      {"box checked", [&] { Form->chkAnimationTrans->SetChecked(true); }, {"transparency"}, false,
       false, true},
      {"box again", [&] { Form->chkAnimationTrans->SetChecked(true); }, {}, false, false, true},
      {"box cleared", [&] { Form->chkAnimationTrans->SetChecked(false); }, {"transparency"}, false,
       false, false},
  };
  for (const TStep& Step : Steps) {
    Events.clear();
    Step.Set();
    EXPECT_EQ(Events, Step.Events) << Step.What;
    EXPECT_EQ(Form->optLoopForever->GetChecked(), Step.Forever) << Step.What;
    EXPECT_EQ(Form->optLoopSpecified->GetChecked(), Step.Specified) << Step.What;
    EXPECT_EQ(Form->chkAnimationTrans->GetChecked(), Step.Transparency) << Step.What;
  }
}

}  // namespace
}  // namespace editortest

namespace editortest {
namespace {

TEST_F(MainFormTest, SpinEditsReadTheirTextAndWriteClampedValues) {
  TRecordingMain* Form = MakeForm();
  widgets::TWsSpinEdit* Delay = Form->spinDelay;
  Integer Changes = 0;
  Delay->OnChange = [&Changes](TObject*) { ++Changes; };
  // Reading: an empty or unparsable text gives Min; "." is the separator.
  struct TRead {
    const char* Text;
    double Value;
  };
  for (const TRead& Case : {TRead{"", 0}, TRead{"abc", 0}, TRead{"1.5", 1.5}}) {
    Delay->SetText(Case.Text);
    EXPECT_DOUBLE_EQ(Delay->GetValue(), Case.Value) << Case.Text;
  }
  // Writing: two decimals, clamped to the delay's limit, and a change only
  // when the text changes.
  struct TWrite {
    double Value;
    const char* Text;
    Integer Changes;
  };
  Delay->SetText("0.00");
  for (const TWrite& Case : {TWrite{1.5, "1.50", 1}, TWrite{1.5, "1.50", 0},
                             TWrite{1000, "655.35", 1}, TWrite{-2, "0.00", 1}}) {
    Changes = 0;
    Delay->SetValue(Case.Value);
    EXPECT_EQ(Delay->GetText(), Case.Text) << Case.Value;
    EXPECT_EQ(Changes, Case.Changes) << Case.Value;
  }
  // Integers round halves to even.
  Delay->SetValue(2.5);
  EXPECT_EQ(Delay->GetIntegerValue(), 2);
  Delay->SetValue(3.5);
  EXPECT_EQ(Delay->GetIntegerValue(), 4);
  // The play count keeps every count a loop extension can store.
  Form->spinPlayTimes->SetIntegerValue(70000);
  EXPECT_EQ(Form->spinPlayTimes->GetIntegerValue(), 65536);
  Form->spinPlayTimes->SetIntegerValue(65535);
  EXPECT_EQ(Form->spinPlayTimes->GetIntegerValue(), 65535);

  // Min = Max clamps only with CheckRange.
  auto* Free = new widgets::TWsSpinEdit(Form);
  Free->SetParent(Form);
  Free->SetMax(0);
  Free->SetValue(5);
  EXPECT_EQ(Free->GetText(), "5");
  Free->SetCheckRange(true);
  Free->SetValue(5);
  EXPECT_EQ(Free->GetText(), "0");
}

TEST_F(MainFormTest, TheDisposalComboTellsOnlyOfTheUsersChoice) {
  TRecordingMain* Form = MakeForm();
  widgets::TWsComboBox* Disposal = Form->cboDisposal;
  ASSERT_EQ(Disposal->GetItems()->GetCount(), 4);
  EXPECT_EQ(Disposal->GetItemIndex(), 0);
  EXPECT_EQ(Disposal->GetText(), "None");
  Integer Changes = 0;
  Disposal->OnChange = [&Changes](TObject*) { ++Changes; };
  Disposal->SetItemIndex(2);
  EXPECT_EQ(Disposal->GetText(), "Background");
  EXPECT_EQ(Changes, 0);
  // The user's choice, by key, fires.
  Form->HasDocument = true;
  Form->UpdateCommandStates();
  Disposal->SetEnabled(true);
  Disposal->SetFocus();
  TUITest::PressKey(VK_DOWN);
  TUITest::RunUntilIdle();
  EXPECT_EQ(Disposal->GetItemIndex(), 3);
  EXPECT_EQ(Changes, 1);
}

}  // namespace
}  // namespace editortest
