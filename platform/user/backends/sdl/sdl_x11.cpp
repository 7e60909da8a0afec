// What the desktop backend asks of X11 itself, where SDL does not say it:
// where an event saw the pointer, windows shown, hidden, minimised and
// restored without waiting on the window manager, whether it holds a
// window minimised, a window shown without taking the keyboard or the
// pointer, the functions a framed window offers, pixels put on a window
// without a window surface (through memory shared with the server where it
// can), the wait on the desktop's connection, the watch on its errors and
// the checks of what other clients' messages name.
#include "platform/user/backends/sdl/sdl_x11.h"
#include "platform/rtl/never_destroyed.h"
// Before the X11 headers, whose names the window system's headers must not see.
#include "platform/rtl/clock.h"
#include "platform/user/backends/sdl/sdl_library.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlibint.h>  // the connection's own range of ids, its events' conversion
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
// Xlib's internal header defines these as macros.
#undef min
#undef max
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <mutex>
#include <type_traits>
#include <vector>

#include "platform/rtl/debug_output.h"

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
  decltype(&::XWithdrawWindow) WithdrawWindow = nullptr;
  decltype(&::XIconifyWindow) IconifyWindow = nullptr;
  decltype(&::XScreenNumberOfScreen) ScreenNumberOfScreen = nullptr;
  decltype(&::XSendEvent) SendEvent = nullptr;
  decltype(&::XGetWindowProperty) GetWindowProperty = nullptr;
  decltype(&::XFree) Free = nullptr;
  decltype(&::XFlush) Flush = nullptr;
  decltype(&::XSync) Sync = nullptr;
  decltype(&::XGetWindowAttributes) GetWindowAttributes = nullptr;
  decltype(&::XCreateGC) CreateGC = nullptr;
  decltype(&::XFreeGC) FreeGC = nullptr;
  decltype(&::XInitImage) InitImage = nullptr;
  decltype(&::XPutImage) PutImage = nullptr;
  decltype(&::XGetImage) GetImage = nullptr;
  decltype(&::XSetErrorHandler) SetErrorHandler = nullptr;
  decltype(&::XGetErrorText) GetErrorText = nullptr;
  decltype(&::XPending) Pending = nullptr;
  decltype(&::XConnectionNumber) SocketOf = nullptr;
  decltype(&::XNextRequest) NextSerial = nullptr;
  decltype(&::XListPixmapFormats) ListPixmapFormats = nullptr;
  decltype(&::XMaxRequestSize) MaxRequestSize = nullptr;
  decltype(&::XExtendedMaxRequestSize) ExtendedMaxRequestSize = nullptr;
  decltype(&::XInternAtoms) InternAtoms = nullptr;
  decltype(&::XGetAtomName) GetAtomName = nullptr;
  decltype(&::XOpenDisplay) OpenDisplay = nullptr;
  decltype(&::XESetWireToEvent) SetWireToEvent = nullptr;
  decltype(&::XESetWireToError) SetWireToError = nullptr;
  decltype(&::XPutBackEvent) PutBackEvent = nullptr;
  decltype(&::XTranslateCoordinates) TranslateCoordinates = nullptr;
};

const TXlib* Xlib() {
  static TXlib found;
  static bool complete = false;
  if (complete) return &found;
  auto get = [](auto& field, const char* name) {
    field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(LoadedSymbol("libX11.so.6", name));
    return field != nullptr;
  };
  complete =
      get(found.InternAtom, "XInternAtom") && get(found.ChangeProperty, "XChangeProperty") &&
      get(found.MapRaised, "XMapRaised") && get(found.WithdrawWindow, "XWithdrawWindow") &&
      get(found.IconifyWindow, "XIconifyWindow") &&
      get(found.ScreenNumberOfScreen, "XScreenNumberOfScreen") &&
      get(found.SendEvent, "XSendEvent") && get(found.GetWindowProperty, "XGetWindowProperty") &&
      get(found.Free, "XFree") && get(found.Flush, "XFlush") && get(found.Sync, "XSync") &&
      get(found.GetWindowAttributes, "XGetWindowAttributes") && get(found.CreateGC, "XCreateGC") &&
      get(found.FreeGC, "XFreeGC") && get(found.InitImage, "XInitImage") &&
      get(found.PutImage, "XPutImage") && get(found.GetImage, "XGetImage") &&
      get(found.SetErrorHandler, "XSetErrorHandler") && get(found.GetErrorText, "XGetErrorText") &&
      get(found.Pending, "XPending") &&
      get(found.SocketOf, "XConnectionNumber") && get(found.NextSerial, "XNextRequest") &&
      get(found.ListPixmapFormats, "XListPixmapFormats") &&
      get(found.MaxRequestSize, "XMaxRequestSize") &&
      get(found.ExtendedMaxRequestSize, "XExtendedMaxRequestSize") &&
      get(found.InternAtoms, "XInternAtoms") && get(found.GetAtomName, "XGetAtomName") &&
      get(found.OpenDisplay, "XOpenDisplay") && get(found.SetWireToEvent, "XESetWireToEvent") &&
      get(found.SetWireToError, "XESetWireToError") && get(found.PutBackEvent, "XPutBackEvent") &&
      get(found.TranslateCoordinates, "XTranslateCoordinates");
  return complete ? &found : nullptr;
}

// The shared-memory calls of the X extension library SDL loaded; nil
// where it has not.
struct TXShm {
  decltype(&::XShmQueryExtension) QueryExtension = nullptr;
  decltype(&::XShmAttach) Attach = nullptr;
  decltype(&::XShmDetach) Detach = nullptr;
  decltype(&::XShmPutImage) PutImage = nullptr;
};

