// The backend in use, monitors, and the process identity.
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <mutex>

#include "platform/rtl/thread.h"
#include "platform/rtl/never_destroyed.h"
#include "platform/user/backend.h"
#include "platform/user/backends/headless/headless.h"
#include "platform/user/backends/sdl/sdl_backend.h"
#include "platform/user/internal/window.h"

namespace plat {

namespace {

// Current is read and replaced only under Lock; it stays empty until Backend chooses a backend or
// SetBackend installs one.
struct TBackendSlot {
  std::mutex Lock;
  std::unique_ptr<TUserBackend> Current;
};

TBackendSlot& Slot() {
  static TNeverDestroyed<TBackendSlot> s;
  return *s;
}

// Copies readable without the lock; they are written only while the slot's lock is held.
std::atomic<bool> gRunsWaits{false};
std::atomic<bool> gDesktopUnavailable{false};

// A non-empty ZANDREL_BACKEND alone decides, and only the exact value "sdl" asks for the desktop;
// any other value means headless. Without it, a non-empty DISPLAY or WAYLAND_DISPLAY asks for the
// desktop.
bool WantsDesktop() {
  const char* choice = std::getenv("ZANDREL_BACKEND");
  if (choice && *choice) return std::strcmp(choice, "sdl") == 0;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

}  // namespace

TUserBackend& Backend() {
  TBackendSlot& s = Slot();
  std::lock_guard lock(s.Lock);
  // The lock is held while the desktop backend starts, so a second thread's first call waits for
  // this choice instead of making another backend. gDesktopUnavailable becomes true only when the
  // desktop was wanted and CreateSdlBackend gave null.
  if (!s.Current) {
    const bool desktop = WantsDesktop();
    if (desktop) s.Current = sdl::CreateSdlBackend();
    if (!s.Current) {
      gDesktopUnavailable = desktop;
      s.Current = std::make_unique<headless::THeadlessBackend>();
    }
    gRunsWaits = s.Current->RunsWaits();
  }
  return *s.Current;
}

// Either side may be null: installing null leaves gRunsWaits false and lets the next Backend call
// choose again; gDesktopUnavailable keeps what the first choice set.
std::unique_ptr<TUserBackend> SetBackend(std::unique_ptr<TUserBackend> newBackend) {
  TBackendSlot& s = Slot();
  std::lock_guard lock(s.Lock);
  std::swap(s.Current, newBackend);
  gRunsWaits = s.Current && s.Current->RunsWaits();
  return newBackend;
}

// False until a backend is chosen, since it never calls Backend.
bool BackendRunsWaits() { return gRunsWaits; }

bool DesktopUnavailable() {
  Backend();
  return gDesktopUnavailable;
}

// The process's id is its main thread's, which the runtime keeps.
DWORD GetCurrentProcessId() { return MainThreadID(); }

}  // namespace plat

namespace plat::user {

// Picks the monitor nearest p by squared distance to its Bounds, with Right and Bottom counted as
// outside, so a point inside gives 0. Example: Bounds(0, 0, 1024, 768) and p = (1030, 100) give dx
// 7, dy 0, d 49. Strict < keeps the earlier monitor on a tie, so the primary wins.
TRect WorkAreaNear(TPoint p) {
  auto monitors = Backend().Monitors();
  if (monitors.empty()) return Bounds(0, 0, 1024, 768);
  const TMonitorSpec* best = &monitors.front();
  int64_t bestDist = INT64_MAX;
  for (auto& m : monitors) {
    int64_t dx = p.X < m.Bounds.Left ? m.Bounds.Left - p.X
                 : p.X >= m.Bounds.Right ? p.X - m.Bounds.Right + 1 : 0;
    int64_t dy = p.Y < m.Bounds.Top ? m.Bounds.Top - p.Y
                 : p.Y >= m.Bounds.Bottom ? p.Y - m.Bounds.Bottom + 1 : 0;
    int64_t d = dx * dx + dy * dy;
    if (d < bestDist) {
      bestDist = d;
      best = &m;
    }
  }
  return best->WorkArea;
}

}  // namespace plat::user
