#include "platform/rtl/memstatus.h"

#include <sys/sysinfo.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace plat {

namespace {

uint64_t ReadAvailable() {
  // MemAvailable counts reclaimable caches, which free memory alone misses.
  if (FILE* f = std::fopen("/proc/meminfo", "re")) {
    char Line[128];
    unsigned long long Kb = 0;
    bool Found = false;
    while (!Found && std::fgets(Line, sizeof(Line), f) != nullptr)
      Found = std::sscanf(Line, "MemAvailable: %llu kB", &Kb) == 1;
    std::fclose(f);
    if (Found) return static_cast<uint64_t>(Kb) * 1024;
  }
  struct sysinfo Info;
  if (::sysinfo(&Info) != 0) return 0;
  return (static_cast<uint64_t>(Info.freeram) + Info.bufferram) * Info.mem_unit;
}

std::atomic<uint64_t> Reported{0};

}  // namespace

void SetReportedAvailableMemory(uint64_t Bytes) { Reported = Bytes; }

uint64_t AvailablePhysicalMemory() {
  if (const uint64_t Set = Reported; Set != 0) return Set;
  static std::mutex Lock;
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
