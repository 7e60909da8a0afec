// The colour dialog: a modal window over its owner with the basic colours,
// the caller's custom colours, red, green and blue edits and a preview of
// the colour chosen. ChooseColor returns TRUE with the colour in rgbResult
// after OK (or Enter), FALSE after Cancel, Esc or the close box. Tests
// answer it through SetColorDialogHook.
#pragma once

#include <functional>

#include "platform/controls/controls.h"

namespace plat {

inline constexpr DWORD CC_RGBINIT = 0x0001;
inline constexpr DWORD CC_FULLOPEN = 0x0002;
inline constexpr DWORD CC_PREVENTFULLOPEN = 0x0004;
inline constexpr DWORD CC_SOLIDCOLOR = 0x0080;
inline constexpr DWORD CC_ANYCOLOR = 0x0100;

struct CHOOSECOLOR {
  DWORD lStructSize = sizeof(CHOOSECOLOR);
  HWND hwndOwner = nullptr;
  COLORREF rgbResult = 0;            // in with CC_RGBINIT, out after OK
  COLORREF* lpCustColors = nullptr;  // 16 custom colours, shown as given
  DWORD Flags = 0;
};

// Child ids: the edits, the preview, and the swatches (basic colours from
// kColorSwatchFirst, then the 16 custom ones).
enum : int {
  COLOR_RED = 706,
  COLOR_GREEN = 707,
  COLOR_BLUE = 708,
  kColorPreviewId = 709,
  kColorSwatchFirst = 800,
  kBasicColorCount = 48,
  kCustomColorCount = 16,
};

BOOL ChooseColor(CHOOSECOLOR* lpcc);

// Called on the dialog's thread once it is shown and waiting, with the
// dialog; returns the hook replaced. One per thread.
using TColorDialogHook = std::function<void(HWND hDlg)>;
TColorDialogHook SetColorDialogHook(TColorDialogHook hook);

}  // namespace plat
