// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// The download's progress callback for the Windows desktop: the start report
// opens the ProgressWindow over the main window (kept in theController), every
// report of kinds 0 to 3 redraws it, the done and failed reports hold the
// final state for a second and close it. Always returns 1.
int32_t ProgressWindowCallback(int32_t kind, int32_t percent, int32_t reserved);
