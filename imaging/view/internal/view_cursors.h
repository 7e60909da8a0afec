// Internal to imaging/view: the views' eighteen cursors, drawn by the
// library and registered with the screen at crPxZoomOut .. crPxCross2Minus.
#pragma once

#include "platform/rtl/wintypes.h"

namespace imaging {

// Makes the cursors once (the unit's start-up); ReleaseViewCursors takes
// them off the screen and destroys them (its shutdown).
void CreateViewCursors();
void ReleaseViewCursors();
// Puts the cursors made into the screen's table (each view's constructor).
void LoadViewCursors();
// The cursor made for a view cursor number; nil when none was made.
plat::HCURSOR ViewCursorHandle(int Number);

}  // namespace imaging
