// SDL, loaded when the desktop backend first starts.
#include "platform/user/backends/sdl/sdl_library.h"

namespace plat::sdl {

bool LoadSdlLibrary() {
  // Never destroyed: threads may still reach the desktop while the program
  // exits.
  static TSystemLibrary& library =
      *new TSystemLibrary("Showing windows on the desktop", "libSDL2-2.0.so.0",
                          {PLAT_SDL_FUNCTIONS(PLAT_LIBRARY_FUNCTION)});
  return library.Load();
}

}  // namespace plat::sdl
