// SPDX-License-Identifier: GPL-2.0-or-later
#include "sim/replay_player.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

std::string Hex(std::span<const uint8_t> bytes) {
  std::string text;
  char two[4];
  for (uint8_t b : bytes) {
    std::snprintf(two, sizeof two, text.empty() ? "%02x" : " %02x", b);
    text += two;
  }
  return text;
}

constexpr uint64_t kUsPerMs = 1000;

// The recorded bytes around `offset`: all of a short write, a window of a
// long one (a 257-byte packet would drown the message).
std::string Around(const std::vector<uint8_t>& bytes, size_t offset) {
  constexpr size_t kWhole = 16, kBefore = 4, kShown = 12;
  if (bytes.size() <= kWhole) return "recorded TX " + Hex(bytes);
  const size_t start = offset > kBefore ? offset - kBefore : 0;
  const size_t count = std::min(kShown, bytes.size() - start);
  return "recorded TX bytes " + std::to_string(start + 1) + "-" + std::to_string(start + count) + ": " +
         Hex(std::span<const uint8_t>(bytes).subspan(start, count));
}

}  // namespace

// The first OPEN is played when the host's first byte shows it has the line.
ReplayPlayer::ReplayPlayer(ReplayScript s) : script(std::move(s)) {}

int ReplayPlayer::LineReached() const {
  if (next < script.steps.size()) return script.steps[next].line;
  return script.lines;
}

void ReplayPlayer::Differ(int line, const std::string& what) {
  if (state == State::Differed) return;
  state = State::Differed;
  differenceLine = line;
  difference = "line " + std::to_string(line) + ": " + what;
}

void ReplayPlayer::Advance(uint64_t atUs, std::vector<Answer>& answers) {
  while (next < script.steps.size()) {
    const ReplayStep& step = script.steps[next];
    switch (step.kind) {
      case ReplayStep::Kind::Expect:
        return;  // the host's turn
      case ReplayStep::Kind::Answer: {
        // The delay the recording shows after the event before this one.
        const uint64_t due = referenceUs + uint64_t{step.ms - referenceMs} * kUsPerMs;
        answers.push_back(Answer{due, step.bytes});
        answeredBytes += step.bytes.size();
        referenceUs = due;
        referenceMs = step.ms;
        break;
      }
      case ReplayStep::Kind::Speed:
        speed = step.baud;
        break;
      case ReplayStep::Kind::Open:
        speed = 0;  // set by the SPEED line of the open
        referenceUs = atUs;
        referenceMs = step.ms;
        break;
      case ReplayStep::Kind::Close:
        // The host closes the line now; a later OPEN waits for the host.
        if (!hostGone) {
          ++next;
          if (next < script.steps.size() && script.steps[next].kind == ReplayStep::Kind::Open) return;
          continue;
        }
        break;
    }
    ++next;
  }
  if (state == State::Playing) state = State::PlayedToEnd;
}

std::vector<ReplayPlayer::Answer> ReplayPlayer::OnHostBytes(std::span<const uint8_t> bytes, uint64_t atUs,
                                                            uint32_t baud) {
  std::vector<Answer> answers;
  hostGone = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    ++hostBytes;
    if (state == State::Differed) {
      ++bytesAfterDifference;
      continue;
    }
    // A new session of the host: its OPEN and SPEED steps.
    if (next < script.steps.size() && script.steps[next].kind == ReplayStep::Kind::Open) Advance(atUs, answers);
    if (state == State::PlayedToEnd || next >= script.steps.size()) {
      Differ(script.lines, "the host sent " + Hex(bytes.subspan(i)) + " after the end of the recording");
      ++bytesAfterDifference;
      continue;
    }
    const ReplayStep& step = script.steps[next];
    if (offset == 0 && baud != 0 && speed != 0 && baud != speed) {
      Differ(step.line, "the host sent at " + std::to_string(baud) + " bit/s, the recording at " +
                            std::to_string(speed) + " bit/s");
      ++bytesAfterDifference;
      continue;
    }
    if (bytes[i] != step.bytes[offset]) {
      char got[8];
      std::snprintf(got, sizeof got, "%02x", bytes[i]);
      char want[8];
      std::snprintf(want, sizeof want, "%02x", step.bytes[offset]);
      Differ(step.line, "byte " + std::to_string(offset + 1) + " of the host's " + std::to_string(step.bytes.size()) +
                            ": expected " + want + ", got " + got + " (" + Around(step.bytes, offset) + ")");
      ++bytesAfterDifference;
      continue;
    }
    ++matchedBytes;
    if (++offset < step.bytes.size()) continue;
    offset = 0;
    referenceUs = atUs;
    referenceMs = step.ms;
    ++next;
    Advance(atUs, answers);
  }
  return answers;
}

void ReplayPlayer::OnHangUp(uint64_t atUs) {
  if (hostGone) return;
  hostGone = true;
  if (state != State::Playing) return;
  // Between two sessions of the recording: the host comes back.
  if (next < script.steps.size() && script.steps[next].kind == ReplayStep::Kind::Open) return;
  // The recording's CLOSE is due now; anything the host still owed before it
  // is missing.
  if (next < script.steps.size() && script.steps[next].kind == ReplayStep::Kind::Close) {
    ++next;
    std::vector<Answer> none;
    if (next < script.steps.size() && script.steps[next].kind == ReplayStep::Kind::Open) return;  // comes back
    Advance(atUs, none);
    return;
  }
  const ReplayStep& step = script.steps[next];
  Differ(step.line, "the host closed the line; the recording goes on with " +
                        std::string(step.kind == ReplayStep::Kind::Expect ? "TX " + Hex(step.bytes) : "more"));
}

std::string ReplayPlayer::SummaryJson(const std::string& traceName) const {
  const char* result = state == State::Differed ? "differed" : state == State::PlayedToEnd ? "matched" : "incomplete";
  const nlohmann::ordered_json summary = {
      {"replay", traceName},
      {"port", script.port},
      {"result", result},
      {"lines", script.lines},
      {"line_reached", LineReached()},
      {"skipped_lines", script.skippedLines},
      {"host_bytes", hostBytes},
      {"matched_bytes", matchedBytes},
      {"answered_bytes", answeredBytes},
      {"bytes_after_difference", bytesAfterDifference},
      {"difference_line", differenceLine},
      {"difference", difference},
  };
  // A file name need not be UTF-8: what is not stands as U+FFFD, so the
  // summary is always valid JSON.
  return summary.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
