// Optional system libraries, stood in for by a registry of named modules
// with named functions (real ones load through the runtime's
// TSystemLibrary, which this header brings); the common-controls version;
// the message beep; context help; system menus and MDI, which this system
// does not have.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/rtl/system_library.h"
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
enum : UINT { MF_BYCOMMAND = 0x0000, MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_BITMAP = 0x0004,
              MF_CHECKED = 0x0008, MF_POPUP = 0x0010, MF_BYPOSITION = 0x0400, MF_SEPARATOR = 0x0800 };
enum : UINT { MIIM_STATE = 0x0001, MIIM_ID = 0x0002, MIIM_SUBMENU = 0x0004, MIIM_CHECKMARKS = 0x0008,
              MIIM_TYPE = 0x0010, MIIM_DATA = 0x0020, MIIM_STRING = 0x0040, MIIM_BITMAP = 0x0080,
              MIIM_FTYPE = 0x0100 };
enum : UINT { MFT_STRING = 0x0000, MFT_BITMAP = 0x0004, MFT_OWNERDRAW = 0x0100, MFT_RADIOCHECK = 0x0200,
              MFT_SEPARATOR = 0x0800 };
enum : UINT { MFS_ENABLED = 0x0000, MFS_UNCHECKED = 0x0000, MFS_GRAYED = 0x0003, MFS_DISABLED = 0x0003,
              MFS_CHECKED = 0x0008, MFS_HILITE = 0x0080, MFS_DEFAULT = 0x1000 };
// The system's item bitmaps, given as small numbers in place of a handle.
enum : intptr_t { HBMMENU_SYSTEM = 1, HBMMENU_MBAR_RESTORE = 2, HBMMENU_MBAR_MINIMIZE = 3,
                  HBMMENU_MBAR_CLOSE = 5, HBMMENU_MBAR_CLOSE_D = 6, HBMMENU_MBAR_MINIMIZE_D = 7,
                  HBMMENU_POPUP_CLOSE = 8, HBMMENU_POPUP_RESTORE = 9, HBMMENU_POPUP_MAXIMIZE = 10,
                  HBMMENU_POPUP_MINIMIZE = 11 };
enum : UINT { GMDI_USEDISABLED = 0x0001, GMDI_GOINTOPOPUPS = 0x0002 };
// A menu entry. cbSize says which record the caller has: the short one
// ends before hbmpItem (MENUITEMINFO_SHORT_SIZE), which is then left alone.
struct MENUITEMINFO {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  char* dwTypeData;
  UINT cch;
  HBITMAP hbmpItem;
};
inline constexpr UINT MENUITEMINFO_SHORT_SIZE = UINT(offsetof(MENUITEMINFO, hbmpItem));
// These fail for every handle (no menu exists): FALSE, 0 and UINT(-1),
// with ERROR_INVALID_MENU_HANDLE.
BOOL GetMenuItemInfo(HMENU hMenu, UINT item, BOOL fByPosition, MENUITEMINFO* lpmii);
int GetMenuString(HMENU hMenu, UINT uIDItem, char* lpString, int cchMax, UINT flags);
UINT GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT gmdiFlags);
// MDI: no client windows exist; the MDI procedures are the default one.
LRESULT DefFrameProc(HWND hWnd, HWND hWndMDIClient, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT DefMDIChildProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

}  // namespace plat
