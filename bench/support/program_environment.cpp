// Linked into every benchmark: our side runs in the environment the program
// itself has, with no setting of the C library's heap or of the loader
// that the program does not make itself (the huge pages scripts/test
// exports for its compilers, a heap tunable or a preloaded library of the
// shell it was started from). A benchmark started with one of them starts
// itself again without them before main runs, so its own timed steps, our
// side run as a process of it and the peers it runs all go without them.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The variables the C library and the loader read at a program's start.
bool TunesTheRun(const char* Entry) {
  static constexpr const char* kNames[] = {"GLIBC_TUNABLES=", "MALLOC_",
                                           "LD_PRELOAD=", "LD_AUDIT=", "LD_BIND_NOW="};
  for (const char* Name : kNames)
    if (std::strncmp(Entry, Name, std::strlen(Name)) == 0) return true;
  return false;
}

// This program's own arguments, as it was started.
std::string OwnCommandLine() {
  std::string Text;
  const int File = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (File < 0) return Text;
  char Buffer[4096];
  for (ssize_t n; (n = read(File, Buffer, sizeof Buffer)) > 0;) Text.append(Buffer, size_t(n));
  close(File);
  return Text;
}

__attribute__((constructor)) void StartAsTheProgramStarts() {
  std::vector<char*> Kept;
  bool Tuned = false;
  for (char** Entry = environ; *Entry != nullptr; ++Entry) {
    if (TunesTheRun(*Entry))
      Tuned = true;
    else
      Kept.push_back(*Entry);
  }
  if (!Tuned) return;
  Kept.push_back(nullptr);
  std::string Line = OwnCommandLine();
  std::vector<char*> Args;
  for (size_t At = 0; At < Line.size(); At += std::strlen(&Line[At]) + 1) Args.push_back(&Line[At]);
  Args.push_back(nullptr);
  if (Args.size() > 1) execve("/proc/self/exe", Args.data(), Kept.data());
  std::fprintf(stderr,
               "cannot start again without the heap's and the loader's settings of this "
               "environment: the figures include them\n");
}

}  // namespace
