// Another client of the desktop's X server for the desktop tests, and the
// handler of X errors that records what reaches it.
#include "x11_client.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace plat::testing {

// Asking is replaced by each Ask or DragOver and cleared by Vanish, so at most one request window
// exists at a time. Frame is made by the first TakeIntoFrame and reused by later calls.
struct TX11Client::TLink {
  Display* Dpy = nullptr;
  ::Window Asking = 0;  // the window of the last request, while it lasts
  ::Window Frame = 0;   // the frame of TakeIntoFrame
  // Clipboard names the selection asked for. Into names the property that Ask has the owner write
  // to. Both are interned once in Open.
  Atom Clipboard = 0, Into = 0;
};

// Returns nil when XOpenDisplay fails, with nothing left to free. The atoms are interned before
// the object exists, so every method can rely on them.
std::unique_ptr<TX11Client> TX11Client::Open() {
  auto link = std::make_unique<TLink>();
  link->Dpy = XOpenDisplay(nullptr);
  if (!link->Dpy) return nullptr;
  link->Clipboard = XInternAtom(link->Dpy, "CLIPBOARD", False);
  link->Into = XInternAtom(link->Dpy, "ZANDREL_TEST_PASTE", False);
  return std::unique_ptr<TX11Client>(new TX11Client(std::move(link)));
}

TX11Client::TX11Client(std::unique_ptr<TLink> link) : FLink(std::move(link)) {}

TX11Client::~TX11Client() {
  // Only the asking window is destroyed here. The frame goes when XCloseDisplay ends the
  // connection, which is also when the save set hands the framed window back.
  if (FLink->Asking) XDestroyWindow(FLink->Dpy, FLink->Asking);
  XCloseDisplay(FLink->Dpy);
}

void TX11Client::Ask(const char* target, bool property) {
  TLink& l = *FLink;
  // The earlier asking window goes first, so a late answer to an earlier request can no longer
  // reach Answered.
  if (l.Asking) XDestroyWindow(l.Dpy, l.Asking);
  l.Asking = XCreateSimpleWindow(l.Dpy, DefaultRootWindow(l.Dpy), 0, 0, 1, 1, 0, 0, 0);
  XConvertSelection(l.Dpy, l.Clipboard, XInternAtom(l.Dpy, target, False), property ? l.Into : None,
                    l.Asking, CurrentTime);
  // XSync makes sure the server holds the request before Ask returns, so a following Vanish finds
  // it already delivered.
  XSync(l.Dpy, False);
}

void TX11Client::DragOver(unsigned long target) {
  TLink& l = *FLink;
  if (l.Asking) XDestroyWindow(l.Dpy, l.Asking);
  l.Asking = XCreateSimpleWindow(l.Dpy, DefaultRootWindow(l.Dpy), 0, 0, 1, 1, 0, 0, 0);
  // Each Xdnd message carries the source window in its first long; the four other longs are the
  // message's own fields.
  auto send = [&](const char* message, long second, long third, long fourth, long fifth) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = XInternAtom(l.Dpy, message, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(l.Asking);
    e.xclient.data.l[1] = second;
    e.xclient.data.l[2] = third;
    e.xclient.data.l[3] = fourth;
    e.xclient.data.l[4] = fifth;
    // With an empty event mask, X delivers the event to the client that created target.
    XSendEvent(l.Dpy, target, False, NoEventMask, &e);
  };
  // Version 5 of the protocol; bit 0: the types are in the source's list.
  send("XdndEnter", (5L << 24) | 1, long(XInternAtom(l.Dpy, "text/uri-list", False)), 0, 0);
  // (50L << 16) | 50 packs x = 50 in the high word and y = 50 in the low word, 3276850.
  send("XdndPosition", 0, (50L << 16) | 50, CurrentTime,
       long(XInternAtom(l.Dpy, "XdndActionCopy", False)));
  XSync(l.Dpy, False);
}

void TX11Client::Vanish() {
  TLink& l = *FLink;
  // Returns without a round trip when no request window is pending.
  if (!l.Asking) return;
  XDestroyWindow(l.Dpy, l.Asking);
  l.Asking = 0;
  XSync(l.Dpy, False);
}

bool TX11Client::Answered(std::string& text) {
  TLink& l = *FLink;
  text.clear();
  XEvent answer;
  // Takes only events for the current asking window, without blocking. False means nothing has
  // arrived yet, so tests poll.
  if (!l.Asking || !XCheckTypedWindowEvent(l.Dpy, l.Asking, SelectionNotify, &answer)) return false;
  // A None property is the owner's refusal: the answer came, and text stays empty.
  if (answer.xselection.property == None) return true;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Reads up to 1 << 16 four-byte units and deletes the property. Only 8-bit data becomes text, so
  // a TARGETS answer, whose atoms come in format 32, returns true with empty text.
  if (XGetWindowProperty(l.Dpy, l.Asking, answer.xselection.property, 0, 1 << 16, True,
                         AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
      data && format == 8)
    text.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  return true;
}

void TX11Client::Unmap(unsigned long target) {
  XUnmapWindow(FLink->Dpy, target);
  XSync(FLink->Dpy, False);
}

void TX11Client::TakeIntoFrame(unsigned long target) {
  TLink& l = *FLink;
  XWindowAttributes a;
  if (!XGetWindowAttributes(l.Dpy, target, &a)) return;
  // The frame takes the first framed window's geometry and is never mapped.
  if (!l.Frame)
    l.Frame = XCreateSimpleWindow(l.Dpy, DefaultRootWindow(l.Dpy), a.x, a.y, unsigned(a.width),
                                  unsigned(a.height), 0, 0, 0);
  // Given back when the connection closes, as a window manager's windows
  // are when it is killed; the frame's destruction would take it along.
  XAddToSaveSet(l.Dpy, target);
  // The window is mapped inside the unmapped frame, so it is mapped but not viewable.
  XReparentWindow(l.Dpy, target, l.Frame, 0, 0);
  XMapWindow(l.Dpy, target);
  XSync(l.Dpy, False);
}

namespace {

// A function-local static exists before the first handler call, whatever order statics are
// initialized in.
std::vector<TXErrorSeen>& Passed() {
  static std::vector<TXErrorSeen> passed;
  return passed;
}

// Xlib ignores the handler's return value, so the program goes on after each error.
int RecordXError(Display*, XErrorEvent* error) {
  Passed().push_back({error->error_code, error->request_code, error->resourceid});
  return 0;
}

}  // namespace

// The previous handler returned by XSetErrorHandler is dropped. The backend installed after this
// call then finds RecordXError as the handler it passes errors to.
void RecordPassedXErrors() { XSetErrorHandler(RecordXError); }

// Returns a copy, which later errors do not change.
std::vector<TXErrorSeen> PassedXErrors() { return Passed(); }

unsigned long FailOnOwnWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  // The error comes back asynchronously; XSync waits for it, so the handler has run before this
  // returns.
  XFreePixmap(info.info.x11.display, info.info.x11.window);
  XSync(info.info.x11.display, False);
  return info.info.x11.window;
}

}  // namespace plat::testing
