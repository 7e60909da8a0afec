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

Decimal ToDecimal(double V) {
  Decimal d;
  d.Negative = std::signbit(V);
  // Every digit of the stored value ("d.ddde+XX"; a double has at most 767
  // significant ones), so rounding decides on the value itself: 1.005 is
  // stored as 1.00499... and rounds to 1.00, as C's formatting does.
  char buf[1100];
  auto r = std::to_chars(buf, buf + sizeof(buf), std::fabs(V), std::chars_format::scientific, 780);
  std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
  size_t e = s.find('e');
  for (char c : s.substr(0, e))
    if (c != '.') d.Digits += c;
  int exp10 = 0;
  std::string_view es = s.substr(e + 1);
  if (!es.empty() && es[0] == '+') es.remove_prefix(1);
  std::from_chars(es.data(), es.data() + es.size(), exp10);
  d.Exponent = exp10 + 1;
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  if (d.Digits.empty()) d.Exponent = 0;
  return d;
}

// Keeps Count significant digits, rounding halves away from zero.
void RoundDigits(Decimal& d, int Count) {
  if (Count >= static_cast<int>(d.Digits.size())) return;
  if (Count < 0) {
    d.Digits.clear();
    d.Exponent = 0;
    return;
  }
  bool up = d.Digits[static_cast<size_t>(Count)] >= '5';
  d.Digits.resize(static_cast<size_t>(Count));
  if (up) {
    int i = Count - 1;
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

char DigitAt(const Decimal& d, int i) {
  return i >= 0 && i < static_cast<int>(d.Digits.size()) ? d.Digits[static_cast<size_t>(i)] : '0';
}

std::string ExponentText(int X, int MinDigits, bool PlusSign) {
  std::string s = X < 0 ? "-" : (PlusSign ? "+" : "");
  std::string digits = std::to_string(X < 0 ? -X : X);
  if (static_cast<int>(digits.size()) < MinDigits)
    digits.insert(0, static_cast<size_t>(MinDigits) - digits.size(), '0');
  return s + digits;
}

std::string FormatGeneral(Decimal d, int Precision, int Digits) {
  RoundDigits(d, Precision);
  if (d.Digits.empty()) return "0";
  std::string s = d.Negative ? "-" : "";
  int n = static_cast<int>(d.Digits.size());
  if (d.Exponent > Precision || d.Exponent < -3) {
    s += d.Digits[0];
    if (n > 1) s += DecimalSeparator + d.Digits.substr(1);
    return s + "E" + ExponentText(d.Exponent - 1, Digits, false);
  }
  if (d.Exponent <= 0) {
    s += "0";
    s += DecimalSeparator;
    s.append(static_cast<size_t>(-d.Exponent), '0');
    return s + d.Digits;
  }
  for (int i = 0; i < d.Exponent; ++i) s += DigitAt(d, i);
  if (n > d.Exponent) s += DecimalSeparator + d.Digits.substr(static_cast<size_t>(d.Exponent));
  return s;
}

std::string FormatExponent(Decimal d, int Precision, int Digits) {
  RoundDigits(d, Precision);
  std::string s = d.Negative && !d.Digits.empty() ? "-" : "";
  s += DigitAt(d, 0);
  if (Precision > 1) {
    s += DecimalSeparator;
    for (int i = 1; i < Precision; ++i) s += DigitAt(d, i);
  }
  int x = d.Digits.empty() ? 0 : d.Exponent - 1;
  return s + "E" + ExponentText(x, Digits, true);
}

std::string FormatFixed(Decimal d, int Precision, int Digits, bool Thousands) {
  if (d.Exponent > Precision) return FormatGeneral(d, Precision, 0);
  RoundDigits(d, std::min(Precision, d.Exponent + Digits));
  std::string intPart;
  if (d.Exponent <= 0) {
    intPart = "0";
  } else {
    for (int i = 0; i < d.Exponent; ++i) {
      if (Thousands && i > 0 && (d.Exponent - i) % 3 == 0) intPart += ThousandSeparator;
      intPart += DigitAt(d, i);
    }
  }
  std::string s = d.Negative && !d.Digits.empty() ? "-" : "";
  s += intPart;
  if (Digits > 0) {
    s += DecimalSeparator;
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

std::string UnsignedText(uint64_t V, int Base) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof(buf), V, Base);
  std::string s(buf, r.ptr);
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 32);
  return s;
}

// The text of one integer argument for %d, %u or %x.
std::string IntegerText(const TVarRec& a, char Type, std::string_view Fmt) {
  bool negative = false;
  uint64_t magnitude = 0;  // for %d
  uint64_t bits = 0;       // for %u and %x: the two's-complement value
  switch (a.Kind) {
    case TVarRec::vtInteger:
      bits = static_cast<uint32_t>(static_cast<int32_t>(a.Int));
      [[fallthrough]];
    case TVarRec::vtInt64:
      if (a.Kind == TVarRec::vtInt64) bits = static_cast<uint64_t>(a.Int);
      negative = a.Int < 0;
      magnitude = negative ? 0 - static_cast<uint64_t>(a.Int) : static_cast<uint64_t>(a.Int);
      break;
    case TVarRec::vtUInt64:
      bits = magnitude = a.UInt;
      break;
    default:
      FormatError(Fmt);
  }
  if (Type == 'd') {
    std::string s = UnsignedText(magnitude, 10);
    if (negative) s.insert(s.begin(), '-');
    return s;
  }
  return UnsignedText(bits, Type == 'x' ? 16 : 10);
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
  return FormatGeneral(d, Precision, 0);
}

std::string FloatToStr(double Value) { return FloatToStrF(Value, ffGeneral, 15, 0); }

std::string Format(std::string_view Fmt, std::initializer_list<TVarRec> Args) {
  const TVarRec* args = Args.begin();
  const size_t count = Args.size();
  size_t next = 0;
  std::string out;
  size_t i = 0;
  const size_t n = Fmt.size();

  auto takeArg = [&]() -> const TVarRec& {
    if (next >= count) ArgumentMissing(Fmt);
    return args[next++];
  };
  // Digits or "*"; false when neither is there.
  auto readNumber = [&](int64_t& value) -> bool {
    if (i < n && Fmt[i] == '*') {
      ++i;
      const TVarRec& a = takeArg();
      bool integer = a.Kind == TVarRec::vtInteger || a.Kind == TVarRec::vtInt64;
      if (!integer || a.Int < 0 || a.Int > std::numeric_limits<int32_t>::max()) FormatError(Fmt);
      value = a.Int;
      return true;
    }
    if (i >= n || Fmt[i] < '0' || Fmt[i] > '9') return false;
    value = 0;
    while (i < n && Fmt[i] >= '0' && Fmt[i] <= '9') {
      value = value * 10 + (Fmt[i++] - '0');
      if (value > std::numeric_limits<int32_t>::max()) FormatError(Fmt);
    }
    return true;
  };

  while (i < n) {
    char c = Fmt[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i < n && Fmt[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    int64_t number = 0;
    bool haveNumber = readNumber(number);
    if (haveNumber && i < n && Fmt[i] == ':') {
      ++i;
      next = static_cast<size_t>(number);
      haveNumber = false;
    }
    bool left = false;
    if (!haveNumber && i < n && Fmt[i] == '-') {
      left = true;
      ++i;
    }
    int64_t width = 0;
    if (haveNumber)
      width = number;
    else
      readNumber(width);
    int64_t prec = -1;
    if (i < n && Fmt[i] == '.') {
      ++i;
      if (!readNumber(prec)) prec = 0;
    }
    if (i >= n) FormatError(Fmt);
    char type = Fmt[i++];
    if (type >= 'A' && type <= 'Z') type = static_cast<char>(type + 32);

    std::string text;
    size_t chars = 0;  // characters in text, for the width
    switch (type) {
      case 'd':
      case 'u':
      case 'x': {
        text = IntegerText(takeArg(), type, Fmt);
        size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
        if (prec > 0 && text.size() - sign < static_cast<size_t>(prec))
          text.insert(sign, static_cast<size_t>(prec) - (text.size() - sign), '0');
        chars = text.size();
        break;
      }
      case 'f':
      case 'n': {
        const TVarRec& a = takeArg();
        if (a.Kind != TVarRec::vtExtended) FormatError(Fmt);
        text = FloatToStrF(a.Float, type == 'n' ? ffNumber : ffFixed, 18,
                           prec < 0 ? 2 : static_cast<int>(std::min<int64_t>(prec, 18)));
        chars = text.size();
        break;
      }
      case 's': {
        const TVarRec& a = takeArg();
        std::string_view s;
        if (a.Kind == TVarRec::vtString)
          s = a.Str;
        else if (a.Kind == TVarRec::vtChar)
          s = std::string_view(&a.Char, 1);
        else
          FormatError(Fmt);
        if (prec >= 0) {
          size_t pos = 0;
          for (int64_t k = 0; k < prec && pos < s.size(); ++k) NextCodePoint(s, pos);
          s = s.substr(0, pos);
        }
        text = s;
        chars = Utf8Length(s);
        break;
      }
      default:
        FormatError(Fmt);
    }
    size_t pad = static_cast<size_t>(width) > chars ? static_cast<size_t>(width) - chars : 0;
    if (!left) out.append(pad, ' ');
    out += text;
    if (left) out.append(pad, ' ');
  }
  return out;
}

std::string IntToStr(int64_t Value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof(buf), Value);
  return std::string(buf, r.ptr);
}

bool TryStrToInt(std::string_view S, int32_t& Value) {
  size_t i = 0;
  while (i < S.size() && S[i] == ' ') ++i;
  bool negative = false;
  if (i < S.size() && (S[i] == '+' || S[i] == '-')) negative = S[i++] == '-';
  int base = 10;
  if (i < S.size() && S[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < S.size() && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= S.size()) return false;
  uint64_t v = 0;
  for (; i < S.size(); ++i) {
    char c = S[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (v > 0xFFFFFFFFull) return false;
  }
  if (base == 16) {
    // Hexadecimal spells the 32 bits: $FFFFFFFF is -1.
    uint32_t bits = static_cast<uint32_t>(v);
    if (negative) bits = 0u - bits;
    Value = static_cast<int32_t>(bits);
    return true;
  }
  if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull) return false;
  Value = static_cast<int32_t>(negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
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

bool TryStrToFloat(std::string_view S, double& Value) {
  size_t b = 0, e = S.size();
  while (b < e && S[b] == ' ') ++b;
  while (e > b && S[e - 1] == ' ') --e;
  std::string_view t = S.substr(b, e - b);
  auto digit = [&](size_t k) { return k < t.size() && t[k] >= '0' && t[k] <= '9'; };

  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  std::string norm;                                    // the number as from_chars reads it
  int64_t lead = std::numeric_limits<int64_t>::min();  // power of ten of the first non-zero digit
  int64_t intDigits = 0;
  size_t mantissa = 0;
  for (; digit(i); ++i, ++intDigits, ++mantissa) norm += t[i];
  if (i < t.size() && t[i] == DecimalSeparator) {
    norm += '.';
    for (++i; digit(i); ++i, ++mantissa) norm += t[i];
  }
  if (mantissa == 0) return false;
  for (size_t k = 0, pos = 0; k < norm.size(); ++k) {
    if (norm[k] == '.') continue;
    if (norm[k] != '0') {
      lead = intDigits - 1 - static_cast<int64_t>(pos);
      break;
    }
    ++pos;
  }
  int64_t exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    norm += 'e';
    ++i;
    bool expNegative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
      expNegative = t[i] == '-';
      norm += t[i++];
    }
    if (!digit(i)) return false;
    for (; digit(i); ++i) {
      norm += t[i];
      if (exponent < 100000) exponent = exponent * 10 + (t[i] - '0');
    }
    if (expNegative) exponent = -exponent;
  }
  if (i != t.size()) return false;

  double v = 0;
  auto r = std::from_chars(norm.data(), norm.data() + norm.size(), v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large is not a number; too small is zero.
    if (lead != std::numeric_limits<int64_t>::min() && lead + exponent > 0) return false;
    v = 0;
  } else if (r.ec != std::errc() || r.ptr != norm.data() + norm.size()) {
    return false;
  }
  if (std::isinf(v) || std::isnan(v)) return false;
  Value = negative ? -v : v;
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
