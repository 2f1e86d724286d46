// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <string>

class FirmwareImage;
class UpdateController;

// What the file check found in a loaded firmware file: the header text and
// the size, and the file's version characters when both are right.
struct FirmwareFileCheck {
  bool headerRight = false;
  bool sizeRight = false;
  char version[4] = {};  // as the file has them, the last one normalised
  // "header: expected "...", got "..."" or "size: expected N bytes, got M";
  // empty when the file is good.
  std::string problem;

  bool Good() const { return headerRight && sizeRight; }
};

// The one check of a firmware file, for the update procedure and the
// terminal program's `check`. `size` is the file's true size (the image holds
// at most one byte more than a good file). A file shorter than the header
// text fails without reading past it. Uses the controller's text comparison.
FirmwareFileCheck CheckFirmwareFile(UpdateController& controller, const FirmwareImage& image,
                                    int32_t size);
