// Internal to the window system's desktop backend: what it asks of X11
// itself, where SDL does not say it, and its wait on X11's connection and
// watch on X errors. Implemented in sdl_x11.cpp, apart from the rest since
// the X11 headers define names (None, Status, Window, ...) the window
// system's code uses. The X11 libraries are SDL's: looked up
// among those it loaded, never loaded here; every call is made on the
// thread that runs SDL's video.
#pragma once

#include <SDL_events.h>
#include <SDL_video.h>

#include <cstddef>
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

// What the backend asks of the desktop for a window. On X11 it is sent and
// nothing waits for it: SDL's own calls wait until the window manager maps
// (or the server unmaps) the window, and a window manager may never map it
// (one starting up drops the request; one may hold a dialog minimised with
// its owner). What the desktop then does comes back as SDL's window events.
// Elsewhere SDL's calls serve. Showing never gives the window the keyboard,
// which SDL gives every window it shows where no window manager runs
// (taking it back from a menu makes SDL replay the modifier keys still
// held, and an Alt+letter that opened the menu closes it): the backend
// gives it to the window that is to have it. Restoring maps the window
// again and asks the desktop to activate it. Hiding leaves a window the
// window manager holds minimised, itself or with its owner, as it is
// (withdrawn, the desktop would forget it, and place it anew when it is
// shown again), so the desktop may show it again later. True where nothing
// waited (X11), false where SDL's call did.
enum class TDesktopRequest { Show, Hide, Minimize, Restore };
bool RequestOfDesktop(SDL_Window* window, TDesktopRequest request);

// Whether the window manager of an X11 desktop holds the window minimised
// (iconic, or hidden in its state): SDL reports every unmapping of a window
// as minimising, the program's own hiding included. False where the desktop
// cannot tell (not X11), leaving minimized as it was.
bool DesktopHoldsMinimized(SDL_Window* window, bool& minimized);

// Where an X11 desktop shows the window's corner now, in desktop
// coordinates; false, leaving x and y, where it cannot tell (not X11, the
// window gone).
bool DesktopPlace(SDL_Window* window, int& x, int& y);

// Tells an X11 desktop which functions a framed window offers (the Motif
// hints' functions field, beside its decorations): moving and closing
// always; minimising, maximising and resizing as given. Without it the
// desktop offers them all, whatever the window's frame. False elsewhere.
bool SetWindowFunctions(SDL_Window* window, bool minimize, bool maximize, bool resize);

// The X11 desktop's connection, as SDL opened it: the backend waits on it
// itself and watches its errors.
class TX11Connection {
 public:
  // Nil where the desktop is not X11. The first one made starts the watch
  // on X errors, which lasts for the rest of the program's life. No error
  // of any request ends the program: each is recorded by its kind, and the
  // program goes on. Three kinds are expected: errors on a window already
  // destroyed, by the program or by another client (a request that
  // reached the server after the window was gone); errors naming another
  // client's window (a requestor of the
  // clipboard or a drag source, gone before its answer, a window manager's
  // frame); and the keyboard given to a window of its own that is mapped
  // but not viewable, a race with a window manager taking the window into
  // a frame it has not shown yet (BadMatch of SetInputFocus). Any other
  // error, on what is the program's own, the server's or None, is the
  // program's own and is said on the debug output as it comes.
  // From then on too, what another client's message names is checked as
  // the connection reads it, before SDL answers it with requests naming the
  // same: a drag (its source, and of its types only the text types SDL
  // takes, named in the message itself), a selection request (its
  // requestor and property; the text SDL would serve, which must fit in one
  // request), a property change sent as another client's (its atom). A
  // message naming a window that does not exist (of the program's range,
  // the server's, or None), or an atom that does not exist, is dropped; a
  // selection request that cannot be served is refused (answered "no");
  // one naming no property, as obsolete clients ask, is answered in the
  // property named by its target. The server is asked through a
  // connection of the checks' own, opened when needed. Refused (a server at
  // its limit of clients, which the X library says on standard error each
  // time), it is asked for again when needed a second later on the
  // runtime clock, and after each refusal in a row twice as late as the
  // last time, up to a minute; meanwhile the checks cannot ask, and what
  // needed the answer is dropped or refused.
  static std::unique_ptr<TX11Connection> For(SDL_Window* window);
  // The X window of an SDL window of an X11 desktop; 0 for none.
  static unsigned long WindowOf(SDL_Window* window);
  ~TX11Connection();
  TX11Connection(const TX11Connection&) = delete;
  TX11Connection& operator=(const TX11Connection&) = delete;

