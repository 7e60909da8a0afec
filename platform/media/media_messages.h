// The texts of the media library's errors. They stay inside the library:
// the video-file interface reports failures as result codes.
#pragma once

namespace plat {

inline constexpr const char* sAviInvalid = "AVI file is not valid: ";
inline constexpr const char* sAviFrameInvalid = "AVI frame is not valid: ";

}  // namespace plat
