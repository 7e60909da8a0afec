// Messages and small helpers shared by the whole GIF library.
#pragma once

#include <cstdint>
#include <string>

#include "gif/gif_types.h"
#include "platform/rtl/streams.h"

namespace gif {

// Error and warning texts.
inline constexpr const char* sOutOfData = "Premature end of data";
inline constexpr const char* sInvalidData = "Invalid GIF data";
inline constexpr const char* sUnsupportedClass = "Object type not supported for operation";
inline constexpr const char* sInvalidBitsPerPixel = "Invalid Bits Per Pixel value";
inline constexpr const char* sScreenWidthTooSmall = "Image width too small for contained frames";
inline constexpr const char* sScreenHeightTooSmall = "Image height too small for contained frames";
inline constexpr const char* sScreenSizeExceeded = "Image exceeds Logical Screen size";
inline constexpr const char* sNoColorTable = "No global or local color table defined";
inline constexpr const char* sInvalidPixelCoord = "Invalid pixel coordinates";
inline constexpr const char* sEmptyImage = "Image is empty";
inline constexpr const char* sImageTooLarge = "Failed to allocate memory for GIF image";
inline constexpr const char* sTooManyColors = "Color table overflow";
inline constexpr const char* sBadColorIndex = "Invalid color index";
inline constexpr const char* sEmptyColorMap = "Color table is empty";
inline constexpr const char* sBadExtensionLabel = "Invalid extension introducer";
inline constexpr const char* sBadExtensionInstance =
    "Internal error: Extension Instance does not match Extension Label";
inline constexpr const char* sUnknownExtension = "Unknown extension type";
inline constexpr const char* sInvalidAppBlockSize = "Unsupported Application Extension block size";
inline constexpr const char* sCopying = "Copying...";
inline constexpr const char* sRendering = "Rendering...";
inline constexpr const char* sConverting = "Converting...";
inline constexpr const char* sFrameTooLarge = "Picture too large for a GIF frame";
inline constexpr const char* sClipboardStoreFailed = "Failed to store GIF on clipboard";
inline constexpr const char* sUnsupportedClipboardFormat = "Unsupported clipboard format";
inline constexpr const char* sOptimizing = "Optimizing...";
inline constexpr const char* sColorNotInMap = "Color not in color table";
inline constexpr const char* sInvalidReduction = "Invalid reduction method";

[[noreturn]] void RaiseGIFException(const std::string& Message);

// Raises EOutOfResources with the system's text for the last graphics error
// when Handle is 0; otherwise gives Handle back.
[[noreturn]] void RaiseGraphicsHandleError();
template <class H>
H CheckGraphicsHandle(H Handle) {
  if (Handle == H{}) RaiseGraphicsHandleError();
  return Handle;
}

// Bytes in a row of Bits pixels of BitsPerPixel bits, padded to a multiple
// of Alignment bits (a power of two).
int64_t AlignedRowBytes(int64_t Bits, Integer BitsPerPixel, Integer Alignment);

// 0 for 0 colours, else the smallest b >= 1 with 2^b >= Count.
Integer BitsNeededForColors(Integer Count);

// Reads exactly Count bytes; fewer raises "Premature end of data".
void ReadExact(TStream* Stream, void* Buffer, Integer Count);

// Reads one byte into B; false (B untouched) at the end of the data.
bool StreamReadByte(TStream* Stream, Byte& B);
// Reads one byte; raises "Premature end of data" at the end of the data.
Byte StreamReadByte(TStream* Stream);
void StreamWriteByte(TStream* Stream, Byte B);

// True when one of the first Count bytes of Buffer equals Value.
bool ContainsByte(const Byte* Buffer, Byte Value, Integer Count);

}  // namespace gif
