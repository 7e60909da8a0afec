// A named pipe for tests of code that must not open one: whoever blocks
// opening it is let go (a writer and a reader appear for a moment) once the
// test has waited long enough or the object goes, so a regression fails its
// test instead of hanging the run.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace ztest {

class TNamedPipe {
 public:
  // Makes the pipe at Path; RescueAfterMs is how long an open may block
  // before it is let go. The default, a minute, is far beyond how long any
  // test keeps the pipe, so Rescued() never holds merely because the test
  // ran slowly.
  explicit TNamedPipe(std::string Path, int RescueAfterMs = 60000);
  ~TNamedPipe();
  TNamedPipe(const TNamedPipe&) = delete;
  TNamedPipe& operator=(const TNamedPipe&) = delete;

  const std::string& Path() const { return FPath; }
  // True when an open blocked until it was let go.
  bool Rescued() const { return FRescued; }

 private:
  void Release();

  std::string FPath;
  std::atomic<bool> FDone{false};
  std::atomic<bool> FRescued{false};
  std::thread FWatch;
};

}  // namespace ztest
