// Optional system libraries, stood in for by a registry of named modules
// with named functions; the common-controls version; the message beep;
// context help; system menus and MDI, which this system does not have.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/user/user.h"

namespace plat {

using FARPROC = void*;

// A module is found by name without regard to case or a ".dll" ending.
// "USER32" offers TrackMouseEvent, MonitorFromPoint and GetMonitorInfoA;
// "COMCTL32" offers DllGetVersion. The visual-styles module is not there
// unless a test registers one.
HMODULE LoadLibrary(const char* lpLibFileName);
inline HMODULE LoadLibraryA(const char* lpLibFileName) { return LoadLibrary(lpLibFileName); }
HMODULE GetModuleHandle(const char* lpModuleName);
FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName);
BOOL FreeLibrary(HMODULE hLibModule);

// Registers (or replaces) a module with its functions; another layer adds
// what it offers (the internet module, a fake visual-styles module).
void RegisterModule(const std::string& name, std::map<std::string, FARPROC> functions);
void UnregisterModule(const std::string& name);
// Hides one function of a module (Hidden false shows it again), so callers
// take their fallbacks.
void HideModuleFunction(const std::string& module, const std::string& function, bool hidden);

// The common-controls version: 6.0.
inline constexpr DWORD kCommonControlsMajor = 6;
inline constexpr DWORD kCommonControlsMinor = 0;
struct DLLVERSIONINFO {
  DWORD cbSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformID;
};
using DLLGETVERSIONPROC = LONG (*)(DLLVERSIONINFO*);

// File versions: only "comctl32.dll" has one (6.0).
struct VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
DWORD GetFileVersionInfoSize(const char* lptstrFilename, DWORD* lpdwHandle);
BOOL GetFileVersionInfo(const char* lptstrFilename, DWORD dwHandle, DWORD dwLen, void* lpData);
// Only the root block "\\" is answered.
BOOL VerQueryValue(const void* pBlock, const char* lpSubBlock, void** lplpBuffer, UINT* puLen);

// The beep goes to a sink; silent without one. Returns the sink replaced.
enum : UINT { MB_OK = 0, MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
              MB_ICONASTERISK = 0x40 };
using TBeepSink = std::function<void(UINT uType)>;
TBeepSink SetMessageBeepSink(TBeepSink sink);
BOOL MessageBeep(UINT uType);

// Context help: WM_HELP carries a HELPINFO; there is no help engine.
enum : int { HELPINFO_WINDOW = 1, HELPINFO_MENUITEM = 2 };
struct HELPINFO {
  UINT cbSize = sizeof(HELPINFO);
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
};
enum : UINT { HELP_CONTEXT = 1, HELP_QUIT = 2, HELP_CONTENTS = 3, HELP_SETPOPUP_POS = 0x000D,
              HELP_CONTEXTPOPUP = 8 };
// HELP_CONTEXTPOPUP and HELP_SETPOPUP_POS are accepted and do nothing
// (TRUE); anything else fails.
BOOL WinHelp(HWND hWndMain, const char* lpszHelp, UINT uCommand, ULONG_PTR dwData);

// System menus and menus in general are not part of this system.
HMENU GetSystemMenu(HWND hWnd, BOOL bRevert);
int GetMenuItemCount(HMENU hMenu);
UINT GetMenuItemID(HMENU hMenu, int nPos);
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
// MDI: no client windows exist; the MDI procedures are the default one.
LRESULT DefFrameProc(HWND hWnd, HWND hWndMDIClient, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

}  // namespace plat
