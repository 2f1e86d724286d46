#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Where COM1..COM9 lead on a POSIX system. COMn is the device path in the
// environment variable JT605FW_COMn when that is set; otherwise the n-th
// serial port the system lists: ttys under /sys/class/tty that have a driver,
// USB adapters (ttyUSB*, ttyACM*) first, then the others, each group in name
// order; on-board ttyS ports only when a UART is really behind them.
struct PortSystem {
  std::string sysfsTty = "/sys/class/tty";
  std::string devDir = "/dev";
  // getenv, or a table in tests.
  std::function<std::optional<std::string>(const std::string& name)> getEnv;
  // Whether the ttyS port at `devicePath` has a UART (TIOCGSERIAL type is
  // not PORT_UNKNOWN). False when that cannot be found out.
  std::function<bool(const std::string& devicePath)> hasUart;
};

// The running system's environment, sysfs and devices.
PortSystem SystemPorts();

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
