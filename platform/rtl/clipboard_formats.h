// The registry of named clipboard formats. It moves to the window system
// once that holds the clipboard.
#pragma once

#include <string>

#include "platform/rtl/wintypes.h"

namespace plat {

// The predefined format of bitmaps (the data is an HBITMAP); the window
// system's clipboard lists the others.
inline constexpr UINT CF_BITMAP = 2;

// Named clipboard formats: the first registration of a name (compared
// without regard to case) gets the next number from 0xC000 up, later ones
// the same number. An empty name, or a name beyond the 16384 numbers,
// gives 0 and sets the last error.
UINT RegisterClipboardFormat(const std::string& Name);
inline UINT RegisterClipboardFormatA(const std::string& Name) {
  return RegisterClipboardFormat(Name);
}

}  // namespace plat
