// SPDX-License-Identifier: GPL-2.0-or-later
#include "shell/core/background_nest.h"

namespace {
// Lists nested rectangles by shrinking a copy of the client area step by step.
constexpr int kShrinkX = 7;
constexpr int kShrinkY = 5;
}  // namespace

std::vector<Rect> BackgroundNest(const Rect& client) {
  std::vector<Rect> nest;
  Rect r = client;
  // Tested before adding: a 520 by 400 client gives one rectangle, as the next is 506 wide.
  while (r.Width() > kBackgroundPictureWidth && r.Height() > kBackgroundPictureHeight) {
    nest.push_back(r);
    r.left += kShrinkX;
    r.right -= kShrinkX;
    r.top += kShrinkY;
    r.bottom -= kShrinkY;
  }
  return nest;
}
