// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <string>

#include "workflow/history_store.h"

// The history file on POSIX: appended with O_APPEND in one write() under an
// flock(), then fsync()ed.
class PosixHistoryStore final : public HistoryStore {
 public:
  // The longest wait for another program's lock: each holds it for one
  // record, so only a stuck program holds it longer, and the outcome of an
  // update must not wait for that.
  static constexpr uint32_t kLockWaitMs = 5000;

  explicit PosixHistoryStore(std::string path, uint32_t lockWaitMs = kLockWaitMs)
      : path(std::move(path)), lockWaitMs(lockWaitMs) {}
  bool Append(const std::string& line, std::string& why) override;
  bool ReadAll(std::string& text, std::string& why) override;
  std::string Location() const override { return path; }

  // $XDG_STATE_HOME/jt605fw/history.jsonl, or ~/.local/state/jt605fw/...
  // when XDG_STATE_HOME is unset or not an absolute path.
  static std::string DefaultPath();

 private:
  std::string path;
  uint32_t lockWaitMs;
};
