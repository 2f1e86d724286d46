// SPDX-License-Identifier: GPL-2.0-or-later
// What the history file store makes of a system's file calls, on calls held
// in memory that can be told to fail at each step: the lock waited for and
// given up, the line guard, short writes, every failure with its step, and
// the lock let go on every way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/history_file_store.h"

namespace {

// One file system with one file; what fails and what happened.
struct FakeDisk {
  std::optional<std::string> content;  // none: no file yet
  // /state is there from the start, so for kPath the one folder still to be made is
  // /state/jt605fw.
  std::set<std::string> folders{"/", "/state"};
  std::string folderRefused;  // MakeFolder of this folder fails
  // Both ways of opening look at this flag, but they give different reasons, which tells the
  // append cases from the read cases.
  bool openFails = false;
  int busyTries = 0;  // TryLock is Busy this many times, then takes it
  bool lockFails = false;
  size_t writeChunk = 0;  // a write takes at most this much (0: all)
  size_t spaceLeft = SIZE_MAX;  // bytes the disk still takes
  bool flushFails = false;
  bool readFails = false;

  // The sum of the pauses asked for. No time really passes, so the waiting cases run at once and
  // can be compared to the millisecond.
  int pausedMs = 0;
  bool locked = false;
  // Starts true and is and-ed with the lock state at each write: one write without the lock turns
  // it false for good, and a run that writes nothing leaves it true.
  bool lockedWhileWriting = true;
  std::vector<std::string> foldersFlushed;
};

// Handles share the disk and keep nothing of their own but the read position. Dropping a handle
// does not clear `locked`, so a store that closes the file without calling Unlock fails the lock
// check.
class FakeFile final : public HistoryFile {
 public:
  explicit FakeFile(FakeDisk& disk) : disk(disk) {}
  // A failure goes before Busy, and each Busy answer uses up one of the busy tries. The kind of
  // lock asked for makes no difference here.
  Locking TryLock(Lock, std::string& why) override {
    if (disk.lockFails) {
      why = "Bad file descriptor";
      return Locking::Failed;
    }
    if (disk.busyTries > 0) {
      --disk.busyTries;
      return Locking::Busy;
    }
    disk.locked = true;
    return Locking::Taken;
  }
  void Unlock() override { disk.locked = false; }
  // No byte for a missing or an empty file: there is no line to finish. Otherwise the byte shows
  // whether the last record got its newline.
  std::optional<char> LastByte() override {
    if (!disk.content || disk.content->empty()) return std::nullopt;
    return disk.content->back();
  }
  // Returns how many bytes were taken, which may be fewer than offered; 0 with a reason is the
  // failure. With 4 bytes left, the first call for the 8-byte kRecord takes 4 and gives no reason,
  // and the next call fails.
  size_t Append(std::string_view bytes, std::string& why) override {
    disk.lockedWhileWriting = disk.lockedWhileWriting && disk.locked;
    if (disk.spaceLeft == 0) {
      why = "No space left on device";
      return 0;
    }
    size_t n = std::min(bytes.size(), disk.spaceLeft);
    if (disk.writeChunk) n = std::min(n, disk.writeChunk);
    disk.spaceLeft -= n;
    // The content can be dereferenced because OpenToAppend creates it before handing out a handle.
    disk.content->append(bytes.substr(0, n));
    return n;
  }
  bool Flush(std::string& why) override {
    if (!disk.flushFails) return true;
    why = "Input/output error";
    return false;
  }
  // The end of the file is a successful read with `got` at 0, not a failure.
  bool Read(char* buffer, size_t size, size_t& got, std::string& why) override {
    if (disk.readFails) {
      why = "Input/output error";
      return false;
    }
    // The unsigned difference cannot wrap: readAt grows by `got` alone, which is capped at what is
    // left.
    got = std::min(size, disk.content->size() - readAt);
    disk.content->copy(buffer, got, readAt);
    readAt += got;
    return true;
  }

