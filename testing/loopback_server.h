// A small HTTP server on 127.0.0.1 for tests over HTTP: it answers each
// connection with the reply its handler gives for the request head, then
// closes it (or keeps it silent until the server stops). It never reaches
// beyond the loopback address, and stops by itself when destroyed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ztest {

struct TReply {
  std::string Bytes;    // sent as they are
  bool Silent = false;  // accept, read the request, never answer
};

class TLoopbackServer {
 public:
  using THandler = std::function<TReply(const std::string& RequestHead)>;
  explicit TLoopbackServer(THandler Handler);
  ~TLoopbackServer();
  TLoopbackServer(const TLoopbackServer&) = delete;
  TLoopbackServer& operator=(const TLoopbackServer&) = delete;

  int Port() const { return FPort; }
  // The request heads seen so far, in order.
  std::vector<std::string> Requests();
  // The request heads once at least Count are seen: a client that gave up
  // before an answer (a timeout) may return before the server has read
  // what it sent. Waits a minute at most, then returns what there is.
  std::vector<std::string> AwaitRequests(size_t Count);

 private:
  void Run();
  THandler FHandler;
  int FListener = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::mutex FLock;
  std::condition_variable FRequested;
  std::vector<std::string> FRequests;
  std::vector<int> FSilent;
  std::thread FThread;
};

// A port on 127.0.0.1 that refuses connections: bound, never listening,
// held while the object lives.
class TRefusingPort {
 public:
  TRefusingPort();
  ~TRefusingPort();
  int Port() const { return FPort; }

 private:
  int FSocket = -1;
  int FPort = 0;
};

// An answer with a Content-Length body, closing the connection after it.
std::string Answer(const std::string& Body, const std::string& Status = "200 OK",
                   const std::string& Headers = "");
// A 200 answer whose body is sent in the given chunks (chunked transfer
// coding), closing the connection after it.
std::string Chunked(const std::vector<std::string>& Chunks);

}  // namespace ztest
