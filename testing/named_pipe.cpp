#include "testing/named_pipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace ztest {

TNamedPipe::TNamedPipe(std::string Path, int RescueAfterMs) : FPath(std::move(Path)) {
  if (::mkfifo(FPath.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + FPath);
  FWatch = std::thread([this, RescueAfterMs] {
    const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(RescueAfterMs);
    while (!FDone && std::chrono::steady_clock::now() < Until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!FDone) {
      FRescued = true;
      // Keeps letting go until the test has moved on.
      while (!FDone) {
        Release();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  });
}

TNamedPipe::~TNamedPipe() {
  FDone = true;
  FWatch.join();
  ::unlink(FPath.c_str());
}

void TNamedPipe::Release() {
  // Open for both ends at once: a blocked reader sees a writer and a
  // blocked writer a reader; closed again at once, the reader gets its end.
  const int Fd = ::open(FPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (Fd >= 0) ::close(Fd);
}

}  // namespace ztest
