// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "workflow/firmware_file.h"

// Firmware files for tests: a good file of `size` bytes with the header text,
// the four version characters at their place and a recognisable image.
inline std::vector<uint8_t> FirmwareBytes(const std::string& version = "0102",
                                          size_t size = firmware_file::kFileSize) {
  std::vector<uint8_t> bytes(size, 0);
  for (size_t i = firmware_file::kHeaderSize; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  const std::string header = firmware_file::kHeaderText;
  for (size_t i = 0; i < header.size() && i < size; ++i) bytes[i] = static_cast<uint8_t>(header[i]);
  for (size_t i = 0; i < version.size(); ++i) {
    if (firmware_file::kVersionOffset + i < size) bytes[firmware_file::kVersionOffset + i] = version[i];
  }
  return bytes;
}

// A folder of its own under the system's temporary folder, removed at the end.
class TempDir {
 public:
  // A fresh random name until one is free (mkdtemp is POSIX only).
  TempDir() {
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
      const std::filesystem::path candidate = base / ("jt605fw-test-" + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) path = candidate.string();
    }
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string file = (std::filesystem::path(path) / name).string();
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
  }
  std::string Path(const std::string& name) const { return (std::filesystem::path(path) / name).string(); }

  std::string path;
};
