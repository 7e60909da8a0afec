// Conversion of 8-bit texts in the single-byte code pages 1250 (Central
// European), 1251 (Cyrillic), 1252 (Western) and 1253 (Greek) to UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// Bytes below 0x80 are ASCII; bytes a page leaves undefined become U+FFFD.
// Any other code page raises EConvertError.
std::string CodePageToUtf8(std::string_view Bytes, int CodePage);
// True for the code pages CodePageToUtf8 knows.
bool IsSupportedCodePage(int CodePage);

}  // namespace plat
