// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/text_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(TextLayout, ColumnsAreWhatATerminalShowsNotBytes) {
  const struct {
    const char* text;
    size_t columns;
  } cases[] = {
      {"", 0},
      {"COM2", 4},
      {"1.05 \u2192 1.06", 11},            // the arrow: three bytes, one column
      {"\u00fcbersprungen", 12},           // a precomposed accent: two bytes, one column
      {"u\u0308", 1},                      // a combining mark takes no column of its own
      {"\u30dd\u30fc\u30c8", 6},           // katakana: two columns each
      {"\u6642\u9593 0:12", 9},            // kanji beside narrow characters
      {"\uff08A\uff09", 5},                // full-width brackets
      {"\xe3\x81", 2},                     // a character cut short: each stray byte one column
  };
  for (const auto& c : cases) EXPECT_EQ(Columns(c.text), c.columns) << c.text;
}

TEST(TextLayout, CutNeverSplitsACharacterNorOverflows) {
  const struct {
    const char* text;
    size_t columns;
    const char* cut;
  } cases[] = {
      {"COM2  connecting", 4, "COM2"},
      {"COM2", 79, "COM2"},
      {"\u63a5\u7d9a\u4e2d", 5, "\u63a5\u7d9a"},  // a wide character that would end one column too far is left out
      {"\u63a5\u7d9a\u4e2d", 6, "\u63a5\u7d9a\u4e2d"},
      {"\u00e9\u00e9\u00e9", 2, "\u00e9\u00e9"},
  };
  for (const auto& c : cases) EXPECT_EQ(CutToColumns(c.text, c.columns), c.cut) << c.text;
}

}  // namespace
