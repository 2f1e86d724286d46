// SPDX-License-Identifier: GPL-2.0-or-later
// UUCP lock files in temporary lock directories (never the system's).
#include "platform/port_lock.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

// Checks how serial port locks are taken, refused, taken over and released, with lock files in
// temporary directories. LockDirs makes the directories and hands them to PortLock::Acquire, while
// Child and DeadPid supply pids that are really alive or really gone. A test usually plants or
// reads a lock file around a call to Acquire, then drops the lock and looks at what is left.
// Acquire reports through `error` and `holder` why it gave no lock.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Binary, so the bytes are compared exactly as written. A file that cannot be opened reads as "".
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the next line of a test runs.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string OurLockText() {
  char text[16];
  // Pid 1234 gives six spaces, the digits and a newline: 11 characters, which with the closing
  // zero fit into the 16.
  std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(::getpid()));
  return text;
}

// A program that runs until killed: a live pid for other programs' locks.
class Child {
 public:
  // The arguments are taken by value because argv needs pointers to writable text that lives until
  // the spawn is done. The list must end with a null pointer.
  explicit Child(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid = -1;
  }
  ~Child() { Stop(); }
  // May be called more than once: pid is set to -1 afterwards, so the destructor does not signal a
  // pid that may belong to another process by then.
  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    // Until it is waited for, a killed child remains as a zombie and its pid still exists.
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  long Pid() const { return pid; }

 private:
  pid_t pid = -1;
};

// A pid that was just in use and is not any more.
long DeadPid() {
  Child done({"true"});
  // Copied before Stop, which resets the child's own pid.
  const long pid = done.Pid();
  done.Stop();
  return pid;
}

class LockDirs {
 public:
  LockDirs() {
    // The pid and the counter give every object a directory of its own, even when test programs
    // run side by side.
    root = fs::temp_directory_path() / ("jt605-locks-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(root / "a");
    fs::create_directories(root / "b");
  }
  ~LockDirs() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path Dir(const std::string& name) const { return root / name; }
  // The names are not checked, so a test can also list a directory that is missing or is no
  // directory.
  LockPlaces Places(std::vector<std::string> names = {"a"}) const {
    LockPlaces places;
    for (const auto& name : names) places.dirs.push_back((root / name).string());
    return places;
  }

 private:
  static inline int counter = 0;
  fs::path root;
};

TEST(LockFileName, NamedAfterThePathBelowDev) {
  // Below /dev the rest of the path is kept, with the slash turned into an underscore: pts/3
  // becomes pts_3. For a path elsewhere the last name alone is used.
  const std::pair<const char*, const char*> cases[] = {
      {"/dev/ttyUSB0", "LCK..ttyUSB0"},
      {"/dev/ttyS1", "LCK..ttyS1"},
      {"/dev/pts/3", "LCK..pts_3"},
      {"/tmp/camera", "LCK..camera"},
  };
  for (const auto& [device, name] : cases) EXPECT_EQ(LockFileName(device), name) << device;
}

TEST(PortLock, WritesTheUsualFormatAndRemovesItWhenReleased) {
  LockDirs dirs;
  const fs::path file = dirs.Dir("a") / "LCK..ttyUSB0";
  SystemError error = SystemError::Errno(EINVAL);  // anything but none
  std::optional<PortHolder> holder;
  auto lock = PortLock::Acquire("/dev/ttyUSB0", dirs.Places(), error, holder);
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(error, SystemError{});
  EXPECT_FALSE(holder.has_value());
  // Ten characters, right-aligned, and a newline: 11 bytes, readable by all.
  EXPECT_EQ(ReadAll(file), OurLockText());
  // Other users' programs must be able to read the pid, or they could not tell whether the owner
  // is alive.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::others_read, fs::perms::others_read);
  EXPECT_EQ(lock->Files(), std::vector<std::string>{file.string()});
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dirs.Dir("a")), fs::directory_iterator()), 1);
  lock.reset();
  EXPECT_FALSE(fs::exists(file));
}

// What another program may have left, and whether it keeps us out.
struct ForeignLockCase {
  const char* what;
  // A function, since the pids are not known until the test has started its processes.
  std::function<std::string(long live, long dead)> content;
  bool busy;
};

void PrintTo(const ForeignLockCase& c, std::ostream* os) { *os << c.what; }

class ForeignLock : public ::testing::TestWithParam<ForeignLockCase> {};

TEST_P(ForeignLock, LiveOwnersKeepItStaleOnesAreTakenOver) {
  Child sleeper({"sleep", "60"});
  ASSERT_GT(sleeper.Pid(), 0);
  const long dead = DeadPid();
  LockDirs dirs;
  const fs::path file = dirs.Dir("a") / "LCK..ttyUSB1";
  // Kept, so that a refused Acquire can be shown to have left every byte as it was.
  const std::string before = GetParam().content(sleeper.Pid(), dead);
  WriteFile(file, before);

  SystemError error;
  std::optional<PortHolder> holder;
  auto lock = PortLock::Acquire("/dev/ttyUSB1", dirs.Places(), error, holder);
  if (GetParam().busy) {
    EXPECT_EQ(lock, nullptr);
    EXPECT_EQ(error, SystemError::Errno(EBUSY));
    ASSERT_TRUE(holder.has_value());
    EXPECT_EQ(holder->pid, sleeper.Pid());
    // The lock file holds nothing but the pid, so the name has to come from the running process.
    EXPECT_EQ(holder->program, "sleep");
    EXPECT_EQ(ReadAll(file), before) << "another program's lock is left alone";
    // Looking for the holder without trying to lock must lead to the same process.
    const auto found = FindLockHolder("/dev/ttyUSB1", dirs.Places());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->pid, sleeper.Pid());
  } else {
    ASSERT_NE(lock, nullptr) << "a stale lock must be taken over";
    EXPECT_EQ(ReadAll(file), OurLockText());
    EXPECT_FALSE(FindLockHolder("/dev/ttyUSB1", LockPlaces{{"/nonexistent"}, "/proc"}).has_value());
  }
}

