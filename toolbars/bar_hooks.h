// The framework's watch over the GUI thread's input: the keyboard, mouse and
// call-window-procedure hooks the first manager installs and the last one
// removes (AddBarManager, RemoveBarManager in bar_manager.h), the flags they
// keep between calls, and the one path context help of bar items takes.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/rtl/wintypes.h"
#include "toolbars/bar_types.h"

namespace toolbars {

// Set while the mouse moves a toolbar window: no key runs the framework's
// keyboard steps meanwhile; the move loop takes every key itself.
extern bool KeysBlocked;
// Set while an in-place edit window hands a key it received to the keyboard
// hook directly: the hook then answers 1 for a key it handled, so the
// window drops it, and calls no further hook.
extern bool InPlaceKeyCall;
// Alt went down and no other key since; a lone Alt's release opens the
// main menu from the keyboard.
extern bool AltPressed;

// The hook procedures (each answers nonzero to swallow the event).
plat::LRESULT BarKeyboardHookProc(int Code, plat::WPARAM VirtualKey, plat::LPARAM KeyData);
plat::LRESULT BarMouseHookProc(int Code, plat::WPARAM Message, plat::LPARAM MouseHookStruct);
plat::LRESULT BarCallWndProcHookProc(int Code, plat::WPARAM WParam, plat::LPARAM CallWndProcStruct);

// Context help asked for a bar item: Command HELP_CONTEXT goes to the
// application's HelpContext, any other command to its HelpCommand. A
// program (or a test) may put its own function in place; SetBarHelpRequest
// answers the one it replaced, and nil restores the application's.
using TBarHelpRequest = std::function<bool(plat::UINT Command, intptr_t Data)>;
TBarHelpRequest SetBarHelpRequest(TBarHelpRequest Request);
bool BarHelpRequest(plat::UINT Command, intptr_t Data);

}  // namespace toolbars
