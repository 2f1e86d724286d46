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
  int Poll(int fd, short events, int timeoutMs, short& revents) override {
    pollfd entry{fd, events, 0};
    int ready = ::poll(&entry, 1, timeoutMs);
    revents = ready > 0 ? entry.revents : 0;
    return ready;
  }
};

}  // namespace

TtyIo& SystemTtyIo() {
  static SystemTty tty;
  return tty;
}
