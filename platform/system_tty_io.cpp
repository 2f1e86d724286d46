// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <system_error>
#include <thread>

#include <cerrno>
#include <ctime>

#include "link/clock.h"
#include "platform/line_waiter.h"
#include "platform/tty_io.h"

namespace {

class SystemTty final : public TtyIo {
 public:
  int Open(const char* path, int flags) override { return ::open(path, flags); }
  int Close(int fd) override { return ::close(fd); }
  // The close runs on a thread of its own; when it has not ended within the
  // limit, the thread is left to finish it. It touches nothing but the
  // descriptor, which nobody else uses any more. At exit the kernel breaks
  // the closing wait, so the program is never held by it.
  int CloseWithin(int fd, int limitMs) override {
    std::packaged_task<int()> task([fd] { return ::close(fd); });
    std::future<int> done = task.get_future();
    try {
      std::thread(std::move(task)).detach();
    } catch (const std::system_error&) {
      return ::close(fd);  // no thread to be had: close here, waiting if it must
    }
    if (done.wait_for(std::chrono::milliseconds(limitMs)) == std::future_status::ready) return done.get();
    return 0;
  }
  int GetSerialInfo(int fd, serial_struct& info) override { return ::ioctl(fd, TIOCGSERIAL, &info); }
  int SetSerialInfo(int fd, const serial_struct& info) override { return ::ioctl(fd, TIOCSSERIAL, &info); }
  int GetErrorCounts(int fd, serial_icounter_struct& counts) override {
    return ::ioctl(fd, TIOCGICOUNT, &counts);
  }
  int Flock(int fd, int operation) override { return ::flock(fd, operation); }
  int SetExclusive(int fd, bool on) override { return ::ioctl(fd, on ? TIOCEXCL : TIOCNXCL); }
  int GetAttributes(int fd, termios2& attributes) override {
    return ::ioctl(fd, TCGETS2, &attributes);
  }
  int SetAttributes(int fd, const termios2& attributes) override {
    return ::ioctl(fd, TCSETS2, &attributes);
  }
  int Flush(int fd, int queue) override { return ::ioctl(fd, TCFLSH, queue); }
  int InputQueue(int fd, int& count) override { return ::ioctl(fd, TIOCINQ, &count); }
  int OutputQueue(int fd, int& count) override { return ::ioctl(fd, TIOCOUTQ, &count); }
  int Break(int fd, bool on) override { return ::ioctl(fd, on ? TIOCSBRK : TIOCCBRK); }
  int RaiseModemLines(int fd, int bits) override { return ::ioctl(fd, TIOCMBIS, &bits); }
  ssize_t Read(int fd, void* buffer, size_t count) override { return ::read(fd, buffer, count); }
  ssize_t Write(int fd, const void* buffer, size_t count) override {
    return ::write(fd, buffer, count);
  }
  WaitEnd WaitLine(int fd, short events, uint64_t deadlineUs, short& revents) override {
    if (LineWaiter* waiter = CurrentLineWaiter()) return waiter->WaitFd(fd, events, deadlineUs, revents);
    // No waiter of the run: nothing can wake the wait but the line.
    revents = 0;
    for (uint64_t now = NowUs(); now < deadlineUs; now = NowUs()) {
      pollfd entry{fd, events, 0};
      const uint64_t us = deadlineUs - now;
      const timespec limit{static_cast<time_t>(us / 1'000'000), static_cast<long>(us % 1'000'000 * 1000)};
      const int ready = ::ppoll(&entry, 1, &limit, nullptr);
      if (ready < 0 && errno != EINTR) revents = POLLERR;
      if (ready > 0) revents = entry.revents;
      if (revents != 0) return WaitEnd::Ready;
    }
    return WaitEnd::Deadline;
  }
};

}  // namespace

TtyIo& SystemTtyIo() {
  static SystemTty tty;
  return tty;
}
