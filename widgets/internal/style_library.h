// Internal to the widget set: the start-up and shutdown of the
// visual-styles library's lock, and the module calls the loader makes,
// which the widget tests replace to count them.
#pragma once

#include "platform/user/modules.h"

namespace widgets::internal {

using namespace plat;

// Makes the lock; called by the widget set's unit before any widget exists.
void InitializeStyleLibrary();
// Releases the library to a count of 0 and frees the lock.
void FinalizeStyleLibrary();

struct TModuleCalls {
  HMODULE (*Load)(const char* Name) = &LoadLibraryA;
  FARPROC (*Resolve)(HMODULE Module, const char* Name) = &GetProcAddress;
  BOOL (*Free)(HMODULE Module) = &FreeLibrary;
};
TModuleCalls& StyleModuleCalls();

}  // namespace widgets::internal
