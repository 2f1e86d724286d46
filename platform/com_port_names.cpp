#include "platform/com_port_names.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "link/protocol.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFirstCom = protocol::kFirstPort;
constexpr int kLastCom = protocol::kLastPort;

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool IsUsbAdapter(const std::string& name) {
  return StartsWith(name, "ttyUSB") || StartsWith(name, "ttyACM");
}

// Name order with the trailing number taken as a number: ttyS2 before ttyS10.
bool NameLess(const std::string& a, const std::string& b) {
  auto split = [](const std::string& s) {
    size_t digits = s.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) --digits;
    std::string number = s.substr(digits);
    long value = number.empty() || number.size() > 9 ? -1L : std::stol(number);
    return std::make_pair(s.substr(0, digits), value);
  };
  return split(a) < split(b);
}

std::string DriverName(const fs::path& entry) {
  std::error_code ec;
  fs::path driver = entry / "device" / "driver";
  if (!fs::exists(driver, ec)) return {};
  fs::path target = fs::is_symlink(driver, ec) ? fs::read_symlink(driver, ec) : driver;
  std::string name = target.filename().string();
  return name.empty() ? std::string("?") : name;
}

bool SystemHasUart(const std::string& devicePath) {
  // Non-blocking: an open must not wait for carrier on a port with a modem.
  int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  serial_struct info{};
  bool real = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
  ::close(fd);
  return real;
}

}  // namespace

PortSystem SystemPorts() {
  PortSystem system;
  system.getEnv = [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  system.hasUart = SystemHasUart;
  return system;
}

std::vector<std::string> ListSerialDevices(const PortSystem& system) {
  std::vector<std::string> usb, others;
  std::error_code ec;
  for (fs::directory_iterator it(system.sysfsTty, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::string driver = DriverName(it->path());
    if (driver.empty()) continue;  // virtual terminals, ptys, consoles
    std::string device = system.devDir + "/" + name;
    if (IsUsbAdapter(name)) {
      usb.push_back(name);
    } else if (StartsWith(name, "ttyS")) {
      // The 8250 driver registers ports whether or not a UART is there.
      // Newer kernels show its ports under the serial-base driver "port"
      // instead of "serial8250", so every ttyS is asked.
      if (system.hasUart && system.hasUart(device)) others.push_back(name);
    } else {
      others.push_back(name);
    }
  }
  std::sort(usb.begin(), usb.end(), NameLess);
  std::sort(others.begin(), others.end(), NameLess);
  std::vector<std::string> devices;
  for (const auto* group : {&usb, &others})
    for (const std::string& name : *group) devices.push_back(system.devDir + "/" + name);
  return devices;
}

namespace {

std::optional<std::string> FromEnvironment(int n, const PortSystem& system) {
  if (!system.getEnv) return std::nullopt;
  auto value = system.getEnv("JT605FW_COM" + std::to_string(n));
  if (!value || value->empty()) return std::nullopt;
  return value;
}

std::optional<std::string> Resolve(int n, const PortSystem& system,
                                   const std::vector<std::string>& listed) {
  if (n < kFirstCom || n > kLastCom) return std::nullopt;
  if (auto named = FromEnvironment(n, system)) return named;
  if (static_cast<size_t>(n) > listed.size()) return std::nullopt;
  return listed[n - 1];
}

}  // namespace

std::optional<std::string> ResolveComPort(int n, const PortSystem& system) {
  if (n < kFirstCom || n > kLastCom) return std::nullopt;
  if (auto named = FromEnvironment(n, system)) return named;
  return Resolve(n, system, ListSerialDevices(system));
}

std::optional<std::string> ResolveComPort(int n) { return ResolveComPort(n, SystemPorts()); }

std::vector<ComPortInfo> ListComPorts(const PortSystem& system) {
  std::vector<std::string> listed = ListSerialDevices(system);
  std::vector<ComPortInfo> ports;
  for (int n = kFirstCom; n <= kLastCom; ++n) ports.push_back({n, Resolve(n, system, listed)});
  return ports;
}

std::vector<ComPortInfo> ListComPorts() { return ListComPorts(SystemPorts()); }

int ComPortNumber(const std::string& name) {
  if (name.size() != 4 || !StartsWith(name, "COM")) return 0;
  int digit = name[3] - '0';
  return digit >= kFirstCom && digit <= kLastCom ? digit : 0;
}
