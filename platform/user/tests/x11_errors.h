// Shared by the desktop tests: the handler of X errors that was in place
// before the desktop backend started, watched, and requests of the
// program's own connection that fail on what is its own, the server's or
// None. Implemented in x11_errors.cpp, apart from the rest since the X11
// headers define names the window system uses.
#pragma once

#include <SDL_video.h>

#include <vector>

namespace plat::testing {

// An X error as a handler took it.
struct TXErrorSeen {
  int Code = 0;
  int Request = 0;
  unsigned long Resource = 0;
};

// Puts a handler of X errors in place that records every error reaching
// it, before the desktop backend starts: the errors the backend's watch
// passes on to the handler it found arrive there.
void RecordPassedXErrors();
std::vector<TXErrorSeen> PassedXErrors();

// What a request of the program's own connection fails on.
enum class TOwnFault {
  OwnWindow,     // the X window of an SDL window, freed as if it were a pixmap
  NoWindow,      // None, freed as a pixmap
  RootWindow,    // the server's root window, freed as a pixmap
  MissingAtom,   // a property of an atom that does not exist, set on the window
};
// Makes a request of the connection of window fail that way, and waits for
// its error; returns the resource (or atom) the error names.
unsigned long FailOwnRequest(SDL_Window* window, TOwnFault fault);

}  // namespace plat::testing
