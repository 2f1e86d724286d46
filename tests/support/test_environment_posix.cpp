// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdlib>
#include <ctime>

#include "tests/support/test_environment.h"

// Reads and changes process environment variables through the POSIX calls, keeping an empty value
// apart from an absent one; values are copied out, so later changes cannot touch them.
std::optional<std::string> GetEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void SetEnvironment(const std::string& name, const std::optional<std::string>& value) {
  if (value)
    setenv(name.c_str(), value->c_str(), 1);
  else
    unsetenv(name.c_str());
}

void ReloadTimeZone() { tzset(); }
