// TPictorIO::LoadFromURL: the body of an HTTP GET, fetched through the
// internet module of the window system's module registry, loaded by its
// content.
#include <cctype>
#include <cstdlib>
#include <memory>
#include <vector>

#include "imaging/io/file_formats.h"
#include "imaging/io/internal/http_address.h"
#include "imaging/io/pictor_io.h"
#include "platform/media/internet.h"
#include "platform/rtl/streams.h"
#include "platform/user/modules.h"

namespace imaging {

namespace internal {

bool SplitHttpAddress(const std::string& URL, THttpAddress& Address) {
  static const std::string kPrefix = "http://";
  if (URL.size() < kPrefix.size()) return false;
  for (size_t i = 0; i < kPrefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(URL[i])) != kPrefix[i]) return false;
  const std::string Rest = URL.substr(kPrefix.size());
  const size_t Slash = Rest.find('/');
  std::string Host = Rest.substr(0, Slash);
  // A bare host: its root.
  Address.Path = Slash == std::string::npos ? "/" : Rest.substr(Slash);
  Address.Port = 80;
  const size_t Colon = Host.find(':');
  if (Colon != std::string::npos) {
    const std::string PortText = Host.substr(Colon + 1);
    Host.resize(Colon);
    char* End = nullptr;
    const long Value = PortText.empty() ? 0 : std::strtol(PortText.c_str(), &End, 10);
    if (!PortText.empty() && *End == 0 && Value >= 1 && Value <= 65535)
      Address.Port = static_cast<Integer>(Value);
  }
  Address.Host = Host;
  return !Host.empty();
}

}  // namespace internal

namespace {

constexpr const char* kAgent = "Mozilla/4.*";
constexpr DWORD kRequestFlags =
    INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION;
constexpr DWORD kReadPiece = 65536;

// The internet module's six entry points, looked up on every call: the
// module may come and go with its unit. Empty when the module or one of
// them is missing.
struct TInternetEntries {
  decltype(&InternetOpenA) Open = nullptr;
  decltype(&InternetConnectA) Connect = nullptr;
  decltype(&HttpOpenRequestA) OpenRequest = nullptr;
  decltype(&HttpSendRequestA) SendRequest = nullptr;
  decltype(&InternetReadFile) ReadFile = nullptr;
  decltype(&InternetCloseHandle) CloseHandle = nullptr;

  bool Complete() const {
    return Open && Connect && OpenRequest && SendRequest && ReadFile && CloseHandle;
  }
};

template <typename T>
void Entry(HMODULE Module, const char* Name, T& Target) {
  Target = reinterpret_cast<T>(GetProcAddress(Module, Name));
}

bool FindInternetEntries(TInternetEntries& E) {
  HMODULE Module = LoadLibraryA("wininet.dll");
  if (Module == nullptr) return false;
  Entry(Module, "InternetOpenA", E.Open);
  Entry(Module, "InternetConnectA", E.Connect);
  Entry(Module, "HttpOpenRequestA", E.OpenRequest);
  Entry(Module, "HttpSendRequestA", E.SendRequest);
  Entry(Module, "InternetReadFile", E.ReadFile);
  Entry(Module, "InternetCloseHandle", E.CloseHandle);
  FreeLibrary(Module);
  return E.Complete();
}

// The session, connection and request, closed in that reverse order.
struct THttpHandles {
  const TInternetEntries& E;
  HINTERNET Session = nullptr;
  HINTERNET Connection = nullptr;
  HINTERNET Request = nullptr;
  ~THttpHandles() {
    if (Request) E.CloseHandle(Request);
    if (Connection) E.CloseHandle(Connection);
    if (Session) E.CloseHandle(Session);
  }
};

const char* OrNull(const std::string& S) { return S.empty() ? nullptr : S.c_str(); }

// The whole body into Body; false on any failure of the exchange.
bool Download(const TInternetEntries& E, const internal::THttpAddress& Address,
              const std::string& Proxy, const std::string& ProxyUser,
              const std::string& ProxyPassword, TMemoryStream& Body) {
  THttpHandles H{E};
  const bool Proxied = !Proxy.empty();
  H.Session = E.Open(kAgent, Proxied ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_DIRECT,
                     Proxied ? Proxy.c_str() : nullptr, nullptr, 0);
  if (H.Session == nullptr) return false;
  // The internet module hands a connection's credentials to the named
  // proxy only; without a proxy none are given.
  H.Connection = E.Connect(H.Session, Address.Host.c_str(), INTERNET_PORT(Address.Port),
                           Proxied ? OrNull(ProxyUser) : nullptr,
                           Proxied ? OrNull(ProxyPassword) : nullptr, INTERNET_SERVICE_HTTP, 0,
                           0);
  if (H.Connection == nullptr) return false;
  H.Request = E.OpenRequest(H.Connection, "GET", Address.Path.c_str(), "HTTP/1.1", nullptr,
                            nullptr, kRequestFlags, 1);
  if (H.Request == nullptr) return false;
  // A failed exchange (a status that is not success, a body over the
  // module's cap, a broken connection) is a failed load.
  if (!E.SendRequest(H.Request, nullptr, 0, nullptr, 0)) return false;
  std::vector<Byte> Piece(kReadPiece);
  for (;;) {
    DWORD Count = 0;
    if (!E.ReadFile(H.Request, Piece.data(), kReadPiece, &Count)) return false;
    if (Count == 0) break;
    Body.WriteBuffer(Piece.data(), Integer(Count));
  }
  return true;
}

// The body by its content, through the load of its format.
void LoadBody(TPictorIO& IO, TStream* Body) {
  switch (FindStreamFormat(Body)) {
    case iftTIFF: IO.LoadFromStreamTIFF(Body); return;
    case iftGIF: IO.LoadFromStreamGIF(Body); return;
    case iftJPEG: IO.LoadFromStreamJPEG(Body); return;
    case iftPCX: IO.LoadFromStreamPCX(Body); return;
    case iftBMP: IO.LoadFromStreamBMP(Body); return;
    case iftICO: IO.LoadFromStreamICO(Body); return;
    case iftCUR: IO.LoadFromStreamCUR(Body); return;
    case iftPNG: IO.LoadFromStreamPNG(Body); return;
    case iftTGA: IO.LoadFromStreamTGA(Body); return;
    case iftPXM: IO.LoadFromStreamPXM(Body); return;
    case iftJP2: IO.LoadFromStreamJP2(Body); return;
    case iftJ2K: IO.LoadFromStreamJ2K(Body); return;
    default:
      // Not a picture this component reads (an error page, a metafile).
      IO.AbortFlag = true;
      IO.DoFinishWork();
      return;
  }
}

}  // namespace

void TPictorIO::LoadFromURL(const std::string& URL) {
  if (HandOff([this, URL] { LoadFromURL(URL); })) return;
  AbortFlag = false;
  TInternetEntries Entries;
  internal::THttpAddress Address;
  if (!internal::SplitHttpAddress(URL, Address) || !FindInternetEntries(Entries)) {
    AbortFlag = true;
    DoFinishWork();
    return;
  }
  TMemoryStream Body;
  if (!Download(Entries, Address, ProxyAddress, ProxyUser, ProxyPassword, Body)) {
    AbortFlag = true;
    DoFinishWork();
    return;
  }
  Body.SetPosition(0);
  LoadBody(*this, &Body);
}

}  // namespace imaging
