// Every error text of the picture classes, in one place. Libraries above
// use these rather than writing the same text again.
#pragma once

#include "platform/rtl/rtl_messages.h"

namespace plat {

inline constexpr const char* sScanLine = "Scan line index out of range";
inline constexpr const char* sInvalidPixelFormat = "Invalid pixel format";
inline constexpr const char* sInvalidBitmap = "Invalid bitmap handle";
inline constexpr const char* sBitmapInUse = "Bitmap is in use";
inline constexpr const char* sUnknownClipboardFormat = "Unsupported clipboard format";
inline constexpr const char* sNoCanvasHandle = "Canvas does not allow drawing";
inline constexpr const char* sAbstractGraphic = "Abstract error";
inline constexpr const char* sInvalidIcon = "Icon image is not valid";
inline constexpr const char* sChangeIconSize = "Cannot change the size of an icon";
inline constexpr const char* sInvalidMetafile = "Metafile is not valid";
inline constexpr const char* sMetafileNotOldStyle = "Metafile cannot be saved in the old format";
// A Format pattern: the extension, without its dot.
inline constexpr const char* sUnknownPictureExtension = "Unknown picture file extension (.%s)";

}  // namespace plat
