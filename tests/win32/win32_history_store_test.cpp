// SPDX-License-Identifier: GPL-2.0-or-later
// The history file on Windows: the default place under %LOCALAPPDATA%, and
// none without it (what the file calls do: system_history_store_test.cpp).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/win32/utf8.h"
#include "platform/win32/win32_history_store.h"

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

TEST(Win32HistoryStore, WithoutLocalAppDataNothingIsWrittenAndWhySaysSo) {
  Win32HistoryStore store("");
  std::string why;
  EXPECT_FALSE(store.Append("{\"a\":1}\n", why));
  EXPECT_NE(why.find("LOCALAPPDATA"), std::string::npos) << why;
}

}  // namespace
