// The desktop backend: real windows through SDL2 on X11 or Wayland. Each
// visible top-level window gets one SDL window that shows its backing
// store; the children are composed by the window system. Windows with a
// caption take the desktop's decorations and show their client area;
// pop-ups and tool windows are borderless and show the whole window, frame
// included, as the window system draws it. Desktop input arrives on the
// main thread and goes through DeliverInput like any other.
#pragma once

#include <memory>

#include "platform/user/backend.h"
#include "platform/user/backends/headless/headless.h"

namespace plat::sdl {

// Starts SDL's video on the calling thread, which must be the main one;
// nil when SDL cannot be loaded or no display can be opened.
std::unique_ptr<TUserBackend> CreateSdlBackend();

// The screen rectangle a top-level window's desktop window covers (its
// client area when the desktop decorates it). Main thread, desktop backend
// in use; false otherwise or when the window has no desktop window.
bool DesktopWindowArea(HWND hWnd, TRect& area);

// What the desktop window of a top-level window shows, read back from its
// surface after the latest painting was put on it. Same conditions.
bool CaptureDesktopWindow(HWND hWnd, headless::TScreenshot& shot);

}  // namespace plat::sdl
