// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <QWidget>

#include "workflow/ui_types.h"

// Lets the controller place a top-level Qt window.
class WidgetPlacement : public PlaceableWindow {
 public:
  explicit WidgetPlacement(QWidget* widget) : widget_(widget) {}
  Rect OuterRect() const override;
  void MoveTo(int32_t x, int32_t y) override;

 private:
  QWidget* widget_;
};

// Has the controller (when there is one) centre `widget` over the main view.
void CenterThroughController(QWidget* widget);
