// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "link/system_error.h"

// What the serial line showed during a run that explains a failure, in
// words for the terminal: a break the driver refused (the camera's reset to
// 9600 bit/s needs one) and frame errors that rose (the speeds differ).
struct LineNotes {
  struct RefusedBreak {
    std::string port;
    SystemError error;
  };
  std::vector<RefusedBreak> refusedBreaks;
  std::map<std::string, uint32_t> frameErrors;  // per port: the most counted since an open

  // One line per finding, each ending in a line feed; empty when nothing was seen.
  std::string Explanation() const;
};
