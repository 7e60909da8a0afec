// The loopback HTTP server of the internet tests.
#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace mediatest {

namespace {

// Each poll waits at most this long, so the server thread notices a stop within about 20 ms.
constexpr int kPollMs = 20;
constexpr size_t kMaxHead = 64 * 1024;

// Port 0 lets the kernel pick a free loopback port, and getsockname reads that choice back into
// Port; on failure the socket is closed before throwing.
int BoundSocket(int& port) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) throw std::runtime_error("socket");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(s);
    throw std::runtime_error("bind");
  }
  port = ntohs(a.sin_port);
  return s;
}

// Reads up to the blank line ending the head; gives up after a few seconds
// without data or when the server stops.
std::string ReadHead(int socket, const std::atomic<bool>& stop) {
  std::string head;
  for (int idle = 0; head.find("\r\n\r\n") == std::string::npos && head.size() < kMaxHead;) {
    pollfd p{socket, POLLIN, 0};
    const int ready = poll(&p, 1, kPollMs);
    // Idle counts only empty polls, so 250 of them at 20 ms gives up after about 5 s without data;
    // a stop ends the read even mid-head.
    if (stop || (ready == 0 && ++idle > 250)) break;
    if (ready <= 0) continue;
    char buffer[4096];
    const ssize_t n = recv(socket, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    head.append(buffer, size_t(n));
  }
  return head;
}

void SendAll(int socket, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; any failure just
    // stops sending.
    const ssize_t n = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    sent += size_t(n);
  }
}

}  // namespace

TLoopbackServer::TLoopbackServer(THandler handler) : FHandler(std::move(handler)) {
  FListener = BoundSocket(FPort);
  if (listen(FListener, 8) != 0) {
    close(FListener);
    throw std::runtime_error("listen");
  }
  // The thread starts only once the listener is bound and listening, since Run reads it at once.
  FThread = std::thread([this] { Run(); });
}

TLoopbackServer::~TLoopbackServer() {
  // Run checks FStop once per loop, so join returns after the connection in hand is handled.
  FStop = true;
  FThread.join();
  // Silent connections stay open until here, so their clients wait without ever getting a reply.
  for (int s : FSilent) close(s);
  close(FListener);
}

std::vector<std::string> TLoopbackServer::Requests() {
  std::lock_guard<std::mutex> guard(FLock);
  return FRequests;
}

void TLoopbackServer::Run() {
  while (!FStop) {
    pollfd p{FListener, POLLIN, 0};
    if (poll(&p, 1, kPollMs) <= 0) continue;
    const int s = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0) continue;
    const std::string head = ReadHead(s, FStop);
    {
      std::lock_guard<std::mutex> guard(FLock);
      FRequests.push_back(head);
    }
    const TReply reply = FHandler(head);
    if (reply.Silent) {
      FSilent.push_back(s);
      continue;
    }
    SendAll(s, reply.Bytes);
    // Closing the write half marks the reply's end for the client.
    shutdown(s, SHUT_WR);
    close(s);
  }
}

// Bound but never listening, so connecting to FPort is refused while this holds it.
TRefusingPort::TRefusingPort() { FSocket = BoundSocket(FPort); }
TRefusingPort::~TRefusingPort() { close(FSocket); }

// For example, body "hi", status "200 OK" and no headers give a Content-Length of 2; each extra
// header must end in CRLF.
std::string Answer(const std::string& body, const std::string& status, const std::string& headers) {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + headers + "\r\n" + body;
}

}  // namespace mediatest
