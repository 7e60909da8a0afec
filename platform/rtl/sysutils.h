// Formatting, number conversions, string helpers and the locale. Numbers are
// written and read with the pinned separators below, never through the
// process locale; texts are UTF-8.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/rtl/wintypes.h"

namespace plat {

// ---- Locale

// Pinned whatever the process locale says.
inline constexpr char DecimalSeparator = '.';
inline constexpr char ThousandSeparator = ',';

using LANGID = WORD;
using LCID = DWORD;
enum : WORD {
  LANG_NEUTRAL = 0x00,
  LANG_GERMAN = 0x07,
  LANG_GREEK = 0x08,
  LANG_ENGLISH = 0x09,
  LANG_SPANISH = 0x0A,
  LANG_FRENCH = 0x0C,
  LANG_ITALIAN = 0x10,
  LANG_DUTCH = 0x13,
  LANG_PORTUGUESE = 0x16,
  LANG_RUSSIAN = 0x19,
  SUBLANG_DEFAULT = 0x01,
};
constexpr LANGID MAKELANGID(WORD Primary, WORD Sub) {
  return static_cast<LANGID>((Sub << 10) | Primary);
}
constexpr WORD PRIMARYLANGID(LANGID Id) { return Id & 0x3FF; }
constexpr WORD SUBLANGID(LANGID Id) { return Id >> 10; }

// The primary language of a POSIX locale name such as "de_DE.UTF-8" or "fr":
// German, Greek, Spanish, French, Italian, Dutch, Portuguese and Russian are
// told apart; every other name, "C" and "" included, is English.
WORD PrimaryLangIDFromLocaleName(std::string_view Name);
// The user's language from the first of LC_ALL, LC_MESSAGES and LANG that
// is set and not empty, with the default sub-language.
LANGID GetUserDefaultLangID();

struct TSysLocale {
  LCID DefaultLCID;
  WORD PriLangID;
  WORD SubLangID;
  bool FarEast;
  bool MiddleEast;
};
// The user's locale, read from the environment on each call.
TSysLocale SysLocale();

// ---- Format

// One argument of Format: an integer, a floating-point number or a text.
class TVarRec {
 public:
  enum TKind { vtInteger, vtInt64, vtUInt64, vtExtended, vtString, vtChar };

  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                          !std::is_same_v<T, char>,
                                      int> = 0>
  TVarRec(T V) {
    if constexpr (std::is_signed_v<T> && sizeof(T) <= 4) {
      Kind = vtInteger;
      Int = V;
    } else if constexpr (std::is_signed_v<T> || sizeof(T) <= 4) {
      Kind = vtInt64;
      Int = static_cast<int64_t>(V);
    } else {
      Kind = vtUInt64;
      UInt = V;
    }
  }
  template <class T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
  TVarRec(T V) : Kind(vtExtended), Float(static_cast<double>(V)) {}
  TVarRec(bool) = delete;
  TVarRec(char C) : Kind(vtChar), Char(C) {}
  TVarRec(const char* S) : Kind(vtString), Str(S ? S : "") {}
  TVarRec(const std::string& S) : Kind(vtString), Str(S) {}
  TVarRec(std::string_view S) : Kind(vtString), Str(S) {}

  TKind Kind;
  int64_t Int = 0;
  uint64_t UInt = 0;
  double Float = 0;
  char Char = 0;
  std::string_view Str;
};

// Format(Fmt, {Args...}). Each specifier is
//   "%" [index ":"] ["-"] [width] ["." precision] type
// with index, width and precision given as digits or "*" (taken from the
// next argument). Types: d (decimal; precision = minimum digits), u
// (unsigned), x (upper-case hexadecimal; precision = minimum digits), s
// (text; precision = maximum characters), f (fixed, precision decimals,
// default 2), n (as f with thousands separators). "%%" is "%". Width pads
// with spaces on the left, or on the right after "-". A malformed specifier
// or an argument of the wrong kind raises EConvertError. The format is always
// the program's own text; user texts go in as arguments.
std::string Format(std::string_view Fmt, std::initializer_list<TVarRec> Args = {});

// ---- Conversions

std::string IntToStr(int64_t Value);
// Decimal, or hexadecimal after "$" or "0x", with an optional sign and
// leading blanks; a value outside 32 bits is not a number. StrToInt raises
// EConvertError "'S' is not a valid integer value".
bool TryStrToInt(std::string_view S, int32_t& Value);
int32_t StrToInt(std::string_view S);
int32_t StrToIntDef(std::string_view S, int32_t Default);

// Strict decimal numbers: optional blanks and sign, digits with at most one
// DecimalSeparator, an optional exponent. "inf", "nan", hexadecimal
// floating point and values beyond the double range are not numbers; values
// too small for a double read as zero. StrToFloat raises EConvertError
// "'S' is not a valid floating point value".
bool TryStrToFloat(std::string_view S, double& Value);
double StrToFloat(std::string_view S);
double StrToFloatDef(std::string_view S, double Default);

// Float to text. Precision is the number of significant digits (1 .. 18)
// of the stored value, which is what rounds (1.005 is stored a little
// below, so two decimals give "1.00"; 0.1 at 18 digits is
// "0.100000000000000006"). ffGeneral: the shorter of fixed and scientific, no trailing zeros,
// scientific when the exponent is at least Precision or below -4 ("1E20",
// "1.5E-5"; Digits = minimum exponent digits). ffExponent: "d.dddE+ddd"
// with Precision digits and at least Digits (0 .. 4) exponent digits.
// ffFixed: Digits decimals (0 .. 18); ffNumber: as ffFixed with thousands
// separators; both fall back to ffGeneral when the integer part has more
// than Precision digits. Halves round away from zero. NaN and infinities
// read "NAN", "INF" and "-INF".
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber };
std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits);
// FloatToStrF(Value, ffGeneral, 15, 0).
std::string FloatToStr(double Value);

// ---- Strings (UTF-8)

// Without leading and trailing blanks and control characters.
std::string Trim(std::string_view S);
// Case mapping of the ASCII letters only; other bytes stay as they are.
std::string LowerCase(std::string_view S);
std::string UpperCase(std::string_view S);
// Case mapping of Latin, Greek and Cyrillic letters; ill-formed UTF-8 is
// replaced by U+FFFD.
std::string AnsiLowerCase(std::string_view S);
std::string AnsiUpperCase(std::string_view S);
// Byte comparison ignoring ASCII case: < 0, 0 or > 0.
int CompareText(std::string_view S1, std::string_view S2);
bool SameText(std::string_view S1, std::string_view S2);
// Comparison by character ignoring case (Latin, Greek, Cyrillic).
int AnsiCompareText(std::string_view S1, std::string_view S2);
// Comparison by character where letters that differ only in case sort
// lower case first ("a" < "A" < "b").
int AnsiCompareStr(std::string_view S1, std::string_view S2);
// 1-based byte position of the first Substr in S; 0 when absent or empty.
int32_t Pos(std::string_view Substr, std::string_view S);
// Count bytes from the 1-based Index, clipped to S.
std::string Copy(std::string_view S, int64_t Index, int64_t Count);

}  // namespace plat
