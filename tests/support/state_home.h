// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

// Points XDG_STATE_HOME at a folder of its own while it lives, so programs
// run by a test keep their update history there and not in the user's home.
class ScopedStateHome {
 public:
  ScopedStateHome() {
    if (const char* old = getenv("XDG_STATE_HOME")) saved = old;
    std::string pattern = (std::filesystem::temp_directory_path() / "jt605fw-state-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
    setenv("XDG_STATE_HOME", path.c_str(), 1);
  }
  ~ScopedStateHome() {
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path, ignored);
    if (saved) setenv("XDG_STATE_HOME", saved->c_str(), 1);
    else unsetenv("XDG_STATE_HOME");
  }
  ScopedStateHome(const ScopedStateHome&) = delete;
  ScopedStateHome& operator=(const ScopedStateHome&) = delete;

  // The history file that the programs write.
  std::string HistoryPath() const { return path + "/jt605fw/history.jsonl"; }

  std::string path;

 private:
  std::optional<std::string> saved;
};

// For a whole test program: one state folder for all its tests.
class StateHomeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { home = std::make_unique<ScopedStateHome>(); }
  void TearDown() override { home.reset(); }

 private:
  std::unique_ptr<ScopedStateHome> home;
};
