// Internal to the window system's desktop backend: SDL, loaded when the
// desktop backend starts, so a program that shows nothing on a desktop (no
// display, a tool, the tests) starts without it and without the many
// libraries it brings (the X11, Wayland, sound and bus libraries). Its
// functions keep their own names here, as pointers in namespace plat::sdl
// that the loading fills, so the backend calls them as SDL documents them;
// none may be called before LoadSdlLibrary() succeeded. A call of an SDL
// function missing from the list goes to SDL's own symbol, which no program
// links: the link names it.
#pragma once

#include <SDL.h>
#include <SDL_shape.h>

#include "platform/user/modules.h"

// As SDL_syswm.h declares it: that header brings the X11 headers, whose
// names only sdl_x11.cpp may see.
struct SDL_SysWMinfo;
extern "C" SDL_bool SDL_GetWindowWMInfo(SDL_Window* window, SDL_SysWMinfo* info);

// The functions the desktop backend calls (SDL_BlitSurface is SDL_UpperBlit).
#define PLAT_SDL_FUNCTIONS(X)                                                                     \
  X(SDL_InitSubSystem) X(SDL_QuitSubSystem) X(SDL_GetError) X(SDL_SetHint)                        \
  X(SDL_SetHintWithPriority) X(SDL_free) X(SDL_EventState) X(SDL_HasEvents) X(SDL_PeepEvents)     \
  X(SDL_PumpEvents) X(SDL_PushEvent) X(SDL_RegisterEvents) X(SDL_WaitEventTimeout)                \
  X(SDL_StartTextInput) X(SDL_GetNumVideoDisplays) X(SDL_GetDisplayBounds)                        \
  X(SDL_GetDisplayUsableBounds) X(SDL_CreateWindow) X(SDL_CreateShapedWindow)                     \
  X(SDL_SetWindowShape) X(SDL_DestroyWindow) X(SDL_GetWindowID) X(SDL_GetWindowPosition)          \
  X(SDL_SetWindowPosition) X(SDL_GetWindowSize) X(SDL_SetWindowSize) X(SDL_SetWindowTitle)        \
  X(SDL_SetWindowAlwaysOnTop) X(SDL_SetWindowInputFocus) X(SDL_SetWindowModalFor) X(SDL_GetWindowFlags) \
  X(SDL_ShowWindow) X(SDL_HideWindow) X(SDL_MinimizeWindow) X(SDL_RestoreWindow)                  \
  X(SDL_GetWindowWMInfo) X(SDL_GetKeyboardFocus) X(SDL_GetGlobalMouseState)                       \
  X(SDL_GetWindowSurface) X(SDL_UpdateWindowSurface) X(SDL_UpdateWindowSurfaceRects)              \
  X(SDL_CreateRGBSurfaceWithFormat) X(SDL_CreateRGBSurfaceWithFormatFrom) X(SDL_FreeSurface)      \
  X(SDL_LockSurface) X(SDL_UnlockSurface) X(SDL_SetSurfaceBlendMode) X(SDL_UpperBlit)             \
  X(SDL_ConvertPixels) X(SDL_CreateColorCursor) X(SDL_CreateSystemCursor) X(SDL_FreeCursor)       \
  X(SDL_SetCursor) X(SDL_ShowCursor) X(SDL_HasClipboardText) X(SDL_GetClipboardText)              \
  X(SDL_SetClipboardText)

namespace plat::sdl {

PLAT_SDL_FUNCTIONS(PLAT_LIBRARY_POINTER)

// Loads SDL (the major version the program was built with) at the first
// call; false, with the reason on the debug output, when it is missing.
// Main thread.
bool LoadSdlLibrary();

}  // namespace plat::sdl
