// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <optional>
#include <string>

// The process environment for tests, one file per system
// (test_environment_posix.cpp, test_environment_win32.cpp).
std::optional<std::string> GetEnvironment(const std::string& name);
// None removes the variable.
void SetEnvironment(const std::string& name, const std::optional<std::string>& value);
// Makes the C library read TZ again.
void ReloadTimeZone();
