// Internal to the runtime; its tests use it too.
//
// Backslash escapes shared by the text formats of the runtime (string
// tables, the settings store).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat::detail {

// The value of a hexadecimal digit, -1 for any other character.
int HexDigitValue(char C);

// Decodes the escape whose backslash is just before Text[Pos]: \n, \r, \t,
// \\, \" or \x with two hex digits. Appends the character to Out and moves
// Pos past the escape; false, with nothing appended, when it is malformed.
bool DecodeEscape(std::string_view Text, size_t& Pos, std::string& Out);

}  // namespace plat::detail
