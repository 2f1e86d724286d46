// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/status_block.h"

#include <cctype>

namespace {

// Builds the simulated camera's status block from its option fields, turns version text into the
// two bytes stored there, and computes the XOR checks for packets and images. Nothing here keeps
// state, so the calls need no order.
void PutBigEndian16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value >> 8);
  at[1] = static_cast<uint8_t>(value);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::array<uint8_t, camera_protocol::kStatusBlockSize> BuildStatusBlock(const StatusFields& fields) {
  using namespace status_layout;
  // Zeroed first: positions not set below read as 0, and a short ident is padded with NULs.
  std::array<uint8_t, camera_protocol::kStatusBlockSize> block{};
  block[kStateCode] = fields.stateCode;
  block[kVersionHigh] = fields.versionHigh;
  block[kVersionLow] = fields.versionLow;
  // Shifts by 24, 16, 8, 0: 0x01020304 is stored as 01 02 03 04.
  for (int i = 0; i < 4; ++i) block[kClock + i] = static_cast<uint8_t>(fields.clock >> (24 - 8 * i));
  block[kCountSelector] = fields.countSelector;
  block[kSizeFlag] = fields.sizeFlag;
  block[kFlags] = fields.countsValid ? kCountsValid : 0;
  block[kLinkFlag] = fields.linkFlag;
  PutBigEndian16(&block[kPrimaryCount], fields.primaryCount);
  for (int i = 0; i < 3; ++i) PutBigEndian16(&block[kCounts + 2 * i], fields.counts[i]);
  for (size_t i = 0; i < kIdentSize && i < fields.ident.size(); ++i)
    block[kIdent + i] = static_cast<uint8_t>(fields.ident[i]);
  // Not NUL on purpose: a host that shows this byte has a bug.
  block[kIdentEnd] = ' ';
  return block;
}

bool ParseCameraVersion(const std::string& text, uint8_t& high, uint8_t& low) {
  if (text.size() != 4 || text[1] != '.') return false;
  int d2 = HexDigit(text[0]);
  int d3 = HexDigit(text[2]);
  int d4 = HexDigit(text[3]);
  // Just the last digit may be a hex letter. `high` and `low` stay untouched on failure.
  if (d2 < 0 || d2 > 9 || d3 < 0 || d3 > 9 || d4 < 0) return false;
  if (d2 == 0) {
    // With a zero high byte the host reads the low byte as a decimal number.
    if (d4 > 9) return false;
    high = 0;
    // "0.15" gives 0 and 15 (0x0F), not 0x15.
    low = static_cast<uint8_t>(d3 * 10 + d4);
    return true;
  }
  high = static_cast<uint8_t>(d2);
  // "2.37" gives 0x02 and 0x37.
  low = static_cast<uint8_t>(d3 << 4 | d4);
  return true;
}

uint8_t PacketChecksum(std::span<const uint8_t> data) {
  uint8_t x = 0;
  for (uint8_t b : data) x ^= b;
  return x;
}

uint16_t ImageCheckValue(std::span<const uint8_t> image) {
  uint16_t x = 0;
  // Written as i + 1 < size because size - 1 would wrap around for an empty image.
  for (size_t i = 0; i + 1 < image.size(); i += 2)
    x ^= static_cast<uint16_t>(image[i] | image[i + 1] << 8);
  // An odd last byte counts as a low byte: 01 02 03 gives 0x0201 ^ 0x0003 = 0x0202.
  if (image.size() % 2) x ^= image.back();
  return x;
}
