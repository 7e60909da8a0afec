// SDL, loaded when the desktop backend first starts.
#include "platform/user/backends/sdl/sdl_library.h"
#include "platform/rtl/never_destroyed.h"

namespace plat::sdl {

bool LoadSdlLibrary() {
  // Never destroyed: threads may still reach the desktop while the program
  // exits.
  static TNeverDestroyed<TSystemLibrary> library(
      "Showing windows on the desktop", "libSDL2-2.0.so.0",
      TSystemLibrary::TFunctions{PLAT_SDL_FUNCTIONS(PLAT_LIBRARY_FUNCTION)});
  return library->Load();
}

}  // namespace plat::sdl
