// SPDX-License-Identifier: GPL-2.0-or-later
#include "workflow/version_text.h"

// Stateless helpers turn packed version digits into characters, fold letter case and format the
// result for display.
void CameraVersionCharacters(uint32_t digits, char out[4]) {
  for (int i = 0; i < 4; ++i) {
    // The cast drops the higher bytes, so 0x0001020A gives 0, 1, 2, 10 and "012A".
    const auto digit = static_cast<uint8_t>(digits >> (24 - 8 * i));
    if (i == 3 && digit >= 10) {
      out[i] = static_cast<char>('A' + (digit - 10));
    } else {
      out[i] = static_cast<char>('0' + digit);
    }
  }
}

char NormaliseVersionCharacter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 0x61 && byte <= 0x7F) ? static_cast<char>(byte - 0x20) : c;
}

std::string ShownVersion(const char version[4]) {
  // Reads by index, so the array needs no terminating null.
  return std::string{version[1], '.', version[2], version[3]};
}
