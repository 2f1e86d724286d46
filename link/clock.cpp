// SPDX-License-Identifier: GPL-2.0-or-later
#include "link/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "link/wake_lead.h"

namespace {

// Sleeps rather than spins: a download lasts minutes and must not hold a core.
// Only the last few microseconds of a wait, at most kMaxWakeLeadUs, are
// watched on the clock.
class SystemClock final : public Clock {
 public:
  uint64_t NowUs() const override {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
  }

  uint32_t NowMs() override { return static_cast<uint32_t>(NowUs() / kClockUsPerMs); }

  void WaitMs(uint32_t ms) override { WaitUntilUs(NowUs() + uint64_t{ms} * kClockUsPerMs); }

  void SetSleep(SystemSleep sleep) { sleep_.store(sleep ? sleep : StandardSleep, std::memory_order_relaxed); }

  // Each slice sleeps to an absolute point, so the system's wake-up delay
  // does not add up over the slices; the last one is short, so the wake at
  // the deadline is a quick one. The hook runs only before the final slice,
  // so it never pushes the end of the pause past its deadline.
  void WaitUntilUs(uint64_t deadlineUs) override {
    for (;;) {
      const uint64_t now = NowUs();
      if (now >= deadlineUs) return;
      const uint64_t stop =
          NextSliceEndUs(now, deadlineUs, IdleSliceMs(), wholeMilliseconds_.load(std::memory_order_relaxed));
      if (stop == deadlineUs) return SleepFinalSlice(now, deadlineUs);
      SleepUntil(stop);
      const uint64_t woke = NowUs();
      if (woke >= deadlineUs) return;
      if (deadlineUs - woke > kFinalSliceUs) RunIdleHook();
    }
  }

 private:
  // Never returns before `us`. A sleep that ended before its point shows a
  // system that counts sleeps in whole milliseconds and cuts shorter ones to
  // nothing; from then on each sleep is asked in whole milliseconds, so a
  // sub-millisecond rest is a short sleep there too, not a spin.
  void SleepUntil(uint64_t us) {
    for (uint64_t now = NowUs(); now < us; now = NowUs()) {
      const bool whole = wholeMilliseconds_.load(std::memory_order_relaxed);
      sleep_.load(std::memory_order_relaxed)(SleepAskUs(now, us, whole));
      if (!whole && NowUs() < us) wholeMilliseconds_.store(true, std::memory_order_relaxed);
    }
  }

  // Aims the wake-up the system's usual lateness before the deadline and
  // watches the clock for what is left when it comes early; never returns
  // before the deadline.
  void SleepFinalSlice(uint64_t now, uint64_t deadlineUs) {
    const uint64_t aim = deadlineUs - std::min(lead_.LeadUs(), deadlineUs - now);
    if (aim > now) {
      SleepUntil(aim);
      lead_.Note(NowUs() - aim);
    }
    while (NowUs() < deadlineUs) {
    }
  }

  static void StandardSleep(uint64_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

  WakeLead lead_;
  std::atomic<bool> wholeMilliseconds_{false};
  std::atomic<SystemSleep> sleep_{StandardSleep};
};

SystemClock systemClock;
Clock* installedClock = nullptr;
IdleHook idleHook = nullptr;
uint32_t idleSliceMs = kNoIdleSliceMs;

}  // namespace

uint64_t SleepAskUs(uint64_t nowUs, uint64_t untilUs, bool wholeMilliseconds) {
  if (untilUs <= nowUs) return 0;
  const uint64_t rest = untilUs - nowUs;
  if (!wholeMilliseconds) return rest;
  return (rest + kClockUsPerMs - 1) / kClockUsPerMs * kClockUsPerMs;
}

uint64_t NextSliceEndUs(uint64_t nowUs, uint64_t deadlineUs, uint32_t sliceMs, bool wholeMilliseconds) {
  if (deadlineUs <= nowUs + kFinalSliceUs) return deadlineUs;
  if (wholeMilliseconds) {
    const uint64_t sliceUs = uint64_t{sliceMs} * kClockUsPerMs;
    return deadlineUs - nowUs <= sliceUs ? deadlineUs : nowUs + sliceUs;
  }
  return std::min(deadlineUs - kFinalSliceUs, nowUs + uint64_t{sliceMs} * kClockUsPerMs);
}

Clock& CurrentClock() { return installedClock != nullptr ? *installedClock : systemClock; }

void SetClock(Clock* clock) { installedClock = clock; }

void SetSystemSleep(SystemSleep sleep) { systemClock.SetSleep(sleep); }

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
