#pragma once

#include <string>

class SerialBackend;

// The program: the main window over the desktop, the update 200 ms after its
// first paint, the message loop with accelerator table 2, and the link's
// waits keeping the windows painted. `describePort` (may be null) words the
// port dialog's tooltips. Returns the exit code.
int RunDesktopProgram(SerialBackend& backend, std::string (*describePort)(int comNumber));
