// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <string>

#include "workflow/history_store.h"

// The history file on Windows: opened for appending only, locked with
// LockFileEx while one record goes in with one WriteFile, then flushed with
// FlushFileBuffers. Paths are UTF-8 here and wide at the system calls.
class Win32HistoryStore final : public HistoryStore {
 public:
  // The longest wait for another program's lock (see the POSIX store).
  static constexpr uint32_t kLockWaitMs = 5000;

  explicit Win32HistoryStore(std::string path, uint32_t lockWaitMs = kLockWaitMs)
      : path(std::move(path)), lockWaitMs(lockWaitMs) {}
  bool Append(const std::string& line, std::string& why) override;
  bool ReadAll(std::string& text, std::string& why) override;
  std::string Location() const override { return path; }

  // %LOCALAPPDATA%\jt605fw\history.jsonl; empty when LOCALAPPDATA is unset.
  static std::string DefaultPath();

 private:
  std::string path;
  uint32_t lockWaitMs;
};
