// The operating-system identity the platform reports, and COM start-up
// and release, which need nothing on this platform.
#pragma once

#include "platform/rtl/wintypes.h"

namespace plat {

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;

// The one identity the platform reports: the NT family, version 6.0, so
// every version test takes its modern branch.
enum : DWORD { VER_PLATFORM_WIN32s = 0, VER_PLATFORM_WIN32_WINDOWS = 1, VER_PLATFORM_WIN32_NT = 2 };
struct OSVERSIONINFO {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFO) == 148);
using OSVERSIONINFOA = OSVERSIONINFO;
inline constexpr DWORD Win32Platform = VER_PLATFORM_WIN32_NT;
inline constexpr DWORD Win32MajorVersion = 6;
inline constexpr DWORD Win32MinorVersion = 0;
inline constexpr DWORD Win32BuildNumber = 6000;
// Fills Info when its dwOSVersionInfoSize is sizeof(OSVERSIONINFO); any other
// size fails with ERROR_INSUFFICIENT_BUFFER.
BOOL GetVersionEx(OSVERSIONINFO* Info);
inline BOOL GetVersionExA(OSVERSIONINFOA* Info) { return GetVersionEx(Info); }

// COM start-up and release: nothing to do on this platform.
inline HRESULT CoInitialize(void* Reserved) { return S_OK; }
inline void CoUninitialize() {}

}  // namespace plat
