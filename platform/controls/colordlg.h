// The colour dialog: a modal window over its owner with the basic colours,
// the caller's custom colours, red, green and blue edits and a preview of
// the colour chosen; "Define Custom Colors" (at once with CC_FULLOPEN, never
// with CC_PREVENTFULLOPEN) opens a panel with a hue and saturation field, a
// luminosity bar, their edits and "Add to Custom Colors", which stores the
// colour in the custom swatch chosen last (else the next in turn).
// ChooseColor returns TRUE with the colour in rgbResult after OK (or
// Enter), FALSE after Cancel, Esc or the close box; either way the custom
// colours go back into lpCustColors. Tests answer it through
// SetColorDialogHook.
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
  COLORREF* lpCustColors = nullptr;  // 16 custom colours, in and out
  DWORD Flags = 0;
};

// Child ids: the edits, the preview, the panel's parts, and the swatches
// (basic colours from kColorSwatchFirst, then the 16 custom ones).
enum : int {
  COLOR_LUMSCROLL = 702,
  COLOR_HUE = 703,
  COLOR_SAT = 704,
  COLOR_LUM = 705,
  COLOR_RED = 706,
  COLOR_GREEN = 707,
  COLOR_BLUE = 708,
  kColorPreviewId = 709,
  COLOR_RAINBOW = 710,
  COLOR_ADD = 712,
  COLOR_MIX = 719,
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
