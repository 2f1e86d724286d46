// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <memory>
#include <string>

#include "link/serial_device.h"
#include "platform/com_port_names.h"
#include "platform/tty_io.h"

// Opens COM1..COM9 as the tty devices they resolve to (see com_port_names.h);
// a name that starts with '/' is taken as a device path as it is. Each open
// port holds a UUCP lock file (see port_lock.h) until it is closed.
class PosixSerialBackend final : public SerialBackend {
 public:
  PosixSerialBackend();
  PosixSerialBackend(TtyIo& io, PortSystem system);

  // Null with errno ENOENT when nothing is behind the name; otherwise the
  // errno of the failed open (EACCES: no permission, EBUSY: in use, also by
  // a lock file of a live process, ENOTTY: not a tty).
  std::unique_ptr<SerialDevice> Open(const std::string& name, SystemError& error) override;

 private:
  TtyIo& io;
  PortSystem system;
};
