// The interface word table: the 124 words the image library's dialogs take
// their captions from, in eleven languages and a row free for the
// application's own texts (msUser). Texts are UTF-8. The table fills itself
// on first use; a missing entry reads as the English word. Used from the
// main thread, as the dialogs are.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/core/px_types.h"

namespace imaging {

// msSystem stands for the user's language, taken from the locale of the
// environment (LC_ALL, LC_MESSAGES, LANG).
enum TMsgLanguage : uint8_t {
  msSystem,
  msEnglish,
  msItalian,
  msGerman,
  msSpanish,
  msFrench,
  msPortuguese,
  msGreek,
  msRussian,
  msDutch,
  msSwedish,
  msPolish,
  msUser,
};

// Words per language; a word's index is the same in every language.
inline constexpr Integer kLocalizedWordCount = 124;

// Sets the words of English to Polish again (msUser is left as it is).
void InitLocalizedWords();
// Stores Text at (Language, Index); msSystem, an index outside 0 .. 123
// or a language outside the table changes nothing.
void SetLocalizedWord(TMsgLanguage Language, Integer Index, const std::string& Text);
// Word Index in Language (msSystem: the user's language, English where
// there is no row for it); an empty entry gives the English word, and an
// index or language outside the table gives "".
std::string GetLocalizedWord(Integer Index, TMsgLanguage Language);

}  // namespace imaging
