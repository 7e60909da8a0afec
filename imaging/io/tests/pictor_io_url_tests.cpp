// The input/output component's loads from HTTP addresses, against a
// loopback server the tests start: whole bodies in every transfer form,
// failures as the abort flag, the proxy path, the address forms, a load in
// a worker.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "imaging/core/px_bitmap.h"
#include "imaging/io/pictor_io.h"
#include "imaging/io/tests/imaging_io_test_support.h"
#include "platform/media/internet.h"
#include "testing/controls_fixture.h"
#include "testing/loopback_server.h"

using namespace imaging;
using namespace iotest;
using ztest::Answer;
using ztest::Chunked;
using ztest::TLoopbackServer;
using ztest::TReply;

namespace {

// A picture of 200 x 250 pixels as binary PPM: 150,015 bytes, more than two
// read pieces.
std::string PictureBytes() {
  // The header is 15 bytes, so the total is 15 + 200 * 250 * 3 = 150,015, which the first test
  // asserts.
  std::string S = "P6\n200 250\n255\n";
  for (Integer y = 0; y < 250; ++y)
    for (Integer x = 0; x < 200; ++x) {
      const TPxRGBTriple P = Pattern(x, y);
      S += char(P.Red);
      S += char(P.Green);
      S += char(P.Blue);
    }
  return S;
}

// Everything here runs beside the server's thread.
class ThreadsPictorIOURL : public ztest::TControlsTest {
 protected:
  // The 3 x 2 starting image lets ExpectFailed tell from its width of 3 that a failed load left
  // the image alone.
  void SetUp() override {
    TControlsTest::SetUp();
    FIO = std::make_unique<TPictorIO>(nullptr);
    FIO->GetPxBitmap()->Allocate(3, 2, pxpk24RGB);
    FIO->OnFinishWork = [this](TObject*) { ++FFinished; };
  }
  void TearDown() override {
    FIO.reset();
    TControlsTest::TearDown();
  }
  std::string Address(const TLoopbackServer& Server, const std::string& Path) {
    return "http://127.0.0.1:" + std::to_string(Server.Port()) + Path;
  }
  // A failed load: the flag, one finish, the image as it was.
  void ExpectFailed() {
    EXPECT_TRUE(FIO->AbortFlag);
    EXPECT_EQ(FFinished, 1);
    EXPECT_EQ(FIO->GetPxBitmap()->GetWidth(), 3);
  }
  // An empty PixelDifference result means no pixel differs from the 200 x 250 pattern.
  void ExpectPicture() {
    EXPECT_FALSE(FIO->AbortFlag);
    EXPECT_EQ(FFinished, 1);
    EXPECT_EQ(PixelDifference(FIO->GetPxBitmap(), MakeImage(200, 250, Pattern).get()), "");
  }