  // Waits until the connection has an event to read, wakeFd can be read,
  // or timeout milliseconds (-1: no limit) have passed; true when wakeFd
  // may be read. Nothing is sent to any window meanwhile: SDL's own wait
  // sends itself a wake-up for each event it takes in, to its newest
  // window, through a second connection, so the server may take that
  // request only after the program has destroyed the window.
  bool Wait(int wakeFd, int timeout);
  // The most bytes a property gets in one request: the server refuses a
  // longer one with an error.
  size_t LargestProperty() const;
  // Called before an SDL window of this connection is destroyed: errors
  // naming it from then on are the watch's.
  void Destroying(SDL_Window* window);
  // The program's X windows destroyed by another client since last asked
  // (destroyed, that is, without Destroying first), heard as the
  // connection read it; errors naming them from then on are the watch's,
  // as for windows the program destroyed. SDL hears nothing of it.
  std::vector<unsigned long> TakeWindowsDestroyedByOthers();
  // Called before the SDL window of an X window another client destroyed
  // is destroyed. SDL, destroying a window it takes for shown, hides it
  // first and waits until the server says it was unmapped; the server
  // said so as the window went, but SDL may still take it for shown
  // (which would make it wait for good): it is said again, first in the
  // connection's queue, where SDL finds it.
  void Lost(SDL_Window* window);

 private:
  struct TLink;
  explicit TX11Connection(std::unique_ptr<TLink> link);
  std::unique_ptr<TLink> FLink;
};

// How many X errors of a kind the watch recorded, and the last one's error
// code, request and resource (or atom).
struct TIgnoredXErrors {
  uint64_t Count = 0;
  int Code = 0;
  int Request = 0;
  unsigned long Resource = 0;
};
// Errors on windows already destroyed, by the program or another client.
TIgnoredXErrors ErrorsOnDestroyedWindows();
// Errors naming another client's window.
TIgnoredXErrors ErrorsOfOtherClients();
// Errors of the program's requests that lost a race with a window manager:
// the keyboard given to a window of its own that a window manager has just
// taken into a frame it has not shown yet, or unmapped.
TIgnoredXErrors ErrorsOfWindowManagerRaces();
// Errors of the program's own requests on what is its own, the server's or
// None (every error of no kind above): found, though they end nothing.
TIgnoredXErrors ErrorsOfOwnRequests();

// The backend's one rule for what it says again and again on the debug
// output (X errors of each kind, other clients' messages left unanswered,
// texts the desktop's clipboard cannot take), which another client may
// make it say at will: a message counted `count` times so far, last said
// at the count `said`, is said the first time and again once its count has
// doubled since (said is then set to count). Ten million errors make some
// 25 lines, however they are spread over time.
bool SayAgain(uint64_t count, uint64_t& said);

// Messages of other clients the checks dropped (naming a window or an atom
// that does not exist) or refused (selection requests answered "no"), and
// the last one's X event type and the window or atom it named.
struct TOtherClientMessages {
  uint64_t Dropped = 0;
  uint64_t Refused = 0;
  int Type = 0;
  unsigned long Named = 0;
};
TOtherClientMessages MessagesOfOtherClients();

// Pixels put on an X11 window straight from the caller's rows, with no
// window surface: nothing of the window's size is allocated as it is
// resized step by step, so a step costs only the pixels sent. Where the X
// server runs on this machine and shares memory (MIT-SHM), the caller
// writes the rows into memory the server reads them from, and nothing of
// them goes through the connection; elsewhere (a remote display) they go
// through it as they are.
class TX11Pixels {
 public:
  // Nil where the desktop is not X11 or the window's visual does not take
  // rgb32 pixels as they are (then the caller goes through SDL's surface).
  static std::unique_ptr<TX11Pixels> For(SDL_Window* window);
  ~TX11Pixels();
  TX11Pixels(const TX11Pixels&) = delete;
  TX11Pixels& operator=(const TX11Pixels&) = delete;

  // Room for the rgb32 rows of a width x height rectangle (width pixels a
  // row), which the caller fills and puts with Put before asking again.
  uint32_t* Room(int width, int height);
  // Puts the rectangle last given room at x, y of the window; Flush sends
  // what was put.
  void Put(int x, int y, int width, int height);
  void Flush();
  // Whether the rows go through memory shared with the X server.
  bool SharesMemory() const;
  // What the X server holds of the window's corner, width x height, as
  // rgb32; false when it cannot be read.
  bool Read(int width, int height, std::vector<uint32_t>& rgb);

 private:
  struct TTarget;
  explicit TX11Pixels(std::unique_ptr<TTarget> target);
  std::unique_ptr<TTarget> FTarget;
};

}  // namespace plat::sdl
