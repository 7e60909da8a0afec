// The editor program.
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <string>

#include "editor/program.h"

namespace {

// The C library's heap takes large pages where the system offers them on
// request (glibc.malloc.hugetlb=1). Where a hypervisor maps the pages, each
// 4 KB page a program touches for the first time costs it tens of
// microseconds, and opening a file of many frames was mostly that; a large
// page costs about as much as one of them. The library reads the setting
// only as a program starts, so the program starts once more with it, unless
// the user's own settings name it. A start that fails goes on as it is.
// It runs before the program's own initialisation, so little of the first
// start is done twice.
__attribute__((constructor(101))) void StartWithLargePages(int, char** Argv, char**) {
  // A program started with raised rights keeps the settings it was given.
  const char* Tunables = getenv("GLIBC_TUNABLES");
  if (Argv == nullptr || Argv[0] == nullptr || getauxval(AT_SECURE) != 0 ||
      (Tunables != nullptr && strstr(Tunables, "glibc.malloc.hugetlb") != nullptr))
    return;
  // Run inside a tool that loads it (valgrind), starting again would leave
  // the tool.
  const char* Preloaded = getenv("LD_PRELOAD");
  if (Preloaded != nullptr && strstr(Preloaded, "vgpreload") != nullptr) return;
  std::string Value = Tunables != nullptr && *Tunables != 0 ? std::string(Tunables) + ":" : "";
  Value += "glibc.malloc.hugetlb=1";
  if (setenv("GLIBC_TUNABLES", Value.c_str(), 1) != 0) return;
  execv("/proc/self/exe", Argv);
}

}  // namespace

int main() { return editor::RunEditorProgram(); }
