// SPDX-License-Identifier: GPL-2.0-or-later
// The history file on a real POSIX file system: where it is, who may read
// it, what a folder that cannot be written does, and programs appending at
// the same time.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "platform/posix_history_store.h"
#include "tests/platform/history_writers.h"
#include "tests/workflow/temp_files.h"

namespace {

// Runs the history store against real files and compares what it leaves on disk, including
// permissions and error texts. This helper reads a file without going through the store, so the
// store's writing is not judged by its own reading. ScopedEnv controls the variables that decide
// the default path, and TempDir gives the tests a place to write. The last test forks several
// writers and reads the file once they have all ended.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // A null value unsets the variable, which is a different case from setting it to "".
  ScopedEnv(const char* name, const char* value) : name(name) {
    // Copied into a string, because the pointer from getenv may no longer be valid after setenv.
    if (const char* old = std::getenv(name)) saved = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (saved) setenv(name, saved->c_str(), 1);
    else unsetenv(name);
  }

 private:
  // The pointer alone is kept, so the name must outlive the object; the tests pass literals.
  const char* name;
  std::optional<std::string> saved;
};

TEST(PosixHistoryStore, PathFollowsXdgStateHome) {
  {
    // The block ends this setting before the fallback cases begin.
    ScopedEnv state("XDG_STATE_HOME", "/var/state-of-mine");
    EXPECT_EQ(PosixHistoryStore::DefaultPath(), "/var/state-of-mine/jt605fw/history.jsonl");
  }
  ScopedEnv home("HOME", "/home/someone");
  // Unset, empty and relative values all lead to the folder below HOME. The cast gives the list a
  // single element type, which a bare nullptr beside string literals would not.
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/state"}) {
    ScopedEnv state("XDG_STATE_HOME", unusable);
    EXPECT_EQ(PosixHistoryStore::DefaultPath(), "/home/someone/.local/state/jt605fw/history.jsonl")
        << (unusable ? unusable : "(unset)");
  }
}

TEST(PosixHistoryStore, MakesItsFoldersAndAppendsPrivately) {
  TempDir dir;
  const std::string path = dir.Path("state/jt605fw/history.jsonl");
  PosixHistoryStore store(path);
  std::string text, why;
  ASSERT_TRUE(store.ReadAll(text, why)) << "a missing file reads as empty: " << why;
  EXPECT_EQ(text, "");
  ASSERT_TRUE(store.Append("{\"a\":1}\n", why)) << why;
  ASSERT_TRUE(store.Append("{\"a\":2}\n", why)) << why;
  EXPECT_EQ(ReadFile(path), "{\"a\":1}\n{\"a\":2}\n");
  ASSERT_TRUE(store.ReadAll(text, why)) << why;
  EXPECT_EQ(text, "{\"a\":1}\n{\"a\":2}\n");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits. What remains says that the owner alone may read and write
  // the file, and below that the owner alone may enter its folder.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(dir.Path("state/jt605fw").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

struct RefusalCase {
  const char* name;
  // Prepares the case in `dir`; returns the history path.
  std::string (*prepare)(const TempDir& dir);
  // A part of the reason is enough, as the full text can contain the temporary path.
  const char* whyHas;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PosixHistoryRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PosixHistoryRefusal, AppendFailsWithAReason) {
  TempDir dir;
  const std::string path = GetParam().prepare(dir);
  // An empty path is how a case says it cannot be tried: root may write in spite of the mode bits.
  if (path.empty()) GTEST_SKIP() << "permissions do not bind this user (root)";
  PosixHistoryStore store(path);
  std::string why;
  EXPECT_FALSE(store.Append("{\"a\":1}\n", why));
  EXPECT_NE(why.find(GetParam().whyHas), std::string::npos) << why;
}

// DiskFull uses /dev/full, a Linux device that opens normally and refuses writes for lack of
// space. So the failure comes from the write and not from opening.
INSTANTIATE_TEST_SUITE_P(
    Cases, PosixHistoryRefusal,
    ::testing::Values(
        RefusalCase{"ReadOnlyFolder",
                    [](const TempDir& dir) {
                      const std::string state = dir.Path("state");
                      // Mode 0500 lets the owner list and enter the folder but create nothing in
                      // it.
                      mkdir(state.c_str(), 0500);
                      return geteuid() == 0 ? std::string() : state + "/jt605fw/history.jsonl";
                    },
                    "cannot make the folder"},
        RefusalCase{"ReadOnlyFile",
                    [](const TempDir& dir) {
                      const std::string path = dir.Path("history.jsonl");
                      std::ofstream(path) << "{}\n";
                      // Made read-only after the content is written, since the stream could not
                      // open it for writing otherwise.
                      chmod(path.c_str(), 0400);
                      return geteuid() == 0 ? std::string() : path;
                    },
                    "cannot open: Permission denied"},
        RefusalCase{"FolderIsAFile",
                    [](const TempDir& dir) {
                      const std::string state = dir.Path("state");
                      std::ofstream(state) << "not a folder";
                      return state + "/jt605fw/history.jsonl";
                    },
                    "Not a directory"},
        // A folder nobody may write in, root included.
        RefusalCase{"SystemFolder", [](const TempDir&) { return std::string("/sys/jt605fw/history.jsonl"); },
                    "cannot make the folder /sys/jt605fw"},
        RefusalCase{"DiskFull", [](const TempDir&) { return std::string("/dev/full"); }, "No space left on device"}),
    [](const auto& info) { return std::string(info.param.name); });

// Programs appending at the same time, as processes of their own.
TEST(PosixHistoryStore, ConcurrentWritersNeitherInterleaveNorLose) {
  constexpr int kWriters = 4;
  constexpr int kRecords = 200;
  TempDir dir;
  const std::string path = dir.Path("state/jt605fw/history.jsonl");
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Made after the fork, so the writers share no store object and meet only at the file.
      PosixHistoryStore store(path);
      int failures = 0;
      for (int n = 0; n < kRecords; ++n) {
        std::string why;
        if (!store.Append(WriterRecord(w, n), why)) ++failures;
      }
      // _exit skips the destructors and the exit handlers. A normal way out would let the child's
      // copy of `dir` clean up the folder the others still write to. The exit status carries the
      // failures, as the parent cannot see the child's variables.
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child ended by a signal fails here too, since WIFEXITED is then false.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Read after the last child has ended, so all 4 * 200 = 800 records must be there.
  ExpectEveryWriterRecordWhole(ReadFile(path), kWriters, kRecords);
}

}  // namespace
