// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

class ProgressView;

// Makes the progress window over the main window; null when it cannot.
using ProgressWindowFactory = ProgressView* (*)();

// What a desktop progress callback does with one report of the download: the
// start report opens the window through `open` (kept in theController), every
// report of kinds 0 to 3 redraws it with the kind's text line when what it
// shows changes (a progress report with the percent and text already shown
// returns at once), and the done and failed reports close it. Always returns 1: a download is never stopped
// from here.
int32_t ReportToProgressWindow(int32_t kind, int32_t percent, ProgressWindowFactory open);

// What closing the progress window does to theController: when a window is
// open, the controller lets go of it and it is deleted. Normally that window
// is the caller itself: nothing of it may be touched afterwards.
void ReleaseProgressWindow();
