// The handler of X errors that records what reaches it, and requests of the
// program's own connection that fail.
#include "x11_errors.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace plat::testing {

namespace {

std::vector<TXErrorSeen>& Passed() {
  static std::vector<TXErrorSeen> passed;
  return passed;
}

int RecordXError(Display*, XErrorEvent* error) {
  Passed().push_back({error->error_code, error->request_code, error->resourceid});
  return 0;
}

}  // namespace

void RecordPassedXErrors() { XSetErrorHandler(RecordXError); }

std::vector<TXErrorSeen> PassedXErrors() { return Passed(); }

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

}  // namespace plat::testing
