// Internal to the window system's desktop backend: what it asks of X11
// itself, where SDL does not say it. Implemented in sdl_x11.cpp, apart from
// the rest since the X11 headers define names (None, Status, Window, ...)
// the window system's code uses. The X11 libraries are SDL's: looked up
// among those it loaded, never loaded here; every call is made on the
// thread that runs SDL's video.
#pragma once

#include <SDL_events.h>
#include <SDL_video.h>

namespace plat::sdl {

// Where an X11 desktop event (SDL_SYSWMEVENT: a pointer move, a button, the
// pointer entering or leaving a window) says the pointer was when it was
// made, in desktop coordinates; false for other events and desktops.
bool RootPointerFromSdl(const SDL_Event& event, int& x, int& y);

// Shows an SDL window of an X11 desktop that takes neither the keyboard nor
// the pointer (they go to what is beneath it); false elsewhere, where the
// caller shows it through SDL.
bool ShowInputlessWindow(SDL_Window* window);

// Tells an X11 desktop which functions a framed window offers (the Motif
// hints' functions field, beside its decorations): moving and closing
// always; minimising, maximising and resizing as given. Without it the
// desktop offers them all, whatever the window's frame. False elsewhere.
bool SetWindowFunctions(SDL_Window* window, bool minimize, bool maximize, bool resize);

}  // namespace plat::sdl
