// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/virtual_clock.h"

#include <algorithm>

VirtualClock::VirtualClock(uint32_t startMs)
    : nowUs(static_cast<uint64_t>(startMs) * kClockUsPerMs), previous(&CurrentClock()) {
  SetClock(this);
}

VirtualClock::~VirtualClock() { SetClock(previous); }

uint32_t VirtualClock::NowMs() { return static_cast<uint32_t>(nowUs / kClockUsPerMs); }

void VirtualClock::WaitMs(uint32_t ms) {
  nowUs += static_cast<uint64_t>(ms) * kClockUsPerMs;
  waitedUs += static_cast<uint64_t>(ms) * kClockUsPerMs;
}

void VirtualClock::MoveTo(uint64_t us) {
  if (us <= nowUs) return;
  const uint64_t wholeMs = (us - nowUs) / kClockUsPerMs;
  if (wholeMs > 0) WaitMs(static_cast<uint32_t>(wholeMs));
  if (us > nowUs) {
    waitedUs += us - nowUs;
    nowUs = us;
  }
}

// Every wake-up due by now is handled as one, as a real wait sees a
// descriptor that several signals wrote to.
bool VirtualClock::TakeWake() {
  if (NextWakeUs() > nowUs) return false;
  wakes_.erase(wakes_.begin(), wakes_.upper_bound(nowUs));
  ++wakes;
  return HandleWake();
}

WaitEnd VirtualClock::SleepUntil(uint64_t deadlineUs) {
  for (;;) {
    if (Stopping() || TakeWake()) return WaitEnd::Stop;
    if (nowUs >= deadlineUs) return WaitEnd::Deadline;
    MoveTo(std::min(deadlineUs, std::max(NextWakeUs(), nowUs)));
  }
}

WaitEnd VirtualClock::SleepLineUntil(uint64_t untilUs) {
  if (Stopping() || TakeWake()) return WaitEnd::Stop;
  if (NextWakeUs() < untilUs) {
    AdvanceToUs(NextWakeUs());
    if (TakeWake()) return WaitEnd::Stop;
    return WaitEnd::Ready;  // woken without a stop: the caller looks at the line again
  }
  AdvanceToUs(untilUs);
  return WaitEnd::Deadline;
}
