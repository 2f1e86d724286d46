// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/widget_placement.h"

#include "workflow/update_controller.h"

Rect WidgetPlacement::OuterRect() const {
  const QRect frame = widget_->frameGeometry();
  return {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
}

void WidgetPlacement::MoveTo(int32_t x, int32_t y) {
  // For a window, move() places the frame, which is what the outer rectangle
  // measured.
  widget_->move(x, y);
  if (widget_->isVisible()) widget_->repaint();
}

void CenterThroughController(QWidget* widget) {
  if (theController == nullptr || widget == nullptr) return;
  WidgetPlacement placement(widget);
  theController->CenterDialog(&placement);
}
