// TfrmProgress, the window a long import shows: no title bar, centred on
// the screen, the file label, a progress bar from 0 to 100 in steps of 1,
// a hidden label and Cancel. It is shown without being modal; Cancel only
// sets the window's result to Cancel, which the import polls. Read from
// its form description.
#pragma once

#include "platform/forms/com_ctrls.h"
#include "platform/forms/forms.h"
#include "platform/forms/std_ctrls.h"
#include "widgets/ws_button.h"

namespace editor {

using namespace plat;

class TfrmProgress : public TForm {
  PLAT_DECLARE_CLASS(TfrmProgress, TForm)
  using TForm::TForm;

  TLabel* lblFileName = nullptr;
  TProgressBar* prgBar = nullptr;
  TLabel* lblProgress = nullptr;
  widgets::TWsButton* btnCancel = nullptr;

  bool CancelPressed() const { return GetModalResult() == mrCancel; }
  void btnCancelClick(TObject* Sender);

 protected:
  // The dialog frame, and with it the title bar, removed.
  void CreateParams(TCreateParams& Params) override;
};

void RegisterProgressForm();
void UnregisterProgressForm();

}  // namespace editor
