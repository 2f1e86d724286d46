// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <functional>
#include <string>

// The desktop program started where there is no display (an ssh session, a
// service, a bare console): one clear line that points to the terminal
// program, and exit status 1, instead of Qt's abort and a core dump.

// Whether a window system is there to try: a platform chosen with
// QT_QPA_PLATFORM, or DISPLAY / WAYLAND_DISPLAY set.
bool DisplayNamed(const std::function<const char*(const char*)>& getEnv);

// The one line, with its newline. `reason` says what was missing.
std::string NoDisplayLine(const std::string& reason);

inline constexpr int kNoDisplayStatus = 1;

// Around the construction of the QApplication: a failure of the platform
// plugin (a display that cannot be reached) prints the line and exits with
// kNoDisplayStatus; warnings Qt gives on the way are shown only if the start
// succeeds.
void BeginPlatformStart();
void EndPlatformStart();
