// The memory the system can still give without swapping.
#pragma once

#include <cstdint>

namespace plat {

// Available physical memory in bytes. Cheap and thread-safe: the value is
// read from the system at most about once a second and cached in between.
uint64_t AvailablePhysicalMemory();

// Makes AvailablePhysicalMemory report Bytes instead of the system's
// figure, for tests of how programs behave when memory is short; 0 goes
// back to the system's figure.
void SetReportedAvailableMemory(uint64_t Bytes);

}  // namespace plat
