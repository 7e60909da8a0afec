// What the desktop backend asks of X11 itself, where SDL does not say it:
// where an event saw the pointer, a window shown without taking the
// keyboard or the pointer, and the functions a framed window offers.
#include "platform/user/backends/sdl/sdl_x11.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <type_traits>

namespace plat::sdl {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

void* LoadedSymbol(const char* library, const char* name) {
  void* lib = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return nullptr;
  void* sym = dlsym(lib, name);
  dlclose(lib);  // SDL keeps it loaded
  return sym;
}

// The X11 calls made here, found once SDL has loaded the library.
struct TXlib {
  decltype(&::XInternAtom) InternAtom = nullptr;
  decltype(&::XChangeProperty) ChangeProperty = nullptr;
  decltype(&::XMapRaised) MapRaised = nullptr;
  decltype(&::XFlush) Flush = nullptr;
};

const TXlib* Xlib() {
  static TXlib found;
  static bool complete = false;
  if (complete) return &found;
  auto get = [](auto& field, const char* name) {
    field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(LoadedSymbol("libX11.so.6", name));
    return field != nullptr;
  };
  complete = get(found.InternAtom, "XInternAtom") && get(found.ChangeProperty, "XChangeProperty") &&
             get(found.MapRaised, "XMapRaised") && get(found.Flush, "XFlush");
  return complete ? &found : nullptr;
}

bool X11Of(SDL_Window* window, Display*& display, ::Window& xWindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  xWindow = info.info.x11.window;
  return true;
}

// The Motif hints: which fields count, the functions, the decorations.
constexpr long kMwmHintsFunctions = 1, kMwmHintsDecorations = 2;
constexpr long kMwmFuncResize = 2, kMwmFuncMove = 4, kMwmFuncMinimize = 8, kMwmFuncMaximize = 16,
               kMwmFuncClose = 32;
constexpr long kMwmDecorAll = 1;

}  // namespace

bool RootPointerFromSdl(const SDL_Event& event, int& x, int& y) {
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
}

bool ShowInputlessWindow(SDL_Window* window) {
  Display* display;
  ::Window xWindow;
  if (!X11Of(window, display, xWindow)) return false;
  using TShapeRects = void (*)(Display*, ::Window, int, int, int, XRectangle*, int, int, int);
  auto shapeRects = reinterpret_cast<TShapeRects>(LoadedSymbol("libXext.so.6", "XShapeCombineRectangles"));
  const TXlib* x = Xlib();
  if (!shapeRects || !x) return false;
  // An empty input shape: the pointer goes through to what is beneath.
  // 2 is ShapeInput, 0 ShapeSet, 0 Unsorted.
  shapeRects(display, xWindow, 2, 0, 0, nullptr, 0, 0, 0);
  // Mapped here rather than through SDL, which gives a shown window the
  // keyboard where no window manager runs, and with it drops the pointer
  // capture of the window that had it.
  x->MapRaised(display, xWindow);
  x->Flush(display);
  return true;
}

bool SetWindowFunctions(SDL_Window* window, bool minimize, bool maximize, bool resize) {
  Display* display;
  ::Window xWindow;
  const TXlib* x = Xlib();
  if (!x || !X11Of(window, display, xWindow)) return false;
  Atom hints = x->InternAtom(display, "_MOTIF_WM_HINTS", False);
  if (hints == 0) return false;
  long functions = kMwmFuncMove | kMwmFuncClose;
  if (minimize) functions |= kMwmFuncMinimize;
  if (maximize) functions |= kMwmFuncMaximize;
  if (resize) functions |= kMwmFuncResize;
  const long value[5] = {kMwmHintsFunctions | kMwmHintsDecorations, functions, kMwmDecorAll, 0, 0};
  x->ChangeProperty(display, xWindow, hints, hints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value), 5);
  x->Flush(display);
  return true;
}

#else  // not an X11 build of SDL

bool RootPointerFromSdl(const SDL_Event&, int&, int&) { return false; }
bool ShowInputlessWindow(SDL_Window*) { return false; }
bool SetWindowFunctions(SDL_Window*, bool, bool, bool) { return false; }

#endif

}  // namespace plat::sdl
