// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

#include "link/wait.h"

// The one point through which the camera link reads the time and waits.
// Production uses the monotonic clock and the waiter of its system; tests
// install a virtual clock that only moves when something waits, so no test
// really waits.
class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic microseconds. The camera's gaps are counted on this reading:
  // a millisecond reading truncates and lets a gap come out short.
  virtual uint64_t NowUs() const = 0;
  // Milliseconds, 32 bits, wrapping: NowUs() / 1000, truncated to 32 bits.
  virtual uint32_t NowMs() = 0;
  // The waits on this clock (link/wait.h).
  virtual Waiter& Waits() = 0;
};

// The clock in force; the monotonic system clock unless a test set another.
Clock& CurrentClock();
// Installs `clock` (not owned); nullptr restores the system clock.
void SetClock(Clock* clock);

inline constexpr uint64_t kClockUsPerMs = 1000;

// The millisecond clock of the camera link.
uint32_t NowMs();
// The microsecond reading of the same clock.
uint64_t NowUs();
// Waits until at least `ms` milliseconds have passed (across the wrap of the
// clock too), or a stop holds, and returns the clock read after that.
// PauseMs(0) == NowMs(). Counted in microseconds from the call, so it never
// ends early.
uint32_t PauseMs(uint32_t ms);
// Waits until NowUs() reaches `deadlineUs` (at once when it has): Deadline,
// or Stop when a stop holds or came meanwhile.
WaitEnd PauseUntilUs(uint64_t deadlineUs);

// Milliseconds from `since` to `now`, correct across the wrap.
inline uint32_t ElapsedMs(uint32_t since, uint32_t now) { return now - since; }

