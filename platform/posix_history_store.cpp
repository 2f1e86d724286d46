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
// Used only when open() creates the file; one that exists keeps its mode.
constexpr mode_t kFileMode = 0600;

std::string Words(int error) { return std::strerror(error); }

// Owns the descriptor from construction on. Copying is ruled out because a second destructor would
// close a number that may by then belong to another file.
class PosixHistoryFile final : public HistoryFile {
 public:
  explicit PosixHistoryFile(int fd) : fd(fd) {}
  ~PosixHistoryFile() override { ::close(fd); }  // also lets go of the lock
  PosixHistoryFile(const PosixHistoryFile&) = delete;
  PosixHistoryFile& operator=(const PosixHistoryFile&) = delete;

  Locking TryLock(Lock kind, std::string& why) override {
    if (flock(fd, (kind == Lock::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return Locking::Taken;
    // Someone else's lock and an interrupting signal both count as Busy, which the caller may try
    // again; only Failed fills in the reason.
    if (errno == EWOULDBLOCK || errno == EINTR) return Locking::Busy;
    why = Words(errno);
    return Locking::Failed;
  }
  void Unlock() override { flock(fd, LOCK_UN); }
  // Empty when the file has no bytes or cannot be examined. For a file of 120 bytes it reads
  // offset 119, and pread leaves the file position alone, so a following Read is not shifted.
  std::optional<char> LastByte() override {
    struct stat st {};
    char last = '\n';
    if (fstat(fd, &st) != 0 || st.st_size == 0 || pread(fd, &last, 1, st.st_size - 1) != 1) return std::nullopt;
    return last;
  }
  // O_APPEND: every write goes to the end, whatever another program wrote.
  size_t Append(std::string_view bytes, std::string& why) override {
    for (;;) {
      const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      // EINTR means nothing was written yet, so trying again cannot double a record.
      if (n < 0 && errno == EINTR) continue;
      // A write that takes nothing sets no errno, so it is reported as a full disk. A short count
      // is returned without a reason, and the caller has to compare it with the size it passed.
      if (n <= 0) why = Words(n < 0 ? errno : ENOSPC);
      return n < 0 ? 0 : static_cast<size_t>(n);
    }
  }
  bool Flush(std::string& why) override {
    if (fsync(fd) == 0) return true;
    why = Words(errno);
    return false;
  }
  bool Read(char* buffer, size_t size, size_t& got, std::string& why) override {
    for (;;) {
      const ssize_t n = ::read(fd, buffer, size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = Words(errno);
        return false;
      }
      // Zero bytes with a true result is the end of the file; fewer than asked for is no error.
      got = static_cast<size_t>(n);
      return true;
    }
  }

 private:
  int fd;
};

class PosixHistoryFiles final : public HistoryFiles {
 public:
  bool IsSeparator(char c) const override { return c == '/'; }
  bool MakeFolder(const std::string& folder, std::string& why) override {
    // A folder that is already there is a success, also when another program made it a moment ago.
    // Only the last level is made, so parents have to come first.
    if (mkdir(folder.c_str(), kFolderMode) == 0 || errno == EEXIST) return true;
    why = Words(errno);
    return false;
  }
  bool Exists(const std::string& path) override { return access(path.c_str(), F_OK) == 0; }
  // Read and write: the last byte is looked at before the record goes in.
  std::unique_ptr<HistoryFile> OpenToAppend(const std::string& path, std::string& why) override {
    int error = 0;
    return Open(path, O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, error, why);
  }
  std::unique_ptr<HistoryFile> OpenToRead(const std::string& path, bool& missing, std::string& why) override {
    int error = 0;
    std::unique_ptr<HistoryFile> file = Open(path, O_RDONLY | O_CLOEXEC, error, why);
    // The error stays 0 when the open succeeds, so missing is true only for ENOENT and other
    // failures can be told from a history that does not exist yet.
    missing = error == ENOENT;
    return file;
  }
  // A new file's name lives in its folder, which needs its own fsync to survive a crash. Failures
  // are passed over, as there is no way to report them here.
  void FlushFolder(const std::string& folder) override {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    fsync(dir);
    ::close(dir);
  }
  void Pause(uint32_t ms) override {
    // The nanoseconds must stay below one second, hence the split: 1500 ms becomes 1 s and
    // 500,000,000 ns. A signal may end the pause early.
    const timespec pause{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000};
    nanosleep(&pause, nullptr);
  }

 private:
  static std::unique_ptr<HistoryFile> Open(const std::string& path, int flags, int& error, std::string& why) {
    const int fd = ::open(path.c_str(), flags, kFileMode);
    if (fd >= 0) return std::make_unique<PosixHistoryFile>(fd);
    // Saved at once, before another library call can change errno.
    error = errno;
    why = Words(error);
    return nullptr;
  }
};

}  // namespace

PosixHistoryStore::PosixHistoryStore(std::string path, uint32_t lockWaitMs)
    : HistoryFileStore(std::move(path), std::make_unique<PosixHistoryFiles>(), lockWaitMs) {}

std::string PosixHistoryStore::DefaultPath() {
  std::string base;
  const char* state = std::getenv("XDG_STATE_HOME");
  // The test for a slash also turns down an empty value, whose first character is the terminator.
  if (state && state[0] == '/') {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    // Without HOME the user database gives the home folder, and /tmp serves when the user has no
    // entry. A HOME of /home/me leads to /home/me/.local/state/jt605fw/history.jsonl.
    if (!home || home[0] == '\0') {
      const passwd* user = getpwuid(getuid());
      home = user ? user->pw_dir : "/tmp";
    }
    base = std::string(home) + "/.local/state";
  }
  return base + "/jt605fw/history.jsonl";
}

std::unique_ptr<HistoryStore> MakeSystemHistoryStore() {
  return std::make_unique<PosixHistoryStore>(PosixHistoryStore::DefaultPath());
}

std::unique_ptr<HistoryFiles> MakeSystemHistoryFiles() { return std::make_unique<PosixHistoryFiles>(); }
