// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/posix_waiter.h"

// The desktop program's waits: the windows stay painted while the link
// waits, and no user input is taken. A wait longer than kNestedLoopMinUs
// runs a nested event loop that excludes user input, with a notifier on the
// tty, one on the wake-up and a timer for the deadline; the timer ends the
// loop kNestedLoopMinUs early and the rest is the plain ppoll() of
// PosixWaiter, so the deadline keeps its microseconds (a Qt timer counts
// whole milliseconds). The loop runs only when something is there to do:
// nothing wakes the process while the window system and the line are quiet.
class QtWaiter final : public PosixWaiter {
 public:
  static constexpr uint64_t kNestedLoopMinUs = 2000;
  WaitEnd WaitFd(int fd, short events, uint64_t deadlineUs, short& revents) override;
  // Inside the nested loop of a wait: what the loop runs is in the middle
  // of a link operation.
  [[nodiscard]] bool InWait() const { return nested; }

 private:
  bool nested = false;  // a paint inside the loop never starts another loop
};
