// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <string>
#include <string_view>
#include <vector>

// What the desktop program's command line asks before any window-system
// object exists: --help and --version are answered on standard output even
// without a display (so a manual page can be made from them on a build
// machine); every other argument is left to the toolkit.
enum class DesktopRequest { kRun, kHelp, kVersion };

// The first of --help, -h or --version on the line wins.
DesktopRequest DesktopRequestOf(const std::vector<std::string_view>& args);

std::string DesktopUsage();
std::string DesktopVersionLine(std::string_view version);
