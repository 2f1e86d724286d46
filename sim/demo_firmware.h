// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A valid firmware file for the simulated camera: the header text, the four
// version characters at offsets 61..64 and a deterministic image.
inline constexpr size_t kDemoFileSize = 524416;
inline constexpr size_t kDemoHeaderSize = 128;
inline constexpr size_t kDemoVersionOffset = 61;
inline constexpr char kDemoHeaderText[] = "Norvo Lumiscape Prism JT605 Zoom camera. Firmware";

// "1.06" -> '0', '1', '0', '6'; false for text not of the form D.DD (the
// last may be a letter A-F or a-f).
bool ParseFileVersion(const std::string& text, std::array<char, 4>& out);

std::vector<uint8_t> MakeDemoFirmware(const std::array<char, 4>& version);
// The image part alone (what a camera receives).
std::vector<uint8_t> DemoImage();
