// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "sim/sim_options.h"

// Runs the camera model on the master side of a fresh pseudo-terminal until
// a signal, --idle-exit or --exit-after-end ends it; then writes the summary
// and the image. Returns the exit code.
int RunPtyCamera(const SimArgs& args);
