// Internal to the toolbar library: the message loop of the framework's
// drags and menus (moving a bar, tearing a menu off, dragging a command
// while customising, a floating bar's close button, a popup menu).
// Application code runs inside such a loop (timers, posted messages, a
// form's Release()) and may free what the loop works on, so the loop
// watches every component it touches and ends once one of them goes; the
// code after it asks Alive() before touching any of them again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/user/queue.h"
#include "platform/rtl/free_watch.h"

namespace toolbars::internal {

// What the loop does with a message its handler has seen.
enum TLoopAction : uint8_t { laDispatch, laDrop, laEnd };

class TCaptureLoop {
 public:
  TCaptureLoop() = default;
  // Gives the capture back if its window still holds it, and asks again
  // for a quit the loop took.
  ~TCaptureLoop();
  TCaptureLoop(const TCaptureLoop&) = delete;
  TCaptureLoop& operator=(const TCaptureLoop&) = delete;

  // Captures the mouse for Window, whose capture the loop then lives on;
  // false (and nothing captured) for nil. Without a capture the loop lives
  // on its Running test.
  bool Capture(plat::HWND Window);
  // Gives the capture back now if its window still holds it.
  void ReleaseCapture();

  // The loop ends once Component goes (nil is ignored).
  void Watch(plat::TComponent* Component);
  // True while every watched component lives.
  bool Alive() const;
  // Whether the watched Component lives (only compared, never touched).
  bool Lives(const plat::TComponent* Component) const;

  // Takes messages while the capture window holds the capture, Running
  // (when given) holds and every watched component lives; Handle sees each
  // message first and says what becomes of it (dispatched after
  // translation, dropped, or the end of the loop). A quit or a failure to
  // get a message ends the loop; a message taken when the loop should no
  // longer run belongs to the loop outside and goes back to the queue.
  void Run(const std::function<TLoopAction(plat::MSG&)>& Handle, const std::function<bool()>& Running = nullptr);
  // The loop ended on a quit (asked for again when the loop goes).
  bool GetQuit() const { return FQuit; }

 private:
  bool Going(const std::function<bool()>& Running) const;

  struct TWatched {
    const plat::TComponent* Component;
    std::unique_ptr<plat::TFreeWatch> Watch;
  };

  plat::HWND FCapture = nullptr;
  std::vector<TWatched> FWatches;
  bool FQuit = false;
  int FExitCode = 0;
};

}  // namespace toolbars::internal
