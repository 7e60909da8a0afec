// Every error, warning and progress text of the GIF library, in one place.
// Texts the picture classes already own are taken from there.
#pragma once

#include "platform/graphics/graphics_messages.h"

namespace gif {

// General.
inline constexpr const char* sOutOfData = "Premature end of data";
// Each text is an inline constexpr pointer to a string literal, so every translation unit that
// includes this header shares one definition and can use the texts in constant expressions; the
// characters pointed to are read-only.
inline constexpr const char* sInvalidData = "Invalid GIF data";
inline constexpr const char* sUnsupportedClass = "Object type not supported for operation";
inline constexpr const char* sInvalidBitsPerPixel = "Invalid Bits Per Pixel value";
inline constexpr const char* sScreenWidthTooSmall = "Image width too small for contained frames";
inline constexpr const char* sScreenHeightTooSmall = "Image height too small for contained frames";
// Unlike the width and height texts above, which name one dimension each, this text reports the
// whole image exceeding the logical screen.
inline constexpr const char* sScreenSizeExceeded = "Image exceeds Logical Screen size";
inline constexpr const char* sNoColorTable = "No global or local color table defined";
inline constexpr const char* sInvalidPixelCoord = "Invalid pixel coordinates";
inline constexpr const char* sEmptyImage = "Image is empty";
// Kept apart from sDIBAllocationFailed, whose text names the DIB instead of the GIF image, so a
// shown message tells which allocation failed.
inline constexpr const char* sImageTooLarge = "Failed to allocate memory for GIF image";
inline constexpr const char* sImageTooLargeForData = "Image too large for its data";
inline constexpr const char* sTooManyColors = "Color table overflow";
inline constexpr const char* sBadColorIndex = "Invalid color index";
inline constexpr const char* sEmptyColorMap = "Color table is empty";
inline constexpr const char* sBadExtensionLabel = "Invalid extension introducer";
// The text is split over two lines but is a single literal, and it says itself that it is an
// internal error.
inline constexpr const char* sBadExtensionInstance =
    "Internal error: Extension Instance does not match Extension Label";
inline constexpr const char* sUnknownExtension = "Unknown extension type";
inline constexpr const char* sInvalidAppBlockSize = "Unsupported Application Extension block size";
// These progress texts, unlike the error texts around them, end in an ellipsis.
inline constexpr const char* sCopying = "Copying...";
inline constexpr const char* sRendering = "Rendering...";
inline constexpr const char* sConverting = "Converting...";
inline constexpr const char* sFrameTooLarge = "Picture too large for a GIF frame";
inline constexpr const char* sClipboardStoreFailed = "Failed to store GIF on clipboard";
// Not a literal of its own: it points at the platform graphics text, so editing that text changes
// this message too.
inline constexpr const char* sUnsupportedClipboardFormat = plat::sUnknownClipboardFormat;

// Files.
inline constexpr const char* sBadSignature = "Invalid GIF signature";
inline constexpr const char* sUnsupportedVersion = "Unsupported GIF version";
inline constexpr const char* sUnknownBlockType = "Unknown GIF block type";
inline constexpr const char* sBadTrailer = "Invalid Image trailer";
inline constexpr const char* sLoading = "Loading...";
inline constexpr const char* sSaving = "Saving...";

// Optimising.
inline constexpr const char* sOptimizing = "Optimizing...";

// Raster coding.
inline constexpr const char* sDecodeCircular = "Circular decoder table entry";
inline constexpr const char* sDecoderUnderrun = "Decoder bit buffer under-run";
inline constexpr const char* sInvalidColor = "Color not in color table";

// Pixel buffers.
inline constexpr const char* sUnsupportedPixelFormat = "Unsupported PixelFormat";
inline constexpr const char* sInvalidImageDimensions = "Invalid image dimensions";
inline constexpr const char* sDIBAllocationFailed = "Failed to allocate memory for GIF DIB";
inline constexpr const char* sNoDIB = "Image has no DIB";
// Aliases a platform text in the same way as sUnsupportedClipboardFormat, under a GIF-side name
// that differs from the platform one.
inline constexpr const char* sScanLineOutOfRange = plat::sScanLine;

// Colour reduction.
inline constexpr const char* sInvalidReductionMethod = "Invalid reduction method";

// Dithering.
inline constexpr const char* sInvalidDitherMethod = "Invalid dither method";

}  // namespace gif
