// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// Result of every operation of the camera link. The field that holds it may
// carry any 32-bit value (a camera command can leave an unexpected one); only
// the named values are ever produced. A result is never dropped unread: where
// one does not matter, the caller discards it in so many words and says why.
enum class [[nodiscard]] LinkResult : int32_t {
  Ok = 0,
  BadArgument = 1,
  NoMemory = 2,
  Rejected = 3,
  CameraError = 4,
  NoResponse = 7,
  PortError = 8,
  Cancelled = 10,
  NotReady = 12,
  Busy = 13,
  CameraUnavailable = 14,
};

// The user-level code (0 or -1000 .. -1022) that a link result is published as.
[[nodiscard]] int16_t UserResultFor(LinkResult result);

// Short English name of a result ("NoResponse"), for traces and test output.
[[nodiscard]] const char* LinkResultName(LinkResult result);
