// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/line_waiter.h"

// The waits on Linux: ppoll() on the tty (when there is one), an eventfd that
// Wake() writes to and a timerfd set to the absolute deadline on the
// monotonic clock. The timerfd, not ppoll()'s own timeout: the kernel lets a
// poll timeout run 0.1 % long (100 us on a 100 ms pause, measured 180 us
// late on average), a timer fires at its point. Wake() is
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
  int timerFd;
  uint64_t returns = 0;
};
