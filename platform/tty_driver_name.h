// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <string>

// The kernel driver behind a tty device ("ftdi_sio", "pl2303", "ch341",
// "cp210x", "serial8250", ...), read from sysfs; empty where sysfs has none
// (a pty) or the path is not a tty. Follows symlinks such as
// /dev/serial/by-id/... to the device node first.
std::string TtyDriverName(const std::string& devicePath);
