// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/posix_waiter.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "link/clock.h"

namespace {

// The link's clock is steady_clock, which is CLOCK_MONOTONIC on Linux.
timespec At(uint64_t us) {
  return timespec{static_cast<time_t>(us / 1'000'000), static_cast<long>(us % 1'000'000 * 1000)};
}

}  // namespace

LineWaiter* CurrentLineWaiter() { return dynamic_cast<LineWaiter*>(&CurrentWaiter()); }

PosixWaiter::PosixWaiter()
    : wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      timerFd(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK)) {}

PosixWaiter::~PosixWaiter() {
  if (wakeFd >= 0) close(wakeFd);
  if (timerFd >= 0) close(timerFd);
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
    pollfd set[3] = {{fd, events, 0}, {wakeFd, POLLIN, 0}, {timerFd, POLLIN, 0}};
    // Without a deadline the wait has no timer (a write without a limit).
    const bool timed = deadlineUs != UINT64_MAX;
    const itimerspec at{{0, 0}, At(deadlineUs)};
    if (timed && timerfd_settime(timerFd, TFD_TIMER_ABSTIME, &at, nullptr) != 0) {
      revents = POLLERR;
      return WaitEnd::Ready;
    }
    const int ready = ppoll(set, timed ? 3 : 2, nullptr, nullptr);
    ++returns;
    if (ready < 0 && errno != EINTR) {
      revents = POLLERR;  // the device tells the caller the line failed
      return WaitEnd::Ready;
    }
    if (ready <= 0) continue;  // a signal: its handler wrote the wake-up too
    if (set[2].revents & POLLIN) {
      uint64_t expirations = 0;
      // The deadline is checked on the clock above; the count only clears it.
      if (read(timerFd, &expirations, sizeof expirations) < 0) expirations = 0;
    }
    if ((set[1].revents & POLLIN) && TakeWake()) return WaitEnd::Stop;
    if (set[0].revents != 0) {
      revents = set[0].revents;
      return WaitEnd::Ready;
    }
  }
}
