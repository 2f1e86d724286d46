// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/qt_waiter.h"

#include <poll.h>

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <optional>

#include "link/clock.h"

// Waits for a descriptor, a wake-up or a deadline by running a Qt event loop for the long part and
// leaving the last stretch to PosixWaiter::WaitFd. Each pass builds its notifiers and timer
// afresh. A wake-up that TakeWake confirms returns Stop, line readiness or the timer falls through
// to the plain wait, and an unconfirmed wake-up starts another pass with the remaining time worked
// out again.
WaitEnd QtWaiter::WaitFd(int fd, short events, uint64_t deadlineUs, short& revents) {
  while (!nested && !Stopping() && deadlineUs > NowUs() && deadlineUs - NowUs() > kNestedLoopMinUs) {
    QEventLoop loop;
    bool lineReady = false;
    bool woken = false;
    QSocketNotifier wake(WakeFd(), QSocketNotifier::Read);
    QObject::connect(&wake, &QSocketNotifier::activated, &loop, [&] {
      woken = true;
      loop.quit();
    });
    std::optional<QSocketNotifier> line;
    // A negative fd gets no notifier, so the pass can then end only by the wake-up or the timer.
    if (fd >= 0) {
      line.emplace(fd, (events & POLLIN) ? QSocketNotifier::Read : QSocketNotifier::Write);
      QObject::connect(&*line, &QSocketNotifier::activated, &loop, [&] {
        lineReady = true;
        loop.quit();
      });
    }
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The division rounds down, so the timer is not set late: with 50500 us left, 48500 us become
    // 48 ms.
    timer.start(static_cast<int>((deadlineUs - NowUs() - kNestedLoopMinUs) / kClockUsPerMs));
    nested = true;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    nested = false;
    if (woken && TakeWake()) return WaitEnd::Stop;
    if (lineReady) break;  // the plain wait below reads the line's state at once
    if (!woken) break;     // the timer: the last stretch is the plain wait's
  }
  return PosixWaiter::WaitFd(fd, events, deadlineUs, revents);
}
