// Another client of an X server for the desktop tests.
#include "testing/x11/x11_client.h"

#include <X11/Xatom.h>
#include <X11/Xlibint.h>  // a connection's range of resource ids
#include <X11/Xutil.h>
// Xlib's internal header defines these as macros.
#undef min
#undef max

#include <algorithm>
#include <cstdio>
#include <functional>

namespace ztest {

namespace {

// Returns 0 and does nothing else, so any X error that arrives while this handler is installed is
// dropped.
int IgnoreClientXError(Display*, XErrorEvent*) { return 0; }

// Requests that may fail, their errors dropped: the process's handler of X
// errors (a program's under test, or the default, which ends the process)
// hears nothing of them.
class TQuietRequests {
 public:
  // The sync comes first so that errors from earlier requests reach the old handler before the
  // ignoring one takes over.
  explicit TQuietRequests(Display* Dpy) : FDpy(Dpy) {
    XSync(FDpy, False);
    FOld = XSetErrorHandler(IgnoreClientXError);
  }
  // The sync comes again before the restore, so errors from the quiet requests arrive while they
  // are still ignored. Reversing the two steps would hand those errors to the old handler.
  ~TQuietRequests() {
    XSync(FDpy, False);
    XSetErrorHandler(FOld);
  }
  TQuietRequests(const TQuietRequests&) = delete;
  TQuietRequests& operator=(const TQuietRequests&) = delete;

 private:
  Display* FDpy;
  XErrorHandler FOld = nullptr;
};

}  // namespace

// Holds the connection and the windows and atoms the client reuses. Asking is replaced by each
// request or drag, so only the newest one's answers are read.
struct TX11Client::TLink {
  Display* Dpy = nullptr;
  ::Window Asking = 0;  // the window of the last request or drag, while it lasts
  ::Window Frame = 0;   // the frame of TakeIntoFrame
  ::Atom Clipboard = 0, Into = 0;

