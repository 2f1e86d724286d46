// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// The line speed that the far end set on a pty, read from its master side
// (termios2, so that rates without a B-constant such as 56000 read right).
// 0 when the settings cannot be read.
uint32_t ReadLineBaud(int fd);
