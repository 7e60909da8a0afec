#include "platform/forms/dialogs.h"

#include "platform/controls/msgbox.h"
#include "platform/user/input.h"

namespace plat {

namespace {

constexpr const char* kCaptions[] = {"Warning", "Error", "Information", "Confirm"};
constexpr UINT kIcons[] = {MB_ICONWARNING, MB_ICONERROR, MB_ICONINFORMATION, MB_ICONQUESTION, 0};

// The message box holding Buttons, and which of its buttons is the
// default.
UINT BoxType(TMsgDlgButtons Buttons) {
  const bool Yes = Buttons.Contains(mbYes) || Buttons.Contains(mbYesToAll);
  const bool No = Buttons.Contains(mbNo) || Buttons.Contains(mbNoToAll);
  const bool Cancel = Buttons.Contains(mbCancel);
  UINT Type = MB_OK;
  if (Yes || No)
    Type = Cancel ? MB_YESNOCANCEL : MB_YESNO;
  else if (Buttons.Contains(mbAbort) || Buttons.Contains(mbIgnore))
    Type = MB_ABORTRETRYIGNORE | MB_DEFBUTTON2;  // Retry
  else if (Buttons.Contains(mbRetry))
    Type = MB_RETRYCANCEL;
  else if (Cancel)
    Type = MB_OKCANCEL;
  if (Buttons.Contains(mbHelp)) Type |= MB_HELP;
  return Type;
}

Integer ShowBox(const std::string& Text, const std::string& Caption, UINT Flags) {
  if (Application != nullptr)
    return Application->MessageBox(Text, Caption, static_cast<Integer>(Flags));
  return MessageBox(GetActiveWindow(), Text.c_str(), Caption.c_str(), Flags);
}

std::string Title() { return Application != nullptr ? Application->GetTitle() : std::string(); }

}  // namespace

Integer MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                   Integer HelpCtx) {
  (void)HelpCtx;
  const std::string Caption = DlgType == mtCustom ? Title() : kCaptions[DlgType];
  return ShowBox(Msg, Caption, BoxType(Buttons) | kIcons[DlgType]);
}

void ShowMessage(const std::string& Msg) { ShowBox(Msg, Title(), MB_OK); }

}  // namespace plat
