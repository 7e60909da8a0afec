// Internal to the controls library: the text handling of the file dialogs
// (the caller's filter list, name patterns, the names typed into the file
// name box, default extensions). Kept apart so that it can be tested and
// fuzzed without a window.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plat::controls {

struct TFilterPair {
  std::string Description;
  std::string Patterns;  // one or more, separated by ";"
};

// Reads "description\0patterns\0...\0\0", at most maxBytes bytes; a pair
// without its patterns is dropped. Nil gives no pairs.
std::vector<TFilterPair> ParseFilterList(const char* filter, size_t maxBytes);

// Whether name matches one of the ";"-separated patterns ("*" any run, "?"
// one character; letters compared as they are). Empty patterns match all.
bool MatchesPatterns(std::string_view name, std::string_view patterns);
bool HasWildcard(std::string_view text);

// The names typed into the file name box: a plain name, or with
// allowSeveral a list of names in double quotes ("a.gif" "b.gif").
// Unquoted text is one name with its outer blanks removed. An unclosed
// quote ends at the end of the text.
std::vector<std::string> SplitTypedNames(std::string_view text, bool allowSeveral);

// The extension of the last part of a path ("gif" of "a/b.gif"), empty
// when there is none; a leading dot ("./.profile") is no extension.
std::string ExtensionOf(std::string_view path);

}  // namespace plat::controls
