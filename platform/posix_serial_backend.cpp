// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/posix_serial_backend.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/port_lock.h"
#include "platform/termios_device.h"

namespace {

// The device a path leads to (/dev/serial/by-id/... -> /dev/ttyUSB0): lock
// files are named after it, as every other program names them.
std::string ResolvedDevice(const std::string& path) {
  std::error_code error;
  const std::filesystem::path real = std::filesystem::canonical(path, error);
  return error ? path : real.string();
}

}  // namespace

PosixSerialBackend::PosixSerialBackend() : PosixSerialBackend(SystemTtyIo(), SystemPorts()) {}

PosixSerialBackend::PosixSerialBackend(TtyIo& io, PortSystem system)
    : io(io), system(std::move(system)) {}

std::unique_ptr<SerialDevice> PosixSerialBackend::Open(const std::string& name, SystemError& error) {
  std::optional<std::string> path;
  if (!name.empty() && name.front() == '/')
    path = name;
  else if (int n = ComPortNumber(name); n != 0)
    path = ResolveComPort(n, system);
  if (!path) {
    error = SystemError::Errno(ENOENT);
    return nullptr;
  }
  // The lock comes before the open: opening raises DTR, which a program
  // that holds the port would feel. A missing device gets no lock file.
  const LockPlaces places = PortLockPlaces(system);
  std::unique_ptr<PortLock> lock;
  std::error_code missing;
  if (!places.dirs.empty() && std::filesystem::exists(*path, missing)) {
    std::optional<PortHolder> holder;
    lock = PortLock::Acquire(ResolvedDevice(*path), places, error, holder);
    if (!lock) return nullptr;
  }
  std::unique_ptr<TermiosDevice> device = TermiosDevice::Open(io, *path, error);
  if (device && lock) device->ReleaseAtClose(std::move(lock));
  return device;
}
