// The module registry, versions, the beep, help, and the menus and MDI
// this system does not have.
#include "platform/user/modules.h"
#include "platform/rtl/never_destroyed.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "platform/rtl/utf8.h"
#include "platform/rtl/debug_output.h"
#include "platform/rtl/syserror.h"
#include "platform/user/input.h"
#include "platform/user/settings.h"

namespace plat {

namespace {

// Name is stored without a ".dll" ending. GetProcAddress refuses a name in Hidden even when
// Functions holds it. Loads counts LoadLibrary calls not yet matched by FreeLibrary.
struct TModule {
  std::string Name;
  std::map<std::string, FARPROC> Functions;
  std::set<std::string> Hidden;
  int Loads = 0;
};

// Serves as COMCTL32's DllGetVersion. It fills in 6.0, build 0, platform id 2 and returns 0, or
// returns -1 for a null record or one whose cbSize is too small.
LONG CommonControlsVersion(DLLVERSIONINFO* info) {
  if (!info || info->cbSize < sizeof(DLLVERSIONINFO)) return -1;
  info->dwMajorVersion = kCommonControlsMajor;
  info->dwMinorVersion = kCommonControlsMinor;
  info->dwBuildNumber = 0;
  info->dwPlatformID = 2;
  return 0;
}

// Each public entry point takes Lock before calling Find, Add, Handle or At. These helpers lock
// nothing themselves.
struct TModules {
  std::mutex Lock;
  std::vector<std::unique_ptr<TModule>> List;  // handles are index + 1, never reused
  TModules() {
    Add("USER32", {{"TrackMouseEvent", reinterpret_cast<FARPROC>(&TrackMouseEvent)},
                   {"MonitorFromPoint", reinterpret_cast<FARPROC>(&MonitorFromPoint)},
                   {"GetMonitorInfoA", reinterpret_cast<FARPROC>(&GetMonitorInfoA)}});
    Add("COMCTL32", {{"DllGetVersion", reinterpret_cast<FARPROC>(&CommonControlsVersion)}});
  }
  // Strips a trailing ".dll" in any case, so "comctl32.DLL" becomes "comctl32". A name that is
  // exactly ".dll" is kept whole, because the size must exceed 4.
  static std::string Key(std::string name) {
    if (name.size() > 4 && SameTextFolded(name.substr(name.size() - 4), ".dll"))
      name.resize(name.size() - 4);
    return name;
  }
  // Linear scan that skips slots emptied by UnregisterModule. The first case-folded match wins.
  TModule* Find(const std::string& name) {
    std::string key = Key(name);
    for (auto& m : List)
      if (m && SameTextFolded(m->Name, key)) return m.get();
    return nullptr;
  }
  // Registering an existing name replaces only its functions. The slot, handle, Hidden set and
  // Loads count are kept.
  void Add(const std::string& name, std::map<std::string, FARPROC> fns) {
    if (TModule* m = Find(name)) {
      m->Functions = std::move(fns);
      return;
    }
    auto m = std::make_unique<TModule>();
    m->Name = Key(name);
    m->Functions = std::move(fns);
    List.push_back(std::move(m));
  }
  // Index 0 becomes handle 1, so a null handle never names a module.
  HMODULE Handle(TModule* m) {
    for (size_t i = 0; i < List.size(); ++i)
      if (List[i].get() == m) return reinterpret_cast<HMODULE>(i + 1);
    return nullptr;
  }
  // A null handle wraps to the largest size_t after subtracting 1 and fails the bounds check. An
  // emptied slot also yields null.
  TModule* At(HMODULE h) {
    size_t i = reinterpret_cast<uintptr_t>(h) - 1;
    return i < List.size() ? List[i].get() : nullptr;
  }
};

TModules& Modules() {
  static TNeverDestroyed<TModules> m;
  return *m;
}

// The lock and the sink are reached through references bound once, so they stay usable during
// exit.
TNeverDestroyed<std::mutex> gBeepLockHeld;
std::mutex& gBeepLock = *gBeepLockHeld;
// Never destroyed: another thread may beep while the process exits.
TNeverDestroyed<TBeepSink> gBeepHeld;
TBeepSink& gBeep = *gBeepHeld;

}  // namespace

// On success Loads rises by one and the slot's handle is returned. An unknown name sets
// ERROR_MOD_NOT_FOUND.
HMODULE LoadLibrary(const char* lpLibFileName) {
  if (!lpLibFileName) return nullptr;
  std::lock_guard lock(Modules().Lock);
  TModule* m = Modules().Find(lpLibFileName);
  if (!m) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  ++m->Loads;
  return Modules().Handle(m);
}

// Same lookup as LoadLibrary, but Loads is untouched and failure sets no error.
HMODULE GetModuleHandle(const char* lpModuleName) {
  if (!lpModuleName) return nullptr;
  std::lock_guard lock(Modules().Lock);
  TModule* m = Modules().Find(lpModuleName);
  return m ? Modules().Handle(m) : nullptr;
}

FARPROC GetProcAddress(HMODULE hModule, const char* lpProcName) {
  std::lock_guard lock(Modules().Lock);
  TModule* m = Modules().At(hModule);
  // Hidden is checked before Functions, so a hidden but registered name fails with
  // ERROR_PROC_NOT_FOUND.
  if (!m || !lpProcName || m->Hidden.count(lpProcName)) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  auto it = m->Functions.find(lpProcName);
  if (it == m->Functions.end()) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return it->second;
}

BOOL FreeLibrary(HMODULE hLibModule) {
  std::lock_guard lock(Modules().Lock);
  TModule* m = Modules().At(hLibModule);
  // Refuses once Loads is 0, so the count never goes negative. The module stays registered either
  // way.
  if (!m || m->Loads <= 0) return FALSE;
  --m->Loads;
  return TRUE;
}

void RegisterModule(const std::string& name, std::map<std::string, FARPROC> functions) {
  std::lock_guard lock(Modules().Lock);
  Modules().Add(name, std::move(functions));
}

void UnregisterModule(const std::string& name) {
  std::lock_guard lock(Modules().Lock);
  // Resets matching slots instead of erasing them, so other handles keep their indices. The freed
  // handle then resolves to null in At.
  for (auto& m : Modules().List)
    if (m && SameTextFolded(m->Name, TModules::Key(name))) m.reset();
}

void HideModuleFunction(const std::string& module, const std::string& function, bool hidden) {
  std::lock_guard lock(Modules().Lock);
  // An unknown module is ignored. Hidden names survive re-registration because Add keeps the
  // Hidden set.
  if (TModule* m = Modules().Find(module)) {
    if (hidden) m->Hidden.insert(function);
    else m->Hidden.erase(function);
  }
}

// Versions --------------------------------------------------------------------------

namespace {
// Compares only the part after the last slash or backslash, so "C:\\x\\COMCTL32.DLL" matches.
// Plain "comctl32" does not.
bool IsCommonControls(const char* name) {
  if (!name) return false;
  std::string s = name;
  size_t slash = s.find_last_of("/\\");
  if (slash != std::string::npos) s = s.substr(slash + 1);
  return SameTextFolded(s, "comctl32.dll");
}
// Block layout: a 4-byte magic, 4 bytes not written, then VS_FIXEDFILEINFO at offset 8.
constexpr DWORD kVersionBlockSize = sizeof(VS_FIXEDFILEINFO) + 8;
constexpr DWORD kVersionMagic = 0x5A564552;  // marks a block this unit filled
}  // namespace

DWORD GetFileVersionInfoSize(const char* lptstrFilename, DWORD* lpdwHandle) {
  if (lpdwHandle) *lpdwHandle = 0;
  if (!IsCommonControls(lptstrFilename)) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
  }
  return kVersionBlockSize;
}

