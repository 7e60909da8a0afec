// PLAT_ASSERT(cond): an invariant that callers must keep, checked where a
// broken one would read or write out of bounds. Active in builds with
// ZANDREL_CHECKED (the sanitizer, fuzz and debug builds); a failure prints
// the condition and its place and aborts, so the sanitizers and the fuzzer
// report it at its cause. In other builds it costs nothing.
#pragma once

namespace plat::detail {
[[noreturn]] void AssertionFailed(const char* Condition, const char* File, int Line);
}  // namespace plat::detail

#if defined(ZANDREL_CHECKED)
#define PLAT_ASSERT(cond) \
  ((cond) ? static_cast<void>(0) : ::plat::detail::AssertionFailed(#cond, __FILE__, __LINE__))
#else
#define PLAT_ASSERT(cond) static_cast<void>(0)
#endif
