// Requests of the program's own connection that fail.
#include "x11_errors.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace plat::testing {

unsigned long FailOwnRequest(SDL_Window* window, TOwnFault fault) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  Display* display = info.info.x11.display;
  unsigned long named = 0;
  switch (fault) {
    case TOwnFault::OwnWindow:
      named = info.info.x11.window;
      break;
    case TOwnFault::NoWindow:
      named = None;
      break;
    case TOwnFault::RootWindow:
      named = DefaultRootWindow(display);
      break;
    case TOwnFault::MissingAtom: {
      // Atoms are numbered from 1 up as clients make them: so high a number
      // is none.
      named = 0x7FFFFF00UL;
      const long value = 1;
      XChangeProperty(display, info.info.x11.window, named, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&value), 1);
      XSync(display, False);
      return named;
    }
  }
  XFreePixmap(display, named);
  XSync(display, False);
  return named;
}

unsigned long XWindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

void ReadEventsUnhandled(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // The reply comes after every event the server sent before it.
  XSync(info.info.x11.display, False);
}

}  // namespace plat::testing
