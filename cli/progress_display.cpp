// SPDX-License-Identifier: GPL-2.0-or-later
#include "cli/progress_display.h"

#include <cstdio>

#include "res/catalogue.h"
#include "link/clock.h"
#include "link/protocol.h"

namespace {

// Redrawing more often than this only costs terminal output.
constexpr uint32_t kRedrawIntervalMs = 100;

// The values go through C varargs: each must match its format specifier, and a string must be
// passed as c_str(). Text beyond 255 bytes is cut off.
template <typename... Values>
std::string Formatted(const char* format, Values... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

// Parts of a second are dropped: 65000 ms gives 1:05, and 3725000 ms gives 1:02:05.
std::string ProgressDisplay::Duration(uint32_t ms) {
  const uint32_t seconds = ms / 1000;
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
  } else {
    std::snprintf(text, sizeof text, "%u:%02u", seconds / 60, seconds % 60);
  }
  return text;
}

std::string ProgressDisplay::Line(int32_t percent, uint32_t nowMs) const {
  const uint32_t elapsed = ElapsedMs(startMs, nowMs);
  std::string left = "--:--";
  // Before the first block there is no rate to reckon with, and the division would be by zero.
  // After 10 blocks in 5000 ms with 30 to go, the result is 15000 ms, shown as 0:15. The product
  // is taken in 64 bits because it can outgrow 32.
  if (blocks > 0) {
    const uint64_t remaining = protocol::kFirmwareBlocks - blocks;
    left = Duration(static_cast<uint32_t>(uint64_t{elapsed} * remaining / blocks));
  }
  char text[256];
  std::snprintf(text, sizeof text, res::Tr("%3d%%  block %4d of %d  elapsed %s  left %s"), percent, blocks,
                protocol::kFirmwareBlocks, Duration(elapsed).c_str(), left.c_str());
  return text;
}

std::string ProgressDisplay::Start(uint32_t nowMs) {
  startMs = nowMs;
  blocks = 0;
  lastTenth = 0;
  drawn = redraw;
  lastDrawMs = nowMs;
  if (redraw) return "\r" + Line(0, nowMs) + "\x1b[K";
  return Formatted(res::Tr("Sending the firmware: %d blocks"), protocol::kFirmwareBlocks) + "\n";
}

std::string ProgressDisplay::Block(int32_t percent, uint32_t nowMs) {
  // Blocks are counted by calls, including those that return no text, so this must be called once
  // per block.
  ++blocks;
  if (redraw) {
    // The last block skips the time limit, so the line does not stay at an earlier count.
    const bool last = blocks >= protocol::kFirmwareBlocks;
    if (!last && ElapsedMs(lastDrawMs, nowMs) < kRedrawIntervalMs) return "";
    lastDrawMs = nowMs;
    return "\r" + Line(percent, nowMs) + "\x1b[K";
  }
  // Without redrawing, a line comes only when a new ten is reached: 9 gives nothing, 10 a line, 19
  // nothing, 20 the next.
  const int32_t tenth = percent / 10;
  if (tenth <= lastTenth) return "";
  lastTenth = tenth;
  return Line(percent, nowMs) + "\n";
}

std::string ProgressDisplay::Finish(bool done, int32_t percent, uint32_t nowMs) {
  std::string text;
  if (redraw) text = "\r" + Line(percent, nowMs) + "\x1b[K\n";
  text += done ? Formatted(res::Tr("Firmware sent in %s."), Duration(ElapsedMs(startMs, nowMs)).c_str())
               : Formatted(res::Tr("Download stopped at %d%% (block %d of %d)."), percent, blocks,
                           protocol::kFirmwareBlocks);
  text += "\n";
  return text;
}
