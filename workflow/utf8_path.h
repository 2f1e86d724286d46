// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <filesystem>
#include <string>

// A file system path from the program's own UTF-8 text. On POSIX the bytes
// pass as they are; on Windows they become the UTF-16 name the system opens,
// so a name outside the ANSI code page opens too.
inline std::filesystem::path PathFromUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
