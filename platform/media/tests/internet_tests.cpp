// HTTP GET against a loopback server the tests start themselves.
#include "platform/media/internet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/syserror.h"
#include "platform/user/modules.h"
#include "testing/loopback_server.h"
#include "testing/memory_limit.h"

using namespace plat;
using ztest::Answer;
using ztest::Chunked;
using ztest::TLoopbackServer;
using ztest::TReply;

namespace {

// The picture loader's flags: reload, no cache write, keep connection.
constexpr DWORD kLoaderFlags = 0x84400000;

// Holds the outcome of one download: the send result and its error, the first failed read and its
// error, the body, and the byte count of every read, including the final 0.
struct TDownload {
  BOOL Sent = FALSE;
  DWORD SendError = 0;
  BOOL ReadOk = TRUE;
  DWORD ReadError = 0;
  std::string Body;
  std::vector<DWORD> Pieces;
};

// The defaults aim at the loopback address; each test overrides fields with designated
// initializers, the port always among them.
struct TTarget {
  std::string Host = "127.0.0.1";
  int Port = 0;
  std::string Path = "/a.gif";
  DWORD Flags = kLoaderFlags;
  const char* Proxy = nullptr;
  const char* User = nullptr;
  const char* Password = nullptr;
};

// The picture loader's sequence: open, connect, request, send, read 64 KB
// pieces until a read gives 0 bytes, close all three.
TDownload Download(const TTarget& t) {
  TDownload d;
  // A non-null proxy switches the session to the proxy open type.
  HINTERNET net =
      InternetOpenA("Mozilla/4.*", t.Proxy ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_DIRECT,
                    t.Proxy, nullptr, 0);
  HINTERNET connection = InternetConnectA(net, t.Host.c_str(), INTERNET_PORT(t.Port), t.User,
                                          t.Password, INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request =
      HttpOpenRequestA(connection, "GET", t.Path.c_str(), "HTTP/1.1", nullptr, nullptr, t.Flags, 1);
  // The handles are checked together and the calls go on regardless, so a null handle shows up
  // through the send error.
  EXPECT_TRUE(net && connection && request);
  d.Sent = HttpSendRequestA(request, nullptr, 0, nullptr, 0);
  // The error is read straight after the failed send, before any other call can replace it.
  if (!d.Sent) d.SendError = GetLastError();
  std::vector<char> buffer(65536);
  // The guard stops after 10000 reads, so a read that never returns 0 ends the loop instead of
  // hanging the test.
  for (int guard = 0; guard < 10000; ++guard) {
    DWORD n = 0;
    if (!InternetReadFile(request, buffer.data(), DWORD(buffer.size()), &n)) {
      d.ReadOk = FALSE;
      d.ReadError = GetLastError();
      break;
    }
    // The closing 0 is recorded too, which the 150000-byte cases check.
    d.Pieces.push_back(n);
    if (n == 0) break;
    d.Body.append(buffer.data(), n);
  }
  // Handles close child first: request, then connection, then session.
  EXPECT_TRUE(InternetCloseHandle(request));
  EXPECT_TRUE(InternetCloseHandle(connection));
  EXPECT_TRUE(InternetCloseHandle(net));
  return d;
}

class TLimitsGuard {
 public:
  // SetHttpLimits returns the limits it replaces, and the destructor puts them back, so one case's
  // cap or timeout does not reach later cases.
  explicit TLimitsGuard(const THttpLimits& limits) : FOld(SetHttpLimits(limits)) {}
  ~TLimitsGuard() { SetHttpLimits(FOld); }

 private:
  THttpLimits FOld;
};

std::string Pattern(size_t size) {
  std::string s(size, '\0');
  // Byte i is (i * 7) xor (i >> 8), cut to a char, so byte 0 is 0x00 and byte 256 is 0x01; the
  // high part changes every 256 bytes, so a shifted or repeated piece no longer matches.
  for (size_t i = 0; i < size; ++i) s[i] = char((i * 7) ^ (i >> 8));
  return s;
}

TEST(ThreadsHttp, BodiesArriveWhole) {
  const std::string big = Pattern(150000);
  struct TCase {
    const char* Name;
    std::string Reply;
    std::string Body;
  } cases[] = {
      {"length", Answer("hello"), "hello"},
      {"chunked", Chunked({"hello", " world"}), "hello world"},
      {"closed", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil the end", "until the end"},
      {"1.0 closed", "HTTP/1.0 200 OK\r\n\r\nold", "old"},
      {"empty", Answer(""), ""},
      {"150000 bytes", Answer(big), big},
      {"150000 bytes chunked", Chunked({big.substr(0, 70000), big.substr(70000)}), big},
      {"150000 bytes closed", "HTTP/1.1 200 OK\r\n\r\n" + big, big},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh server per case means each download sees only its own reply.
    TLoopbackServer server([&](const std::string&) { return TReply{c.Reply}; });
    const TDownload d = Download({.Port = server.Port()});
    EXPECT_TRUE(d.Sent) << d.SendError;
    EXPECT_TRUE(d.ReadOk);
    EXPECT_TRUE(d.Body == c.Body) << d.Body.size();
    // 150000 = 65536 + 65536 + 18928, whatever the framing: reads fill the whole buffer across the
    // 70000-byte chunk boundary and are not cut short by it.
    if (c.Body.size() == 150000) {
      EXPECT_EQ(d.Pieces, (std::vector<DWORD>{65536, 65536, 18928, 0}));
    }
  }
}

TEST(ThreadsHttp, RequestIsAPlainGet) {
  TLoopbackServer server([](const std::string&) { return TReply{Answer("x")}; });
  // Credentials without a proxy are not sent anywhere.
  const TDownload d = Download({.Port = server.Port(),
                                .Path = "/Pictures/A.gif?size=2",
                                .User = "ann",
                                .Password = "s3cret"});
  ASSERT_TRUE(d.Sent);
  ASSERT_EQ(server.Requests().size(), 1u);
  const std::string head = server.Requests()[0];
  // rfind with position 0 tests for a prefix, so the request line must come first.
  EXPECT_EQ(head.rfind("GET /Pictures/A.gif?size=2 HTTP/1.1\r\n", 0), 0u) << head;
  EXPECT_NE(head.find("\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"),
            std::string::npos);
  EXPECT_NE(head.find("\r\nUser-Agent: Mozilla/4.*\r\n"), std::string::npos);
  // Searching for "uthorization:" catches both Authorization and Proxy-Authorization, whatever the
  // case of their first letter.
  EXPECT_EQ(head.find("uthorization:"), std::string::npos);
}

// A body near the cap takes about its own size while it arrives, not twice
// the cap, and a body over the cap is refused before it costs more than the
// cap: checked in a child process whose address space may grow by the cap
// and a margin only.
TEST(ThreadsHttp, ABodyTakesNoMoreThanTheCap) {
  if (!ztest::AddressSpaceLimitWorks()) GTEST_SKIP() << "sanitizer allocators ignore the limit";
  // The cap is 32 MiB, and the child may grow by 44 MiB: the cap plus a 12 MiB margin.
  constexpr size_t kMiB = size_t(1) << 20, kCap = 32 * kMiB;
  TLimitsGuard limits({.MaxBody = kCap});
  // The body in 1 MB chunks.
  const auto inChunks = [](const std::string& body) {
    std::vector<std::string> chunks;
    // The last chunk may be shorter; 20 MiB gives 20 chunks, and 40 MiB gives 40.
    for (size_t at = 0; at < body.size(); at += kMiB) chunks.push_back(body.substr(at, kMiB));
    return ztest::Chunked(chunks);
  };
  struct TCase {
    const char* Name;
    size_t Size;
    bool Chunked;
  } cases[] = {
      {"declared length", 20 * kMiB, false},
      {"chunked", 20 * kMiB, true},
      {"chunked over the cap", 40 * kMiB, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string body = Pattern(c.Size);
    // Only the 40 MiB case goes over the cap.
    const bool over = c.Size > kCap;
    const std::string reply = c.Chunked ? inChunks(body) : Answer(body);
    TLoopbackServer server([&](const std::string&) { return TReply{reply}; });
    const int status = ztest::RunWithAddressSpaceLimit(kCap + 12 * kMiB, [&] {
      HINTERNET net = InternetOpenA("Mozilla/4.*", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
      HINTERNET connection = InternetConnectA(net, "127.0.0.1", INTERNET_PORT(server.Port()),
                                              nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
      HINTERNET request = HttpOpenRequestA(connection, "GET", "/a.gif", "HTTP/1.1", nullptr,
                                           nullptr, kLoaderFlags, 1);
      // Refusing an oversized body shows at the send, as ERROR_INSUFFICIENT_BUFFER, which maps to
      // status 4.
      if (!HttpSendRequestA(request, nullptr, 0, nullptr, 0))
        return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? 4 : 1;
      // Read and compared piece by piece, so only the request holds the body.
      std::vector<char> piece(65536);
      size_t at = 0;
      DWORD n = 0;
      while (InternetReadFile(request, piece.data(), DWORD(piece.size()), &n) && n > 0) {
        // For the over-the-cap case any byte read counts as failure 2, because the send should
        // already have refused it.
        if (over || body.compare(at, n, piece.data(), n) != 0) return 2;
        at += n;
      }
      InternetCloseHandle(request);
      InternetCloseHandle(connection);
      InternetCloseHandle(net);
      // Status 3 means the reads ended before the whole body had arrived.
      return at == body.size() ? 0 : 3;
    });
    EXPECT_EQ(status, over ? 4 : 0)
        << "1: not sent, 2: wrong bytes, 3: short, 4: over the cap";
  }
}

TEST(ThreadsHttp, FailuresAreReported) {
  struct TCase {
    const char* Name;
    TReply Reply;
    THttpLimits Limits;
    DWORD Error;  // 0: success
  } cases[] = {
      {"not found",
       {Answer("<html>gone</html>", "404 Not Found")},
       {},
       ERROR_HTTP_INVALID_SERVER_RESPONSE},
      {"server error",
       {Answer("oops", "500 Internal Server Error")},
       {},
       ERROR_HTTP_INVALID_SERVER_RESPONSE},
      {"not HTTP", {"hello there\r\n\r\n"}, {}, ERROR_HTTP_INVALID_SERVER_RESPONSE},
      {"cut short",
       {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort"},
       {},
       ERROR_INTERNET_CONNECTION_ABORTED},
      {"bad chunk",
       {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n0\r\n\r\n"},
       {},
       ERROR_INTERNET_CONNECTION_ABORTED},
      {"at the cap", {Answer(std::string(1000, 'a'))}, {.MaxBody = 1000}, 0},
      {"declared over the cap",
       {Answer(std::string(1001, 'a'))},
       {.MaxBody = 1000},
       ERROR_INSUFFICIENT_BUFFER},
      {"chunked over the cap",
       {Chunked({std::string(600, 'a'), std::string(600, 'b')})},
       {.MaxBody = 1000},
       ERROR_INSUFFICIENT_BUFFER},
      {"closed over the cap",
       {"HTTP/1.1 200 OK\r\n\r\n" + std::string(1500, 'a')},
       {.MaxBody = 1000},
       ERROR_INSUFFICIENT_BUFFER},
      {"never answers",
       {"", true},
       {.Timeout = std::chrono::milliseconds(300)},
       ERROR_INTERNET_TIMEOUT},
      {"redirect not asked",
       {Answer("", "302 Found", "Location: /b.gif\r\n")},
       {},
       ERROR_HTTP_REDIRECT_FAILED},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The guard lives for one iteration, so each case's limits cover its own download only and are
    // then restored.
    TLimitsGuard limits(c.Limits);
    TLoopbackServer server([&](const std::string&) { return c.Reply; });
    const TDownload d = Download({.Port = server.Port()});
    // Sent once, and not again: a client that timed out may have returned
    // before the server read its request. The time limit runs from the
    // start, connecting included, so a client held off the processor that
    // long times out before it sends: then nothing is sent at all, which
    // the error already tells.
    if (c.Reply.Silent)
      EXPECT_LE(server.AwaitRequests(1).size(), 1u);
    else
      EXPECT_EQ(server.AwaitRequests(1).size(), 1u);
    // Only "at the cap" succeeds: a body of exactly MaxBody bytes passes, while 1001 bytes, 600 +
    // 600 chunked bytes or 1500 close-delimited bytes fail.
    if (c.Error == 0) {
      EXPECT_TRUE(d.Sent && d.ReadOk);
      continue;
    }
    // Every failure is reported by the send itself, with the body's whole length or framing
    // checked before it returns.
    EXPECT_FALSE(d.Sent);
    EXPECT_EQ(d.SendError, c.Error);
    // Reading on after a failed send fails the same way, with nothing read.
    EXPECT_FALSE(d.ReadOk);
    EXPECT_EQ(d.ReadError, c.Error);
    EXPECT_EQ(d.Body, "");
  }
}

TEST(ThreadsHttp, RefusedConnectionIsReported) {
  // A port that refuses connections makes the failure come from connecting, not from any reply.
  ztest::TRefusingPort port;
  const TDownload d = Download({.Port = port.Port()});
  EXPECT_FALSE(d.Sent);
  EXPECT_EQ(d.SendError, ERROR_INTERNET_CANNOT_CONNECT);
}

TEST(ThreadsHttp, RedirectsFollowedOnlyWhenAsked) {
  struct TCase {
    const char* Location;
    DWORD Flags;
    DWORD Error;
    size_t Requests;
  } cases[] = {
      {"/b.gif", kLoaderFlags, ERROR_HTTP_REDIRECT_FAILED, 1},
      {"/b.gif", kLoaderFlags | kInternetFlagFollowRedirects, 0, 2},
      {"https://127.0.0.1/b.gif", kLoaderFlags | kInternetFlagFollowRedirects,
       ERROR_HTTP_REDIRECT_FAILED, 1},
      {"/a.gif", kLoaderFlags | kInternetFlagFollowRedirects, ERROR_HTTP_REDIRECT_FAILED, 6},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Location);
    TLoopbackServer server([&](const std::string& head) {
      // Only /b.gif gets content; every other path is redirected to the case's Location.
      if (head.rfind("GET /b.gif ", 0) == 0) return TReply{Answer("moved")};
      // The cases cover four outcomes: without the follow flag the redirect fails after 1 request;
      // with it, /b.gif is fetched in a second request; a redirect to https is refused without a
      // second request; and a redirect back to /a.gif gives up after 6 requests, the first plus
      // five follows.
      return TReply{Answer("", "302 Found", std::string("Location: ") + c.Location + "\r\n")};
    });
    const TDownload d = Download({.Port = server.Port(), .Flags = c.Flags});
    // Success folds to 0, so one comparison covers both outcomes.
    EXPECT_EQ(d.Sent ? 0 : d.SendError, c.Error);
    EXPECT_EQ(d.Body, c.Error ? "" : "moved");
    EXPECT_EQ(server.Requests().size(), c.Requests);
  }
}

TEST(ThreadsHttp, ProxyCredentialsGoOnlyToTheProxy) {
  TLoopbackServer proxy([](const std::string&) { return TReply{Answer("via proxy")}; });
  const std::string address = "127.0.0.1:" + std::to_string(proxy.Port());
  for (const std::string& named : {address, "http://" + address}) {
    const TDownload d = Download({.Host = "pictures.example",
                                  .Port = 8080,
                                  .Proxy = named.c_str(),
                                  .User = "ann",
                                  .Password = "s3cret"});
    EXPECT_TRUE(d.Sent) << d.SendError;
    EXPECT_EQ(d.Body, "via proxy");
  }
  ASSERT_EQ(proxy.Requests().size(), 2u);
  const std::string head = proxy.Requests()[0];
  // Through a proxy, the request line carries the absolute URL with the target's host and port.
  EXPECT_EQ(head.rfind("GET http://pictures.example:8080/a.gif HTTP/1.1\r\n", 0), 0u) << head;
  EXPECT_NE(head.find("\r\nProxy-Authorization: Basic YW5uOnMzY3JldA==\r\n"), std::string::npos);
  EXPECT_EQ(head.find("\r\nAuthorization:"), std::string::npos);
  // The proxied request also carries this header.
  EXPECT_NE(head.find("\r\nPragma: no-cache\r\n"), std::string::npos);

  // A server asking for credentials gets none, and the failure is reported.
  TLoopbackServer server([](const std::string&) {
    // A 401 is not retried with the credentials: one request is made, and it fails as an invalid
    // response.
    return TReply{Answer("", "401 Unauthorized", "WWW-Authenticate: Basic realm=\"x\"\r\n")};
  });
  const TDownload d = Download({.Port = server.Port(), .User = "ann", .Password = "s3cret"});
  EXPECT_EQ(d.SendError, ERROR_HTTP_INVALID_SERVER_RESPONSE);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].find("uthorization:"), std::string::npos);
}

TEST(Http, BadArgumentsAreRefusedWhenTheHandleIsMade) {
  HINTERNET net = InternetOpenA("agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  ASSERT_NE(net, nullptr);
  // Rejected in turn: an empty host, a space, a path, user info, a port, a leading dash, an
  // unclosed bracket and a CR LF.
  for (const char* host :
       {"", "a b", "evil.example/x", "user@host", "host:80", "-x", "[::1", "h\r\nX: y"}) {
    SCOPED_TRACE(host);
    EXPECT_EQ(InternetConnectA(net, host, 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_URL);
  }
  // A bracketed IPv6 literal is accepted, even with port 0.
  HINTERNET connection =
      InternetConnectA(net, "[::1]", 0, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  ASSERT_NE(connection, nullptr);
  struct TCase {
    const char* Verb;
    const char* Path;
    const char* Version;
    DWORD Error;
  } cases[] = {
      {"GET", "no-slash", nullptr, ERROR_INTERNET_INVALID_URL},
      {"GET", "/a b", nullptr, ERROR_INTERNET_INVALID_URL},
      {"GET", "/a\r\nX: y", nullptr, ERROR_INTERNET_INVALID_URL},
      {"GET", "/a#part", nullptr, ERROR_INTERNET_INVALID_URL},
      {"GET", "/\xC3\xA9", nullptr, ERROR_INTERNET_INVALID_URL},
      {"POST", "/a", nullptr, ERROR_INVALID_PARAMETER},
      {"GET", "/a", "HTTP/2", ERROR_INVALID_PARAMETER},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(HttpOpenRequestA(connection, c.Verb, c.Path, c.Version, nullptr, nullptr, 0, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), c.Error);
  }
  // Proxies are refused when empty, with a space, with a non-http scheme, with port 0 or above
  // 65535, or with a path.
  for (const char* proxy : {"", "a b:80", "socks5://127.0.0.1:1080", "127.0.0.1:0",
                            "127.0.0.1:99999", "127.0.0.1:80/x"}) {
    SCOPED_TRACE(proxy);
    EXPECT_EQ(InternetOpenA("agent", INTERNET_OPEN_TYPE_PROXY, proxy, nullptr, 0), nullptr);
  }
  // Service 1 is not HTTP, so the connect is refused.
  EXPECT_EQ(InternetConnectA(net, "h", 80, nullptr, nullptr, 1 /* FTP */, 0, 0), nullptr);

  // Handles of the wrong kind, reading before sending, closed handles.
  EXPECT_EQ(InternetConnectA(connection, "h", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  EXPECT_FALSE(HttpSendRequestA(connection, nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  HINTERNET request =
      HttpOpenRequestA(connection, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
  ASSERT_NE(request, nullptr);
  char buffer[8];
  // n starts at 99 to show that a failed read resets it to 0.
  DWORD n = 99;
  EXPECT_FALSE(InternetReadFile(request, buffer, sizeof buffer, &n));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(HttpSendRequestA(request, "X-Extra: 1\r\n", DWORD(-1), nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A session may go first; the handles made from it go on working.
  EXPECT_TRUE(InternetCloseHandle(net));
  EXPECT_NE(HttpOpenRequestA(connection, "GET", "/b", nullptr, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_TRUE(InternetCloseHandle(request));
  EXPECT_TRUE(InternetCloseHandle(connection));
  // After closing, every handle, and null too, fails to close again with ERROR_INVALID_HANDLE and
  // fails to read.
  for (HINTERNET gone : {net, request, connection, static_cast<HINTERNET>(nullptr)}) {
    EXPECT_FALSE(InternetCloseHandle(gone));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(InternetReadFile(gone, buffer, sizeof buffer, &n));
  }
}

TEST(Http, RegisteredAsAModuleWhileItsUnitRuns) {
  // The module name resolves only between InitializeUnit and FinalizeUnit.
  EXPECT_EQ(LoadLibraryA("wininet.dll"), nullptr);
  InitializeUnit(InternetUnit());
  HMODULE module = LoadLibraryA("wininet.dll");
  ASSERT_NE(module, nullptr);
  // Each exported name resolves to the very function the tests call directly.
  EXPECT_EQ(GetProcAddress(module, "InternetOpenA"), reinterpret_cast<FARPROC>(&InternetOpenA));
  EXPECT_EQ(GetProcAddress(module, "InternetConnectA"),
            reinterpret_cast<FARPROC>(&InternetConnectA));
  EXPECT_EQ(GetProcAddress(module, "HttpOpenRequestA"),
            reinterpret_cast<FARPROC>(&HttpOpenRequestA));
  EXPECT_EQ(GetProcAddress(module, "HttpSendRequestA"),
            reinterpret_cast<FARPROC>(&HttpSendRequestA));
  EXPECT_EQ(GetProcAddress(module, "InternetReadFile"),
            reinterpret_cast<FARPROC>(&InternetReadFile));
  EXPECT_EQ(GetProcAddress(module, "InternetCloseHandle"),
            reinterpret_cast<FARPROC>(&InternetCloseHandle));
  EXPECT_TRUE(FreeLibrary(module));
  FinalizeUnit(InternetUnit());
  EXPECT_EQ(LoadLibraryA("wininet.dll"), nullptr);
}

}  // namespace
