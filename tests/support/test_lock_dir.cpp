// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/test_lock_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// Gives the test process a lock directory named after its pid, exports it through the environment
// and removes it at exit; when the variable is already set, nothing is created or removed.
constexpr const char* kVariable = "JT605FW_LOCK_DIRS";

std::string& OwnDir() {
  static std::string dir;
  return dir;
}

void RemoveOwnDir() {
  std::error_code ec;
  if (!OwnDir().empty()) std::filesystem::remove_all(OwnDir(), ec);
}

}  // namespace

std::string UseTestLockDir() {
  if (const char* set = std::getenv(kVariable)) return set;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("jt605-test-locks-" + std::to_string(::getpid()));
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // OwnDir is first used before atexit is called, so its string is destroyed only after
  // RemoveOwnDir has read it.
  OwnDir() = dir.string();
  std::atexit(RemoveOwnDir);
  ::setenv(kVariable, OwnDir().c_str(), 1);
  return OwnDir();
}
