// The desktop backend over SDL2: desktop windows for top-level windows,
// desktop events turned into input, presentation, monitors, cursors and the
// clipboard. SDL's video is used from the main thread only; other threads
// leave their requests here and wake it.
#include "platform/user/backends/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_shape.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/rtl/debug_output.h"
#include "platform/rtl/kernel.h"
#include "platform/rtl/thread.h"
#include "platform/user/backends/sdl/sdl_input_map.h"
#include "platform/user/backends/sdl/sdl_library.h"
#include "platform/user/backends/sdl/sdl_x11.h"
#include "platform/user/input.h"
#include "platform/user/internal/window.h"
#include "platform/user/nonclient.h"
#include "platform/user/queue.h"
#include "platform/user/settings.h"
#include "platform/user/user.h"

namespace plat::sdl {

namespace {

bool OnMainThread() { return GetCurrentThreadId() == MainThreadID(); }

// How long a loop that takes messages without waiting goes before the
// desktop's connection is read again.
constexpr std::chrono::milliseconds kReadInterval{5};
// How often such a loop shows what it painted meanwhile (a long import
// that only looks for a Cancel click still shows its progress).
constexpr std::chrono::milliseconds kPresentInterval{40};

// What one top-level window has on the desktop. Its pixels go to the X11
// window straight, or elsewhere through the window's surface; neither needs
// a graphics processor, and only the parts of the backing store drawn on
// since are copied and shown.
struct TDesktopWindow {
  SDL_Window* Window = nullptr;
  // Where its pixels go on X11: straight to the window, with no surface of
  // its size (null elsewhere, and until first presented).
  std::unique_ptr<TX11Pixels> Pixels;
  bool PixelsAsked = false;
  bool Decorated = false;   // the desktop draws frame and caption around it
  bool NoActivate = false;  // bars, menus, drop-downs, hints
  bool Dialog = false;      // a dialog of the desktop: no minimise button
  bool Visible = false;     // the window system shows it: the desktop was asked to
  bool Mapped = false;      // the desktop shows it (or holds it minimised)
  bool Minimized = false;   // the window system's state, as the desktop was told
  bool Iconic = false;      // the desktop minimised it (with its owner, perhaps)
  int Functions = -1;       // what the desktop was told it offers: minimise 1, maximise 2, resize 4
  HWND OwnedBy = nullptr;   // the owner the desktop was told of
  bool ShowAll = true;      // the next presentation puts every pixel on it
  TRect Area;               // the screen rectangle it shows
  std::string Title;
};

// The parts of a window its desktop window depends on.
struct TWindowLook {
  bool Exists = false;
  bool Visible = false;
  bool Minimized = false;
  bool Decorated = false;
  bool NoActivate = false;
  bool Utility = false;
  bool TopMost = false;
  bool Resizable = false;
  bool Dialog = false;   // framed by the desktop, with no minimise box
  bool MinimizeBox = false;
  bool MaximizeBox = false;
  HWND Owner = nullptr;  // the top-level window it belongs to
  TRect Window;  // screen coordinates
  TRect Area;    // what the desktop window shows
};

TWindowLook LookOf(HWND hWnd) {
  TWindowLook look;
  // A window that became a child of another has no desktop window of its
  // own any more: its pixels show through its new top-level window.
  if (!IsWindow(hWnd) || GetAncestor(hWnd, GA_PARENT) != GetDesktopWindow()) return look;
  look.Exists = true;
  auto style = DWORD(GetWindowLongPtr(hWnd, GWL_STYLE));
  auto exStyle = DWORD(GetWindowLongPtr(hWnd, GWL_EXSTYLE));
  // A minimised window stays on the desktop, minimised there, so the
  // desktop can bring it back.
  look.Visible = style & WS_VISIBLE;
  look.Minimized = style & WS_MINIMIZE;
  // A caption of its own, not a tool window's: the desktop frames it.
  look.Decorated = (style & WS_CAPTION) == WS_CAPTION && !(exStyle & WS_EX_TOOLWINDOW);
  look.NoActivate = (exStyle & WS_EX_NOACTIVATE) ||
                    (!look.Decorated && (style & WS_POPUP) && (exStyle & WS_EX_TOPMOST));
  look.Utility = (exStyle & WS_EX_TOOLWINDOW) && !look.NoActivate;
  look.TopMost = exStyle & WS_EX_TOPMOST;
  look.Resizable = style & WS_THICKFRAME;
  look.MinimizeBox = style & WS_MINIMIZEBOX;
  look.MaximizeBox = style & WS_MAXIMIZEBOX;
  look.Dialog = look.Decorated && !look.MinimizeBox;
  look.Owner = GetWindow(hWnd, GW_OWNER);
  RECT wr;
  GetWindowRect(hWnd, &wr);
  look.Window = wr;
  if (look.Decorated) {
    RECT cr;
    GetClientRect(hWnd, &cr);
    POINT o{0, 0};
    ClientToScreen(hWnd, &o);
    look.Area = Bounds(o.X, o.Y, cr.Right, cr.Bottom);
  } else {
    look.Area = look.Window;
  }
  return look;
}

class TSdlBackend : public TUserBackend {
 public:
  ~TSdlBackend() override;
  const char* Name() const override { return "sdl"; }
  std::vector<TMonitorSpec> Monitors() const override;
  void TopLevelChanged(HWND hWnd, const TRect& bounds, bool visible) override;
  void TopLevelDestroyed(HWND hWnd) override;
  void SetDesktopClipboardText(const std::string& text) override;
  bool GetDesktopClipboardText(std::string& text) override;
  bool OwnsDesktopClipboard() override;
  void CursorChanged(HCURSOR cursor, int standardId) override;
  bool RunsWaits() const override { return true; }
  void PumpEvents() override;
  void WaitEvents(DWORD timeout) override;
  void WakeEvents() override;

  bool Start();
  bool AreaOf(HWND hWnd, TRect& area);
  bool Capture(HWND hWnd, headless::TScreenshot& shot);

 private:
  void ReadMonitors();
  void ApplyScreen();
  void SyncWindows();
  void SyncWindow(HWND hWnd);
  void DropWindow(HWND hWnd);
  void DestroyDesktopWindow(SDL_Window* window);
  void RemakeDestroyedWindows();
  void SayIgnoredXErrors();
  void Present(bool force);
  bool PresentWindow(HWND hWnd, TDesktopWindow& d, bool force);
  void PresentOverlay(bool storesChanged);
  void HideOverlay();
  void Handle(const SDL_Event& e);
  void HandleWindowEvent(const SDL_WindowEvent& e);
  void HandleKey(const SDL_KeyboardEvent& e);
  void HandleText(const SDL_TextInputEvent& e);
  HWND WindowOf(uint32_t windowId);
  bool ScreenPoint(uint32_t windowId, int x, int y, TPoint& pt);
  bool GlobalPointer(TPoint& pt);
  void HeldPointer(TPoint& pt);
  void GiveKeyboard(HWND hWnd);
  void SettleActivation();
  void SettleShown();
  void MoveTo(TPoint pt, HWND top);
  void ApplyCursor();
  SDL_Cursor* MakeCursor(HCURSOR cursor);
  void GiveDesktopClipboardText(const std::string& text);

  // Shared with other threads.
  mutable std::mutex FLock;
  std::vector<TMonitorSpec> FMonitors;
  std::set<HWND> FPending;  // top-level windows whose desktop window is behind
  HCURSOR FCursor = nullptr;
  int FCursorId = 0;
  bool FCursorChanged = false;
  std::string FClipboardText;
  std::string FClipboardGiven;  // what the desktop was given of it
  bool FClipboardPending = false;
  bool FClipboardOwned = false;    // the desktop holds FClipboardGiven from us
  bool FClipboardUpdated = false;  // the desktop said its clipboard changed
  std::atomic<bool> FWakePending{false};
  uint32_t FWakeEvent = 0;  // wakes SDL's own wait
  int FWakeFd = -1;         // wakes the wait on X11's connection

