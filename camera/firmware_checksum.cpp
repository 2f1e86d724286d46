// SPDX-License-Identifier: GPL-2.0-or-later
#include "camera/firmware_checksum.h"

#include "link/protocol.h"

void FirmwareChecksum::Fold(const uint8_t* block) {
  // XOR of the block's 32-bit little-endian words; folding the top half onto
  // the bottom gives the XOR of its 16-bit words in the low 16 bits.
  uint32_t w = 0;
  for (size_t i = 0; i < protocol::kFirmwareBlockSize; i += 4) {
    w ^= static_cast<uint32_t>(block[i]) | static_cast<uint32_t>(block[i + 1]) << 8 |
         static_cast<uint32_t>(block[i + 2]) << 16 | static_cast<uint32_t>(block[i + 3]) << 24;
  }
  running ^= w;
  running ^= w >> 16;
}