// dwHandle is not used. MAKELONG puts the major version in the high word, so 6.0 gives 0x00060000,
// and the LS version fields stay 0.
BOOL GetFileVersionInfo(const char* lptstrFilename, DWORD dwHandle, DWORD dwLen, void* lpData) {
  if (!IsCommonControls(lptstrFilename) || !lpData || dwLen < kVersionBlockSize) return FALSE;
  VS_FIXEDFILEINFO info{};
  info.dwSignature = 0xFEEF04BD;
  info.dwStrucVersion = 0x00010000;
  info.dwFileVersionMS = info.dwProductVersionMS = MAKELONG(WORD(kCommonControlsMinor),
                                                            WORD(kCommonControlsMajor));
  info.dwFileOS = 0x00040004;
  info.dwFileType = 2;
  auto* p = static_cast<uint8_t*>(lpData);
  DWORD magic = kVersionMagic;
  std::memcpy(p, &magic, 4);
  std::memcpy(p + 8, &info, sizeof info);
  return TRUE;
}

BOOL VerQueryValue(const void* pBlock, const char* lpSubBlock, void** lplpBuffer, UINT* puLen) {
  // Only the root "\\" is answered, and only for a block starting with the magic that
  // GetFileVersionInfo writes. The returned pointer points into the caller's block at offset 8.
  if (!pBlock || !lpSubBlock || !lplpBuffer || std::strcmp(lpSubBlock, "\\") != 0) return FALSE;
  DWORD magic;
  std::memcpy(&magic, pBlock, 4);
  if (magic != kVersionMagic) return FALSE;
  *lplpBuffer = static_cast<uint8_t*>(const_cast<void*>(pBlock)) + 8;
  if (puLen) *puLen = sizeof(VS_FIXEDFILEINFO);
  return TRUE;
}