  // The main thread's.
  // The desktop's connection where it is X11, known once the first desktop
  // window is made: the main thread waits on it.
  std::unique_ptr<TX11Connection> FX11;
  bool FX11Asked = false;
  uint64_t FDestroyedWindowErrorsSaid = 0;
  uint64_t FOtherClientErrorsSaid = 0;
  uint64_t FWindowManagerRacesSaid = 0;
  uint64_t FOtherClientMessagesSaid = 0;
  uint64_t FClipboardTextsLeftOut = 0;  // texts too long for the desktop's clipboard
  uint64_t FClipboardTextsLeftOutSaid = 0;
  TPoint FOrigin;  // desktop coordinates of the primary monitor's corner
  std::map<HWND, TDesktopWindow> FWindows;
  std::map<uint32_t, HWND> FById;
  std::map<HCURSOR, SDL_Cursor*> FCursors;
  std::deque<std::string> FTranslatedText;  // typed text the key messages carry
  // Kept from one presentation to the next (the steps of a drag): the
  // rectangles to show and the pixels of one of them.
  std::vector<TRect> FChanged;
  std::vector<uint32_t> FRows;
  std::set<int> FProcessedKeys;             // scan codes whose text came as text
  uint64_t FShownGeneration = UINT64_MAX;
  // Where the desktop's event in hand saw the pointer (X11 only).
  TPoint FRoot;
  bool FRootFresh = false;
  // The last held-button event without it: the desktop's position then,
  // and the point the event gave.
  TPoint FHeldGlobal;
  TPoint FHeldInWindow;
  // What the screen's own DC drew, shown above the program's windows.
  SDL_Window* FOverlay = nullptr;
  TRect FOverlayArea;  // screen coordinates
  bool FOverlayVisible = false;
  bool FOverlayRefused = false;  // the desktop has no shaped windows
  uint64_t FShownOverlay = 0;
  bool FScreenApplied = false;
  bool FPumping = false;
  std::chrono::steady_clock::time_point FLastRead;  // the desktop's connection read last
  std::chrono::steady_clock::time_point FLastPresent;  // the windows' pixels shown last
  // The desktop restored or focused a window: once the program has handled
  // what that caused, the active window is checked (SettleActivation).
  bool FSettleActivation = false;
  // The desktop showed a window the program hides: checked likewise
  // (SettleShown).
  bool FSettleShown = false;
  bool FStarted = false;
};

TSdlBackend::~TSdlBackend() {
  for (auto& [hWnd, d] : FWindows) {
    d.Pixels.reset();
    if (d.Window) DestroyDesktopWindow(d.Window);
  }
  if (FOverlay) DestroyDesktopWindow(FOverlay);
  for (auto& [cursor, made] : FCursors) SDL_FreeCursor(made);
  FX11.reset();
  if (FStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (FWakeFd >= 0) close(FWakeFd);
}

// SDL connects to the desktop's session bus as its video starts (input
// methods, the screen saver). Where no session bus runs, the bus library
// would start one for the display, and the program's start would wait on
// the programs it spawns (its launcher grabs the X server meanwhile);
// nothing SDL uses would be on a bus started so. SDL is told for the scope
// that there is none; the program's own later use of the bus finds the
// environment as it was.
class TNoSessionBusLaunched {
 public:
  TNoSessionBusLaunched() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
    // The bus library's own place for a running session bus.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat bus {};
    if (runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode))
      return;
    // An address of no kind the library knows: it fails at once.
    FSet = setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1) == 0;
  }
  ~TNoSessionBusLaunched() {
    if (FSet) unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  TNoSessionBusLaunched(const TNoSessionBusLaunched&) = delete;
  TNoSessionBusLaunched& operator=(const TNoSessionBusLaunched&) = delete;

 private:
  bool FSet = false;
};

bool TSdlBackend::Start() {
  // Ctrl+C ends the program as usual; closing a window is the program's
  // decision; the first click on a window that was not focused still
  // counts, as activation by click is the window system's business.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Window surfaces straight to the display server: no graphics context,
  // whose set-up would hold back the first window (a software rasteriser
  // where there is no graphics processor).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Pop-ups, drop-downs and menus are placed at screen positions, which
  // Wayland does not give to programs: X11 (XWayland there) comes first,
  // unless SDL_VIDEODRIVER says otherwise.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11,wayland", SDL_HINT_DEFAULT);
  bool started;
  {
    TNoSessionBusLaunched noBusLaunched;
    started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  if (!started) {
    OutputDebugString(std::string("The desktop cannot be used: ") + SDL_GetError());
    return false;
  }
  FWakeEvent = SDL_RegisterEvents(1);
  if (FWakeEvent == UINT32_MAX || SDL_GetNumVideoDisplays() < 1) {
    OutputDebugString(std::string("The desktop cannot be used: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  FStarted = true;
  FWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  SDL_StartTextInput();
  // The desktop's own events, for where it saw the pointer (HeldPointer).
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  ReadMonitors();
  return true;
}

// Monitors --------------------------------------------------------------------------

void TSdlBackend::ReadMonitors() {
  std::vector<TMonitorSpec> list;
  int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) {
    SDL_Rect b, u;
    if (SDL_GetDisplayBounds(i, &b) != 0) continue;
    if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
    if (b.w <= 0 || b.h <= 0) continue;
    if (list.empty()) FOrigin = TPoint{b.x, b.y};
    TMonitorSpec m;
    m.Bounds = Bounds(b.x - FOrigin.X, b.y - FOrigin.Y, b.w, b.h);
    m.WorkArea = Bounds(u.x - FOrigin.X, u.y - FOrigin.Y, u.w, u.h);
    // A work area outside its monitor would be a desktop's error: the whole
    // monitor serves.
    if (u.w <= 0 || u.h <= 0 || m.WorkArea.Left < m.Bounds.Left || m.WorkArea.Top < m.Bounds.Top ||
        m.WorkArea.Right > m.Bounds.Right || m.WorkArea.Bottom > m.Bounds.Bottom)
      m.WorkArea = m.Bounds;
    m.Primary = list.empty();
    list.push_back(m);
  }
  if (list.empty()) list = headless::DefaultMonitors();
  std::lock_guard lock(FLock);
  FMonitors = std::move(list);
}

std::vector<TMonitorSpec> TSdlBackend::Monitors() const {
  std::lock_guard lock(FLock);
  return FMonitors;
}

// The desktop window and the display settings follow the primary monitor.
void TSdlBackend::ApplyScreen() {
  TRect primary = Monitors().front().Bounds;
  {
    std::lock_guard lock(user::TreeLock());
    user::TWnd* desk = user::DesktopLocked();
    desk->Rect = desk->Client = primary;
  }
  TDisplaySettings d = GetDisplaySettings();
  bool changed = d.Width != primary.Width() || d.Height != primary.Height();
  d.Width = primary.Width();
  d.Height = primary.Height();
  SetDisplaySettings(d);
  if (changed && FScreenApplied)
    BroadcastSystemChange(WM_DISPLAYCHANGE, WPARAM(d.BitsPerPixel), MAKELPARAM(d.Width, d.Height));
  FScreenApplied = true;
}

// Windows ---------------------------------------------------------------------------

void TSdlBackend::TopLevelChanged(HWND hWnd, const TRect& bounds, bool visible) {
  {
    std::lock_guard lock(FLock);
    FPending.insert(hWnd);
  }
  if (!OnMainThread()) WakeEvents();
}

void TSdlBackend::TopLevelDestroyed(HWND hWnd) { TopLevelChanged(hWnd, TRect{}, false); }

void TSdlBackend::SyncWindows() {
  std::set<HWND> pending;
  {
    std::lock_guard lock(FLock);
    pending.swap(FPending);
  }
  // Owners first: the desktop is told whose window each one is as it is
  // made.
  std::vector<HWND> order;
  for (HWND h : pending) {
    size_t at = order.size();
    HWND owner = h;
    for (int depth = 0; owner && depth < 16; ++depth, owner = GetWindow(owner, GW_OWNER))
      if (pending.count(owner) && std::find(order.begin(), order.end(), owner) == order.end())
        order.insert(order.begin() + ptrdiff_t(at), owner);
  }
  for (HWND h : order) SyncWindow(h);
}

void TSdlBackend::DropWindow(HWND hWnd) {
  auto it = FWindows.find(hWnd);
  if (it == FWindows.end()) return;
  TDesktopWindow& d = it->second;
  FById.erase(SDL_GetWindowID(d.Window));
  d.Pixels.reset();
  DestroyDesktopWindow(d.Window);
  FWindows.erase(it);
}

void TSdlBackend::DestroyDesktopWindow(SDL_Window* window) {
  if (FX11) FX11->Destroying(window);
  SDL_DestroyWindow(window);
}

// A desktop window another client destroyed is gone from the desktop while
// the window system still has its window, which would stay unseen and take
// no input for good: it gets a new desktop window, shown as the window is
// (a hidden one gets it when it is shown again), with everything the
// window holds. Windows it owns are told their owner anew, and the windows
// the window system stacks above it go above it again. Where no desktop
// window can be made for a window the program shows, the program could
// only go on unseen: it ends, as when its display goes.
void TSdlBackend::RemakeDestroyedWindows() {
  if (!FX11) return;
  const std::vector<unsigned long> gone = FX11->TakeWindowsDestroyedByOthers();
  if (gone.empty()) return;
  auto destroyed = [&gone](SDL_Window* window) {
    return std::find(gone.begin(), gone.end(), TX11Connection::WindowOf(window)) != gone.end();
  };
  if (FOverlay && destroyed(FOverlay)) {
    FX11->Lost(FOverlay);
    HideOverlay();
    FShownOverlay = UINT64_MAX;  // made again at the next presentation, if marks remain
  }
  std::vector<HWND> lost, owned;
  for (auto& [hWnd, d] : FWindows)
    if (destroyed(d.Window)) lost.push_back(hWnd);
  for (HWND hWnd : lost) {
    for (auto& [other, d] : FWindows)
      if (d.OwnedBy == hWnd) {
        d.OwnedBy = nullptr;
        owned.push_back(other);
      }
    FX11->Lost(FWindows[hWnd].Window);
    DropWindow(hWnd);
  }
  if (lost.empty()) return;
  {
    std::lock_guard lock(FLock);
    FPending.insert(lost.begin(), lost.end());
    FPending.insert(owned.begin(), owned.end());
  }
  SyncWindows();
  for (HWND hWnd : lost) {
    const TWindowLook look = LookOf(hWnd);
    if (look.Exists && look.Visible && FWindows.find(hWnd) == FWindows.end()) {
      std::fprintf(stderr,
                   "A window another client destroyed cannot be shown on the desktop again (%s): "
                   "the program ends, as when its display goes\n",
                   SDL_GetError());
      std::exit(1);
    }
  }
  // The new desktop windows came on top of the rest: from the lowest of
  // them up, every window shown is raised in the window system's order,
  // which stacks them as the window system has them.
  std::vector<HWND> stacked;  // the top first
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) stacked.push_back(h);
  auto lowest = std::find_first_of(stacked.rbegin(), stacked.rend(), lost.begin(), lost.end());
  for (auto h = lowest; h != stacked.rend(); ++h) {
    auto it = FWindows.find(*h);
    if (it == FWindows.end()) continue;
    const TDesktopWindow& d = it->second;
    if (d.Visible && !d.Minimized && !d.Iconic) RequestOfDesktop(d.Window, TDesktopRequest::Show);
  }
}

// Errors the X11 watch took for the program are said on the debug output,
// the last one of each kind, by the rule for repeated messages (SayAgain):
// requests on windows already destroyed, requests naming what another
// client gave it (the window of a requestor of the clipboard gone before
// its answer), and the keyboard given to a window a window manager had
// taken out of view; so are other clients' messages left unanswered.
void TSdlBackend::SayIgnoredXErrors() {
  auto say = [](const TIgnoredXErrors& errors, uint64_t& said, const char* whose) {
    if (!SayAgain(errors.Count, said)) return;
    char text[200];
    std::snprintf(text, sizeof text,
                  "X error ignored: error %d of request %d named 0x%lx, %s (%llu so far)",
                  errors.Code, errors.Request, errors.Resource, whose,
                  static_cast<unsigned long long>(errors.Count));
    OutputDebugString(text);
  };
  say(ErrorsOnDestroyedWindows(), FDestroyedWindowErrorsSaid, "a window already destroyed");
  say(ErrorsOfOtherClients(), FOtherClientErrorsSaid, "another client's");
  say(ErrorsOfWindowManagerRaces(), FWindowManagerRacesSaid,
      "a window of the program's a window manager had not shown yet");
  const TOtherClientMessages messages = MessagesOfOtherClients();
  if (SayAgain(messages.Dropped + messages.Refused, FOtherClientMessagesSaid)) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "Message of another client not answered: event %d named 0x%lx, which does not "
                  "exist or cannot be served (%llu dropped, %llu refused so far)",
                  messages.Type, messages.Named, static_cast<unsigned long long>(messages.Dropped),
                  static_cast<unsigned long long>(messages.Refused));
    OutputDebugString(text);
  }
}

void TSdlBackend::SyncWindow(HWND hWnd) {
  TWindowLook look = LookOf(hWnd);
  auto it = FWindows.find(hWnd);
  if (!look.Exists) {
    // Gone without being hidden first (a dialog ended), it may have had the
    // keyboard: a bare X server gives it to nobody then, so the active
    // window takes it, as when it is hidden below.
    bool hadKeyboard = it != FWindows.end() && it->second.Visible &&
                       SDL_GetKeyboardFocus() == it->second.Window;
    DropWindow(hWnd);
    if (hadKeyboard) GiveKeyboard(GetActiveWindow());
    return;
  }
  if (it != FWindows.end() &&
      (it->second.Decorated != look.Decorated || it->second.NoActivate != look.NoActivate ||
       it->second.Dialog != look.Dialog)) {
    DropWindow(hWnd);  // the desktop cannot change a window's kind: a new one
    it = FWindows.end();
  }
  if (!look.Visible) {
    if (it != FWindows.end() && it->second.Visible) {
      bool hadKeyboard = SDL_GetKeyboardFocus() == it->second.Window;
      RequestOfDesktop(it->second.Window, TDesktopRequest::Hide);
      it->second.Visible = false;
      // Without a window manager nobody else gives the keyboard on: its
      // owner takes it, else the active window.
      if (hadKeyboard) GiveKeyboard(look.Owner ? look.Owner : GetActiveWindow());
    }
    return;
  }
  int cx = std::max(look.Area.Width(), 1), cy = std::max(look.Area.Height(), 1);
  if (it == FWindows.end()) {
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!look.Decorated) flags |= SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
    if (look.Decorated && look.Resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (look.NoActivate) flags |= SDL_WINDOW_POPUP_MENU;
    else if (look.Utility) flags |= SDL_WINDOW_UTILITY;
    if (look.TopMost) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    char title[256];
    int n = GetWindowText(hWnd, title, int(sizeof title));
    std::string text(title, size_t(std::max(n, 0)));
    // A framed window without a minimise box is a dialog to the desktop,
    // which then offers neither minimising nor maximising it.
    SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, look.Dialog ? "_NET_WM_WINDOW_TYPE_DIALOG" : "");
    SDL_Window* win = SDL_CreateWindow(text.c_str(), look.Area.Left + FOrigin.X,
                                       look.Area.Top + FOrigin.Y, cx, cy, flags);
    SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, "");
    if (!win) return;
    if (!FX11Asked) {
      FX11 = TX11Connection::For(win);
      FX11Asked = true;
    }
    TDesktopWindow d;
    d.Window = win;
    d.Dialog = look.Dialog;
    d.Decorated = look.Decorated;
    d.NoActivate = look.NoActivate;
    d.Area = look.Area;
    d.Title = text;
    FById[SDL_GetWindowID(win)] = hWnd;
    it = FWindows.emplace(hWnd, std::move(d)).first;
  }
  TDesktopWindow& d = it->second;
  // It stays with its owner: above it, and minimised with it, whether the
  // desktop frames it or it draws its own caption (a tool window, a
  // floating bar). Windows that never take activation (menus, drop-downs,
  // hints) stand outside the window manager's stacking, as they are. An owner
  // shown at the same time may get its desktop window after it.
  if (!look.NoActivate && look.Owner && d.OwnedBy != look.Owner)
    if (auto owner = FWindows.find(look.Owner); owner != FWindows.end()) {
      SDL_SetWindowModalFor(d.Window, owner->second.Window);
      d.OwnedBy = look.Owner;
    }
  // The desktop offers only what the frame has: no minimising without a
  // minimise box, no maximising without a maximise box, no resizing of a
  // fixed frame.
  const int functions = (look.MinimizeBox ? 1 : 0) | (look.MaximizeBox ? 2 : 0) | (look.Resizable ? 4 : 0);
  if (look.Decorated && functions != d.Functions) {
    SetWindowFunctions(d.Window, look.MinimizeBox, look.MaximizeBox, look.Resizable);
    d.Functions = functions;
  }
  if (!look.Minimized) {
    int x, y, w, h;
    SDL_GetWindowPosition(d.Window, &x, &y);
    SDL_GetWindowSize(d.Window, &w, &h);
    if (x != look.Area.Left + FOrigin.X || y != look.Area.Top + FOrigin.Y)
      SDL_SetWindowPosition(d.Window, look.Area.Left + FOrigin.X, look.Area.Top + FOrigin.Y);
    if (w != cx || h != cy) {
      SDL_SetWindowSize(d.Window, cx, cy);
      d.ShowAll = true;
    }
    d.Area = look.Area;
  }
  SDL_SetWindowAlwaysOnTop(d.Window, look.TopMost ? SDL_TRUE : SDL_FALSE);
  if (!d.Visible) {
    // Shown without the keyboard, with or without a window manager: menus,
    // drop-downs and hints never take it from the active window.
    SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, d.NoActivate ? "1" : "0");
    // Where SDL's call waited until it was shown, it is shown whole; else
    // the desktop's restoring it says so (SDL_WINDOWEVENT_RESTORED).
    if (!RequestOfDesktop(d.Window, TDesktopRequest::Show)) d.Iconic = false;
    d.Visible = true;
    d.ShowAll = true;
    // Shown as the active window (a dialog, or one coming back with its
    // owner), it takes the keyboard, which the desktop may have left on
    // the owner; where a window manager maps it later, it takes the
    // keyboard then (SDL_WINDOWEVENT_SHOWN).
    if (hWnd == GetActiveWindow()) GiveKeyboard(hWnd);
  }
  if (look.Minimized != d.Minimized) {
    d.Minimized = look.Minimized;
    RequestOfDesktop(d.Window, d.Minimized ? TDesktopRequest::Minimize : TDesktopRequest::Restore);
  }
}

