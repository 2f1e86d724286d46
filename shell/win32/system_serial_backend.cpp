#include "shell/win32/system_serial_backend.h"

#include "platform/win32/win32_serial_backend.h"

std::unique_ptr<SerialBackend> MakeSystemSerialBackend() { return std::make_unique<Win32SerialBackend>(); }