const TXShm* XShm() {
  static TXShm found;
  static bool complete = false;
  if (complete) return &found;
  auto get = [](auto& field, const char* name) {
    field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(
        LoadedSymbol("libXext.so.6", name));
    return field != nullptr;
  };
  complete = get(found.QueryExtension, "XShmQueryExtension") && get(found.Attach, "XShmAttach") &&
             get(found.Detach, "XShmDetach") && get(found.PutImage, "XShmPutImage");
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

// Set for a moment around a request that may fail (attaching shared
// memory): what failed is noted, and the program goes on.
bool gXErrorCaught = false;
int CatchXError(Display*, XErrorEvent*) {
  gXErrorCaught = true;
  return 0;
}

// The atoms the checks of other clients' messages compare with: the drag
// messages SDL answers, the text types it takes from a drag (most wanted
// first; the rest are those it serves from its cut buffer when it owns a
// selection), the root window's properties that cut buffer lies in, and
// the formats a requestor may ask for first.
constexpr const char* kCheckedAtomNames[] = {
    "XdndEnter",     "XdndPosition", "XdndDrop",      "XdndTypeList",
    "text/uri-list", "text/plain;charset=utf-8",      "UTF8_STRING",
    "text/plain",    "TEXT",         "SDL_CUTBUFFER", "SDL_CUTBUFFER_PRIMARY_SELECTION",
    "TARGETS"};
enum : size_t {
  kXdndEnter,
  kXdndPosition,
  kXdndDrop,
  kXdndTypeList,
  kUriList,  // the first text type; the others are served from the cut buffer
  kTextTypesEnd = kUriList + 5,
  kCutBuffer = kTextTypesEnd,
  kCutBufferPrimary,
  kTargets,
  kCheckedAtoms
};
static_assert(std::size(kCheckedAtomNames) == kCheckedAtoms);

// A drag source's list of types is read this far; sources offer a few.
constexpr long kMostDragTypes = 1024;

// The checks' own connection, refused, is asked for again no sooner than
// this after the refusal, twice as late after each refusal in a row, up
// to the most (runtime clock, milliseconds).
constexpr uint64_t kFirstConnectionRetry = 1000, kMostConnectionRetry = 64000;

using TWireToEvent = Bool (*)(Display*, XEvent*, xEvent*);

// What the checks of other clients' messages keep. Used on the thread that
// runs SDL's video, as the events are read.
struct TMessageChecks {
  const TXlib* X = nullptr;
  Display* Own = nullptr;  // SDL's connection, whose events are checked
  // A connection of the checks' own, opened when needed (AskingDisplay):
  // while SDL's connection reads its events, no request can be made on it.
  Display* Asking = nullptr;
  // After a refusal of it: when it may be asked for again, and the wait
  // that was (0: it was not refused).
  uint64_t RetryAt = 0, RetryWait = 0;
  TWireToEvent Before[128] = {};  // the conversions the checks follow, by event type
  Atom Atoms[kCheckedAtoms] = {};
  Atom Existing[64] = {};  // atoms found to exist since (atoms are never freed)
  size_t NextExisting = 0;
  size_t LargestProperty = 0;  // bytes SDL's connection sends in one property
};

// The watch on X errors: every error is recorded, and none ends the
// program. Three kinds are expected. Requests on the windows destroyed
// last, by the backend or by another client: one may reach the server
// after its window is gone (one sent through another connection, or one
// the server had not taken yet, or one sent before the program heard that
// another client destroyed the window); errors come a moment after their
// request, long before this many more windows are destroyed. Requests
// naming another client's window
// (NamesOtherClients): a clipboard requestor's window, gone before its
// answer, a drag source's, or a window manager's frame. And the keyboard
// given to a window a window manager has just taken out of view
// (RacesWindowManager). Any other is the program's own, and is said at
// once.
struct TXErrorWatch {
  std::mutex Lock;
  ::Window Ids[1024] = {};
  size_t Next = 0;
  // The resource ids of the program's own connection: id & ~Mask == Base.
  XID OwnBase = 0, OwnMask = 0;
  TIgnoredXErrors OnDestroyedWindows, OfOtherClients, OfWindowManagerRaces, OfOwnRequests;
  uint64_t OwnRequestsSaid = 0;  // the count the last one said had (SayAgain)
  // The program's windows another client destroyed, not taken yet
  // (TakeWindowsDestroyedByOthers).
  std::vector<::Window> DestroyedByOthers;
  TOtherClientMessages Messages;
  TMessageChecks Checks;
};
TXErrorWatch& Watch() {
  static TNeverDestroyed<TXErrorWatch> watch;  // errors may come at exit
  return *watch;
}

void RememberDestroyed(TXErrorWatch& w, ::Window window) {
  w.Ids[w.Next] = window;
  w.Next = (w.Next + 1) % std::size(w.Ids);
}

bool OnDestroyedWindow(const TXErrorWatch& w, const XErrorEvent& error) {
  if (error.error_code != BadWindow && error.error_code != BadDrawable) return false;
  for (::Window id : w.Ids)
    if (id != 0 && id == error.resourceid) return true;
  return false;
}

// Whether a resource id is another client's: made by a connection other
// than the program's, and not the server's own (the root window, the
// default colour map: ids of no connection), nor None.
bool OfAnotherClient(const TXErrorWatch& w, XID id) {
  const XID client = id & ~w.OwnMask;
  return w.OwnMask != 0 && client != 0 && client != w.OwnBase;
}

// Whether an error names another client's window or other resource (the
// window of a requestor that pasted and quit, of a drag source gone, a
// window manager's frame) rather than anything of the program's own. What
// goes wrong with the program's own resources, the server's or None is not
// such an error; nor is an atom that does not exist, which no message of
// another client reaches a request with (CheckOtherClientsMessage).
bool NamesOtherClients(const TXErrorWatch& w, const XErrorEvent& error) {
  switch (error.error_code) {
    case BadWindow:
    case BadPixmap:
    case BadCursor:
    case BadFont:
    case BadDrawable:
    case BadColor:
    case BadGC:
      return OfAnotherClient(w, error.resourceid);
    default:
      return false;
  }
}

// Whether an error is the program's request losing a race with a window
// manager: the keyboard given to a window of its own that is mapped but not
// viewable, because a window manager (one starting, or one taking the
// window in anew) has put it into a frame it has not shown yet, or unmapped
// it after the program last heard of it. The server refuses that focus
// with BadMatch and changes nothing; the window manager gives the keyboard
// once it shows the window.
bool RacesWindowManager(const XErrorEvent& error) {
  return error.error_code == BadMatch && error.request_code == X_SetInputFocus;
}

// Records the error under its kind; the program goes on, whatever failed.
// One of the program's own is said on the debug output as it comes, as the
// backend's rule for repeated messages lets it (SayAgain: the first, then
// once per doubling of their count); the error's text, as the X library
// words it, is looked up without a request.
int OnXError(Display* display, XErrorEvent* error) {
  TXErrorWatch& w = Watch();
  uint64_t own;
  {
    std::lock_guard lock(w.Lock);
    TIgnoredXErrors& kind = OnDestroyedWindow(w, *error)   ? w.OnDestroyedWindows
                            : NamesOtherClients(w, *error) ? w.OfOtherClients
                            : RacesWindowManager(*error)   ? w.OfWindowManagerRaces
                                                           : w.OfOwnRequests;
    ++kind.Count;
    kind.Code = error->error_code;
    kind.Request = error->request_code;
    kind.Resource = error->resourceid;
    if (&kind != &w.OfOwnRequests || !SayAgain(kind.Count, w.OwnRequestsSaid)) return 0;
    own = kind.Count;
  }
  char name[80] = "";
  w.Checks.X->GetErrorText(display, error->error_code, name, int(sizeof name));
  char text[300];
  std::snprintf(text, sizeof text,
                "X error of the program's own request: %s (error %d) of request %d (minor %d) named "
                "0x%lx, serial %lu; the program goes on (%llu so far)",
                name, error->error_code, error->request_code, error->minor_code, error->resourceid,
                error->serial, static_cast<unsigned long long>(own));
  OutputDebugString(text);
  return 0;
}

// The values of a window's property of 32-bit items, at most max of them.
std::vector<long> LongsOf(const TXlib& x, Display* display, ::Window window, Atom property, Atom type,
                          long max) {
  std::vector<long> values;
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (x.GetWindowProperty(display, window, property, 0, max, False, type, &actualType, &format, &count,
                          &after, &data) != Success)
    return values;
  if (data && actualType == type && format == 32) {
    const auto* items = reinterpret_cast<const long*>(data);
    values.assign(items, items + count);
  }
  if (data) x.Free(data);
  return values;
}

// Checks of other clients' messages -------------------------------------------------
//
// SDL answers some messages of other clients with requests that name what
// the message named: a drag's types (whose names it asks for, and reads
// without looking whether it got any), the window of a drag source or a
// selection requestor, the property a requestor wants the answer in. A
// window or an atom that does not exist makes those requests fail, and
// the failure of a request about an atom, a window of the program's own
// range, or the server's, is the program's to the watch. So what a message
// names is checked as SDL's connection reads it, before SDL acts on it:
// one that cannot be answered is dropped, a selection request that cannot
// be served is refused, a drag names only the text types SDL takes.

// Errors of the checks' own connection are the answers looked for (a
// window or an atom asked about that does not exist): they stop there, and
// reach no handler of X errors.
Bool DropAnsweringError(Display*, XErrorEvent*, xError*) { return False; }

// The checks' own connection, nil where the server cannot be reached now
// (one at its limit of clients): asked for again when next needed, paced
// (kFirstConnectionRetry). Its errors are dropped by the connection
// itself: the process's handler, which other connections' errors may reach
// on other threads meanwhile, is left as it is.
Display* AskingDisplay(TMessageChecks& c) {
  if (c.Asking) return c.Asking;
  const uint64_t now = GetTickCount64();
  if (c.RetryWait != 0 && now < c.RetryAt) return nullptr;
  c.Asking = c.X->OpenDisplay(DisplayString(c.Own));
  if (!c.Asking) {
    c.RetryWait = c.RetryWait == 0 ? kFirstConnectionRetry : std::min(2 * c.RetryWait, kMostConnectionRetry);
    c.RetryAt = now + c.RetryWait;
    return nullptr;
  }
  c.RetryWait = 0;
  for (int code = 1; code < FirstExtensionError; ++code)
    c.X->SetWireToError(c.Asking, code, DropAnsweringError);
  return c.Asking;
}

// Whether a window a message names can be answered: another client's (if
// it is gone before the answer, the error is that client's), or one that
// exists now. None cannot be.
bool NamesAWindow(TXErrorWatch& w, XID id) {
  if (id == None) return false;
  if (OfAnotherClient(w, id)) return true;
  Display* asking = AskingDisplay(w.Checks);
  XWindowAttributes a;
  return asking && w.Checks.X->GetWindowAttributes(asking, id, &a) != 0;
}

bool AtomExists(TMessageChecks& c, Atom atom) {
  if (atom == None) return false;
  for (Atom known : c.Atoms)
    if (known == atom) return true;
  for (Atom known : c.Existing)
    if (known == atom) return true;
  Display* asking = AskingDisplay(c);
  char* name = asking ? c.X->GetAtomName(asking, atom) : nullptr;
  if (!name) return false;
  c.X->Free(name);
  c.Existing[c.NextExisting] = atom;
  c.NextExisting = (c.NextExisting + 1) % std::size(c.Existing);
  return true;
}

// The bytes of the property on the root window SDL serves a selection's
// text from; the most there are when the server cannot be asked.
size_t CutBufferBytes(TMessageChecks& c, Atom selection) {
  Display* asking = AskingDisplay(c);
  if (!asking) return SIZE_MAX;
  const Atom property = c.Atoms[selection == XA_PRIMARY ? kCutBufferPrimary : kCutBuffer];
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int got = c.X->GetWindowProperty(asking, DefaultRootWindow(asking), property, 0, 0, False,
                                         AnyPropertyType, &type, &format, &count, &after, &data);
  if (data) c.X->Free(data);
  return got == Success ? size_t(after) : SIZE_MAX;
}

// A drag that enters names, of the types it offers, only the text types
// SDL takes (most wanted first, three at most, in the message itself): SDL
// asks for the name of each type named, and goes on with none where a type
// does not exist. Those of a longer list are read from the source here.
void OfferTextTypesOnly(TMessageChecks& c, XClientMessageEvent& enter) {
  std::vector<long> offered;
  if (enter.data.l[1] & 1) {
    if (Display* asking = AskingDisplay(c))
      offered = LongsOf(*c.X, asking, ::Window(enter.data.l[0]), c.Atoms[kXdndTypeList], XA_ATOM,
                        kMostDragTypes);
  } else {
    offered.assign(std::begin(enter.data.l) + 2, std::end(enter.data.l));
  }
  long named[3] = {};
  size_t count = 0;
  for (size_t t = kUriList; t < kTextTypesEnd && count < std::size(named); ++t)
    if (std::find(offered.begin(), offered.end(), long(c.Atoms[t])) != offered.end())
      named[count++] = long(c.Atoms[t]);
  enter.data.l[1] &= ~1L;
  std::copy(std::begin(named), std::end(named), &enter.data.l[2]);
}

void Note(TXErrorWatch& w, uint64_t TOtherClientMessages::*kind, int type, unsigned long named) {
  std::lock_guard lock(w.Lock);
  ++(w.Messages.*kind);
  w.Messages.Type = type;
  w.Messages.Named = named;
}

// Drops a message: SDL takes it for a client message of no type, which it
// passes over.
void Drop(TXErrorWatch& w, XEvent& event, unsigned long named) {
  Note(w, &TOtherClientMessages::Dropped, event.type, named);
  XEvent dropped{};
  dropped.xclient.type = ClientMessage;
  dropped.xclient.serial = event.xany.serial;
  dropped.xclient.send_event = event.xany.send_event;
  dropped.xclient.display = event.xany.display;
  dropped.xclient.window = event.xany.window;
  dropped.xclient.message_type = None;
  dropped.xclient.format = 32;
  event = dropped;
}

void CheckOtherClientsMessage(TXErrorWatch& w, XEvent& event) {
  TMessageChecks& c = w.Checks;
  switch (event.type) {
    case ClientMessage: {
      XClientMessageEvent& m = event.xclient;
      if (m.message_type != c.Atoms[kXdndEnter] && m.message_type != c.Atoms[kXdndPosition] &&
          m.message_type != c.Atoms[kXdndDrop])
        return;
      // Each names its source, which SDL answers (whatever the message's
      // format says).
      const XID source = XID(m.data.l[0]);
      if (!NamesAWindow(w, source)) return Drop(w, event, source);
      if (m.message_type == c.Atoms[kXdndEnter]) OfferTextTypesOnly(c, m);
      return;
    }
    case SelectionRequest: {
      XSelectionRequestEvent& r = event.xselectionrequest;
      if (!NamesAWindow(w, r.requestor)) return Drop(w, event, r.requestor);
      // A requestor naming no property is an obsolete client: the target
      // names the property for the answer.
      if (r.property == None) r.property = r.target;
      // The text SDL serves goes in one request, which the server refuses
      // past its largest; refused, the request is answered "no".
      const bool served =
          std::find(&c.Atoms[kUriList + 1], &c.Atoms[kTextTypesEnd], r.target) != &c.Atoms[kTextTypesEnd];
      // The server looked at the property a requestor asked with; one sent
      // as another client's may name any atom.
      if ((r.send_event && !AtomExists(c, r.property)) ||
          (served && CutBufferBytes(c, r.selection) > c.LargestProperty)) {
        Note(w, &TOtherClientMessages::Refused, event.type, r.property);
        r.target = None;
      }
      return;
    }
    case PropertyNotify:
      // One the server made names a property that exists; one another
      // client sent may name any atom, whose name SDL asks for.
      if (event.xproperty.send_event && !AtomExists(c, event.xproperty.atom))
        Drop(w, event, event.xproperty.atom);
      return;
    default:
      return;
  }
}

// A window of the program's range destroyed: one the program did not
// destroy itself (Destroying) was destroyed by another client, which SDL
// passes over. Errors naming it from now on are the watch's: requests the
// program sent before it heard of it reach the server after the window.
void NoteDestroyed(TXErrorWatch& w, ::Window window) {
  std::lock_guard lock(w.Lock);
  if (w.OwnMask == 0 || (window & ~w.OwnMask) != w.OwnBase) return;
  if (std::find(std::begin(w.Ids), std::end(w.Ids), window) != std::end(w.Ids)) return;
  RememberDestroyed(w, window);
  if (w.DestroyedByOthers.size() < std::size(w.Ids)) w.DestroyedByOthers.push_back(window);
}

// Converts an event of SDL's connection as it is read, then checks it, or
// notes the window it says was destroyed: at once, since errors that
// follow it on the connection name that window.
Bool OnWireEvent(Display* display, XEvent* event, xEvent* wire) {
  TXErrorWatch& w = Watch();
  const TWireToEvent before = w.Checks.Before[wire->u.u.type & 0x7F];
  if (!before || !before(display, event, wire)) return False;
  if (display != w.Checks.Own) return True;
  if (event->type == DestroyNotify)
    NoteDestroyed(w, event->xdestroywindow.window);
  else
    CheckOtherClientsMessage(w, *event);
  return True;
}

// The most bytes a property gets in one request: in units of 4 bytes, of
// which a property's request takes 6 itself, 7 as a big request.
size_t LargestPropertyOf(const TXlib& x, Display* display) {
  long units = x.ExtendedMaxRequestSize(display);
  if (units <= 0) units = x.MaxRequestSize(display);
  return units > 7 ? size_t(units - 7) * 4 : 0;
}

// The window manager holds the window minimised: ICCCM's state says
// iconic, or the desktop's state says hidden. A window manager may set
// either first as it minimises a window (and unmap it before the other),
// so each one counts.
bool HeldMinimized(const TXlib& x, Display* display, ::Window window) {
  const Atom wmState = x.InternAtom(display, "WM_STATE", False);
  const std::vector<long> state = LongsOf(x, display, window, wmState, wmState, 1);
  if (!state.empty() && state[0] == IconicState) return true;
  const Atom hidden = x.InternAtom(display, "_NET_WM_STATE_HIDDEN", False);
  for (long atom : LongsOf(x, display, window, x.InternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 64))
    if (Atom(atom) == hidden) return true;
  return false;
}

// The window manager holds the window, or the one it stays with, minimised:
// minimising a window takes the windows that stay with it along, but the
// program may hear of the one before the desktop has taken the others. The
// owner's minimising is told by what told the backend of it
// (DesktopHoldsMinimized), so a window hidden because its owner was
// minimised is never withdrawn from the window manager taking it along.
bool HeldMinimizedWithOwner(const TXlib& x, Display* display, ::Window window) {
  if (HeldMinimized(x, display, window)) return true;
  // The owner may be gone already, which must not end the program.
  x.Sync(display, False);
  auto old = x.SetErrorHandler(IgnoreXError);
  bool held = false;
  for (long owner : LongsOf(x, display, window, XA_WM_TRANSIENT_FOR, XA_WINDOW, 1))
    held = held || HeldMinimized(x, display, ::Window(owner));
  x.Sync(display, False);
  x.SetErrorHandler(old);
  return held;
}

// Sent, not waited for: see RequestOfDesktop.
bool RequestOfX11(SDL_Window* window, TDesktopRequest request) {
  Display* display;
  ::Window xWindow;
  const TXlib* x = Xlib();
  if (!x || !X11Of(window, display, xWindow)) return false;
  if (request == TDesktopRequest::Show || request == TDesktopRequest::Restore)
    x->MapRaised(display, xWindow);  // a minimised window is restored by mapping it
  if (request != TDesktopRequest::Show) {
    XWindowAttributes a;
    if (x->GetWindowAttributes(display, xWindow, &a)) {
      const int screen = x->ScreenNumberOfScreen(a.screen);
      if (request == TDesktopRequest::Hide) {
        // A window the window manager holds minimised, or is taking along
        // with its owner (a dialog), is left to it: withdrawn, it would be
        // forgotten, and mapped again it would be placed anew. If the
        // desktop shows it again while the program still hides it, the
        // backend hides it then.
        if (!HeldMinimizedWithOwner(*x, display, xWindow)) x->WithdrawWindow(display, xWindow, screen);
      } else if (request == TDesktopRequest::Minimize) {
        x->IconifyWindow(display, xWindow, screen);
      } else {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = xWindow;
        e.xclient.message_type = x->InternAtom(display, "_NET_ACTIVE_WINDOW", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1;  // asked by the program itself
        x->SendEvent(display, a.root, False, SubstructureNotifyMask | SubstructureRedirectMask, &e);
      }
    }
  }
  x->Flush(display);
  return true;
}

}  // namespace

bool DesktopHoldsMinimized(SDL_Window* window, bool& minimized) {
  Display* display;
  ::Window xWindow;
  const TXlib* x = Xlib();
  if (!x || !X11Of(window, display, xWindow)) return false;
  minimized = HeldMinimized(*x, display, xWindow);
  return true;
}

bool DesktopPlace(SDL_Window* window, int& x, int& y) {
  Display* display;
  ::Window xWindow, child;
  const TXlib* xlib = Xlib();
  int rootX = 0, rootY = 0;
  if (!xlib || !X11Of(window, display, xWindow) ||
      !xlib->TranslateCoordinates(display, xWindow, DefaultRootWindow(display), 0, 0, &rootX, &rootY, &child))
    return false;
  x = rootX;
  y = rootY;
  return true;
}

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

struct TX11Connection::TLink {
  const TXlib* X = nullptr;
  Display* Dpy = nullptr;
};

std::unique_ptr<TX11Connection> TX11Connection::For(SDL_Window* window) {
  auto link = std::make_unique<TLink>();
  link->X = Xlib();
  ::Window xWindow;
  if (!link->X || !X11Of(window, link->Dpy, xWindow)) return nullptr;
  // Once, and never taken back: errors may come as long as the program
  // talks to the server. Handlers set for a moment later on put it back.
  static std::once_flag watching;
  std::call_once(watching, [&link] {
    TXErrorWatch& w = Watch();
    const TXlib& x = *link->X;
    Display* display = link->Dpy;
    // What other clients' messages name is checked from now on, before SDL
    // acts on them (CheckOtherClientsMessage).
    TMessageChecks& c = w.Checks;
    c.X = &x;
    c.Own = display;
    c.LargestProperty = LargestPropertyOf(x, display);
    x.InternAtoms(display, const_cast<char**>(kCheckedAtomNames), int(kCheckedAtoms), False, c.Atoms);
    for (int type : {ClientMessage, SelectionRequest, PropertyNotify, DestroyNotify})
      c.Before[type] = x.SetWireToEvent(display, type, OnWireEvent);
    std::lock_guard lock(w.Lock);
    w.OwnBase = display->resource_base;
    w.OwnMask = display->resource_mask;
    x.SetErrorHandler(OnXError);
  });
  return std::unique_ptr<TX11Connection>(new TX11Connection(std::move(link)));
}

TX11Connection::TX11Connection(std::unique_ptr<TLink> link) : FLink(std::move(link)) {}

TX11Connection::~TX11Connection() = default;

bool TX11Connection::Wait(int wakeFd, int timeout) {
  // What was sent goes first; events Xlib already read (with the reply to
  // a request) wait in its queue, not on the connection.
  if (FLink->X->Pending(FLink->Dpy) > 0) return false;
  pollfd ready[2] = {{FLink->X->SocketOf(FLink->Dpy), POLLIN, 0}, {wakeFd, POLLIN, 0}};
  if (poll(ready, wakeFd >= 0 ? 2 : 1, timeout) < 0) return true;
  return wakeFd >= 0 && ready[1].revents != 0;
}

size_t TX11Connection::LargestProperty() const { return LargestPropertyOf(*FLink->X, FLink->Dpy); }

void TX11Connection::Destroying(SDL_Window* window) {
  Display* display;
  ::Window xWindow;
  if (!X11Of(window, display, xWindow) || display != FLink->Dpy) return;
  TXErrorWatch& w = Watch();
  std::lock_guard lock(w.Lock);
  RememberDestroyed(w, xWindow);
}

void TX11Connection::Lost(SDL_Window* window) {
  Display* display;
  ::Window xWindow;
  if (!X11Of(window, display, xWindow) || display != FLink->Dpy ||
      !(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN))
    return;
  XEvent unmapped{};
  unmapped.xunmap.type = UnmapNotify;
  unmapped.xunmap.send_event = True;
  unmapped.xunmap.display = display;
  unmapped.xunmap.event = xWindow;
  unmapped.xunmap.window = xWindow;
  FLink->X->PutBackEvent(display, &unmapped);
}

std::vector<unsigned long> TX11Connection::TakeWindowsDestroyedByOthers() {
  TXErrorWatch& w = Watch();
  std::lock_guard lock(w.Lock);
  std::vector<unsigned long> taken(w.DestroyedByOthers.begin(), w.DestroyedByOthers.end());
  w.DestroyedByOthers.clear();
  return taken;
}

unsigned long TX11Connection::WindowOf(SDL_Window* window) {
  Display* display;
  ::Window xWindow;
  return X11Of(window, display, xWindow) ? xWindow : 0;
}

TIgnoredXErrors ErrorsOnDestroyedWindows() {
  TXErrorWatch& w = Watch();
  std::lock_guard lock(w.Lock);
  return w.OnDestroyedWindows;
}

TIgnoredXErrors ErrorsOfOtherClients() {
  TXErrorWatch& w = Watch();
  std::lock_guard lock(w.Lock);
  return w.OfOtherClients;
}

TIgnoredXErrors ErrorsOfWindowManagerRaces() {
  TXErrorWatch& w = Watch();
  std::lock_guard lock(w.Lock);
  return w.OfWindowManagerRaces;
}

TIgnoredXErrors ErrorsOfOwnRequests() {
  TXErrorWatch& w = Watch();
  std::lock_guard lock(w.Lock);
  return w.OfOwnRequests;
}

TOtherClientMessages MessagesOfOtherClients() {
  TXErrorWatch& w = Watch();
  std::lock_guard lock(w.Lock);
  return w.Messages;
}

// A block of memory the X server reads pixels from (MIT-SHM), used as a
// ring: each rectangle's rows follow the last one's, going round to the
// start at the end. Rows are written over only once the server has taken
// the requests that read them, known from what it has answered since, or
// else asked.
struct TSharedPixels {
  XShmSegmentInfo Segment{};
  size_t Capacity = 0;  // pixels
  size_t Next = 0;      // where the next rectangle's rows go
  // The rows put that the server may not have read yet, oldest first:
  // where they lie and the request that reads them.
  struct TPut {
    size_t Begin = 0, End = 0;
    unsigned long Serial = 0;
  };
  std::deque<TPut> Unread;
};

struct TX11Pixels::TTarget {
  const TXlib* X = nullptr;
  const TXShm* Shm = nullptr;  // nil: the rows go through the connection
  Display* Dpy = nullptr;
  ::Window Win = 0;
  GC Gc = nullptr;
  int Depth = 0;
  size_t Area = 0;  // the window's pixels when it was first shown
  TSharedPixels Shared;
  uint32_t* Given = nullptr;   // the room given last
  size_t GivenAt = 0;          // where it lies in the shared block
  std::vector<uint32_t> Rows;  // the room where nothing is shared
};

namespace {

// Whether the X server runs on this machine (a local socket), where memory
// of the program's can be shared with it; a remote one would name another
// block by the same number, or none.
bool ServerOnThisMachine(Display* display) {
  const char* name = DisplayString(display);
  return name && (name[0] == ':' || name[0] == '/' || std::strncmp(name, "unix:", 5) == 0);
}

// Whether the server takes the rows as they lie in memory: depth 24 in 32
// bits a pixel, in this machine's byte order (Xlib turns rows round only
// when it sends them itself).
bool TakesRowsAsTheyAre(const TXlib& x, Display* display) {
  const int order = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
  if (ImageByteOrder(display) != order) return false;
  int count = 0;
  XPixmapFormatValues* formats = x.ListPixmapFormats(display, &count);
  if (!formats) return false;
  bool found = false;
  for (int i = 0; i < count; ++i)
    found = found || (formats[i].depth == 24 && formats[i].bits_per_pixel == 32 &&
                      formats[i].scanline_pad == 32);
  x.Free(formats);
  return found;
}

// Makes the shared block's pixels from begin to end free to write over:
// the server has taken the requests that read them, or is asked to take
// everything sent. So many puts unanswered are not tracked on.
constexpr size_t kMostUnreadPuts = 256;
void FreeShared(const TXlib& x, Display* display, TSharedPixels& shared, size_t begin, size_t end) {
  const unsigned long taken = LastKnownRequestProcessed(display);
  while (!shared.Unread.empty() && shared.Unread.front().Serial <= taken) shared.Unread.pop_front();
  bool overlaps = shared.Unread.size() >= kMostUnreadPuts;
  for (const TSharedPixels::TPut& put : shared.Unread)
    overlaps = overlaps || (put.Begin < end && begin < put.End);
  if (!overlaps) return;
  x.Sync(display, False);
  shared.Unread.clear();
}

// A shared block of at least count pixels, attached by the server; false
// (nothing shared) where the system or the server refuses.
bool AttachShared(const TXlib& x, const TXShm& shm, Display* display, size_t count,
                  TSharedPixels& shared) {
  const size_t bytes = count * sizeof(uint32_t);
  const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return false;
  void* address = shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return false;
  }
  shared = TSharedPixels{};
  shared.Segment.shmid = id;
  shared.Segment.shmaddr = static_cast<char*>(address);
  shared.Segment.readOnly = True;
  // The server may refuse (another user's, a sandbox): its error ends
  // nothing. Errors of requests sent before go to the watch first.
  x.Sync(display, False);
  auto old = x.SetErrorHandler(CatchXError);
  gXErrorCaught = false;
  const bool attached = shm.Attach(display, &shared.Segment) != 0;
  x.Sync(display, False);
  x.SetErrorHandler(old);
  // Gone with the last of the program and the server to let go of it, even
  // if the program ends without detaching.
  shmctl(id, IPC_RMID, nullptr);
  if (!attached || gXErrorCaught) {
    shmdt(address);
    shared = TSharedPixels{};
    return false;
  }
  shared.Capacity = count;
  return true;
}

void ReleaseShared(const TXShm& shm, Display* display, TSharedPixels& shared) {
  if (!shared.Segment.shmaddr) return;
  // The server keeps its own mapping until it has taken the detach, after
  // every put before it.
  shm.Detach(display, &shared.Segment);
  shmdt(shared.Segment.shmaddr);
  shared = TSharedPixels{};
}

XImage RgbImage(int width, int height, int depth, uint32_t* rows) {
  XImage image{};
  image.width = width;
  image.height = height;
  image.format = ZPixmap;
  image.data = reinterpret_cast<char*>(rows);
  // The rows as they lie in memory: Xlib turns them round where the server
  // wants another byte order.
  image.byte_order = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = image.byte_order;
  image.bitmap_pad = 32;
  image.depth = depth;
  image.bytes_per_line = width * 4;
  image.bits_per_pixel = 32;
  image.red_mask = 0xFF0000;
  image.green_mask = 0xFF00;
  image.blue_mask = 0xFF;
  return image;
}

}  // namespace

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
  target->Area = size_t(std::max(a.width, 1)) * size_t(std::max(a.height, 1));
  target->Gc = target->X->CreateGC(target->Dpy, target->Win, 0, nullptr);
  if (!target->Gc) return nullptr;
  // Memory is shared once there are rows to put.
  const TXShm* shm = XShm();
  if (shm && ServerOnThisMachine(target->Dpy) && shm->QueryExtension(target->Dpy) &&
      TakesRowsAsTheyAre(*target->X, target->Dpy))
    target->Shm = shm;
  return std::unique_ptr<TX11Pixels>(new TX11Pixels(std::move(target)));
}

