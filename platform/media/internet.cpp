// HTTP GET over libcurl (loaded when first needed) behind the internet
// interface's handles.
#include "platform/media/internet.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media/internal/curl_library.h"
#include "platform/media/internal/handle_table.h"
#include "platform/rtl/never_destroyed.h"
#include "platform/rtl/syserror.h"
#include "platform/rtl/sysutils.h"
#include "platform/user/modules.h"

namespace plat {

namespace {

// Passed to libcurl only when the request asks to follow redirections; one more than this ends the
// exchange with CURLE_TOO_MANY_REDIRECTS, which CurlError turns into ERROR_HTTP_REDIRECT_FAILED.
constexpr long kMaxRedirections = 5;

// The one kind every handle is stored under in the table; Find recovers the real kind with
// dynamic_pointer_cast, which needs this class to be polymorphic.
struct TInternetObject {
  virtual ~TInternetObject() = default;
};

struct TSession : TInternetObject {
  std::string Agent;
  // Tells a null agent, for which no user agent is set at all, from an empty string, which is set
  // as given.
  bool HasAgent = false;
  std::string Proxy;  // "host:port", empty for direct access
};

// Holds its session by shared pointer, so closing the session handle first leaves it alive for
// this connection and its requests. User and Password are used only as proxy credentials.
struct TConnection : TInternetObject {
  std::shared_ptr<TSession> Session;
  std::string Host;
  INTERNET_PORT Port = INTERNET_DEFAULT_HTTP_PORT;
  std::string User;
  std::string Password;
};

// A body kept as blocks that are filled in turn and never moved: a growing
// body costs what it holds (and the unfilled end of one block), never a
// copy of itself.
class TBody {
 public:
  size_t Size() const { return FSize; }
  // Appends count bytes; raises std::bad_alloc when memory runs out.
  void Append(const uint8_t* data, size_t count) {
    while (count > 0) {
      // A new block starts only when the last one is full, so every block but the last is filled
      // to its capacity and Read can walk them in order.
      if (FBlocks.empty() || FBlocks.back().size() == FBlocks.back().capacity()) {
        // Small bodies take small blocks; larger ones grow to kBlockBytes.
        std::vector<uint8_t> block;
        // The reservation follows the body's size so far: the first block takes 16 KiB, the next
        // 16 KiB, then 32 KiB, 64 KiB and so on, until every block from 1 MiB on takes 1 MiB.
        block.reserve(std::clamp(FSize, kFirstBlockBytes, kBlockBytes));
        FBlocks.push_back(std::move(block));
      }
      std::vector<uint8_t>& last = FBlocks.back();
      // Copies no more than the room left, so insert never reallocates and bytes already held
      // never move.
      const size_t n = std::min(count, last.capacity() - last.size());
      last.insert(last.end(), data, data + n);
      data += n;
      count -= n;
      FSize += n;
    }
  }
  // Copies up to count bytes from the read position on; returns how many.
  size_t Read(uint8_t* to, size_t count) {
    size_t done = 0;
    while (done < count && FReadBlock < FBlocks.size()) {
      const std::vector<uint8_t>& block = FBlocks[FReadBlock];
      const size_t n = std::min(count - done, block.size() - FReadOffset);
      std::memcpy(to + done, block.data() + FReadOffset, n);
      done += n;
      FReadOffset += n;
      if (FReadOffset == block.size()) {
        ++FReadBlock;
        FReadOffset = 0;
      }
    }
    return done;
  }

