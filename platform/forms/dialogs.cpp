/*
 * Maps a dialog kind to its caption and icon, and a set of TMsgDlgBtn values to message-box
 * buttons with ids and captions. It then maps the id of the button chosen back to a modal result.
 * MessageDlg goes through MessageBoxWithButtons over DialogOwnerWindow. ShowMessage goes through
 * ShowBox, which uses Application->MessageBox when an application exists and the plain MessageBox
 * over the active window otherwise.
 */
#include "platform/forms/dialogs.h"

#include <vector>

#include "platform/controls/controls_messages.h"
#include "platform/controls/msgbox.h"
#include "platform/forms/forms_messages.h"
#include "platform/user/input.h"

namespace plat {

namespace {

// Indexed by TMsgDlgType and covering only mtWarning to mtConfirmation. mtCustom never indexes it,
// because MessageDlg takes Title() for that kind.
constexpr const char* kCaptions[] = {"Warning", "Error", "Information", "Confirm"};
// Has five entries so that mtCustom also indexes it; its 0 means the box shows no icon.
constexpr UINT kIcons[] = {MB_ICONWARNING, MB_ICONERROR, MB_ICONINFORMATION, MB_ICONQUESTION, 0};

// Each button's id in the box (the message box's own where it has one)
// and caption, in the order the buttons stand.
struct TButtonKind {
  TMsgDlgBtn Button;
  int Id;
  const char* Caption;
};
// Kept in TMsgDlgBtn order, since MessageDlg shows the buttons in the order of this table.
constexpr TButtonKind kButtons[] = {
    {mbYes, IDYES, sMsgBoxYes},
    {mbNo, IDNO, sMsgBoxNo},
    {mbOK, IDOK, sMsgBoxOK},
    {mbCancel, IDCANCEL, sMsgBoxCancel},
    {mbAbort, IDABORT, sMsgBoxAbort},
    {mbRetry, IDRETRY, sMsgBoxRetry},
    {mbIgnore, IDIGNORE, sMsgBoxIgnore},
    {mbAll, kMsgDlgAllId, sMsgDlgAll},
    {mbNoToAll, kMsgDlgNoToAllId, sMsgDlgNoToAll},
    {mbYesToAll, kMsgDlgYesToAllId, sMsgDlgYesToAll},
    {mbHelp, IDHELP, sMsgBoxHelp},
};

// The three ids the message box has no button for become the modal results of the same name. Every
// other id passes through unchanged.
Integer ResultOf(int Id) {
  switch (Id) {
    case kMsgDlgAllId:
      return mrAll;
    case kMsgDlgNoToAllId:
      return mrNoToAll;
    case kMsgDlgYesToAllId:
      return mrYesToAll;
    default:
      return Id;  // IDOK ... IDNO are the modal results of the same name
  }
}

Integer ShowBox(const std::string& Text, const std::string& Caption, UINT Flags) {
  if (Application != nullptr)
    return Application->MessageBox(Text, Caption, static_cast<Integer>(Flags));
  return MessageBox(GetActiveWindow(), Text.c_str(), Caption.c_str(), Flags);
}

std::string Title() { return Application != nullptr ? Application->GetTitle() : std::string(); }

}  // namespace

// Falls back to the main form's window only when no window is active. It returns null when neither
// exists.
HWND DialogOwnerWindow() {
  HWND Owner = GetActiveWindow();
  if (Owner == nullptr && Application != nullptr && Application->GetMainForm() != nullptr)
    Owner = Application->GetMainForm()->GetWindowHandle();
  return Owner;
}

Integer MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                   Integer HelpCtx) {
  (void)HelpCtx;
  const std::string Caption = DlgType == mtCustom ? Title() : kCaptions[DlgType];
  // The default button is OK, else Yes, else Retry; Esc and the close box
  // choose Cancel, else No, else OK.
  const TMsgDlgBtn Default = Buttons.Contains(mbOK)    ? mbOK
                             : Buttons.Contains(mbYes) ? mbYes
                                                       : mbRetry;
  const TMsgDlgBtn Cancel = Buttons.Contains(mbCancel) ? mbCancel
                            : Buttons.Contains(mbNo)   ? mbNo
                                                       : mbOK;
  std::vector<TMsgBoxButton> Shown;
  // DefaultIndex is a position in Shown, while CancelId is a button id. Example: {mbAbort,
  // mbRetry, mbIgnore} gives Default mbRetry at index 1. Cancel falls to mbOK, which is absent, so
  // CancelId stays 0. If the default button is absent, index 0 selects the first button shown.
  int DefaultIndex = 0, CancelId = 0;
  for (const TButtonKind& K : kButtons) {
    if (!Buttons.Contains(K.Button)) continue;
    if (K.Button == Default) DefaultIndex = int(Shown.size());
    if (K.Button == Cancel) CancelId = K.Id;
    Shown.push_back({K.Id, K.Caption});
  }
  // An empty set shows no box at all.
  if (Shown.empty()) return mrNone;
  const int Id =
      MessageBoxWithButtons(DialogOwnerWindow(), Msg.c_str(), Caption.c_str(), kIcons[DlgType],
                            Shown.data(), int(Shown.size()), DefaultIndex, CancelId);
  return ResultOf(Id);
}

// The box's result is discarded.
void ShowMessage(const std::string& Msg) { ShowBox(Msg, Title(), MB_OK); }

}  // namespace plat