  ::Window NewWindow() {
    // The previous asking window is destroyed first, so at most one asking window exists at a
    // time.
    if (Asking) XDestroyWindow(Dpy, Asking);
    // The window is 1x1, a child of the root and unmapped. It only serves as a requestor and as a
    // holder of properties.
    Asking = XCreateSimpleWindow(Dpy, DefaultRootWindow(Dpy), 0, 0, 1, 1, 0, 0, 0);
    return Asking;
  }
};

std::unique_ptr<TX11Client> TX11Client::Open() {
  auto Link = std::make_unique<TLink>();
  Link->Dpy = XOpenDisplay(nullptr);
  // When no display can be reached, the result is a null client rather than an exception.
  if (!Link->Dpy) return nullptr;
  Link->Clipboard = XInternAtom(Link->Dpy, "CLIPBOARD", False);
  // The answer property: the selection owner is asked to write its reply into this property on the
  // asking window.
  Link->Into = XInternAtom(Link->Dpy, "ZANDREL_TEST_PASTE", False);
  return std::unique_ptr<TX11Client>(new TX11Client(std::move(Link)));
}

TX11Client::TX11Client(std::unique_ptr<TLink> Link) : FLink(std::move(Link)) {}

TX11Client::~TX11Client() {
  if (FLink->Asking) XDestroyWindow(FLink->Dpy, FLink->Asking);
  // Closing the connection also frees the frame, and through the save set it gives reparented
  // windows back.
  XCloseDisplay(FLink->Dpy);
}

unsigned long TX11Client::AtomNamed(const char* Name) { return XInternAtom(FLink->Dpy, Name, False); }

unsigned long TX11Client::AtomThatDoesNotExist(int Index) {
  // Atoms are numbered from 1 up as clients make them: so high a number is
  // none; each is looked at all the same.
  TQuietRequests Quiet(FLink->Dpy);
  // Counts up from 0x7FFF0000 and skips every candidate that has a name; a lookup that fails
  // returns null, and its error is swallowed by Quiet. Index 0 returns the first nameless
  // candidate, Index 1 the second, and so on.
  for (unsigned long Candidate = 0x7FFF0000UL;; ++Candidate) {
    if (char* Name = XGetAtomName(FLink->Dpy, Candidate)) {
      XFree(Name);
      continue;
    }
    if (Index-- == 0) return Candidate;
  }
}

unsigned long TX11Client::MissingWindowBeside(unsigned long Window) {
  // A client's ids are given from the bottom of its range up: the top is
  // free; each is looked at all the same.
  const XID Mask = FLink->Dpy->resource_mask;
  // Base keeps the bits of Window that lie outside resource_mask, so every candidate lies in the
  // same client's range.
  const XID Base = Window & ~Mask;
  TQuietRequests Quiet(FLink->Dpy);
  // Counts down from the top of the range with the low four bits cleared; a mask of 0x1FFFFF
  // starts at 0x1FFFF0. It returns the first id whose attributes cannot be read, or 0 when every
  // id down to 1 answers.
  for (XID Id = Mask & ~XID(0xF); Id > 0; --Id) {
    XWindowAttributes Attributes;
    if (!XGetWindowAttributes(FLink->Dpy, Base | Id, &Attributes)) return Base | Id;
  }
  return 0;
}

unsigned long TX11Client::ClipboardOwner() { return XGetSelectionOwner(FLink->Dpy, FLink->Clipboard); }

size_t TX11Client::LargestProperty() {
  // In units of 4 bytes, of which a property's request takes 6 itself, 7
  // as a big request.
  long Units = XExtendedMaxRequestSize(FLink->Dpy);
  // A zero from the extended size means the server lacks big requests, so the plain limit applies.
  if (Units <= 0) Units = XMaxRequestSize(FLink->Dpy);
  // Takes off the 7-unit header and converts to bytes: 65535 units give (65535-7)*4 = 262112
  // bytes. A limit of 7 units or fewer gives 0.
  return Units > 7 ? size_t(Units - 7) * 4 : 0;
}

void TX11Client::Ask(const char* Target, bool Property) {
  TLink& L = *FLink;
  // With Property false the request names no property (None), as obsolete requestors do. NewWindow
  // means Answered looks only at this request.
  XConvertSelection(L.Dpy, L.Clipboard, XInternAtom(L.Dpy, Target, False), Property ? L.Into : None,
                    L.NewWindow(), CurrentTime);
  // The round trip means the request has reached the server when Ask returns.
  XSync(L.Dpy, False);
}

void TX11Client::SendSelectionRequest(unsigned long Requestor, const char* Target, unsigned long Property) {
  TLink& L = *FLink;
  XEvent Request{};
  XSelectionRequestEvent& R = Request.xselectionrequest;
  R.type = SelectionRequest;
  R.owner = XGetSelectionOwner(L.Dpy, L.Clipboard);
  // Requestor 0 stands for a fresh asking window; any other id is used as given.
  R.requestor = Requestor ? Requestor : L.NewWindow();
  R.selection = L.Clipboard;
  R.target = XInternAtom(L.Dpy, Target, False);
  R.property = Property;
  R.time = CurrentTime;
  // Sent with an empty event mask, which delivers the event to the client that created the owner
  // window. The server's own selection handling is skipped.
  XSendEvent(L.Dpy, R.owner, False, NoEventMask, &Request);
  XSync(L.Dpy, False);
}

bool TX11Client::Answered(std::string& Text) {
  TLink& L = *FLink;
  Text.clear();
  XEvent Answer;
  // Returns false while no SelectionNotify has arrived for the asking window; the check does not
  // block.
  if (!L.Asking || !XCheckTypedWindowEvent(L.Dpy, L.Asking, SelectionNotify, &Answer)) return false;
  // A refused conversion, with property None, counts as answered with empty Text.
  if (Answer.xselection.property == None) return true;
  ::Atom Type = 0;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  // Reads at most 1<<16 four-byte units (256 KiB) and deletes the property. Only 8-bit data is
  // kept; any other format leaves Text empty.
  if (XGetWindowProperty(L.Dpy, L.Asking, Answer.xselection.property, 0, 1 << 16, True, AnyPropertyType,
                         &Type, &Format, &Count, &After, &Data) == Success &&
      Data && Format == 8)
    Text.assign(reinterpret_cast<const char*>(Data), Count);
  if (Data) XFree(Data);
  return true;
}

void TX11Client::Vanish() {
  TLink& L = *FLink;
  if (!L.Asking) return;
  XDestroyWindow(L.Dpy, L.Asking);
  // Clearing Asking makes Answered and DragAnswered return false. It also stops the destructor
  // from destroying the window again.
  L.Asking = 0;
  XSync(L.Dpy, False);
}

void TX11Client::GrowRootProperty(const char* Name, size_t Bytes) {
  TLink& L = *FLink;
  const ::Atom Property = XInternAtom(L.Dpy, Name, False);
  const ::Atom Utf8 = XInternAtom(L.Dpy, "UTF8_STRING", False);
  // Each piece is half the largest property, capped at 1 MiB: a 262112-byte limit gives pieces of
  // 131056 bytes.
  const std::string Chunk(std::min<size_t>(size_t(1) << 20, LargestProperty() / 2), 'g');
  size_t Made = 0;
  // The first piece replaces the property and later pieces append to it. With Bytes 0, one empty
  // write replaces any old value.
  do {
    const size_t Part = std::min(Chunk.size(), Bytes - Made);
    XChangeProperty(L.Dpy, DefaultRootWindow(L.Dpy), Property, Utf8, 8, Made ? PropModeAppend : PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Chunk.data()), int(Part));
    Made += Part;
  } while (Made < Bytes);
  XSync(L.Dpy, False);
}

