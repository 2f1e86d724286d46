// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// Sleeps at least `us` microseconds through the system's own delay call,
// which counts in tenths of a microsecond: a request under a millisecond is
// kept (the C runtime's sleep turns it into none), and under Wine the sleep
// stays in the process (the C runtime's waits on an event, a trip to Wine's
// server and back for every pause). Not alertable. For SetSystemSleep.
void Win32SleepUs(uint64_t us);
