// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <string>

// What the programs that play a camera on a pty share: the pty itself, the
// clock, and the signals that end them.

// The camera's end of a new pseudo-terminal: raw 8N1 at 9600 bit/s, the
// slave side not held open (so the master sees when the host hangs up),
// non-blocking. `name` receives the slave's path; with `linkPath` that path
// is also linked there (an old symlink is replaced, nothing else is).
// Returns the master, or -1 with the reason in `error`.
int OpenCameraPty(const std::string& linkPath, std::string& name, std::string& error);

// How a camera program starts: the pty opened as above, the stop signals
// caught, and the slave's path as the first line on stdout (what the host's
// scripts wait for). Returns the master, or -1 after saying why on stderr.
int AnnounceCameraPty(const std::string& linkPath);

// While no one holds the slave open the master polls as hung up at once;
// this much rest keeps the wait from spinning.
inline constexpr uint64_t kNoHostBackoffUs = 10'000;
// The longest wait for the host when nothing is due.
inline constexpr uint64_t kIdlePollUs = 100'000;

uint64_t MonotonicUs();
// Sleeps `us`; a stop signal cuts it short.
void SleepUs(uint64_t us);
// SIGTERM and SIGINT ask the program to stop (without SA_RESTART, so a poll
// returns at once); SIGPIPE is ignored.
void CatchStopSignals();
bool StopRequested();
