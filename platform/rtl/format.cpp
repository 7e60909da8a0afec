// Format, and conversions between numbers and text. Digits come from
// std::to_chars and std::from_chars, which never consult the process locale.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/utf8.h"

namespace plat {

namespace {

// A float as decimal digits: |value| = 0.Digits x 10^Exponent. Digits has no
// trailing zeros; zero has no digits.
struct Decimal {
  bool Negative = false;
  std::string Digits;
  int Exponent = 0;
};

// Splits V into sign, digits and exponent: 1.5 becomes Digits "15" with Exponent 1. signbit keeps
// Negative set for -0.0, and zero of either sign ends with empty Digits and Exponent 0.
Decimal ToDecimal(double V) {
  Decimal d;
  d.Negative = std::signbit(V);
  // Every digit of the stored value ("d.ddde+XX"; a double has at most 767
  // significant ones), so rounding decides on the value itself: 1.005 is
  // stored as 1.00499... and rounds to 1.00, as C's formatting does.
  char Buf[1100];
  auto r = std::to_chars(Buf, Buf + sizeof(Buf), std::fabs(V), std::chars_format::scientific, 780);
  std::string_view s(Buf, static_cast<size_t>(r.ptr - Buf));
  size_t e = s.find('e');
  // Most of the 780 places are zeros after the value's own digits: they
  // are left out before copying.
  std::string_view Mantissa = s.substr(0, e);
  Mantissa = Mantissa.substr(0, Mantissa.find_last_not_of('0') + 1);
  for (char c : Mantissa)
    if (c != '.') d.Digits += c;
  int Exp10 = 0;
  std::string_view Es = s.substr(e + 1);
  // from_chars accepts a leading '-' but not '+', so the exponent's '+' is dropped first.
  if (!Es.empty() && Es[0] == '+') Es.remove_prefix(1);
  std::from_chars(Es.data(), Es.data() + Es.size(), Exp10);
  // Scientific text reads d.ddd x 10^Exp10, which equals 0.dddd x 10^(Exp10+1). For 123.0,
  // "1.23e+02" gives Exponent 3.
  d.Exponent = Exp10 + 1;
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  if (d.Digits.empty()) d.Exponent = 0;
  return d;
}

// Keeps Count significant digits, rounding halves away from zero.
void RoundDigits(Decimal& d, int Count) {
  // A Count at or above the digit count needs no rounding. A negative Count keeps no digit and
  // cannot round up, so the value becomes zero.
  if (Count >= static_cast<int>(d.Digits.size())) return;
  if (Count < 0) {
    d.Digits.clear();
    d.Exponent = 0;
    return;
  }
  // Only the first dropped digit decides, which is exact because Digits holds every digit of the
  // stored value. Count 0 can still round up: 0.96 (Digits "96", Exponent 0) becomes Digits "1",
  // Exponent 1, which is 1.
  bool Up = d.Digits[static_cast<size_t>(Count)] >= '5';
  d.Digits.resize(static_cast<size_t>(Count));
  if (Up) {
    int i = Count - 1;
    // Trailing 9s turn to 0. If all were 9s, a leading 1 is added and the exponent grows. For
    // example, "995" at Exponent 1 (9.95) kept to 2 digits gives "100" at Exponent 2, trimmed to
    // "1" (10).
    while (i >= 0 && d.Digits[static_cast<size_t>(i)] == '9')
      d.Digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++d.Digits[static_cast<size_t>(i)];
    } else {
      d.Digits.insert(d.Digits.begin(), '1');
      ++d.Exponent;
    }
  }
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  if (d.Digits.empty()) d.Exponent = 0;
}

// Positions before or past the stored digits read as '0', so callers can pad integer places and
// decimals without bounds checks.
char DigitAt(const Decimal& d, int i) {
  return i >= 0 && i < static_cast<int>(d.Digits.size()) ? d.Digits[static_cast<size_t>(i)] : '0';
}

// Writes the sign, then the magnitude zero-padded to MinDigits: (-5, 2, false) gives "-05" and (3,
// 2, true) gives "+03".
std::string ExponentText(int X, int MinDigits, bool PlusSign) {
  std::string s = X < 0 ? "-" : (PlusSign ? "+" : "");
  std::string Digits = std::to_string(X < 0 ? -X : X);
  if (static_cast<int>(Digits.size()) < MinDigits)
    Digits.insert(0, static_cast<size_t>(MinDigits) - Digits.size(), '0');
  return s + Digits;
}

std::string FormatGeneral(Decimal d, int Precision, int Digits) {
  RoundDigits(d, Precision);
  // Zero, -0.0 included, prints as "0" with no sign.
  if (d.Digits.empty()) return "0";
  std::string s = d.Negative ? "-" : "";
  int n = static_cast<int>(d.Digits.size());
  // Scientific when the integer part needs more than Precision places or the value is below
  // 0.0001. At Precision 3, 12345 gives "1.23E4" and 0.00001 gives "1E-5", while 0.0001 (Exponent
  // -3) stays "0.0001". The test uses the exponent after rounding.
  if (d.Exponent > Precision || d.Exponent < -3) {
    s += d.Digits[0];
    if (n > 1) s += DecimalSeparator + d.Digits.substr(1);
    return s + "E" + ExponentText(d.Exponent - 1, Digits, false);
  }
  // For a value below 1, -Exponent zeros follow "0." before the digits: "5" at Exponent -1 gives
  // "0.05".
  if (d.Exponent <= 0) {
    s += "0";
    s += DecimalSeparator;
    s.append(static_cast<size_t>(-d.Exponent), '0');
    return s + d.Digits;
  }
  // Integer places past the digits are zeros from DigitAt, so "1" at Exponent 3 prints "100". A
  // separator follows only when digits remain.
  for (int i = 0; i < d.Exponent; ++i) s += DigitAt(d, i);
  if (n > d.Exponent) s += DecimalSeparator + d.Digits.substr(static_cast<size_t>(d.Exponent));
  return s;
}

// Always exactly Precision mantissa digits, zero-filled, and a signed exponent. 1234.5 at
// Precision 3, Digits 2 gives "1.23E+03", and zero gives "0.00E+00" with no sign.
std::string FormatExponent(Decimal d, int Precision, int Digits) {
  RoundDigits(d, Precision);
  std::string s = d.Negative && !d.Digits.empty() ? "-" : "";
  s += DigitAt(d, 0);
  if (Precision > 1) {
    s += DecimalSeparator;
    for (int i = 1; i < Precision; ++i) s += DigitAt(d, i);
  }
  // Zero has no exponent of its own, so it prints exponent 0.
  int x = d.Digits.empty() ? 0 : d.Exponent - 1;
  return s + "E" + ExponentText(x, Digits, true);
}

std::string FormatFixed(Decimal d, int Precision, int Digits, bool Thousands) {
  // An integer part longer than Precision cannot print in fixed form. Rounding only raises the
  // exponent, so FormatGeneral always takes its scientific layout here.
  if (d.Exponent > Precision) return FormatGeneral(d, Precision, 0);
  // Keeps digits down to the Digits-th decimal, never more than Precision. With 2 decimals,
  // 3.14159 (Exponent 1) keeps 3 digits, "3.14"; 0.006 (Exponent -2) keeps 0 and rounds up to
  // "0.01"; 0.0004 gets a negative count and "0.00".
  RoundDigits(d, std::min(Precision, d.Exponent + Digits));
  std::string IntPart;
  if (d.Exponent <= 0) {
    IntPart = "0";
  } else {
    for (int i = 0; i < d.Exponent; ++i) {
      // A separator goes before each place whose count of places to its right is a multiple of
      // three. Exponent 7 gives 1,234,567 with ',' as the separator.
      if (Thousands && i > 0 && (d.Exponent - i) % 3 == 0) IntPart += ThousandSeparator;
      IntPart += DigitAt(d, i);
    }
  }
  // A negative value that rounded to zero prints without a sign.
  std::string s = d.Negative && !d.Digits.empty() ? "-" : "";
  s += IntPart;
  if (Digits > 0) {
    s += DecimalSeparator;
    // Decimal places start at index Exponent. For values below 1 the indexes begin negative and
    // read as '0'.
    for (int i = 0; i < Digits; ++i) s += DigitAt(d, d.Exponent + i);
  }
  return s;
}

[[noreturn]] void FormatError(std::string_view Fmt) {
  throw EConvertError("Format '" + std::string(Fmt) + "' invalid or incompatible with argument");
}

[[noreturn]] void ArgumentMissing(std::string_view Fmt) {
  throw EConvertError("No argument for format '" + std::string(Fmt) + "'");
}

// to_chars writes hex digits in lower case, so they are raised to upper case: 255 in base 16 gives
// "FF".
std::string UnsignedText(uint64_t V, int Base) {
  char Buf[32];
  auto r = std::to_chars(Buf, Buf + sizeof(Buf), V, Base);
  std::string s(Buf, r.ptr);
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 32);
  return s;
}