TX11Pixels::TX11Pixels(std::unique_ptr<TTarget> target) : FTarget(std::move(target)) {}

TX11Pixels::~TX11Pixels() {
  if (FTarget->Shm) ReleaseShared(*FTarget->Shm, FTarget->Dpy, FTarget->Shared);
  FTarget->X->FreeGC(FTarget->Dpy, FTarget->Gc);
}

uint32_t* TX11Pixels::Room(int width, int height) {
  TTarget& t = *FTarget;
  const size_t count = size_t(std::max(width, 1)) * size_t(std::max(height, 1));
  t.Given = nullptr;
  if (t.Shm) {
    TSharedPixels& shared = t.Shared;
    if (count > shared.Capacity) {
      // The window's size at first, larger as needed, with room to spare
      // for a window growing step by step; the server lets go of the old
      // block after what reads it.
      const size_t capacity =
          std::max({count, t.Area, shared.Capacity + shared.Capacity / 2, size_t(1) << 16});
      ReleaseShared(*t.Shm, t.Dpy, shared);
      if (!AttachShared(*t.X, *t.Shm, t.Dpy, capacity, shared)) t.Shm = nullptr;
    }
    if (t.Shm) {
      if (shared.Next + count > shared.Capacity) shared.Next = 0;
      FreeShared(*t.X, t.Dpy, shared, shared.Next, shared.Next + count);
      t.GivenAt = shared.Next;
      t.Given = reinterpret_cast<uint32_t*>(shared.Segment.shmaddr) + shared.Next;
      shared.Next += count;
      return t.Given;
    }
  }
  if (t.Rows.size() < count) t.Rows.resize(count);
  t.Given = t.Rows.data();
  return t.Given;
}

