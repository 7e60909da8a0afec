// The interface word table: words by language, the English fallback, the
// user's row, the language of the locale and reads and writes outside the
// table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "imaging/core/px_localized_words.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/rtl/utf8.h"
#include "testing/picture_support.h"

using namespace imaging;

namespace {

TEST(LocalizedWords, WordsByLanguage) {
  struct TCase {
    Integer Index;
    TMsgLanguage Language;
    const char* Word;
  };
  const TCase Cases[] = {
      {0, msEnglish, "Preview"},
      {4, msEnglish, "Cancel"},
      {103, msEnglish, "Value"},
      {123, msEnglish, "Rate"},
      {4, msGerman, "Abbrechen"},
      {119, msGerman, "Schließen"},
      {0, msFrench, "Prévisualisation"},
      {3, msSpanish, "Aceptar"},
      {123, msItalian, "Qualità"},
      {120, msSwedish, "Applicera"},
      {4, msGreek, "Άκυρο"},
      {4, msRussian, "Отмена"},
      {4, msPolish, "Anuluj"},
      {123, msPolish, "Rate"},  // not translated
      {4, msUser, "Cancel"},
      {4, msDutch, "Annuleren"},
  };
  for (const TCase& Case : Cases)
    EXPECT_EQ(GetLocalizedWord(Case.Index, Case.Language), Case.Word)
        << Case.Index << " " << int(Case.Language);
}

TEST(LocalizedWords, EveryTranslatedWordIsSetButPolishRate) {
  // With the English row cleared, an unset word reads empty.
  for (Integer i = 0; i < kLocalizedWordCount; ++i) SetLocalizedWord(msEnglish, i, "");
  for (Integer Language = msItalian; Language <= msPolish; ++Language)
    for (Integer i = 0; i < kLocalizedWordCount; ++i)
      EXPECT_EQ(GetLocalizedWord(i, TMsgLanguage(Language)).empty(),
                Language == msPolish && i == 123)
          << Language << " " << i;
  InitLocalizedWords();
  EXPECT_EQ(GetLocalizedWord(0, msEnglish), "Preview");
  EXPECT_EQ(GetLocalizedWord(123, msPolish), "Rate");
}

TEST(LocalizedWords, TheUserRowFallsBackWordByWord) {
  SetLocalizedWord(msUser, 4, "Stop");
  InitLocalizedWords();  // leaves the user's words
  EXPECT_EQ(GetLocalizedWord(4, msUser), "Stop");
  EXPECT_EQ(GetLocalizedWord(3, msUser), "OK");
  SetLocalizedWord(msUser, 4, "");
  EXPECT_EQ(GetLocalizedWord(4, msUser), "Cancel");
}

TEST(LocalizedWords, OutsideTheTableReadsEmptyAndWritesNothing) {
  for (auto [Index, Language] :
       {std::pair{-1, msEnglish}, std::pair{124, msEnglish}, std::pair{1000000, msUser},
        std::pair{0, TMsgLanguage(13)}, std::pair{0, TMsgLanguage(255)}})
    EXPECT_EQ(GetLocalizedWord(Index, Language), "") << Index << " " << int(Language);
  SetLocalizedWord(msSystem, 4, "x");
  SetLocalizedWord(msEnglish, 124, "x");
  SetLocalizedWord(msEnglish, -1, "x");
  SetLocalizedWord(TMsgLanguage(13), 4, "x");
  for (Integer Language = msEnglish; Language <= msUser; ++Language)
    for (Integer i = 0; i < kLocalizedWordCount; ++i)
      EXPECT_NE(GetLocalizedWord(i, TMsgLanguage(Language)), "x");
}

// The pixels of one character drawn black on white in the dialogs' default
// font, with the installed faces (not the built-in test font).
std::vector<TColor> Drawn(char32_t C) {
  TBitmap B;
  ztest::MakeBitmap24(B, 32, 32);
  B.GetCanvas()->GetFont()->SetSize(14);
  B.GetCanvas()->GetBrush()->SetColor(clWhite);
  std::string Text;
  AppendUtf8(Text, C);
  B.GetCanvas()->TextOut(4, 4, Text);
  std::vector<TColor> Out;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) Out.push_back(ztest::Pixel24(B, x, y));
  return Out;
}

// Greek, Cyrillic and the accented Latin letters draw as themselves, not
// as the face's missing-glyph box.
TEST(LocalizedWords, EveryLetterOfTheTableHasAGlyphInTheDialogFont) {
  ztest::TDisplayGuard Display;
  TDisplaySettings Settings = GetDisplaySettings();
  Settings.FixedMetricFonts = false;
  SetDisplaySettings(Settings);
  std::set<char32_t> Letters;
  for (Integer Language = msEnglish; Language <= msPolish; ++Language)
    for (Integer i = 0; i < kLocalizedWordCount; ++i) {
      const std::string Word = GetLocalizedWord(i, TMsgLanguage(Language));
      for (size_t Pos = 0; Pos < Word.size();)
        if (char32_t C = NextCodePoint(Word, Pos); C > 0x7F) Letters.insert(C);
    }
  ASSERT_GT(Letters.size(), 100u);                    // Greek and Cyrillic alphabets at least
  const std::vector<TColor> Missing = Drawn(0xE000);  // a private-use point no face has
  ASSERT_EQ(Drawn(0xE001), Missing);
  for (char32_t C : Letters) EXPECT_NE(Drawn(C), Missing) << "U+" << std::hex << uint32_t(C);
}

// Sets or clears an environment variable for the life of the object.
class TEnvVar {
 public:
  TEnvVar(const char* Name, const char* Value) : FName(Name) {
    if (const char* Old = std::getenv(Name)) FOld = Old;
    Set(Value);
  }
  ~TEnvVar() { Set(FOld ? FOld->c_str() : nullptr); }

 private:
  void Set(const char* Value) {
    if (Value != nullptr)
      setenv(FName, Value, 1);
    else
      unsetenv(FName);
  }
  const char* FName;
  std::optional<std::string> FOld;
};

// Which variable wins is the runtime's; here, which row each locale gets.
TEST(LocalizedWords, TheSystemLanguageComesFromTheLocale) {
  const std::pair<const char*, const char*> Cases[] = {
      {"de_AT", "Vorschau"},
      {"el_GR.UTF-8", "Προεπισκόπηση"},
      {"es_ES", "Vista Previa"},
      {"fr_FR.UTF-8", "Prévisualisation"},
      {"it_IT", "Anteprima"},
      {"nl_NL.UTF-8", "Voorbeeld"},
      {"pt_BR", "Visualizar"},
      {"ru_RU.UTF-8", "Просмотр"},
      {"sv_SE.UTF-8", "Preview"},  // rows of their own, but not the locale's
      {"pl_PL.UTF-8", "Preview"},
      {"C", "Preview"},
      {nullptr, "Preview"},
  };
  TEnvVar Messages("LC_MESSAGES", nullptr), Lang("LANG", nullptr);
  for (auto [Locale, Word] : Cases) {
    TEnvVar All("LC_ALL", Locale);
    EXPECT_EQ(GetLocalizedWord(0, msSystem), Word) << (Locale ? Locale : "unset");
  }
}

}  // namespace