// The text of one integer argument for %d, %u or %x.
std::string IntegerText(const TVarRec& a, char Type, std::string_view Fmt) {
  bool Negative = false;
  uint64_t Magnitude = 0;  // for %d
  uint64_t Bits = 0;       // for %u and %x: the two's-complement value
  switch (a.Kind) {
    case TVarRec::vtInteger:
      // A 32-bit argument shows its own 32 bits under %x and %u: -1 gives FFFFFFFF and 4294967295,
      // while a 64-bit -1 gives sixteen F's.
      Bits = static_cast<uint32_t>(static_cast<int32_t>(a.Int));
      [[fallthrough]];
    case TVarRec::vtInt64:
      // Guards the fall-through so the 32-bit Bits are kept.
      if (a.Kind == TVarRec::vtInt64) Bits = static_cast<uint64_t>(a.Int);
      Negative = a.Int < 0;
      // Negating in unsigned arithmetic gives the magnitude even for the most negative int64.
      Magnitude = Negative ? 0 - static_cast<uint64_t>(a.Int) : static_cast<uint64_t>(a.Int);
      break;
    case TVarRec::vtUInt64:
      Bits = Magnitude = a.UInt;
      break;
    default:
      // Any other argument kind raises EConvertError naming the format.
      FormatError(Fmt);
  }
  if (Type == 'd') {
    std::string s = UnsignedText(Magnitude, 10);
    if (Negative) s.insert(s.begin(), '-');
    return s;
  }
  // %u and %x print the bits and ignore the sign; only %d uses Magnitude.
  return UnsignedText(Bits, Type == 'x' ? 16 : 10);
}

}  // namespace