// Beep, help, menus, MDI ---------------------------------------------------------------

TBeepSink SetMessageBeepSink(TBeepSink sink) {
  // The new sink is swapped in under the lock and the previous one is handed back. An empty
  // function makes the beep silent.
  std::lock_guard lock(gBeepLock);
  std::swap(gBeep, sink);
  return sink;
}

// The sink is copied under the lock and called outside it, so a sink may call SetMessageBeepSink
// without blocking on the non-recursive mutex. The return is always TRUE.
BOOL MessageBeep(UINT uType) {
  TBeepSink sink;
  {
    std::lock_guard lock(gBeepLock);
    sink = gBeep;
  }
  if (sink) sink(uType);
  return TRUE;
}

BOOL WinHelp(HWND hWndMain, const char* lpszHelp, UINT uCommand, ULONG_PTR dwData) {
  // Every other command returns FALSE, and nothing is shown for any command.
  return uCommand == HELP_CONTEXTPOPUP || uCommand == HELP_SETPOPUP_POS;
}

HMENU GetSystemMenu(HWND hWnd, BOOL bRevert) { return nullptr; }
int GetMenuItemCount(HMENU hMenu) {
  SetLastError(ERROR_INVALID_MENU_HANDLE);
  return -1;
}
// Unlike the neighbouring menu calls, GetMenuItemID and GetMenuState set no error code.
UINT GetMenuItemID(HMENU hMenu, int nPos) { return UINT(-1); }
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) { return UINT(-1); }
BOOL GetMenuItemInfo(HMENU hMenu, UINT item, BOOL fByPosition, MENUITEMINFO* lpmii) {
  SetLastError(ERROR_INVALID_MENU_HANDLE);
  return FALSE;
}
int GetMenuString(HMENU hMenu, UINT uIDItem, char* lpString, int cchMax, UINT flags) {
  // When the buffer has room, it is left holding an empty string.
  if (lpString != nullptr && cchMax > 0) lpString[0] = '\0';
  SetLastError(ERROR_INVALID_MENU_HANDLE);
  return 0;
}
UINT GetMenuDefaultItem(HMENU hMenu, UINT fByPos, UINT gmdiFlags) {
  SetLastError(ERROR_INVALID_MENU_HANDLE);
  return UINT(-1);
}

// hWndMDIClient is ignored, and the message goes straight to DefWindowProc.
LRESULT DefFrameProc(HWND hWnd, HWND hWndMDIClient, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hWnd, uMsg, wParam, lParam);
}
LRESULT DefMDIChildProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hWnd, uMsg, wParam, lParam);
}

}  // namespace plat
