// SPDX-License-Identifier: GPL-2.0-or-later
#include "link/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Sleeps rather than spins: a download lasts minutes and must not hold a core.
class SystemClock final : public Clock {
 public:
  uint64_t NowUs() const override {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
  }

  uint32_t NowMs() override { return static_cast<uint32_t>(NowUs() / kClockUsPerMs); }

  void WaitMs(uint32_t ms) override { WaitUntilUs(NowUs() + uint64_t{ms} * kClockUsPerMs); }

  // Each slice sleeps to an absolute point, so the system's wake-up delay is
  // paid once per pause, not once per slice; the hook runs only while there
  // is time left, so it never pushes the end of the pause past its deadline.
  void WaitUntilUs(uint64_t deadlineUs) override {
    using std::chrono::steady_clock;
    const steady_clock::time_point end{std::chrono::microseconds(deadlineUs)};
    for (;;) {
      const auto now = steady_clock::now();
      if (now >= end) return;
      // Without a hook the whole pause is one sleep.
      const std::chrono::milliseconds slice{IdleSliceMs()};
      std::this_thread::sleep_until(slice >= end - now ? end : now + slice);
      if (steady_clock::now() >= end) return;
      RunIdleHook();
    }
  }
};

SystemClock systemClock;
Clock* installedClock = nullptr;
IdleHook idleHook = nullptr;
uint32_t idleSliceMs = kNoIdleSliceMs;

}  // namespace

Clock& CurrentClock() { return installedClock != nullptr ? *installedClock : systemClock; }

void SetClock(Clock* clock) { installedClock = clock; }

void SetIdleHook(IdleHook hook, uint32_t sliceMs) {
  idleHook = hook;
  idleSliceMs = hook != nullptr ? std::max<uint32_t>(sliceMs, 1) : kNoIdleSliceMs;
}

uint32_t IdleSliceMs() { return idleSliceMs; }

void RunIdleHook() {
  if (idleHook != nullptr) idleHook();
}

uint32_t NowMs() { return CurrentClock().NowMs(); }

uint64_t NowUs() { return CurrentClock().NowUs(); }

uint32_t PauseMs(uint32_t ms) {
  Clock& clock = CurrentClock();
  PauseUntilUs(clock.NowUs() + uint64_t{ms} * kClockUsPerMs);
  return clock.NowMs();
}

void PauseUntilUs(uint64_t deadlineUs) {
  Clock& clock = CurrentClock();
  // A clock may return a little early from a wait; ask again until it is due.
  while (clock.NowUs() < deadlineUs) clock.WaitUntilUs(deadlineUs);
}