std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
  Precision = std::clamp(Precision, 1, 18);
  Decimal d = ToDecimal(Value);
  switch (Format) {
    case ffGeneral:
      return FormatGeneral(d, Precision, std::clamp(Digits, 0, 4));
    case ffExponent:
      return FormatExponent(d, Precision, std::clamp(Digits, 0, 4));
    case ffFixed:
      return FormatFixed(d, Precision, std::clamp(Digits, 0, 18), false);
    case ffNumber:
      return FormatFixed(d, Precision, std::clamp(Digits, 0, 18), true);
  }
  // Reached only for a Format value outside the enumerators.
  return FormatGeneral(d, Precision, 0);
}

// Uses 15 significant digits and no minimum exponent width: 0.1 gives "0.1" and 1e20 gives "1E20".
std::string FloatToStr(double Value) { return FloatToStrF(Value, ffGeneral, 15, 0); }

namespace {

// One format specifier, "%" [index ":"] ["-"] [width] ["." prec] type.
struct TFormatSpecifier {
  bool Left = false;
  int64_t Width = 0;
  // -1 means no precision was given. A Width of 0 adds no padding.
  int64_t Prec = -1;
  char Type = 0;  // lower case
};

// Walks a format string and its arguments: the literal text, then one
// specifier at a time.
class TFormatReader {
 public:
  // FArgs points into the array behind Args, so the list must outlive the reader, as it does
  // within Format.
  TFormatReader(std::string_view Fmt, std::initializer_list<TVarRec> Args)
      : FFmt(Fmt), FArgs(Args.begin()), FCount(Args.size()) {}

  bool AtEnd() const { return FPos >= FFmt.size(); }
  // Copies literal text (and "%%") to Out up to the next specifier; true
  // when one follows.
  bool CopyLiteral(std::string& Out);
  // Reads the specifier after its "%"; an index moves the argument cursor.
  TFormatSpecifier ReadSpec();
  const TVarRec& TakeArg() {
    // Running past the last argument raises EConvertError.
    if (FNext >= FCount) ArgumentMissing(FFmt);
    return FArgs[FNext++];
  }
  [[noreturn]] void Fail() const { FormatError(FFmt); }