void TX11Pixels::Put(int x, int y, int width, int height) {
  TTarget& t = *FTarget;
  if (width <= 0 || height <= 0 || !t.Given) return;
  XImage image = RgbImage(width, height, t.Depth, t.Given);
  if (t.Shm && t.Shared.Segment.shmaddr) {
    image.obdata = reinterpret_cast<char*>(&t.Shared.Segment);
    const unsigned long serial = t.X->NextSerial(t.Dpy);
    t.Shm->PutImage(t.Dpy, t.Win, t.Gc, &image, 0, 0, x, y, unsigned(width), unsigned(height),
                    False);
    t.Shared.Unread.push_back({t.GivenAt, t.GivenAt + size_t(width) * size_t(height), serial});
  } else {
    if (!t.X->InitImage(&image)) return;
    t.X->PutImage(t.Dpy, t.Win, t.Gc, &image, 0, 0, x, y, unsigned(width), unsigned(height));
  }
  t.Given = nullptr;
}

void TX11Pixels::Flush() { FTarget->X->Flush(FTarget->Dpy); }

bool TX11Pixels::SharesMemory() const { return FTarget->Shm != nullptr; }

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

namespace {
bool RequestOfX11(SDL_Window*, TDesktopRequest) { return false; }
}  // namespace

bool RootPointerFromSdl(const SDL_Event&, int&, int&) { return false; }
bool DesktopHoldsMinimized(SDL_Window*, bool&) { return false; }
bool DesktopPlace(SDL_Window*, int&, int&) { return false; }
bool ShowInputlessWindow(SDL_Window*) { return false; }
bool SetWindowFunctions(SDL_Window*, bool, bool, bool) { return false; }

