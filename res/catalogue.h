// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The program's texts in other languages than English. The English text is
// the key: it is what the code holds, and what is shown when a language has
// no translation for it. The translations come from the PO files under po/,
// compiled by msgfmt at build time and built into the program as data.
namespace res {

// One language's compiled catalogue (the bytes of a GNU .mo file).
struct Catalogue {
  const char* language;  // "de", "ja", ... as in the PO file's name
  const uint8_t* data;
  size_t size;
};

// The English texts `catalogue` translates, in its order.
[[nodiscard]] std::vector<std::string> EnglishTexts(const Catalogue& catalogue);

// Every catalogue the program was built with.
[[nodiscard]] const std::vector<Catalogue>& BuiltInCatalogues();

// `english`'s translation in `catalogue`, or null when it has none (or the
// data is not a catalogue). The text lives as long as the catalogue.
[[nodiscard]] const char* LookUp(const Catalogue& catalogue, const char* english);

// The language to show, from the user's preferences, most wanted first
// ("de_DE.UTF-8", "de-AT", "ja", ...): the first one a catalogue exists for,
// by its language part; empty (English) when none has one. "en" and the C
// locale end the search with English.
[[nodiscard]] std::string ChooseLanguage(const std::vector<std::string>& preferences,
                                         const std::vector<Catalogue>& catalogues);

// Sets the language every later Tr shows. A program calls it once at its
// start, before it shows any text; an unknown or empty code means English.
void UseLanguage(std::string_view language);

// The language in use ("" for English).
[[nodiscard]] std::string_view LanguageInUse();

// `english` in the language in use, or `english` itself.
[[nodiscard]] const char* Tr(const char* english);
[[nodiscard]] inline std::string Tr(const std::string& english) { return Tr(english.c_str()); }

// `format` with each %s replaced by the next of `values`, in order: the
// sentences are whole in the catalogue, so a translation can place the
// names and numbers where its language wants them. "%%" is one '%'.
[[nodiscard]] std::string Filled(const char* format, std::initializer_list<std::string> values);
[[nodiscard]] std::string Filled(const char* format, const std::vector<std::string>& values);

// The values Filled put into `format` to make `text`, in order; none when
// `text` is not `format` filled in. Where a value could end at more than
// one place, it is taken as long as the rest of the text still fits: the
// first values are paths, which may hold any of the words after them.
[[nodiscard]] std::optional<std::vector<std::string>> FilledValues(const char* format, std::string_view text);

// `english`, made by Filled from the first of `formats` that makes it, in
// the language in use: the same values in that format's translation. A text
// that is kept in English for the records and the lines for programs is
// translated so where a person reads it. `english` itself when no format
// makes it.
[[nodiscard]] std::string TrFilled(const std::string& english, std::initializer_list<const char*> formats);

}  // namespace res

// Marks a text in a table for the catalogue without translating it there.
#define N_(text) text
