// SPDX-License-Identifier: GPL-2.0-or-later
#include "workflow/firmware_check.h"

#include <algorithm>
#include <cstring>

#include "workflow/firmware_file.h"
#include "workflow/firmware_image.h"
#include "workflow/update_controller.h"
#include "workflow/version_text.h"

namespace {

// The header as it can be shown in one line of text.
std::string Printable(const uint8_t* bytes, size_t count) {
  std::string text(reinterpret_cast<const char*>(bytes), count);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  }
  return text;
}

}  // namespace

FirmwareFileCheck CheckFirmwareFile(UpdateController& controller, const FirmwareImage& image,
                                    int32_t size) {
  using namespace firmware_file;
  FirmwareFileCheck check;
  check.headerRight = image.Held() >= static_cast<size_t>(kHeaderTextLength) &&
                      controller.CompareText(reinterpret_cast<const char*>(image.Bytes()), kHeaderText,
                                             kHeaderTextLength) == 0;
  check.sizeRight = size == kFileSize;
  if (!check.headerRight) {
    const size_t shown = std::min<size_t>(image.Held(), kHeaderTextLength);
    check.problem = "header: expected \"" + std::string(kHeaderText, kHeaderTextLength) + "\", got \"" +
                    Printable(image.Bytes(), shown) + "\"";
  } else if (!check.sizeRight) {
    check.problem = "size: expected " + std::to_string(kFileSize) + " bytes, got " + std::to_string(size);
  } else {
    std::memcpy(check.version, image.Bytes() + kVersionOffset, kVersionLength);
    check.version[3] = NormaliseVersionCharacter(check.version[3]);
  }
  return check;
}
