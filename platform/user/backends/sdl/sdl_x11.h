// Internal to the window system's desktop backend: what it asks of X11
// itself, where SDL does not say it. Implemented in sdl_x11.cpp, apart from
// the rest since the X11 headers define names (None, Status, Window, ...)
// the window system's code uses. The X11 libraries are SDL's: looked up
// among those it loaded, never loaded here; every call is made on the
// thread that runs SDL's video.
#pragma once

#include <SDL_events.h>
#include <SDL_video.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace plat::sdl {

// Where an X11 desktop event (SDL_SYSWMEVENT: a pointer move, a button, the
// pointer entering or leaving a window) says the pointer was when it was
// made, in desktop coordinates; false for other events and desktops.
bool RootPointerFromSdl(const SDL_Event& event, int& x, int& y);

// Shows an SDL window of an X11 desktop that takes neither the keyboard nor
// the pointer (they go to what is beneath it); false elsewhere, where the
// caller shows it through SDL.
bool ShowInputlessWindow(SDL_Window* window);

// Shows an SDL window of an X11 desktop without giving it the keyboard:
// SDL gives every window it shows the keyboard where no window manager
// runs, and taking it back makes SDL replay the modifier keys still held
// (an Alt+letter that opened a menu then closes it). False elsewhere, where
// the caller shows it through SDL.
bool ShowWithoutKeyboard(SDL_Window* window);

// Tells an X11 desktop which functions a framed window offers (the Motif
// hints' functions field, beside its decorations): moving and closing
// always; minimising, maximising and resizing as given. Without it the
// desktop offers them all, whatever the window's frame. False elsewhere.
bool SetWindowFunctions(SDL_Window* window, bool minimize, bool maximize, bool resize);

// Pixels put on an X11 window straight from the caller's rows, with no
// window surface: nothing of the window's size is allocated, so a window
// resized step by step costs only the pixels sent.
class TX11Pixels {
 public:
  // Nil where the desktop is not X11 or the window's visual does not take
  // rgb32 pixels as they are (then the caller goes through SDL's surface).
  static std::unique_ptr<TX11Pixels> For(SDL_Window* window);
  ~TX11Pixels();
  TX11Pixels(const TX11Pixels&) = delete;
  TX11Pixels& operator=(const TX11Pixels&) = delete;

  // Puts width x height rgb32 pixels (stride pixels a row) at x, y of the
  // window; Flush sends what was put.
  void Put(int x, int y, int width, int height, const uint32_t* rgb, int stride);
  void Flush();
  // What the X server holds of the window's corner, width x height, as
  // rgb32; false when it cannot be read.
  bool Read(int width, int height, std::vector<uint32_t>& rgb);

 private:
  struct TTarget;
  explicit TX11Pixels(std::unique_ptr<TTarget> target);
  std::unique_ptr<TTarget> FTarget;
};

}  // namespace plat::sdl