 private:
  // Digits or "*"; false when neither is there.
  bool ReadNumber(int64_t& Value);

  std::string_view FFmt;
  const TVarRec* FArgs;
  size_t FCount;
  // Index of the next argument to take; an "index:" prefix moves it back or forward.
  size_t FNext = 0;
  size_t FPos = 0;
};

bool TFormatReader::CopyLiteral(std::string& Out) {
  while (FPos < FFmt.size()) {
    const char c = FFmt[FPos++];
    if (c != '%') {
      Out += c;
      continue;
    }
    // "%%" becomes one literal percent. A lone '%' at the end returns true, and ReadSpec then
    // fails for want of a type.
    if (FPos < FFmt.size() && FFmt[FPos] == '%') {
      Out += '%';
      ++FPos;
      continue;
    }
    return true;
  }
  return false;
}

bool TFormatReader::ReadNumber(int64_t& Value) {
  const size_t n = FFmt.size();
  if (FPos < n && FFmt[FPos] == '*') {
    ++FPos;
    const TVarRec& a = TakeArg();
    bool IsInteger = a.Kind == TVarRec::vtInteger || a.Kind == TVarRec::vtInt64;
    // A "*" takes its value from the next argument, which must be an integer kind between 0 and
    // the int32 maximum.
    if (!IsInteger || a.Int < 0 || a.Int > std::numeric_limits<int32_t>::max()) Fail();
    Value = a.Int;
    return true;
  }
  if (FPos >= n || FFmt[FPos] < '0' || FFmt[FPos] > '9') return false;
  Value = 0;
  while (FPos < n && FFmt[FPos] >= '0' && FFmt[FPos] <= '9') {
    Value = Value * 10 + (FFmt[FPos++] - '0');
    // Checked after each digit, so the value never passes the int32 maximum and cannot overflow.
    if (Value > std::numeric_limits<int32_t>::max()) Fail();
  }
  return true;
}

TFormatSpecifier TFormatReader::ReadSpec() {
  const size_t n = FFmt.size();
  // For example, "%1:-8.3s" reads index 1, Left, Width 8, Prec 3 and type 's'.
  TFormatSpecifier Specifier;
  int64_t Number = 0;
  bool HaveNumber = ReadNumber(Number);
  // A number followed by ':' is an argument index, not a width, so "%1:s" formats the second
  // argument. A bad index fails only when TakeArg runs.
  if (HaveNumber && FPos < n && FFmt[FPos] == ':') {
    ++FPos;
    FNext = static_cast<size_t>(Number);
    HaveNumber = false;
  }
  // '-' is taken only before a width, so in "%5-d" the '-' is read as the type and fails.
  if (!HaveNumber && FPos < n && FFmt[FPos] == '-') {
    Specifier.Left = true;
    ++FPos;
  }
  if (HaveNumber)
    Specifier.Width = Number;
  else
    ReadNumber(Specifier.Width);
  if (FPos < n && FFmt[FPos] == '.') {
    ++FPos;
    // A "." with no number means precision 0.
    if (!ReadNumber(Specifier.Prec)) Specifier.Prec = 0;
  }
  if (FPos >= n) Fail();
  Specifier.Type = FFmt[FPos++];
  // Types are matched in lower case, so "%D" works as "%d".
  if (Specifier.Type >= 'A' && Specifier.Type <= 'Z') Specifier.Type = static_cast<char>(Specifier.Type + 32);
  return Specifier;
}

// The text of one value by its specifier, padded to the width.
std::string FormatValue(TFormatReader& Reader, const TFormatSpecifier& Specifier, std::string_view Fmt) {
  std::string Text;
  size_t Chars = 0;  // characters in text, for the width
  switch (Specifier.Type) {
    case 'd':
    case 'u':
    case 'x': {
      Text = IntegerText(Reader.TakeArg(), Specifier.Type, Fmt);
      size_t Sign = !Text.empty() && Text[0] == '-' ? 1 : 0;
      // For integers the precision is a minimum digit count, with zeros placed after the sign: -5
      // with ".3" gives "-005".
      if (Specifier.Prec > 0 && Text.size() - Sign < static_cast<size_t>(Specifier.Prec))
        Text.insert(Sign, static_cast<size_t>(Specifier.Prec) - (Text.size() - Sign), '0');
      Chars = Text.size();
      break;
    }
    case 'f':
    case 'n': {
      const TVarRec& a = Reader.TakeArg();
      if (a.Kind != TVarRec::vtExtended) Reader.Fail();
      // Uses 18 significant digits and two decimals unless a precision is given (capped at 18).
      // Values of 19 or more integer digits therefore come out in scientific form.
      Text = FloatToStrF(a.Float, Specifier.Type == 'n' ? ffNumber : ffFixed, 18,
                         Specifier.Prec < 0 ? 2 : static_cast<int>(std::min<int64_t>(Specifier.Prec, 18)));
      Chars = Text.size();
      break;
    }
    case 's': {
      const TVarRec& a = Reader.TakeArg();
      std::string_view s;
      if (a.Kind == TVarRec::vtString)
        s = a.Str;
      else if (a.Kind == TVarRec::vtChar)
        s = std::string_view(&a.Char, 1);
      else
        Reader.Fail();
      if (Specifier.Prec >= 0) {
        size_t Pos = 0;
        // A precision cuts the string to that many code points, stepping one code point at a time,
        // so the cut never falls inside a multi-byte sequence.
        for (int64_t k = 0; k < Specifier.Prec && Pos < s.size(); ++k) NextCodePoint(s, Pos);
        s = s.substr(0, Pos);
      }
      Text = s;
      // Width counts code points, not bytes.
      Chars = Utf8Length(s);
      break;
    }
    default:
      Reader.Fail();
  }
  // Spaces fill the text up to the width; longer text is never cut. Left-justified text gets its
  // padding on the right.
  const size_t Pad =
      static_cast<size_t>(Specifier.Width) > Chars ? static_cast<size_t>(Specifier.Width) - Chars : 0;
  if (Specifier.Left) return Text + std::string(Pad, ' ');
  return std::string(Pad, ' ') + Text;
}

}  // namespace

