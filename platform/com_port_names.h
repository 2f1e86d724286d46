// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/port_lock.h"

// Where COM1..COM9 lead on a POSIX system. COMn is the device path in the
// environment variable JT605FW_COMn when that is set; otherwise the n-th
// serial port the system lists: ttys under /sys/class/tty that have a driver,
// USB adapters (ttyUSB*) first, then USB modems and boards (ttyACM*, which
// reset when an open raises DTR), then the others, each group in name order;
// on-board ttyS ports only when sysfs shows a UART behind them. Nothing is
// opened to find out.
struct PortSystem {
  // The sysfs mount ($JT605FW_SYSFS overrides it: a fake tree in tests).
  std::string sysfsRoot = "/sys";
  std::string devDir = "/dev";
  std::string procDir = "/proc";
  // Lock directories ($JT605FW_LOCK_DIRS overrides them); none: no lock files.
  std::vector<std::string> lockDirs;
  // getenv, or a table in tests.
  std::function<std::optional<std::string>(const std::string& name)> getEnv;
};

inline constexpr const char* kSysfsVariable = "JT605FW_SYSFS";

// The running system's environment, sysfs, devices and lock directories.
PortSystem SystemPorts();

// The sysfs root and the lock places in effect, overrides applied (they are
// looked up at each use, so a test may set them after a backend was made).
std::string SysfsRoot(const PortSystem& system);
LockPlaces PortLockPlaces(const PortSystem& system);

// Whether the on-board port `name` (ttyS*) has a UART behind it, from its
// sysfs attributes alone: `type` not PORT_UNKNOWN (0); without `type`, an
// I/O port or memory base that is not 0.
bool OnBoardPortIsReal(const std::string& sysfsTtyEntry);

// The listed serial devices, in COM order (full device paths).
std::vector<std::string> ListSerialDevices(const PortSystem& system);

// The device behind COM<n>; none when n is out of 1..9 or nothing is there.
std::optional<std::string> ResolveComPort(int n, const PortSystem& system);
std::optional<std::string> ResolveComPort(int n);

struct ComPortInfo {
  int number;                         // 1..9
  std::optional<std::string> device;  // what COM<number> opens, if anything
};
// COM1..COM9 and their devices, for the port chooser.
std::vector<ComPortInfo> ListComPorts(const PortSystem& system);
std::vector<ComPortInfo> ListComPorts();

// "COM3" -> 3; 0 for anything that is not COM followed by one digit 1..9.
int ComPortNumber(const std::string& name);