 private:
  static constexpr size_t kFirstBlockBytes = size_t(16) << 10;
  static constexpr size_t kBlockBytes = size_t(1) << 20;
  std::vector<std::vector<uint8_t>> FBlocks;
  size_t FSize = 0;
  size_t FReadBlock = 0, FReadOffset = 0;
};

// Lock keeps a send and reads of the same request from running at once; Sent and Error decide
// whether InternetReadFile may read Body.
struct TRequest : TInternetObject {
  std::shared_ptr<TConnection> Connection;
  std::string Url;
  bool Http10 = false;
  DWORD Flags = 0;
  std::mutex Lock;
  bool Sent = false;
  DWORD Error = 0;  // of the last send; 0: the body is there
  TBody Body;
};

THandleTable& InternetHandles() {
  static TNeverDestroyed<THandleTable> table;
  return table;
}

TNeverDestroyed<std::mutex> gLimitsLock;
TNeverDestroyed<THttpLimits> gLimitsHeld;
THttpLimits& gLimits = *gLimitsHeld;

// Returns a copy taken under the lock, so an exchange keeps the limits it started with even if
// SetHttpLimits runs meanwhile.
THttpLimits Limits() {
  std::lock_guard<std::mutex> guard(gLimitsLock);
  return gLimits;
}

// Finds a handle of kind T; sets the last error when there is none.
template <class T>
std::shared_ptr<T> Find(HINTERNET handle) {
  // Every handle was added as TInternetObject, so the lookup uses that type and the kind is
  // checked afterwards; a missing handle sets ERROR_INVALID_HANDLE, one of another kind
  // ERROR_INTERNET_INCORRECT_HANDLE_TYPE.
  std::shared_ptr<TInternetObject> object = InternetHandles().Find<TInternetObject>(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(object);
  if (!typed) SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  return typed;
}

// Adding under the base type lets InternetCloseHandle remove a handle of any kind with one call.
HINTERNET Add(std::shared_ptr<TInternetObject> object) {
  return static_cast<HINTERNET>(InternetHandles().Add<TInternetObject>(std::move(object)));
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A host name (letters, digits, dots, hyphens) or an address in brackets;
// nothing that could change what a URL built from it means.
bool ValidHost(const std::string& host) {
  // 253 characters is the longest DNS name.
  if (host.empty() || host.size() > 253) return false;
  if (host.front() == '[') {
    // The shortest bracketed address, "[::]", has four characters; inside brackets only hex
    // digits, colons and dots pass, so no "]", "@" or "/" can appear.
    if (host.size() < 4 || host.back() != ']') return false;
    return std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
      return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
    });
  }
  // Outside brackets no colon, "@" or "/" passes, so a name cannot carry a port, user information
  // or a path into the URL built from it.
  if (host.front() == '-' || host.front() == '.') return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-';
  });
}

bool ValidPath(const std::string& path) {
  // Control characters, spaces, DEL and bytes above 0x7F fail the range test, and "#" would start
  // a fragment.
  if (path.empty() || path.front() != '/') return false;
  return std::all_of(path.begin(), path.end(),
                     [](char c) { return c > ' ' && c < 0x7F && c != '#'; });
}

// "host[:port]" with an optional "http://" before it and nothing after.
bool ParseProxy(std::string text, std::string& out) {
  // The scheme prefix is matched without regard to case.
  if (text.size() >= 7 && SameText(text.substr(0, 7), "http://")) text.erase(0, 7);
  if (!text.empty() && text.back() == '/') text.pop_back();
  std::string host = text;
  std::string port;
  // A port is split off only at a colon that no "]" follows: "[::1]" keeps its address whole,
  // while "[::1]:8080" gives port "8080", and "proxy:3128" gives host "proxy" and port "3128".
  const size_t colon = text.rfind(':');
  if (colon != std::string::npos && text.find(']', colon) == std::string::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    // Five digits at most keeps stoul within range before the 1 to 65535 check.
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), IsDigit) ||
        std::stoul(port) == 0 || std::stoul(port) > 65535)
      return false;
  }
  if (!ValidHost(host)) return false;
  // out is written only on success, in the form "host" or "host:port".
  out = port.empty() ? host : host + ":" + port;
  return true;
}

