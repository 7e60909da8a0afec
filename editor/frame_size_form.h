// TfrmFrameSize, the "Frame Size Difference" question asked when a picture
// is larger than the animation (trim the picture, or enlarge the
// animation), and AskFrameSizeAction, which answers it from the stored
// default or by asking, and stores the answer.
#pragma once

#include "platform/forms/forms.h"
#include "platform/forms/std_ctrls.h"
#include "widgets/ws_button.h"
#include "widgets/ws_rad_chk.h"

namespace editor {

using namespace plat;

class TfrmFrameSize : public TForm {
  PLAT_DECLARE_CLASS(TfrmFrameSize, TForm)
  explicit TfrmFrameSize(TComponent* AOwner);

  TLabel* lblQuestion = nullptr;
  widgets::TWsRadioButton* optTrim = nullptr;
  widgets::TWsRadioButton* optChange = nullptr;
  widgets::TWsCheckBox* chkDefault = nullptr;
  widgets::TWsButton* btnOk = nullptr;
  widgets::TWsButton* btnCancel = nullptr;

  void btnOkClick(TObject* Sender);
  void btnCancelClick(TObject* Sender);
};

// The answer for a picture larger than the animation: mrOk (TrimFrame
// says whether to cut the picture, else the animation grows) or mrCancel
// (skip the picture). The stored default ("ClipDefault", "ClipFrame" of
// the settings key) answers without asking unless ForceDialog; otherwise
// the dialog asks, and after OK its default box and trim choice are
// stored (Cancel stores nothing). Settings that cannot be stored are told
// to the user; the answer still holds.
Integer AskFrameSizeAction(bool& TrimFrame, bool ForceDialog);

void RegisterFrameSizeForm();
void UnregisterFrameSizeForm();

}  // namespace editor
