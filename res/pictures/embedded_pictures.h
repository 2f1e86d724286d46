// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

// The pictures built into the program by the picture generator:
//   "background.bmp"  bitmap 109, 506x358, 8-bit palette
//   "digits.bmp"      bitmap 135, 96x16, 4-bit palette
//   "jt605fw.ico"     icon 2, 32x32 at 16 and 256 colours
//   "jt605fw.png"     the same icon for desktops that want PNG
// An unknown name gives an empty span.
std::span<const uint8_t> FindEmbeddedPicture(std::string_view name);
