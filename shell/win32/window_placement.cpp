// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/win32/window_placement.h"

#include "workflow/update_controller.h"

// Lets the controller read and move a window through a small adapter, in screen coordinates for a
// top-level window.
Rect WindowPlacement::OuterRect() const {
  RECT r{};
  GetWindowRect(window, &r);
  return {r.left, r.top, r.right, r.bottom};
}

void WindowPlacement::MoveTo(int32_t x, int32_t y) {
  // The flags keep size, stacking order and activation, so the zero size is ignored.
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateWindow(window);
}

void CenterThroughController(HWND window) {
  if (theController == nullptr || window == nullptr) return;
  // The adapter lives on the stack, so the controller may use its pointer only during the call.
  WindowPlacement placement(window);
  theController->CenterDialog(&placement);
}
