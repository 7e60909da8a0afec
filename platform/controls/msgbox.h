// The message box: a modal window of text, an optional icon and a row of
// buttons, made of the standard controls. Its owner's top-level window is
// disabled while it runs, it is centred on that window (on the work area
// without one), and it returns the id of the button chosen.
//
// Keys: Enter chooses the focused button (the default one at first), Esc
// and the close box choose Cancel where there is one (OK for a box with
// only OK), Tab and the arrows move between the buttons, and a button's
// underlined letter chooses it.
#pragma once

#include <functional>

#include "platform/controls/controls.h"
#include "platform/user/modules.h"

namespace plat {

inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
inline constexpr UINT MB_TYPEMASK = 0x0000000F;
inline constexpr UINT MB_ICONERROR = MB_ICONHAND;
inline constexpr UINT MB_ICONSTOP = MB_ICONHAND;
inline constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr UINT MB_ICONMASK = 0x000000F0;
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;
inline constexpr UINT MB_DEFBUTTON4 = 0x00000300;
inline constexpr UINT MB_DEFMASK = 0x00000F00;
inline constexpr UINT MB_APPLMODAL = 0x00000000;
inline constexpr UINT MB_SYSTEMMODAL = 0x00001000;
inline constexpr UINT MB_TASKMODAL = 0x00002000;
inline constexpr UINT MB_HELP = 0x00004000;
inline constexpr UINT MB_SETFOREGROUND = 0x00010000;
inline constexpr UINT MB_TOPMOST = 0x00040000;

enum : int {
  IDOK = 1,
  IDCANCEL = 2,
  IDABORT = 3,
  IDRETRY = 4,
  IDIGNORE = 5,
  IDYES = 6,
  IDNO = 7,
  IDHELP = 9,
};

// Sent to the owner while the box waits for input (wParam MSGF_DIALOGBOX,
// lParam the box).
enum : WPARAM { MSGF_DIALOGBOX = 0 };

// Returns the id of the button chosen; 0 when the box could not be made or
// a quit message ended it (the quit message is posted again). A nil caption
// gives "Error". The buttons are children with their ids (IDOK, IDYES, ...),
// the text a static with id 0xFFFF, the icon a static with id 20.
int MessageBox(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType);
int MessageBoxEx(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType,
                 WORD wLanguageId);

// A box with the caller's own buttons, in order (ids and captions), the
// index of the default one, and the id Esc and the close box choose (0:
// they do nothing). uType gives the icon and modality; its button bits are
// not used. A button with id IDHELP sends WM_HELP to the owner and leaves
// the box up. Returns the id chosen, 0 as MessageBox.
struct TMsgBoxButton {
  int Id;
  const char* Text;
};
int MessageBoxWithButtons(HWND hWnd, const char* lpText, const char* lpCaption, UINT uType,
                          const TMsgBoxButton* buttons, int count, int defaultIndex, int cancelId);

// Called on the box's thread once the box is shown and waiting, with the
// box; tests answer it there by injecting input or by pressing its buttons.
// Returns the hook replaced; a nil hook removes it. One per thread.
using TMessageBoxHook = std::function<void(HWND hBox)>;
TMessageBoxHook SetMessageBoxHook(TMessageBoxHook hook);

// The system's message box icons, drawn by this library (32 by 32); the
// library keeps them.
enum : int {
  IDI_APPLICATION = 32512,
  IDI_HAND = 32513,
  IDI_QUESTION = 32514,
  IDI_EXCLAMATION = 32515,
  IDI_ASTERISK = 32516,
  IDI_ERROR = IDI_HAND,
  IDI_WARNING = IDI_EXCLAMATION,
  IDI_INFORMATION = IDI_ASTERISK,
};
// Nil for an id it does not know.
HICON LoadStandardIcon(int id);

}  // namespace plat
