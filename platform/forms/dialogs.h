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

inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;

// The ids of the buttons for mbAll, mbNoToAll and mbYesToAll in the box
// MessageDlg shows (the others have the message box's: IDYES, IDOK, ...),
// for tests that answer it.
inline constexpr int kMsgDlgAllId = 108;
inline constexpr int kMsgDlgNoToAllId = 109;
inline constexpr int kMsgDlgYesToAllId = 110;

// The buttons stand in the order of TMsgDlgBtn. The default button is OK,
// else Yes, else Retry; Esc and the close box choose Cancel, else No, else
// OK (nothing when that button is not there). The result is the modal
// result of the button chosen (mrNone for an empty set). Help leaves the
// box up; HelpCtx is kept for callers, help is not provided.
Integer MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                   Integer HelpCtx = 0);
void ShowMessage(const std::string& Msg);

// The window the framework's dialogs are shown over: the active window,
// else the main form's.
HWND DialogOwnerWindow();

}  // namespace plat
