/*
 * Keeps a per-thread last-error code and maps codes to message texts through a fixed table
 * searched from the front. GDIError turns the thread's current code into an EOutOfResources
 * exception, falling back to a generic text.
 */
#include "platform/rtl/syserror.h"

#include "platform/rtl/exceptions.h"
#include "platform/rtl/rtl_messages.h"

namespace plat {

namespace {

// thread_local: each thread sees only the codes it set itself and starts at ERROR_SUCCESS.
thread_local DWORD last_error = ERROR_SUCCESS;

struct ErrorText {
  DWORD code;
  const char* text;
};

// Codes with no entry here, such as ERROR_TIMEOUT, get an empty text from SysErrorMessage.
const ErrorText kErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
    {ERROR_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_NOT_LOCKED, "The segment is already unlocked."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_INVALID_FLAGS, "Invalid flags."},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {ERROR_CANNOT_FIND_WND_CLASS, "Cannot find window class."},
    {ERROR_CLASS_ALREADY_EXISTS, "Class already exists."},
    {ERROR_INVALID_PIXEL_FORMAT, "The pixel format is invalid."},
};

}  // namespace

DWORD GetLastError() { return last_error; }

void SetLastError(DWORD ErrorCode) { last_error = ErrorCode; }

std::string SysErrorMessage(DWORD ErrorCode) {
  for (const ErrorText& e : kErrorTexts)
    if (e.code == ErrorCode) return e.text;
  return std::string();
}

void GDIError() {
  DWORD code = GetLastError();
  // ERROR_SUCCESS is skipped, so the success text is never raised as an error. An empty text, from
  // success or from a code without an entry, falls back to sOutOfResources.
  std::string text = code != ERROR_SUCCESS ? SysErrorMessage(code) : std::string();
  if (text.empty()) text = sOutOfResources;
  throw EOutOfResources(text);
}

}  // namespace plat
