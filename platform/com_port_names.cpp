// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/com_port_names.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "link/protocol.h"

namespace fs = std::filesystem;

namespace {

// Maps COM numbers to device paths by scanning the sysfs tty directory, sorting the entries that
// have a driver into three groups and counting through them. An environment override replaces one
// number without shifting the rest: with two devices listed and COM1 overridden, COM2 is still the
// second device. No list is kept between calls, so a number can lead elsewhere once a device is
// plugged in or removed.
constexpr int kFirstCom = protocol::kFirstPort;
constexpr int kLastCom = protocol::kLastPort;

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The kernel's PORT_UNKNOWN: the 8250 driver found no UART at the address.
constexpr long kPortUnknown = 0;

// A sysfs attribute as a number ("4", "0x3F8"); none when unreadable.
std::optional<long> ReadNumber(const fs::path& file) {
  std::ifstream in(file);
  std::string text;
  if (!(in >> text)) return std::nullopt;
  try {
    // Base 0 lets the prefix choose the radix: "4" is 4 and "0x3F8" is 1016. Text that is no
    // number, or one too large for a long, throws and becomes none.
    return std::stol(text, nullptr, 0);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Name order with the trailing number taken as a number: ttyS2 before ttyS10.
bool NameLess(const std::string& a, const std::string& b) {
  auto split = [](const std::string& s) {
    size_t digits = s.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) --digits;
    std::string number = s.substr(digits);
    // Nine digits fit even a 32-bit long, so stol cannot throw here. A name without a number gets
    // -1 and sorts before the same prefix with 0.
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
  // Empty is kept for "no driver", which drops the entry from the list; a driver whose name cannot
  // be read must therefore return something else.
  return name.empty() ? std::string("?") : name;
}

std::optional<std::string> Variable(const PortSystem& system, const char* name) {
  if (!system.getEnv) return std::nullopt;
  return system.getEnv(name);
}

}  // namespace

PortSystem SystemPorts() {
  PortSystem system;
  system.getEnv = [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  system.lockDirs = SystemLockDirs();
  return system;
}

std::string SysfsRoot(const PortSystem& system) {
  auto root = Variable(system, kSysfsVariable);
  return root && !root->empty() ? *root : system.sysfsRoot;
}

LockPlaces PortLockPlaces(const PortSystem& system) {
  LockPlaces places;
  places.procDir = system.procDir;
  auto dirs = Variable(system, kLockDirsVariable);
  // A variable that is set but empty still replaces the default directories, whereas SysfsRoot
  // treats an empty one as unset.
  places.dirs = dirs ? ParseLockDirs(*dirs) : system.lockDirs;
  return places;
}

bool OnBoardPortIsReal(const std::string& sysfsTtyEntry) {
  const fs::path entry(sysfsTtyEntry);
  // Reading these needs no open of the port, which would raise DTR on it.
  if (auto type = ReadNumber(entry / "type")) return *type != kPortUnknown;
  // Reached only when `type` gave no number. One non-zero base is enough: port 0x0 with iomem_base
  // 0x1000 counts as real.
  for (const char* base : {"port", "iomem_base"})
    if (auto value = ReadNumber(entry / base); value && *value != 0) return true;
  return false;
}

std::vector<std::string> ListSerialDevices(const PortSystem& system) {
  // USB serial adapters first; ACM boards after them, because opening one
  // resets it; then the others.
  std::vector<std::string> usb, acm, others;
  std::error_code ec;
  const fs::path tty = fs::path(SysfsRoot(system)) / "class" / "tty";
  // With the error code, a missing or unreadable directory ends the loop without throwing, and the
  // list holds whatever was found so far.
  for (fs::directory_iterator it(tty, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (DriverName(it->path()).empty()) continue;  // virtual terminals, ptys, consoles
    if (StartsWith(name, "ttyUSB")) {
      usb.push_back(name);
    } else if (StartsWith(name, "ttyACM")) {
      acm.push_back(name);
    } else if (StartsWith(name, "ttyS")) {
      // The 8250 driver registers ports whether or not a UART is there.
      if (OnBoardPortIsReal(it->path().string())) others.push_back(name);
    } else {
      others.push_back(name);
    }
  }
  std::vector<std::string> devices;
  for (auto* group : {&usb, &acm, &others}) {
    // Directory iteration has no defined order, so this sort is what keeps the COM numbers the
    // same from one scan to the next.
    std::sort(group->begin(), group->end(), NameLess);
    for (const std::string& name : *group) devices.push_back(system.devDir + "/" + name);
  }
  return devices;
}

namespace {

std::optional<std::string> FromEnvironment(int n, const PortSystem& system) {
  if (!system.getEnv) return std::nullopt;
  auto value = system.getEnv("JT605FW_COM" + std::to_string(n));
  if (!value || value->empty()) return std::nullopt;
  return value;
}

// Takes the list from the caller so that ListComPorts can resolve all its numbers against a single
// scan.
std::optional<std::string> Resolve(int n, const PortSystem& system,
                                   const std::vector<std::string>& listed) {
  if (n < kFirstCom || n > kLastCom) return std::nullopt;
  if (auto named = FromEnvironment(n, system)) return named;
  // Checked after the override, so COM7 can be named by its variable even when only two devices
  // are listed.
  if (static_cast<size_t>(n) > listed.size()) return std::nullopt;
  return listed[n - 1];
}

}  // namespace

std::optional<std::string> ResolveComPort(int n, const PortSystem& system) {
  if (n < kFirstCom || n > kLastCom) return std::nullopt;
  // Resolve checks this too; doing it first spares the sysfs scan when an override decides.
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
  // A character outside the digits lands outside the range and gives 0, as "COM0" does; "COM10"
  // already failed on its length.
  int digit = name[3] - '0';
  return digit >= kFirstCom && digit <= kLastCom ? digit : 0;
}
