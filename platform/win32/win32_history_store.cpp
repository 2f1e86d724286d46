// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/win32/win32_history_store.h"

#include "platform/system_history_store.h"

#include <windows.h>

#include <memory>
#include <string>

#include "platform/win32/utf8.h"

namespace {

// Supplies the Windows file operations behind the history store: Win32HistoryFiles opens files and
// makes folders, and each Win32HistoryFile owns one open handle. A writer opens the file to
// append, takes the lock, looks at the last byte, appends, flushes and unlocks; a reader fetches
// blocks one after another. Failures come back as return values, with the system's own words in
// `why`.
std::string Words(DWORD error) {
  wchar_t* message = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  // The system may have no text for a code; 5 would then read "error 5".
  std::string text = message ? WideToUtf8(message) : "error " + std::to_string(error);
  if (message) LocalFree(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// The whole file is locked: the range covers any length it may reach.
constexpr DWORD kLockAllLow = MAXDWORD;
// Both halves at their maximum give a range of 2^64 - 1 bytes, counted from offset 0; a lock may
// reach past the end of the file.
constexpr DWORD kLockAllHigh = MAXDWORD;

class Win32HistoryFile final : public HistoryFile {
 public:
  explicit Win32HistoryFile(HANDLE file) : file(file) {}
  ~Win32HistoryFile() override { CloseHandle(file); }
  // A copy would close the same handle a second time.
  Win32HistoryFile(const Win32HistoryFile&) = delete;
  Win32HistoryFile& operator=(const Win32HistoryFile&) = delete;

  Locking TryLock(Lock kind, std::string& why) override {
    OVERLAPPED whole{};
    // Never blocks: a lock held elsewhere comes back at once as Busy, with `why` untouched, so the
    // caller can pause and try again.
    const DWORD flags = (kind == Lock::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY;
    if (LockFileEx(file, flags, 0, kLockAllLow, kLockAllHigh, &whole)) return Locking::Taken;
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return Locking::Busy;
    why = Words(error);
    return Locking::Failed;
  }
  // Closing the handle would let go too, but only when the system gets to
  // it: another program may be waiting.
  void Unlock() override {
    OVERLAPPED whole{};
    // The range has to match the one locked in TryLock exactly, or the system refuses to release
    // it.
    UnlockFileEx(file, 0, kLockAllLow, kLockAllHigh, &whole);
  }
  std::optional<char> LastByte() override {
    LARGE_INTEGER size{};
    // An empty file has no last byte; a failed size query or read gives the same answer.
    if (!GetFileSizeEx(file, &size) || size.QuadPart <= 0) return std::nullopt;
    OVERLAPPED last{};
    const ULONGLONG at = static_cast<ULONGLONG>(size.QuadPart - 1);
    // The offset is split into two 32-bit halves: a file of 4294967297 bytes has its last byte at
    // 4294967296, so Offset is 0 and OffsetHigh is 1.
    last.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    last.OffsetHigh = static_cast<DWORD>(at >> 32);
    char byte = '\n';
    DWORD got = 0;
    if (!ReadFile(file, &byte, 1, &got, &last) || got != 1) return std::nullopt;
    return byte;
  }
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end.
  size_t Append(std::string_view bytes, std::string& why) override {
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
      why = Words(GetLastError());
      return 0;
    }
    // A write that succeeds without moving a byte is reported as a full disk. A partial write
    // returns its smaller count and leaves `why` alone, so the caller has to compare the count
    // with what it passed.
    if (written == 0) why = Words(ERROR_DISK_FULL);
    return written;
  }
  bool Flush(std::string& why) override {
    if (FlushFileBuffers(file)) return true;
    why = Words(GetLastError());
    return false;
  }
  bool Read(char* buffer, size_t size, size_t& got, std::string& why) override {
    DWORD read = 0;
    if (!ReadFile(file, buffer, static_cast<DWORD>(size), &read, nullptr)) {
      why = Words(GetLastError());
      return false;
    }
    // Reading continues where the last call stopped; at the end of the file this is 0 and the call
    // still returns true.
    got = read;
    return true;
  }

 private:
  HANDLE file;
};

class Win32HistoryFiles final : public HistoryFiles {
 public:
  bool IsSeparator(char c) const override { return c == '\\' || c == '/'; }
  bool MakeFolder(const std::string& folder, std::string& why) override {
    // A drive cannot be created, so it counts as present when a path is built up folder by folder.
    if (folder.size() == 2 && folder[1] == ':') return true;  // a drive: "C:"
    // Makes one level only: the parent must exist already.
    if (CreateDirectoryW(Utf8ToWide(folder).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return true;
    why = Words(GetLastError());
    return false;
  }
  bool Exists(const std::string& path) override {
    return GetFileAttributesW(Utf8ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  // Read access too: the last byte is looked at before the record goes in.
  // Shared for reading and writing: the lock, not the share mode, keeps
  // two writers apart, and a reader may list the history meanwhile.
  std::unique_ptr<HistoryFile> OpenToAppend(const std::string& path, std::string& why) override {
    DWORD error = 0;
    // OPEN_ALWAYS creates a missing file, but not a missing folder.
    return Open(path, FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE, OPEN_ALWAYS, error, why);
  }
  std::unique_ptr<HistoryFile> OpenToRead(const std::string& path, bool& missing, std::string& why) override {
    DWORD error = 0;
    std::unique_ptr<HistoryFile> file = Open(path, GENERIC_READ, OPEN_EXISTING, error, why);
    // On success `error` is still 0, so `missing` becomes false; a null result with `missing`
    // false means the file could not be opened for another reason.
    missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return file;
  }
  // NTFS keeps a new file's name in its journal with the file's own data.
  void FlushFolder(const std::string&) override {}
  void Pause(uint32_t ms) override { Sleep(ms); }

 private:
  static std::unique_ptr<HistoryFile> Open(const std::string& path, DWORD access, DWORD disposition, DWORD& error,
                                           std::string& why) {
    // Without FILE_SHARE_DELETE, nobody can delete or rename the file while it is open here.
    const HANDLE file = CreateFileW(Utf8ToWide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return std::make_unique<Win32HistoryFile>(file);
    error = GetLastError();
    why = Words(error);
    return nullptr;
  }
};

}  // namespace

Win32HistoryStore::Win32HistoryStore(std::string path, uint32_t lockWaitMs)
    : HistoryFileStore(std::move(path), std::make_unique<Win32HistoryFiles>(), lockWaitMs, "LOCALAPPDATA is not set") {}

std::string Win32HistoryStore::DefaultPath() {
  const DWORD needed = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
  if (needed == 0) return {};
  std::wstring base(needed, L'\0');
  const DWORD got = GetEnvironmentVariableW(L"LOCALAPPDATA", base.data(), needed);
  // The first call counts the terminator and the second does not: "C:\L" gives 5, then 4. Left in,
  // the NUL would sit in the middle of the path and cut it short at the system calls.
  base.resize(got);
  return WideToUtf8(base) + "\\jt605fw\\history.jsonl";
}

std::unique_ptr<HistoryStore> MakeSystemHistoryStore() {
  // With LOCALAPPDATA unset the store is still made, with an empty path.
  return std::make_unique<Win32HistoryStore>(Win32HistoryStore::DefaultPath());
}

std::unique_ptr<HistoryFiles> MakeSystemHistoryFiles() { return std::make_unique<Win32HistoryFiles>(); }
