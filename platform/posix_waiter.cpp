// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/posix_waiter.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "link/clock.h"

namespace {

timespec Until(uint64_t deadlineUs) {
  const uint64_t now = NowUs();
  const uint64_t us = deadlineUs > now ? deadlineUs - now : 0;
  return timespec{static_cast<time_t>(us / 1'000'000), static_cast<long>(us % 1'000'000 * 1000)};
}

}  // namespace

LineWaiter* CurrentLineWaiter() { return dynamic_cast<LineWaiter*>(&CurrentWaiter()); }

PosixWaiter::PosixWaiter() : wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PosixWaiter::~PosixWaiter() {
  if (wakeFd >= 0) close(wakeFd);
}

void PosixWaiter::Wake() {
  const uint64_t one = 1;
  // Only a full counter refuses, and a full counter wakes the wait anyway.
  if (write(wakeFd, &one, sizeof one) < 0) return;
}

bool PosixWaiter::TakeWake() {
  uint64_t count = 0;
  // EAGAIN only: the count was taken already; the wake-up is handled either way.
  if (read(wakeFd, &count, sizeof count) < 0) count = 0;
  return HandleWake();
}

WaitEnd PosixWaiter::SleepUntil(uint64_t deadlineUs) {
  short revents = 0;
  return WaitFd(-1, 0, deadlineUs, revents);
}

// A negative `fd` is left out by poll() itself, so a pause is the same call.
WaitEnd PosixWaiter::WaitFd(int fd, short events, uint64_t deadlineUs, short& revents) {
  revents = 0;
  for (;;) {
    if (Stopping()) return WaitEnd::Stop;
    if (NowUs() >= deadlineUs) return WaitEnd::Deadline;
    pollfd set[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
    const timespec limit = Until(deadlineUs);
    const int ready = ppoll(set, 2, &limit, nullptr);
    ++returns;
    if (ready < 0 && errno != EINTR) {
      revents = POLLERR;  // the device tells the caller the line failed
      return WaitEnd::Ready;
    }
    if (ready <= 0) continue;  // the deadline (checked above) or a signal: its handler woke us
    if ((set[1].revents & POLLIN) && TakeWake()) return WaitEnd::Stop;
    if (set[0].revents != 0) {
      revents = set[0].revents;
      return WaitEnd::Ready;
    }
  }
}
