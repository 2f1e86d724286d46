#include "workflow/firmware_image.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>

#include "workflow/firmware_file.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

FirmwareImage::FirmwareImage(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}

const uint8_t* FirmwareImage::Image() const { return bytes.data() + firmware_file::kHeaderSize; }

std::unique_ptr<FirmwareImage> FirmwareImage::Load(const std::string& path, int32_t* size,
                                                   LoadError* error) {
  LoadError ignored;
  LoadError& failure = error ? *error : ignored;
  failure = LoadError::None;

  // Opening a pipe would wait for a writer that may never come.
  std::error_code statusError;
  const auto type = std::filesystem::status(path, statusError).type();
  if (type == std::filesystem::file_type::fifo || type == std::filesystem::file_type::socket) {
    failure = LoadError::Open;
    return nullptr;
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    failure = LoadError::Open;
    return nullptr;
  }
  const int32_t trueSize = FileSize(file.get());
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
  std::fread(bytes.data(), 1, held, file.get());
  if (std::ferror(file.get())) {
    failure = LoadError::Read;
    return nullptr;
  }
  return std::make_unique<FirmwareImage>(std::move(bytes));
}
