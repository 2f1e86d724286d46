// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <set>

#include "link/clock.h"

// A clock that moves only when the code under test waits or the fake line
// spends line time. Kept in microseconds so that byte times at high speeds
// add up exactly; NowMs() truncates. Installs itself for its lifetime. It is
// its own waiter: a wake-up can be made to come at a chosen virtual time
// (WakeAtUs), where the wait under way asks the host as a real one would.
class VirtualClock : public Clock, public Waiter {
 public:
  explicit VirtualClock(uint32_t startMs = 1000);
  ~VirtualClock() override;  // restores the clock it replaced

  uint64_t NowUs() const override { return nowUs; }
  uint32_t NowMs() override;
  Waiter& Waits() override { return *this; }
  // Whole milliseconds go through WaitMs (so a test clock that hooks WaitMs
  // sees the pause); the rest moves the clock to the deadline exactly.
  WaitEnd SleepUntil(uint64_t deadlineUs) override;
  // A wake-up at the current time: the next wait asks the host at once.
  void Wake() override { wakes_.insert(nowUs); }
  virtual void WaitMs(uint32_t ms);

  // A wake-up comes when the clock reaches `us`.
  void WakeAtUs(uint64_t us) { wakes_.insert(us); }
  // When the next pending wake-up comes; UINT64_MAX while none is pending.
  uint64_t NextWakeUs() const { return wakes_.empty() ? UINT64_MAX : *wakes_.begin(); }
  // A line wait (the fake tty) that would sleep to `untilUs`: ends at the
  // pending wake-up when that comes first. Stop when the host stopped.
  WaitEnd SleepLineUntil(uint64_t untilUs);
  // How many wake-ups the waits have handled.
  int Wakes() const { return wakes; }

  void AdvanceUs(uint64_t us) { nowUs += us; }
  // Moves forward to `us` (never back).
  void AdvanceToUs(uint64_t us) {
    if (us > nowUs) nowUs = us;
  }
  // Total of all waits, to tell waiting from line time.
  uint64_t WaitedMs() const { return waitedUs / kClockUsPerMs; }
  uint64_t WaitedUs() const { return waitedUs; }

 private:
  void MoveTo(uint64_t us);
  // The pending wake-up, once the clock has reached it: true to stop.
  bool TakeWake();

  uint64_t nowUs;
  uint64_t waitedUs = 0;
  std::multiset<uint64_t> wakes_;
  int wakes = 0;
  Clock* previous;
};
