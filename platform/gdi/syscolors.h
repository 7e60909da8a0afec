// The display's system colours: the colour table that system colour values
// (0x80000000 | index) resolve through, and one brush per colour. The table
// starts with the classic default scheme; the window system changes it with
// SetSysColors and tells its windows. Every call may be made on any thread.
#pragma once

#include "platform/gdi/gdi.h"

namespace plat {

constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_DESKTOP = COLOR_BACKGROUND;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_3DFACE = COLOR_BTNFACE;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_BTNHILIGHT = COLOR_BTNHIGHLIGHT;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;
constexpr int COLOR_INFOTEXT = 23;
constexpr int COLOR_INFOBK = 24;
constexpr int COLOR_HOTLIGHT = 26;
constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
constexpr int COLOR_MENUHILIGHT = 29;
constexpr int COLOR_MENUBAR = 30;
// Indexes run from 0 to COLOR_ENDCOLORS.
constexpr int COLOR_ENDCOLORS = COLOR_MENUBAR;

// The colour of a display element; 0 for an index outside the table.
DWORD GetSysColor(int index);
// A solid brush of the element's colour, owned by the system: DeleteObject
// leaves it alive. A brush handed out keeps its colour; after SetSysColors
// the call gives a brush of the new colour. 0 for an index outside the table.
HBRUSH GetSysColorBrush(int index);
// Sets count elements; indexes outside the table are skipped. False when
// either array is missing while count is positive.
BOOL SetSysColors(int count, const int* elements, const COLORREF* values);
// Restores the classic default scheme (for tests and a settings reset).
void ResetSysColors();

}  // namespace plat