void InitializeCurl() {
  static std::once_flag once;
  // curl_global_init must run before the first easy handle; call_once makes threads that send for
  // the first time at once run it a single time.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The state Collect reaches through CURLOPT_WRITEDATA; the flags tell Exchange why the transfer
// stopped, since libcurl itself reports only a write error.
struct TTransfer {
  TBody* Body;
  size_t Cap;
  bool OverCap = false;
  bool OutOfMemory = false;
};

size_t Collect(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<TTransfer*>(user);
  const size_t n = size * count;
  // Refused as soon as the bytes received would pass the cap.
  if (n > t->Cap - std::min(t->Cap, t->Body->Size())) {
    t->OverCap = true;
    return 0;  // ends the transfer
  }
  // No exception may cross the library's C frames.
  try {
    t->Body->Append(reinterpret_cast<const uint8_t*>(data), n);
  } catch (const std::bad_alloc&) {
    t->OutOfMemory = true;
    return 0;
  }
  // Returning n tells libcurl every byte was taken; any other value aborts the transfer.
  return n;
}

// status matters only for CURLE_UNSUPPORTED_PROTOCOL; every code not listed becomes an internal
// error.
DWORD CurlError(CURLcode code, long status) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
      return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
      return ERROR_INTERNET_TIMEOUT;
    case CURLE_FILESIZE_EXCEEDED:
      return ERROR_INSUFFICIENT_BUFFER;
    case CURLE_TOO_MANY_REDIRECTS:
      return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
      return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_UNSUPPORTED_PROTOCOL:
      // A redirection to another protocol, or an answer that is not HTTP.
      return (status >= 300 && status < 400) ? ERROR_HTTP_REDIRECT_FAILED
                                             : ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
      return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    default:
      return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

// One whole exchange; returns 0 with the body, or the error.
DWORD Exchange(const TRequest& request, TBody& body) {
  InitializeCurl();
  const THttpLimits limits = Limits();
  // Both the easy handle and the header list below are freed on every return.
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return ERROR_NOT_ENOUGH_MEMORY;
  CURL* c = curl.get();
  const TConnection& connection = *request.Connection;
  const TSession& session = *connection.Session;
  TTransfer transfer{&body, limits.MaxBody};
  curl_slist* headers = nullptr;
  if (request.Flags & INTERNET_FLAG_RELOAD) {
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    headers = curl_slist_append(headers, "Pragma: no-cache");
  }
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headerList(headers, curl_slist_free_all);

  curl_easy_setopt(c, CURLOPT_URL, request.Url.c_str());
  // Only plain HTTP may be requested.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
  // Keeps libcurl from using signals for its time-outs, which a multithreaded program needs.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_HTTP_VERSION,
                   request.Http10 ? long(CURL_HTTP_VERSION_1_0) : long(CURL_HTTP_VERSION_1_1));
  if (session.HasAgent) curl_easy_setopt(c, CURLOPT_USERAGENT, session.Agent.c_str());
  if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  // An empty proxy also keeps the environment's proxy settings out.
  curl_easy_setopt(c, CURLOPT_PROXY, session.Proxy.c_str());
  if (!session.Proxy.empty()) {
    curl_easy_setopt(c, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
    // The credentials are set only with a proxy, so they go to the proxy and never to the server.
    curl_easy_setopt(c, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
    if (!connection.User.empty()) {
      curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, connection.User.c_str());
      curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, connection.Password.c_str());
    }
  }
  // Without the flag libcurl does not follow a redirection, and the 3xx status is refused below.
  if (request.Flags & kInternetFlagFollowRedirects) {
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirections);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http");
  }
  // At least 1 ms, since 0 would mean libcurl's default connect time-out and no overall time-out
  // at all.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                   long(std::max<int64_t>(1, limits.ConnectTimeout.count())));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(std::max<int64_t>(1, limits.Timeout.count())));
  // Refuses early a body whose declared length passes the cap (CURLE_FILESIZE_EXCEEDED); Collect
  // still enforces the cap for bodies without a length. curl_off_t is signed, hence the clamp.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE,
                   curl_off_t(std::min<size_t>(limits.MaxBody, INT64_MAX)));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = curl_easy_perform(c);
  long status = 0;
  // Read even when the transfer failed, since CurlError needs it.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // These come before the code, which for them is a write error that would otherwise become an
  // internal error.
  if (transfer.OverCap) return ERROR_INSUFFICIENT_BUFFER;
  if (transfer.OutOfMemory) return ERROR_NOT_ENOUGH_MEMORY;
  if (code != CURLE_OK) return CurlError(code, status);
  if (status >= 300 && status < 400) return ERROR_HTTP_REDIRECT_FAILED;
  if (status < 200 || status >= 300) return ERROR_HTTP_INVALID_SERVER_RESPONSE;
  return 0;
}

