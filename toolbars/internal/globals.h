// Internal to the toolbar library: the unit's state that only the
// library's own files reach (the looked-up mouse-tracking function, the
// window-class name buffer of the hooks, the hook handles), and the steps
// the unit's start-up and shutdown (toolbars_unit.cpp) and the managers run
// in the library's other files.
#pragma once

#include "platform/user/input.h"
#include "toolbars/bar_types.h"

namespace toolbars::internal {

using TTrackMouseEventProc = plat::BOOL (*)(plat::TRACKMOUSEEVENT*);
// "TrackMouseEvent" of the system's "USER32" module, looked up at
// start-up; nil when the system has none (then tracking polls). In
// bar_pump.cpp.
extern TTrackMouseEventProc TrackMouseEventProc;
// Stops mouse-leave polling and forgets the polled window (bar_pump.cpp).
void ResetMouseTracking();

// Read by the call-window-procedure hook for window class names.
inline constexpr int kClassNameBufferSize = 256;
extern char* ClassNameBuffer;
// The thread hooks the first manager installs and the last one removes
// (bar_hooks.cpp): installing adds the missing ones; removing takes all
// three off and forgets a popup the mouse hook left for the message loop.
extern plat::HHOOK KeyboardHook;
extern plat::HHOOK MouseHook;
extern plat::HHOOK CallWndProcHook;
void InstallBarHooks();
void RemoveBarHooks();
// Forgets a popup the mouse hook left for the message loop, and its window
// (bar_popup_menu.cpp).
void FreePendingPopup();

// The shared hint window, made with the first manager and freed with the
// last; stopping the hint timers and hiding the hint when they run for a
// manager that goes, so that no timer reaches it (bar_hint.cpp).
void CreateBarHintWindow();
void FreeBarHintWindow();
void HintManagerGone(TcbBarManager* Manager);

// The registries (bar_registry.cpp): made at start-up; at shutdown the
// item-class registry and the bar windows' list are freed, and the
// temporary items taken out one by one before their list goes.
void CreateRegistries();
void FreeItemClassRegistry();
void FreeBarControlList();
TcbBarItem* TakeLastTempItem();
void FreeTempItemList();
// Frees the temporary items still alive, then their list (bar_item.cpp).
void FreeTempItems();
// The list of live managers (bar_manager.cpp); freeing it frees the
// managers still in it.
void CreateBarManagerList();
void FreeBarManagers();

// The published properties of the framework's streamed classes
// (bar_published.cpp).
void RegisterPublished();
void UnregisterPublished();
// The drag cursors, drawn by the framework, in the cursor tables
// (bar_cursors.cpp).
void LoadDragCursors();
void FreeDragCursors();

}  // namespace toolbars::internal
