// What the bar windows ask of the system: its kind (read at start-up), the
// work area at a point, the small caption's height, the mouse buttons' state
// and the menu sounds.
//
// Implemented in bar_system.cpp.
#pragma once

#include "toolbars/bar_types.h"

namespace toolbars {

// Read at start-up from the platform's identity; tests may set them to reach
// the other branch of a reader.
extern bool IsWin9x;
extern bool IsWin95;
extern bool IsWin98OrW2K;

// The work area of the monitor nearest to a screen point (the primary work
// area when monitors cannot be asked).
TRect GetWorkAreaAt(TPoint Point);
Integer SmallCaptionHeight();
// The left (right) mouse button's state now, swapped buttons honoured.
bool IsPrimaryButtonDown();
bool IsSecondaryButtonDown();

// The sound aliases of PlayBarSound.
inline constexpr int kBarSoundPopup = 0;
inline constexpr int kBarSoundCommand = 1;
const char* BarSoundName(int Index);
// Plays the menu sound of index kBarSoundPopup or kBarSoundCommand,
// asynchronously, without stopping a sound already playing.
void PlayBarSound(Integer Index);

}  // namespace toolbars
