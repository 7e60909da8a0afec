// The editor's message texts.
#pragma once

namespace editor {

inline constexpr const char* sErrorLoading =
    "Error loading %s! Zandrel does not support the file type or it is a corrupted file.";
inline constexpr const char* sUnrecognizedFileType = "%s is an unrecognized file type!";
inline constexpr const char* sErrorSaving = "Error saving file! Unable to save %s to disk.";
inline constexpr const char* sNotValidInteger = "'%s' is not a valid integer value.";
inline constexpr const char* sReduceToOneMap =
    "The frames show more than 256 colors, more than one color map can hold. Reduce the rarest "
    "colors to their nearest to merge the color maps?";

}  // namespace editor
