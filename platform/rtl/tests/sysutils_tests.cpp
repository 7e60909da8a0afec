/*
 * Tests the text and conversion routines: Format's specifiers, rounding and errors; number text
 * that ignores the process locale; integer and float parsing and printing; ASCII and UTF-8 case
 * mapping, comparison, trimming, Pos and Copy; the separator values; and language ids taken from
 * locale names and from LC_ALL, LC_MESSAGES and LANG. The table tests call the routine while each
 * array is built, so a throw from any row ends that whole test. The locale test relies on
 * CommaLocale to switch the process locale and restore it around its calls.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/utf8.h"
#include "testing/run_program.h"
#include "testing/temp_folder.h"

using namespace plat;

// %n adds thousands separators, and %n and %f default to two decimals. Halves round away from
// zero, so 1234.5 with %.0n gives 1,235 and 0.5 with %.0f gives 1. A value such as -0.04 that
// rounds to zero loses its sign, giving 0.0.
TEST(FormatText, SpecifierTable) {
  struct Case {
    std::string expected;
    std::string actual;
  };
  // %.4d pads the digits of -42 to four and writes the sign before them, giving -0042. %u reads a
  // 32-bit -1 as 4294967295, and %x reads it as FFFFFFFF; only an int64_t widens %x to sixteen
  // digits. With %1:s %0:s %s, the last %s takes the argument after index 0, so the row prints b a
  // b.
  const Case Cases[] = {
      {"1,234,567 bytes", Format("%.n bytes", {1234567.0})},
      {"1,235 bytes", Format("%.0n bytes", {1234.5})},
      {"999", Format("%.0n", {999.4})},
      {"-1,000,000.50", Format("%n", {-1000000.5})},
      {"0.00", Format("%n", {0.0})},
      {" 5.0", Format("%4.1f", {5.0})},
      {"12.3%", Format("%4.1f%s", {12.345, "%"})},
      {"-0.1", Format("%4.1f", {-0.05})},
      {"0.0", Format("%.1f", {-0.04})},
      {"4.00000 secs", Format("%4.5f secs", {4.0})},
      {"0.13", Format("%.2f", {0.125})},
      {"2.67", Format("%.2f", {2.675})},  // stored as 2.67499...
      {"1", Format("%.0f", {0.5})},
      {"3.14", Format("%f", {3.14159})},
      {"FF", Format("%x", {255})},
      {"FFFFFFFF", Format("%x", {-1})},
      {"FFFFFFFFFFFFFFFF", Format("%x", {int64_t{-1}})},
      {"00FF", Format("%.4x", {255})},
      {"-42", Format("%d", {-42})},
      {"-0042", Format("%.4d", {-42})},
      {"   42|42   |", Format("%5d|%-5d|", {42, 42})},
      {"4294967295", Format("%u", {-1})},
      {"18446744073709551615", Format("%u", {UINT64_MAX})},
      {"9223372036854775807", Format("%d", {INT64_MAX})},
      {"abc", Format("%s", {std::string("abc")})},
      {"  ab", Format("%4.2s", {"abcdef"})},
      {"\xC3\xA9t\xC3\xA9  |", Format("%-5s|", {"\xC3\xA9t\xC3\xA9"})},  // width counts characters
      {"\xC3\xA9t", Format("%.2s", {"\xC3\xA9t\xC3\xA9"})},              // never cuts a character
      {"x", Format("%s", {'x'})},
      {"100%", Format("%d%%", {100})},
      {"b a b", Format("%1:s %0:s %s", {"a", "b"})},
      {"   7", Format("%*d", {4, 7})},
      {"3.1", Format("%.*f", {1, 3.14159})},
      {"WIDTH=640 HEIGHT=480", Format("WIDTH=%d HEIGHT=%d", {640, 480})},
      {"<img src=\"a.gif\" height=\"2\" width=\"3\">",
       Format("<img src=\"%s\" height=\"%d\" width=\"%d\"%s%s>", {"a.gif", 2, 3, "", ""})},
      {"7 is an invalid PageIndex value. PageIndex must be between 0 and 2",
       Format("%d is an invalid PageIndex value. PageIndex must be between 0 and %d", {7, 2})},
  };
  // EXPECT_EQ keeps going after a failure, so every failing row is reported, though a row shows
  // only its two strings.
  for (const Case& c : Cases) EXPECT_EQ(c.actual, c.expected);
}

// The argument's own % characters are copied as text and are never parsed as specifiers.
TEST(FormatText, UserTextIsNeverInterpreted) {
  // A user's text with format characters passes through as an argument.
  EXPECT_EQ(Format("'%s' is not a valid integer value.", {"%s%d%n"}),
            "'%s%d%n' is not a valid integer value.");
}

// Each call raises EConvertError. The cases are: a missing argument, a value of the wrong kind for
// its specifier, an unknown letter, a % at the end, a width with no letter, an index beyond the
// arguments, a width too large to hold, and a negative width taken through *.
TEST(FormatText, MalformedOrMismatchedSpecifiersRaise) {
  EXPECT_THROW(Format("%d", {}), EConvertError);
  EXPECT_THROW(Format("%d", {1.5}), EConvertError);
  EXPECT_THROW(Format("%f", {1}), EConvertError);
  EXPECT_THROW(Format("%s", {1}), EConvertError);
  EXPECT_THROW(Format("%q", {1}), EConvertError);
  EXPECT_THROW(Format("abc %", {1}), EConvertError);
  EXPECT_THROW(Format("%5", {1}), EConvertError);
  EXPECT_THROW(Format("%2:d", {1}), EConvertError);
  EXPECT_THROW(Format("%99999999999d", {1}), EConvertError);
  EXPECT_THROW(Format("%*d", {-3, 1}), EConvertError);
}

namespace {

// Switches the process to a locale whose decimal separator is a comma,
// compiling one into a temporary folder when none is installed. Restores
// everything when it goes out of scope.
class CommaLocale {
 public:
  // The current locale name is saved first, or C when setlocale reports none, so the destructor
  // can return to it. The installed names are tried in turn. Only if none has a comma decimal
  // point is de_DE compiled with localedef into the temporary folder.
  CommaLocale() {
    const char* Old = std::setlocale(LC_ALL, nullptr);
    FSaved = Old ? Old : "C";
    for (const char* Name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
      if (Try(Name)) return;
    FDir = std::make_unique<ztest::TTempFolder>();
    // On a negative Status the constructor returns with FActive still false, and the test that
    // owns this object skips.
    if (ztest::RunProgram({"localedef", "-i", "de_DE", "-f", "UTF-8", *FDir / "de_DE.UTF-8"})
            .Status < 0)
      return;
    // LOCPATH points the C library at the compiled folder before the name is tried again. The
    // destructor unsets LOCPATH only when this folder was made.
    setenv("LOCPATH", FDir->Path().c_str(), 1);
    Try("de_DE.UTF-8");
  }
  ~CommaLocale() {
    std::setlocale(LC_ALL, FSaved.c_str());
    if (FDir) unsetenv("LOCPATH");
  }
  bool Active() const { return FActive; }

 private:
  // A name counts only if setlocale accepts it and localeconv then reports exactly a comma as the
  // decimal point. A locale that loads with a dot leaves FActive false, so the next name is tried.
  bool Try(const char* Name) {
    FActive = std::setlocale(LC_ALL, Name) != nullptr &&
              std::string(std::localeconv()->decimal_point) == ",";
    return FActive;
  }
  std::string FSaved;
  std::unique_ptr<ztest::TTempFolder> FDir;
  bool FActive = false;
};

}  // namespace

// The strings are built inside the block while the comma locale is active. They are compared after
// the block closes, once the destructor has restored the saved locale. The expected text uses dots
// throughout, and 0.25 at %4.1f gives 0.3 because the half rounds away from zero.
TEST(FormatText, NumbersIgnoreTheProcessLocale) {
  std::string f, g;
  double Parsed = 0;
  bool Ok;
  {
    CommaLocale Comma;
    if (!Comma.Active()) GTEST_SKIP() << "no locale with a decimal comma can be made";
    f = Format("%.2f|%n|%4.1f", {1234.5, 1234.5, 0.25});
    g = FloatToStr(0.25) + " " + FloatToStrF(1.5, ffExponent, 3, 2);
    // Parsing must accept a dot and refuse a comma even while the locale's separator is a comma.
    Ok = TryStrToFloat("2.5", Parsed);
    EXPECT_FALSE(TryStrToFloat("2,5", Parsed));
  }
  EXPECT_EQ(f, "1234.50|1,234.50| 0.3");
  EXPECT_EQ(g, "0.25 1.50E+00");
  EXPECT_TRUE(Ok);
  EXPECT_EQ(Parsed, 2.5);
}

// The text must be the whole number: leading spaces and a + are accepted, but a trailing space, a
// fraction or a trailing letter is not. A $ or 0x prefix reads hexadecimal within 32 bits, so
// $FFFFFFFF wraps to -1 while $100000000 needs a 33rd bit and fails. 2147483648 is one past
// INT32_MAX and also fails.
TEST(Conversions, IntegerText) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-2147483648LL), "-2147483648");
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");

  struct Case {
    const char* text;
    bool valid;
    int32_t value;
  };
  const Case Cases[] = {
      {"0", true, 0},
      {"  42", true, 42},
      {"+7", true, 7},
      {"-2147483648", true, INT32_MIN},
      {"2147483647", true, INT32_MAX},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999999", false, 0},
      {"$FF", true, 255},
      {"0x10", true, 16},
      {"$FFFFFFFF", true, -1},
      {"$100000000", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"12 ", false, 0},
      {"1.5", false, 0},
      {"12a", false, 0},
      {"\xC3\xA9", false, 0},
  };
  for (const Case& c : Cases) {
    // The value 12345 shows that the valid rows write their result. StrToInt and StrToIntDef must
    // agree with TryStrToInt, and StrToIntDef returns -99 only for the rows that fail.
    int32_t v = 12345;
    EXPECT_EQ(TryStrToInt(c.text, v), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(v, c.value) << c.text;
      EXPECT_EQ(StrToInt(c.text), c.value);
      EXPECT_EQ(StrToIntDef(c.text, -99), c.value);
    } else {
      EXPECT_EQ(StrToIntDef(c.text, -99), -99) << c.text;
      EXPECT_THROW(StrToInt(c.text), EConvertError) << c.text;
    }
  }
  try {
    StrToInt("abc");
    FAIL();
  } catch (const EConvertError& e) {
    // The message quotes the input text exactly as given.
    EXPECT_EQ(e.Message, "'abc' is not a valid integer value");
  }
}

// Unlike integers, floats accept surrounding spaces. Underflow is allowed, so 1e-400 reads as 0.
// Any result that overflows a double is refused, such as 1.8e308, which is beyond the largest
// finite 1.7976931348623157e308. Infinities, NaN, hexadecimal forms, comma decimals and an
// exponent with no digits are refused as well.
TEST(Conversions, StrToFloatIsStrict) {
  struct Case {
    const char* text;
    double value;
  };
  const Case Accepted[] = {
      {"1.5", 1.5},
      {" -2.25 ", -2.25},
      {"+3", 3},
      {"1e3", 1000},
      {"1E-2", 0.01},
      {".5", 0.5},
      {"5.", 5},
      {"-0", -0.0},
      {"1e-400", 0},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"0000000000000000000000000000001.25", 1.25},
  };
  for (const Case& c : Accepted) {
    double v = -1;
    EXPECT_TRUE(TryStrToFloat(c.text, v)) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(StrToFloat(c.text), c.value);
  }
  for (const char* Bad :
       {"inf",   "-inf",   "INF",     "infinity", "nan", "NaN",  "0x1p3",   "0x10",
        "1e400", "-1e400", "1.8e308", "",         " ",   ".",    "-",       "1e",
        "1e+",   "1,5",    "1.5.2",   "1 5",      "e5",  "1.5x", "\xC3\xA9"}) {
    double v = 42;
    EXPECT_FALSE(TryStrToFloat(Bad, v)) << Bad;
    // A failed TryStrToFloat leaves the output variable untouched at 42.
    EXPECT_EQ(v, 42) << Bad;
    EXPECT_THROW(StrToFloat(Bad), EConvertError) << Bad;
    EXPECT_EQ(StrToFloatDef(Bad, 7.5), 7.5) << Bad;
  }
  try {
    StrToFloat("nan");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, "'nan' is not a valid floating point value");
  }
}

// FloatToStr keeps fifteen significant digits and switches to exponent form at 1e15 and below
// 0.0001. So 123456789012345, at fifteen digits, stays fixed, while 1e15 would need sixteen.
// Likewise 0.9999999999999999 rounds to 1 at fifteen digits.
TEST(Conversions, FloatText) {
  struct Case {
    std::string expected, actual;
  };
  const Case Cases[] = {
      {"0", FloatToStr(0)},
      {"1.5", FloatToStr(1.5)},
      {"-0.1", FloatToStr(-0.1)},
      {"0.333333333333333", FloatToStr(1.0 / 3)},
      {"123456789012345", FloatToStr(123456789012345.0)},
      {"1E15", FloatToStr(1e15)},
      {"1.5E20", FloatToStr(1.5e20)},
      {"0.0001", FloatToStr(0.0001)},
      {"1E-5", FloatToStr(0.00001)},
      {"2.5E-7", FloatToStr(2.5e-7)},
      {"1", FloatToStr(0.9999999999999999)},
      {"NAN", FloatToStr(std::numeric_limits<double>::quiet_NaN())},
      {"-INF", FloatToStr(-std::numeric_limits<double>::infinity())},
      // Fixed with precision 18: the shortest exact form, then the decimals.
      {"0.10", FloatToStrF(0.1, ffFixed, 18, 2)},
      {"0.1", FloatToStrF(0.1, ffFixed, 18, 1)},
      {"100", FloatToStrF(100, ffFixed, 18, 0)},
      {"-3.000", FloatToStrF(-3, ffFixed, 18, 3)},
      {"0.000000000000000000", FloatToStrF(1e-30, ffFixed, 18, 18)},
      {"1E20", FloatToStrF(1e20, ffFixed, 15, 2)},
      {"12,345.68", FloatToStrF(12345.678, ffNumber, 15, 2)},
      {"1.23E+004", FloatToStrF(12345.678, ffExponent, 3, 3)},
      {"-5.0E-3", FloatToStrF(-0.005, ffExponent, 2, 0)},
      {"1234.6", FloatToStrF(1234.56, ffGeneral, 5, 0)},
      {"1.23E3", FloatToStrF(1234.56, ffGeneral, 3, 0)},
      {"1.23E03", FloatToStrF(1234.56, ffGeneral, 3, 2)},
      {"1235", FloatToStrF(1234.56, ffGeneral, 4, 0)},
      // The stored value rounds: these lie a little below their halves.
      {"1.00", FloatToStrF(1.005, ffFixed, 18, 2)},
      {"0.100000000000000006", FloatToStrF(0.1, ffGeneral, 18, 0)},
      {"-1.00", FloatToStrF(-1.005, ffFixed, 18, 2)},
      // Exact halves still round away from zero.
      {"0.13", FloatToStrF(0.125, ffFixed, 18, 2)},
      {"3", FloatToStrF(2.5, ffFixed, 18, 0)},
  };
  for (const Case& c : Cases) EXPECT_EQ(c.actual, c.expected);

  // Text written by FloatToStr reads back with StrToFloat.
  for (double v : {0.1, -123.456, 1e-7, 6.02214076e23, 2.0 / 3}) {
    // Fifteen significant digits lose at most half a unit in the fifteenth digit, which is within
    // the relative tolerance of 1e-14.
    double Back = StrToFloat(FloatToStr(v));
    EXPECT_NEAR(Back, v, std::abs(v) * 1e-14) << v;
  }
}

// Trim drops leading and trailing bytes up to and including space, so tab, CR, LF and \x01 go
// while bytes above 127 stay. LowerCase and UpperCase change only ASCII letters. The Ansi forms
// map whole UTF-8 characters, and CompareText, which folds only ASCII, still sees each pair as
// different.
TEST(Strings, TrimCaseAndCompare) {
  EXPECT_EQ(Trim(" \t\r\n ab c \x01"), "ab c");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("\xC3\xA9 "), "\xC3\xA9");
  EXPECT_EQ(LowerCase("AbC \xC3\x89"), "abc \xC3\x89");  // ASCII only
  EXPECT_EQ(UpperCase("abc \xC3\xA9"), "ABC \xC3\xA9");

  struct Case {
    const char* upper;
    const char* lower;
  };
  const Case Pairs[] = {
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},  // ÉTÉ
      {"\xC5\x81\xC3\x93"
       "D\xC5\xB9",
       "\xC5\x82\xC3\xB3"
       "d\xC5\xBA"},  // ŁÓDŹ
      {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x8F\xCE\xA3",
       "\xCF\x83\xCE\xBF\xCF\x86\xCF\x8E\xCF\x83"},                              // ΣΟΦΏΣ
      {"\xD0\x81\xD0\x96\xD0\x98\xD0\x9A", "\xD1\x91\xD0\xB6\xD0\xB8\xD0\xBA"},  // ЁЖИК
      {"\xC5\xB8", "\xC3\xBF"},                                                  // Ÿ ÿ
  };
  for (const Case& c : Pairs) {
    EXPECT_EQ(AnsiLowerCase(c.upper), c.lower);
    EXPECT_EQ(AnsiUpperCase(c.lower), c.upper);
    EXPECT_EQ(AnsiCompareText(c.upper, c.lower), 0);
    EXPECT_NE(AnsiCompareStr(c.upper, c.lower), 0);
    EXPECT_NE(CompareText(c.upper, c.lower), 0);  // not ASCII
  }
  EXPECT_EQ(AnsiUpperCase("\xCF\x82"), "\xCE\xA3");  // final sigma
  EXPECT_EQ(AnsiCompareText("\xCF\x82", "\xCE\xA3"), 0);
  // Every character of the mapped scripts equals its own upper and lower case.
  for (char32_t c = 1; c < 0x530; ++c) {
    std::string s;
    AppendUtf8(s, c);
    ASSERT_EQ(AnsiCompareText(AnsiUpperCase(s), AnsiLowerCase(s)), 0) << uint32_t(c);
    ASSERT_EQ(AnsiCompareText(s, AnsiUpperCase(s)), 0) << uint32_t(c);
  }

  EXPECT_EQ(CompareText("Abc", "aBC"), 0);
  EXPECT_TRUE(SameText("GIF", "gif"));
  EXPECT_FALSE(SameText("GIF", "gif "));
  EXPECT_LT(CompareText("abc", "abd"), 0);
  EXPECT_GT(CompareText("abcd", "ABC"), 0);
  // 'a' is 0x61, above '_' at 0x5F, but CompareText compares 'A' at 0x41, so a sorts first.
  EXPECT_LT(CompareText("a", "_"), 0);  // compared in upper case, 'A' < '_'
  EXPECT_LT(AnsiCompareText("apple", "Banana"), 0);
  EXPECT_GT(AnsiCompareText("b", "A"), 0);
  // AnsiCompareStr orders by letter first and uses case only when the letters tie, putting lower
  // case first. So abc comes before ABC, but ABC comes before abd.
  EXPECT_LT(AnsiCompareStr("abc", "ABC"), 0);  // lower case first
  EXPECT_GT(AnsiCompareStr("ABC", "abc"), 0);
  EXPECT_LT(AnsiCompareStr("ABC", "abd"), 0);  // letters before case
  EXPECT_EQ(AnsiCompareStr("Same", "Same"), 0);
}

// The one comparison ignoring case serves sorting, look-ups and prefix
// searches alike: both sigmas meet everywhere, and bytes that are not UTF-8
// stay distinct rather than all reading as U+FFFD.
TEST(Strings, FoldedComparisonIsOneForOrderKeysAndPrefixes) {
  // Each row checks that the five folded operations agree on one pair: the sign of both
  // comparisons, SameTextFolded, equality of the FoldedText keys, and whether a starts with b.
  struct Case {
    const char* a;
    const char* b;
    int order;         // sign of CompareTextFolded(a, b)
    bool bStartsA;     // StartsWithTextFolded(a, b)
  };
  const Case Cases[] = {
      {"\xCE\xA3\xCE\x9F\xCE\xA6", "\xCF\x82", 1, true},  // ΣΟΦ starts with final sigma
      {"\xCF\x82", "\xCE\xA3", 0, true},                     // final sigma, capital sigma
      {"Apple", "aPP", 1, true},
      {"ab", "abc", -1, false},
      {"\xFF", "\xFE", 1, false},                              // raw bytes stay apart
      {"\xFF", "\xEF\xBF\xBD", 1, false},                    // and apart from U+FFFD
      {"z", "\xFF", -1, false},                                 // after every character
  };
  // Sign reduces any comparison result to -1, 0 or 1, so the rows can give their expected order as
  // a sign.
  auto Sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  for (const Case& c : Cases) {
    // PrintToString escapes the bytes, so the pair named in any failure of this iteration is
    // readable.
    SCOPED_TRACE(testing::PrintToString(std::string(c.a)) + " " +
                 testing::PrintToString(std::string(c.b)));
    EXPECT_EQ(Sign(CompareTextFolded(c.a, c.b)), c.order);
    EXPECT_EQ(Sign(AnsiCompareText(c.a, c.b)), c.order);
    EXPECT_EQ(SameTextFolded(c.a, c.b), c.order == 0);
    EXPECT_EQ(FoldedText(c.a) == FoldedText(c.b), c.order == 0);
    EXPECT_EQ(StartsWithTextFolded(c.a, c.b), c.bStartsA);
  }
}

// Each ill-formed sequence must come out replaced, yet every operation keeps working around it.
// Lowering s followed by X yields the replacement character's bytes and still ends in x, so
// decoding resumes after the bad bytes.
TEST(Strings, IllFormedUtf8IsReplacedNotTrusted) {
  const std::string Bad[] = {
      "\xFF",         "\xC3",
      "a\xE2\x82",    "\xC0\xAF",  // truncated, overlong
      "\xED\xA0\x80", "\xF4\x90\x80\x80",
      "\x80\x80",     "\xF8\x88\x80\x80\x80",
  };
  for (const std::string& s : Bad) {
    std::string Low = AnsiLowerCase(s + "X");
    EXPECT_NE(Low.find("\xEF\xBF\xBD"), std::string::npos) << testing::PrintToString(s);
    EXPECT_EQ(Low.back(), 'x');
    // Case mapping is stable on replaced text: upper-casing directly gives the same result as
    // upper-casing after lowering.
    EXPECT_EQ(AnsiUpperCase(s), AnsiUpperCase(AnsiLowerCase(s)));
    EXPECT_EQ(AnsiCompareText(s, s), 0);
    // The comparison reaches the a and A past the bad bytes, and the exact -1 puts lower case
    // first, as in the earlier rows.
    EXPECT_EQ(AnsiCompareStr(s + "a", s + "A"), -1);
    EXPECT_EQ(Trim(" " + s + " "), s);
    // Pos counts from 1, so the sequence is found at 3, after the two letters ab.
    EXPECT_EQ(Pos(s, "ab" + s), 3);
  }
  // Only the lead byte becomes the replacement character; the ( after it is kept as its own
  // character.
  EXPECT_EQ(AnsiLowerCase("\xC3\x28"), "\xEF\xBF\xBD(");  // the bad lead alone is replaced
}

// Pos takes the needle first and returns a 1-based position. It returns 0 when the needle is
// absent, empty, or longer than the text.
TEST(Strings, PosAndCopy) {
  EXPECT_EQ(Pos("lo", "hello lo"), 4);
  EXPECT_EQ(Pos("x", "hello"), 0);
  EXPECT_EQ(Pos("", "hello"), 0);
  EXPECT_EQ(Pos("hello!", "hello"), 0);
  struct Case {
    int64_t index, count;
    const char* result;
  };
  // Copy is 1-based, and an index below 1 is treated as 1, so 0 and -5 both give ab. An index past
  // the end, or a count of 0 or less, gives empty text. INT64_MAX as index or count must not
  // overflow.
  const Case Cases[] = {
      {1, 3, "abc"}, {3, 100, "cdef"}, {0, 2, "ab"}, {-5, 2, "ab"},           {6, 1, "f"},
      {7, 1, ""},    {2, 0, ""},       {2, -1, ""},  {2, INT64_MAX, "bcdef"}, {INT64_MAX, 1, ""},
  };
  for (const Case& c : Cases) EXPECT_EQ(Copy("abcdef", c.index, c.count), c.result) << c.index;
}

TEST(Locale, SeparatorsArePinned) {
  // The expected values are a dot and a comma, the same characters the earlier tables print.
  EXPECT_EQ(DecimalSeparator, '.');
  EXPECT_EQ(ThousandSeparator, ',');
}

TEST(Locale, LanguageFromTheEnvironment) {
  struct Case {
    const char* name;
    WORD id;
  };
  // Only the language part before the underscore counts, compared without case, so DE_de gives 7
  // as de_DE does. Languages absent from the table, C, POSIX, empty text and the three-letter deu
  // all give 9, the same id as en_US.
  const Case Names[] = {
      {"de_DE.UTF-8", 7},
      {"el_GR", 8},
      {"es_ES.utf8", 10},
      {"fr_CA", 12},
      {"it", 16},
      {"nl_BE@euro", 19},
      {"pt_BR.UTF-8", 22},
      {"ru_RU.KOI8-R", 25},
      {"DE_de", 7},
      {"en_US", 9},
      {"sv_SE", 9},
      {"pl_PL", 9},
      {"C", 9},
      {"POSIX", 9},
      {"", 9},
      {"deu", 9},
  };
  for (const Case& c : Names) EXPECT_EQ(PrimaryLangIDFromLocaleName(c.name), c.id) << c.name;

  struct Saved {
    const char* var;
    std::string value;
    bool set;
  };
  // The three variables are saved and unset so the checks start from a known environment. At the
  // end each is restored, or unset again if it was never set.
  Saved SavedVars[] = {{"LC_ALL", "", false}, {"LC_MESSAGES", "", false}, {"LANG", "", false}};
  for (Saved& s : SavedVars) {
    const char* v = std::getenv(s.var);
    s.set = v != nullptr;
    if (v) s.value = v;
    unsetenv(s.var);
  }
  setenv("LANG", "fr_FR.UTF-8", 1);
  EXPECT_EQ(GetUserDefaultLangID(), MAKELANGID(LANG_FRENCH, SUBLANG_DEFAULT));
  // LC_ALL outranks LC_MESSAGES, which outranks LANG, so each setting below replaces the answer.
  // An empty LC_ALL falls back to LC_MESSAGES.
  setenv("LC_MESSAGES", "nl_NL", 1);
  EXPECT_EQ(SysLocale().PriLangID, LANG_DUTCH);
  setenv("LC_ALL", "ru_RU", 1);
  EXPECT_EQ(SysLocale().PriLangID, LANG_RUSSIAN);
  setenv("LC_ALL", "", 1);  // empty counts as unset
  EXPECT_EQ(SysLocale().PriLangID, LANG_DUTCH);
  unsetenv("LC_MESSAGES");
  unsetenv("LANG");
  // With none of the three set, the id is 0x0409, whose primary language part is 9, the fallback
  // the name table gives.
  EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
  for (Saved& s : SavedVars) {
    if (s.set)
      setenv(s.var, s.value.c_str(), 1);
    else
      unsetenv(s.var);
  }
}
