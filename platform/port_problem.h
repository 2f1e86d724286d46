// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <string>

// Why a serial port could not be used, in the terms a user can act on.
enum class PortProblem { None, NoDevice, InUse, NoPermission, Vanished, Other };

// `error` is what SerialBackend::Open reported: an errno value on POSIX, a
// GetLastError() value on Windows. A device's LastError() after a failed call
// in the middle of a run classifies the same way (a device that stopped
// answering is Vanished).
PortProblem ClassifyOpenError(int error);

// The system's own words for `error` (strerror on POSIX, FormatMessage on
// Windows), for a cause that has no PortProblem of its own.
std::string PortErrorText(int error);