HWND TSdlBackend::WindowOf(uint32_t windowId) {
  auto it = FById.find(windowId);
  return it == FById.end() ? nullptr : it->second;
}

// Presentation ----------------------------------------------------------------------

// Puts what changed in the window's backing store on the desktop window.
// True when anything was shown.
bool TSdlBackend::PresentWindow(HWND hWnd, TDesktopWindow& d, bool force) {
  std::vector<TRect>& changed = FChanged;
  bool whole = false;
  bool any = user::TakeStoreChanges(hWnd, changed, whole);
  if (!d.PixelsAsked) {
    d.Pixels = TX11Pixels::For(d.Window);
    d.PixelsAsked = true;
  }
  SDL_Surface* surface = nullptr;
  int width = 0, height = 0;
  if (d.Pixels) {
    SDL_GetWindowSize(d.Window, &width, &height);
  } else if ((surface = SDL_GetWindowSurface(d.Window))) {
    width = surface->w;
    height = surface->h;
  }
  if (width <= 0 || height <= 0) return false;
  RECT wr;
  GetWindowRect(hWnd, &wr);
  // Store coordinates of the desktop window's corner: the client area's
  // for a window the desktop frames.
  const int ox = d.Area.Left - wr.Left, oy = d.Area.Top - wr.Top;
  const TRect shown = Bounds(ox, oy, width, height);
  if (force || whole || d.ShowAll) {
    changed.assign(1, shown);
    d.ShowAll = false;
  } else if (!any) {
    return false;
  } else if (changed.size() <= 64) {
    // A rectangle inside another is sent with it, not again.
    auto inside = [](const TRect& a, const TRect& b) {
      return a.Left >= b.Left && a.Top >= b.Top && a.Right <= b.Right && a.Bottom <= b.Bottom;
    };
    for (size_t i = 0; i < changed.size();) {
      bool covered = false;
      for (size_t j = 0; j < changed.size() && !covered; ++j)
        covered = j != i && inside(changed[i], changed[j]) && !(j > i && changed[i] == changed[j]);
      if (covered)
        changed.erase(changed.begin() + ptrdiff_t(i));
      else
        ++i;
    }
  }
  auto cut = [&shown](const TRect& c) {
    return TRect{std::max(c.Left, shown.Left), std::max(c.Top, shown.Top), std::min(c.Right, shown.Right),
                 std::min(c.Bottom, shown.Bottom)};
  };
  if (d.Pixels) {
    // Each rectangle's pixels are read into the room the X server takes
    // them from (memory shared with it, where it can), kept from one
    // presentation to the next.
    bool put = false;
    for (const TRect& c : changed) {
      const TRect r = cut(c);
      if (r.Right <= r.Left || r.Bottom <= r.Top) continue;
      if (!user::ReadStore(hWnd, r, d.Pixels->Room(r.Width(), r.Height()), r.Width())) continue;
      d.Pixels->Put(r.Left - ox, r.Top - oy, r.Width(), r.Height());
      put = true;
    }
    if (put) d.Pixels->Flush();
    return put;
  }
  const bool direct = surface->format->format == SDL_PIXELFORMAT_RGB888 ||
                      surface->format->format == SDL_PIXELFORMAT_ARGB8888;
  std::vector<SDL_Rect> updated;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  for (const TRect& c : changed) {
    const TRect r = cut(c);
    if (r.Right <= r.Left || r.Bottom <= r.Top) continue;
    auto* corner = static_cast<uint8_t*>(surface->pixels) + ptrdiff_t(r.Top - oy) * surface->pitch +
                   ptrdiff_t(r.Left - ox) * surface->format->BytesPerPixel;
    if (direct) {
      if (!user::ReadStore(hWnd, r, reinterpret_cast<uint32_t*>(corner), surface->pitch / 4)) continue;
    } else {
      FRows.resize(std::max(FRows.size(), size_t(r.Width()) * size_t(r.Height())));
      if (!user::ReadStore(hWnd, r, FRows.data(), r.Width())) continue;
      SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_RGB888, FRows.data(), r.Width() * 4,
                        surface->format->format, corner, surface->pitch);
    }
    updated.push_back(SDL_Rect{r.Left - ox, r.Top - oy, r.Width(), r.Height()});
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (updated.empty()) return false;
  SDL_UpdateWindowSurfaceRects(d.Window, updated.data(), int(updated.size()));
  return true;
}

