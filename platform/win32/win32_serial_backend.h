// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <memory>
#include <string>

#include "link/serial_device.h"
#include "platform/win32/comm_io.h"
#include "platform/win32/win32_port_names.h"

// Opens COM1..COM9 as the system's ports of those names, or the ports that
// JT605FW_COMn names instead (see win32_port_names.h); COM10 and above and
// device paths (\\.\COM12, //./COM12) open by their own names.
class Win32SerialBackend final : public SerialBackend {
 public:
  // The system's ports, whose transfers wait through `waiter` (not owned).
  explicit Win32SerialBackend(Win32Waiter& waiter);
  Win32SerialBackend(CommIo& io, EnvLookup env);

  // Null with the GetLastError() value of the failed open:
  // ERROR_FILE_NOT_FOUND when nothing is behind the name, ERROR_ACCESS_DENIED
  // when another program has the port (see platform/port_problem.h).
  std::unique_ptr<SerialDevice> Open(const std::string& name, SystemError& error) override;

 private:
  std::unique_ptr<CommIo> owned;
  CommIo& io;
  EnvLookup env;
};