void TX11Client::AppendToRootProperty(const char* Name, size_t Bytes) {
  TLink& L = *FLink;
  const std::string Added(Bytes, 'a');
  // Adds all Bytes in a single request. If the property does not exist yet, the append creates it.
  XChangeProperty(L.Dpy, DefaultRootWindow(L.Dpy), XInternAtom(L.Dpy, Name, False),
                  XInternAtom(L.Dpy, "UTF8_STRING", False), 8, PropModeAppend,
                  reinterpret_cast<const unsigned char*>(Added.data()), int(Added.size()));
  XSync(L.Dpy, False);
}

void TX11Client::SendRootPropertyChange(unsigned long Changed) {
  TLink& L = *FLink;
  XEvent Change{};
  Change.xproperty.type = PropertyNotify;
  Change.xproperty.window = DefaultRootWindow(L.Dpy);
  Change.xproperty.atom = Changed;
  Change.xproperty.time = CurrentTime;
  Change.xproperty.state = PropertyNewValue;
  // This PropertyNotify is synthetic and reaches clients that select PropertyChangeMask on the
  // root. The property itself does not change, and Changed is used as the atom as given.
  XSendEvent(L.Dpy, Change.xproperty.window, False, PropertyChangeMask, &Change);
  XSync(L.Dpy, False);
}

void TX11Client::DragOver(unsigned long Target, const std::vector<unsigned long>& Types, bool TypesInList,
                          unsigned long PositionSource, int PositionFormat) {
  TLink& L = *FLink;
  // A fresh asking window is the source, so the XdndStatus replies sent to it are what
  // DragAnswered reads.
  const ::Window Source = L.NewWindow();
  auto Send = [&](const char* Message, const std::vector<long>& Data, int Format) {
    XEvent Sent{};
    Sent.xclient.type = ClientMessage;
    Sent.xclient.window = Target;
    Sent.xclient.message_type = XInternAtom(L.Dpy, Message, False);
    Sent.xclient.format = Format;
    // Copies the given longs into the event's five data slots; every list built below has exactly
    // five.
    std::copy(Data.begin(), Data.end(), Sent.xclient.data.l);
    XSendEvent(L.Dpy, Target, False, NoEventMask, &Sent);
  };
  long Named[3] = {};
  // With TypesInList, every type goes into the source's XdndTypeList and the message's three type
  // slots stay 0. Otherwise only the first three types travel in the message and the rest are
  // dropped.
  if (TypesInList)
    XChangeProperty(L.Dpy, Source, XInternAtom(L.Dpy, "XdndTypeList", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Types.data()), int(Types.size()));
  else
    for (size_t i = 0; i < Types.size() && i < 3; ++i) Named[i] = long(Types[i]);
  // Version 5 of the protocol; bit 0 of the second item: the types are in
  // the source's list.
  Send("XdndEnter", {long(Source), (5L << 24) | (TypesInList ? 1 : 0), Named[0], Named[1], Named[2]}, 32);
  // Items of 8 or 16 bits go to the server as they lie in the event's
  // bytes: the window's id stays where a reader of 32-bit items finds it.
  Send("XdndPosition",
       {long(PositionSource ? PositionSource : Source), 0, (50L << 16) | 50, CurrentTime,
        long(XInternAtom(L.Dpy, "XdndActionCopy", False))},
       PositionFormat);
  // Both messages are sent before one round trip. The position packs root point (50, 50) as
  // (50<<16)|50 and asks for a copy.
  XSync(L.Dpy, False);
}