void TSdlBackend::Present(bool force) {
  SyncWindows();
  uint64_t generation = user::StoreGeneration();
  // A DC kept out (a canvas drawn on from a handler) changes pixels without
  // a new generation; what it reaches is shown again each time.
  bool stores = force || generation != FShownGeneration || user::WindowDCsOut();
  FShownGeneration = generation;
  for (auto& [hWnd, d] : FWindows) {
    // A window the desktop lost the pixels of is shown again whole.
    if (!d.Visible || d.Minimized || d.Iconic || !(stores || d.ShowAll)) continue;
    if (stores) {
      char title[256];
      int n = GetWindowText(hWnd, title, int(sizeof title));
      std::string text(title, size_t(std::max(n, 0)));
      if (text != d.Title) {
        SDL_SetWindowTitle(d.Window, text.c_str());
        d.Title = text;
      }
    }
    PresentWindow(hWnd, d, force);
  }
  PresentOverlay(stores);
}

// The marks the screen's own DC left (drag and dock frames, drop markers)
// show in one borderless window over the program's windows, shaped to the
// marked pixels: the rest of the screen stays the desktop's, and it never
// takes the keyboard or activation. It shows what the composed screen has
// there, so a window repainted beneath a mark is shown again through it.
// Where the desktop has no shaped windows, marks are not shown.
// Gone rather than hidden: it may have been shown without SDL knowing.
void TSdlBackend::HideOverlay() {
  if (FOverlay) DestroyDesktopWindow(FOverlay);
  FOverlay = nullptr;
  FOverlayVisible = false;
}

