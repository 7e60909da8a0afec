// The SDL backend's key, button, wheel and cursor tables.
#include "platform/user/backends/sdl/sdl_input_map.h"

#include "platform/gdi/gdi.h"
#include "platform/user/input.h"

namespace plat::sdl {

namespace {

// Pairs one SDL key code with the virtual key it produces.
struct TKeyPair {
  SDL_Keycode Key;
  uint16_t Vk;
};

// Searched front to back, first match wins; left and right Shift, Ctrl and Alt fold into one
// virtual key each, while the two GUI keys keep separate ones.
constexpr TKeyPair kKeys[] = {
    {SDLK_RETURN, VK_RETURN}, {SDLK_KP_ENTER, VK_RETURN}, {SDLK_ESCAPE, VK_ESCAPE},
    {SDLK_BACKSPACE, VK_BACK}, {SDLK_TAB, VK_TAB}, {SDLK_SPACE, VK_SPACE},
    {SDLK_CAPSLOCK, VK_CAPITAL}, {SDLK_NUMLOCKCLEAR, VK_NUMLOCK}, {SDLK_SCROLLLOCK, VK_SCROLL},
    {SDLK_PAUSE, VK_PAUSE}, {SDLK_PRINTSCREEN, VK_SNAPSHOT}, {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE}, {SDLK_HOME, VK_HOME}, {SDLK_END, VK_END}, {SDLK_PAGEUP, VK_PRIOR},
    {SDLK_PAGEDOWN, VK_NEXT}, {SDLK_LEFT, VK_LEFT}, {SDLK_RIGHT, VK_RIGHT}, {SDLK_UP, VK_UP},
    {SDLK_DOWN, VK_DOWN}, {SDLK_LSHIFT, VK_SHIFT}, {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL}, {SDLK_RCTRL, VK_CONTROL}, {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU}, {SDLK_LGUI, VK_LWIN}, {SDLK_RGUI, VK_RWIN},
    {SDLK_APPLICATION, VK_APPS}, {SDLK_HELP, VK_HELP}, {SDLK_CLEAR, VK_CLEAR},
    {SDLK_KP_MULTIPLY, VK_MULTIPLY}, {SDLK_KP_PLUS, VK_ADD}, {SDLK_KP_MINUS, VK_SUBTRACT},
    {SDLK_KP_PERIOD, VK_DECIMAL}, {SDLK_KP_DIVIDE, VK_DIVIDE},
    {SDLK_SEMICOLON, VK_OEM_1}, {SDLK_EQUALS, VK_OEM_PLUS}, {SDLK_COMMA, VK_OEM_COMMA},
    {SDLK_MINUS, VK_OEM_MINUS}, {SDLK_PERIOD, VK_OEM_PERIOD}, {SDLK_SLASH, VK_OEM_2},
    {SDLK_BACKQUOTE, VK_OEM_3}, {SDLK_LEFTBRACKET, VK_OEM_4}, {SDLK_BACKSLASH, VK_OEM_5},
    {SDLK_RIGHTBRACKET, VK_OEM_6}, {SDLK_QUOTE, VK_OEM_7},
};

// Keys by their place, for layouts whose code for the key is a character
// the table above does not hold.
struct TScanPair {
  SDL_Scancode Scan;
  uint16_t Vk;
};

// The fallback by scancode, reached only after the key code found nothing; both backslash places
// give VK_OEM_5.
constexpr TScanPair kPlaces[] = {
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1}, {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA}, {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD}, {SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDL_SCANCODE_GRAVE, VK_OEM_3}, {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5}, {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_5},
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6}, {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
};

}  // namespace

// The order is key-code ranges, key-code table, scancode letters and digits, scancode table, then
// 0.
uint16_t VkFromSdlKey(SDL_Keycode key, SDL_Scancode scan) {
  // Letter key codes are lowercase characters, while letter virtual keys are uppercase: SDLK_c
  // gives 'A' + 2 = 'C'.
  if (key >= SDLK_a && key <= SDLK_z) return uint16_t('A' + (key - SDLK_a));
  // Digit key codes are the characters '0' to '9', which are also their virtual keys.
  if (key >= SDLK_0 && key <= SDLK_9) return uint16_t(key);
  // Only F1 to F12 map here; higher function keys fall through to the table and scancodes.
  if (key >= SDLK_F1 && key <= SDLK_F12) return uint16_t(VK_F1 + (key - SDLK_F1));
  // SDL orders the keypad as 1 to 9 then 0, so 0 is handled on its own: SDLK_KP_3 gives VK_NUMPAD0
  // + 3.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return uint16_t(VK_NUMPAD0 + 1 + (key - SDLK_KP_1));
  if (key == SDLK_KP_0) return VK_NUMPAD0;
  for (const auto& k : kKeys)
    if (k.Key == key) return k.Vk;
  // Reached when the layout's code is a character with no entry, so the letter comes from the
  // key's US place.
  if (scan >= SDL_SCANCODE_A && scan <= SDL_SCANCODE_Z)
    return uint16_t('A' + (scan - SDL_SCANCODE_A));
  // Scancodes also run 1 to 9 then 0.
  if (scan >= SDL_SCANCODE_1 && scan <= SDL_SCANCODE_9) return uint16_t('1' + (scan - SDL_SCANCODE_1));
  if (scan == SDL_SCANCODE_0) return '0';
  for (const auto& p : kPlaces)
    if (p.Scan == scan) return p.Vk;
  return 0;
}

// The side buttons and any higher ones give -1.
int ButtonFromSdl(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

int WheelDeltaFromSdl(int32_t y, uint32_t direction) {
  constexpr int kWheelDelta = 120;
  // A flipped device reports the opposite sign, so y = 2 flipped gives -240.
  int notches = direction == SDL_MOUSEWHEEL_FLIPPED ? -y : y;
  return notches * kWheelDelta;
}

// Returns int rather than SDL_SystemCursor so -1 can mean none.
int SdlCursorFor(int standardId) {
  switch (standardId) {
    case IDC_ARROW: return SDL_SYSTEM_CURSOR_ARROW;
    case IDC_IBEAM: return SDL_SYSTEM_CURSOR_IBEAM;
    case IDC_WAIT: return SDL_SYSTEM_CURSOR_WAIT;
    case IDC_CROSS: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case IDC_APPSTARTING: return SDL_SYSTEM_CURSOR_WAITARROW;
    case IDC_SIZENWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case IDC_SIZENESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case IDC_SIZEWE: return SDL_SYSTEM_CURSOR_SIZEWE;
    case IDC_SIZENS: return SDL_SYSTEM_CURSOR_SIZENS;
    case IDC_SIZEALL: return SDL_SYSTEM_CURSOR_SIZEALL;
    case IDC_NO: return SDL_SYSTEM_CURSOR_NO;
    case IDC_HAND: return SDL_SYSTEM_CURSOR_HAND;
    default: return -1;
  }
}

}  // namespace plat::sdl
