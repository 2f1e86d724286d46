// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <string_view>

#include "res/pictures/drawing.h"
#include "res/pictures/image_files.h"
#include "res/pictures/raster.h"

inline constexpr int kBackgroundWidth = 506;
inline constexpr int kBackgroundHeight = 358;
inline constexpr int kDigitStripWidth = 96;
inline constexpr int kDigitStripHeight = 16;
inline constexpr int kIconSize = 32;

// The main view's picture: a stylised camera over the product name.
Raster PaintBackground();
// The progress counter's strip, already in the 16-colour palette: yellow
// glyphs on black, everything outside the cells black.
IndexedImage PaintDigitStrip();
// The program icon as shapes, on a `size`-pixel canvas.
Drawing IconDrawing(int size);
// The program icon on a transparent `size`-pixel canvas.
Raster PaintIcon(int size = kIconSize);
// The sizes of the icon files the desktop's icon theme gets.
inline constexpr int kThemeIconSizes[] = {32, 48, 64, 128};

// Writes `text` in the title font with its top-left at (x, y), each font
// pixel `scale` pixels square.
void DrawTitle(Raster& canvas, std::string_view text, int x, int y, int scale, Rgb colour);
int TitleWidth(std::string_view text, int scale);
