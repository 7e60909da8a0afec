// Shared by the desktop tests: another client of the desktop's X server,
// on a connection of its own in the test's process, asking for the
// clipboard as other programs do, or framing a window as a window manager
// does; and the handler of X errors that was in
// place before the desktop backend started, watched. Implemented in
// x11_client.cpp, apart from the rest since the X11 headers define names
// the window system uses.
#pragma once

#include <SDL_video.h>

#include <memory>
#include <string>
#include <vector>

namespace plat::testing {

class TX11Client {
 public:
  // Nil where no X server can be reached.
  static std::unique_ptr<TX11Client> Open();
  ~TX11Client();
  TX11Client(const TX11Client&) = delete;
  TX11Client& operator=(const TX11Client&) = delete;

  // Asks the owner of the clipboard for target ("UTF8_STRING", "TARGETS",
  // ...) to be put on a new window of the client's; without a property,
  // as obsolete clients ask.
  void Ask(const char* target, bool property);
  // Drags over the X window target from a new window of the client's: the
  // drag enters (offering more types than its message holds, so the
  // target reads their list from the source) and moves over it.
  void DragOver(unsigned long target);
  // Destroys the window last asked or dragged from, at once: the server has the
  // request, the owner has not answered yet (a program that pasted and
  // quit).
  void Vanish();
  // Whether the answer to the last request came; text is what it gave,
  // empty when the owner refused.
  bool Answered(std::string& text);
  // Unmaps the X window target, as a window manager may (one taking it in
  // anew, or one that withdrew it).
  void Unmap(unsigned long target);
  // Takes the X window target into a frame of the client's that is not
  // shown yet and maps it there, as a window manager taking in a window
  // does before it shows the frame: target is mapped but not viewable. The
  // frame keeps it until the client's connection closes (a window manager
  // killed), which gives it back to the root window, still mapped.
  void TakeIntoFrame(unsigned long target);

 private:
  struct TLink;
  explicit TX11Client(std::unique_ptr<TLink> link);
  std::unique_ptr<TLink> FLink;
};

// An X error as a handler took it.
struct TXErrorSeen {
  int Code = 0;
  int Request = 0;
  unsigned long Resource = 0;
};

// Puts a handler of X errors in place that records every error reaching
// it, before the desktop backend starts: the errors the backend's watch
// passes on to the handler it found arrive there.
void RecordPassedXErrors();
std::vector<TXErrorSeen> PassedXErrors();

// Makes a request of the program's own connection fail on a resource of
// its own: frees the X window of window as if it were a pixmap. Returns
// the X window's id.
unsigned long FailOnOwnWindow(SDL_Window* window);

}  // namespace plat::testing