void TSdlBackend::PresentOverlay(bool storesChanged) {
  uint64_t generation = user::OverlayGeneration();
  if (generation == FShownOverlay && !(FOverlayVisible && storesChanged)) return;
  FShownOverlay = generation;
  TRect screen;
  std::vector<uint32_t> rgb;
  std::vector<uint8_t> cover;
  if (!user::ScreenOverlay(screen, rgb, cover)) {
    HideOverlay();
    return;
  }
  if (FOverlayRefused) return;
  // The window covers the box around the marks only.
  const int sw = screen.Width(), sh = screen.Height();
  TRect box{sw, sh, 0, 0};
  for (int row = 0; row < sh; ++row)
    for (int col = 0; col < sw; ++col)
      if (cover[size_t(row) * size_t(sw) + size_t(col)]) {
        box = TRect{std::min(box.Left, col), std::min(box.Top, row), std::max(box.Right, col + 1),
                    std::max(box.Bottom, row + 1)};
      }
  if (box.Right <= box.Left || box.Bottom <= box.Top) {
    HideOverlay();
    return;
  }
  // A shaped window keeps its size: another size is another window.
  if (FOverlay && (FOverlayArea.Width() != box.Width() || FOverlayArea.Height() != box.Height()))
    HideOverlay();
  const int x = screen.Left + box.Left + FOrigin.X, y = screen.Top + box.Top + FOrigin.Y;
  if (!FOverlay) {
    FOverlay = SDL_CreateShapedWindow("", unsigned(std::max(x, 0)), unsigned(std::max(y, 0)),
                                      unsigned(box.Width()), unsigned(box.Height()),
                                      SDL_WINDOW_HIDDEN | SDL_WINDOW_ALWAYS_ON_TOP |
                                          SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_TOOLTIP);
    if (!FOverlay) {
      FOverlayRefused = true;
      return;
    }
  }
  FOverlayArea = Bounds(screen.Left + box.Left, screen.Top + box.Top, box.Width(), box.Height());
  // One picture serves as the shape (opaque where marked) and the pixels.
  SDL_Surface* marks =
      SDL_CreateRGBSurfaceWithFormat(0, box.Width(), box.Height(), 32, SDL_PIXELFORMAT_ARGB8888);
  if (!marks) return;
  for (int row = 0; row < marks->h; ++row) {
    auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(marks->pixels) +
                                            ptrdiff_t(row) * marks->pitch);
    const size_t at = size_t(box.Top + row) * size_t(sw) + size_t(box.Left);
    for (int col = 0; col < marks->w; ++col)
      out[col] = cover[at + size_t(col)] ? 0xFF000000u | (rgb[at + size_t(col)] & 0xFFFFFF) : 0;
  }
  SDL_WindowShapeMode mode{};
  mode.mode = ShapeModeDefault;
  mode.parameters.binarizationCutoff = 1;
  if (SDL_SetWindowShape(FOverlay, marks, &mode) != 0) {
    SDL_FreeSurface(marks);
    DestroyDesktopWindow(FOverlay);
    FOverlay = nullptr;
    FOverlayVisible = false;
    FOverlayRefused = true;
    return;
  }
  SDL_SetWindowPosition(FOverlay, x, y);
  // Shown before it is drawn: what an unmapped window was given is lost.
  if (!FOverlayVisible) {
    if (!ShowInputlessWindow(FOverlay)) {
      SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");
      RequestOfDesktop(FOverlay, TDesktopRequest::Show);
    }
    FOverlayVisible = true;
  }
  if (SDL_Surface* surface = SDL_GetWindowSurface(FOverlay)) {
    SDL_SetSurfaceBlendMode(marks, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(marks, nullptr, surface, nullptr);
    SDL_UpdateWindowSurface(FOverlay);
  }
  SDL_FreeSurface(marks);
}

bool TSdlBackend::AreaOf(HWND hWnd, TRect& area) {
  SyncWindows();
  auto it = FWindows.find(hWnd);
  if (it == FWindows.end() || !it->second.Visible) return false;
  area = it->second.Area;
  return true;
}

bool TSdlBackend::Capture(HWND hWnd, headless::TScreenshot& shot) {
  SyncWindows();
  auto it = FWindows.find(hWnd);
  if (it == FWindows.end() || !it->second.Visible) return false;
  TDesktopWindow& d = it->second;
  PresentWindow(hWnd, d, true);
  // What the desktop window shows, as the X server holds it, or as its
  // surface holds it.
  if (d.Pixels) {
    SDL_GetWindowSize(d.Window, &shot.Width, &shot.Height);
    return d.Pixels->Read(shot.Width, shot.Height, shot.Pixels);
  }
  SDL_Surface* surface = SDL_GetWindowSurface(d.Window);
  if (!surface) return false;
  shot.Width = surface->w;
  shot.Height = surface->h;
  shot.Pixels.assign(size_t(surface->w) * size_t(surface->h), 0);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  bool ok = SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels,
                              surface->pitch, SDL_PIXELFORMAT_RGB888, shot.Pixels.data(),
                              surface->w * int(sizeof(uint32_t))) == 0;
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  for (auto& p : shot.Pixels) p &= 0x00FFFFFF;
  return ok;
}

// Events ----------------------------------------------------------------------------

