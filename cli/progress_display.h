// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <string>

// The text of the download's progress on a terminal: one line redrawn in
// place, or without a terminal a plain line every 10 percent. It counts the
// blocks itself: every progress report stands for one block.
class ProgressDisplay {
 public:
  explicit ProgressDisplay(bool redrawInPlace) : redraw(redrawInPlace) {}

  // Each returns what to write now (possibly nothing).
  std::string Start(uint32_t nowMs);
  std::string Block(int32_t percent, uint32_t nowMs);
  std::string Finish(bool done, int32_t percent, uint32_t nowMs);

  // "m:ss", or "h:mm:ss" from an hour.
  static std::string Duration(uint32_t ms);

 private:
  std::string Line(int32_t percent, uint32_t nowMs) const;

  bool redraw;
  uint32_t startMs = 0;
  int blocks = 0;
  int32_t lastTenth = 0;
  uint32_t lastDrawMs = 0;
  bool drawn = false;
};
