// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

#include "shell/core/message_text.h"

// The download's progress callback for the desktop: the start report opens
// the ProgressWindow over the main window (kept in theController), a report
// of kinds 0 to 3 redraws it when what it shows changes (a progress report
// with the percent and text already shown returns at once), and the done and
// failed reports hold the final state for a second and close it. Always returns 1: a download is
// never stopped from here.
int32_t ProgressWindowCallback(int32_t kind, int32_t percent, int32_t reserved);
