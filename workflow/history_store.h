// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <string>

// The history file as the system keeps it: each platform implements it with
// its own file calls (platform/posix_history_store, platform/win32/...).
class HistoryStore {
 public:
  virtual ~HistoryStore() = default;
  // Appends `line` (one record and its line feed) to the end of the file in
  // one write while holding the file's lock, so that another program writing
  // at the same time cannot come between its bytes, and flushes it to the
  // disk before returning. Creates the folder and the file when missing.
  // False with the reason in `why` (nothing may have been written then, or
  // part of the line; a reader skips such a line).
  virtual bool Append(const std::string& line, std::string& why) = 0;
  // The whole file; a missing file reads as empty. False with `why` when it
  // is there and cannot be read.
  virtual bool ReadAll(std::string& text, std::string& why) = 0;
  // The file's path, for messages.
  virtual std::string Location() const = 0;
};