bool TX11Client::DragAnswered(bool& Accepted) {
  TLink& L = *FLink;
  XEvent Answer;
  // Any other client message on the asking window is consumed, and the call returns false.
  if (!L.Asking || !XCheckTypedWindowEvent(L.Dpy, L.Asking, ClientMessage, &Answer) ||
      Answer.xclient.message_type != XInternAtom(L.Dpy, "XdndStatus", False))
    return false;
  // Bit 0 of the second long of XdndStatus is the target's accept flag.
  Accepted = (Answer.xclient.data.l[1] & 1) != 0;
  return true;
}

// Sends only an XdndEnter, from the Source given, with no type list and no position.
void TX11Client::EnterDrag(unsigned long Target, unsigned long Source) {
  TLink& L = *FLink;
  XEvent Sent{};
  Sent.xclient.type = ClientMessage;
  Sent.xclient.window = Target;
  Sent.xclient.message_type = XInternAtom(L.Dpy, "XdndEnter", False);
  Sent.xclient.format = 32;
  Sent.xclient.data.l[0] = long(Source);
  Sent.xclient.data.l[1] = 5L << 24;  // version 5, the types in the message: none
  XSendEvent(L.Dpy, Target, False, NoEventMask, &Sent);
  XSync(L.Dpy, False);
}

void TX11Client::SendSelectionNotify(unsigned long Requestor, unsigned long Target, const std::string& Primary) {
  TLink& L = *FLink;
  // An empty Primary writes nothing, so the notify points at the requestor's PRIMARY property as
  // it already stands.
  if (!Primary.empty())
    XChangeProperty(L.Dpy, Requestor, XA_PRIMARY, XInternAtom(L.Dpy, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Primary.data()), int(Primary.size()));
  XEvent Answer{};
  XSelectionEvent& S = Answer.xselection;
  S.type = SelectionNotify;
  S.requestor = Requestor;
  S.selection = XA_PRIMARY;
  S.target = Target;
  S.property = XA_PRIMARY;
  S.time = CurrentTime;
  XSendEvent(L.Dpy, Requestor, False, NoEventMask, &Answer);
  XSync(L.Dpy, False);
}

void TX11Client::Unmap(unsigned long Target) {
  XUnmapWindow(FLink->Dpy, Target);
  XSync(FLink->Dpy, False);
}

void TX11Client::Destroy(unsigned long Target) {
  XDestroyWindow(FLink->Dpy, Target);
  XSync(FLink->Dpy, False);
}

void TX11Client::TakeIntoFrame(unsigned long Target) {
  TLink& L = *FLink;
  XWindowAttributes Attributes;
  // When the target's attributes cannot be read, the call returns without framing anything.
  if (!XGetWindowAttributes(L.Dpy, Target, &Attributes)) return;
  // The frame is made once, placed and sized like the first target, and reused for later targets.
  // It is not mapped here.
  if (!L.Frame)
    L.Frame = XCreateSimpleWindow(L.Dpy, DefaultRootWindow(L.Dpy), Attributes.x, Attributes.y,
                                  unsigned(Attributes.width), unsigned(Attributes.height), 0, 0, 0);
  // Given back when the connection closes, as a window manager's windows
  // are when it is killed; the frame's destruction would take it along.
  XAddToSaveSet(L.Dpy, Target);
  XReparentWindow(L.Dpy, Target, L.Frame, 0, 0);
  XMapWindow(L.Dpy, Target);
  XSync(L.Dpy, False);
}

