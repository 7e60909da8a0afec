// What the desktop backend asks of X11 itself, where SDL does not say it:
// where an event saw the pointer, and a window shown without taking the
// keyboard or the pointer. Apart from the backend, since the X11 headers
// define names (None, Status, Window, ...) the window system's code uses.
// The X11 libraries are SDL's: looked up among those it loaded, never
// loaded here.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include "platform/user/backends/sdl/sdl_input_map.h"

namespace plat::sdl {

bool RootPointerFromSdl(const SDL_Event& event, int& x, int& y) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11)
    return false;
  const XEvent& xe = event.syswm.msg->msg.x11.event;
  switch (xe.type) {
    case MotionNotify:
      x = xe.xmotion.x_root;
      y = xe.xmotion.y_root;
      return true;
    case ButtonPress:
    case ButtonRelease:
      x = xe.xbutton.x_root;
      y = xe.xbutton.y_root;
      return true;
    case EnterNotify:
    case LeaveNotify:
      x = xe.xcrossing.x_root;
      y = xe.xcrossing.y_root;
      return true;
    default:
      return false;
  }
#else
  return false;
#endif
}

namespace {

void* LoadedSymbol(const char* library, const char* name) {
  void* lib = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return nullptr;
  void* sym = dlsym(lib, name);
  dlclose(lib);  // SDL keeps it loaded
  return sym;
}

}  // namespace

bool ShowInputlessWindow(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  using TShapeRects = void (*)(Display*, ::Window, int, int, int, XRectangle*, int, int, int);
  using TMapRaised = int (*)(Display*, ::Window);
  using TFlush = int (*)(Display*);
  auto shapeRects = reinterpret_cast<TShapeRects>(LoadedSymbol("libXext.so.6", "XShapeCombineRectangles"));
  auto mapRaised = reinterpret_cast<TMapRaised>(LoadedSymbol("libX11.so.6", "XMapRaised"));
  auto flush = reinterpret_cast<TFlush>(LoadedSymbol("libX11.so.6", "XFlush"));
  if (!shapeRects || !mapRaised || !flush) return false;
  // An empty input shape: the pointer goes through to what is beneath.
  // 2 is ShapeInput, 0 ShapeSet, 0 Unsorted.
  shapeRects(info.info.x11.display, info.info.x11.window, 2, 0, 0, nullptr, 0, 0, 0);
  // Mapped here rather than through SDL, which gives a shown window the
  // keyboard where no window manager runs, and with it drops the pointer
  // capture of the window that had it.
  mapRaised(info.info.x11.display, info.info.x11.window);
  flush(info.info.x11.display);
  return true;
#else
  return false;
#endif
}

}  // namespace plat::sdl