 private:
  FakeDisk& disk;
  size_t readAt = 0;
};

class FakeFiles final : public HistoryFiles {
 public:
  explicit FakeFiles(FakeDisk& disk) : disk(disk) {}
  bool IsSeparator(char c) const override { return c == '/'; }
  // A folder that exists already is a success too, as the set takes a second insert without
  // change.
  bool MakeFolder(const std::string& folder, std::string& why) override {
    if (folder == disk.folderRefused) {
      why = "Permission denied";
      return false;
    }
    disk.folders.insert(folder);
    return true;
  }
  bool Exists(const std::string&) override { return disk.content.has_value(); }
  // The refusal comes before the file is created, so OpenRefused expects no file at all. Once
  // opened, the file exists though empty, which is why LockRefused and DiskFull expect "" instead.
  std::unique_ptr<HistoryFile> OpenToAppend(const std::string&, std::string& why) override {
    if (disk.openFails) {
      why = "Read-only file system";
      return nullptr;
    }
    if (!disk.content) disk.content = "";
    return std::make_unique<FakeFile>(disk);
  }
  // A missing file is reported through `missing` with `why` left as it was, and before openFails
  // is looked at. A read case that wants the refusal must therefore set some content first.
  std::unique_ptr<HistoryFile> OpenToRead(const std::string&, bool& missing, std::string& why) override {
    missing = !disk.content;
    if (missing) return nullptr;
    if (disk.openFails) {
      why = "Permission denied";
      return nullptr;
    }
    return std::make_unique<FakeFile>(disk);
  }
  void FlushFolder(const std::string& folder) override { disk.foldersFlushed.push_back(folder); }
  void Pause(uint32_t ms) override { disk.pausedMs += static_cast<int>(ms); }

 private:
  FakeDisk& disk;
};

// Room for five pauses of 10 ms, as the two waiting cases below count them.
constexpr uint32_t kWaitMs = 50;
const std::string kPath = "/state/jt605fw/history.jsonl";
const std::string kRecord = "{\"a\":2}\n";

struct AppendCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything; all they change
  // is the disk they are given.
  void (*prepare)(FakeDisk& disk);
  std::string why;                     // empty: the append succeeds
  std::optional<std::string> content;  // the file afterwards
  int pausedMs;
};

// GoogleTest finds this by its name and signature and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.name; }

class HistoryFileStoreAppend : public ::testing::TestWithParam<AppendCase> {};

TEST_P(HistoryFileStoreAppend, OutcomeFileAndLock) {
  const AppendCase& c = GetParam();
  FakeDisk disk;
  // The fakes hold a reference to `disk`, so it is declared before the store and outlives it.
  c.prepare(disk);
  HistoryFileStore store(kPath, std::make_unique<FakeFiles>(disk), kWaitMs);
  std::string why;
  EXPECT_EQ(store.Append(kRecord, why), c.why.empty()) << why;
  EXPECT_EQ(why, c.why);
  EXPECT_EQ(disk.content, c.content);
  EXPECT_EQ(disk.pausedMs, c.pausedMs);
  EXPECT_FALSE(disk.locked) << "the lock is let go on every way out";
  EXPECT_TRUE(disk.lockedWhileWriting);
}

