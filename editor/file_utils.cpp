/*
 * Small helpers for paths, temporary files and the desktop shell, plus two text helpers.
 * ShellOpen's result code goes to ShowShellOpenError, which lets codes above 32 pass and turns any
 * other code into a message box through ShellErrorText.
 */
#include "editor/file_utils.h"

#include <algorithm>
#include <cstdint>

#include "editor/editor_messages.h"
#include "platform/controls/msgbox.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/forms.h"
#include "platform/media/shell_open.h"
#include "platform/rtl/files.h"

namespace editor {

std::string ProgramFolder() {
  // Falls back to the application's executable name only when the module's path gives an empty
  // folder.
  std::string Folder = WithTrailingBackslash(ExtractFilePath(GetModuleFileName()));
  if (Folder.empty() && Application != nullptr)
    Folder = WithTrailingBackslash(ExtractFilePath(Application->GetExeName()));
  return Folder;
}

std::string WithTrailingBackslash(const std::string& Text) {
  // Appends '/', not a backslash, and leaves empty text and text that already ends in '/'
  // unchanged.
  if (Text.empty() || Text.back() == '/') return Text;
  return Text + "/";
}

std::string TempFolder() { return GetTempPath(); }

std::string TempFileName(const std::string& Folder, const std::string& Prefix) {
  return GetTempFileName(Folder, Prefix);
}

int64_t FileSizeOf(const std::string& Path) {
  // The name as it is: a Linux name may hold "*" or "?", so nothing is
  // matched as a pattern; sizes beyond 4 GB come whole.
  return std::max<int64_t>(FileGetSize(Path), 0);
}

Integer ShellOpen(const std::string& File, const std::string& Parameters, const std::string& Folder,
                  Integer ShowCommand) {
  // Names of 256 characters or more are refused with a message and the shell's file-not-found
  // code, without calling the shell.
  if (File.size() >= 256) {
    MessageDlg(sPathTooLong, mtInformation, TMsgDlgButtons{mbOK});
    return SE_ERR_FNF;
  }
  // Any length of parameters and folder is passed on as it is.
  HINSTANCE Result =
      ShellExecute(nullptr, "Open", File.c_str(), Parameters.empty() ? nullptr : Parameters.c_str(),
                   Folder.empty() ? nullptr : Folder.c_str(), ShowCommand);
  // The returned handle carries the result code; a value above 32 means the shell succeeded.
  return static_cast<Integer>(reinterpret_cast<intptr_t>(Result));
}

void OpenDocument(const std::string& FileOrAddress, HWND Window) {
  ShowShellOpenError(ShellOpen(FileOrAddress, "", "", SW_SHOWNOACTIVATE), Window);
}

std::string ShellErrorText(Integer Code) {
  switch (Code) {
    case 0:
      return sShellOutOfResources;
    case SE_ERR_FNF:
      return sShellFileNotFound;
    case SE_ERR_PNF:
      return sShellPathNotFound;
    case SE_ERR_ACCESSDENIED:
      return sShellAccessDenied;
    case SE_ERR_OOM:
      return sShellOutOfMemory;
    case 11:  // a bad executable format
      return sShellBadFormat;
    case SE_ERR_SHARE:
      return sShellSharingViolation;
    case SE_ERR_ASSOCINCOMPLETE:
      return sShellAssocIncomplete;
    case SE_ERR_DDETIMEOUT:
      return sShellDdeTimeout;
    case SE_ERR_DDEFAIL:
      return sShellDdeFail;
    case SE_ERR_DDEBUSY:
      return sShellDdeBusy;
    case SE_ERR_NOASSOC:
      return sShellNoAssociation;
    case SE_ERR_DLLNOTFOUND:
      return sShellDllNotFound;
    default:
      return sShellUnknownError;
  }
}

void ShowShellOpenError(Integer Code, HWND Window) {
  if (Code > 32) return;
  const std::string Text = sUnableToExecute + ShellErrorText(Code);
  MessageBox(Window, Text.c_str(), sShellErrorCaption, MB_OK | MB_ICONWARNING);
}

// Returns 0 for an empty SubText or no match. With Start of 1 or less, the result is the 1-based
// position; otherwise it counts from Start. Example: Text "abcabc", SubText "bc", Start 2 searches
// from index 2, finds index 4, and returns 4 + 1 - 2 = 3.
Integer PosFrom(const std::string& Text, const std::string& SubText, Integer Start) {
  if (SubText.empty()) return 0;
  if (Start <= 1) {
    const size_t At = Text.find(SubText);
    return At == std::string::npos ? 0 : static_cast<Integer>(At) + 1;
  }
  // The search starts at the 1-based position Start + 1, which is the
  // 0-based index Start.
  if (size_t(Start) > Text.size()) return 0;
  const size_t At = Text.find(SubText, size_t(Start));
  return At == std::string::npos ? 0 : static_cast<Integer>(At) + 1 - Start;
}

// A Count above the length gives empty text, not the whole text: "abc" with 2 gives "bc", and with
// 4 gives "".
std::string RightStr(const std::string& Text, Integer Count) {
  if (Count <= 0 || size_t(Count) > Text.size()) return "";
  return Text.substr(Text.size() - size_t(Count));
}

}  // namespace editor
