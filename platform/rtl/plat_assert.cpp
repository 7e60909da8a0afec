/*
 * Prints a broken invariant's file, line and condition text to standard error, then aborts.
 */
#include "platform/rtl/plat_assert.h"

#include <cstdio>
#include <cstdlib>

namespace plat::detail {

void AssertionFailed(const char* Condition, const char* File, int Line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", File, Line, Condition);
  std::abort();
}

}  // namespace plat::detail
