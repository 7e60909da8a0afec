// System libraries loaded when a feature first needs them.
#include "platform/rtl/system_library.h"

#include <dlfcn.h>

#include "platform/rtl/debug_output.h"
#include "platform/rtl/syserror.h"

namespace plat {

TSystemLibrary::TSystemLibrary(std::string Feature, std::string File, TFunctions Functions)
    : FFeature(std::move(Feature)), FFile(std::move(File)), FFunctions(std::move(Functions)) {}

bool TSystemLibrary::Load() {
  std::call_once(FOnce, [this] {
    // Kept to the end of the process once loaded: its functions are ours.
    void* Library = dlopen(FFile.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!Library) {
      const char* Why = dlerror();
      FError = ERROR_MOD_NOT_FOUND;
      OutputDebugString(FFeature + " needs " + FFile + ", which could not be loaded: " +
                        (Why ? Why : "not found"));
      return;
    }
    for (const TFunction& F : FFunctions) {
      void* Address = dlsym(Library, F.Name);
      if (!Address) {
        FError = ERROR_PROC_NOT_FOUND;
        OutputDebugString(FFeature + " needs " + FFile + " with its function " + F.Name +
                          ", which it lacks");
        return;
      }
      F.Found(Address);
    }
    FLoaded = true;
  });
  if (!FLoaded) SetLastError(FError);
  return FLoaded;
}

}  // namespace plat
