// Shared by the desktop tests: requests of the program's own connection
// that fail on what is its own, the server's or None, the X window of an
// SDL window, and events read but not yet handled. Implemented in
// x11_errors.cpp, apart from the rest since the X11 headers define names
// the window system uses.
#pragma once

#include <SDL_video.h>

namespace plat::testing {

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

// The X window of an SDL window, as a number.
unsigned long XWindowOf(SDL_Window* window);

// Makes the connection of window read every event the server has sent it
// so far, which goes through the connection's checks as it is read; SDL
// handles them when it next looks at its events.
void ReadEventsUnhandled(SDL_Window* window);

}  // namespace plat::testing
