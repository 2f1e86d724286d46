// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/win32_port_names.h"

// One serial port the system lists (Device Manager's "Ports (COM & LPT)").
struct SystemSerialPort {
  std::string portName;      // "COM3"
  std::string friendlyName;  // "USB Serial Port (COM3)"
};

// The system's serial ports (SetupAPI, present devices of the ports class),
// in COM number order. Parallel ports (LPTn) are left out.
std::vector<SystemSerialPort> ListSystemSerialPorts();

// COM1..COM9 as the port dialog shows them: what each slot opens and, when
// the system lists that port, its friendly name.
struct ComSlotInfo {
  int number;                               // 1..9
  std::string target;                       // what the slot opens: "COM3", or JT605FW_COMn's port
  std::optional<std::string> friendlyName;  // none when the system does not list it
};
std::vector<ComSlotInfo> DescribeComSlots(const std::vector<SystemSerialPort>& listed, const EnvLookup& env);
std::vector<ComSlotInfo> DescribeComSlots();

// Order of two port names with their numbers taken as numbers: COM2 < COM10.
bool PortNameLess(const std::string& a, const std::string& b);
