#include "testing/memory_limit.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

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
    // Earlier tests in this process may have left freed heap or raised the
    // allocator's mapping threshold, so a large block could come from memory
    // already mapped and never meet the limit: fix the thresholds and give
    // back what can be given before measuring.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    ::malloc_trim(0);
    const uint64_t Now = CurrentAddressSpace();
    struct rlimit Limit = {Now + ExtraBytes, Now + ExtraBytes};
    if (Now == 0 || ::setrlimit(RLIMIT_AS, &Limit) != 0) ::_exit(125);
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
