// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <string>

// The English texts of platform/ that a user reads. platform/ does not use
// the catalogue (res/): a caller that shows such a text passes res::Tr as
// the translation, and N_ marks the texts for xgettext as res/catalogue.h's
// N_ does (the two definitions are the same).
#define N_(text) text

using TextTranslation = const char* (*)(const char* english);

// The translation of a caller that shows the text in English.
inline const char* KeptEnglish(const char* english) { return english; }

// `format` with its one %s replaced by `value`.
[[nodiscard]] inline std::string WithValue(const char* format, const std::string& value) {
  std::string text = format;
  if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}