void TSdlBackend::PumpEvents() {
  if (FPumping || !OnMainThread()) return;
  FPumping = true;
  if (!FScreenApplied) ApplyScreen();
  SyncWindows();
  ApplyCursor();
  bool clipboard;
  std::string text;
  {
    std::lock_guard lock(FLock);
    clipboard = std::exchange(FClipboardPending, false);
    text = FClipboardText;
  }
  if (clipboard) GiveDesktopClipboardText(text);
  // The desktop's connection is read once per wake: SDL reads all it has
  // when a wait ends, and between waits only what SDL holds is taken,
  // unless a while has passed (a loop that never waits).
  const auto now = std::chrono::steady_clock::now();
  if (now - FLastRead >= kReadInterval) {
    SDL_PumpEvents();
    FLastRead = now;
  }
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) Handle(e);
  RemakeDestroyedWindows();
  SyncWindows();
  SayIgnoredXErrors();
  // Pixels are shown before each wait; a loop that never waits shows them
  // every while.
  if (now - FLastPresent >= kPresentInterval) {
    Present(false);
    FLastPresent = now;
  }
  FPumping = false;
}

void TSdlBackend::WaitEvents(DWORD timeout) {
  if (!OnMainThread()) return;
  if (FSettleActivation) SettleActivation();
  if (FSettleShown) SettleShown();
  Present(false);
  FLastPresent = std::chrono::steady_clock::now();
  const int ms = timeout == INFINITE ? -1 : int(std::min<DWORD>(timeout, 0x7FFFFFFF));
  // Without the event descriptor SDL waits: nothing else would wake the
  // wait on the connection when another thread posts.
  if (FX11 && FWakeFd >= 0) {
    // On X11 the wait is the backend's own: SDL's sends a wake-up to a
    // window for every event it takes in (TX11Connection::Wait).
    // The wake-up descriptor is read only when it woke the wait, not after
    // every wait: a call to the system for nothing is dear on a virtual
    // machine. Left unread, it wakes the next wait at once.
    if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) && FX11->Wait(FWakeFd, ms)) {
      FWakePending = false;
      uint64_t wakes;
      (void)!read(FWakeFd, &wakes, sizeof wakes);
    }
    SDL_PumpEvents();
  } else {
    SDL_WaitEventTimeout(nullptr, ms);
  }
  FLastRead = std::chrono::steady_clock::now();
}

void TSdlBackend::WakeEvents() {
  // One wake-up is enough, however many arrive meanwhile: through the
  // connection's wait, or SDL's queue where SDL waits.
  if (FWakePending.exchange(true)) return;
  bool sent = false;
  const uint64_t one = 1;
  if (FWakeFd >= 0) sent = write(FWakeFd, &one, sizeof one) == ssize_t(sizeof one);
  SDL_Event e{};
  e.type = FWakeEvent;
  if (SDL_PushEvent(&e) == 1) sent = true;
  if (!sent) FWakePending = false;
}

bool TSdlBackend::ScreenPoint(uint32_t windowId, int x, int y, TPoint& pt) {
  // The marks' window passes what reaches it on to the windows beneath.
  if (FOverlay && windowId == SDL_GetWindowID(FOverlay)) {
    pt = TPoint{FOverlayArea.Left + x, FOverlayArea.Top + y};
    return true;
  }
  auto it = FWindows.find(WindowOf(windowId));
  if (it == FWindows.end()) return false;
  pt = TPoint{it->second.Area.Left + x, it->second.Area.Top + y};
  return true;
}

void TSdlBackend::GiveKeyboard(HWND hWnd) {
  auto it = FWindows.find(hWnd ? GetAncestor(hWnd, GA_ROOT) : nullptr);
  if (it == FWindows.end() || !it->second.Visible || it->second.NoActivate) return;
  if (SDL_GetKeyboardFocus() != it->second.Window) SDL_SetWindowInputFocus(it->second.Window);
}

// A window a modal dialog disabled is never left the active one when the
// desktop brings it back or gives it the keyboard: the dialog it waits for
// (its enabled window on top) takes activation and the keyboard, as the
// desktop cannot know which of the two takes input.
void TSdlBackend::SettleActivation() {
  FSettleActivation = false;
  HWND active = GetActiveWindow();
  if (!active || IsWindowEnabled(active)) return;
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (h == active) break;  // the rest lie below it
    if (!IsWindowVisible(h) || !IsWindowEnabled(h) || IsIconic(h) ||
        (GetWindowLongPtr(h, GWL_EXSTYLE) & WS_EX_NOACTIVATE))
      continue;
    HWND owner = GetWindow(h, GW_OWNER);
    for (int depth = 0; owner && owner != active && depth < 16; ++depth) owner = GetWindow(owner, GW_OWNER);
    if (owner != active) continue;
    SetForegroundWindow(h);
    GiveKeyboard(h);
    return;
  }
}

// Windows the desktop shows while the program hides them are hidden there
// too: nothing would be drawn in them, nor would they take input.
void TSdlBackend::SettleShown() {
  FSettleShown = false;
  SyncWindows();
  for (auto& [hWnd, d] : FWindows)
    if (d.Mapped && !d.Visible) RequestOfDesktop(d.Window, TDesktopRequest::Hide);
}

bool TSdlBackend::GlobalPointer(TPoint& pt) {
  int x = 0, y = 0;
  SDL_GetGlobalMouseState(&x, &y);
  pt = TPoint{x - FOrigin.X, y - FOrigin.Y};
  return true;
}

// Where the pointer is while a button is held: where the desktop saw it
// when it made the event, since the window may be on the move (a caption
// dragged) and the event's point in it is then behind. Where the event
// carries no such place, the desktop's current position stands in, unless
// it stood still while the pointer moved in the window (some servers
// refresh it only from input they do not report for every move): then the
// point in the window (pt as given) counts.
void TSdlBackend::HeldPointer(TPoint& pt) {
  if (FRootFresh) {
    pt = FRoot;
    return;
  }
  TPoint global;
  GlobalPointer(global);
  const bool lagging = global == FHeldGlobal && !(pt == FHeldInWindow);
  FHeldGlobal = global;
  FHeldInWindow = pt;
  if (!lagging) pt = global;
}

void TSdlBackend::MoveTo(TPoint pt, HWND top) {
  if (pt == user::CursorPos()) return;
  TInputEvent move;
  move.Kind = TInputKind::MouseMove;
  move.Pt = pt;
  move.Window = top;
  DeliverInput(move);
}

