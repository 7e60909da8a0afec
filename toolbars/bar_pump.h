// The bar windows' hold on the message flow: pumps that dispatch only one
// kind of pending message, and mouse-leave tracking (through the system's
// tracking, or a polling timer when the system has none).
//
// Implemented in bar_pump.cpp.
#pragma once

#include "toolbars/bar_types.h"

namespace toolbars {

// Dispatch the pending mouse (or paint) messages only; a WM_QUIT met on
// the way is posted again.
void DispatchMouseMessages();
void DispatchPaintMessages();

// Mouse-leave tracking: the window gets WM_MOUSELEAVE once the cursor has
// left it (through the system's tracking, or a 50 ms polling timer when
// the system has none).
bool IsMouseTracked(plat::HWND Window);
void BeginMouseTracking(plat::HWND Window);
void EndMouseTracking(plat::HWND Window);

}  // namespace toolbars
