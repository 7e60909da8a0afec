// Message texts of the image library's core.
#pragma once

namespace imaging {

inline constexpr const char* sImageTooLarge = "Image too large";
inline constexpr const char* sCannotMapImageRow = "Cannot map image row";

}  // namespace imaging
