#include "tests/support/virtual_clock.h"

VirtualClock::VirtualClock(uint32_t startMs)
    : nowUs(static_cast<uint64_t>(startMs) * 1000), previous(&CurrentClock()) {
  SetClock(this);
}

VirtualClock::~VirtualClock() { SetClock(previous); }

uint32_t VirtualClock::NowMs() { return static_cast<uint32_t>(nowUs / 1000); }

void VirtualClock::WaitMs(uint32_t ms) {
  nowUs += static_cast<uint64_t>(ms) * 1000;
  waitedMs += ms;
}
