// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <windows.h>

#include "workflow/ui_types.h"

// Lets the controller place a top-level window.
class WindowPlacement : public PlaceableWindow {
 public:
  explicit WindowPlacement(HWND window) : window(window) {}
  Rect OuterRect() const override;
  void MoveTo(int32_t x, int32_t y) override;

 private:
  HWND window;
};

// Has the controller (when there is one) centre `window` over the main view.
void CenterThroughController(HWND window);
