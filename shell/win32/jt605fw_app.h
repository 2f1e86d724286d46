#pragma once

class SerialBackend;

// The program: the main window over the desktop, the update 200 ms after its
// first paint, the message loop with accelerator table 2, and the link's
// waits keeping the windows painted. Returns the exit code.
int RunDesktopProgram(SerialBackend& backend);
