// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The camera's side of a line trace written by `jt605fw-cli --trace`, as the
// replay plays it. The trace is read here, by the simulator itself: one event
// a line, "<milliseconds> <KIND> ...", where the kinds that matter are
//   OPEN COMn [failed errno E]   CLOSE COMn   SPEED <bit/s>
//   TX <hex bytes>               RX <hex bytes>
// and every other kind (PURGE, BREAK, ERROR, line-error counts, ...) is
// skipped. Only the sessions of one port are played: the camera's.
struct ReplayStep {
  enum class Kind {
    Expect,  // the host sends these bytes (a TX line)
    Answer,  // the camera sends these bytes (an RX line)
    Speed,   // the host set this line speed
    Open,    // the host opened the camera's port
    Close,   // ... and closed it
  };
  Kind kind = Kind::Expect;
  int line = 0;      // in the trace, from 1
  uint32_t ms = 0;   // its time stamp
  uint32_t baud = 0; // Speed only
  std::vector<uint8_t> bytes;
};

struct ReplayScript {
  std::string port;  // the camera's port, "COM1"
  std::vector<ReplayStep> steps;
  int lines = 0;         // lines of the trace
  int skippedLines = 0;  // lines of kinds the replay does not play
};

// Reads `text`. `port` names the camera's port; empty: the first port that
// answered (an RX line). False with "line N: ..." in `error` for a line that
// is not an event (no time stamp, no kind, bad hex bytes), a trace cut short
// (its last line has no end, or a session is still open at its end), or a
// trace in which no port answered.
bool LoadReplayScript(std::string_view text, const std::string& port, ReplayScript& script, std::string& error);
