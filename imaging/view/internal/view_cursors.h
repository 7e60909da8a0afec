// Internal to imaging/view: the views' eighteen cursors, the library's .cur
// resources (drawn by tools/make_cursors.py), registered with the screen at
// crPxZoomOut .. crPxCross2Minus.
#pragma once

namespace imaging {

// Puts every cursor the window system finds by its resource name into the
// screen's table (each view's constructor); a missing one is skipped.
void LoadViewCursors();

}  // namespace imaging
