// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

// How long written bytes take to leave a serial driver, and the wait for
// them, shared by every system's serial device: each asks its own driver
// how much is still queued, the rest is the same arithmetic.

// Bits on the wire per byte in 8N1: start, eight data bits, stop.
inline constexpr uint64_t kBitsPerByte = 10;

// A total time-out of `multiplier` ms per byte plus `constant` ms over
// `count` bytes, saturated at UINT32_MAX; false when both are 0, which means
// no limit.
[[nodiscard]] bool TotalLimit(uint32_t multiplier, uint32_t constant, size_t count, uint32_t& limitMs);

// The time `bytes` take on the line at `baudRate` (0 counts as 1), rounded up.
uint64_t LineTimeUs(uint64_t bytes, uint32_t baudRate);
uint64_t LineTimeMs(uint64_t bytes, uint32_t baudRate);

// Asks the driver how many bytes its output queue still holds; false when
// the driver fails (the caller keeps the reason).
using OutputQueueQuery = std::function<bool(uint32_t& queued)>;

// Sleeps on the link's clock while the output queue empties, each time about
// as long as the queued bytes need at `baudRate` (at least 1 ms), and no
// longer than until `limitMs` after `startMs` when `limited` or a stop
// holds. `queued` is what is left when it returns; false only when the
// query failed.
[[nodiscard]] bool AwaitOutputDrain(uint32_t startMs, bool limited, uint32_t limitMs, uint32_t baudRate,
                                    const OutputQueueQuery& query, uint32_t& queued);
