// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <string>

#include "platform/history_file_store.h"

// The history file on Windows: opened for appending only, locked with
// LockFileEx while the record goes in, then flushed with FlushFileBuffers.
// Paths are UTF-8 here and wide at the system calls.
class Win32HistoryStore final : public HistoryFileStore {
 public:
  explicit Win32HistoryStore(std::string path, uint32_t lockWaitMs = kLockWaitMs);

  // %LOCALAPPDATA%\jt605fw\history.jsonl; empty when LOCALAPPDATA is unset.
  static std::string DefaultPath();
};
