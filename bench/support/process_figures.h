// What the kernel counts for a process, read by the benchmarks and by the
// programs they run (tools/): processor seconds, resident memory, page
// faults, and the machine's load averages. Without the benchmark library,
// so a measured program links nothing of it.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace bench {

// Processor seconds of this process so far, all its threads together.
inline double OwnSeconds() {
  timespec T{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

// Processor seconds of the children this process has waited for.
inline double ChildSeconds() {
  rusage U{};
  getrusage(RUSAGE_CHILDREN, &U);
  return double(U.ru_utime.tv_sec + U.ru_stime.tv_sec) +
         double(U.ru_utime.tv_usec + U.ru_stime.tv_usec) * 1e-6;
}

// This process's minor page faults so far.
inline long MinorFaults() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return Usage.ru_minflt;
}

// A field of /proc/PID/status in kB ("VmRSS", "VmHWM"); 0 when missing.
inline long StatusKB(pid_t Pid, const char* Field) {
  std::ifstream In("/proc/" + std::to_string(Pid) + "/status");
  std::string Line;
  const size_t n = std::strlen(Field);
  while (std::getline(In, Line))
    if (Line.compare(0, n, Field) == 0 && Line.size() > n && Line[n] == ':')
      return std::atol(Line.c_str() + n + 1);
  return 0;
}

// The same field of this process.
inline long StatusKB(const char* Field) { return StatusKB(getpid(), Field); }

// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg
// gives them ("0.52 0.61 0.70").
inline std::string LoadAverages() {
  std::ifstream In("/proc/loadavg");
  std::string One, Five, Fifteen;
  In >> One >> Five >> Fifteen;
  return One + " " + Five + " " + Fifteen;
}

}  // namespace bench
