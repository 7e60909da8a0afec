// Small system services: the operating-system identity, movable global
// memory blocks, named clipboard formats, COM start-up and release, and
// debugger output.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/rtl/wintypes.h"

namespace plat {

using SIZE_T = size_t;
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

// Global memory blocks over the heap. A fixed block's handle is its address;
// a movable block is reached through GlobalLock, which counts locks. Failures
// return 0/nullptr and set the last error, as the system calls do.
enum : UINT {
  GMEM_FIXED = 0x0000,
  GMEM_MOVEABLE = 0x0002,
  GMEM_ZEROINIT = 0x0040,
  GMEM_DDESHARE = 0x2000,
  GMEM_SHARE = 0x2000,
  GHND = GMEM_MOVEABLE | GMEM_ZEROINIT,
  GPTR = GMEM_FIXED | GMEM_ZEROINIT,
};
HGLOBAL GlobalAlloc(UINT Flags, SIZE_T Bytes);
void* GlobalLock(HGLOBAL Mem);
// TRUE while the block stays locked; FALSE when this released the last lock
// (last error 0) or the block was not locked (ERROR_NOT_LOCKED).
BOOL GlobalUnlock(HGLOBAL Mem);
// nullptr on success; Mem back when it is not a live block.
HGLOBAL GlobalFree(HGLOBAL Mem);
// The size asked for at allocation; 0 for an invalid handle.
SIZE_T GlobalSize(HGLOBAL Mem);

// Named clipboard formats: the first registration of a name (compared
// without regard to case) gets the next number from 0xC000 up, later ones
// the same number. An empty name, or a name beyond the 16384 numbers,
// gives 0 and sets the last error.
UINT RegisterClipboardFormat(const std::string& Name);
inline UINT RegisterClipboardFormatA(const std::string& Name) {
  return RegisterClipboardFormat(Name);
}

// COM start-up and release: nothing to do on this platform.
inline HRESULT CoInitialize(void* Reserved) { return S_OK; }
inline void CoUninitialize() {}

// Debugger output. Each text goes to standard error as one line, or to the
// sink when one is installed (tests install one to see the texts).
using TDebugOutputSink = std::function<void(const std::string& Text)>;
void OutputDebugString(const std::string& Text);
inline void OutputDebugStringA(const std::string& Text) { OutputDebugString(Text); }
// Installs Sink (an empty one restores standard error) and returns the
// previous sink.
TDebugOutputSink SetDebugOutputSink(TDebugOutputSink Sink);

}  // namespace plat
