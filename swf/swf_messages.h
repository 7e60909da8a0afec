// The texts of the GIF-to-Flash converter.
#pragma once

namespace swf {

inline constexpr const char* sNoFrames = "The animation has no frames to convert";
inline constexpr const char* sPictureTooLarge = "The animation is too large for a Flash movie";
inline constexpr const char* sMovieTooLong = "The animation is too long for a Flash movie";
inline constexpr const char* sCompressionFailed = "Compressing the movie failed";

}  // namespace swf
