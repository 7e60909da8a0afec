// Running a piece of a test in a child process whose address space may grow
// only a little, to see how code behaves when memory runs out.
#pragma once

#include <cstdint>
#include <functional>

namespace ztest {

// False in sanitizer builds: their allocators reserve more address space
// than any useful limit and abort instead of failing an allocation.
bool AddressSpaceLimitWorks();

// Forks; the child limits its address space to what it uses now plus
// ExtraBytes, runs Body and exits with Body's result. Returns the child's
// exit status, or -1 when it did not exit normally (a crash, an abort).
int RunWithAddressSpaceLimit(uint64_t ExtraBytes, const std::function<int()>& Body);

}  // namespace ztest
