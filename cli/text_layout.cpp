// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/text_layout.h"

#include <cstdint>

namespace {

// The code point that starts at `i`, and where the next one starts; a stray
// byte counts as a character of its own.
char32_t Decode(const std::string& text, size_t& i) {
  const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  // The lead byte's top bits give the length: 0xC3 >> 5 is 0x6, so two bytes; 0xE3 >> 4 is 0xE, so
  // three. A continuation byte in this place (0x80 to 0xBF) matches none and counts as one.
  const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
  // A sequence cut off by the end of the text is taken byte by byte, which keeps the reads in
  // bounds and still moves `i` forward.
  if (i + length > text.size()) {
    ++i;
    return lead;
  }
  // The shift leaves just the lead's payload bits. For E3 81 82 the mask is 0x0F: 3, then 0xC1,
  // then 0x3042.
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) code = (code << 6) | (byte(i + k) & 0x3F);
  i += length;
  return code;
}

size_t Width(char32_t c) {
  // Tested before the wide ranges, because 0x3099 and 0x309A also lie inside 0x3041 to 0x33FF and
  // would otherwise take two columns.
  if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) || (c >= 0xFE00 && c <= 0xFE0F) ||
      c == 0x3099 || c == 0x309A) {
    return 0;
  }
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
                    (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
                    (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                    (c >= 0x20000 && c <= 0x3FFFD);
  return wide ? 2 : 1;
}

}  // namespace

size_t Columns(const std::string& utf8) {
  size_t columns = 0;
  for (size_t i = 0; i < utf8.size();) columns += Width(Decode(utf8, i));
  return columns;
}

std::string CutToColumns(const std::string& utf8, size_t columns) {
  size_t used = 0;
  for (size_t i = 0; i < utf8.size();) {
    const size_t start = i;
    used += Width(Decode(utf8, i));
    // A wide character that would overshoot is dropped whole, so the result can be a column short:
    // "aあb" cut to 2 gives "a". Combining marks after the last fitting character add nothing and
    // stay with it.
    if (used > columns) return utf8.substr(0, start);
  }
  return utf8;
}
