// SPDX-License-Identifier: GPL-2.0-or-later
#include "link/clock.h"

#include <chrono>
#include <thread>

namespace {

uint64_t MonotonicUs() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

// For a program that installs no waiter of its own: plain sleeps to the
// deadline, never woken (a stop still holds once set with Stop()).
class StandardWaiter final : public Waiter {
 public:
  WaitEnd SleepUntil(uint64_t deadlineUs) override {
    for (uint64_t now = MonotonicUs(); now < deadlineUs; now = MonotonicUs()) {
      if (Stopping()) return WaitEnd::Stop;
      std::this_thread::sleep_for(std::chrono::microseconds(deadlineUs - now));
    }
    return Stopping() ? WaitEnd::Stop : WaitEnd::Deadline;
  }
  void Wake() override {}
};

StandardWaiter standardWaiter;
Waiter* systemWaiter = nullptr;

class SystemClock final : public Clock {
 public:
  uint64_t NowUs() const override { return MonotonicUs(); }
  uint32_t NowMs() override { return static_cast<uint32_t>(NowUs() / kClockUsPerMs); }
  Waiter& Waits() override { return systemWaiter != nullptr ? *systemWaiter : standardWaiter; }
};

SystemClock systemClock;
Clock* installedClock = nullptr;

}  // namespace

Clock& CurrentClock() { return installedClock != nullptr ? *installedClock : systemClock; }

void SetClock(Clock* clock) { installedClock = clock; }

Waiter& CurrentWaiter() { return CurrentClock().Waits(); }

void SetSystemWaiter(Waiter* waiter) { systemWaiter = waiter; }

uint32_t NowMs() { return CurrentClock().NowMs(); }

uint64_t NowUs() { return CurrentClock().NowUs(); }

uint32_t PauseMs(uint32_t ms) {
  Clock& clock = CurrentClock();
  static_cast<void>(PauseUntilUs(clock.NowUs() + uint64_t{ms} * kClockUsPerMs));  // a stop is read from the waiter
  return clock.NowMs();
}

WaitEnd PauseUntilUs(uint64_t deadlineUs) {
  Clock& clock = CurrentClock();
  Waiter& waiter = clock.Waits();
  // A system may wake a sleeper a little early; ask again until it is due.
  while (clock.NowUs() < deadlineUs) {
    if (waiter.SleepUntil(deadlineUs) == WaitEnd::Stop) return WaitEnd::Stop;
  }
  return waiter.Stopping() ? WaitEnd::Stop : WaitEnd::Deadline;
}