struct TX11Connection::TLink {};
std::unique_ptr<TX11Connection> TX11Connection::For(SDL_Window*) { return nullptr; }
TX11Connection::TX11Connection(std::unique_ptr<TLink> link) : FLink(std::move(link)) {}
TX11Connection::~TX11Connection() = default;
bool TX11Connection::Wait(int, int) { return true; }
size_t TX11Connection::LargestProperty() const { return 0; }
void TX11Connection::Destroying(SDL_Window*) {}
void TX11Connection::Lost(SDL_Window*) {}
std::vector<unsigned long> TX11Connection::TakeWindowsDestroyedByOthers() { return {}; }
unsigned long TX11Connection::WindowOf(SDL_Window*) { return 0; }
TIgnoredXErrors ErrorsOnDestroyedWindows() { return {}; }
TIgnoredXErrors ErrorsOfOtherClients() { return {}; }
TIgnoredXErrors ErrorsOfWindowManagerRaces() { return {}; }
TIgnoredXErrors ErrorsOfOwnRequests() { return {}; }
TOtherClientMessages MessagesOfOtherClients() { return {}; }

struct TX11Pixels::TTarget {};
std::unique_ptr<TX11Pixels> TX11Pixels::For(SDL_Window*) { return nullptr; }
TX11Pixels::TX11Pixels(std::unique_ptr<TTarget> target) : FTarget(std::move(target)) {}
TX11Pixels::~TX11Pixels() = default;
uint32_t* TX11Pixels::Room(int, int) { return nullptr; }
void TX11Pixels::Put(int, int, int, int) {}
void TX11Pixels::Flush() {}
bool TX11Pixels::SharesMemory() const { return false; }
bool TX11Pixels::Read(int, int, std::vector<uint32_t>&) { return false; }

#endif

bool SayAgain(uint64_t count, uint64_t& said) {
  if (count == 0 || count / 2 < said) return false;
  said = count;
  return true;
}

bool RequestOfDesktop(SDL_Window* window, TDesktopRequest request) {
  if (RequestOfX11(window, request)) return true;
  switch (request) {
    case TDesktopRequest::Show:
      SDL_ShowWindow(window);
      break;
    case TDesktopRequest::Hide:
      SDL_HideWindow(window);
      break;
    case TDesktopRequest::Minimize:
      SDL_MinimizeWindow(window);
      break;
    case TDesktopRequest::Restore:
      SDL_RestoreWindow(window);
      break;
  }
  return false;
}

}  // namespace plat::sdl
