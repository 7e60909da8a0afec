#include "testing/memory_limit.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace ztest {

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The process's current address-space size in bytes (0 when unknown).
uint64_t CurrentAddressSpace() {
  unsigned long long Pages = 0;
  if (FILE* F = std::fopen("/proc/self/statm", "re")) {
    if (std::fscanf(F, "%llu", &Pages) != 1) Pages = 0;
    std::fclose(F);
  }
  return Pages * static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

bool AddressSpaceLimitWorks() { return !kSanitized; }

int RunWithAddressSpaceLimit(uint64_t ExtraBytes, const std::function<int()>& Body) {
  std::fflush(nullptr);
  const pid_t Pid = ::fork();
  if (Pid < 0) return -1;
  if (Pid == 0) {
    // Earlier tests in this process may have left freed heap behind, and a
    // block taken from it meets no limit. So: no growth at all first, the
    // free heap taken up, then the allowance given.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    ::malloc_trim(0);
    const uint64_t Now = CurrentAddressSpace();
    struct rlimit Limit = {Now, Now + ExtraBytes};
    if (Now == 0 || ::setrlimit(RLIMIT_AS, &Limit) != 0) ::_exit(125);
    for (size_t Size = size_t{1} << 30; Size >= 16;) {
      void* volatile Block = std::malloc(Size);  // kept: the child ends with _exit
      if (Block == nullptr) Size /= 2;
    }
    Limit.rlim_cur = Limit.rlim_max;
    if (::setrlimit(RLIMIT_AS, &Limit) != 0) ::_exit(125);
    int Result = 124;
    try {
      Result = Body();
    } catch (...) {
      Result = 123;
    }
    ::_exit(Result);
  }
  int Status = 0;
  if (::waitpid(Pid, &Status, 0) != Pid || !WIFEXITED(Status)) return -1;
  return WEXITSTATUS(Status);
}

}  // namespace ztest
