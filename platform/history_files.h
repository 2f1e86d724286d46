// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The file calls that the history file needs, one implementation per system
// (platform/posix_history_store.cpp, platform/win32/win32_history_store.cpp).
// What is made of them (the folders, the lock and its retry, the line guard,
// the write, the flush) is HistoryFileStore's and written once. A failure
// is told in `why` in the system's own words ("Permission denied"); the
// store says which step it was.

// One open history file. Closing it (the destructor) also lets go of a lock.
class HistoryFile {
 public:
  enum class Lock { Shared, Exclusive };
  enum class Locking { Taken, Busy, Failed };

  virtual ~HistoryFile() = default;
  // The whole file's lock, without waiting: Busy while another program (or
  // another open of the file) holds it.
  virtual Locking TryLock(Lock kind, std::string& why) = 0;
  virtual void Unlock() = 0;
  // The last byte; none when the file is empty or the byte cannot be read.
  virtual std::optional<char> LastByte() = 0;
  // Writes the front of `bytes` at the end of the file with one system call
  // and says how much went; 0 is a failure (a full disk included).
  virtual size_t Append(std::string_view bytes, std::string& why) = 0;
  // Sends what was written to the disk.
  virtual bool Flush(std::string& why) = 0;
  // The next bytes from where the last read stopped; `got` 0 at the end.
  virtual bool Read(char* buffer, size_t size, size_t& got, std::string& why) = 0;
};

class HistoryFiles {
 public:
  virtual ~HistoryFiles() = default;
  // Whether `c` separates the folders of a path.
  virtual bool IsSeparator(char c) const = 0;
  // Makes one folder whose parent is there; one that is there already is fine.
  virtual bool MakeFolder(const std::string& folder, std::string& why) = 0;
  virtual bool Exists(const std::string& path) = 0;
  // Opens the file for appending, and reading its last byte; makes it
  // (for its owner only, where the system has owners) when it is missing.
  virtual std::unique_ptr<HistoryFile> OpenToAppend(const std::string& path, std::string& why) = 0;
  // Opens the file for reading from its start; null with `missing` set when
  // there is no such file, null with `why` when it cannot be opened.
  virtual std::unique_ptr<HistoryFile> OpenToRead(const std::string& path, bool& missing, std::string& why) = 0;
  // Sends a folder's entries to the disk after a file was made in it, where
  // the system keeps them apart from the file's own data.
  virtual void FlushFolder(const std::string& folder) = 0;
  // The wait between two tries of a lock.
  virtual void Pause(uint32_t ms) = 0;
};
