// What the desktop backend asks of X11 itself, where SDL does not say it:
// where an event saw the pointer, a window shown without taking the
// keyboard or the pointer, the functions a framed window offers, and
// pixels put on a window without a window surface.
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
  decltype(&::XSync) Sync = nullptr;
  decltype(&::XGetWindowAttributes) GetWindowAttributes = nullptr;
  decltype(&::XCreateGC) CreateGC = nullptr;
  decltype(&::XFreeGC) FreeGC = nullptr;
  decltype(&::XInitImage) InitImage = nullptr;
  decltype(&::XPutImage) PutImage = nullptr;
  decltype(&::XGetImage) GetImage = nullptr;
  decltype(&::XSetErrorHandler) SetErrorHandler = nullptr;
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
             get(found.MapRaised, "XMapRaised") && get(found.Flush, "XFlush") &&
             get(found.Sync, "XSync") && get(found.GetWindowAttributes, "XGetWindowAttributes") &&
             get(found.CreateGC, "XCreateGC") && get(found.FreeGC, "XFreeGC") &&
             get(found.InitImage, "XInitImage") && get(found.PutImage, "XPutImage") &&
             get(found.GetImage, "XGetImage") && get(found.SetErrorHandler, "XSetErrorHandler");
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

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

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

bool ShowWithoutKeyboard(SDL_Window* window) {
  Display* display;
  ::Window xWindow;
  const TXlib* x = Xlib();
  if (!x || !X11Of(window, display, xWindow)) return false;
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

struct TX11Pixels::TTarget {
  const TXlib* X = nullptr;
  Display* Dpy = nullptr;
  ::Window Win = 0;
  GC Gc = nullptr;
  int Depth = 0;
};

std::unique_ptr<TX11Pixels> TX11Pixels::For(SDL_Window* window) {
  auto target = std::make_unique<TTarget>();
  target->X = Xlib();
  if (!target->X || !X11Of(window, target->Dpy, target->Win)) return nullptr;
  XWindowAttributes a;
  if (!target->X->GetWindowAttributes(target->Dpy, target->Win, &a) || !a.visual) return nullptr;
  // Pixels go as they are: 0x00RRGGBB in 32 bits, the top byte unused. SDL
  // gives its windows direct colour where there is some, with the identity
  // ramps, which take the same pixels as true colour.
  const Visual& v = *a.visual;
  if (a.depth != 24 || (v.c_class != TrueColor && v.c_class != DirectColor) || v.red_mask != 0xFF0000 ||
      v.green_mask != 0xFF00 || v.blue_mask != 0xFF)
    return nullptr;
  target->Depth = a.depth;
  target->Gc = target->X->CreateGC(target->Dpy, target->Win, 0, nullptr);
  if (!target->Gc) return nullptr;
  return std::unique_ptr<TX11Pixels>(new TX11Pixels(std::move(target)));
}

TX11Pixels::TX11Pixels(std::unique_ptr<TTarget> target) : FTarget(std::move(target)) {}

TX11Pixels::~TX11Pixels() { FTarget->X->FreeGC(FTarget->Dpy, FTarget->Gc); }

void TX11Pixels::Put(int x, int y, int width, int height, const uint32_t* rgb, int stride) {
  if (width <= 0 || height <= 0) return;
  XImage image{};
  image.width = width;
  image.height = height;
  image.format = ZPixmap;
  image.data = reinterpret_cast<char*>(const_cast<uint32_t*>(rgb));
  // The rows as they lie in memory: Xlib turns them round where the server
  // wants another byte order.
  image.byte_order = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = image.byte_order;
  image.bitmap_pad = 32;
  image.depth = FTarget->Depth;
  image.bytes_per_line = stride * 4;
  image.bits_per_pixel = 32;
  image.red_mask = 0xFF0000;
  image.green_mask = 0xFF00;
  image.blue_mask = 0xFF;
  if (!FTarget->X->InitImage(&image)) return;
  FTarget->X->PutImage(FTarget->Dpy, FTarget->Win, FTarget->Gc, &image, 0, 0, x, y, unsigned(width),
                       unsigned(height));
}

void TX11Pixels::Flush() { FTarget->X->Flush(FTarget->Dpy); }

bool TX11Pixels::Read(int width, int height, std::vector<uint32_t>& rgb) {
  const TXlib& x = *FTarget->X;
  XWindowAttributes a;
  if (width <= 0 || height <= 0 || !x.GetWindowAttributes(FTarget->Dpy, FTarget->Win, &a) ||
      a.map_state != IsViewable)
    return false;
  // A window partly off the screen cannot be read: the server answers with
  // an error, which must not end the program.
  x.Sync(FTarget->Dpy, False);
  auto old = x.SetErrorHandler(IgnoreXError);
  XImage* image = x.GetImage(FTarget->Dpy, FTarget->Win, 0, 0, unsigned(width), unsigned(height),
                             ~0UL, ZPixmap);
  x.Sync(FTarget->Dpy, False);
  x.SetErrorHandler(old);
  if (!image) return false;
  rgb.resize(size_t(width) * size_t(height));
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col)
      rgb[size_t(row) * size_t(width) + size_t(col)] = uint32_t(image->f.get_pixel(image, col, row)) & 0xFFFFFF;
  image->f.destroy_image(image);
  return true;
}

#else  // not an X11 build of SDL

bool RootPointerFromSdl(const SDL_Event&, int&, int&) { return false; }
bool ShowInputlessWindow(SDL_Window*) { return false; }
bool ShowWithoutKeyboard(SDL_Window*) { return false; }
bool SetWindowFunctions(SDL_Window*, bool, bool, bool) { return false; }

struct TX11Pixels::TTarget {};
std::unique_ptr<TX11Pixels> TX11Pixels::For(SDL_Window*) { return nullptr; }
TX11Pixels::TX11Pixels(std::unique_ptr<TTarget> target) : FTarget(std::move(target)) {}
TX11Pixels::~TX11Pixels() = default;
void TX11Pixels::Put(int, int, int, int, const uint32_t*, int) {}
void TX11Pixels::Flush() {}
bool TX11Pixels::Read(int, int, std::vector<uint32_t>&) { return false; }

#endif

}  // namespace plat::sdl
