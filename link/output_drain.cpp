// SPDX-License-Identifier: GPL-2.0-or-later
#include "link/output_drain.h"

#include <algorithm>

#include "link/clock.h"

namespace {

constexpr uint64_t kUsPerSecond = 1'000'000;
constexpr uint64_t kMsPerSecond = 1'000;

// Ceiling division, so a wait is not cut short by truncation: one byte at 9600 baud gives 1042 us,
// or 2 ms.
uint64_t LineTime(uint64_t bytes, uint32_t baudRate, uint64_t unitsPerSecond) {
  const uint64_t rate = std::max<uint32_t>(baudRate, 1);
  return (bytes * kBitsPerByte * unitsPerSecond + rate - 1) / rate;
}

}  // namespace

bool TotalLimit(uint32_t multiplier, uint32_t constant, size_t count, uint32_t& limitMs) {
  if (multiplier == 0 && constant == 0) return false;
  // Widened before the multiplication, so a product beyond 32 bits reaches the clamp below instead
  // of wrapping.
  const uint64_t total = uint64_t{multiplier} * count + constant;
  limitMs = static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
  return true;
}

uint64_t LineTimeUs(uint64_t bytes, uint32_t baudRate) { return LineTime(bytes, baudRate, kUsPerSecond); }

uint64_t LineTimeMs(uint64_t bytes, uint32_t baudRate) { return LineTime(bytes, baudRate, kMsPerSecond); }

// True also when the limit ran out or a stop came, so the caller must check queued to learn
// whether everything left.
bool AwaitOutputDrain(uint32_t startMs, bool limited, uint32_t limitMs, uint32_t baudRate,
                      const OutputQueueQuery& query, uint32_t& queued) {
  for (;;) {
    if (!query(queued)) return false;
    if (queued == 0) return true;
    uint64_t waitMs = std::max<uint64_t>(LineTimeMs(queued, baudRate), 1);
    if (limited) {
      // Counted from the caller's startMs, so time spent before this call uses up the limit too.
      const uint32_t elapsed = ElapsedMs(startMs, NowMs());
      if (elapsed >= limitMs) return true;
      // Cannot wrap, since elapsed is below limitMs here: with a limit of 500 and 450 elapsed, the
      // wait is at most 50 ms.
      waitMs = std::min<uint64_t>(waitMs, limitMs - elapsed);
    }
    // A stop leaves what is queued to the caller, who discards it.
    if (PauseUntilUs(NowUs() + waitMs * kClockUsPerMs) == WaitEnd::Stop) return query(queued);
  }
}
