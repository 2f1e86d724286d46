// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/cli/slave_line.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

bool Get(int fd, termios2& t) { return ::ioctl(fd, TCGETS2, &t) == 0; }

}  // namespace

std::optional<SlaveLine> SlaveSettings(const std::string& device) {
  // O_NOCTTY keeps the pty from becoming the test's controlling terminal, and O_NONBLOCK keeps the
  // open from waiting for a carrier.
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  termios2 t{};
  const bool ok = Get(fd, t);
  ::close(fd);
  if (!ok) return std::nullopt;
  return SlaveLine{t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag, t.c_ispeed, t.c_ospeed};
}

bool CookSlave(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  termios2 t{};
  bool ok = Get(fd, t);
  t.c_lflag |= ICANON | ECHO;
  t.c_iflag |= ICRNL;
  // With BOTHER in the CBAUD bits the kernel takes the speeds from c_ispeed and c_ospeed as plain
  // numbers.
  t.c_cflag = (t.c_cflag & ~CBAUD) | BOTHER;
  t.c_ispeed = t.c_ospeed = 4800;
  // After a failed read nothing is written, as t would not hold the line's settings.
  ok = ok && ::ioctl(fd, TCSETS2, &t) == 0;
  ::close(fd);
  return ok;
}
