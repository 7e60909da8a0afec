// Internal to the window system's desktop backend: how SDL's keys, mouse
// buttons, wheel steps and system cursors map to the window system's.
// Pure tables, so they are tested without a display.
#pragma once

#include <SDL_keycode.h>
#include <SDL_mouse.h>

#include <cstdint>

namespace plat::sdl {

// The virtual key of an SDL key: the layout's key code first (letters
// follow the user's layout), the key's place on a US keyboard for keys
// whose code is not one we know; 0 for keys the window system has no
// virtual key for.
uint16_t VkFromSdlKey(SDL_Keycode key, SDL_Scancode scan);

// The window system's button number (0 left, 1 right, 2 middle) of an SDL
// button, or -1 for buttons it does not report.
int ButtonFromSdl(uint8_t button);

// WM_MOUSEWHEEL's delta for an SDL wheel step: 120 a notch, positive away
// from the user, whatever the device's direction setting.
int WheelDeltaFromSdl(int32_t y, uint32_t direction);

// The SDL system cursor that stands for a standard cursor (IDC_*), or -1
// when SDL has none like it.
int SdlCursorFor(int standardId);

}  // namespace plat::sdl
