// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cli/multi_summary.h"
#include "workflow/json_line.h"

// What an update over several ports shows while it runs.

// Without a terminal: one whole line for each event of a child, prefixed
// with its port ("COM2: 37% (757 blocks)"); a message's line breaks become
// spaces, so a line is always one event of one port.
[[nodiscard]] std::string EventLine(const std::string& port, const Json& event);

// On a terminal: one line a port, redrawn in place.
//   COM2  NORVO JT605 ZOOM DEMO CAMERA 1.05   37%  2:10 left
[[nodiscard]] std::string LiveLine(const PortRun& run, uint32_t nowMs);

class LiveLines {
 public:
  // The lines drawn anew over the ones drawn before, each cut to 79
  // characters so that none wraps.
  [[nodiscard]] std::string Draw(const std::vector<PortRun>& runs, uint32_t nowMs);
  // Takes the lines away, for a message to be written in their place.
  [[nodiscard]] std::string Clear();

 private:
  size_t drawn = 0;
};
