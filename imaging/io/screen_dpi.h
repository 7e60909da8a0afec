// The screen's logical resolution, which the readers report for a file that
// states none. The views' unit sets it once at start-up from the display;
// until then it holds the usual 96 dots per inch.
#pragma once

#include "platform/rtl/system.h"

namespace imaging {

using namespace plat;

extern Integer ScreenDpiX;
extern Integer ScreenDpiY;

}  // namespace imaging
