// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SerialBackend;
class Waiter;

// What the terminal program needs of the system it runs on, one file per
// system (console_posix.cpp, console_win32.cpp).
namespace console {

// The arguments after the program's name, as UTF-8.
std::vector<std::string> Arguments(int argc, char** argv);

// Readies the console and the timers: on Windows UTF-8 output and a 1 ms
// timer, on Linux a timer slack of 1 ns, so the waits of the protocol last
// what they ask for.
void Prepare();

// Starts counting Ctrl+C presses (and a closing console window, which counts
// as a confirmed stop). On POSIX SIGTERM and SIGHUP (a service manager
// stopping us, the terminal closed) are caught too. The handlers only count.
void CatchInterrupts();
uint32_t Interrupts();
// The program's waiter: each signal (or console event) that CatchInterrupts
// counts also wakes it, so a wait of the link sees it at once.
Waiter& RunWaiter();
// The first SIGTERM or SIGHUP by name ("SIGTERM"); null before one came, and
// always on Windows, where a closing window counts as interrupts.
const char* Termination();

enum class Stream { In, Out, Err };
// Whether the stream is an interactive terminal (a console on Windows).
bool IsTerminal(Stream stream);

// One line from standard input; none at its end or when Ctrl+C broke it.
[[nodiscard]] std::optional<std::string> ReadAnswer();

// Sets an environment variable of this process (for the device path that
// stands in for a COM slot).
void SetVariable(const std::string& name, const std::string& value);

// The system's serial ports.
[[nodiscard]] std::unique_ptr<SerialBackend> SystemBackend();

}  // namespace console
