// Message texts of the image input/output library.
#pragma once

namespace imaging {

// %d: the length asked for.
inline constexpr const char* sMarkerTooLong = "JPEG marker data too long (%d bytes)";
inline constexpr const char* sNegativeDataLength = "Negative data length (%d)";
inline constexpr const char* sJpegScansPastWork =
    "JPEG file has more scans than its picture can use";

}  // namespace imaging

namespace imaging {

inline constexpr const char* sPngCreateError = "Error on creating PNG";

}  // namespace imaging