void TSdlBackend::Handle(const SDL_Event& e) {
  if (e.type == FWakeEvent) {
    FWakePending = false;
    return;
  }
  switch (e.type) {
    case SDL_SYSWMEVENT: {
      // Comes just before what SDL makes of the same desktop event.
      int x = 0, y = 0;
      FRootFresh = RootPointerFromSdl(e, x, y);
      FRoot = TPoint{x - FOrigin.X, y - FOrigin.Y};
      break;
    }
    case SDL_WINDOWEVENT:
      HandleWindowEvent(e.window);
      break;
    case SDL_MOUSEMOTION: {
      // While a button is held the window may be on the move (a caption
      // dragged): the event's position is relative to where the window was
      // when the desktop made it, which may be behind us by a step or more,
      // so the pointer's place on the screen counts instead.
      TPoint pt;
      if (!ScreenPoint(e.motion.windowID, e.motion.x, e.motion.y, pt)) break;
      if (e.motion.state) HeldPointer(pt);
      MoveTo(pt, WindowOf(e.motion.windowID));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int button = ButtonFromSdl(e.button.button);
      TPoint pt;
      if (button < 0 || !ScreenPoint(e.button.windowID, e.button.x, e.button.y, pt)) break;
      // A press lands where, and in the window where, the desktop saw it; a
      // release where the pointer is on the screen, since what it ends (a
      // caption dragged) may have moved the window since the event was made.
      HWND top = WindowOf(e.button.windowID);
      if (e.type == SDL_MOUSEBUTTONUP) HeldPointer(pt);
      MoveTo(pt, top);
      TInputEvent press;
      press.Kind = e.type == SDL_MOUSEBUTTONDOWN ? TInputKind::ButtonDown : TInputKind::ButtonUp;
      press.Button = button;
      press.Window = top;
      DeliverInput(press);
      break;
    }
    case SDL_MOUSEWHEEL: {
      int delta = WheelDeltaFromSdl(e.wheel.y, e.wheel.direction);
      if (!delta) break;
      // The turn goes to the window under the pointer: the pointer first
      // goes where the desktop saw it.
      HWND top = WindowOf(e.wheel.windowID);
#if SDL_VERSION_ATLEAST(2, 26, 0)
      TPoint pt;
      if (ScreenPoint(e.wheel.windowID, e.wheel.mouseX, e.wheel.mouseY, pt)) MoveTo(pt, top);
#endif
      TInputEvent wheel;
      wheel.Kind = TInputKind::Wheel;
      wheel.WheelDelta = delta;
      wheel.Window = top;
      DeliverInput(wheel);
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      HandleKey(e.key);
      break;
    case SDL_TEXTINPUT:
      HandleText(e.text);
      break;
    case SDL_DISPLAYEVENT:
      ReadMonitors();
      ApplyScreen();
      break;
    case SDL_CLIPBOARDUPDATE: {
      // Perhaps another program's copy (or only a selection): looked at
      // when the program next asks.
      std::lock_guard lock(FLock);
      FClipboardUpdated = true;
      break;
    }
    default:
      break;
  }
}

// A key that types goes as its key messages, from which TranslateMessage
// makes the character, when our layout gives the character the desktop
// typed; otherwise (another layout, dead keys, input methods) the key goes
// as VK_PROCESSKEY and the typed text as characters, so nothing is typed
// twice.
void TSdlBackend::HandleKey(const SDL_KeyboardEvent& e) {
  uint16_t vk = VkFromSdlKey(e.keysym.sym, e.keysym.scancode);
  if (!vk) return;
  TInputEvent key;
  key.Vk = vk;
  if (e.type == SDL_KEYUP) {
    if (FProcessedKeys.erase(int(e.keysym.scancode))) key.Vk = VK_PROCESSKEY;
    key.Kind = TInputKind::KeyUp;
    DeliverInput(key);
    return;
  }
  key.Kind = TInputKind::KeyDown;
  // The text a key types follows its key event directly.
  SDL_Event next;
  if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
      next.type == SDL_TEXTINPUT) {
    std::string typed = next.text.text;
    bool shift = e.keysym.mod & KMOD_SHIFT;
    short scan = typed.size() == 1 && uint8_t(typed[0]) < 0x80 ? VkKeyScan(typed[0]) : short(-1);
    if (scan != -1 && uint16_t(scan & 0xFF) == vk && bool(scan & 0x100) == shift &&
        !(e.keysym.mod & KMOD_CAPS)) {
      FTranslatedText.push_back(typed);
    } else {
      key.Vk = VK_PROCESSKEY;
      FProcessedKeys.insert(int(e.keysym.scancode));
    }
  }
  DeliverInput(key);
}

void TSdlBackend::HandleText(const SDL_TextInputEvent& e) {
  std::string typed = e.text;
  if (!FTranslatedText.empty() && FTranslatedText.front() == typed) {
    FTranslatedText.pop_front();
    return;
  }
  TInputEvent text;
  text.Kind = TInputKind::Text;
  text.Text = typed;
  DeliverInput(text);
}

void TSdlBackend::HandleWindowEvent(const SDL_WindowEvent& e) {
  HWND hWnd = WindowOf(e.windowID);
  auto it = FWindows.find(hWnd);
  if (!hWnd || it == FWindows.end()) return;
  TDesktopWindow& d = it->second;
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      PostMessage(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case SDL_WINDOWEVENT_MOVED: {
      // The desktop moved it (the window manager, for decorated windows).
      // SDL reads where an X11 window moved against its parent as it is
      // when SDL reads the event, which a window manager may have changed
      // since (taking the window into a frame): where the desktop says
      // where the window is now, that counts.
      int x = e.data1, y = e.data2;
      DesktopPlace(d.Window, x, y);
      int dx = x - FOrigin.X - d.Area.Left, dy = y - FOrigin.Y - d.Area.Top;
      if (!dx && !dy) break;
      RECT wr;
      GetWindowRect(hWnd, &wr);
      d.Area = Bounds(d.Area.Left + dx, d.Area.Top + dy, d.Area.Width(), d.Area.Height());
      SetWindowPos(hWnd, nullptr, wr.Left + dx, wr.Top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      d.ShowAll = true;  // a new surface, or a window the server cleared
      int dw = e.data1 - d.Area.Width(), dh = e.data2 - d.Area.Height();
      if (!dw && !dh) break;
      RECT wr;
      GetWindowRect(hWnd, &wr);
      d.Area = Bounds(d.Area.Left, d.Area.Top, e.data1, e.data2);
      SetWindowPos(hWnd, nullptr, 0, 0, wr.Width() + dw, wr.Height() + dh,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      break;
    }
    case SDL_WINDOWEVENT_MINIMIZED: {
      // The desktop minimised it: the program hears it as the system
      // command, as from its own minimise button. A window without one (a
      // dialog the desktop minimised with its owner) is left as it is in
      // the window system, whole and ready for when the desktop brings it
      // back; its owner's minimising hides it meanwhile. SDL says the same
      // of a window the program hid, which the desktop holds in no
      // minimised state.
      bool minimized = true;
      if (DesktopHoldsMinimized(d.Window, minimized) && !minimized) break;
      d.Iconic = true;
      if (!(GetWindowLongPtr(hWnd, GWL_STYLE) & WS_MINIMIZEBOX)) break;
      d.Minimized = true;
      if (!IsIconic(hWnd)) PostMessage(hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
      break;
    }
    case SDL_WINDOWEVENT_SHOWN:
      // The desktop mapped it, perhaps a while after it was asked to: as
      // the active window it takes the keyboard now. One the program hides
      // (a dialog the desktop held minimised and brought back with its
      // owner) is hidden once the program has handled what came with it,
      // unless that showed it. (Brought back from minimised, it comes with
      // SDL_WINDOWEVENT_RESTORED too.)
      d.Mapped = true;
      if (!d.Visible) FSettleShown = true;
      else if (hWnd == GetActiveWindow()) GiveKeyboard(hWnd);
      break;
    case SDL_WINDOWEVENT_HIDDEN:
      d.Mapped = false;
      break;
    case SDL_WINDOWEVENT_RESTORED:
      if (!d.Iconic && !d.Minimized) break;  // also sent when a maximised window returns
      d.Iconic = false;
      d.Minimized = false;
      // The desktop dropped its pixels meanwhile. Shown by the desktop, a
      // window is not minimised in the window system, and the active one
      // takes the keyboard.
      d.ShowAll = true;
      if (IsIconic(hWnd)) PostMessage(hWnd, WM_SYSCOMMAND, SC_RESTORE, 0);
      if (hWnd == GetActiveWindow()) GiveKeyboard(hWnd);
      FSettleActivation = true;
      break;
    case SDL_WINDOWEVENT_LEAVE: {
      // The pointer went to a window of another program or to the desktop:
      // mouse tracking ends, unless a capture keeps the pointer ours.
      TInputEvent leave;
      leave.Kind = TInputKind::MouseMove;
      leave.Pt = user::CursorPos();
      HeldPointer(leave.Pt);
      leave.Outside = true;
      DeliverInput(leave);
      break;
    }
    case SDL_WINDOWEVENT_EXPOSED:
      // The desktop lost what it showed: a surface still holds it; pixels
      // put straight are put again.
      if (d.Pixels) d.ShowAll = true;
      else if (!d.ShowAll) SDL_UpdateWindowSurface(d.Window);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // The desktop gave it the keyboard: it becomes the active window,
      // unless it is one that never takes activation (a bare X server gives
      // the keyboard to every window shown) or one a modal dialog disabled:
      // those hand the keyboard to the active window.
      if (d.NoActivate || !IsWindowEnabled(hWnd)) GiveKeyboard(GetActiveWindow());
      else if (GetActiveWindow() != hWnd) SetForegroundWindow(hWnd);
      FSettleActivation = true;
      break;
    default:
      break;
  }
}

// Cursors and the clipboard --------------------------------------------------------

void TSdlBackend::CursorChanged(HCURSOR cursor, int standardId) {
  {
    std::lock_guard lock(FLock);
    FCursor = cursor;
    FCursorId = standardId;
    FCursorChanged = true;
  }
  if (OnMainThread()) ApplyCursor();
}

// A desktop cursor from a cursor's image: drawn on black and on white, the
// difference gives each pixel's cover.
SDL_Cursor* TSdlBackend::MakeCursor(HCURSOR cursor) {
  ICONINFO info{};
  if (!GetIconInfo(cursor, &info)) return nullptr;
  BITMAP bm{};
  GetObject(info.hbmMask, sizeof bm, &bm);
  int cx = bm.bmWidth, cy = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
  DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (cx <= 0 || cy <= 0 || cx > 256 || cy > 256) return nullptr;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = cx;
  bi.bmiHeader.biHeight = -cy;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  HDC dc = CreateCompatibleDC(nullptr);
  uint32_t* planes[2] = {nullptr, nullptr};
  HBITMAP bitmaps[2];
  for (int i = 0; i < 2; ++i) {
    void* bits = nullptr;
    bitmaps[i] = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    planes[i] = static_cast<uint32_t*>(bits);
    if (!bitmaps[i]) continue;
    HGDIOBJ old = SelectObject(dc, bitmaps[i]);
    RECT all{0, 0, cx, cy};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(i ? WHITE_BRUSH : BLACK_BRUSH)));
    DrawIconEx(dc, 0, 0, cursor, cx, cy, 0, nullptr, DI_NORMAL);
    SelectObject(dc, old);
  }
  SDL_Cursor* made = nullptr;
  if (planes[0] && planes[1]) {
    std::vector<uint32_t> argb(size_t(cx) * size_t(cy));
    for (size_t i = 0; i < argb.size(); ++i) {
      uint32_t b = planes[0][i] & 0xFFFFFF, w = planes[1][i] & 0xFFFFFF;
      int cover = 255 - std::clamp(int((w >> 8) & 0xFF) - int((b >> 8) & 0xFF), 0, 255);
      argb[i] = cover ? (uint32_t(cover) << 24) | b : 0;
    }
    if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), cx, cy, 32, cx * 4,
                                                            SDL_PIXELFORMAT_ARGB8888)) {
      made = SDL_CreateColorCursor(s, int(info.xHotspot), int(info.yHotspot));
      SDL_FreeSurface(s);
    }
  }
  for (HBITMAP b : bitmaps)
    if (b) DeleteObject(b);
  DeleteDC(dc);
  return made;
}

