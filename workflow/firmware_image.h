// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A firmware file loaded into memory: the header and the image behind it.
// Holds min(file size, firmware_file::kMostHeld) bytes, zero-filled where the
// read came up short. Releasing it is destroying it.
class FirmwareImage {
 public:
  enum class LoadError { None, Open, Empty, NoMemory, Read };

  // Reads `path`. `size` (may be null) receives the file's true size as soon
  // as the file is open and sized, also when the load then fails.
  [[nodiscard]] static std::unique_ptr<FirmwareImage> Load(const std::string& path, int32_t* size,
                                             LoadError* error = nullptr);
  // An image of `bytes` as if read from a file of bytes.size() bytes.
  explicit FirmwareImage(std::vector<uint8_t> bytes);

  const uint8_t* Bytes() const { return bytes.data(); }
  // How many bytes are held (not the file's size when the file is long).
  size_t Held() const { return bytes.size(); }
  // The image proper, 128 bytes in; only meaningful when the file had the
  // full size (then firmware_file::kImageSize bytes follow).
  const uint8_t* Image() const;

 private:
  std::vector<uint8_t> bytes;
};
