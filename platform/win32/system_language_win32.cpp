// SPDX-License-Identifier: GPL-2.0-or-later
#include <windows.h>

#include <cwchar>

#include "platform/system_language.h"
#include "platform/win32/utf8.h"

// Asks Windows for the user's display languages in order of preference and returns them as UTF-8
// names, or an empty list when either call fails.
std::vector<std::string> SystemLanguagePreferences() {
  ULONG count = 0;
  ULONG length = 0;
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &length) || length == 0) return {};
  std::wstring names(length, L'\0');
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &length)) return {};
  // A list of NUL-terminated names, ended by an empty one.
  std::vector<std::string> preferences;
  // For "de-DE", "en-US" the first step is 5 + 1 characters.
  for (const wchar_t* name = names.c_str(); *name != L'\0'; name += std::wcslen(name) + 1) {
    preferences.push_back(WideToUtf8(name));
  }
  return preferences;
}
