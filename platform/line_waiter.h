// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

#include "link/wait.h"

// A POSIX waiter that also waits on a descriptor: the serial device's reads
// and writes sleep here, on the tty and the run's wake-up together.
class LineWaiter : public Waiter {
 public:
  // Sleeps until `fd` is ready for `events` (Ready, with its revents in
  // `revents`), NowUs() reaches `deadlineUs` (Deadline) or a wake-up the
  // host turns into a stop (Stop; at once while one holds).
  [[nodiscard]] virtual WaitEnd WaitFd(int fd, short events, uint64_t deadlineUs, short& revents) = 0;
};

// The run's line waiter when the clock's waiter is one; null otherwise
// (the standard waiter, which only sleeps).
LineWaiter* CurrentLineWaiter();
