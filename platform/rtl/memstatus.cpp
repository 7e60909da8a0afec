/*
 * Reports how much physical memory the system can still hand out. ReadAvailable takes the figure
 * from /proc/meminfo, or from sysinfo when that fails, and AvailablePhysicalMemory caches it under
 * a lock for a second at a time unless a test has fixed the figure.
 */
#include "platform/rtl/memstatus.h"
#include "platform/rtl/never_destroyed.h"

#include <fcntl.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace plat {

namespace {

uint64_t ReadAvailable() {
  // MemAvailable counts reclaimable caches, which free memory alone misses.
  // Read without the C library's streams, which a small program's start
  // would otherwise set up for this alone.
  const int Fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (Fd >= 0) {
    char Text[4096];
    // One read of at most 4095 bytes leaves room for the terminator; a field beyond that is not
    // found and the sysinfo figure is used.
    const ssize_t Got = ::read(Fd, Text, sizeof(Text) - 1);
    ::close(Fd);
    if (Got > 0) {
      Text[Got] = 0;
      static constexpr char kField[] = "\nMemAvailable:";
      if (const char* At = std::strstr(Text, kField)) {
        char* End = nullptr;
        const unsigned long long Kb = std::strtoull(At + sizeof(kField) - 1, &End, 10);
        // End left at the field's start means no digits were parsed; the kB figure becomes bytes,
        // so 2048 kB gives 2097152.
        if (End != At + sizeof(kField) - 1) return static_cast<uint64_t>(Kb) * 1024;
      }
    }
  }
  struct sysinfo Info;
  if (::sysinfo(&Info) != 0) return 0;
  return (static_cast<uint64_t>(Info.freeram) + Info.bufferram) * Info.mem_unit;
}

std::atomic<uint64_t> Reported{0};

}  // namespace

void SetReportedAvailableMemory(uint64_t Bytes) { Reported = Bytes; }

uint64_t AvailablePhysicalMemory() {
  // A figure set for tests is answered at once, with no lock and no system read.
  if (const uint64_t Set = Reported; Set != 0) return Set;
  static TNeverDestroyed<std::mutex> Lock;
  static uint64_t Cached = 0;
  static std::chrono::steady_clock::time_point ReadAt;
  static bool Valid = false;
  const auto Now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> Guard(Lock);
  if (!Valid || Now - ReadAt >= std::chrono::seconds(1)) {
    Cached = ReadAvailable();
    ReadAt = Now;
    Valid = true;
  }
  return Cached;
}

}  // namespace plat
