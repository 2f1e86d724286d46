// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/win32/win32_history_store.h"

#include "platform/system_history_store.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/utf8.h"

namespace {

std::string Reason(const char* what, DWORD error) {
  wchar_t* message = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 error, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text = message ? WideToUtf8(message) : "error " + std::to_string(error);
  if (message) LocalFree(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return std::string(what) + ": " + text;
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h(h) {}
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE h;
};

// Makes every missing folder of `folder` (either slash separates).
bool MakeFolders(const std::wstring& folder, std::string& why) {
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != L'\\' && folder[at] != L'/') continue;
    const std::wstring part = folder.substr(0, at);
    if (part.size() == 2 && part[1] == L':') continue;  // a drive: "C:"
    if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      why = Reason(("cannot make the folder " + WideToUtf8(part)).c_str(), GetLastError());
      return false;
    }
  }
  return true;
}

// The whole file is locked: the range covers any length it may reach.
constexpr DWORD kLockAllLow = MAXDWORD;
constexpr DWORD kLockAllHigh = MAXDWORD;

constexpr DWORD kLockRetryMs = 10;

// LockFileEx that gives up after `waitMs`, trying every kLockRetryMs.
bool Lock(HANDLE file, DWORD flags, uint32_t waitMs, std::string& why) {
  for (uint32_t waited = 0;; waited += kLockRetryMs) {
    OVERLAPPED whole{};
    if (LockFileEx(file, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, kLockAllLow, kLockAllHigh, &whole)) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
      why = Reason("cannot lock", error);
      return false;
    }
    if (waited >= waitMs) {
      why = "locked by another program for more than " + std::to_string(waitMs) + " ms";
      return false;
    }
    Sleep(kLockRetryMs);
  }
}

}  // namespace

std::string Win32HistoryStore::DefaultPath() {
  const DWORD needed = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
  if (needed == 0) return {};
  std::wstring base(needed, L'\0');
  const DWORD got = GetEnvironmentVariableW(L"LOCALAPPDATA", base.data(), needed);
  base.resize(got);
  return WideToUtf8(base) + "\\jt605fw\\history.jsonl";
}

bool Win32HistoryStore::Append(const std::string& line, std::string& why) {
  if (path.empty()) {
    why = "LOCALAPPDATA is not set";
    return false;
  }
  const std::wstring wide = Utf8ToWide(path);
  const size_t slash = wide.find_last_of(L"\\/");
  if (slash != std::wstring::npos && slash > 0 && !MakeFolders(wide.substr(0, slash), why)) return false;

  // Read access too: the last byte is looked at before the record goes in.
  // Shared for reading and writing: the lock, not the share mode, keeps
  // two writers apart, and a reader may list the history meanwhile.
  Handle file(CreateFileW(wide.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.h == INVALID_HANDLE_VALUE) {
    why = Reason("cannot open", GetLastError());
    return false;
  }
  // Waits while another program appends (at most lockWaitMs).
  if (!Lock(file.h, LOCKFILE_EXCLUSIVE_LOCK, lockWaitMs, why)) return false;
  std::string bytes = line;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.h, &size) && size.QuadPart > 0) {
    // A record cut short by a full disk must not swallow this one.
    OVERLAPPED last{};
    const ULONGLONG at = static_cast<ULONGLONG>(size.QuadPart - 1);
    last.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    last.OffsetHigh = static_cast<DWORD>(at >> 32);
    char byte = '\n';
    DWORD got = 0;
    if (ReadFile(file.h, &byte, 1, &got, &last) && got == 1 && byte != '\n') bytes.insert(bytes.begin(), '\n');
  }
  bool ok = true;
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end.
  DWORD written = 0;
  if (!WriteFile(file.h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size()) {
    why = Reason("write", written != bytes.size() && GetLastError() == 0 ? ERROR_DISK_FULL : GetLastError());
    ok = false;
  } else if (!FlushFileBuffers(file.h)) {
    why = Reason("flush", GetLastError());
    ok = false;
  }
  OVERLAPPED unlock{};
  UnlockFileEx(file.h, 0, kLockAllLow, kLockAllHigh, &unlock);
  return ok;
}

bool Win32HistoryStore::ReadAll(std::string& text, std::string& why) {
  text.clear();
  if (path.empty()) return true;
  Handle file(CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    why = Reason("cannot open", error);
    return false;
  }
  // A shared lock: a record being appended is read whole or not at all.
  std::string ignored;
  const bool locked = Lock(file.h, 0, lockWaitMs, ignored);
  std::vector<char> buffer(65536);
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.h, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      why = Reason("read", GetLastError());
      ok = false;
      break;
    }
    if (got == 0) break;
    text.append(buffer.data(), got);
  }
  if (locked) {
    OVERLAPPED unlock{};
    UnlockFileEx(file.h, 0, kLockAllLow, kLockAllHigh, &unlock);
  }
  return ok;
}

std::unique_ptr<HistoryStore> MakeSystemHistoryStore() {
  return std::make_unique<Win32HistoryStore>(Win32HistoryStore::DefaultPath());
}
