// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/demo_firmware.h"

#include <cctype>
#include <cstring>

#include "sim/camera_protocol.h"

// Builds a synthetic firmware file whose image is the same on every run, and turns a version such
// as 1.06 into the four characters 0106 that its header carries.
bool ParseFileVersion(const std::string& text, std::array<char, 4>& out) {
  if (text.size() != 4 || text[1] != '.') return false;
  if (!std::isdigit(static_cast<unsigned char>(text[0])) ||
      !std::isdigit(static_cast<unsigned char>(text[2])) ||
      !std::isxdigit(static_cast<unsigned char>(text[3])))
    return false;
  out = {'0', text[0], text[2], text[3]};
  return true;
}

std::vector<uint8_t> DemoImage() {
  std::vector<uint8_t> image(camera_protocol::kFirmwareImageSize);
  // xorshift32: cheap, deterministic, and no two blocks alike.
  uint32_t x = 0x4A543630;
  // The seed must not be zero: the three shift steps map zero to itself, which would leave the
  // whole image zero.
  for (auto& b : image) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x >> 24);
  }
  return image;
}

std::vector<uint8_t> MakeDemoFirmware(const std::array<char, 4>& version) {
  std::vector<uint8_t> file(kDemoFileSize, 0);
  std::memcpy(file.data(), kDemoHeaderText, sizeof kDemoHeaderText - 1);
  std::memcpy(file.data() + kDemoVersionOffset, version.data(), version.size());
  std::vector<uint8_t> image = DemoImage();
  // 128 header bytes plus 2048 blocks of 256 make 524416, so the image ends exactly at the file's
  // end.
  std::memcpy(file.data() + kDemoHeaderSize, image.data(), image.size());
  return file;
}
