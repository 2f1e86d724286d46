// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/application_window.h"

namespace {
// Keeps one window handle and hands it out only while IsWindow accepts it, so a destroyed window
// reads as null.
HWND mainWindow = nullptr;
}  // namespace

HWND ApplicationMainWindow() { return mainWindow != nullptr && IsWindow(mainWindow) ? mainWindow : nullptr; }
void SetApplicationMainWindow(HWND window) { mainWindow = window; }
