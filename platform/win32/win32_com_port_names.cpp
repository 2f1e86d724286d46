// SPDX-License-Identifier: GPL-2.0-or-later
// COM1..COM9 on Windows: the system's own ports of those names, unless
// JT605FW_COMn names another; nothing under /sys, no lock files.
#include <windows.h>

#include "platform/com_port_names.h"
#include "platform/win32/win32_port_list.h"
#include "platform/win32/win32_port_names.h"

namespace {

constexpr int kFirstCom = 1;
constexpr int kLastCom = 9;
constexpr char kDevicePrefix[] = "\\\\.\\";

}  // namespace

PortSystem SystemPorts() {
  PortSystem system;
  system.sysfsRoot.clear();
  system.devDir.clear();
  system.procDir.clear();
  system.getEnv = SystemEnvironment();
  return system;
}

std::string SysfsRoot(const PortSystem&) { return std::string(); }

LockPlaces PortLockPlaces(const PortSystem&) { return LockPlaces{{}, std::string()}; }

bool OnBoardPortIsReal(const std::string&) { return false; }

std::vector<std::string> ListSerialDevices(const PortSystem&) {
  std::vector<std::string> devices;
  for (const SystemSerialPort& port : ListSystemSerialPorts()) devices.push_back(port.portName);
  return devices;
}

// What COMn opens, as a user names it: "COM3", or the port JT605FW_COMn
// names ("COM12" for \\.\COM12).
std::optional<std::string> ResolveComPort(int n, const PortSystem& system) {
  if (n < kFirstCom || n > kLastCom) return std::nullopt;
  std::string target = ResolveWin32Port("COM" + std::to_string(n), system.getEnv);
  if (target.rfind(kDevicePrefix, 0) == 0) target = target.substr(sizeof kDevicePrefix - 1);
  return target;
}

std::optional<std::string> ResolveComPort(int n) { return ResolveComPort(n, SystemPorts()); }

std::vector<ComPortInfo> ListComPorts(const PortSystem& system) {
  std::vector<ComPortInfo> ports;
  for (int n = kFirstCom; n <= kLastCom; ++n) ports.push_back({n, ResolveComPort(n, system)});
  return ports;
}

std::vector<ComPortInfo> ListComPorts() { return ListComPorts(SystemPorts()); }

int ComPortNumber(const std::string& name) { return ComSlotNumber(name); }
