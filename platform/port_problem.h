#pragma once

// Why a serial port could not be used, in terms a user can act on.
enum class PortProblem { None, NoDevice, InUse, NoPermission, Vanished, Other };
// `error` is what SerialBackend::Open reported: an errno value on POSIX, a GetLastError() value on Windows.
PortProblem ClassifyOpenError(int error);
