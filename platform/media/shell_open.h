// Opening documents and addresses with the desktop's opener (the help
// page, link labels). The opener is a program run with the target as its
// one argument, by argument vector and never through a command
// interpreter; it is "xdg-open" unless a test puts another in its place.
//
// Results, as the shell gives them: above 32 the target was handed over;
// 32 or less is an SE_ERR_ code:
// - SE_ERR_FNF: no target, or a file that does not exist (nothing is run);
// - SE_ERR_ACCESSDENIED: a file that cannot be reached, or a target
//   beginning with "-", which the opener would take for an option;
// - SE_ERR_NOASSOC: a verb other than "open", parameters (the opener takes
//   none), no opener program, or an opener that found no program for it;
// - SE_ERR_OOM: the opener could not be started;
// - SE_ERR_ASSOCINCOMPLETE: the opener failed in another way.
// The call waits a short while (TShellOpener::Wait) for the opener's exit
// status; an opener still running then counts as success and is reaped
// when it ends. The show command is accepted and has no effect.
#pragma once

#include <chrono>
#include <string>

#include "platform/rtl/wintypes.h"

namespace plat {

constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_PNF = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_OOM = 8;
constexpr int SE_ERR_SHARE = 26;
constexpr int SE_ERR_ASSOCINCOMPLETE = 27;
constexpr int SE_ERR_DDETIMEOUT = 28;
constexpr int SE_ERR_DDEFAIL = 29;
constexpr int SE_ERR_DDEBUSY = 30;
constexpr int SE_ERR_NOASSOC = 31;
constexpr int SE_ERR_DLLNOTFOUND = 32;

constexpr DWORD ERROR_NO_ASSOCIATION = 1155;

HINSTANCE ShellExecute(HWND hwnd, const char* lpOperation, const char* lpFile,
                       const char* lpParameters, const char* lpDirectory, int nShowCmd);
inline HINSTANCE ShellExecuteA(HWND hwnd, const char* lpOperation, const char* lpFile,
                               const char* lpParameters, const char* lpDirectory, int nShowCmd) {
  return ShellExecute(hwnd, lpOperation, lpFile, lpParameters, lpDirectory, nShowCmd);
}

constexpr ULONG SEE_MASK_DEFAULT = 0x00000000;
constexpr ULONG SEE_MASK_CLASSNAME = 0x00000001;
constexpr ULONG SEE_MASK_CLASSKEY = 0x00000003;
constexpr ULONG SEE_MASK_IDLIST = 0x00000004;
constexpr ULONG SEE_MASK_INVOKEIDLIST = 0x0000000C;
constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
constexpr ULONG SEE_MASK_FLAG_DDEWAIT = 0x00000100;
constexpr ULONG SEE_MASK_NOASYNC = 0x00000100;
constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;

struct SHELLEXECUTEINFOA {
  DWORD cbSize;
  ULONG fMask;
  HWND hwnd;
  const char* lpVerb;
  const char* lpFile;
  const char* lpParameters;
  const char* lpDirectory;
  int nShow;
  HINSTANCE hInstApp;  // the result as ShellExecute gives it
  void* lpIDList;
  const char* lpClass;
  HANDLE hkeyClass;
  DWORD dwHotKey;
  HANDLE hIcon;
  HANDLE hProcess;  // always null: the opener hands the target on and ends
};

// TRUE on success. On failure FALSE, with the result in hInstApp and the
// last error set (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED,
// ERROR_NO_ASSOCIATION, ...). A wrong cbSize, or a mask asking to open by
// class or item list, fails with ERROR_INVALID_PARAMETER.
BOOL ShellExecuteEx(SHELLEXECUTEINFOA* pExecInfo);
inline BOOL ShellExecuteExA(SHELLEXECUTEINFOA* pExecInfo) { return ShellExecuteEx(pExecInfo); }

// The opener program (a name looked up on the path, or a path) and how
// long a call waits for its verdict.
struct TShellOpener {
  std::string Program = "xdg-open";
  std::chrono::milliseconds Wait{500};
};
// Replaces the opener; returns the one replaced.
TShellOpener SetShellOpener(TShellOpener opener);

}  // namespace plat
