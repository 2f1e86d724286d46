// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <vector>

#include "workflow/ui_types.h"

inline constexpr int kBackgroundPictureWidth = 506;
inline constexpr int kBackgroundPictureHeight = 358;

// Where the view draws its copies of the background picture: the whole client
// area first, then each copy 7 pixels in at the left and right and 5 at the
// top and bottom, for as long as a copy stays wider than 506 and higher than
// 358 pixels. Outermost first.
std::vector<Rect> BackgroundNest(const Rect& client);
