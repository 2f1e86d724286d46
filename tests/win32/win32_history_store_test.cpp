// SPDX-License-Identifier: GPL-2.0-or-later
// The history file on Windows: folders made, records appended whole and in
// order, names outside ASCII, the default place under %LOCALAPPDATA%.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/win32/utf8.h"
#include "platform/win32/win32_history_store.h"
#include "tests/workflow/temp_files.h"

namespace {

TEST(Win32HistoryStore, PathFollowsLocalAppData) {
  const std::string saved = Win32HistoryStore::DefaultPath();
  ::SetEnvironmentVariableW(L"LOCALAPPDATA", Utf8ToWide("D:\\Profiles\\Jörg\\AppData\\Local").c_str());
  EXPECT_EQ(Win32HistoryStore::DefaultPath(), "D:\\Profiles\\Jörg\\AppData\\Local\\jt605fw\\history.jsonl");
  ::SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);
  EXPECT_EQ(Win32HistoryStore::DefaultPath(), "");
  const std::string suffix = "\\jt605fw\\history.jsonl";
  if (saved.size() > suffix.size())
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", Utf8ToWide(saved.substr(0, saved.size() - suffix.size())).c_str());
}

TEST(Win32HistoryStore, MakesItsFoldersAndAppendsInOrderUnderANonAsciiName) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  Win32HistoryStore store(dir.path + "\\Prüfung ✓\\jt605fw\\history.jsonl");
  std::string text, why;
  EXPECT_TRUE(store.ReadAll(text, why)) << why;
  EXPECT_EQ(text, "") << "no file yet is an empty history";
  ASSERT_TRUE(store.Append("{\"a\":1}\n", why)) << why;
  ASSERT_TRUE(store.Append("{\"a\":2}\n", why)) << why;
  ASSERT_TRUE(store.ReadAll(text, why)) << why;
  EXPECT_EQ(text, "{\"a\":1}\n{\"a\":2}\n");
}

TEST(Win32HistoryStore, AppendAfterACutRecordStartsOnItsOwnLine) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  Win32HistoryStore store(dir.path + "\\history.jsonl");
  std::string text, why;
  ASSERT_TRUE(store.Append("{\"a\":1}\n{\"when\":\"2026-", why)) << why;
  ASSERT_TRUE(store.Append("{\"a\":2}\n", why)) << why;
  ASSERT_TRUE(store.ReadAll(text, why)) << why;
  EXPECT_EQ(text, "{\"a\":1}\n{\"when\":\"2026-\n{\"a\":2}\n");
}

TEST(Win32HistoryStore, WithoutLocalAppDataNothingIsWrittenAndWhySaysSo) {
  Win32HistoryStore store("");
  std::string why;
  EXPECT_FALSE(store.Append("{\"a\":1}\n", why));
  EXPECT_NE(why.find("LOCALAPPDATA"), std::string::npos) << why;
}

}  // namespace
