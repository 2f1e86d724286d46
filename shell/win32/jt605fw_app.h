// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <string>

class SerialBackend;
class UpdateRecorder;

// The program: the main window over the desktop, the update 200 ms after its
// first paint and the message loop with accelerator table 2; the link's
// waits keep the windows painted through the waiter the caller installed
// (shell/win32/painting_waiter.h). `describePort` (may be null) words the
// port dialog's tooltips; `recorder` (may be null) keeps each attempt in the
// update history. Returns the exit code.
int RunDesktopProgram(SerialBackend& backend, std::string (*describePort)(int comNumber),
                      UpdateRecorder* recorder = nullptr);
