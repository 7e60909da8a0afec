#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"

using namespace plat;

TEST(CodePage, LettersOfEachPage) {
  struct Case {
    int page;
    std::string bytes;
    std::string utf8;
  };
  const Case Cases[] = {
      // Western: "Schließen", "Stäng", "Qualità", euro, OE ligature, S caron.
      {1252,
       "Schlie\xDF"
       "en",
       "Schlie\xC3\x9F"
       "en"},
      {1252, "St\xE4ng", "St\xC3\xA4ng"},
      {1252, "Qualit\xE0", "Qualit\xC3\xA0"},
      {1252, "\x80\x8C\x8A\x9F", "\xE2\x82\xAC\xC5\x92\xC5\xA0\xC5\xB8"},
      // Central European: Ł ą ś ź Ż, and the Polish word "Zamknij" stays ASCII.
      {1250, "\xA3\xB9\x9C\x9F\xAF", "\xC5\x81\xC4\x85\xC5\x9B\xC5\xBA\xC5\xBB"},
      {1250, "Zamknij", "Zamknij"},
      {1250, "\xE8\xF8\xFF", "\xC4\x8D\xC5\x99\xCB\x99"},  // č ř ˙
      // Cyrillic: "Отмена", Ё ё, Ґ, №.
      {1251, "\xCE\xF2\xEC\xE5\xED\xE0", "\xD0\x9E\xD1\x82\xD0\xBC\xD0\xB5\xD0\xBD\xD0\xB0"},
      {1251, "\xA8\xB8\xA5\xB9", "\xD0\x81\xD1\x91\xD2\x90\xE2\x84\x96"},
      // Greek: "Άκυρο", final sigma, Ώ.
      {1253, "\xA2\xEA\xF5\xF1\xEF", "\xCE\x86\xCE\xBA\xCF\x85\xCF\x81\xCE\xBF"},
      {1253, "\xF2\xBF\xC1\xD9", "\xCF\x82\xCE\x8F\xCE\x91\xCE\xA9"},
  };
  for (const Case& c : Cases) EXPECT_EQ(CodePageToUtf8(c.bytes, c.page), c.utf8) << c.page;
}

TEST(CodePage, UndefinedBytesAndUnknownPages) {
  const std::string Replacement = "\xEF\xBF\xBD";
  EXPECT_EQ(CodePageToUtf8("\x81", 1252), Replacement);
  EXPECT_EQ(CodePageToUtf8("\x98", 1251), Replacement);
  EXPECT_EQ(CodePageToUtf8("a\xD2z", 1253), "a" + Replacement + "z");
  EXPECT_EQ(CodePageToUtf8(std::string("\0x", 2), 1250), std::string("\0x", 2));
  EXPECT_EQ(CodePageToUtf8("", 1252), "");
  EXPECT_TRUE(IsSupportedCodePage(1251));
  EXPECT_FALSE(IsSupportedCodePage(437));
  EXPECT_THROW(CodePageToUtf8("abc", 65001), EConvertError);

  // Every byte of every page yields one well-formed character.
  for (int Page : {1250, 1251, 1252, 1253}) {
    for (int b = 0x80; b < 0x100; ++b) {
      std::string u = CodePageToUtf8(std::string(1, static_cast<char>(b)), Page);
      EXPECT_GE(u.size(), 2u) << Page << " " << b;
      EXPECT_LE(u.size(), 3u) << Page << " " << b;
    }
  }
}
