/*
 * Fills a caller's OSVERSIONINFO with the header's fixed identity constants, but refuses a null
 * pointer or a size field that is unset or wrong.
 */
#include "platform/rtl/system_identity.h"

#include <cstring>

#include "platform/rtl/syserror.h"

namespace plat {

BOOL GetVersionEx(OSVERSIONINFO* Info) {
  if (Info == nullptr || Info->dwOSVersionInfoSize != sizeof(OSVERSIONINFO)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  Info->dwMajorVersion = Win32MajorVersion;
  Info->dwMinorVersion = Win32MinorVersion;
  Info->dwBuildNumber = Win32BuildNumber;
  Info->dwPlatformId = Win32Platform;
  // No service-pack text is reported, so the CSD string is left empty.
  std::memset(Info->szCSDVersion, 0, sizeof(Info->szCSDVersion));
  return 1;
}

}  // namespace plat
