// SPDX-License-Identifier: GPL-2.0-or-later
// Kept apart: <asm/termbits.h> and <termios.h> cannot share a file.
#include "sim/pty_speed.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

extern "C" int ioctl(int fd, unsigned long request, ...);

uint32_t ReadLineBaud(int fd) {
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0) return 0;
  return t.c_ospeed;
}
