// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <string>

// The camera's version digits (first digit in the top byte) as the four
// version characters: '0' plus the digit, except that the last digit runs on
// to 'A'..'F' from 10. A higher digit of 10 thus reads ':'.
void CameraVersionCharacters(uint32_t digits, char out[4]);

// A fourth version character from 0x61 to 0x7F loses 0x20, so a file's
// lower-case letter meets the camera's upper-case one.
char NormaliseVersionCharacter(char c);

// The version as people see it: the second character, a point, the third and
// fourth ("0102" -> "1.02"); the first character is never shown.
std::string ShownVersion(const char version[4]);
