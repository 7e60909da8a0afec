// HTTP GET through the platform's internet interface: a session, a
// connection to a host, a request for a path, sending it, reading the body
// in pieces until a read gives 0 bytes, closing the handles.
//
// - Only plain HTTP GET, version "HTTP/1.1" (or "HTTP/1.0"). Host names are
//   letters, digits, dots and hyphens (or an address in brackets); paths
//   begin with "/" and hold printable characters without spaces or "#".
//   Anything else is refused when the handle is made.
// - HttpSendRequestA makes the whole exchange and keeps the body in memory
//   within the limits below; it fails (FALSE, last error set) on every
//   failure: no connection, a time-out, a broken or malformed answer, a
//   status that is not success, a body over the size cap, a redirection
//   (followed only with kInternetFlagFollowRedirects, to plain HTTP, five
//   times at most). After a failed send, reading fails with the same error,
//   so a caller that reads on still learns of it.
// - Through a named proxy the connection's user name and password are the
//   proxy's: they go to the proxy and never to the server. Without a proxy
//   they are not used. Nothing is cached; INTERNET_FLAG_RELOAD asks caches
//   on the way not to answer from their copy.
// - Handles are table keys: a stale, closed or foreign handle is refused
//   (ERROR_INVALID_HANDLE, or ERROR_INTERNET_INCORRECT_HANDLE_TYPE for a
//   handle of another kind). Each handle may be closed in any order.
//
// InternetUnit registers these functions as the module "wininet.dll" of
// the window system's module registry while it is started.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/media/media_fwd.h"
#include "platform/rtl/units.h"
#include "platform/rtl/wintypes.h"

namespace plat {

using INTERNET_PORT = WORD;
using DWORD_PTR = uintptr_t;

constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;  // taken as direct
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;

constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;  // the default port
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr DWORD INTERNET_SERVICE_HTTP = 3;

constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
constexpr DWORD INTERNET_FLAG_KEEP_CONNECTION = 0x00400000;
constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;  // the default here
// This system's own request flag: follow redirections.
constexpr DWORD kInternetFlagFollowRedirects = 0x00000001;

constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_STATE = 12019;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;  // also: a status that is not success
constexpr DWORD ERROR_HTTP_REDIRECT_FAILED = 12156;
// A body over the size cap fails with ERROR_INSUFFICIENT_BUFFER.

// lpszProxy is "host[:port]" or "http://host[:port]"; the bypass list and
// the flags are not used.
HINTERNET InternetOpenA(const char* lpszAgent, DWORD dwAccessType, const char* lpszProxy,
                        const char* lpszProxyBypass, DWORD dwFlags);
// Only INTERNET_SERVICE_HTTP. Nothing is sent until a request is.
HINTERNET InternetConnectA(HINTERNET hInternet, const char* lpszServerName,
                           INTERNET_PORT nServerPort, const char* lpszUserName,
                           const char* lpszPassword, DWORD dwService, DWORD dwFlags,
                           DWORD_PTR dwContext);
// lpszVerb "GET" (or nil); lpszObjectName the path (nil: "/"); the referrer
// and accept types are not sent.
HINTERNET HttpOpenRequestA(HINTERNET hConnect, const char* lpszVerb, const char* lpszObjectName,
                           const char* lpszVersion, const char* lpszReferrer,
                           const char** lplpszAcceptTypes, DWORD dwFlags, DWORD_PTR dwContext);
// Extra headers and optional data are refused (ERROR_INVALID_PARAMETER).
// Sending again makes the exchange again.
BOOL HttpSendRequestA(HINTERNET hRequest, const char* lpszHeaders, DWORD dwHeadersLength,
                      void* lpOptional, DWORD dwOptionalLength);
BOOL InternetReadFile(HINTERNET hFile, void* lpBuffer, DWORD dwNumberOfBytesToRead,
                      DWORD* lpdwNumberOfBytesRead);
BOOL InternetCloseHandle(HINTERNET hInternet);

// The bounds of one exchange.
struct THttpLimits {
  std::chrono::milliseconds ConnectTimeout{15000};
  std::chrono::milliseconds Timeout{120000};  // the whole exchange, redirections included
  size_t MaxBody = size_t(128) << 20;
};
// Sets the limits for the sends that follow; returns the ones replaced.
THttpLimits SetHttpLimits(const THttpLimits& limits);

const TUnitInfo* InternetUnit();

}  // namespace plat
