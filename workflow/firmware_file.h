// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <cstdint>
#include <istream>
#include <string>

class UpdateUi;

// Layout of a firmware file: a 128-byte header, then the image proper.
namespace firmware_file {
inline constexpr int32_t kHeaderSize = 128;
inline constexpr int32_t kImageSize = 524288;
inline constexpr int32_t kFileSize = kHeaderSize + kImageSize;  // 0x80080
// The loader never holds more than this: one byte more than a good file, so a
// long file is still seen as long without holding all of it.
inline constexpr int32_t kMostHeld = kFileSize + 1;

// The header text that a file must start with. Only its first
// kHeaderTextLength characters are compared (not the final 'e').
inline constexpr char kHeaderText[] = "Norvo Lumiscape Prism JT605 Zoom camera. Firmware";
inline constexpr int16_t kHeaderTextLength = 48;
inline constexpr int32_t kVersionOffset = 61;  // four version characters
inline constexpr int kVersionLength = 4;
}  // namespace firmware_file

// The file-dialog filter split as the platform dialog reads it: the first
// description and its pattern. "A|B||rest" gives "A" and "B".
struct FileFilter {
  std::string description;
  std::string pattern;
};
FileFilter ParseFileFilter(const std::string& filter);

// The file name the file dialog starts with: the five characters from the
// first '*' that is followed by '.' and then not by '*'; empty when none.
std::string InitialFileName(const std::string& filter);

// An information box captioned with the program's name (the front end beeps).
void ShowMessage(UpdateUi& ui, const std::string& text);

// Size of an open file in bytes; the file position is left where it was.
// -1 when the file cannot be sized (a pipe, a terminal); a size that does not
// fit 32 bits reads as INT32_MAX, so it can never pass for a good size. The
// stream counts in 64 bits on every system (a C `long` is 32 bits on
// Windows, where ftell would cut a 4 GiB + 524,416-byte file to a good size).
int32_t FileSize(std::istream& file);
// A true 64-bit file size as FileSize reports it.
int32_t ReportedFileSize(int64_t bytes);