std::string Padded(long pid) {
  char text[16];
  std::snprintf(text, sizeof text, "%10ld\n", pid);
  return text;
}

// A live pid is recognised as padded text, plain text or raw bytes. A dead pid, zero, an empty
// file and text without a number keep nobody out.
INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignLock,
    ::testing::Values(
        ForeignLockCase{"LivePidPadded", [](long live, long) { return Padded(live); }, true},
        ForeignLockCase{"LivePidPlain", [](long live, long) { return std::to_string(live) + "\n"; }, true},
        ForeignLockCase{"LivePidBinary",
                        [](long live, long) {
                          // Narrowed to 32 bits, so the file consists of 4 raw bytes in the
                          // machine's own order, with no text and no newline.
                          int32_t pid = static_cast<int32_t>(live);
                          return std::string(reinterpret_cast<const char*>(&pid), sizeof pid);
                        },
                        true},
        ForeignLockCase{"DeadPid", [](long, long dead) { return Padded(dead); }, false},
        ForeignLockCase{"PidZero", [](long, long) { return Padded(0); }, false},
        ForeignLockCase{"Empty", [](long, long) { return std::string(); }, false},
        ForeignLockCase{"Garbage", [](long, long) { return std::string("locked!\n"); }, false},
        // Our pid in a file we never wrote: left by an earlier process that
        // had the same pid.
        ForeignLockCase{"OurPidNotHeldByUs", [](long, long) { return Padded(::getpid()); }, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(PortLock, SecondLockInTheSameProcessIsRefused) {
  LockDirs dirs;
  SystemError error;
  std::optional<PortHolder> holder;
  auto first = PortLock::Acquire("/dev/pts/9", dirs.Places(), error, holder);
  ASSERT_NE(first, nullptr);
  // The file names our own pid here, just as in OurPidNotHeldByUs, yet this time the answer is a
  // refusal. The difference is that this process really holds the lock, which the file alone
  // cannot show.
  EXPECT_EQ(PortLock::Acquire("/dev/pts/9", dirs.Places(), error, holder), nullptr);
  EXPECT_EQ(error, SystemError::Errno(EBUSY));
  ASSERT_TRUE(holder.has_value());
  EXPECT_EQ(holder->pid, ::getpid());
  first.reset();
  // After the release the same process may lock the device again.
  EXPECT_NE(PortLock::Acquire("/dev/pts/9", dirs.Places(), error, holder), nullptr);
}

TEST(PortLock, EveryDistinctDirectoryOnceUnwritableOnesPassedOver) {
  LockDirs dirs;
  fs::create_directory_symlink(dirs.Dir("a"), dirs.Dir("alias"));  // as /var/lock -> /run/lock
  // An ordinary file where a directory is expected: no lock file can be made below it, and it is
  // passed over.
  WriteFile(dirs.Dir("not-a-dir"), "x");
  SystemError error;
  std::optional<PortHolder> holder;
  auto lock = PortLock::Acquire("/dev/ttyACM0", dirs.Places({"alias", "a", "b", "not-a-dir", "missing"}), error,
                                holder);
  ASSERT_NE(lock, nullptr);
  // "alias" and "a" are the same directory, so the name listed first is used and the second adds
  // nothing. Without this, the lock would meet its own file under the other name.
  EXPECT_EQ(lock->Files(), (std::vector<std::string>{(dirs.Dir("alias") / "LCK..ttyACM0").string(),
                                                     (dirs.Dir("b") / "LCK..ttyACM0").string()}));
  EXPECT_TRUE(fs::exists(dirs.Dir("a") / "LCK..ttyACM0"));
  lock.reset();
  EXPECT_FALSE(fs::exists(dirs.Dir("a") / "LCK..ttyACM0"));
  EXPECT_FALSE(fs::exists(dirs.Dir("b") / "LCK..ttyACM0"));

  // No directory at all can be written: the lock holds no file.
  lock = PortLock::Acquire("/dev/ttyACM0", dirs.Places({"missing"}), error, holder);
  ASSERT_NE(lock, nullptr);
  // Having nowhere to write is not a refusal: the caller gets a lock, with no files to remove
  // later.
  EXPECT_TRUE(lock->Files().empty());
}

TEST(PortLock, AFileThatNoLongerNamesUsIsLeftAlone) {
  Child sleeper({"sleep", "60"});
  LockDirs dirs;
  SystemError error;
  std::optional<PortHolder> holder;
  auto lock = PortLock::Acquire("/dev/ttyUSB2", dirs.Places(), error, holder);
  ASSERT_NE(lock, nullptr);
  const fs::path file = dirs.Dir("a") / "LCK..ttyUSB2";
  WriteFile(file, Padded(sleeper.Pid()));  // another program wrongly took it over
  // Releasing must look at the content before removing the file; otherwise it would delete the
  // lock of a program that is still running.
  lock.reset();
  EXPECT_EQ(ReadAll(file), Padded(sleeper.Pid()));
}

}  // namespace
