// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/system_serial_backend.h"

#include "platform/win32/win32_port_list.h"
#include "platform/win32/win32_serial_backend.h"

// Connects the shell to the system's serial ports: one function makes the backend that opens them,
// the other words a port for the user by searching the system's COM slots.
std::unique_ptr<SerialBackend> MakeSystemSerialBackend(Win32Waiter& waiter) {
  return std::make_unique<Win32SerialBackend>(waiter);
}

std::string DescribeSystemComPort(int comNumber) {
  const std::string name = "COM" + std::to_string(comNumber);
  for (const ComSlotInfo& slot : DescribeComSlots()) {
    if (slot.number != comNumber) continue;
    // A COM3 that leads to COM7 reads "COM3: COM7 - <friendly name>"; one that leads to itself
    // reads "COM3: <friendly name>".
    const std::string via = slot.target != name ? name + ": " + slot.target : name;
    if (slot.friendlyName) return via + (slot.target != name ? " - " : ": ") + *slot.friendlyName;
    return via + (slot.target != name ? " (not listed by the system)" : ": no serial port of that name is listed");
  }
  return name + ": no serial port of that name is listed";
}
