// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/posix_history_store.h"

#include "platform/system_history_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr mode_t kFolderMode = 0700;  // the history says what was installed where
constexpr mode_t kFileMode = 0600;

std::string Reason(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// Makes every missing folder of `folder`.
bool MakeFolders(const std::string& folder, std::string& why) {
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    const std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), kFolderMode) != 0 && errno != EEXIST) {
      why = Reason(("cannot make the folder " + part).c_str(), errno);
      return false;
    }
  }
  return true;
}

// Writes all of `bytes`; a short write goes on from where it stopped (the
// lock keeps other writers out meanwhile).
bool WriteAll(int fd, const std::string& bytes, std::string& why) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why = Reason("write", n < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

constexpr uint32_t kLockRetryMs = 10;

// flock() that gives up after `waitMs`, trying every kLockRetryMs.
bool Lock(int fd, int kind, uint32_t waitMs, std::string& why) {
  for (uint32_t waited = 0;; waited += kLockRetryMs) {
    if (flock(fd, kind | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      why = Reason("cannot lock", errno);
      return false;
    }
    if (waited >= waitMs) {
      why = "locked by another program for more than " + std::to_string(waitMs) + " ms";
      return false;
    }
    const timespec pause{0, static_cast<long>(kLockRetryMs) * 1'000'000};
    nanosleep(&pause, nullptr);
  }
}

class Fd {
 public:
  explicit Fd(int fd) : fd(fd) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int fd;
};

}  // namespace

std::string PosixHistoryStore::DefaultPath() {
  std::string base;
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] == '\0') {
      const passwd* user = getpwuid(getuid());
      home = user ? user->pw_dir : "/tmp";
    }
    base = std::string(home) + "/.local/state";
  }
  return base + "/jt605fw/history.jsonl";
}

bool PosixHistoryStore::Append(const std::string& line, std::string& why) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  if (slash != std::string::npos && slash > 0 && !MakeFolders(folder, why)) return false;

  const bool existed = access(path.c_str(), F_OK) == 0;
  // Read and write: the last byte is looked at before the record goes in.
  Fd file(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, kFileMode));
  if (file.fd < 0) {
    why = Reason("cannot open", errno);
    return false;
  }
  // Waits while another program appends (at most lockWaitMs).
  if (!Lock(file.fd, LOCK_EX, lockWaitMs, why)) return false;
  // A record cut short by a full disk must not swallow this one: start on a
  // line of its own.
  std::string bytes = line;
  struct stat st {};
  if (fstat(file.fd, &st) == 0 && st.st_size > 0) {
    char last = '\n';
    if (pread(file.fd, &last, 1, st.st_size - 1) == 1 && last != '\n') bytes.insert(bytes.begin(), '\n');
  }
  if (!WriteAll(file.fd, bytes, why)) return false;
  if (fsync(file.fd) != 0) {
    why = Reason("fsync", errno);
    return false;
  }
  if (!existed) {
    // The new file's name lives in the folder: flush that too.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.fd >= 0) fsync(dir.fd);
  }
  return true;  // closing the file releases the lock
}

bool PosixHistoryStore::ReadAll(std::string& text, std::string& why) {
  text.clear();
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) {
    if (errno == ENOENT) return true;
    why = Reason("cannot open", errno);
    return false;
  }
  // A shared lock: a record being appended is read whole or not at all.
  // Without it (a stuck writer) the file is still read.
  std::string ignored;
  Lock(file.fd, LOCK_SH, lockWaitMs, ignored);
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = Reason("read", errno);
      return false;
    }
    if (n == 0) return true;
    text.append(buffer, static_cast<size_t>(n));
  }
}

std::unique_ptr<HistoryStore> MakeSystemHistoryStore() {
  return std::make_unique<PosixHistoryStore>(PosixHistoryStore::DefaultPath());
}
