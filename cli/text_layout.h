// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <string>

// Translated texts put into lines and columns of a terminal.

// The columns `utf8` takes on a terminal: a wide character (CJK, kana,
// Hangul, full-width forms) two, a combining mark none, any other one.
[[nodiscard]] size_t Columns(const std::string& utf8);

// `utf8` cut to at most `columns` columns, never inside a character.
[[nodiscard]] std::string CutToColumns(const std::string& utf8, size_t columns);
