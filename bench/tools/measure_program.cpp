// Runs a program as a process of its own and tells what it took:
// "PROGRAM ARGS..." runs it, its output dropped, and prints its processor
// time in seconds (all its threads, and any program it ran and waited
// for), its peak resident memory in kB and its exit status, "-1 0 -1"
// when it did not run or was killed. A child's high-water mark starts from
// the resident memory of the process that started it, so the benchmarks
// start their measured runs from this program, which links nothing and
// holds about a megabyte, not from themselves.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM ARGS...\n", argv[0]);
    return 2;
  }
  double Seconds = -1;
  long PeakKB = 0;
  int Status = -1;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t Pid = 0;
  if (posix_spawnp(&Pid, argv[1], &Actions, nullptr, argv + 1, environ) == 0) {
    int Wait = 0;
    rusage Usage{};
    if (wait4(Pid, &Wait, 0, &Usage) == Pid && WIFEXITED(Wait)) {
      Status = WEXITSTATUS(Wait);
      Seconds = double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
                double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) * 1e-6;
      PeakKB = Usage.ru_maxrss;
    }
  }
  posix_spawn_file_actions_destroy(&Actions);
  std::printf("%.6f %ld %d\n", Seconds, PeakKB, Status);
  return 0;
}
