// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/history_file_store.h"

#include <optional>
#include <string_view>
#include <utility>

namespace {

// Lets go of a lock on every way out.
class HeldLock {
 public:
  explicit HeldLock(HistoryFile& file) : file(file) {}
  ~HeldLock() { file.Unlock(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  HistoryFile& file;
};

}  // namespace

HistoryFileStore::HistoryFileStore(std::string path, std::unique_ptr<HistoryFiles> files, uint32_t lockWaitMs,
                                   std::string noPathWhy)
    : path(std::move(path)), files(std::move(files)), lockWaitMs(lockWaitMs), noPathWhy(std::move(noPathWhy)) {}

bool HistoryFileStore::MakeFolders(const std::string& folder, std::string& why) {
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && !files->IsSeparator(folder[at])) continue;
    const std::string part = folder.substr(0, at);
    std::string reason;
    if (!files->MakeFolder(part, reason)) {
      why = "cannot make the folder " + part + ": " + reason;
      return false;
    }
  }
  return true;
}

bool HistoryFileStore::TakeLock(HistoryFile& file, HistoryFile::Lock kind, std::string& why) {
  for (uint32_t waited = 0;; waited += kLockRetryMs) {
    std::string reason;
    switch (file.TryLock(kind, reason)) {
      case HistoryFile::Locking::Taken:
        return true;
      case HistoryFile::Locking::Failed:
        why = "cannot lock: " + reason;
        return false;
      case HistoryFile::Locking::Busy:
        break;
    }
    if (waited >= lockWaitMs) {
      why = "locked by another program for more than " + std::to_string(lockWaitMs) + " ms";
      return false;
    }
    files->Pause(kLockRetryMs);
  }
}

bool HistoryFileStore::Append(const std::string& line, std::string& why) {
  if (path.empty()) {
    why = noPathWhy;
    return false;
  }
  size_t slash = path.size();
  while (slash > 0 && !files->IsSeparator(path[slash - 1])) --slash;
  const std::string folder = slash == 0 ? "." : path.substr(0, slash - 1);
  if (slash > 1 && !MakeFolders(folder, why)) return false;

  const bool existed = files->Exists(path);
  std::string reason;
  const std::unique_ptr<HistoryFile> file = files->OpenToAppend(path, reason);
  if (!file) {
    why = "cannot open: " + reason;
    return false;
  }
  // Waits while another program appends (at most lockWaitMs).
  if (!TakeLock(*file, HistoryFile::Lock::Exclusive, why)) return false;
  const HeldLock held(*file);
  // A record cut short by a full disk must not swallow this one: start on a
  // line of its own.
  std::string bytes = line;
  if (const std::optional<char> last = file->LastByte(); last && *last != '\n') bytes.insert(bytes.begin(), '\n');
  // A short write goes on from where it stopped; the lock keeps other
  // writers out meanwhile.
  for (std::string_view rest = bytes; !rest.empty();) {
    const size_t wrote = file->Append(rest, reason);
    if (wrote == 0) {
      why = "write: " + reason;
      return false;
    }
    rest.remove_prefix(wrote < rest.size() ? wrote : rest.size());
  }
  if (!file->Flush(reason)) {
    why = "flush: " + reason;
    return false;
  }
  // The new file's name lives in the folder: flush that too.
  if (!existed) files->FlushFolder(folder);
  return true;
}

bool HistoryFileStore::ReadAll(std::string& text, std::string& why) {
  text.clear();
  if (path.empty()) return true;
  bool missing = false;
  std::string reason;
  const std::unique_ptr<HistoryFile> file = files->OpenToRead(path, missing, reason);
  if (!file) {
    if (missing) return true;
    why = "cannot open: " + reason;
    return false;
  }
  // A shared lock: a record being appended is read whole or not at all.
  // Without it (a stuck writer) the file is still read.
  std::string ignored;
  std::optional<HeldLock> held;
  if (TakeLock(*file, HistoryFile::Lock::Shared, ignored)) held.emplace(*file);
  char buffer[65536];
  for (;;) {
    size_t got = 0;
    if (!file->Read(buffer, sizeof buffer, got, reason)) {
      why = "read: " + reason;
      return false;
    }
    if (got == 0) return true;
    text.append(buffer, got);
  }
}
