// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "sim/sim_options.h"

// Exit codes of a replay beyond 0 (the host did what the recording shows)
// and 1 (a run-time failure).
inline constexpr int kReplayDifferedExitCode = 3;  // the host's bytes differed, or it stopped early
inline constexpr int kBadTraceExitCode = 65;       // the trace cannot be read (BSD's EX_DATAERR)

// jt605sim --replay TRACE: plays the recorded camera on a pseudo-terminal
// until the host has done what the recording shows and closed the line, or
// has differed from it and closed the line (or SIGTERM, --idle-exit).
int RunReplayCamera(const SimArgs& args);
