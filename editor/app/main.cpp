// The editor program.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <string>

#include "editor/program.h"

// A build with a sanitizer keeps the heap the sanitizer gives it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZANDREL_OWN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define ZANDREL_OWN_HEAP 1
#endif
#endif

namespace {

// Names the first start's GLIBC_TUNABLES across the second: "-" for none,
// else "=" and its value. Its presence also says the start was the second.
constexpr const char* StartedAgain = "ZANDREL_STARTED_AGAIN";

#ifndef ZANDREL_OWN_HEAP
// True when a debugger or a tracer follows the process: starting again
// would surprise it.
bool Traced() {
  int Fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return false;
  char Status[4096];
  ssize_t Got = read(Fd, Status, sizeof(Status) - 1);
  close(Fd);
  if (Got <= 0) return false;
  Status[Got] = 0;
  const char* Tracer = strstr(Status, "TracerPid:");
  return Tracer != nullptr && atoi(Tracer + strlen("TracerPid:")) != 0;
}
#endif

// Sets GLIBC_TUNABLES back to what the user gave, as StartedAgain names it.
void RestoreTunables(const char* Given) {
  if (Given[0] == '=')
    setenv("GLIBC_TUNABLES", Given + 1, 1);
  else
    unsetenv("GLIBC_TUNABLES");
}

// The C library's heap takes large pages where the system offers them on
// request (glibc.malloc.hugetlb=1). Where a hypervisor maps the pages, each
// 4 KB page a program touches for the first time costs it tens of
// microseconds, and opening a file of many frames was mostly that; a large
// page costs about as much as one of them. The library reads the setting
// only as a program starts, so the program starts once more with it, unless
// the user's own settings name it. The second start puts the user's
// settings back at once, so programs it starts get them as given. A start
// that fails goes on as it is.
// It runs before the program's own initialisation, so little of the first
// start is done twice.
__attribute__((constructor(101))) void StartWithLargePages(int, char** Argv, char**) {
  if (const char* Given = getenv(StartedAgain); Given != nullptr) {
    RestoreTunables(Given);
    unsetenv(StartedAgain);
    // Started through /proc/self/exe the process would be named "exe";
    // it keeps the name it was started by.
    if (Argv != nullptr && Argv[0] != nullptr) {
      const char* Slash = strrchr(Argv[0], '/');
      prctl(PR_SET_NAME, Slash != nullptr ? Slash + 1 : Argv[0], 0, 0, 0);
    }
    return;
  }
#ifndef ZANDREL_OWN_HEAP
  // A program started with raised rights keeps the settings it was given.
  const char* Tunables = getenv("GLIBC_TUNABLES");
  if (Argv == nullptr || Argv[0] == nullptr || getauxval(AT_SECURE) != 0 ||
      (Tunables != nullptr && strstr(Tunables, "glibc.malloc.hugetlb") != nullptr))
    return;
  // Run inside a tool that loads it (valgrind), starting again would leave
  // the tool.
  const char* Preloaded = getenv("LD_PRELOAD");
  if ((Preloaded != nullptr && strstr(Preloaded, "vgpreload") != nullptr) || Traced()) return;
  const std::string Given = Tunables != nullptr ? std::string("=") + Tunables : "-";
  std::string Value = Tunables != nullptr && *Tunables != 0 ? std::string(Tunables) + ":" : "";
  Value += "glibc.malloc.hugetlb=1";
  if (setenv(StartedAgain, Given.c_str(), 1) != 0) return;
  if (setenv("GLIBC_TUNABLES", Value.c_str(), 1) == 0) execv("/proc/self/exe", Argv);
  // Still here: the program goes on as it started.
  RestoreTunables(Given.c_str());
  unsetenv(StartedAgain);
#endif
}

}  // namespace

int main() { return editor::RunEditorProgram(); }