// InternetUnit's start and stop entries; each exported name maps to one of the functions below.
void RegisterInternet() {
  RegisterModule("WININET",
                 {{"InternetOpenA", reinterpret_cast<FARPROC>(&InternetOpenA)},
                  {"InternetConnectA", reinterpret_cast<FARPROC>(&InternetConnectA)},
                  {"HttpOpenRequestA", reinterpret_cast<FARPROC>(&HttpOpenRequestA)},
                  {"HttpSendRequestA", reinterpret_cast<FARPROC>(&HttpSendRequestA)},
                  {"InternetReadFile", reinterpret_cast<FARPROC>(&InternetReadFile)},
                  {"InternetCloseHandle", reinterpret_cast<FARPROC>(&InternetCloseHandle)}});
}

void UnregisterInternet() { UnregisterModule("WININET"); }

}  // namespace

HINTERNET InternetOpenA(const char* lpszAgent, DWORD dwAccessType, const char* lpszProxy,
                        const char* lpszProxyBypass, DWORD dwFlags) {
  // Without the library no session opens (ERROR_MOD_NOT_FOUND, the reason
  // on the debug output).
  if (!CurlLibrary().Load()) return nullptr;
  auto session = std::make_shared<TSession>();
  if (lpszAgent) {
    session->Agent = lpszAgent;
    session->HasAgent = true;
    // The agent becomes a header line, so a CR or LF in it is refused before any handle is made.
    if (session->Agent.find_first_of("\r\n") != std::string::npos) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  switch (dwAccessType) {
    // A preconfigured session runs as a direct one: Proxy stays empty.
    case INTERNET_OPEN_TYPE_PRECONFIG:
    case INTERNET_OPEN_TYPE_DIRECT:
      break;
    case INTERNET_OPEN_TYPE_PROXY:
      if (!lpszProxy || !ParseProxy(lpszProxy, session->Proxy)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  return Add(std::move(session));
}

HINTERNET InternetConnectA(HINTERNET hInternet, const char* lpszServerName,
                           INTERNET_PORT nServerPort, const char* lpszUserName,
                           const char* lpszPassword, DWORD dwService, DWORD dwFlags,
                           DWORD_PTR dwContext) {
  std::shared_ptr<TSession> session = Find<TSession>(hInternet);
  if (!session) return nullptr;
  if (dwService != INTERNET_SERVICE_HTTP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!lpszServerName || !ValidHost(lpszServerName)) {
    SetLastError(ERROR_INTERNET_INVALID_URL);
    return nullptr;
  }
  auto connection = std::make_shared<TConnection>();
  connection->Session = std::move(session);
  connection->Host = lpszServerName;
  // Port 0 means the default HTTP port.
  connection->Port =
      nServerPort == INTERNET_INVALID_PORT_NUMBER ? INTERNET_DEFAULT_HTTP_PORT : nServerPort;
  if (lpszUserName) connection->User = lpszUserName;
  if (lpszPassword) connection->Password = lpszPassword;
  return Add(std::move(connection));
}

HINTERNET HttpOpenRequestA(HINTERNET hConnect, const char* lpszVerb, const char* lpszObjectName,
                           const char* lpszVersion, const char* lpszReferrer,
                           const char** lplpszAcceptTypes, DWORD dwFlags, DWORD_PTR dwContext) {
  std::shared_ptr<TConnection> connection = Find<TConnection>(hConnect);
  if (!connection) return nullptr;
  // A null or empty object name requests "/".
  const std::string path = lpszObjectName && *lpszObjectName ? lpszObjectName : "/";
  // The verb is compared with case; a null or empty one means GET.
  const bool get = !lpszVerb || !*lpszVerb || std::strcmp(lpszVerb, "GET") == 0;
  const bool http10 = lpszVersion && std::strcmp(lpszVersion, "HTTP/1.0") == 0;
  // A null or empty version means HTTP/1.1.
  const bool versionKnown =
      !lpszVersion || !*lpszVersion || http10 || std::strcmp(lpszVersion, "HTTP/1.1") == 0;
  if (!get || !versionKnown) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!ValidPath(path)) {
    SetLastError(ERROR_INTERNET_INVALID_URL);
    return nullptr;
  }
  auto request = std::make_shared<TRequest>();
  request->Url = "http://" + connection->Host + ":" + std::to_string(connection->Port) + path;
  request->Connection = std::move(connection);
  request->Http10 = http10;
  request->Flags = dwFlags;
  return Add(std::move(request));
}

BOOL HttpSendRequestA(HINTERNET hRequest, const char* lpszHeaders, DWORD dwHeadersLength,
                      void* lpOptional, DWORD dwOptionalLength) {
  std::shared_ptr<TRequest> request = Find<TRequest>(hRequest);
  if (!request) return FALSE;
  // Headers are refused only when non-empty with a nonzero length; optional data only when there
  // is some.
  if ((lpszHeaders && *lpszHeaders && dwHeadersLength != 0) || (lpOptional && dwOptionalLength)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Held for the whole exchange, so reads of this handle from other threads wait until it ends.
  std::lock_guard<std::mutex> guard(request->Lock);
  // Dropping the previous body also resets the read position, so sending again reads the new body
  // from its start.
  request->Body = TBody();
  request->Error = Exchange(*request, request->Body);
  request->Sent = true;
  if (request->Error == 0) return TRUE;
  // A partial body is discarded, while Error stays so later reads fail with it.
  request->Body = TBody();
  SetLastError(request->Error);
  return FALSE;
}

BOOL InternetReadFile(HINTERNET hFile, void* lpBuffer, DWORD dwNumberOfBytesToRead,
                      DWORD* lpdwNumberOfBytesRead) {
  // Zeroed first, so the count is 0 on every failure, a bad handle included.
  if (lpdwNumberOfBytesRead) *lpdwNumberOfBytesRead = 0;
  std::shared_ptr<TRequest> request = Find<TRequest>(hFile);
  if (!request) return FALSE;
  // A null buffer is allowed only with a count of 0.
  if (!lpdwNumberOfBytesRead || (!lpBuffer && dwNumberOfBytesToRead)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(request->Lock);
  if (!request->Sent || request->Error) {
    SetLastError(request->Sent ? request->Error : ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return FALSE;
  }
  // Reading past the end succeeds with 0 bytes, the end signal; n never exceeds the requested
  // count, so it fits a DWORD.
  const size_t n = request->Body.Read(static_cast<uint8_t*>(lpBuffer), dwNumberOfBytesToRead);
  *lpdwNumberOfBytesRead = DWORD(n);
  return TRUE;
}

BOOL InternetCloseHandle(HINTERNET hInternet) {
  // The table's reference count is ignored; an object still held elsewhere, such as a connection
  // held by its requests or a request whose send is running, lives on until those let go.
  if (InternetHandles().Remove<TInternetObject>(hInternet)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

// Takes effect at the next exchange's Limits call; sends already running keep their copy.
THttpLimits SetHttpLimits(const THttpLimits& limits) {
  std::lock_guard<std::mutex> guard(gLimitsLock);
  THttpLimits old = gLimits;
  gLimits = limits;
  return old;
}

const TUnitInfo* InternetUnit() {
  // Static, so every call returns the same address.
  static const TUnitInfo unit{"WinInet", {}, &RegisterInternet, &UnregisterInternet};
  return &unit;
}

}  // namespace plat
