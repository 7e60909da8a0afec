/*
 * Decodes the hex digits and backslash escapes that the runtime's text formats share, one escape
 * per call, moving a position the caller holds.
 */
#include "platform/rtl/escapes.h"

namespace plat::detail {

int HexDigitValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

bool DecodeEscape(std::string_view Text, size_t& Pos, std::string& Out) {
  if (Pos >= Text.size()) return false;
  switch (Text[Pos]) {
    case 'n':
      Out += '\n';
      break;
    case 'r':
      Out += '\r';
      break;
    case 't':
      Out += '\t';
      break;
    case '\\':
      Out += '\\';
      break;
    case '"':
      Out += '"';
      break;
    case 'x': {
      // Pos points at the 'x', so two hex digits need three characters: "x4" fails here, while
      // "x4F" gives 4*16+15 = 79.
      if (Text.size() - Pos < 3) return false;
      int Hi = HexDigitValue(Text[Pos + 1]), Lo = HexDigitValue(Text[Pos + 2]);
      if (Hi < 0 || Lo < 0) return false;
      Out += static_cast<char>(Hi * 16 + Lo);
      Pos += 3;
      return true;
    }
    default:
      return false;
  }
  ++Pos;
  return true;
}

}  // namespace plat::detail
