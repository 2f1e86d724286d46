// SPDX-License-Identifier: GPL-2.0-or-later
#include "workflow/firmware_image.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>

#include "workflow/firmware_file.h"
#include "workflow/utf8_path.h"

FirmwareImage::FirmwareImage(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}

const uint8_t* FirmwareImage::Image() const { return bytes.data() + firmware_file::kHeaderSize; }

std::unique_ptr<FirmwareImage> FirmwareImage::Load(const std::string& path, int32_t* size,
                                                   LoadError* error) {
  LoadError ignored;
  LoadError& failure = error ? *error : ignored;
  failure = LoadError::None;

  // The name is UTF-8; on Windows it opens through the wide API.
  const std::filesystem::path name = PathFromUtf8(path);
  // Opening a pipe would wait for a writer that may never come.
  std::error_code statusError;
  const auto type = std::filesystem::status(name, statusError).type();
  if (type == std::filesystem::file_type::fifo || type == std::filesystem::file_type::socket) {
    failure = LoadError::Open;
    return nullptr;
  }
  std::ifstream file(name, std::ios::in | std::ios::binary);
  if (!file.is_open()) {
    failure = LoadError::Open;
    return nullptr;
  }
  const int32_t trueSize = FileSize(file);
  if (size) *size = trueSize;
  if (trueSize <= 0) {
    failure = LoadError::Empty;
    return nullptr;
  }

  // Hold no more than one byte past a good file: the checks only need to know
  // that a file is too long, and a huge file must not take the memory.
  const size_t held = static_cast<size_t>(std::min(trueSize, firmware_file::kMostHeld));
  std::vector<uint8_t> bytes;
  try {
    bytes.assign(held, 0);
  } catch (const std::bad_alloc&) {
    failure = LoadError::NoMemory;
    return nullptr;
  }

  // One read of at most `held` bytes; a short read (the file shrank since it
  // was sized) is not an error, the rest stays zero.
  file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(held));
  if (file.bad()) {
    failure = LoadError::Read;
    return nullptr;
  }
  return std::make_unique<FirmwareImage>(std::move(bytes));
}
