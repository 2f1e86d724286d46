#include "platform/posix_serial_backend.h"

#include <cerrno>

#include "platform/termios_device.h"

PosixSerialBackend::PosixSerialBackend() : PosixSerialBackend(SystemTtyIo(), SystemPorts()) {}

PosixSerialBackend::PosixSerialBackend(TtyIo& io, PortSystem system)
    : io(io), system(std::move(system)) {}

std::unique_ptr<SerialDevice> PosixSerialBackend::Open(const std::string& name, int& error) {
  std::optional<std::string> path;
  if (!name.empty() && name.front() == '/')
    path = name;
  else if (int n = ComPortNumber(name); n != 0)
    path = ResolveComPort(n, system);
  if (!path) {
    error = ENOENT;
    return nullptr;
  }
  return TermiosDevice::Open(io, *path, error);
}
