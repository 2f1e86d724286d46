// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <memory>
#include <ostream>
#include <string>

#include "link/serial_device.h"

// Wraps another backend and writes what happens on its devices to `out`, one
// event a line, stamped with NowMs():
//   12345 OPEN COM1            12346 OPEN COM2 failed errno 2
//   12350 SPEED 9600           12400 TX 7f 00 00 00 00 00 00 1a
//   12410 RX d1                12500 PURGE in / PURGE out
//   12600 BREAK on / off       12700 CLOSE COM1
//   12610 BREAK refused by the driver errno 22 (Invalid argument)
//   12620 LINE ERRORS frame 3 overrun 0 parity 0 break 0   (the driver's counts moved)
//   12800 ERROR read errno 5   (a refused call)
// A code from Windows reads "Windows error 2" where errno's reads "errno 2".
// A write or read that moved fewer bytes than asked shows what did move.
class TracingBackend final : public SerialBackend {
 public:
  TracingBackend(SerialBackend& inner, std::ostream& out);
  std::unique_ptr<SerialDevice> Open(const std::string& name, SystemError& error) override;

 private:
  SerialBackend& inner;
  std::ostream& out;
};
