// The loopback HTTP server of the tests over HTTP.
#include "testing/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace ztest {

namespace {

// How often the listener and readers check FStop, which bounds how long the destructor waits for
// Run to end.
constexpr int kPollMs = 20;
// A head reaching this size ends the read even without its blank line.
constexpr size_t kMaxHead = 64 * 1024;

// Port 0 lets the kernel pick a free loopback port, which getsockname reads back into Port; the
// socket is closed before throwing.
int BoundSocket(int& Port) {
  const int S = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (S < 0) throw std::runtime_error("socket");
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  A.sin_port = 0;
  socklen_t Len = sizeof A;
  if (bind(S, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0 ||
      getsockname(S, reinterpret_cast<sockaddr*>(&A), &Len) != 0) {
    close(S);
    throw std::runtime_error("bind");
  }
  Port = ntohs(A.sin_port);
  return S;
}

// Reads up to the blank line ending the head; gives up after a minute of
// real time without data (clients send their head at once, so only a hung
// client reaches it, however slowly the machine runs) or when the server
// stops.
std::string ReadHead(int Socket, const std::atomic<bool>& Stop) {
  std::string Head;
  auto GiveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (Head.find("\r\n\r\n") == std::string::npos && Head.size() < kMaxHead) {
    pollfd P{Socket, POLLIN, 0};
    const int Ready = poll(&P, 1, kPollMs);
    // Stop wins over waiting data; the minute ends the read only when poll saw nothing.
    if (Stop || (Ready == 0 && std::chrono::steady_clock::now() > GiveUp)) break;
    if (Ready <= 0) continue;
    char Buffer[4096];
    const ssize_t N = recv(Socket, Buffer, sizeof Buffer, 0);
    // Zero means the client closed, and an error also ends the read, keeping whatever head
    // arrived.
    if (N <= 0) break;
    Head.append(Buffer, size_t(N));
    GiveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  }
  return Head;
}

void SendAll(int Socket, const std::string& Bytes) {
  size_t Sent = 0;
  while (Sent < Bytes.size()) {
    const ssize_t N = send(Socket, Bytes.data() + Sent, Bytes.size() - Sent, MSG_NOSIGNAL);
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; EINTR retries, and any other failure
    // stops sending without a report.
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) return;
    Sent += size_t(N);
  }
}

}  // namespace

TLoopbackServer::TLoopbackServer(THandler Handler) : FHandler(std::move(Handler)) {
  FListener = BoundSocket(FPort);
  if (listen(FListener, 8) != 0) {
    close(FListener);
    throw std::runtime_error("listen");
  }
  // The thread starts last, after FListener and FPort are set, since Run reads them.
  FThread = std::thread([this] { Run(); });
}

TLoopbackServer::~TLoopbackServer() {
  // Run sees FStop within one poll interval; silent sockets are closed only once the thread has
  // ended.
  FStop = true;
  FThread.join();
  for (int S : FSilent) close(S);
  close(FListener);
}

std::vector<std::string> TLoopbackServer::Requests() {
  std::lock_guard<std::mutex> Guard(FLock);
  return FRequests;
}

std::vector<std::string> TLoopbackServer::AwaitRequests(size_t Count) {
  std::unique_lock<std::mutex> Guard(FLock);
  // Run's notify_all after each recorded head wakes this wait.
  FRequested.wait_for(Guard, std::chrono::minutes(1), [&] { return FRequests.size() >= Count; });
  return FRequests;
}

void TLoopbackServer::Run() {
  while (!FStop) {
    pollfd P{FListener, POLLIN, 0};
    if (poll(&P, 1, kPollMs) <= 0) continue;
    const int S = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (S < 0) continue;
    // Heads are read on this one thread, so connections are served in accept order, and a hung
    // client holds up later ones for up to a minute.
    const std::string Head = ReadHead(S, FStop);
    {
      std::lock_guard<std::mutex> Guard(FLock);
      FRequests.push_back(Head);
    }
    FRequested.notify_all();
    const TReply Reply = FHandler(Head);
    if (Reply.Silent) {
      // Kept open and unanswered until the destructor closes it.
      FSilent.push_back(S);
      continue;
    }
    SendAll(S, Reply.Bytes);
    shutdown(S, SHUT_WR);
    close(S);
  }
}

TRefusingPort::TRefusingPort() { FSocket = BoundSocket(FPort); }
TRefusingPort::~TRefusingPort() { close(FSocket); }

std::string Answer(const std::string& Body, const std::string& Status, const std::string& Headers) {
  // Each extra header must carry its own CRLF, since only the blank line is added after Headers.
  return "HTTP/1.1 " + Status + "\r\nContent-Length: " + std::to_string(Body.size()) +
         "\r\nConnection: close\r\n" + Headers + "\r\n" + Body;
}

std::string Chunked(const std::vector<std::string>& Chunks) {
  std::string S = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  char Size[16];
  for (const std::string& C : Chunks) {
    // Chunk sizes are hexadecimal, so a 26-byte chunk is preceded by "1a"; the final zero-size
    // chunk ends the body.
    std::snprintf(Size, sizeof Size, "%zx\r\n", C.size());
    S += Size + C + "\r\n";
  }
  return S + "0\r\n\r\n";
}

}  // namespace ztest
