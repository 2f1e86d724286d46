// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <string_view>
#include <vector>

// Glyphs as rows of text: '#' is ink, anything else is background.
using Glyph = std::vector<std::string_view>;

// The progress counter's cells: digits 0-9, 8 wide, and the percent sign,
// 12 wide; all 10 rows high.
const Glyph& CounterDigit(int digit);
const Glyph& CounterPercent();
inline constexpr int kCounterDigitWidth = 8;
inline constexpr int kCounterPercentWidth = 12;
inline constexpr int kCounterCellHeight = 10;

// A 5x7 capital letter font for the titles; null for characters it lacks.
const Glyph* TitleGlyph(char c);
inline constexpr int kTitleGlyphWidth = 5;
inline constexpr int kTitleGlyphHeight = 7;
