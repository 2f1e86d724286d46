// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/port_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/process_info.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSystemLockDirs[] = {"/var/lock", "/run/lock"};
constexpr const char* kDevPrefix = "/dev/";
constexpr const char* kLockPrefix = "LCK..";
// The HDB UUCP format: the pid right-aligned in ten characters, a newline.
constexpr int kPidWidth = 10;
constexpr size_t kMaxLockFileBytes = 64;
constexpr mode_t kLockFileMode = 0644;

// The lock files this process holds, so a second open from the same process
// sees its own pid as live.
std::vector<std::string>& HeldFiles() {
  static std::vector<std::string> held;
  return held;
}

bool HeldByUs(const std::string& file) {
  const auto& held = HeldFiles();
  return std::find(held.begin(), held.end(), file) != held.end();
}

// The pid in a lock file: ASCII (any spacing), or the 4-byte binary pid of
// old UUCP (which always holds a NUL byte: pids stay below 2^22). 0 when the
// file holds neither.
long ReadLockPid(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return 0;
  char text[kMaxLockFileBytes] = {};
  // A regular file: one read gets what there is; a lock file is one short line.
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (got <= 0) return 0;
  if (got == static_cast<ssize_t>(sizeof(int32_t)) && std::memchr(text, '\0', sizeof(int32_t)) != nullptr) {
    int32_t binary = 0;
    std::memcpy(&binary, text, sizeof binary);
    return binary;
  }
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  return std::isdigit(static_cast<unsigned char>(*p)) ? std::strtol(p, nullptr, 10) : 0;
}

// A lock counts when its pid lives; our own pid only in a file we hold
// (otherwise it is left from an earlier process that had our pid).
bool Live(long pid, const std::string& file) {
  if (pid <= 0) return false;
  if (pid == static_cast<long>(::getpid())) return HeldByUs(file);
  return ProcessAlive(pid);
}

// Each directory once, also when /var/lock is a link to /run/lock.
std::vector<std::string> DistinctDirs(const std::vector<std::string>& dirs) {
  std::vector<std::string> result, seen;
  for (const std::string& dir : dirs) {
    std::error_code ec;
    const fs::path real = fs::canonical(dir, ec);
    const std::string key = ec ? dir : real.string();
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    result.push_back(dir);
  }
  return result;
}

// Writes our lock as `file` in one step: a private temporary file, then a
// hard link, which fails when the name exists. Where the file system has no
// hard links, an exclusive create. Returns 0 or the errno.
int WriteLock(const std::string& dir, const std::string& file) {
  char content[32];
  std::snprintf(content, sizeof content, "%*ld\n", kPidWidth, static_cast<long>(::getpid()));
  const size_t length = std::strlen(content);
  const std::string temporary = dir + "/LTMP." + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
  if (fd < 0) return errno;
  const bool written = ::write(fd, content, length) == static_cast<ssize_t>(length);
  ::fchmod(fd, kLockFileMode);  // readable by all, whatever the umask
  ::close(fd);
  if (!written) {
    ::unlink(temporary.c_str());
    return EIO;
  }
  int result = ::link(temporary.c_str(), file.c_str()) == 0 ? 0 : errno;
  ::unlink(temporary.c_str());
  if (result == EPERM || result == ENOTSUP || result == EXDEV) {
    fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
    if (fd < 0) return errno;
    result = ::write(fd, content, length) == static_cast<ssize_t>(length) ? 0 : EIO;
    ::fchmod(fd, kLockFileMode);
    ::close(fd);
    if (result != 0) ::unlink(file.c_str());
  }
  return result;
}

// Removes `file` only while it still names us: a program that wrongly took
// it over keeps its lock.
void RemoveOurs(const std::string& file) {
  if (ReadLockPid(file) == static_cast<long>(::getpid())) ::unlink(file.c_str());
}

}  // namespace

std::vector<std::string> SystemLockDirs() { return {std::begin(kSystemLockDirs), std::end(kSystemLockDirs)}; }

std::vector<std::string> ParseLockDirs(const std::string& list) {
  std::vector<std::string> dirs;
  size_t start = 0;
  while (start < list.size()) {
    const size_t colon = std::min(list.find(':', start), list.size());
    if (colon > start) dirs.push_back(list.substr(start, colon - start));
    start = colon + 1;
  }
  return dirs;
}

std::string LockFileName(const std::string& device) {
  std::string name;
  if (device.compare(0, std::strlen(kDevPrefix), kDevPrefix) == 0) {
    name = device.substr(std::strlen(kDevPrefix));
    std::replace(name.begin(), name.end(), '/', '_');
  } else {
    name = fs::path(device).filename().string();
  }
  return kLockPrefix + name;
}

std::optional<PortHolder> FindLockHolder(const std::string& device, const LockPlaces& places) {
  const std::string name = LockFileName(device);
  for (const std::string& dir : DistinctDirs(places.dirs)) {
    const std::string file = dir + "/" + name;
    const long pid = ReadLockPid(file);
    if (Live(pid, file)) return PortHolder{pid, ProgramName(pid, places.procDir)};
  }
  return std::nullopt;
}

std::unique_ptr<PortLock> PortLock::Acquire(const std::string& device, const LockPlaces& places,
                                            SystemError& error, std::optional<PortHolder>& holder) {
  error = {};
  holder = FindLockHolder(device, places);
  if (holder) {
    error = SystemError::Errno(EBUSY);
    return nullptr;
  }
  std::unique_ptr<PortLock> lock(new PortLock);
  const std::string name = LockFileName(device);
  for (const std::string& dir : DistinctDirs(places.dirs)) {
    const std::string file = dir + "/" + name;
    // Whatever is there is stale (checked above): a dead owner's file is taken over.
    ::unlink(file.c_str());
    const int written = WriteLock(dir, file);
    if (written == EEXIST) {
      // Another program locked it between our look and our write.
      const long pid = ReadLockPid(file);
      if (Live(pid, file)) {
        holder = PortHolder{pid, ProgramName(pid, places.procDir)};
        error = SystemError::Errno(EBUSY);
        return nullptr;  // the files written so far go with `lock`
      }
      continue;
    }
    if (written != 0) continue;  // not ours to write (permissions, read-only)
    lock->files.push_back(file);
    HeldFiles().push_back(file);
  }
  return lock;
}

PortLock::~PortLock() {
  auto& held = HeldFiles();
  for (const std::string& file : files) {
    RemoveOurs(file);
    held.erase(std::remove(held.begin(), held.end(), file), held.end());
  }
}
