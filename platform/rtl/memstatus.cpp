#include "platform/rtl/memstatus.h"

#include <sys/sysinfo.h>

#include <chrono>
#include <cstdio>
#include <mutex>

namespace plat {

namespace {

uint64_t ReadAvailable() {
  // MemAvailable counts reclaimable caches, which free memory alone misses.
  if (FILE* f = std::fopen("/proc/meminfo", "re")) {
    char line[128];
    unsigned long long kb = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof(line), f) != nullptr)
      found = std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1;
    std::fclose(f);
    if (found) return static_cast<uint64_t>(kb) * 1024;
  }
  struct sysinfo info;
  if (::sysinfo(&info) != 0) return 0;
  return (static_cast<uint64_t>(info.freeram) + info.bufferram) * info.mem_unit;
}

}  // namespace

uint64_t AvailablePhysicalMemory() {
  static std::mutex lock;
  static uint64_t cached = 0;
  static std::chrono::steady_clock::time_point read_at;
  static bool valid = false;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> guard(lock);
  if (!valid || now - read_at >= std::chrono::seconds(1)) {
    cached = ReadAvailable();
    read_at = now;
    valid = true;
  }
  return cached;
}

}  // namespace plat
