// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <functional>
#include <string>
#include <vector>

// The languages the user asked the system for, most wanted first, as the
// system names them ("de_DE.UTF-8", "de-DE", ...); the front end picks the
// first it has a catalogue for. Windows: the user's interface languages.
[[nodiscard]] std::vector<std::string> SystemLanguagePreferences();

// The POSIX rule, from the environment `variable` reads: the locale for
// messages is LC_ALL, else LC_MESSAGES, else LANG; a C or POSIX locale means
// English whatever LANGUAGE says; otherwise LANGUAGE's colon-separated list
// comes first and the locale after it.
[[nodiscard]] std::vector<std::string> PosixLanguagePreferences(
    const std::function<const char*(const char*)>& variable);
