// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <asm/termbits.h>  // struct termios2, BOTHER; never mix with <termios.h>
#include <linux/serial.h>   // struct serial_struct, serial_icounter_struct
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "link/wait.h"

// The system calls that a serial device is made of, one virtual per call, so
// the device's timing logic runs against a scripted line in tests. Each call
// behaves like the system call it stands for: -1 with errno set on failure.
class TtyIo {
 public:
  virtual ~TtyIo() = default;
  [[nodiscard]] virtual int Open(const char* path, int flags) = 0;
  [[nodiscard]] virtual int Close(int fd) = 0;
  // close() that returns within `limitMs` even when the driver holds it (a
  // tty's close waits up to its closing wait, 30 s by default, for bytes
  // the line cannot send); the close then finishes in the background.
  [[nodiscard]] virtual int CloseWithin(int fd, int limitMs) = 0;
  [[nodiscard]] virtual int Flock(int fd, int operation) = 0;
  // TIOCEXCL / TIOCNXCL: refuse (or allow again) further opens of the tty.
  [[nodiscard]] virtual int SetExclusive(int fd, bool on) = 0;
  // TCGETS2 / TCSETS2 (applied at once, without waiting for output).
  [[nodiscard]] virtual int GetAttributes(int fd, termios2& attributes) = 0;
  [[nodiscard]] virtual int SetAttributes(int fd, const termios2& attributes) = 0;
  // TCFLSH with TCIFLUSH, TCOFLUSH or TCIOFLUSH.
  [[nodiscard]] virtual int Flush(int fd, int queue) = 0;
  // TIOCINQ / TIOCOUTQ: bytes received and not read; bytes not yet sent.
  [[nodiscard]] virtual int InputQueue(int fd, int& count) = 0;
  [[nodiscard]] virtual int OutputQueue(int fd, int& count) = 0;
  // TIOCSBRK / TIOCCBRK.
  [[nodiscard]] virtual int Break(int fd, bool on) = 0;
  // TIOCGSERIAL / TIOCSSERIAL: the driver's serial info (ASYNC_LOW_LATENCY
  // in `flags`). Many drivers and every pty refuse them with ENOTTY.
  [[nodiscard]] virtual int GetSerialInfo(int fd, serial_struct& info) = 0;
  [[nodiscard]] virtual int SetSerialInfo(int fd, const serial_struct& info) = 0;
  // TIOCGICOUNT: the driver's running counts of frame, overrun, parity and
  // break events since it was loaded; ENOTTY/EINVAL where it keeps none.
  [[nodiscard]] virtual int GetErrorCounts(int fd, serial_icounter_struct& counts) = 0;
  // TIOCMBIS: raise the modem-control lines in `bits` (TIOCM_DTR, ...).
  [[nodiscard]] virtual int RaiseModemLines(int fd, int bits) = 0;
  [[nodiscard]] virtual ssize_t Read(int fd, void* buffer, size_t count) = 0;
  [[nodiscard]] virtual ssize_t Write(int fd, const void* buffer, size_t count) = 0;
  // poll() on one descriptor and the run's wake-up until `deadlineUs` on
  // the link's clock (see LineWaiter::WaitFd): Ready with `revents` set
  // (POLLERR when the poll itself failed), Deadline or Stop.
  [[nodiscard]] virtual WaitEnd WaitLine(int fd, short events, uint64_t deadlineUs, short& revents) = 0;
};

// The real calls.
TtyIo& SystemTtyIo();
