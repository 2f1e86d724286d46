// SPDX-License-Identifier: GPL-2.0-or-later
// The history file through this system's own file calls, on its real file
// system (the same tests on Linux and, built for Windows, under Wine): the
// folders made under a name outside ASCII, the line guard, a lock another
// program holds, and writers appending at the same time.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/history_file_store.h"
#include "platform/system_history_store.h"
#include "tests/platform/history_writers.h"
#include "tests/workflow/temp_files.h"

namespace {

std::string Folder(const TempDir& dir, const std::string& below) {
  return dir.path + (MakeSystemHistoryFiles()->IsSeparator('\\') ? "\\" : "/") + below;
}

struct GuardCase {
  const char* name;
  std::optional<std::string> before;  // none: no file (nor its folders) yet
  std::string after;
};

void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

class SystemHistoryStore : public ::testing::TestWithParam<GuardCase> {};

// Each record starts on a line of its own, whatever the file ended with.
TEST_P(SystemHistoryStore, AppendsOnALineOfItsOwn) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string path = Folder(dir, "Prüfung ✓/jt605fw/history.jsonl");
  HistoryFileStore store(path, MakeSystemHistoryFiles());
  std::string text, why;
  if (GetParam().before) {
    ASSERT_TRUE(store.Append(*GetParam().before, why)) << why;
  }
  ASSERT_TRUE(store.ReadAll(text, why)) << "a missing file reads as empty: " << why;
  EXPECT_EQ(text, GetParam().before.value_or(""));
  ASSERT_TRUE(store.Append("{\"a\":2}\n", why)) << why;
  ASSERT_TRUE(store.Append("{\"a\":3}\n", why)) << why;
  ASSERT_TRUE(store.ReadAll(text, why)) << why;
  EXPECT_EQ(text, GetParam().after + "{\"a\":2}\n{\"a\":3}\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemHistoryStore,
                         ::testing::Values(GuardCase{"NoFileNorFolderYet", std::nullopt, ""},
                                           GuardCase{"EmptyFile", "", ""},
                                           GuardCase{"AfterAWholeRecord", "{\"a\":1}\n", "{\"a\":1}\n"},
                                           // A record that a full disk cut short.
                                           GuardCase{"AfterARecordCutShort", "{\"a\":1}\n{\"when\":\"2026-",
                                                     "{\"a\":1}\n{\"when\":\"2026-\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A program that holds the lock and never lets go must not hold up the
// outcome of an update: the append gives up, the file is untouched, and
// reading still works.
TEST(SystemHistoryStoreLock, AStuckLockGivesUp) {
  TempDir dir;
  const std::string path = dir.Path("history.jsonl");
  HistoryFileStore store(path, MakeSystemHistoryFiles(), 50);
  std::string why, text;
  ASSERT_TRUE(store.Append("{\"a\":1}\n", why)) << why;
  {
    const std::unique_ptr<HistoryFiles> files = MakeSystemHistoryFiles();
    const std::unique_ptr<HistoryFile> holder = files->OpenToAppend(path, why);
    ASSERT_TRUE(holder) << why;
    ASSERT_EQ(holder->TryLock(HistoryFile::Lock::Exclusive, why), HistoryFile::Locking::Taken) << why;
    EXPECT_FALSE(store.Append("{\"a\":2}\n", why));
    EXPECT_EQ(why, "locked by another program for more than 50 ms");
    EXPECT_TRUE(store.ReadAll(text, why)) << why;
    EXPECT_EQ(text, "{\"a\":1}\n");
    holder->Unlock();
  }
  EXPECT_TRUE(store.Append("{\"a\":2}\n", why)) << why;
  EXPECT_TRUE(store.ReadAll(text, why)) << why;
  EXPECT_EQ(text, "{\"a\":1}\n{\"a\":2}\n");
}

// Writers appending at the same time, each with its own open file as two
// programs have.
TEST(SystemHistoryStoreLock, WritersAtTheSameTimeNeitherInterleaveNorLose) {
  constexpr int kWriters = 4;
  constexpr int kRecords = 50;
  TempDir dir;
  const std::string path = Folder(dir, "history.jsonl");
  std::vector<int> failures(kWriters, 0);
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      HistoryFileStore store(path, MakeSystemHistoryFiles());
      std::string why;
      for (int n = 0; n < kRecords; ++n) failures[w] += store.Append(WriterRecord(w, n), why) ? 0 : 1;
    });
  }
  for (std::thread& writer : writers) writer.join();
  for (int w = 0; w < kWriters; ++w) EXPECT_EQ(failures[w], 0) << "writer " << w;
  std::string text, why;
  ASSERT_TRUE(HistoryFileStore(path, MakeSystemHistoryFiles()).ReadAll(text, why)) << why;
  ExpectEveryWriterRecordWhole(text, kWriters, kRecords);
}

}  // namespace
