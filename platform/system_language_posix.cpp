// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <cstdlib>

#include "platform/system_language.h"

// Turns locale variables into an ordered list, asking `variable` for each so that the rule runs
// without the real environment. An unset variable counts as empty, and with nothing set the list
// is empty.
std::vector<std::string> PosixLanguagePreferences(const std::function<const char*(const char*)>& variable) {
  auto value = [&](const char* name) -> std::string {
    const char* v = variable(name);
    return v != nullptr ? v : "";
  };
  std::string locale = value("LC_ALL");
  if (locale.empty()) locale = value("LC_MESSAGES");
  if (locale.empty()) locale = value("LANG");
  if (locale == "C" || locale == "POSIX") return {"C"};
  std::vector<std::string> preferences;
  const std::string list = value("LANGUAGE");
  size_t start = 0;
  // "de::en" gives "de" and "en": the empty entry has end == start and is skipped. The last entry
  // ends at size(), which puts start past it and stops the loop.
  while (start <= list.size()) {
    const size_t end = std::min(list.find(':', start), list.size());
    if (end > start) preferences.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  if (!locale.empty()) preferences.push_back(locale);
  return preferences;
}

std::vector<std::string> SystemLanguagePreferences() { return PosixLanguagePreferences(std::getenv); }
