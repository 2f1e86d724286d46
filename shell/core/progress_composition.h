// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <vector>

#include "workflow/ui_types.h"

// What the progress window draws below its text line, as geometry both
// desktop programs render: a frame (1-pixel black outline, white inside), a
// bar of 3 pixels per percent, and a counter of cells XORed from the digit
// strip. Rectangles exclude their right and bottom edges. Everything counts
// from the client area's bottom edge.

inline constexpr uint32_t kProgressBlack = 0x000000;  // 0xRRGGBB
inline constexpr uint32_t kProgressWhite = 0xFFFFFF;
inline constexpr uint32_t kProgressBlue = 0x0000FF;

// The least client area the frame, bar and counter fit in.
inline constexpr int kProgressMinClientWidth = 311;
inline constexpr int kProgressMinClientHeight = 31;

// One counter character: copy `width` x `height` from the strip's
// (sourceX, 0) to (destX, destY) with destination XOR source.
struct CounterCell {
  int destX = 0;
  int destY = 0;
  int sourceX = 0;
  int width = 0;
  int height = 0;
};

struct ProgressComposition {
  Rect frame;   // the outline's outer edge
  Rect inside;  // white
  Rect bar;     // blue; empty at 0 percent
  std::vector<CounterCell> cells;  // left to right; a blank place has none
};

// `percent` as the window is told it (16 bits); values outside 0..999 are
// drawn as "%3d:" prints them, cells only for digits and the percent sign.
ProgressComposition ComposeProgress(int clientBottom, int percent);

// A 32-bit pixel image, 0x??RRGGBB per pixel, rows `stride` pixels apart.
struct PixelImage {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};
struct ConstPixelImage {
  const uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

// Fills `r` clipped to the image; the top byte becomes 0xFF (opaque).
void FillPixels(PixelImage& image, const Rect& r, uint32_t rgb);
// dest ^= source over a cell, both clipped to their images; the top byte of
// the destination is kept.
void XorCell(PixelImage& dest, const ConstPixelImage& source, const CounterCell& cell);
// Frame, bar and, when `strip` is not null, the counter.
void RenderProgress(PixelImage& client, const ProgressComposition& composition, const ConstPixelImage* strip);
