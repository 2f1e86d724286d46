// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// A pty slave's line settings as an open of the test's own reads them, for
// checking that a program leaves the line as it found it. Plain numbers, so
// that the kernel's termios2 (which clashes with <termios.h>) stays in the
// .cpp file.
struct SlaveLine {
  uint32_t iflag = 0, oflag = 0, cflag = 0, lflag = 0;
  uint32_t ispeed = 0, ospeed = 0;
  bool operator==(const SlaveLine&) const = default;
};

[[nodiscard]] std::optional<SlaveLine> SlaveSettings(const std::string& device);

// Puts the slave in a state no updater leaves behind: canonical, echo, 4800.
[[nodiscard]] bool CookSlave(const std::string& device);
