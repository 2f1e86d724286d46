// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// Sets any rate on a tty, also one without a B-constant such as 56000
// (termios2 with BOTHER). False when the driver refuses it.
bool SetLineBaud(int fd, uint32_t baud);