  std::unique_ptr<TPictorIO> FIO;
  Integer FFinished = 0;
};

// Each transfer form gets its own server, so every server sees exactly one request. The chunked
// reply is split at 70,000 bytes, so the body arrives as two chunks that must be joined.
TEST_F(ThreadsPictorIOURL, BodiesArriveWholeAndLoadByTheirContent) {
  const std::string Picture = PictureBytes();
  ASSERT_EQ(Picture.size(), 150015u);
  for (const std::string& Reply :
       {Answer(Picture), Chunked({Picture.substr(0, 70000), Picture.substr(70000)})}) {
    TLoopbackServer Server([&](const std::string&) { return TReply{Reply}; });
    FFinished = 0;
    FIO->LoadFromURL(Address(Server, "/Pictures/A.ppm"));
    ExpectPicture();
    ASSERT_EQ(Server.Requests().size(), 1u);
    const std::string Head = Server.Requests()[0];
    // rfind with a start of 0 only matches at position 0, so this checks that the head begins with
    // the request line.
    EXPECT_EQ(Head.rfind("GET /Pictures/A.ppm HTTP/1.1\r\n", 0), 0u) << Head;
    EXPECT_NE(Head.find("\r\nUser-Agent: Mozilla/4.*\r\n"), std::string::npos) << Head;
  }
}

// One server serves every case, so its request list grows by one per case. The first case uses an
// upper-case scheme and extension and goes through LoadFromFile. The second has no path and must
// still send "/".
TEST_F(ThreadsPictorIOURL, AddressForms) {
  TLoopbackServer Server([&](const std::string&) { return TReply{Answer(PictureBytes())}; });
  const std::string Port = std::to_string(Server.Port());
  struct TCase {
    std::string URL;
    std::string RequestLine;
  } const Cases[] = {
      {"HTTP://127.0.0.1:" + Port + "/Dir/B.PPM", "GET /Dir/B.PPM HTTP/1.1\r\n"},
      {"http://127.0.0.1:" + Port, "GET / HTTP/1.1\r\n"},
  };
  for (size_t i = 0; i < std::size(Cases); ++i) {
    SCOPED_TRACE(Cases[i].URL);
    FFinished = 0;
    // A file name that is an HTTP address goes the same way.
    if (i == 0)
      FIO->LoadFromFile(Cases[i].URL);
    else
      FIO->LoadFromURL(Cases[i].URL);
    ExpectPicture();
    ASSERT_EQ(Server.Requests().size(), i + 1);
    EXPECT_EQ(Server.Requests()[i].rfind(Cases[i].RequestLine, 0), 0u) << Server.Requests()[i];
  }

  // A port that is not a number is port 80, where this server is not.
  FFinished = 0;
  // Earlier loads left a 200-pixel-wide image, so the 3 x 2 image is restored for ExpectFailed's
  // width check to mean anything.
  FIO->GetPxBitmap()->Allocate(3, 2, pxpk24RGB);
  FIO->LoadFromURL("http://127.0.0.1:abc/a.ppm");
  ExpectFailed();
  // The count is unchanged: the bad-port load never reached this server.
  EXPECT_EQ(Server.Requests().size(), std::size(Cases));
}

// A MaxBody of 0 keeps the default limits. The 100,000 cap is below the picture's 150,015 bytes.
// The broken answer promises 99,999 bytes but sends three.
TEST_F(ThreadsPictorIOURL, FailuresRaiseTheFlagAndFinishOnce) {
  const std::string Picture = PictureBytes();
  struct TCase {
    const char* Name;
    std::string Reply;
    size_t MaxBody;
  } const Cases[] = {
      {"an error page", Answer("<html>not here</html>", "404 Not Found"), 0},
      {"a page that is no picture", Answer("<html>hello</html>"), 0},
      {"a body over the cap", Answer(Picture), 100000},
      {"a broken answer", "HTTP/1.1 200 OK\r\nContent-Length: 99999\r\n\r\nP6\n", 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TLoopbackServer Server([&](const std::string&) { return TReply{C.Reply}; });
    THttpLimits Limits;
    if (C.MaxBody != 0) Limits.MaxBody = C.MaxBody;
    // The old limits come back right after the load, before any check, so the next case starts
    // from them.
    const THttpLimits Old = SetHttpLimits(Limits);
    FFinished = 0;
    FIO->LoadFromURL(Address(Server, "/a.ppm"));
    SetHttpLimits(Old);
    ExpectFailed();
  }

  // Nobody listening, an address of another scheme.
  ztest::TRefusingPort Refusing;
  // These cover a port where nothing listens, an https address and a file address, and each must
  // fail the same way as a bad reply.
  for (const std::string& URL :
       {"http://127.0.0.1:" + std::to_string(Refusing.Port()) + "/a.ppm",
        std::string("https://127.0.0.1/a.ppm"), std::string("file:///etc/passwd")}) {
    SCOPED_TRACE(URL);
    FFinished = 0;
    FIO->LoadFromURL(URL);
    ExpectFailed();
  }
}

// Through a proxy, the request line carries the whole target address, and the proxy's user and
// password travel only in a Basic Proxy-Authorization header.
TEST_F(ThreadsPictorIOURL, ThroughAProxyWithItsOwnCredentials) {
  TLoopbackServer Proxy([&](const std::string&) { return TReply{Answer(PictureBytes())}; });
  FIO->ProxyAddress = "127.0.0.1:" + std::to_string(Proxy.Port());
  FIO->ProxyUser = "ann";
  FIO->ProxyPassword = "s3cret";
  FIO->LoadFromURL("http://pictures.example:8080/a.ppm");
  ExpectPicture();
  ASSERT_EQ(Proxy.Requests().size(), 1u);
  const std::string Head = Proxy.Requests()[0];
  EXPECT_EQ(Head.rfind("GET http://pictures.example:8080/a.ppm HTTP/1.1\r\n", 0), 0u) << Head;
  EXPECT_NE(Head.find("\r\nProxy-Authorization: Basic YW5uOnMzY3JldA==\r\n"), std::string::npos);
  // The server behind the proxy is told nothing of them.
  EXPECT_EQ(Head.find("\r\nAuthorization:"), std::string::npos);
}

// The attached Caller bitmap receives the picture from the worker. WaitThreads(false) returns only
// once the worker has finished, so the checks after it read settled values.
TEST_F(ThreadsPictorIOURL, ABackgroundLoadRunsInAWorker) {
  TLoopbackServer Server([&](const std::string&) { return TReply{Answer(PictureBytes())}; });
  TPxBitmap Caller;
  FIO->SetAttachedPxBitmap(&Caller);
  FIO->Asynchronous = true;
  TPictorIO* IO = FIO.get();
  bool InWorker = false;
  FIO->OnFinishWork = [&, IO](TObject*) {
    ++FFinished;
    InWorker = IO->InWorkerThread();
  };
  FIO->LoadFromURL(Address(Server, "/a.ppm"));
  FIO->WaitThreads(false);
  EXPECT_TRUE(InWorker);
  EXPECT_FALSE(FIO->AbortFlag);
  EXPECT_EQ(FFinished, 1);
  EXPECT_EQ(PixelDifference(&Caller, MakeImage(200, 250, Pattern).get()), "");
}

}  // namespace
