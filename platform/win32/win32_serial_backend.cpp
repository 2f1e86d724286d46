// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/win32/win32_serial_backend.h"

#include "platform/win32/utf8.h"
#include "platform/win32/win32_serial_device.h"

// Resolves a port name and opens the result through a CommIo, either made and owned here or
// borrowed from the caller. `owned` is declared before `io`, so it is filled when the reference
// binds to it.
Win32SerialBackend::Win32SerialBackend(Win32Waiter& waiter)
    : owned(MakeSystemCommIo(waiter)), io(*owned), env(SystemEnvironment()) {}

Win32SerialBackend::Win32SerialBackend(CommIo& io, EnvLookup env) : io(io), env(std::move(env)) {}

std::unique_ptr<SerialDevice> Win32SerialBackend::Open(const std::string& name, SystemError& error) {
  const std::string path = ResolveWin32Port(name, env);
  if (path.empty()) {
    error = SystemError::Windows(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  return Win32SerialDevice::Open(io, Utf8ToWide(path), error);
}