void TX11Client::SetDesktopState(unsigned long Target, const std::vector<std::string>& States) {
  TLink& L = *FLink;
  std::vector<long> Atoms;
  // Each name becomes an atom, created if new, and the atoms are stored as 32-bit items. An empty
  // list leaves _NET_WM_STATE present but empty.
  for (const std::string& State : States) Atoms.push_back(long(XInternAtom(L.Dpy, State.c_str(), False)));
  XChangeProperty(L.Dpy, Target, XInternAtom(L.Dpy, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Atoms.data()), int(Atoms.size()));
  XSync(L.Dpy, False);
}

bool TX11Client::ShownAt(unsigned long Target, int& X, int& Y) {
  Display* Dpy = FLink->Dpy;
  // The window may be gone.
  TQuietRequests Quiet(Dpy);
  XWindowAttributes Attributes;
  ::Window Child = 0;
  // True only when the window exists and is viewable; X and Y then receive its origin in root
  // coordinates.
  return XGetWindowAttributes(Dpy, Target, &Attributes) && Attributes.map_state == IsViewable &&
         XTranslateCoordinates(Dpy, Target, DefaultRootWindow(Dpy), 0, 0, &X, &Y, &Child);
}

std::string TX11Client::WindowTree() {
  Display* Dpy = FLink->Dpy;
  // Windows may go while they are read.
  TQuietRequests Quiet(Dpy);
  const ::Atom PidAtom = XInternAtom(Dpy, "_NET_WM_PID", False);
  std::string Tree;
  // Writes one line per window, indented two spaces per level of depth. Each line gives the id,
  // the map state, the size and position relative to the parent, the name, and _NET_WM_PID when
  // that is set.
  std::function<void(::Window, int)> Walk = [&](::Window W, int Depth) {
    XWindowAttributes Attributes;
    // A window that went away after its parent was listed is skipped along with its subtree.
    if (!XGetWindowAttributes(Dpy, W, &Attributes)) return;
    char* Name = nullptr;
    XFetchName(Dpy, W, &Name);
    std::string Made;
    ::Atom Type = 0;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    if (XGetWindowProperty(Dpy, W, PidAtom, 0, 1, False, XA_CARDINAL, &Type, &Format, &Count, &After,
                           &Data) == Success &&
        Data && Format == 32 && Count == 1)
      Made = " of process " + std::to_string(*reinterpret_cast<const long*>(Data));
    if (Data) XFree(Data);
    const char* State = Attributes.map_state == IsViewable     ? "shown"
                        : Attributes.map_state == IsUnviewable ? "mapped, not shown"
                                                               : "unmapped";
    char Line[512];
    // snprintf cuts any line longer than 511 characters.
    std::snprintf(Line, sizeof Line, "%*s0x%lx %s %dx%d+%d+%d \"%s\"%s\n", Depth * 2, "", W, State,
                  Attributes.width, Attributes.height, Attributes.x, Attributes.y, Name ? Name : "",
                  Made.c_str());
    if (Name) XFree(Name);
    Tree += Line;
    ::Window Root = 0, Parent = 0, *Children = nullptr;
    unsigned ChildCount = 0;
    if (!XQueryTree(Dpy, W, &Root, &Parent, &Children, &ChildCount)) return;
    // The children are copied and Xlib's list is freed before recursing, so no Xlib buffer is held
    // across the deeper requests.
    const std::vector<::Window> List(Children, Children + ChildCount);
    if (Children) XFree(Children);
    for (::Window Child : List) Walk(Child, Depth + 1);
  };
  Walk(DefaultRootWindow(Dpy), 0);
  return Tree;
}

}  // namespace ztest
