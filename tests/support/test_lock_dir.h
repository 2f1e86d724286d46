// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <string>

// Points the serial backend's UUCP lock files ($JT605FW_LOCK_DIRS) at a
// directory of this test process, unless the variable is already set, so
// that no test writes the system's /var/lock or /run/lock. Programs started
// afterwards inherit it. Returns the directory in effect.
std::string UseTestLockDir();
