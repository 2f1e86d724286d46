// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/tty_driver_name.h"

#include <filesystem>
#include <system_error>

namespace {
// Since Linux 6.5 a UART's tty device sits on the serial core's own bus
// ("port" below "ctrl"); the chip's driver is further up.
constexpr int kLevelsUp = 3;
constexpr const char* kSerialCoreBus = "serial-base";
}  // namespace

std::string TtyDriverName(const std::string& devicePath) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path node = fs::canonical(devicePath, error);
  if (error) return {};
  // /sys/class/tty/ttyUSB0/device/driver -> /sys/bus/usb-serial/drivers/ftdi_sio
  fs::path device = fs::canonical(fs::path("/sys/class/tty") / node.filename() / "device", error);
  for (int level = 0; !error && level < kLevelsUp; ++level, device = device.parent_path()) {
    const fs::path driver = fs::canonical(device / "driver", error);
    if (error) return {};
    if (driver.parent_path().parent_path().filename() != kSerialCoreBus) return driver.filename().string();
  }
  return {};
}
