// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

#include "link/clock.h"

// A clock that moves only when the code under test waits or the fake line
// spends line time. Kept in microseconds so that byte times at high speeds
// add up exactly; NowMs() truncates. Installs itself for its lifetime.
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(uint32_t startMs = 1000);
  ~VirtualClock() override;  // restores the clock it replaced

  uint64_t NowUs() const override { return nowUs; }
  uint32_t NowMs() override;
  void WaitMs(uint32_t ms) override;
  // Whole milliseconds go through WaitMs (so a test clock that hooks WaitMs
  // sees the pause); the rest moves the clock to the deadline exactly.
  void WaitUntilUs(uint64_t deadlineUs) override;

  void AdvanceUs(uint64_t us) { nowUs += us; }
  // Moves forward to `us` (never back).
  void AdvanceToUs(uint64_t us) {
    if (us > nowUs) nowUs = us;
  }
  // Total of all waits, to tell waiting from line time.
  uint64_t WaitedMs() const { return waitedUs / kClockUsPerMs; }
  uint64_t WaitedUs() const { return waitedUs; }

 private:
  uint64_t nowUs;
  uint64_t waitedUs = 0;
  Clock* previous;
};
