// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <string>

// For the test that compares the two desktop programs' progress windows:
// draws the progress window's client area (its grey, frame, bar and counter;
// not the text line, a child control) at each of `percents` with the very
// code the window uses, and writes each as a 32-bit BMP
// <folder>/win32-progress-<percent>.bmp. Returns 0, or 1 when something
// could not be made or written (with the reason on stderr).
int WriteProgressSnapshots(const std::wstring& folder);
