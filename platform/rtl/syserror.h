// The per-thread last-error code of system calls, its message texts, and the
// error raised when a graphics call fails.
#pragma once

#include <string>

#include "platform/rtl/wintypes.h"

namespace plat {

enum : DWORD {
  ERROR_SUCCESS = 0,
  ERROR_INVALID_FUNCTION = 1,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_OUTOFMEMORY = 14,
  ERROR_SHARING_VIOLATION = 32,
  ERROR_FILE_EXISTS = 80,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_DISK_FULL = 112,
  ERROR_CALL_NOT_IMPLEMENTED = 120,
  ERROR_INSUFFICIENT_BUFFER = 122,
  ERROR_NOT_LOCKED = 158,
  ERROR_ALREADY_EXISTS = 183,
  ERROR_INVALID_FLAGS = 1004,
  ERROR_INVALID_WINDOW_HANDLE = 1400,
  ERROR_CANNOT_FIND_WND_CLASS = 1407,
  ERROR_MOD_NOT_FOUND = 126,
  ERROR_PROC_NOT_FOUND = 127,
  ERROR_RESOURCE_TYPE_NOT_FOUND = 1813,
  ERROR_INVALID_MENU_HANDLE = 1401,
  ERROR_TLW_WITH_WSCHILD = 1406,
  ERROR_CLASS_ALREADY_EXISTS = 1410,
  ERROR_CLASS_DOES_NOT_EXIST = 1411,
  ERROR_CLASS_HAS_WINDOWS = 1412,
  ERROR_INVALID_INDEX = 1413,
  ERROR_INVALID_THREAD_ID = 1444,
  ERROR_TIMEOUT = 1460,
  ERROR_INVALID_PIXEL_FORMAT = 2000,
};

DWORD GetLastError();
void SetLastError(DWORD ErrorCode);

// The system's text for an error code, or "" for a code without one.
std::string SysErrorMessage(DWORD ErrorCode);

// Raises EOutOfResources with the text of the thread's last error, or
// "Out of system resources" when there is no error code or no text.
[[noreturn]] void GDIError();
// Value when it is non-zero; GDIError otherwise.
template <class T>
T GDICheck(T Value) {
  if (!Value) GDIError();
  return Value;
}

}  // namespace plat
