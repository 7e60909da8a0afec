// The message loop of the framework's drags and menus, watching what it
// touches.
#include "toolbars/internal/capture_loop.h"

#include "platform/forms/control_canvas.h"
#include "platform/user/input.h"

namespace toolbars::internal {

using namespace plat;

// On destruction, releases the capture this loop holds. If GetMessage returned WM_QUIT during Run,
// the quit is posted again with its exit code, so the loop outside this one still receives it.
TCaptureLoop::~TCaptureLoop() {
  ReleaseCapture();
  if (FQuit) PostQuitMessage(FExitCode);
}

bool TCaptureLoop::Capture(HWND Window) {
  FCapture = Window;
  if (Window == nullptr) return false;
  SetCapture(Window);
  return true;
}

void TCaptureLoop::ReleaseCapture() {
  if (FCapture != nullptr && GetCapture() == FCapture) ::plat::ReleaseCapture();
}

void TCaptureLoop::Watch(TComponent* Component) {
  if (Component != nullptr)
    FWatches.push_back(TWatched{Component, std::make_unique<plat::TFreeWatch>(Component)});
}

// False as soon as any watched component has been freed; each component passed to Watch counts.
bool TCaptureLoop::Alive() const {
  for (const TWatched& Watched : FWatches)
    if (Watched.Watch->Freed()) return false;
  return true;
}

// False only when Component was watched and has been freed; a component never watched always
// counts as alive.
bool TCaptureLoop::Lives(const TComponent* Component) const {
  for (const TWatched& Watched : FWatches)
    if (Watched.Component == Component && Watched.Watch->Freed()) return false;
  return true;
}

// The loop stops when another window has taken the capture set by Capture, when a watched
// component was freed, or when the caller's predicate returns false.
bool TCaptureLoop::Going(const std::function<bool()>& Running) const {
  if (FCapture != nullptr && GetCapture() != FCapture) return false;
  return Alive() && (!Running || Running());
}

void TCaptureLoop::Run(const std::function<TLoopAction(MSG&)>& Handle, const std::function<bool()>& Running) {
  while (Going(Running)) {
    FreeDeviceContexts();
    MSG Msg;
    const BOOL Got = GetMessage(&Msg, nullptr, 0, 0);
    if (Got == 0) {
      FQuit = true;
      FExitCode = int(Msg.wParam);
      return;
    }
    if (Got < 0) return;
    // A message fetched after the loop should stop is posted back to its window, so the next loop
    // can handle it.
    if (!Going(Running)) {
      PostMessage(Msg.hwnd, Msg.message, Msg.wParam, Msg.lParam);
      return;
    }
    switch (Handle(Msg)) {
      case laEnd:
        return;
      // laDrop swallows the message without translating or dispatching it.
      case laDrop:
        continue;
      case laDispatch:
        TranslateMessage(&Msg);
        DispatchMessage(&Msg);
        break;
    }
  }
}

}  // namespace toolbars::internal
