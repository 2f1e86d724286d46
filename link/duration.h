// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <chrono>
#include <cstdint>

// The protocol states its waits as std::chrono durations; the clock's calls
// (NowMs, PauseMs, the serial time-outs) count plain milliseconds. This is
// the one conversion between the two.
constexpr uint32_t ToMs(std::chrono::milliseconds duration) {
  return static_cast<uint32_t>(duration.count());
}
