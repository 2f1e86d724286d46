#pragma once
#include <memory>

#include "link/serial_device.h"

// The system's serial ports (COM1 to COM9, JT605FW_COMn mapping included).
std::unique_ptr<SerialBackend> MakeSystemSerialBackend();
