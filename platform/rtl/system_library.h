// TSystemLibrary: a system library loaded when a feature first needs it,
// rather than when the program starts, with its functions found by name;
// and the X-macro helpers that keep such functions under their own names.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/rtl/wintypes.h"

namespace plat {

// A system library loaded when a feature first needs it rather than when
// the program starts: its functions go into the caller's pointers, each
// found by its name. When the library or one of its functions is missing,
// Load fails every time, with the last error ERROR_MOD_NOT_FOUND (or
// ERROR_PROC_NOT_FOUND), and says once on the debug output which feature
// needs which library and why it could not be loaded. Safe from any thread.
class TSystemLibrary {
 public:
  struct TFunction {
    const char* Name;
    std::function<void(void*)> Found;  // takes the function's address
  };
  // A function named Name whose address goes into Pointer.
  template <class TFunctionPointer>
  static TFunction Function(const char* Name, TFunctionPointer& Pointer) {
    return TFunction{Name, [&Pointer](void* Address) {
                       Pointer = reinterpret_cast<TFunctionPointer>(Address);
                     }};
  }

  using TFunctions = std::vector<TFunction>;

  // Feature: what the library serves, as a user would name it; File: the
  // library's file as the loader finds it ("libcurl.so.4").
  TSystemLibrary(std::string Feature, std::string File, TFunctions Functions);
  bool Load();

 private:
  std::string FFeature;
  std::string FFile;
  TFunctions FFunctions;
  std::once_flag FOnce;
  bool FLoaded = false;
  DWORD FError = 0;
};

// A library's functions kept under their own names, as pointers the loading
// fills, from an X-macro list of names: PLAT_LIBRARY_POINTER declares each
// pointer, PLAT_LIBRARY_FUNCTION lists each for a TSystemLibrary.
#define PLAT_LIBRARY_POINTER(name) inline decltype(&::name) name = nullptr;
#define PLAT_LIBRARY_FUNCTION(name) ::plat::TSystemLibrary::Function(#name, name),

}  // namespace plat
