// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <memory>

#include <string>

#include "link/serial_device.h"

class Win32Waiter;

// The system's serial ports (COM1 to COM9, JT605FW_COMn mapping included),
// whose transfers wait through `waiter` (not owned).
std::unique_ptr<SerialBackend> MakeSystemSerialBackend(Win32Waiter& waiter);
// One line about the port COMn opens on this computer, with the name the
// system gives it when it lists it.
std::string DescribeSystemComPort(int comNumber);