void TSdlBackend::ApplyCursor() {
  HCURSOR cursor;
  int id;
  {
    std::lock_guard lock(FLock);
    if (!FCursorChanged) return;
    FCursorChanged = false;
    cursor = FCursor;
    id = FCursorId;
  }
  if (!cursor) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  SDL_Cursor*& made = FCursors[cursor];
  if (!made) {
    int system = SdlCursorFor(id);
    made = system >= 0 ? SDL_CreateSystemCursor(SDL_SystemCursor(system)) : MakeCursor(cursor);
    if (!made) made = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  }
  if (made) SDL_SetCursor(made);
  SDL_ShowCursor(SDL_ENABLE);
}

void TSdlBackend::SetDesktopClipboardText(const std::string& text) {
  {
    std::lock_guard lock(FLock);
    FClipboardText = text;
    FClipboardPending = !OnMainThread();
    FClipboardOwned = true;
    FClipboardUpdated = false;
  }
  if (OnMainThread()) GiveDesktopClipboardText(text);
  else WakeEvents();
}

// On the main thread. SDL sets the desktop's text in one request on X11,
// never in parts (INCR), and the server refuses a request beyond its
// largest (some 16 MB) with an error, and the desktop gets nothing: a longer text
// leaves the desktop's clipboard empty instead, and the program keeps it
// for its own pastes.
void TSdlBackend::GiveDesktopClipboardText(const std::string& text) {
  const bool fits = !FX11 || text.size() <= FX11->LargestProperty();
  // SDL takes the text up to its first nul.
  const std::string given = fits ? std::string(text.c_str()) : std::string();
  {
    std::lock_guard lock(FLock);
    FClipboardGiven = given;
  }
  if (!fits && SayAgain(++FClipboardTextsLeftOut, FClipboardTextsLeftOutSaid)) {
    char said[200];
    std::snprintf(said, sizeof said,
                  "Clipboard text of %zu bytes is longer than the desktop takes at once (%zu): "
                  "the desktop's clipboard is left empty (%llu so far)",
                  text.size(), FX11->LargestProperty(),
                  static_cast<unsigned long long>(FClipboardTextsLeftOut));
    OutputDebugString(said);
  }
  SDL_SetClipboardText(given.c_str());
}

bool TSdlBackend::GetDesktopClipboardText(std::string& text) {
  if (!OnMainThread()) {
    // Other threads see what this program put there last.
    std::lock_guard lock(FLock);
    text = FClipboardText;
    return !text.empty();
  }
  if (!SDL_HasClipboardText()) return false;
  char* got = SDL_GetClipboardText();
  if (!got) return false;
  text = got;
  SDL_free(got);
  return !text.empty();
}

bool TSdlBackend::OwnsDesktopClipboard() {
  std::string given;
  {
    std::lock_guard lock(FLock);
    if (!FClipboardOwned || !FClipboardUpdated || !OnMainThread()) return FClipboardOwned;
    FClipboardUpdated = false;
    given = FClipboardGiven;
  }
  // The desktop's text is still ours unless another program put its own.
  std::string now;
  if (char* got = SDL_GetClipboardText()) {
    now = got;
    SDL_free(got);
  }
  std::lock_guard lock(FLock);
  if (now != given && FClipboardGiven == given) FClipboardOwned = false;
  return FClipboardOwned;
}

TSdlBackend* InUse() {
  if (!OnMainThread()) return nullptr;
  return dynamic_cast<TSdlBackend*>(&Backend());
}

}  // namespace

std::unique_ptr<TUserBackend> CreateSdlBackend() {
  if (!OnMainThread() || !LoadSdlLibrary()) return nullptr;
  auto backend = std::make_unique<TSdlBackend>();
  if (!backend->Start()) return nullptr;
  return backend;
}

bool DesktopWindowArea(HWND hWnd, TRect& area) {
  TSdlBackend* b = InUse();
  return b && b->AreaOf(hWnd, area);
}

bool CaptureDesktopWindow(HWND hWnd, headless::TScreenshot& shot) {
  TSdlBackend* b = InUse();
  return b && b->Capture(hWnd, shot);
}

}  // namespace plat::sdl
