// SPDX-License-Identifier: GPL-2.0-or-later
// Windows keeps other programs off an open port by itself (a second open
// fails with ERROR_ACCESS_DENIED): no lock files are written, so there are
// none to remove.
#include "platform/port_lock.h"

void ReleaseAllPortLocks() {}
