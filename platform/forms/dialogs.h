// Message dialogs: MessageDlg shows a text with the icon and caption of its
// kind ("Warning", "Error", "Information", "Confirm"; the application's
// title for mtCustom) and a set of buttons, and returns the modal result of
// the button chosen; ShowMessage shows a text under the application's
// title. Both are the standard controls' message box, owned like
// Application->MessageBox, so tests answer them through its hook.
#pragma once

#include <string>

#include "platform/forms/forms.h"

namespace plat {

enum TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : uint8_t {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp,
};
using TMsgDlgButtons = TSet<TMsgDlgBtn>;
inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// The buttons come in the message box's sets (OK; OK, Cancel; Yes, No;
// Yes, No, Cancel; Abort, Retry, Ignore; Retry, Cancel; each with Help);
// another set shows the nearest one. The default button is OK or Yes, else
// Retry, else the first. HelpCtx is kept for callers; help is not provided.
Integer MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                   Integer HelpCtx = 0);
void ShowMessage(const std::string& Msg);

}  // namespace plat
