// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/line_waiter.h"

// The terminal program's waits on Linux: ppoll() on the tty (when there is
// one) and an eventfd that Wake() writes to, with a timeout to the deadline
// (the program's timer slack of 1 us keeps it close). Wake() is
// async-signal-safe: a signal handler reaches it through WakeFd().
class PosixWaiter : public LineWaiter {
 public:
  PosixWaiter();
  ~PosixWaiter() override;
  PosixWaiter(const PosixWaiter&) = delete;
  PosixWaiter& operator=(const PosixWaiter&) = delete;

  WaitEnd SleepUntil(uint64_t deadlineUs) override;
  WaitEnd WaitFd(int fd, short events, uint64_t deadlineUs, short& revents) override;
  void Wake() override;
  // The eventfd: writing 8 bytes of a count to it is a Wake().
  int WakeFd() const { return wakeFd; }
  // How many times a wait has come back from the system (counted for the
  // figure of how often a quiet wait wakes).
  uint64_t Returns() const { return returns; }

  // The wake-up fired: takes it back and asks the host (true: stop).
  [[nodiscard]] bool TakeWake();

 private:
  int wakeFd;
  uint64_t returns = 0;
};