// In AfterARecordCutShort a newline goes in before the new record, so the broken line spoils
// nothing but itself. With five Busy answers at 0, 10, 20, 30 and 40 ms, the try at 50 ms takes
// the lock; a sixth Busy answer uses that last try up. ShortWritesGoOn takes the 8 bytes as 3, 3
// and 2. FlushFails reports failure although the record is already in the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryFileStoreAppend,
    ::testing::Values(
        AppendCase{"NewFile", [](FakeDisk&) {}, "", kRecord, 0},
        AppendCase{"AfterAWholeRecord", [](FakeDisk& d) { d.content = "{\"a\":1}\n"; }, "", "{\"a\":1}\n" + kRecord, 0},
        AppendCase{"AfterARecordCutShort", [](FakeDisk& d) { d.content = "{\"a\":1}\n{\"when\":\"2026-"; }, "",
                   "{\"a\":1}\n{\"when\":\"2026-\n" + kRecord, 0},
        AppendCase{"EmptyFile", [](FakeDisk& d) { d.content = ""; }, "", kRecord, 0},
        AppendCase{"ShortWritesGoOn", [](FakeDisk& d) { d.writeChunk = 3; }, "", kRecord, 0},
        AppendCase{"LockFreedWhileWaiting", [](FakeDisk& d) { d.busyTries = 5; }, "", kRecord, 50},
        // Tries at 0, 10, ... 50 ms, then gives up: no wait beyond the limit.
        AppendCase{"LockHeldTooLong", [](FakeDisk& d) { d.busyTries = 6; },
                   "locked by another program for more than 50 ms", "", 50},
        AppendCase{"LockRefused", [](FakeDisk& d) { d.lockFails = true; }, "cannot lock: Bad file descriptor", "",
                   0},
        AppendCase{"FolderRefused", [](FakeDisk& d) { d.folderRefused = "/state/jt605fw"; },
                   "cannot make the folder /state/jt605fw: Permission denied", std::nullopt, 0},
        AppendCase{"OpenRefused", [](FakeDisk& d) { d.openFails = true; }, "cannot open: Read-only file system",
                   std::nullopt, 0},
        AppendCase{"DiskFull", [](FakeDisk& d) { d.spaceLeft = 0; }, "write: No space left on device", "", 0},
        // What is left is the record cut short that the next append steps over.
        AppendCase{"DiskFullHalfway", [](FakeDisk& d) { d.spaceLeft = 4; }, "write: No space left on device",
                   "{\"a\"", 0},
        AppendCase{"FlushFails", [](FakeDisk& d) { d.flushFails = true; }, "flush: Input/output error", kRecord, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The folders are made from the top, each once; the folder's entry of a new
// file is flushed, that of a file that was there is not.
TEST(HistoryFileStore, MakesEveryFolderAndFlushesTheNewFilesFolder) {
  FakeDisk disk;
  HistoryFileStore store(kPath, std::make_unique<FakeFiles>(disk), kWaitMs);
  std::string why;
  ASSERT_TRUE(store.Append(kRecord, why)) << why;
  EXPECT_EQ(disk.folders, (std::set<std::string>{"/", "/state", "/state/jt605fw"}));
  EXPECT_EQ(disk.foldersFlushed, (std::vector<std::string>{"/state/jt605fw"}));
  // The file exists by now, so the list of flushed folders must not grow.
  ASSERT_TRUE(store.Append(kRecord, why)) << why;
  EXPECT_EQ(disk.foldersFlushed.size(), 1u);

  FakeDisk here;
  // A path without a separator: the file lies in the current folder, which is flushed as ".".
  HistoryFileStore bare("history.jsonl", std::make_unique<FakeFiles>(here), kWaitMs);
  ASSERT_TRUE(bare.Append(kRecord, why)) << why;
  EXPECT_EQ(here.folders, (std::set<std::string>{"/", "/state"})) << "no folder to make";
  EXPECT_EQ(here.foldersFlushed, (std::vector<std::string>{"."}));
}

TEST(HistoryFileStore, WithoutAPlaceNothingIsWrittenAndItReadsEmpty) {
  FakeDisk disk;
  HistoryFileStore store("", std::make_unique<FakeFiles>(disk), kWaitMs, "LOCALAPPDATA is not set");
  // The old text proves that ReadAll empties its output even when there is nothing to read.
  std::string why, text = "stale";
  EXPECT_FALSE(store.Append(kRecord, why));
  EXPECT_EQ(why, "LOCALAPPDATA is not set");
  // Without a path, reading succeeds where appending fails: no history is not an error for a
  // reader.
  EXPECT_TRUE(store.ReadAll(text, why));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(disk.content.has_value());
}

struct ReadCase {
  const char* name;
  void (*prepare)(FakeDisk& disk);
  bool ok;
  // Expected to be empty on failure as well, so a failed read must not leave old text behind.
  std::string text;
  std::string why;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class HistoryFileStoreRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(HistoryFileStoreRead, TextOrReason) {
  const ReadCase& c = GetParam();
  FakeDisk disk;
  c.prepare(disk);
  HistoryFileStore store(kPath, std::make_unique<FakeFiles>(disk), kWaitMs);
  // Filled beforehand, so a ReadAll that returns without touching `text` is caught.
  std::string text = "stale", why;
  EXPECT_EQ(store.ReadAll(text, why), c.ok);
  EXPECT_EQ(text, c.text);
  EXPECT_EQ(why, c.why);
  EXPECT_FALSE(disk.locked);
}

const std::string kLong(100000, 'x');  // more than one read

// LockedForEver would outlast the 50 ms limit many times over, so the case passes because reading
// does not depend on getting the lock.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryFileStoreRead,
    ::testing::Values(ReadCase{"NoFileIsEmpty", [](FakeDisk&) {}, true, "", ""},
                      ReadCase{"LongFile", [](FakeDisk& d) { d.content = kLong; }, true, kLong, ""},
                      // A stuck writer holds its lock: the file is still read.
                      ReadCase{"LockedForEver",
                               [](FakeDisk& d) {
                                 d.content = "{}\n";
                                 d.busyTries = 1000;
                               },
                               true, "{}\n", ""},
                      ReadCase{"OpenRefused",
                               [](FakeDisk& d) {
                                 // Without content the fake would report a missing file, and the
                                 // refusal would never be reached.
                                 d.content = "{}\n";
                                 d.openFails = true;
                               },
                               false, "", "cannot open: Permission denied"},
                      ReadCase{"ReadFails",
                               [](FakeDisk& d) {
                                 d.content = "{}\n";
                                 d.readFails = true;
                               },
                               false, "", "read: Input/output error"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
