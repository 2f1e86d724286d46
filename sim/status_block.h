// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "sim/camera_options.h"
#include "sim/camera_protocol.h"

// Positions in the camera's 256-byte status block.
namespace status_layout {
inline constexpr size_t kStateCode = 1;
inline constexpr size_t kVersionHigh = 2;
inline constexpr size_t kVersionLow = 3;
inline constexpr size_t kClock = 12;         // 4 bytes, big-endian
inline constexpr size_t kCountSelector = 19;
inline constexpr size_t kSizeFlag = 22;
inline constexpr size_t kFlags = 30;
inline constexpr uint8_t kCountsValid = 0x80;
inline constexpr size_t kLinkFlag = 32;
inline constexpr size_t kPrimaryCount = 56;  // 2 bytes, big-endian
inline constexpr size_t kCounts = 68;        // 3 x 2 bytes, big-endian
inline constexpr size_t kIdent = 90;
inline constexpr size_t kIdentSize = 32;
inline constexpr size_t kIdentEnd = 122;     // never shown: the host puts a NUL there
}  // namespace status_layout

std::array<uint8_t, camera_protocol::kStatusBlockSize> BuildStatusBlock(const StatusFields& fields);

// "1.05" -> the two version bytes that the host shows as 1.05: packed
// decimal digits, the first (unshown) digit 0. A fourth character may be a
// hex letter ("1.0A"). False for text of another shape, or for a version
// that the host would read back differently.
bool ParseCameraVersion(const std::string& text, uint8_t& high, uint8_t& low);

// XOR of all bytes, the checksum byte of a data packet.
uint8_t PacketChecksum(std::span<const uint8_t> data);
// XOR of `image` read as little-endian 16-bit words.
uint16_t ImageCheckValue(std::span<const uint8_t> image);
