// What the main window's handlers rely on from the widget set, checked on
// the window's own controls: a value set from code fires the control's
// event exactly when the design says, and never a sibling's.
#include <string>
#include <vector>

#include "editor/tests/main_form_support.h"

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
