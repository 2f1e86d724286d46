// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/virtual_clock.h"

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

void VirtualClock::WaitUntilUs(uint64_t deadlineUs) {
  if (deadlineUs <= nowUs) return;
  const uint64_t wholeMs = (deadlineUs - nowUs) / kClockUsPerMs;
  if (wholeMs > 0) WaitMs(static_cast<uint32_t>(wholeMs));
  if (deadlineUs > nowUs) {
    waitedUs += deadlineUs - nowUs;
    nowUs = deadlineUs;
  }
}
