// Internal to the toolbar library: the unit's state that only the
// library's own files reach (the looked-up mouse-tracking function, the
// window-class name buffer of the hooks, the hook handles), and the steps
// the unit's start-up and shutdown run in the library's other files.
#pragma once

#include <functional>

#include "platform/user/input.h"
#include "toolbars/bar_types.h"

namespace toolbars::internal {

using TTrackMouseEventProc = plat::BOOL (*)(plat::TRACKMOUSEEVENT*);
// "TrackMouseEvent" of the system's "USER32" module, looked up at
// start-up; nil when the system has none (then tracking polls).
extern TTrackMouseEventProc TrackMouseEventProc;
// Read by the call-window-procedure hook for window class names.
inline constexpr int kClassNameBufferSize = 256;
extern char* ClassNameBuffer;

// The thread hooks the first manager installs and the last one removes.
extern plat::HHOOK KeyboardHook;
extern plat::HHOOK MouseHook;
extern plat::HHOOK CallWndProcHook;

// Calls Proc for every live bar window of Manager (all of them for nil),
// re-checking each window before the call.
void ForEachBarControl(TcbBarManager* Manager, const std::function<void(TCustomcbBarControl*)>& Proc);

// The published properties of the framework's streamed classes.
void RegisterPublished();
void UnregisterPublished();
// The drag cursors, drawn by the framework, in the cursor tables.
void LoadDragCursors();
void FreeDragCursors();
// Stops mouse-leave polling and forgets the polled window.
void ResetMouseTracking();
// Forgets a popup the mouse hook left for the message loop, and its window.
void FreePendingPopup();
// Stops the hint timers and hides the hint when they run for Manager, so
// that no timer reaches a manager that went.
void HintManagerGone(TcbBarManager* Manager);

}  // namespace toolbars::internal
