// SPDX-License-Identifier: GPL-2.0-or-later
// Windows names no driver the way sysfs does; the port listing shows the
// friendly name instead.
#include "platform/tty_driver_name.h"

std::string TtyDriverName(const std::string&) { return std::string(); }
