// Internal to the runtime; its tests use it too.
//
// Case-insensitive text comparison for string lists and file-name lookups,
// with the case mapping of utf8.h. Unlike AnsiCompareText it allocates
// nothing, and bytes that are not valid UTF-8 compare as themselves, so
// arbitrary byte strings order consistently.
#pragma once

#include <string>
#include <string_view>

namespace plat::detail {

// <0, 0 or >0 as A sorts before, equal to or after B ignoring case.
int CompareTextFolded(std::string_view A, std::string_view B);
inline bool SameTextFolded(std::string_view A, std::string_view B) {
  return CompareTextFolded(A, B) == 0;
}
// A key for look-ups ignoring case: two texts have the same key exactly
// when SameTextFolded holds for them.
std::string FoldedText(std::string_view S);

}  // namespace plat::detail
