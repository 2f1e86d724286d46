#include "link/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Sleeps rather than spins: a download lasts minutes and must not hold a core.
class SystemClock final : public Clock {
 public:
  uint32_t NowMs() override {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  }

  void WaitMs(uint32_t ms) override {
    using std::chrono::steady_clock;
    const auto end = steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto now = steady_clock::now();
      if (now >= end) return;
      const auto slice = std::min<steady_clock::duration>(end - now, std::chrono::milliseconds(kIdleSliceMs));
      std::this_thread::sleep_for(slice);
      RunIdleHook();
    }
  }
};

SystemClock systemClock;
Clock* installedClock = nullptr;
IdleHook idleHook = nullptr;

}  // namespace

Clock& CurrentClock() { return installedClock != nullptr ? *installedClock : systemClock; }

void SetClock(Clock* clock) { installedClock = clock; }

void SetIdleHook(IdleHook hook) { idleHook = hook; }

void RunIdleHook() {
  if (idleHook != nullptr) idleHook();
}

uint32_t NowMs() { return CurrentClock().NowMs(); }

uint32_t PauseMs(uint32_t ms) {
  Clock& clock = CurrentClock();
  const uint32_t start = clock.NowMs();
  for (;;) {
    const uint32_t now = clock.NowMs();
    const uint32_t elapsed = ElapsedMs(start, now);
    if (elapsed >= ms) return now;
    clock.WaitMs(ms - elapsed);
  }
}
