#include "platform/tty_driver_name.h"

#include <filesystem>
#include <system_error>

std::string TtyDriverName(const std::string& devicePath) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path node = fs::canonical(devicePath, error);
  if (error) return {};
  // /sys/class/tty/ttyUSB0/device/driver -> .../drivers/ftdi_sio
  const fs::path driver = fs::path("/sys/class/tty") / node.filename() / "device" / "driver";
  const fs::path target = fs::read_symlink(driver, error);
  if (error) return {};
  return target.filename().string();
}
