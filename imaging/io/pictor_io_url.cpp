// TPictorIO's loads from HTTP addresses over the platform's internet
// interface: the whole body into memory, then a load by content.
#include <cstdlib>
#include <string>

#include "imaging/io/pictor_io.h"
#include "platform/media/internet.h"
#include "platform/rtl/streams.h"
#include "platform/rtl/sysutils.h"

namespace imaging {

namespace {

// Each InternetReadFile call asks for at most this many bytes, and every piece is appended to the
// body, so the body's total size need not be known in advance.
constexpr DWORD kReadPiece = 65536;
constexpr const char* kAgent = "Mozilla/4.*";

// The defaults stay when the URL names no port or path: a URL of just the prefix and a host gives
// that host, the default HTTP port and the path "/".
struct TAddress {
  std::string Host;
  INTERNET_PORT Port = INTERNET_DEFAULT_HTTP_PORT;
  std::string Path = "/";
};

// "http://host[:port][/path]", the prefix in any case; false for anything
// else.
bool ParseAddress(const std::string& URL, TAddress& Out) {
  const std::string Prefix = "http://";
  // Only the first seven characters are lowered for the compare; host and path keep their case.
  if (URL.size() < Prefix.size() || LowerCase(URL.substr(0, Prefix.size())) != Prefix) return false;
  const std::string Rest = URL.substr(Prefix.size());
  // For a rest of "h:8080/p.png", HostPort is "h:8080", Path is "/p.png", Host is "h" and Port is
  // 8080. With no slash, substr up to npos takes the whole rest as host and port.
  const size_t Slash = Rest.find('/');
  const std::string HostPort = Rest.substr(0, Slash);
  if (Slash != std::string::npos) Out.Path = Rest.substr(Slash);
  const size_t Colon = HostPort.find(':');
  Out.Host = HostPort.substr(0, Colon);
  if (Colon != std::string::npos) {
    const std::string Port = HostPort.substr(Colon + 1);
    char* End = nullptr;
    // A port of "8x" leaves End on 'x', and "0", "70000" and an empty port fail the range check,
    // so each of them keeps the default.
    const long Value = Port.empty() ? 0 : std::strtol(Port.c_str(), &End, 10);
    // A port that is not a number is the default one.
    if (!Port.empty() && End != nullptr && *End == 0 && Value > 0 && Value <= 65535)
      Out.Port = static_cast<INTERNET_PORT>(Value);
  }
  // A URL with an empty host, such as the prefix followed directly by a slash, is refused.
  return !Out.Host.empty();
}

// The handles of one exchange, closed in any case.
struct THandles {
  HINTERNET Session = nullptr;
  HINTERNET Connection = nullptr;
  HINTERNET Request = nullptr;
  // The handles close in the reverse of their opening order, and each early return in Download
  // relies on this destructor.
  ~THandles() {
    if (Request != nullptr) InternetCloseHandle(Request);
    if (Connection != nullptr) InternetCloseHandle(Connection);
    if (Session != nullptr) InternetCloseHandle(Session);
  }
};

// The body of a successful GET, or false.
bool Download(const TAddress& Address, const std::string& Proxy, const std::string& User,
              const std::string& Password, TMemoryStream& Body) {
  THandles H;
  const bool ViaProxy = !Proxy.empty();
  H.Session = InternetOpenA(kAgent, ViaProxy ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_DIRECT,
                            ViaProxy ? Proxy.c_str() : nullptr, nullptr, 0);
  if (H.Session == nullptr) return false;
  // User and password reach the connection only when a proxy is set.
  H.Connection = InternetConnectA(H.Session, Address.Host.c_str(), Address.Port,
                                  ViaProxy && !User.empty() ? User.c_str() : nullptr,
                                  ViaProxy && !Password.empty() ? Password.c_str() : nullptr,
                                  INTERNET_SERVICE_HTTP, 0, 0);
  if (H.Connection == nullptr) return false;
  H.Request = HttpOpenRequestA(H.Connection, "GET", Address.Path.c_str(), "HTTP/1.1", nullptr,
                               nullptr,
                               INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE |
                                   INTERNET_FLAG_KEEP_CONNECTION,
                               0);
  if (H.Request == nullptr) return false;
  if (!HttpSendRequestA(H.Request, nullptr, 0, nullptr, 0)) return false;
  std::string Piece(kReadPiece, '\0');
  for (;;) {
    DWORD Got = 0;
    // A failed read returns false and drops the partial body; a successful read of zero bytes
    // marks the end of the data.
    if (!InternetReadFile(H.Request, Piece.data(), kReadPiece, &Got)) return false;
    if (Got == 0) return true;
    Body.WriteBuffer(Piece.data(), static_cast<int32_t>(Got));
  }
}

}  // namespace

void TPictorIO::LoadFromURL(const std::string& URL) {
  if (HandOff([this, URL] { LoadFromURL(URL); })) return;
  SetAbortFlag(AbortFlag, false);
  TAddress Address;
  TMemoryStream Body;
  // On failure the abort flag is raised, and DoFinishWork still runs so the finish is reported.
  if (!ParseAddress(URL, Address) ||
      !Download(Address, ProxyAddress, ProxyUser, ProxyPassword, Body)) {
    SetAbortFlag(AbortFlag, true);
    DoFinishWork();
    return;
  }
  // The writes left the position at the end of the body.
  Body.SetPosition(0);
  LoadFromStream(&Body);
}

}  // namespace imaging
