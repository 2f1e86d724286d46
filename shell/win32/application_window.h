// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <windows.h>

// The application's main window, owner of every dialog given no owner; null
// before the frame exists and after it is gone.
HWND ApplicationMainWindow();
void SetApplicationMainWindow(HWND window);
