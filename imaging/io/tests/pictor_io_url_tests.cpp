// The input/output component's loads from HTTP addresses, against a
// one-thread server on the loopback address that the test starts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imaging/core/px_bitmap.h"
#include "imaging/io/pictor_io.h"
#include "imaging/io/tests/imaging_io_test_support.h"
#include "platform/rtl/streams.h"
#include "testing/controls_fixture.h"

using namespace imaging;
using namespace iotest;

namespace {

// Serves Count connections on 127.0.0.1, each with Reply, remembering the
// request heads.
class THttpServer {
 public:
  THttpServer(std::string Reply, int Count) : FReply(std::move(Reply)) {
    FSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(FSocket, reinterpret_cast<sockaddr*>(&A), sizeof A);
    listen(FSocket, 4);
    socklen_t Length = sizeof A;
    getsockname(FSocket, reinterpret_cast<sockaddr*>(&A), &Length);
    FPort = ntohs(A.sin_port);
    FThread = std::thread([this, Count] {
      for (int i = 0; i < Count; ++i) {
        const int Client = accept(FSocket, nullptr, nullptr);
        if (Client < 0) return;
        std::string Head;
        char Byte = 0;
        while (Head.find("\r\n\r\n") == std::string::npos && read(Client, &Byte, 1) == 1) Head += Byte;
        {
          std::lock_guard<std::mutex> Hold(FLock);
          FHeads.push_back(Head);
        }
        for (size_t At = 0; At < FReply.size();) {
          const ssize_t Sent = write(Client, FReply.data() + At, FReply.size() - At);
          if (Sent <= 0) break;
          At += size_t(Sent);
        }
        close(Client);
      }
    });
  }
  ~THttpServer() {
    shutdown(FSocket, SHUT_RDWR);
    close(FSocket);
    FThread.join();
  }
  int Port() const { return FPort; }
  std::vector<std::string> Heads() {
    std::lock_guard<std::mutex> Hold(FLock);
    return FHeads;
  }

 private:
  std::string FReply;
  int FSocket = -1;
  int FPort = 0;
  std::thread FThread;
  std::mutex FLock;
  std::vector<std::string> FHeads;
};

std::string Answer(const std::string& Body, const std::string& Status = "200 OK") {
  return "HTTP/1.1 " + Status + "\r\nContent-Length: " + std::to_string(Body.size()) +
         "\r\nConnection: close\r\n\r\n" + Body;
}

std::string Chunked(const std::string& Body) {
  std::string Out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (size_t At = 0; At < Body.size(); At += 1000) {
    const std::string Piece = Body.substr(At, 1000);
    char Size[16];
    std::snprintf(Size, sizeof Size, "%zx", Piece.size());
    Out += std::string(Size) + "\r\n" + Piece + "\r\n";
  }
  return Out + "0\r\n\r\n";
}

class ThreadsPictorIOURL : public ztest::TControlsTest {
 protected:
  void SetUp() override {
    TControlsTest::SetUp();
    FIO = std::make_unique<TPictorIO>(nullptr);
    FIO->OnFinishWork = [this](TObject*) { ++FFinished; };
    // A BMP of 300 x 200 with some padding in the rows: 180,054 bytes.
    auto Image = MakeImage(300, 200, Pattern);
    FIO->GetPxBitmap()->Assign(Image.get());
    TMemoryStream S;
    FIO->SaveToStream(&S, iftBMP);
    FBmp.assign(static_cast<const char*>(S.GetMemory()), size_t(S.GetSize()));
    FIO->GetPxBitmap()->FreeImage();
    FFinished = 0;
  }
  void TearDown() override {
    FIO.reset();
    TControlsTest::TearDown();
  }
  std::unique_ptr<TPictorIO> FIO;
  std::string FBmp;
  Integer FFinished = 0;
};

}  // namespace

