// SPDX-License-Identifier: GPL-2.0-or-later
#include "workflow/firmware_file.h"

#include <cstdint>

#include "res/catalogue.h"
#include "res/string_table.h"
#include "workflow/update_ui.h"

namespace {

// A character of `text`, or NUL past its end (as the C string would read).
char At(const std::string& text, size_t index) { return index < text.size() ? text[index] : '\0'; }

// Fits a pattern with a three-letter extension, such as "*.bin"; a longer one is cut.
constexpr size_t kInitialNameLength = 5;

}  // namespace

FileFilter ParseFileFilter(const std::string& filter) {
  FileFilter result;
  const size_t bar = filter.find('|');
  // Without a '|' this takes the whole filter, and the pattern stays empty.
  result.description = filter.substr(0, bar);
  if (bar == std::string::npos) return result;
  const size_t next = filter.find('|', bar + 1);
  // For "A|B||rest" bar is 1 and next is 3, so one character is taken; without a second '|' the
  // pattern runs to the end.
  result.pattern = filter.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1);
  return result;
}

std::string InitialFileName(const std::string& filter) {
  for (size_t i = 0; i < filter.size(); ++i) {
    // In "*.*|*.bin" the '*' at index 0 is passed over, and the one at index 4 gives "*.bin".
    if (filter[i] == '*' && At(filter, i + 1) == '.' && At(filter, i + 2) != '*') {
      return filter.substr(i, kInitialNameLength);
    }
  }
  return std::string();
}

void ShowMessage(UpdateUi& ui, const std::string& text) {
  ui.ShowMessageBox(text, res::Tr(LoadString(strings::kCaption)));
}

int32_t ReportedFileSize(int64_t bytes) {
  if (bytes < 0) return -1;
  if (bytes > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(bytes);
}

int32_t FileSize(std::istream& file) {
  const std::streamoff here = file.tellg();
  if (here < 0) return -1;
  if (!file.seekg(0, std::ios::end)) {
    // A failed seek sets failbit, which would make later reads fail too.
    file.clear();
    return -1;
  }
  const std::streamoff end = file.tellg();
  file.seekg(here, std::ios::beg);
  static_assert(sizeof(std::streamoff) >= sizeof(int64_t), "file sizes need 64 bits");
  // If the second tellg failed, its -1 comes out as -1 here.
  return ReportedFileSize(static_cast<int64_t>(end));
}
