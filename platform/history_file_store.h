// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/history_files.h"
#include "workflow/history_store.h"

// The history file on any system, through that system's file calls: an
// append makes the missing folders, opens the file, waits for its lock (at
// most lockWaitMs, trying every kLockRetryMs), starts the record on a line of
// its own after a record cut short, writes it whole, flushes it to the disk
// and lets go of the lock. A read takes the shared lock when it can get it.
class HistoryFileStore : public HistoryStore {
 public:
  // The longest wait for another program's lock: each holds it for one
  // record, so only a stuck program holds it longer, and the outcome of an
  // update must not wait for that.
  static constexpr uint32_t kLockWaitMs = 5000;
  static constexpr uint32_t kLockRetryMs = 10;

  // An empty `path` is a system that names no place for the history:
  // nothing is written (`noPathWhy` says why) and it reads as empty.
  HistoryFileStore(std::string path, std::unique_ptr<HistoryFiles> files, uint32_t lockWaitMs = kLockWaitMs,
                   std::string noPathWhy = "no folder for the history is known");
  bool Append(const std::string& line, std::string& why) override;
  bool ReadAll(std::string& text, std::string& why) override;
  std::string Location() const override { return path; }

 private:
  bool MakeFolders(const std::string& folder, std::string& why);
  bool TakeLock(HistoryFile& file, HistoryFile::Lock kind, std::string& why);

  std::string path;
  std::unique_ptr<HistoryFiles> files;
  uint32_t lockWaitMs;
  std::string noPathWhy;
};