TEST_F(ThreadsPictorIOURL, BodiesOfEveryShapeAreLoadedByTheirContent) {
  ASSERT_GT(FBmp.size(), 150000u);
  for (bool ChunkedBody : {false, true}) {
    SCOPED_TRACE(ChunkedBody ? "chunked" : "length");
    THttpServer Server(ChunkedBody ? Chunked(FBmp) : Answer(FBmp), 1);
    FFinished = 0;
    // The prefix in capitals; host and path keep their case.
    FIO->LoadFromFile("HTTP://127.0.0.1:" + std::to_string(Server.Port()) + "/Pics/A.bmp");
    ASSERT_FALSE(FIO->AbortFlag);
    EXPECT_EQ(FFinished, 1);
    EXPECT_EQ(FIO->GetParams()->FileType, iftBMP);
    EXPECT_EQ(FIO->GetPxBitmap()->GetWidth(), 300);
    ASSERT_EQ(Server.Heads().size(), 1u);
    EXPECT_EQ(Server.Heads()[0].rfind("GET /Pics/A.bmp HTTP/1.1\r\n", 0), 0u) << Server.Heads()[0];
  }
}

TEST_F(ThreadsPictorIOURL, FailuresRaiseTheFlagAndFinish) {
  struct TCase {
    const char* Name;
    std::string Reply;
    std::string Suffix;  // after "http://127.0.0.1:port"
  } Cases[] = {
      {"an error page", Answer("<html>missing</html>", "404 Not Found"), "/a.bmp"},
      {"a page that is no picture", Answer("<html>hello</html>"), "/a.bmp"},
      {"a bare host asks for /", Answer("<html>hello</html>"), ""},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    THttpServer Server(c.Reply, 1);
    FFinished = 0;
    FIO->LoadFromURL("http://127.0.0.1:" + std::to_string(Server.Port()) + c.Suffix);
    EXPECT_TRUE(FIO->AbortFlag);
    EXPECT_EQ(FFinished, 1);
    ASSERT_EQ(Server.Heads().size(), 1u);
    if (c.Suffix.empty()) {
      EXPECT_EQ(Server.Heads()[0].rfind("GET / HTTP/1.1\r\n", 0), 0u);
    }
  }
  // Addresses that are not plain HTTP never reach a server.
  for (const char* URL : {"https://127.0.0.1/a.bmp", "ftp://127.0.0.1/a.bmp", "http://"}) {
    SCOPED_TRACE(URL);
    FFinished = 0;
    FIO->LoadFromURL(URL);
    EXPECT_TRUE(FIO->AbortFlag);
    EXPECT_EQ(FFinished, 1);
  }
}

TEST_F(ThreadsPictorIOURL, PortsAndTheProxy) {
  THttpServer Server(Answer(FBmp), 1);
  // A port that is not a number is port 80, where nothing answers here:
  // the request must not reach the test's server.
  FIO->LoadFromURL("http://127.0.0.1:abc/a.bmp");
  EXPECT_TRUE(FIO->AbortFlag);
  EXPECT_TRUE(Server.Heads().empty());

  // Through a proxy: the proxy gets the whole address and the proxy's
  // credentials.
  FIO->ProxyAddress = "127.0.0.1:" + std::to_string(Server.Port());
  FIO->ProxyUser = "me";
  FIO->ProxyPassword = "secret";
  FIO->LoadFromURL("http://pictures.example:8080/b.bmp");
  EXPECT_FALSE(FIO->AbortFlag);
  EXPECT_EQ(FIO->GetPxBitmap()->GetHeight(), 200);
  ASSERT_EQ(Server.Heads().size(), 1u);
  const std::string Head = Server.Heads()[0];
  EXPECT_NE(Head.find("pictures.example:8080/b.bmp"), std::string::npos) << Head;
  EXPECT_NE(Head.find("Proxy-Authorization:"), std::string::npos) << Head;
  EXPECT_EQ(Head.find("\r\nAuthorization:"), std::string::npos) << Head;
}