std::string Format(std::string_view Fmt, std::initializer_list<TVarRec> Args) {
  TFormatReader Reader(Fmt, Args);
  std::string Out;
  while (Reader.CopyLiteral(Out)) Out += FormatValue(Reader, Reader.ReadSpec(), Fmt);
  return Out;
}

std::string IntToStr(int64_t Value) {
  // 24 bytes hold the 20 characters of the most negative int64.
  char Buf[24];
  auto r = std::to_chars(Buf, Buf + sizeof(Buf), Value);
  return std::string(Buf, r.ptr);
}

// Accepts leading spaces (not trailing), an optional sign, then decimal digits or hex after "$" or
// "0x". Nothing after the prefix, or any other character, fails.
bool TryStrToInt(std::string_view S, int32_t& Value) {
  size_t i = 0;
  while (i < S.size() && S[i] == ' ') ++i;
  bool Negative = false;
  if (i < S.size() && (S[i] == '+' || S[i] == '-')) Negative = S[i++] == '-';
  int Base = 10;
  if (i < S.size() && S[i] == '$') {
    Base = 16;
    ++i;
  } else if (i + 1 < S.size() && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
    Base = 16;
    i += 2;
  }
  if (i >= S.size()) return false;
  uint64_t v = 0;
  for (; i < S.size(); ++i) {
    char c = S[i];
    int Digit;
    if (c >= '0' && c <= '9')
      Digit = c - '0';
    else if (Base == 16 && c >= 'a' && c <= 'f')
      Digit = c - 'a' + 10;
    else if (Base == 16 && c >= 'A' && c <= 'F')
      Digit = c - 'A' + 10;
    else
      return false;
    v = v * static_cast<uint64_t>(Base) + static_cast<uint64_t>(Digit);
    // Checked for each digit, so v stays within 32 bits and the next multiply cannot overflow.
    if (v > 0xFFFFFFFFull) return false;
  }
  if (Base == 16) {
    // Hexadecimal spells the 32 bits: $FFFFFFFF is -1.
    uint32_t Bits = static_cast<uint32_t>(v);
    // Hex may use all 32 bits, and a sign negates them: "$80000000" gives the int32 minimum and
    // "-$1" gives -1.
    if (Negative) Bits = 0u - Bits;
    Value = static_cast<int32_t>(Bits);
    return true;
  }
  // The decimal range is -2147483648 to 2147483647.
  if (Negative ? v > 0x80000000ull : v > 0x7FFFFFFFull) return false;
  Value = static_cast<int32_t>(Negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
  return true;
}

int32_t StrToInt(std::string_view S) {
  int32_t v;
  if (!TryStrToInt(S, v))
    throw EConvertError("'" + std::string(S) + "' is not a valid integer value");
  return v;
}

int32_t StrToIntDef(std::string_view S, int32_t Default) {
  int32_t v;
  return TryStrToInt(S, v) ? v : Default;
}

// Trims spaces at both ends. Digits may sit on either side of DecimalSeparator, followed by an
// optional exponent.
bool TryStrToFloat(std::string_view S, double& Value) {
  size_t b = 0, e = S.size();
  while (b < e && S[b] == ' ') ++b;
  while (e > b && S[e - 1] == ' ') --e;
  std::string_view t = S.substr(b, e - b);
  auto Digit = [&](size_t k) { return k < t.size() && t[k] >= '0' && t[k] <= '9'; };

  size_t i = 0;
  bool Negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) Negative = t[i++] == '-';
  std::string Norm;                                    // the number as from_chars reads it
  int64_t Lead = std::numeric_limits<int64_t>::min();  // power of ten of the first non-zero digit
  int64_t IntDigits = 0;
  size_t Mantissa = 0;
  // IntDigits counts the digits before the separator and Mantissa counts all of them. At least one
  // digit is required, so "." and "e5" fail.
  for (; Digit(i); ++i, ++IntDigits, ++Mantissa) Norm += t[i];
  if (i < t.size() && t[i] == DecimalSeparator) {
    // from_chars reads only '.', so DecimalSeparator is stored as '.'.
    Norm += '.';
    for (++i; Digit(i); ++i, ++Mantissa) Norm += t[i];
  }
  if (Mantissa == 0) return false;
  // Lead comes from the first non-zero digit. In "0.05", IntDigits 1 and two zeros before the 5
  // give 1-1-2 = -2. An all-zero mantissa leaves Lead at the minimum.
  for (size_t k = 0, Pos = 0; k < Norm.size(); ++k) {
    if (Norm[k] == '.') continue;
    if (Norm[k] != '0') {
      Lead = IntDigits - 1 - static_cast<int64_t>(Pos);
      break;
    }
    ++Pos;
  }
  int64_t Exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    Norm += 'e';
    ++i;
    bool ExpNegative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
      ExpNegative = t[i] == '-';
      Norm += t[i++];
    }
    if (!Digit(i)) return false;
    for (; Digit(i); ++i) {
      Norm += t[i];
      // Stops growing at 100000, far past any double's exponent, so a long exponent cannot
      // overflow. Norm still receives every digit.
      if (Exponent < 100000) Exponent = Exponent * 10 + (t[i] - '0');
    }
    if (ExpNegative) Exponent = -Exponent;
  }
  if (i != t.size()) return false;

  double v = 0;
  auto r = std::from_chars(Norm.data(), Norm.data() + Norm.size(), v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large is not a number; too small is zero.
    if (Lead != std::numeric_limits<int64_t>::min() && Lead + Exponent > 0) return false;
    v = 0;
  } else if (r.ec != std::errc() || r.ptr != Norm.data() + Norm.size()) {
    return false;
  }
  if (std::isinf(v) || std::isnan(v)) return false;
  // The sign is applied after parsing, so "-1e-400" gives -0.0.
  Value = Negative ? -v : v;
  return true;
}

double StrToFloat(std::string_view S) {
  double v;
  if (!TryStrToFloat(S, v))
    throw EConvertError("'" + std::string(S) + "' is not a valid floating point value");
  return v;
}

double StrToFloatDef(std::string_view S, double Default) {
  double v;
  return TryStrToFloat(S, v) ? v : Default;
}

}  // namespace plat
