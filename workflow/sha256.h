// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The SHA-256 of a firmware file, which makers publish beside their files.
// Declared here, computed by the system's own library (platform/: nettle on
// Linux, CNG on Windows), so the digest is never code of ours.
inline constexpr size_t kSha256Size = 32;
using Sha256Digest = std::array<uint8_t, kSha256Size>;

struct Sha256Result {
  std::optional<Sha256Digest> digest;  // none when the system could not compute it
  std::string error;                   // then why, with the system's code
};

// The system's SHA-256 of `bytes` (platform/sha256_*.cpp).
[[nodiscard]] Sha256Result SystemSha256(std::span<const uint8_t> bytes);

// How the layers above platform/ are handed it (they do not link it).
using Sha256Function = Sha256Result (*)(std::span<const uint8_t> bytes);
