/*
 * Defines the screen resolution globals, 96 dots per inch until set.
 */
#include "imaging/io/screen_dpi.h"

namespace imaging {

Integer ScreenDpiX = 96;
Integer ScreenDpiY = 96;

}  // namespace imaging
