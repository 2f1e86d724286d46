// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sim/replay_script.h"

// Plays the camera's side of a recorded line: each time the host has sent
// the bytes of the recording's next TX line, the RX lines that follow are
// answered, each after the delay the recording shows after the event before
// it. Where the host's bytes differ from the recording (a byte, the line
// speed, an early end) the first difference is kept and nothing more is
// answered: from there on the recording says nothing about the camera.
// No I/O and no clock of its own: times are microseconds on the caller's
// clock, so it runs on a pty or in a test alike.
class ReplayPlayer {
 public:
  struct Answer {
    uint64_t dueUs = 0;
    std::vector<uint8_t> bytes;
  };
  enum class State { Playing, PlayedToEnd, Differed };

  explicit ReplayPlayer(ReplayScript script);

  // Host bytes that arrived at `atUs`, sent at `baud` (0: unknown). Returns
  // the answers they release, in order.
  std::vector<Answer> OnHostBytes(std::span<const uint8_t> bytes, uint64_t atUs, uint32_t baud);
  // The host has closed the line.
  void OnHangUp(uint64_t atUs);

  State GetState() const { return state; }
  // Nothing is left to play: the end was reached and the host has gone, or
  // the host differed and has gone.
  bool Over() const { return state != State::Playing && hostGone; }
  // "line 57: ..." for the first difference; empty while there is none.
  const std::string& Difference() const { return difference; }
  // The recording's line that the host has reached.
  int LineReached() const;
  // One JSON object: the outcome of the replay.
  std::string SummaryJson(const std::string& traceName) const;

 private:
  void Differ(int line, const std::string& what);
  // Moves past the steps that need nothing from the host, releasing answers.
  void Advance(uint64_t atUs, std::vector<Answer>& answers);

  ReplayScript script;
  size_t next = 0;     // the step being played
  size_t offset = 0;   // bytes of an Expect step already matched
  uint32_t speed = 0;  // the recording's line speed at `next`
  uint64_t referenceUs = 0;  // when the event before `next` happened here
  uint32_t referenceMs = 0;  // ... and in the recording
  State state = State::Playing;
  bool hostGone = false;
  std::string difference;
  int differenceLine = 0;
  uint64_t hostBytes = 0, matchedBytes = 0, answeredBytes = 0, bytesAfterDifference = 0;
};
