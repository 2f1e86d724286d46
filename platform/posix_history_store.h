// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <string>

#include "platform/history_file_store.h"

// The history file on POSIX: appended with O_APPEND under an flock(), then
// fsync()ed, and its folder too when the append made the file.
class PosixHistoryStore final : public HistoryFileStore {
 public:
  explicit PosixHistoryStore(std::string path, uint32_t lockWaitMs = kLockWaitMs);

  // $XDG_STATE_HOME/jt605fw/history.jsonl, or ~/.local/state/jt605fw/...
  // when XDG_STATE_HOME is unset or not an absolute path.
  static std::string DefaultPath();
};
