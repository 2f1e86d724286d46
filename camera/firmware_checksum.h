// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// Running check value of a firmware image, folded in block by block: the XOR
// of the image read as little-endian 16-bit words.
class FirmwareChecksum {
 public:
  // `block` holds 256 bytes.
  void Fold(const uint8_t* block);
  uint16_t Value() const { return static_cast<uint16_t>(running & 0xFFFF); }

 private:
  uint32_t running = 0;
};
