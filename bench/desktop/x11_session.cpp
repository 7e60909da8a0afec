// The benchmark's X11 calls (see x11_session.h).
#include "bench/desktop/x11_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <chrono>

namespace deskbench {

// Keeps the display connection, which is null when XOpenDisplay failed, and whether the server
// offers the XTest extension that every typing method sends its fake key events through.
struct TXSession::TState {
  Display* Dpy = nullptr;
  bool Test = false;
};

// Connects to the display named by the DISPLAY environment variable. It selects SubstructureNotify
// on the root so that maps of top-level windows reach this connection, and syncs so that selection
// is in force before any window the caller starts can map.
TXSession::TXSession() : FState(std::make_unique<TState>()) {
  FState->Dpy = XOpenDisplay(nullptr);
  if (!FState->Dpy) return;
  int Event = 0, Error = 0, Major = 0, Minor = 0;
  FState->Test = XTestQueryExtension(FState->Dpy, &Event, &Error, &Major, &Minor);
  XSelectInput(FState->Dpy, DefaultRootWindow(FState->Dpy), SubstructureNotifyMask);
  XSync(FState->Dpy, False);
}

TXSession::~TXSession() {
  if (FState->Dpy) XCloseDisplay(FState->Dpy);
}

// False when there is no connection or no XTest, since the key methods need both.
bool TXSession::Usable() const { return FState->Dpy && FState->Test; }

// The sync first pulls in every event the server has produced so far; draining them leaves
// WaitForMap to see only maps that come later.
void TXSession::ForgetMaps() {
  XSync(FState->Dpy, False);
  XEvent E;
  while (XPending(FState->Dpy)) XNextEvent(FState->Dpy, &E);
}

// Events other than MapNotify are consumed and dropped. Between drains it blocks on the
// connection's socket for the time left, so waiting costs no processor time.
bool TXSession::WaitForMap(int Ms) {
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  for (;;) {
    while (XPending(FState->Dpy)) {
      XEvent E;
      XNextEvent(FState->Dpy, &E);
      if (E.type == MapNotify) return true;
    }
    const auto Left =
        std::chrono::duration_cast<std::chrono::milliseconds>(End - std::chrono::steady_clock::now());
    if (Left.count() <= 0) return false;
    pollfd P{ConnectionNumber(FState->Dpy), POLLIN, 0};
    poll(&P, 1, int(Left.count()));
  }
}

namespace {

// Depth-first search, a window before its children, for an exact match on the window's name. It
// stops at the first hit and gives 0 when nothing matches or XQueryTree fails.
unsigned long FindIn(Display* Dpy, ::Window W, const std::string& Title) {
  char* Name = nullptr;
  if (XFetchName(Dpy, W, &Name) && Name) {
    const bool Same = Title == Name;
    XFree(Name);
    if (Same) return W;
  }
  ::Window Root = 0, Parent = 0, *Children = nullptr;
  unsigned Count = 0;
  if (!XQueryTree(Dpy, W, &Root, &Parent, &Children, &Count)) return 0;
  unsigned long Found = 0;
  for (unsigned i = 0; i < Count && !Found; ++i) Found = FindIn(Dpy, Children[i], Title);
  if (Children) XFree(Children);
  return Found;
}

}  // namespace

// Searches from the root down through every level, so a window nested below others is still found.
unsigned long TXSession::FindWindow(const std::string& Title) {
  return FindIn(FState->Dpy, DefaultRootWindow(FState->Dpy), Title);
}

namespace {

// Errors of the requests a Focus sends: a window found by its name may not
// be shown yet, or may go meanwhile, and Xlib's own handler ends the
// benchmark for that.
int FocusErrors = 0;
// Returning 0 lets Xlib go on instead of ending the process; the count stops Focus's wait.
int CountFocusError(Display*, XErrorEvent*) {
  ++FocusErrors;
  return 0;
}

}  // namespace

// The first sync delivers earlier errors to the old handler before CountFocusError is installed.
// The loop polls every 5 ms, for at most 5 seconds, until the window is viewable or a request on
// it has failed.
void TXSession::Focus(unsigned long Window) {
  // Only a shown window takes the focus.
  const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  XSync(FState->Dpy, False);
  auto* Before = XSetErrorHandler(CountFocusError);
  FocusErrors = 0;
  XWindowAttributes Attributes{};
  while (std::chrono::steady_clock::now() < Until &&
         (!XGetWindowAttributes(FState->Dpy, Window, &Attributes) || Attributes.map_state != IsViewable) &&
         FocusErrors == 0)
    poll(nullptr, 0, 5);
  // The focus is set even when the wait ran out; the sync after it makes any error from this
  // request arrive while the counting handler is still installed.
  XSetInputFocus(FState->Dpy, Window, RevertToParent, CurrentTime);
  XSync(FState->Dpy, False);
  XSetErrorHandler(Before);
}

// For example, 'o' with Control gives Ctrl down, O down, O up, Ctrl up. The events are flushed
// without waiting for the server.
void TXSession::TypeKey(char Letter, bool Control) {
  const char Name[2] = {Letter, 0};
  const KeyCode Code = XKeysymToKeycode(FState->Dpy, XStringToKeysym(Name));
  const KeyCode Ctrl = XKeysymToKeycode(FState->Dpy, XK_Control_L);
  if (Control) XTestFakeKeyEvent(FState->Dpy, Ctrl, True, 0);
  XTestFakeKeyEvent(FState->Dpy, Code, True, 0);
  XTestFakeKeyEvent(FState->Dpy, Code, False, 0);
  if (Control) XTestFakeKeyEvent(FState->Dpy, Ctrl, False, 0);
  XFlush(FState->Dpy);
}

void TXSession::SendNamedKey(const char* Name, bool Press) {
  const KeyCode Code = XKeysymToKeycode(FState->Dpy, XStringToKeysym(Name));
  XTestFakeKeyEvent(FState->Dpy, Code, Press ? True : False, 0);
  XFlush(FState->Dpy);
}

// Gives false at the first character no key produces, after the earlier characters were already
// typed. Shift is held when level 0 of the key differs: 'A' shares its key with 'a', so it is
// typed with Shift. Each character is synced before the next.
bool TXSession::TypeText(const std::string& Text) {
  Display* Dpy = FState->Dpy;
  const KeyCode Shift = XKeysymToKeycode(Dpy, XK_Shift_L);
  for (const char Letter : Text) {
    const KeySym Sym = static_cast<unsigned char>(Letter);  // Latin-1 keysyms are the codes
    const KeyCode Code = XKeysymToKeycode(Dpy, Sym);
    if (Code == 0) return false;
    const bool Shifted = XkbKeycodeToKeysym(Dpy, Code, 0, 0) != Sym;
    if (Shifted) XTestFakeKeyEvent(Dpy, Shift, True, 0);
    XTestFakeKeyEvent(Dpy, Code, True, 0);
    XTestFakeKeyEvent(Dpy, Code, False, 0);
    if (Shifted) XTestFakeKeyEvent(Dpy, Shift, False, 0);
    XSync(Dpy, False);
  }
  return true;
}

void TXSession::TypeNamedKey(const char* Name) {
  const KeyCode Code = XKeysymToKeycode(FState->Dpy, XStringToKeysym(Name));
  XTestFakeKeyEvent(FState->Dpy, Code, True, 0);
  XTestFakeKeyEvent(FState->Dpy, Code, False, 0);
  XFlush(FState->Dpy);
}

std::string TXSession::Title(unsigned long Window) {
  char* Name = nullptr;
  std::string Result;
  if (Window && XFetchName(FState->Dpy, Window, &Name) && Name) {
    Result = Name;
    XFree(Name);
  }
  return Result;
}

// Gives an empty picture (Width 0, no Rows) when the window is 0 or not viewable. Each pixel is
// masked to its low 24 bits.
TXSession::TPixels TXSession::Snapshot(unsigned long Window) {
  TPixels Pixels;
  XWindowAttributes A{};
  if (!Window || !XGetWindowAttributes(FState->Dpy, Window, &A) || A.map_state != IsViewable)
    return Pixels;
  XImage* Image = XGetImage(FState->Dpy, Window, 0, 0, unsigned(A.width), unsigned(A.height),
                            AllPlanes, ZPixmap);
  if (!Image) return Pixels;
  Pixels.Width = Image->width;
  Pixels.Height = Image->height;
  Pixels.Rows.resize(size_t(Image->width) * size_t(Image->height));
  for (int y = 0; y < Image->height; ++y)
    for (int x = 0; x < Image->width; ++x)
      Pixels.Rows[size_t(y) * size_t(Image->width) + size_t(x)] =
          uint32_t(XGetPixel(Image, x, y)) & 0xFFFFFFu;
  XDestroyImage(Image);
  return Pixels;
}

uint64_t TXSession::PixelDigest(unsigned long Window) {
  XWindowAttributes A{};
  if (!Window || !XGetWindowAttributes(FState->Dpy, Window, &A) || A.map_state != IsViewable)
    return 0;
  XImage* Image = XGetImage(FState->Dpy, Window, 0, 0, unsigned(A.width), unsigned(A.height),
                            AllPlanes, ZPixmap);
  if (!Image) return 0;
  // FNV-1a over the pixels, row by row.
  uint64_t Digest = 1469598103934665603ull;
  for (int y = 0; y < Image->height; ++y)
    for (int x = 0; x < Image->width; ++x) {
      Digest ^= XGetPixel(Image, x, y);
      Digest *= 1099511628211ull;
    }
  XDestroyImage(Image);
  // Setting the low bit keeps a real digest from ever being 0, which is reserved for a window that
  // could not be read.
  return Digest | 1;
}

}  // namespace deskbench
