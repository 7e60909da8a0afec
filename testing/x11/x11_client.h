// Another client of an X server, for the desktop tests: on a connection of
// its own, it asks for the clipboard as other programs do, drags over a
// window, frames a window and sets its state as a window manager does,
// says where the server shows a window, sends messages naming
// what does not exist or that nobody asked for, and lists the server's
// windows for a failure's report. Implemented in x11_client.cpp, apart from the rest since the X11
// headers define names (None, Status, Window, ...) the tree's code uses.
// Links libX11 (the test library testing_x11).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace ztest {

class TX11Client {
 public:
  // Nil where no X server can be reached (DISPLAY).
  static std::unique_ptr<TX11Client> Open();
  ~TX11Client();
  TX11Client(const TX11Client&) = delete;
  TX11Client& operator=(const TX11Client&) = delete;

  // An atom by its name, made if missing; and the index-th of atoms that
  // do not exist on the server.
  unsigned long AtomNamed(const char* Name);
  unsigned long AtomThatDoesNotExist(int Index);
  // An id of the range of the client that made Window (the same client's
  // next ids) that names no window.
  unsigned long MissingWindowBeside(unsigned long Window);
  // The window that owns the clipboard, 0 when none does.
  unsigned long ClipboardOwner();
  // The most bytes a property takes in one request to this server.
  size_t LargestProperty();

  // Asks the owner of the clipboard for Target ("UTF8_STRING", "TARGETS",
  // ...) to be put on a new window of the client's; without a property,
  // as obsolete clients ask.
  void Ask(const char* Target, bool Property);
  // Sends the owner of the clipboard a request as only the server does,
  // for Target to be put in Property of Requestor (0: a new window of the
  // client's, which Answered then watches).
  void SendSelectionRequest(unsigned long Requestor, const char* Target, unsigned long Property);
  // Whether the answer to the last request came; Text is what it gave,
  // empty when the owner refused.
  bool Answered(std::string& Text);
  // Destroys the window last asked or dragged from, at once: the server
  // has the request, the owner has not answered yet (a program that pasted
  // and quit).
  void Vanish();
  // Makes the root window's property Name (of type UTF8_STRING) Bytes
  // long, in requests the server takes; and appends Bytes more to it, in
  // one request.
  void GrowRootProperty(const char* Name, size_t Bytes);
  void AppendToRootProperty(const char* Name, size_t Bytes);
  // Tells the clients watching the root window's properties that the
  // property Changed (an atom) changed there, as only the server does.
  void SendRootPropertyChange(unsigned long Changed);

  // A drag over the X window Target: it enters, offering Types (atoms) in
  // its message (three at most) or in its source's list (TypesInList),
  // and moves over the window. The source is a new window of the client's,
  // which the position message names unless PositionSource is given; that
  // message says its items are of PositionFormat bits (the protocol's are
  // 32).
  void DragOver(unsigned long Target, const std::vector<unsigned long>& Types, bool TypesInList,
                unsigned long PositionSource = 0, int PositionFormat = 32);
  // Whether the target answered the drag's position, and whether it takes
  // what is dragged.
  bool DragAnswered(bool& Accepted);
  // Tells the X window Target that a drag from Source enters it, offering
  // no types.
  void EnterDrag(unsigned long Target, unsigned long Source);
  // Sends the X window Requestor the answer to a request it never made: its
  // property PRIMARY holds Primary (unless empty, when it is left alone), and
  // the answer says Target (an atom, or 0 for none) was put there.
  void SendSelectionNotify(unsigned long Requestor, unsigned long Target, const std::string& Primary);

  // Unmaps the X window Target, as a window manager may (one taking it in
  // anew, or one that withdrew it); destroys it, as any client may.
  void Unmap(unsigned long Target);
  void Destroy(unsigned long Target);
  // Takes the X window Target into a frame of the client's that is not
  // shown yet and maps it there, as a window manager taking in a window
  // does before it shows the frame: Target is mapped but not viewable. The
  // frame keeps it until the client's connection closes (a window manager
  // killed), which gives it back to the root window, still mapped.
  void TakeIntoFrame(unsigned long Target);
  // Sets the X window Target's desktop state (_NET_WM_STATE) to the atoms
  // named, as a window manager does: "_NET_WM_STATE_HIDDEN" as it
  // minimises the window, which it may do before it says so in ICCCM's
  // WM_STATE.
  void SetDesktopState(unsigned long Target, const std::vector<std::string>& States);
  // Whether the server shows the X window Target (it and every window it
  // is in are mapped), and where its corner is on the root window then.
  bool ShownAt(unsigned long Target, int& X, int& Y);

  // The server's windows, a line each (id, whether mapped, place and size,
  // name, the process that made it where it says so), children indented
  // under their parent.
  std::string WindowTree();

 private:
  struct TLink;
  explicit TX11Client(std::unique_ptr<TLink> Link);
  std::unique_ptr<TLink> FLink;
};

}  // namespace ztest
